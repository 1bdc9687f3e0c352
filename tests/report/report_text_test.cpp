// The texts of a report's page: database texts in their shown form and escaped for each place
// (element text and attributes, a URL fragment, JSON inside a script), amounts to two decimals
// as the module rounds, the hash of a page's script (SHA-256 and base64 against published
// vectors), and the bins of the histogram.
#include <gtest/gtest.h>

#include <string>

#include "refhost/files/sha256.h"
#include "refhost/report/amount_text.h"
#include "refhost/report/html_text.h"
#include "refhost/report/svg_charts.h"

namespace cuopr::refhost {
namespace {

struct TextCase {
  std::string bytes, shown, html, fragment;
};

TEST(ShownCode, EveryByteShowsAsItselfOrSpeltOut) {
  const TextCase cases[] = {
      {"E00009", "E00009", "E00009", "E00009"},
      {"JOSÉ", "JOSÉ", "JOSÉ", "JOS%C3%89"},
      {"</script><img src=x onerror=alert(1)>", "</script><img src=x onerror=alert(1)>",
       "&lt;/script&gt;&lt;img src=x onerror=alert(1)&gt;",
       "%3C%2Fscript%3E%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E"},
      {"a\"b'c&d", "a\"b'c&d", "a&quot;b&#39;c&amp;d", "a%22b%27c%26d"},
      {"\xC9\xFF", "\\xc9\\xff", "\\xc9\\xff", "%5Cxc9%5Cxff"},                      // Latin-1 bytes, no UTF-8
      {std::string("A\0B\n", 4), "A\\x00B\\x0a", "A\\x00B\\x0a", "A%5Cx00B%5Cx0a"},  // control bytes
      {"A\\xc9", "A\\\\xc9", "A\\\\xc9", "A%5C%5Cxc9"},  // a backslash itself, so that it differs from the byte
      {"\xED\xA0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80", "%5Cxed%5Cxa0%5Cx80"},  // a surrogate is no UTF-8
      {"\xC0\xAF", "\\xc0\\xaf", "\\xc0\\xaf", "%5Cxc0%5Cxaf"},                      // an overlong '/'
      {"E\u2028"
       "01",
       "E\\u202801", "E\\u202801", "E%5Cu202801"},  // line separator
      {"E\u200b"
       "01",
       "E\\u200b01", "E\\u200b01", "E%5Cu200b01"},  // zero width space
      {"\u202e"
       "10E",
       "\\u202e10E", "\\u202e10E", "%5Cu202e10E"},  // right-to-left override
      {"E\u2067"
       "01\u2069",
       "E\\u206701\\u2069", "E\\u206701\\u2069", "E%5Cu206701%5Cu2069"},  // an isolate
      {"E\U000e0001", "E\\U000e0001", "E\\U000e0001", "E%5CU000e0001"},   // a language tag
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown_code(c.bytes), c.shown) << c.shown;
    std::string html, fragment;
    append_code_html(html, c.bytes);
    append_code_fragment(fragment, c.bytes);
    EXPECT_EQ(html, c.html) << c.shown;
    EXPECT_EQ(fragment, c.fragment) << c.shown;
  }
}

TEST(ScriptJson, NothingCanEndTheScriptElement) {
  const std::pair<std::string, std::string> cases[] = {
      {"K01", "\"K01\""},
      {"</script><script>alert(1)</script>",
       "\"\\u003C/script\\u003E\\u003Cscript\\u003Ealert(1)\\u003C/script\\u003E\""},
      {"<!--", "\"\\u003C!--\""},
      {"a\"b\\c&", "\"a\\\"b\\\\c\\u0026\""},
      {"tab\there", "\"tab\\u0009here\""},
      {"line\xE2\x80\xA8sep\xE2\x80\xA9", "\"line\\u2028sep\\u2029\""},
  };
  for (const auto& [text, json] : cases) {
    std::string out, as_text;
    append_script_json(out, text);
    append_script_json_text(as_text, text);
    EXPECT_EQ(out, json) << text;
    EXPECT_EQ(as_text, json) << text;
  }
  std::string latin1;  // bytes of no UTF-8 as every JSON of the host carries them
  append_script_json_text(latin1, "\xC9</");
  EXPECT_EQ(latin1, "{\"hex\":\"c93c2f\"}");
}

TEST(AmountText, TwoDecimalsWithSeparatorsRoundedAsTheModuleRounds) {
  const std::pair<double, std::string> cases[] = {
      {0.0, "0.00"},
      {-0.0, "0.00"},
      {212.19, "212.19"},
      {1234567.891, "1,234,567.89"},
      {2.675, "2.68"},  // 2.67499999999999982236431605997495353221893310546875, read as 2.675
      {1.005, "1.01"},
      {0.004999, "0.00"},
      {0.005, "0.01"},
      {999.995, "1,000.00"},
      {-1500.5, "-1,500.50"},
      {-0.001, "0.00"},
      {1e15, "1,000,000,000,000,000.00"},
      {123456789012345.67, "123,456,789,012,346.00"},  // past 15 digits nothing is read, as in rounding
  };
  for (const auto& [amount, text] : cases) EXPECT_EQ(amount_shown(amount), text) << amount_exact(amount);
  EXPECT_EQ(amount_exact(143918.41000000006), "143918.41000000006");
  EXPECT_EQ(amount_exact(212.19), "212.19");
  EXPECT_EQ(count_shown(1000000), "1,000,000");
  EXPECT_EQ(count_shown(999), "999");
}

TEST(Sha256, PublishedVectors) {
  EXPECT_EQ(sha256_hex(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex(sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  Sha256 pieces;  // a million 'a', in pieces that straddle the blocks
  const std::string piece(1000, 'a');
  for (int i = 0; i < 1000; ++i) pieces.add(piece);
  EXPECT_EQ(sha256_hex(pieces.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  const std::uint8_t bytes[] = {'f', 'o', 'o', 'b', 'a', 'r'};
  EXPECT_EQ(base64(bytes, 6), "Zm9vYmFy");
  EXPECT_EQ(base64(bytes, 5), "Zm9vYmE=");
  EXPECT_EQ(base64(bytes, 4), "Zm9vYg==");
}

TEST(Histogram, RoundBinsFromZeroToTheLargest) {
  const Histogram h = histogram_of({100, 212.19, 250, 1999.99, 2400});
  EXPECT_EQ(h.step, 200);
  ASSERT_EQ(h.counts.size(), 12u);  // 2400 is the last bin's upper edge
  EXPECT_EQ(h.counts[0], 1u);
  EXPECT_EQ(h.counts[1], 2u);
  EXPECT_EQ(h.counts[9], 1u);
  EXPECT_EQ(h.counts[11], 1u);
  EXPECT_TRUE(histogram_of({}).counts.empty());
  EXPECT_EQ(histogram_of({0.3, 0.7}).step, 0.1);
}

}  // namespace
}  // namespace cuopr::refhost
