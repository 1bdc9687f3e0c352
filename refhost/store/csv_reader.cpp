/*
 * Cuts a CSV text into rows in one forward pass and throws at the first fault. next() looks at a
 * byte with peek() and consumes it through take(), the one place where position, line and column
 * move, so that a fault names where it stands. The text is held as a view and must outlive the
 * reader.
 */
#include "refhost/store/csv_reader.h"

namespace cuopr::refhost {

CsvFault::CsvFault(std::size_t line, std::size_t column, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what),
      line_(line),
      column_(column),
      fault_(what) {}

char CsvReader::take() {
  const char c = text_[i_++];
  if (c == '\n') {
    ++line_;
    column_ = 1;
  } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
    ++column_;  // a byte that continues a UTF-8 character is in its column
  }
  return c;
}

void CsvReader::fail(const std::string& what) const { throw CsvFault(line_, column_, what); }

bool CsvReader::next(CsvRow& row) {
  if (at_end()) return false;
  row.line = line_;
  row.fields.assign(1, std::string());
  for (;;) {
    // Fetched anew for each field, as emplace_back below may move the strings.
    std::string& field = row.fields.back();
    if (peek() == '"') {
      // Kept so that a quote that never closes is reported where it opens, not at the end of the
      // text.
      const std::size_t line = line_, column = column_;
      take();
      for (;;) {
        if (at_end()) throw CsvFault(line, column, "a quoted field that does not end");
        const char c = take();
        if (c != '"') {
          field += c;
        } else if (peek() == '"') {
          take();
          field += '"';
        } else {
          break;
        }
      }
      // peek() gives NUL at the end of the text, so the end is asked for separately.
      const char after = peek();
      if (!at_end() && after != delimiter_ && after != '\n' && after != '\r')
        fail("text after the closing quote of a field (a quote inside a quoted field is written twice)");
    } else {
      while (!at_end() && peek() != delimiter_ && peek() != '\n' && peek() != '\r') {
        if (peek() == '"') fail("a quote inside a field that is not in quotes (a field that holds one is quoted)");
        field += take();
      }
    }
    if (at_end()) return true;
    const char c = peek();
    if (c == delimiter_) {
      take();
      // A delimiter always opens another field: "a," gives two, the second empty.
      row.fields.emplace_back();
      continue;
    }
    if (c == '\r') {
      if (i_ + 1 >= text_.size() || text_[i_ + 1] != '\n')
        fail("a carriage return that does not end a line (one inside a field is quoted)");
      take();
    }
    take();  // the line feed
    return true;
  }
}

}  // namespace cuopr::refhost
