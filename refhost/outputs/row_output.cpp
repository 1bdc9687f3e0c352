#include "refhost/outputs/row_output.h"

#include <charconv>
#include <cmath>

#include "refhost/outputs/csv_field.h"
#include "refhost/text/json_text.h"
#include "refhost/text/minor_units.h"
#include "refhost/text/number_text.h"

namespace cuopr::refhost {
namespace {

// The shortest text that reads back to the same double ("inf", "-inf", "nan" where not finite).
void append_amount(std::string& out, double amount) { append_number(out, amount, kRowSpelling); }

// The JSON texts of a row object's values are those of the whole object's dump.
std::string json_text(const nlohmann::ordered_json& value) { return dump_json(value, -1); }

}  // namespace

RowWriter::RowWriter(RowFormat format, int decimals, RunOutput& out) : format_(format), decimals_(decimals), out_(out) {
  out_.write(format_ == RowFormat::csv ? "employee,loan,concept,amount,payable\n" : "[\n");
}

const std::string& RowWriter::concept_json(const std::string& code) {
  auto [at, added] = concept_json_.try_emplace(code);
  if (added) at->second = json_text(code);
  return at->second;
}

void RowWriter::add(const Loan& loan, const std::vector<QueueRow>& rows) {
  if (rows.empty()) return;
  text_.clear();
  if (format_ == RowFormat::csv) {
    for (const auto& row : rows) {
      append_csv_field(text_, loan.employee);
      text_ += ',';
      append_csv_field(text_, loan.number);
      text_ += ',';
      append_csv_field(text_, row.concept_code);
      text_ += ',';
      append_amount(text_, row.amount);
      text_ += ',';
      append_minor_units(text_, row.payable, decimals_);
      text_ += '\n';
    }
  } else {
    const std::string opening =
        "{\"employee\":" + json_text(loan.employee) + ",\"loan\":" + json_text(loan.number) + ",\"concept\":";
    for (const auto& row : rows) {
      if (any_) text_ += ",\n";
      any_ = true;
      text_ += opening;
      text_ += concept_json(row.concept_code);
      text_ += ",\"amount\":";
      text_ += json_text(amount_json(row.amount));
      // A text: a JSON number would be read back as a double, which is what it must not be.
      text_ += ",\"payable\":\"";
      append_minor_units(text_, row.payable, decimals_);
      text_ += "\"}";
    }
  }
  out_.write(text_);
}

void RowWriter::finish() {
  if (format_ == RowFormat::json) out_.write(any_ ? "\n]\n" : "]\n");
}

}  // namespace cuopr::refhost
