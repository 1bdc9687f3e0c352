// A committed period's rows in RESULTS taken loan by loan, in the order of the loans' keys
// (EMPLEADO, N_PRESTAMO, byte for byte), as the liquidation runs them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "refhost/session/queue_row.h"
#include "refhost/store/run_record.h"

namespace cuopr::refhost {

struct StoredLoan {
  std::string employee;
  std::string number;
  std::vector<QueueRow> rows;  // in SEQ order
};

// Whether loan a's key comes before loan b's: EMPLEADO, then N_PRESTAMO, as bytes.
bool key_before(std::string_view employee_a, std::string_view number_a, std::string_view employee_b,
                std::string_view number_b);

class StoredLoans {
public:
  explicit StoredLoans(std::unique_ptr<StoredRows> rows);
  // The next loan, without taking it; none after the last. Throws std::runtime_error when a
  // row cannot be read.
  const StoredLoan* peek();
  StoredLoan take();

private:
  std::unique_ptr<StoredRows> rows_;
  std::optional<StoredRow> pending_;  // the first row of the loan after the next
  std::optional<StoredLoan> next_;
  bool done_ = false;
};

}  // namespace cuopr::refhost
