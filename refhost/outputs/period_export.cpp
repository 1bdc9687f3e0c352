/*
 * Builds the export of one period and renders it as CSV text or as a workbook. The caller sets the
 * period, the decimals and any compared totals, then passes the rows one by one through
 * add_export_row, which fills the totals and the loans to look at. Both renderers read that same
 * state and lay out the same three tables in the same order, so a column added to one belongs in
 * the other too. Sums of payable units are checked for overflow, in adding rows and again in
 * rendering.
 */
#include "refhost/outputs/period_export.h"

#include <xlsxwriter.h>

#include <set>
#include <stdexcept>

#include "refhost/outputs/csv_field.h"
#include "refhost/text/minor_units.h"
#include "refhost/text/number_text.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {
namespace {

// The builtin stores its result in the by-value `a`, so a throw leaves the caller's total as it
// was.
std::int64_t plus(std::int64_t a, std::int64_t b) {
  if (__builtin_add_overflow(a, b, &a))
    throw std::overflow_error("a payable total is beyond a 64-bit whole number of minor units");
  return a;
}

// Checked like a sum: two totals that fit can differ by more than 64 bits hold, when one is far
// below 0.
std::int64_t minus(std::int64_t a, std::int64_t b) {
  if (__builtin_sub_overflow(a, b, &a))
    throw std::overflow_error("a difference of totals is beyond a 64-bit whole number of minor units");
  return a;
}

// A code without a name gives an empty text, not an error.
std::string name_of(const PeriodExport& e, const std::string& code) {
  const auto found = e.names.find(code);
  return found == e.names.end() ? std::string() : found->second.name;
}

// Every concept of either period, in the order of the codes' bytes.
std::set<std::string> concepts_of(const PeriodExport& e) {
  // A set, so a concept of both periods gets one line: totals of A and B beside compared totals of
  // B and C give A, B, C. The compared totals are read even when `compared` is not set, so they
  // must be empty then.
  std::set<std::string> codes;
  for (const auto& [code, t] : e.totals) codes.insert(code);
  for (const auto& [code, t] : e.compared_totals) codes.insert(code);
  return codes;
}

// A concept missing from one period counts as zeros there: 500 units before and no rows now give a
// difference of -500.
ExportTotal total_of(const std::map<std::string, ExportTotal>& totals, const std::string& code) {
  const auto found = totals.find(code);
  return found == totals.end() ? ExportTotal{} : found->second;
}

// The grand total can overflow although the total of each concept fits, hence plus() here too. The
// exact sum adds the concepts' subtotals, so its last digits may differ from a sum taken row by
// row.
ExportTotal all_of(const std::map<std::string, ExportTotal>& totals) {
  ExportTotal all;
  for (const auto& [code, t] : totals) {
    all.rows += t.rows;
    all.exact += t.exact;
    all.payable = plus(all.payable, t.payable);
  }
  return all;
}

// The fields are views, often of temporary strings in the caller's braces; those live until the
// call returns, so no view may be kept. The comma hangs on `first`, not on an empty `out`, because
// `out` already holds the earlier lines.
void csv_line(std::string& out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (const auto field : fields) {
    if (!first) out += ',';
    append_csv_field(out, field);
    first = false;
  }
  out += "\r\n";
}

std::string exact_text(double amount) {
  std::string out;
  append_number(out, amount, kRowSpelling);
  return out;
}

// A database text as a cell holds it: UTF-8 of no control byte as it is, any other in its
// shown form (\xNN), which a workbook's XML can carry.
std::string cell_text(std::string_view text) {
  // The cast matters where char is signed: the bytes of an accented letter would be negative, fall
  // below 0x20 and send the text to the escaped form. Tabs and line breaks count as control bytes
  // as well.
  bool plain = is_utf8(text);
  for (const char c : text) plain = plain && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
  return plain ? std::string(text) : shown_message(text);
}

// Owns the libxlsxwriter workbook, and with it the sheets and formats, which are freed when it
// closes. Call close() at the end: the destructor closes too, but drops the error.
class Workbook {
public:
  explicit Workbook(const std::string& path) : book_(workbook_new(path.c_str())) {
    if (book_ == nullptr) throw std::runtime_error("cannot create the workbook " + path);
    bold_ = workbook_add_format(book_);
    format_set_bold(bold_);
    payable_ = workbook_add_format(book_);
    path_ = path;
  }
  ~Workbook() {
    if (book_ != nullptr) {
      // A workbook left unclosed by a failure: close it so that its memory goes, and let the
      // caller remove the file.
      workbook_close(book_);
    }
  }
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // Two decimals give "#,##0.00"; none gives "#,##0", without a bare point at the end.
  void set_decimals(int decimals) {
    std::string pattern = "#,##0";
    if (decimals > 0) pattern += "." + std::string(static_cast<std::size_t>(decimals), '0');
    format_set_num_format(payable_, pattern.c_str());
  }
  lxw_worksheet* sheet(const char* name, std::initializer_list<const char*> heads) {
    lxw_worksheet* s = workbook_add_worksheet(book_, name);
    if (s == nullptr) throw std::runtime_error(std::string("cannot add the sheet ") + name);
    lxw_col_t col = 0;
    // The heads take row 0, which is then frozen, so data starts at row 1. They are written as
    // given, without cell_text.
    for (const char* head : heads) check(worksheet_write_string(s, 0, col++, head, bold_));
    worksheet_freeze_panes(s, 1, 0);
    return s;
  }
  void text(lxw_worksheet* s, lxw_row_t row, lxw_col_t col, std::string_view value) {
    const std::string t = cell_text(value);
    // An empty text leaves the cell blank.
    if (t.empty()) return;
    check(worksheet_write_string(s, row, col, t.c_str(), nullptr));
  }
  void number(lxw_worksheet* s, lxw_row_t row, lxw_col_t col, double value) {
    check(worksheet_write_number(s, row, col, value, nullptr));
  }
  void payable(lxw_worksheet* s, lxw_row_t row, lxw_col_t col, std::int64_t units, int decimals) {
    check(worksheet_write_number(s, row, col, minor_units_value(units, decimals), payable_));
  }
  void close() {
    const lxw_error e = workbook_close(book_);
    // Cleared before the error is looked at: the library frees the workbook even when closing
    // fails, and the destructor must not close it again.
    book_ = nullptr;
    if (e != LXW_NO_ERROR) throw std::runtime_error("cannot write the workbook " + path_ + ": " + lxw_strerror(e));
  }

private:
  static void check(lxw_error e) {
    if (e != LXW_NO_ERROR) throw std::runtime_error(std::string("cannot fill the workbook: ") + lxw_strerror(e));
  }

