#include "refhost/cli/case_file_input.h"

#include <fstream>
#include <iostream>
#include <iterator>

#include "refhost/exit_status.h"

namespace cuopr::refhost {
namespace {

std::string read_all(std::istream& in) { return {std::istreambuf_iterator<char>(in), {}}; }

}  // namespace

CaseFileInput read_case_file(const std::string& file, const std::string& program) {
  CaseFileInput input;
  std::string text;
  if (file == "-") {
    text = read_all(std::cin);
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::cerr << program << ": cannot open " << file << '\n';
      input.status = kExitUsage;
      return input;
    }
    text = read_all(in);
  }
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    std::cerr << program << ": " << file << ": not JSON: " << e.what() << '\n';
    input.status = kExitBadInput;
    return input;
  }
  input.many = json.is_array();
  const std::size_t count = input.many ? json.size() : 1;
  for (std::size_t i = 0; i < count; ++i) {
    try {
      input.cases.push_back(parse_case(input.many ? json[i] : json));
    } catch (const CaseError& e) {
      std::cerr << program << ": " << case_place(file, input, i) << ": " << e.what() << '\n';
      input.cases.clear();
      input.status = kExitBadInput;
      return input;
    }
  }
  return input;
}

std::string case_place(const std::string& file, const CaseFileInput& input, std::size_t index) {
  return input.many ? file + ": case " + std::to_string(index + 1) : file;
}

}  // namespace cuopr::refhost
