/*
 * Lays out one LIB row in the record buffer at the offsets of lib_layout, going through the host
 * records' write helpers.
 */
#include "refhost/session/lib_layout.h"

#include <cstring>

#include "refhost/session/date_text.h"

namespace cuopr::refhost {

void place_lib_row(const LibFields& row, std::uint8_t* buffer, std::uint32_t size) {
  const RecordBytes record{buffer, size};
  // Clearing comes first: a FECHA that does not parse is not written at all, and must not leave
  // the date of the row before.
  std::memset(buffer, 0, size);
  write_real(record, lib_layout::Valor, row.Valor);
  write_real(record, lib_layout::Abono, row.Abono);
  write_nul_text(record, lib_layout::Marca.offset, lib_layout::Marca.width, row.Marca);
  write_nul_text(record, lib_layout::EMPLEADO.offset, lib_layout::EMPLEADO.width, row.EMPLEADO);
  write_nul_text(record, lib_layout::N_PRESTAMO.offset, lib_layout::N_PRESTAMO.width, row.N_PRESTAMO);
  DateBytes date{};
  if (parse_date_text(row.FECHA, date) == DateTextResult::valid) write_date_bytes(record, lib_layout::FECHA, date);
}

}  // namespace cuopr::refhost
