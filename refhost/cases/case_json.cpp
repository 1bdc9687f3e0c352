#include "refhost/cases/case_json.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "refhost/cases/case_file.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {
namespace {

using json = nlohmann::json;

// Goes through the text's events once, keeping the path to where it is, and stops at the first
// fault; meanwhile it builds the document (one pass: a case of 100,000 movements is read once).
class CheckingReader {
public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  explicit CheckingReader(json& document) : dom_(document, false) {}

  std::optional<std::string> fault;

  bool null() { return value() && dom_.null(); }
  bool boolean(bool b) { return value() && dom_.boolean(b); }
  bool number_integer(number_integer_t n) { return value() && dom_.number_integer(n); }
  bool number_unsigned(number_unsigned_t n) { return value() && dom_.number_unsigned(n); }
  bool number_float(number_float_t n, const string_t& s) { return value() && dom_.number_float(n, s); }
  bool string(string_t& s) { return value() && dom_.string(s); }
  bool binary(binary_t& b) { return value() && dom_.binary(b); }
  bool start_object(std::size_t n) { return open(true) && dom_.start_object(n); }
  bool end_object() { return close() && dom_.end_object(); }
  bool start_array(std::size_t n) { return open(false) && dom_.start_array(n); }
  bool end_array() { return close() && dom_.end_array(); }
  bool key(string_t& name) {
    Level& level = levels_.back();
    level.key = name;
    if (!first_time(level, name)) {
      fault = "the key " + quoted_text(name) + " twice in one object (at " + path() + "): a case holds each key once";
      return false;
    }
    return dom_.key(name);
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    fault = "not JSON: " + shown_message(e.what());
    return false;
  }

private:
  // An object's keys: looked through while they are few (a case's objects have a dozen at
  // most), in a hash set past that.
  static constexpr std::size_t kFewKeys = 16;
  struct Level {
    bool object;
    std::vector<std::string> keys;
    std::unordered_set<std::string> many_keys;
    std::string key;
    std::size_t index = 0;
  };
  static bool first_time(Level& level, const std::string& name) {
    if (level.keys.size() < kFewKeys) {
      if (std::find(level.keys.begin(), level.keys.end(), name) != level.keys.end()) return false;
      level.keys.push_back(name);
      if (level.keys.size() == kFewKeys) level.many_keys.insert(level.keys.begin(), level.keys.end());
      return true;
    }
    return level.many_keys.insert(name).second;
  }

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
    levels_.push_back({object, {}, {}, {}, 0});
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
  nlohmann::detail::json_sax_dom_parser<json> dom_;
};

}  // namespace

nlohmann::json case_json(std::string_view text) {
  // The parser takes a NUL for the end of its input, and would read no further.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
    throw CaseError("", "a NUL byte at byte " + std::to_string(nul + 1) + " of " + std::to_string(text.size()) +
                            ": JSON text holds none");
  json document;
  CheckingReader checking(document);
  if (!json::sax_parse(text, &checking) || checking.fault) throw CaseError("", checking.fault.value_or("not JSON"));
  return document;
}

}  // namespace cuopr::refhost
