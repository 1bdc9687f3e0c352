// Texts in the host's JSON: UTF-8 as a string, as it stands; anything else as {"hex": ...};
// each read back to the very bytes, and no two texts written alike.
#include "refhost/text/json_text.h"

#include <gtest/gtest.h>

#include <set>

#include "refhost/text/shown_text.h"

namespace cuopr::refhost {
namespace {

using namespace std::string_literals;

const std::vector<std::string> kTexts = {
    ""s,
    "E01"s,
    "ÉLAN"s,
    "J\0"s
    "360"s,
    "\xef\xbf\xbd"s /* U+FFFD itself */,
    "\xc9"
    "01"s,
    "\xca"
    "01"s,
    "\xff"s,
    "\xed\xa0\x80"s,
    "{\"hex\": \"c93031\"}"s,
    std::string(3000, 'x') + "\xc9",
};

TEST(JsonText, EachTextReadsBackAndNoTwoAlike) {
  std::set<std::string> written;
  for (const auto& text : kTexts) {
    const std::string document = dump_json({{"text", text}}, -1);
    const auto parsed = nlohmann::json::parse(document);
    EXPECT_EQ(parsed["text"].is_string(), is_utf8(text)) << document;
    EXPECT_EQ(text_of_json(parsed["text"]), text) << document;
    EXPECT_TRUE(written.insert(document).second) << document;
  }
  EXPECT_EQ(dump_json({{"text",
                        "\xc9"
                        "01"}},
                      -1),
            "{\"text\":{\"hex\":\"c93031\"}}");
  EXPECT_EQ(dump_json({{"text", "ÉLAN"}, {"n", 1}}, -1), "{\"text\":\"ÉLAN\",\"n\":1}");
}

TEST(JsonText, OnlyATextIsReadAsOne) {
  for (const char* other : {R"({"hex": "zz"})", R"({"hex": "c"})", R"({"hex": "c9", "x": 1})", R"({"bytes": "c9"})",
                            R"({"hex": 12})", "5", "null", "[\"E01\"]"})
    EXPECT_EQ(text_of_json(nlohmann::json::parse(other)), std::nullopt) << other;
  EXPECT_EQ(text_of_json(nlohmann::json::parse(R"({"hex": "C9cA"})")), "\xc9\xca");
}

}  // namespace
}  // namespace cuopr::refhost
