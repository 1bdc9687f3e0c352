// The golden case files under a folder, in name order, and the test name of each; the module
// that they run through.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "refhost/session/module_loader.h"

namespace cuopr::refhost {

inline std::vector<std::filesystem::path> json_files(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

inline nlohmann::json read_json(const std::filesystem::path& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in);
}

// "capital/worked_example.json" under the root: "capital_worked_example".
inline std::string case_name(const std::filesystem::path& path, const std::filesystem::path& root) {
  std::string name = std::filesystem::relative(path, root).replace_extension().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// The module of the build (CUOPR_MODULE_PATH), loaded once.
inline ModuleEntry module_entry() {
  static const ModuleEntry entry = load_module(CUOPR_MODULE_PATH);
  return entry;
}

}  // namespace cuopr::refhost
