// The working state of one call of the deduction procedure. It is created when the call
// starts and released on every path that returns; its two large members, the statement
// buffer LOC:SQL and the interest details LOC:DetInt, are blocks of the state heap.
#pragma once

#include <array>
#include <cstdint>

#include "cuopr/host_api.h"
#include "deduction/state_heap.h"
#include "host/storage_forms.h"
#include "trace/trace.h"

namespace cuopr {

// LOC:DetInt: intermediate values of the interest and charge steps. No step reads a value of
// it that another step wrote.
struct InterestDetails {
  std::int32_t Dias = 0;
  double DiaInt = 0.0;
  double DiaAno = 0.0;
  double PrcInt = 0.0;
  double SldInt = 0.0;
  std::int32_t DiasExc = 0;
  double FFinInt = 0.0;
  double CuotaPor = 0.0;
};

// LOC:SQL: a NUL text of 10040, so a statement of at most 10039 characters. It starts empty;
// the characters past its length are never read, so they are not cleared either.
struct StatementBuffer {
  static constexpr std::size_t kWidth = 10040;
  std::array<char, kWidth> text;
  std::size_t length = 0;
  StatementBuffer() { text[0] = '\0'; }
};

struct WorkingState {
  explicit WorkingState(const cuopr_host_api& host_table)
      : host(host_table), SQL(take_state_block<StatementBuffer>()), DetInt(take_state_block<InterestDetails>()) {}

  const cuopr_host_api& host;

  double CuotaK = 0.0;
  double Interes = 0.0;
  double Cuota = 0.0;  // printed in T3 and T4 and added by the not-positive rule; no step sets it
  double SldTtl = 0.0;
  double TotLib = 0.0;
  double CargoAd = 0.0;

  FixedText<5> BaseDev;
  FixedText<4> Debug;  // the trace switch
  NulText<5> TipoCuota;
  NulText<5> TpCalcInt;

  StateBlock<StatementBuffer> SQL;
  StateBlock<InterestDetails> DetInt;

  bool tracing() const { return trace_on(Debug); }

  // Set when the user chose at the stop prompt to end the program: the call returns at once.
  bool program_ending = false;
};

}  // namespace cuopr
