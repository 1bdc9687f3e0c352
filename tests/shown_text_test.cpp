// How messages show outside values: plain texts as they are, every byte that would not show
// as itself spelt out, long values cut with their length, and no two values alike.
#include "refhost/text/shown_text.h"

#include <gtest/gtest.h>

#include <set>

namespace cuopr::refhost {
namespace {

using namespace std::string_literals;

// One value with its two renderings: sql is what sql_text_shown gives for it, quoted what
// quoted_text gives.
struct Shown {
  std::string value;
  std::string sql;
  std::string quoted;
};

const std::vector<Shown> kShown = {
    {"E01", "'E01'", "\"E01\""},
    {"", "''", "\"\""},
    {"O'Brien \"x\" \\", "'O''Brien \"x\" \\'", "\"O'Brien \\\"x\\\" \\\\\""},
    {"ÉLAN", "'ÉLAN'", "\"ÉLAN\""},
    {"J\0"
     "360"s,
     "CAST(X'4A00333630' AS TEXT)", "\"J\\x00360\""},
    {"a\nb", "CAST(X'610A62' AS TEXT)", "\"a\\x0ab\""},
    {"\x1b[2J", "CAST(X'1B5B324A' AS TEXT)", "\"\\x1b[2J\""},
    {"\xc9LAN", "CAST(X'C94C414E' AS TEXT)", "\"\\xc9LAN\""},                       // É in a Windows code page
    {"\xed\xa0\x80", "CAST(X'EDA080' AS TEXT)", "\"\\xed\\xa0\\x80\""},             // a surrogate
    {"\xc0\xaf", "CAST(X'C0AF' AS TEXT)", "\"\\xc0\\xaf\""},                        // an overlong '/'
    {"\xf4\x90\x80\x80", "CAST(X'F4908080' AS TEXT)", "\"\\xf4\\x90\\x80\\x80\""},  // past U+10FFFF
    {"\xf0\x9f\x92\xb6", "'\xf0\x9f\x92\xb6'", "\"\xf0\x9f\x92\xb6\""},
    {"\\x00", "'\\x00'", "\"\\\\x00\""},
    // Characters that show nothing, break the line or turn the text round look like another
    // code, or like none: spelt out as control bytes are.
    {"E\u2028"
     "01",
     "CAST(X'45E280A83031' AS TEXT)", "\"E\\u202801\""},  // line separator
    {"E\u200b"
     "01",
     "CAST(X'45E2808B3031' AS TEXT)", "\"E\\u200b01\""},  // zero width space
    {"\u202e"
     "10E",
     "CAST(X'E280AE313045' AS TEXT)", "\"\\u202e10E\""},  // right-to-left override
    {"E\u2066"
     "01",
     "CAST(X'45E281A63031' AS TEXT)", "\"E\\u206601\""},  // left-to-right isolate
    {"E\u200f"
     "01",
     "CAST(X'45E2808F3031' AS TEXT)", "\"E\\u200f01\""},  // right-to-left mark
    {"\ufeff"
     "E01",
     "CAST(X'EFBBBF453031' AS TEXT)", "\"\\ufeffE01\""},  // byte order mark
    {"E\u00a0"
     "01",
     "CAST(X'45C2A03031' AS TEXT)", "\"E\\u00a001\""},  // no-break space
    {"E\u00ad"
     "01",
     "CAST(X'45C2AD3031' AS TEXT)", "\"E\\u00ad01\""},  // soft hyphen
    {"E\u0085"
     "01",
     "CAST(X'45C2853031' AS TEXT)", "\"E\\u008501\""},  // a C1 control (next line)
    {"E\u3000"
     "01",
     "CAST(X'45E380803031' AS TEXT)", "\"E\\u300001\""},  // ideographic space
    {"E\ufe0f"
     "01",
     "CAST(X'45EFB88F3031' AS TEXT)", "\"E\\ufe0f01\""},                 // variation selector
    {"E\U000e0041", "CAST(X'45F3A08181' AS TEXT)", "\"E\\U000e0041\""},  // a tag
    {"\\u202e", "'\\u202e'", "\"\\\\u202e\""},                           // the escape itself
    {"E\u00e901", "'E\u00e901'", "\"E\u00e901\""},                       // a letter shows as itself
};

TEST(ShownText, EachValueAsMessagesShowIt) {
  for (const auto& s : kShown) {
    EXPECT_EQ(sql_text_shown(s.value), s.sql) << s.quoted;
    EXPECT_EQ(quoted_text(s.value), s.quoted) << s.quoted;
  }
  // A set's insert reports false for a text it already holds, so two rows with the same rendering
  // fail here.
  std::set<std::string> sql, quotes;
  for (const auto& s : kShown) {
    EXPECT_TRUE(sql.insert(s.sql).second) << s.sql;
    EXPECT_TRUE(quotes.insert(s.quoted).second) << s.quoted;
  }
}

TEST(ShownText, Utf8IsTheWholeRuleAndNothingElse) {
  // The last two valid texts are U+FFFF and U+10FFFF, the highest code points of three and of four
  // bytes.
  for (const std::string& valid :
       {""s, "E01"s, "ÉLAN"s, "J\0"s, "\xf0\x9f\x92\xb6"s, "\xef\xbf\xbf"s, "\xf4\x8f\xbf\xbf"s})
    EXPECT_TRUE(is_utf8(valid)) << quoted_text(valid);
  // Besides the forms in kShown, these cover a sequence cut short (E2 82), a lone continuation
  // byte and a five-byte form.
  for (const std::string& invalid : {"\xc9LAN"s, "\xed\xa0\x80"s, "\xc0\xaf"s, "\xe0\x80\xaf"s, "\xf4\x90\x80\x80"s,
                                     "\xe2\x82"s, "\x80"s, "\xff"s, "\xf8\x88\x80\x80\x80"s})
    EXPECT_FALSE(is_utf8(invalid)) << quoted_text(invalid);
}

TEST(ShownText, ALongValueIsCutWithItsLength) {
  const std::string code(1 << 20, 'E');
  const std::string head(kShownBytes, 'E');
  EXPECT_EQ(sql_text_shown(code), "'" + head + "'... (1048576 bytes)");
  EXPECT_EQ(quoted_text(code), "\"" + head + "\"... (1048576 bytes)");
  EXPECT_EQ(sql_blob_shown(std::string(100, '\xff')), "X'" + std::string(2 * kShownBytes, 'F') + "'... (100 bytes)");
  EXPECT_EQ(sql_text_shown(std::string(kShownBytes, 'E')), "'" + head + "'");

  // Cut between characters, never inside one.
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "É";
  EXPECT_EQ(sql_text_shown(wide), "'" + wide.substr(0, kShownBytes) + "'... (80 bytes)");
  EXPECT_EQ(sql_text_shown("x" + wide), "'x" + wide.substr(0, kShownBytes - 2) + "'... (81 bytes)");

  const std::string message = "The following argument was not expected: " + code;
  const std::string shown = shown_message(message);
  EXPECT_LT(shown.size(), 1100u);
  EXPECT_TRUE(shown.ends_with("... (1048617 bytes)")) << shown;
  EXPECT_EQ(shown_message("a\x01\xff"
                          "b"),
            "a\\x01\\xffb");
  EXPECT_EQ(shown_message("a\u2028b\u202ec"), "a\\u2028b\\u202ec");
}

}  // namespace
}  // namespace cuopr::refhost
