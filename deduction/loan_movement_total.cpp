// Loan-movement total: the loan's movements in LIB, in the order of LIB.FECHA, add up
// Valor - Abono for every row with a mark and a Valor greater than 0.0. The employee code and
// loan number reach the statement only as literals made by FNSQLFMT. A statement that fails
// raises the stop prompt; when the user goes on, the statement goes on the clipboard and the
// reads follow as after a success.
#include <cstring>
#include <string>

#include "deduction/steps.h"
#include "host/host_routines.h"

namespace cuopr {
namespace {

// Builds the statement in LOC:SQL, cut at its 10039 characters. The statement reads as far as
// its first NUL, which only a literal can bring in.
class StatementWriter {
public:
  explicit StatementWriter(StatementBuffer& buffer) : buffer_(buffer) { buffer_.length = 0; }
  template <std::size_t N>
  void text(const char (&piece)[N]) {
    constexpr std::size_t length = N - 1;
    if (room() >= length) {
      std::memcpy(end(), piece, length);
      buffer_.length += length;
    } else {
      buffer_.length += std::string_view(piece, length).copy(end(), room());
    }
  }
  void literal(const cuopr_host_api& host, std::string_view value) {
    const std::size_t written = FNSQLFMT(host, value, {end(), room()});
    const std::size_t before_nul = nul_length(end(), written);
    if (before_nul < written && first_nul_ == StatementBuffer::kWidth) first_nul_ = buffer_.length + before_nul;
    buffer_.length += written;
  }
  // The statement as it reads: up to its first NUL, without trailing blanks.
  std::string_view finish() {
    buffer_.text[buffer_.length] = '\0';
    return clip({buffer_.text.data(), first_nul_ < buffer_.length ? first_nul_ : buffer_.length});
  }

private:
  char* end() { return buffer_.text.data() + buffer_.length; }
  std::size_t room() const { return StatementBuffer::kWidth - 1 - buffer_.length; }
  StatementBuffer& buffer_;
  std::size_t first_nul_ = StatementBuffer::kWidth;
};

// Inlined into each build of the step, as it was when the step had one.
[[gnu::always_inline]] inline std::string_view build_statement(WorkingState& s) {
  const MspRecord msp = current_msp(s.host);
  StatementWriter sql(*s.SQL);
  sql.text("Select * from LIB  WHERE  LIB.EMPLEADO = ");
  sql.literal(s.host, msp.EMPLEADO());
  sql.text(" AND ");
  sql.text(" LIB.N_PRESTAMO = ");
  sql.literal(s.host, msp.N_PRESTAMO());
  sql.text(" ORDER BY LIB.FECHA");
  return sql.finish();
}

}  // namespace

template <Noting noting>
void loan_movement_total(WorkingState& s) {
  const StepNotes<noting> note(s.host, "movements");
  const std::string_view statement = build_statement(s);
  note.text("statement", statement);
  lib_sql(s.host, statement);

  if (note.decided("statement_failed", last_error_set(s.host))) {
    const std::string message = last_error_text(s.host) + " LIB  " + lib_file_error_text(s.host);
    note.text("stop_prompt", message);
    if (note.decided("program_ended", stop_prompt_ends(s.host, message))) {
      s.program_ending = true;
      return;
    }
    clipboard_set(s.host, statement);
  }

  if (lib_next(s.host) != 0) {
    note.real("TotLib$", s.TotLib);
    return;
  }
  const LibRecord lib = current_lib(s.host);  // each read-next fills this same buffer
  std::int32_t rows_read = 0;
  do {
    const StepNotes<noting> row = note.of_item(++rows_read);
    const double valor = lib.Valor();
    row.real("LIB:Valor", valor);
    if constexpr (noting == Noting::on) {
      row.real("LIB:Abono", lib.Abono());
      row.text("LIB:Marca", lib.Marca());
    }
    if (row.decided("counted", !is_blank(lib.Marca()) && valor > 0.0)) {
      s.TotLib = s.TotLib + (valor - lib.Abono());
      row.real("TotLib$", s.TotLib);
    }
  } while (lib_next(s.host) == 0);
  note.real("TotLib$", s.TotLib);
}

template void loan_movement_total<Noting::off>(WorkingState&);
template void loan_movement_total<Noting::on>(WorkingState&);

}  // namespace cuopr
