// The strict CSV reader: what each text reads as, or the fault at its line and column.
#include "refhost/store/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cuopr::refhost {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// One text with what the reader must give for it. A faulty text still lists the rows that come
// before its fault, so the table also pins down that earlier rows are delivered first.
struct ReadCase {
  std::string text;
  Rows rows;                                     // read before the fault, or all of them
  // Both count from 1, which leaves 0 free to mean no fault. In "h\n1,ME\"\n" the stray quote is
  // the fifth character of the second line, hence 2, 5.
  std::size_t fault_line = 0, fault_column = 0;  // 0: no fault
  std::string fault;
};

// Where a fault is placed depends on its kind: text after a closing quote is reported at the first
// character after that quote, but a quoted field that does not end is reported at its opening
// quote (2, 3), though the text runs on to a later line.
const ReadCase kCases[] = {
    {"", {}, 0, 0, ""},
    {"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, 0, 0, ""},
    {"a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}, 0, 0, ""},
    {"a,b\n1,2", {{"a", "b"}, {"1", "2"}}, 0, 0, ""},  // the last line without its end
    {"a,,\n", {{"a", "", ""}}, 0, 0, ""},
    {"\n", {{""}}, 0, 0, ""},
    {"\"M,E\",\"x\"\"y\",\"\"\n", {{"M,E", "x\"y", ""}}, 0, 0, ""},
    {"\"two\nlines\",b\nc,d\n", {{"two\nlines", "b"}, {"c", "d"}}, 0, 0, ""},
    {"\"cr\r\nlf\"\n", {{"cr\r\nlf"}}, 0, 0, ""},
    {" ME , x\n", {{" ME ", " x"}}, 0, 0, ""},                            // blanks are part of a field
    {"É\"\n", {}, 1, 2, "a quote inside a field that is not in quotes"},  // the column counts characters
    {"h\nM\"E\"N,1\n", {{"h"}}, 2, 2, "a quote inside a field that is not in quotes"},
    {"h\n1,ME\"\n", {{"h"}}, 2, 5, "a quote inside a field that is not in quotes"},
    {"h\n\"ME\"N,1\n", {{"h"}}, 2, 5, "text after the closing quote"},
    {"h\n\"ME\" ,1\n", {{"h"}}, 2, 5, "text after the closing quote"},
    {"h\n1,\"ME\" \n", {{"h"}}, 2, 7, "text after the closing quote"},
    {"h\n\"a\nb\"x\n", {{"h"}}, 3, 3, "text after the closing quote"},  // after a line break in quotes
    {"h\n1,\"never ends\n2\n", {{"h"}}, 2, 3, "a quoted field that does not end"},
    {"h\n1\r2\n", {{"h"}}, 2, 2, "a carriage return that does not end a line"},
    {"h\n1\r", {{"h"}}, 2, 2, "a carriage return that does not end a line"},
};

TEST(CsvReader, ReadsEachTextOrNamesItsFaultWhereItIs) {
  for (const auto& c : kCases) {
    CsvReader reader(c.text);
    // Declared outside the try, so that the rows read before a fault are still there to compare.
    Rows rows;
    CsvRow row;
    // These stay 0 unless the catch sets them, so they match the table's 0, 0 when nothing is
    // thrown.
    std::size_t line = 0, column = 0;
    std::string fault;
    try {
      while (reader.next(row)) rows.push_back(row.fields);
    } catch (const CsvFault& e) {
      line = e.line();
      column = e.column();
      fault = e.what();
    }
    EXPECT_EQ(rows, c.rows) << c.text;
    EXPECT_EQ(line, c.fault_line) << c.text << ": " << fault;
    EXPECT_EQ(column, c.fault_column) << c.text << ": " << fault;
    EXPECT_NE(fault.find(c.fault), std::string::npos) << c.text << ": " << fault;
    if (c.fault_line != 0) {
      EXPECT_TRUE(fault.starts_with("line " + std::to_string(c.fault_line) + ", column " +
                                    std::to_string(c.fault_column) + ": "))
          << fault;
    }
  }
}

TEST(CsvReader, SplitsOnTheDelimiterGivenAndOnNoOther) {
  // A delimiter inside quotes stays data, and so does a comma when another delimiter is given:
  // 1,5;"x;y" gives the two fields 1,5 and x;y.
  const struct {
    char delimiter;
    std::string text;
    Rows rows;
  } cases[] = {
      {';', "a;b\r\n1,5;\"x;y\"\r\n", {{"a", "b"}, {"1,5", "x;y"}}},
      {';', "a,b\n", {{"a,b"}}},
      {'\t', "a\tb\n\"t\tu\"\t2\n", {{"a", "b"}, {"t\tu", "2"}}},
      {'\t', "a;b,c\n", {{"a;b,c"}}},
  };
  for (const auto& c : cases) {
    CsvReader reader(c.text, c.delimiter);
    Rows rows;
    CsvRow row;
    while (reader.next(row)) rows.push_back(row.fields);
    EXPECT_EQ(rows, c.rows) << c.text;
  }
  CsvReader reader("\"a\";b\n", ',');
  CsvRow row;
  EXPECT_THROW(reader.next(row), CsvFault);  // a comma file: the semicolon follows a closing quote
}

TEST(CsvReader, EachRowKnowsItsFirstLine) {
  CsvReader reader("a\n\"b\nc\"\nd\n");
  CsvRow row;
  std::vector<std::size_t> lines;
  while (reader.next(row)) lines.push_back(row.line);
  EXPECT_EQ(lines, (std::vector<std::size_t>{1, 2, 4}));
}

}  // namespace
}  // namespace cuopr::refhost