  lxw_workbook* book_;
  lxw_format* bold_ = nullptr;
  lxw_format* payable_ = nullptr;
  std::string path_;
};

// Row numbers count from 0 and the heads use the first, so 1,048,575 data rows fit. The check
// comes before the cast, which would cut a larger number down.
lxw_row_t row_index(std::size_t i) {
  if (i >= LXW_ROW_MAX) throw std::runtime_error("more rows than a sheet holds (1,048,576)");
  return static_cast<lxw_row_t>(i);
}

}  // namespace

// `decimals` must be set before the first row, because the texts of the looks are spelled here.
// After an overflow the row is already in the count and the exact sum but not in `rows`, so the
// export is not to be used.
void add_export_row(PeriodExport& e, ExportRow row) {
  ExportTotal& t = e.totals[row.concept_code];
  ++t.rows;
  t.exact += row.amount;
  t.payable = plus(t.payable, row.payable);
  // Judged by the payable units, not the exact amount: an amount of 0.004 that rounds to 0 units
  // is listed, though it is not 0.
  if (row.payable == 0)
    e.looks.push_back({row.employee, row.loan,
                       row.concept_code + " " + exact_text(row.amount) + " pays " + minor_units_text(0, e.decimals) +
                           ": it is no deduction."});
  else if (row.payable < 0)
    e.looks.push_back({row.employee, row.loan,
                       row.concept_code + " pays " + minor_units_text(row.payable, e.decimals) +
                           ": a deduction below 0 gives money back."});
  // Moved last, since the lines above still read its fields.
  e.rows.push_back(std::move(row));
}

