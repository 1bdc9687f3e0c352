#include "refhost/cases/case_json.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "refhost/cases/case_file.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {
namespace {

using json = nlohmann::json;

// Goes through the text's events once, keeping the path to where it is, and stops at the first
// fault.
class CheckingReader : public nlohmann::json_sax<json> {
public:
  std::optional<std::string> fault;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    Level& level = levels_.back();
    level.key = name;
    if (!level.keys.insert(name).second) {
      fault = "the key " + quoted_text(name) + " twice in one object (at " + path() + "): a case holds each key once";
      return false;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    fault = "not JSON: " + shown_message(e.what());
    return false;
  }

private:
  struct Level {
    bool object;
    std::set<std::string> keys;
    std::string key;
    std::size_t index = 0;
  };

  // A value ends: the next one of an array is its next element.
  bool value() {
    if (!levels_.empty() && !levels_.back().object) ++levels_.back().index;
    return true;
  }
  bool open(bool object) {
    if (levels_.size() >= kMostCaseDepth) {
      fault = "nested more than " + std::to_string(kMostCaseDepth) + " levels deep: no case is nested so deep";
      return false;
    }
    levels_.push_back({object, {}, {}, 0});
    return true;
  }
  bool close() {
    levels_.pop_back();
    return value();
  }
  std::string path() const {
    std::string p;
    for (const Level& level : levels_) {
      if (level.object) {
        if (!p.empty()) p += '.';
        p += shown_message(level.key, kShownBytes);
      } else {
        p += "[" + std::to_string(level.index) + "]";
      }
    }
    return p.empty() ? "the top" : p;
  }

  std::vector<Level> levels_;
};

}  // namespace

nlohmann::json case_json(std::string_view text) {
  // The parser takes a NUL for the end of its input, and would read no further.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
    throw CaseError("", "a NUL byte at byte " + std::to_string(nul + 1) + " of " + std::to_string(text.size()) +
                            ": JSON text holds none");
  CheckingReader checking;
  if (!json::sax_parse(text, &checking) || checking.fault) throw CaseError("", checking.fault.value_or("not JSON"));
  try {
    return json::parse(text);
  } catch (const json::exception& e) {  // a number beyond a double too
    throw CaseError("", "not JSON: " + shown_message(e.what()));
  }
}

}  // namespace cuopr::refhost
