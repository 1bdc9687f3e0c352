// What the call of the module gave for one loan: the rows it appended to the result queue,
// its trace records and clipboard texts, and the MSP fields it filled in. The run gathers
// these; the outputs write them and the commit stores them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/storage_forms.h"
#include "refhost/session/module_note.h"
#include "refhost/session/queue_row.h"

namespace cuopr::refhost {

struct LoanResult {
  std::vector<QueueRow> rows;          // in the order appended: capital, interest, charge
  std::vector<std::string> trace;      // RRU:Texto of each appended record, all 1500 bytes
  std::vector<std::string> clipboard;  // texts placed on the clipboard
  DateBytes f_ult_int{};               // MSP:F_Ult_Int and MSP:Per_I after the call
  std::int32_t per_i = 0;
  bool msp_filled = false;  // the call changed either of them
  // What the loan's deductions are held against: the balance that O_SLDMSP answered for its
  // capital concept (when it has one) and the salary base of its HSL record as the call read it.
  std::optional<double> balance;
  double salary_base = 0.0;
  // The module's notes of the call, when the run keeps them (to explain the loan).
  std::vector<ModuleNote> notes;
  std::uint32_t unreadable_notes = 0;
  // What the run's products made of the loan (an explanation, ...), one text each in the
  // order that the command handed them in.
  std::vector<std::string> products;
};

}  // namespace cuopr::refhost