std::string export_csv(const PeriodExport& e) {
  const int d = e.decimals;
  std::string out;
  csv_line(out, {"Rows of period " + e.period});
  csv_line(out, {"employee", "loan", "seq", "concept", "concept name", "amount", "payable"});
  for (const auto& r : e.rows)
    csv_line(out, {r.employee, r.loan, std::to_string(r.seq), r.concept_code, name_of(e, r.concept_code),
                   exact_text(r.amount), minor_units_text(r.payable, d)});
  out += "\r\n";
  csv_line(out, {"Totals by concept of period " + e.period});
  if (e.compared)
    csv_line(out, {"concept", "concept name", "rows", "payable", "exact total", "payable of period " + *e.compared,
                   "difference"});
  else
    csv_line(out, {"concept", "concept name", "rows", "payable", "exact total"});
  // `before` is used when a period is compared: 500 units now and 700 before give a difference of
  // -200 units.
  auto total_line = [&](const std::string& code, const std::string& name, const ExportTotal& t,
                        const ExportTotal& before) {
    if (e.compared)
      csv_line(out, {code, name, std::to_string(t.rows), minor_units_text(t.payable, d), exact_text(t.exact),
                     minor_units_text(before.payable, d), minor_units_text(minus(t.payable, before.payable), d)});
    else
      csv_line(out, {code, name, std::to_string(t.rows), minor_units_text(t.payable, d), exact_text(t.exact)});
  };
  for (const auto& code : concepts_of(e))
    total_line(code, name_of(e, code), total_of(e.totals, code), total_of(e.compared_totals, code));
  total_line("all concepts", "", all_of(e.totals), all_of(e.compared_totals));
  out += "\r\n";
  csv_line(out, {"Loans that need a look"});
  csv_line(out, {"employee", "loan", "what"});
  for (const auto& l : e.looks) csv_line(out, {l.employee, l.loan, l.what});
  return out;
}

// A throw on the way leaves through the Workbook destructor, which may still write a partial file
// at `path`; removing it is the caller's part.
void write_export_xlsx(const PeriodExport& e, const std::string& path) {
  const int d = e.decimals;
  Workbook book(path);
  book.set_decimals(d);
  lxw_worksheet* rows = book.sheet("Rows", {"employee", "loan", "seq", "concept", "concept name", "amount", "payable"});
  std::size_t i = 1;
  for (const auto& r : e.rows) {
    const lxw_row_t at = row_index(i++);
    book.text(rows, at, 0, r.employee);
    book.text(rows, at, 1, r.loan);
    book.number(rows, at, 2, static_cast<double>(r.seq));
    book.text(rows, at, 3, r.concept_code);
    book.text(rows, at, 4, name_of(e, r.concept_code));
    book.number(rows, at, 5, r.amount);
    book.payable(rows, at, 6, r.payable, d);
  }

  // Kept in a variable because the heads are passed as bare pointers, and put through cell_text
  // here because sheet() does not do it.
  const std::string before = e.compared ? "payable of period " + cell_text(*e.compared) : std::string();
  lxw_worksheet* totals = e.compared
                              ? book.sheet("Totals", {"concept", "concept name", "rows", "payable", "exact total",
                                                      before.c_str(), "difference"})
                              : book.sheet("Totals", {"concept", "concept name", "rows", "payable", "exact total"});
  // Each sheet starts again below its heads.
  i = 1;
  auto total_row = [&](const std::string& code, const std::string& name, const ExportTotal& t,
                       const ExportTotal& then) {
    const lxw_row_t at = row_index(i++);
    book.text(totals, at, 0, code);
    book.text(totals, at, 1, name);
    book.number(totals, at, 2, static_cast<double>(t.rows));
    book.payable(totals, at, 3, t.payable, d);
    book.number(totals, at, 4, t.exact);
    if (!e.compared) return;
    book.payable(totals, at, 5, then.payable, d);
    book.payable(totals, at, 6, minus(t.payable, then.payable), d);
  };
  for (const auto& code : concepts_of(e))
    total_row(code, name_of(e, code), total_of(e.totals, code), total_of(e.compared_totals, code));
  total_row("all concepts", "", all_of(e.totals), all_of(e.compared_totals));

  lxw_worksheet* looks = book.sheet("Look at", {"employee", "loan", "what"});
  i = 1;
  for (const auto& l : e.looks) {
    const lxw_row_t at = row_index(i++);
    book.text(looks, at, 0, l.employee);
    book.text(looks, at, 1, l.loan);
    book.text(looks, at, 2, l.what);
  }
  // Reports a failed write, which the destructor would swallow.
  book.close();
}

}  // namespace cuopr::refhost
