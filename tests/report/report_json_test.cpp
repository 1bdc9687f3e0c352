// The report's data for its script is JSON that a strict parser reads, also where a total has
// overflowed to no finite number: spelled as a JSON string, as the case format spells it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "refhost/report/report_builder.h"
#include "refhost/report/report_files.h"

namespace cuopr::refhost {
namespace {

// Builds a whole page for one loan with the given rows and returns only the JSON between its
// script tags.
std::string report_data_of(const std::vector<QueueRow>& rows) {
  // A writable array, since mkdtemp puts the folder's real name over the six X.
  char folder[] = "/tmp/report-json-XXXXXX";
  EXPECT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/report.html";
  {
    std::vector<std::string> notes;
    ReportFiles files(path, notes);
    const ConceptNames names;
    ReportBuilder builder(files, 2, names);
    ReportLoan loan;
    loan.employee = "E1";
    loan.number = "L1";
    // The loan only points to the rows; they belong to the caller and outlive the builder.
    loan.rows = &rows;
    builder.add(loan);
    ReportFacts facts;
    facts.period = PeriodHeading{"2024-01", {}, {}, {}};
    builder.finish(facts);
    // Every output is finished before the first is put in place, so a failure to finish one leaves
    // no partial set of pages.
    for (RunOutput* output : files.all()) output->finish();
    for (RunOutput* output : files.all()) output->put_in_place();
  }
  std::ifstream in(path);
  std::stringstream page;
  page << in.rdbuf();
  std::filesystem::remove_all(folder);
  const std::string text = page.str();
  const std::string open = "<script type=\"application/json\" id=\"report-data\">";
  const std::size_t start = text.find(open);
  EXPECT_NE(start, std::string::npos);
  const std::size_t end = text.find("</script>", start);
  return text.substr(start + open.size(), end - start - open.size());
}

TEST(ReportData, ParsesStrictlyWithFiniteTotals) {
  // The rows go in as K01, I01 and the totals come out sorted by concept.
  const auto data = nlohmann::json::parse(report_data_of({{"K01", 57.0}, {"I01", 0.1}}));
  EXPECT_EQ(data["period"], "2024-01");
  ASSERT_EQ(data["totals"].size(), 2u);
  EXPECT_EQ(data["totals"][0]["concept"], "I01");
  // Equality holds only if 0.1 is written with enough digits to read back as the same double.
  EXPECT_EQ(data["totals"][0]["total"], 0.1);
  EXPECT_EQ(data["totals"][1]["concept"], "K01");
  EXPECT_EQ(data["totals"][1]["total"], 57);
}

TEST(ReportData, ATotalThatOverflowedIsAString) {
  const double big = std::numeric_limits<double>::max();
  // Twice the largest double overflows to infinity, and twice its negative to minus infinity,
  // though each row is finite.
  const std::string text = report_data_of({{"K01", big}, {"K01", big}, {"I01", -big}, {"I01", -big}});
  nlohmann::json data;
  // A bare inf is no JSON, and the parser would throw on it.
  ASSERT_NO_THROW(data = nlohmann::json::parse(text)) << text;
  for (const auto& total : data["totals"])
    EXPECT_EQ(total["total"], total["concept"] == "K01" ? "inf" : "-inf") << text;
}

}  // namespace
}  // namespace cuopr::refhost
