// The settings that the routines answer (VARIABLES for VARCPTGEN, SYSTEM_VARIABLES for
// LEERVSV), held in memory: the tables are small and read for every loan, so each store reads
// them once, from its first look-up on (the data that it answers from do not change while it
// answers). Of two rows of one key, which the data check reports, the last read answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace cuopr::refhost {

class Settings {
public:
  void add_variable(std::string_view concept_code, std::string_view name, std::string_view value) {
    variables_[std::string(concept_code)][std::string(name)] = value;
  }
  void add_system_variable(std::string_view name, std::string_view value) { system_[std::string(name)] = value; }

  // The empty text when the concept does not set the variable.
  std::string variable(std::string_view concept_code, std::string_view name) const {
    const auto by_concept = variables_.find(concept_code);
    if (by_concept == variables_.end()) return {};
    const auto found = by_concept->second.find(name);
    return found == by_concept->second.end() ? std::string() : found->second;
  }
  std::optional<std::string> system_variable(std::string_view name) const {
    const auto found = system_.find(name);
    if (found == system_.end()) return std::nullopt;
    return found->second;
  }

private:
  // Hashes texts and views alike, so that a look-up by view builds no string.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using TextMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;
  std::unordered_map<std::string, TextMap, TextHash, std::equal_to<>> variables_;  // by concept, then name
  TextMap system_;
};

}  // namespace cuopr::refhost
