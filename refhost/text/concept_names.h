// The names of concepts as CONCEPTS holds them: a person reads a name where the rows hold a
// code. A code without a name is shown as its code.
#pragma once

#include <map>
#include <string>

namespace cuopr::refhost {

struct ConceptName {
  std::string name;
  std::string kind;  // TIPO: "capital", "interest", "charge", or another word of the payroll's
};

using ConceptNames = std::map<std::string, ConceptName, std::less<>>;

// The concept's name, or its code when CONCEPTS names it not (or names it with no text).
inline std::string concept_name_or_code(const ConceptNames& names, const std::string& code) {
  const auto found = names.find(code);
  return found == names.end() || found->second.name.empty() ? code : found->second.name;
}

}  // namespace cuopr::refhost
