// The table of spreadsheet files of tests/import/spreadsheet_files.json, with what importing
// each into the small clean payroll gives: the status, words of its output and its messages, and
// queries of what it loaded. Every engine runs the same table.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host_command.h"

namespace cuopr::refhost::testing {

struct SpreadsheetCase {
  std::string name, file, table;
  std::vector<std::string> args;
  int status = 0;
  std::vector<std::string> out, err;
  std::vector<std::pair<std::string, std::string>> checks;  // query, its rows
  std::size_t huge_field_bytes = 0;                         // @HUGE@ in the file stands for that many H
};

inline std::vector<SpreadsheetCase> spreadsheet_cases() {
  std::ifstream in(std::string(CUOPR_IMPORT_DATA_DIR) + "/spreadsheet_files.json");
  const nlohmann::json table = nlohmann::json::parse(in);
  std::vector<SpreadsheetCase> cases;
  for (const auto& c : table) {
    SpreadsheetCase s;
    s.name = c.at("name");
    s.file = c.at("file");
    s.table = c.at("table");
    s.args = c.at("args").get<std::vector<std::string>>();
    s.status = c.at("status");
    s.out = c.value("out", std::vector<std::string>{});
    s.err = c.value("err", std::vector<std::string>{});
    for (const auto& check : c.value("checks", nlohmann::json::array()))
      s.checks.emplace_back(check.at(0), check.at(1));
    s.huge_field_bytes = c.value("huge_field_bytes", std::size_t{0});
    cases.push_back(std::move(s));
  }
  return cases;
}

// The case's file, written into the folder.
inline std::string spreadsheet_file(const SpreadsheetCase& c, const ScratchFolder& f) {
  std::string text = read_file(std::string(CUOPR_IMPORT_DATA_DIR) + "/files/" + c.file);
  if (c.huge_field_bytes > 0) text.replace(text.find("@HUGE@"), 6, std::string(c.huge_field_bytes, 'H'));
  const std::string path = f.path(c.file);
  write_file(path, text);
  return path;
}

inline std::vector<std::string> import_arguments(const SpreadsheetCase& c, const std::string& db,
                                                 const std::string& file) {
  std::vector<std::string> args = {"import", "--db", db, "--table", c.table};
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.push_back(file);
  return args;
}

}  // namespace cuopr::refhost::testing
