// Loan-movement total: the loan's movements in LIB, in the order of LIB.FECHA, add up
// Valor - Abono for every row with a mark and a Valor greater than 0.0. The employee code and
// loan number reach the statement only as literals made by FNSQLFMT. A statement that fails
// raises the stop prompt; when the user goes on, the statement goes on the clipboard and the
// reads follow as after a success.
#include <algorithm>
#include <string>

#include "deduction/steps.h"
#include "host/host_routines.h"

namespace cuopr {
namespace {

// Builds the statement in LOC:SQL, cut at its 10039 characters.
class StatementWriter {
public:
  explicit StatementWriter(StatementBuffer& buffer) : buffer_(buffer) { buffer_.length = 0; }
  void text(std::string_view piece) { buffer_.length += piece.copy(buffer_.text.data() + buffer_.length, room()); }
  void literal(const cuopr_host_api& host, std::string_view value) {
    buffer_.length += FNSQLFMT(host, value, {buffer_.text.data() + buffer_.length, room()});
  }
  void finish() { buffer_.text[buffer_.length] = '\0'; }

private:
  std::size_t room() const { return StatementBuffer::kWidth - 1 - buffer_.length; }
  StatementBuffer& buffer_;
};

void build_statement(WorkingState& s) {
  const MspRecord msp = current_msp(s.host);
  StatementWriter sql(*s.SQL);
  sql.text("Select * from LIB  WHERE  LIB.EMPLEADO = ");
  sql.literal(s.host, msp.EMPLEADO());
  sql.text(" AND ");
  sql.text(" LIB.N_PRESTAMO = ");
  sql.literal(s.host, msp.N_PRESTAMO());
  sql.text(" ORDER BY LIB.FECHA");
  sql.finish();
}

std::string_view statement_text(const WorkingState& s) {
  const std::string_view stored(s.SQL->text.data(), s.SQL->length);
  return clip(stored.substr(0, std::min(stored.size(), stored.find('\0'))));
}

}  // namespace

void loan_movement_total(WorkingState& s) {
  build_statement(s);
  lib_sql(s.host, statement_text(s));

  if (last_error_set(s.host)) {
    const std::string message = last_error_text(s.host) + " LIB  " + lib_file_error_text(s.host);
    if (stop_prompt_ends(s.host, message)) {
      s.program_ending = true;
      return;
    }
    clipboard_set(s.host, statement_text(s));
  }

  while (lib_next(s.host) == 0) {
    const LibRecord lib = current_lib(s.host);
    if (!is_blank(lib.Marca()) && lib.Valor() > 0.0) s.TotLib = s.TotLib + (lib.Valor() - lib.Abono());
  }
}

}  // namespace cuopr
