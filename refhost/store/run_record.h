// What a committed run leaves besides its rows: when it was committed, with which module, the
// loans and rows it liquidated and the total of each concept. The commit stores one record in
// the same transaction as the rows; a period's report reads the records of the period and its
// rows in RESULTS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cuopr::refhost {

struct ConceptTotal {
  std::string concept_code;
  std::size_t rows = 0;
  double total = 0.0;  // the rows' amounts added in loan order
  // The sum of the rows' payable amounts in minor units; none in a record of an earlier host.
  std::optional<std::int64_t> payable;
};

struct RunRecord {
  std::int64_t run = 0;                 // 1, 2, ... in the order of the commits; the store numbers them
  std::string period;                   // CPR.PERIODO
  std::optional<std::string> employee;  // the one employee whose rows the run replaced; none: all
  std::string committed_at;             // UTC, "2024-02-01T10:15:03Z"
  std::string module_path;              // the module file, as the run loaded it
  std::uint64_t module_bytes = 0;
  std::string module_sha256;   // of the module file, lower-case hex
  std::string module_version;  // as the module file carries it; empty when it carries none
  std::string host_version;    // of cuopr-host
  std::size_t loans = 0;
  std::size_t rows = 0;
  std::size_t left_out = 0;          // loans left out for bad data (--skip-invalid)
  std::optional<int> decimals;       // of the minor unit; none in a record of an earlier host
  std::vector<ConceptTotal> totals;  // in the order of the concept codes' bytes
};

// A row of RESULTS as the commit stored it.
struct StoredRow {
  std::string employee;  // EMPLEADO
  std::string loan;      // N_PRESTAMO
  std::int64_t seq = 0;  // SEQ: the row's place in the loan's queue, 1, 2, ...
  std::string concept_code;
  double amount = 0.0;
  std::int64_t payable = 0;  // Payable: minor units (of a row of an earlier host: from Valor)
};

// A row of RESULTS that holds what no commit stores.
class StoredRowFault : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The rows of a period in the order EMPLEADO, N_PRESTAMO (byte for byte), SEQ, one at a time.
class StoredRows {
public:
  virtual ~StoredRows() = default;
  // False after the last row. Throws StoredRowFault for a row that holds what no commit
  // stores (an amount that is no finite number, a NULL), std::runtime_error when the rows
  // cannot be read.
  virtual bool next(StoredRow& row) = 0;
};

// The period as CPR holds it, for the report's heading: texts as stored.
struct PeriodHeading {
  std::string id;            // PERIODO
  std::string payroll_type;  // TNM
  std::string first_day;     // F_Ini, "2024-01-01" (empty when NULL)
  std::string last_day;      // F_Fin
};

}  // namespace cuopr::refhost
