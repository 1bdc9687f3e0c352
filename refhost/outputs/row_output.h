// The liquidation's rows as text, written loan by loan as the loans come in: CSV
// (employee,loan,concept,amount,payable, with a header line) or JSON (an array of row objects,
// one per line). Amounts are written in the shortest form that reads back to the same double;
// the payable amount, in the currency's minor unit, in fixed decimals.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "refhost/outputs/run_output.h"
#include "refhost/session/queue_row.h"
#include "refhost/store/payroll.h"

namespace cuopr::refhost {

enum class RowFormat { csv, json };

class RowWriter {
public:
  // Writes the text's opening.
  // `decimals`: of the minor unit in which the payable amounts are written.
  RowWriter(RowFormat format, int decimals, RunOutput& out);
  // The next loan's rows, in loan order.
  void add(const Loan& loan, const std::vector<QueueRow>& rows);
  // Writes the text's closing.
  void finish();

private:
  const std::string& concept_json(const std::string& code);

  RowFormat format_;
  int decimals_;
  RunOutput& out_;
  std::string text_;  // one loan's rows
  bool any_ = false;
  std::unordered_map<std::string, std::string> concept_json_;  // code: its JSON text
};

}  // namespace cuopr::refhost
