// Checks of command-line values that CLI11 alone would take too freely: a choice is one of its
// names and nothing else (CLI11's mapping takes the value behind a name as well, so that
// --format 1 meant json), and a count is written in decimal digits only (CLI11 reads 0x4, 0o4
// and 0b100 as numbers too). A value refused is named in the message, cut when it is long.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <map>
#include <string>

#include "refhost/text/shown_text.h"

namespace cuopr::refhost {

// A whole number of decimal digits from least to most.
CLI::Validator decimal_in(std::uint64_t least, std::uint64_t most);

// An option whose value is one of the names, each standing for its value of T.
template <class T>
CLI::Option* add_choice(CLI::App* cmd, const std::string& flag, T& target, const std::map<std::string, T>& names,
                        const std::string& help) {
  std::string list, choices;  // "csv, json" for messages, "csv|json" for the help
  for (const auto& [name, value] : names) {
    list += (list.empty() ? "" : ", ") + name;
    choices += (choices.empty() ? "" : "|") + name;
  }
  CLI::Validator only_names(
      [names, list](std::string& text) {
        return names.count(text) != 0 ? std::string() : "expected one of " + list + ", got " + quoted_text(text);
      },
      "");
  return cmd
      ->add_option_function<std::string>(
          flag, [&target, names](const std::string& text) { target = names.at(text); }, help)
      ->type_name(choices)
      ->check(only_names);
}

}  // namespace cuopr::refhost
