/*
 * Answers the module's host calls from memory and sets up the loan for each bench path. The
 * constructor fills a table of callbacks with the object itself as context, so a callback that
 * needs state finds it through that pointer. It then writes the record buffers, adapts them to the
 * chosen path and saves MSP last. The module works on those buffers through the addresses that
 * `record` returns, while the row, trace and note callbacks just raise counters. Movements are
 * read through a cursor: `lib_sql` rewinds it and `lib_next` copies the next row into the LIB
 * buffer.
 */
#include "bench/memory_host.h"

#include <algorithm>
#include <cstring>

#include "host/host_records.h"
#include "host/storage_forms.h"

namespace cuopr::bench {
namespace {

MemoryHost& host_of(void* context) { return *static_cast<MemoryHost*>(context); }

std::string_view view(const cuopr_text* t) { return {t->data, t->size}; }

// The answers are a few characters: copied one by one rather than through a call of memcpy.
void copy_short(char* out, const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) out[i] = text[i];
}

// Copies at most `capacity` characters but returns the full length, so a caller can tell a cut
// answer from a whole one. A null `out` asks for the length alone.
std::uint32_t answer(std::string_view text, char* out, std::uint32_t capacity) {
  if (out != nullptr) copy_short(out, text.data(), std::min<std::size_t>(text.size(), capacity));
  return static_cast<std::uint32_t>(text.size());
}

template <std::size_t N>
RecordBytes bytes(std::array<std::uint8_t, N>& a) {
  return {a.data(), N};
}

std::uint8_t* CUOPR_CALL record(void* context, std::int32_t id, std::uint32_t* size) {
  // The cast turns a negative id into a large number, so one comparison covers both ends: -1 and 9
  // both land on slot 0.
  const RecordBytes r = host_of(context).records[static_cast<std::uint32_t>(id) < 9 ? id : 0];
  *size = r.size;
  return r.data;
}

// The names come from the module's own literals: their sizes and one letter tell them apart.
std::uint32_t CUOPR_CALL varcptgen(void* context, const cuopr_text*, const cuopr_text*, const cuopr_text*,
                                   const cuopr_text* name, char* out, std::uint32_t capacity) {
  const MemoryHost& h = host_of(context);
  const std::string_view n = view(name);
  // The size test comes first because it makes the index valid. "MSP:BaseDev" has 11 characters
  // but a 'B' at index 4, so it matches neither test and gets an empty answer, which keeps the
  // installment a percentage of HSL:Base.
  if (n.size() >= 9 && n[4] == 'D') return answer(h.debug, out, capacity);    // MSP:Debug, MSP:DebugInt
  if (n.size() == 13 && n[5] == 'p') return answer(h.method, out, capacity);  // MSP:TpCalcInt
  return 0;
}

std::uint32_t CUOPR_CALL leervsv(void*, const cuopr_text*, const cuopr_text*, const cuopr_text*,
                                 const cuopr_text* default_value, const cuopr_text*, const cuopr_text*, char* out,
                                 std::uint32_t capacity) {
  return answer(view(default_value), out, capacity);
}

void CUOPR_CALL o_sldmsp(void* context, const cuopr_text*, const cuopr_text*, double* balance) {
  *balance = host_of(context).balance;
}

std::uint32_t CUOPR_CALL fnsqlfmt(void*, const cuopr_text* value, char* out, std::uint32_t capacity) {
  // The bench's codes hold no quote: the literal is the value in quotes. The host's own
  // quoting (refhost/text/sql_quote.h), which looks for quotes to double, would add some 55
  // instructions to each of the call's two quotings (2,094 instead of 1,982 a call on the
  // class "A" path), and they are no part of the module's cost.
  const std::uint32_t length = value->size + 2;
  // Nothing is written unless both quotes fit, yet the needed length is returned either way:
  // "E000123" needs 9, so a capacity of 8 leaves `out` untouched.
  if (capacity >= length) {
    out[0] = '\'';
    std::memcpy(out + 1, value->data, value->size);
    out[length - 1] = '\'';
  }
  return length;
}

std::uint8_t CUOPR_CALL o_cnshsl(void*) { return 0; }

void CUOPR_CALL lib_sql(void* context, const cuopr_text*) { host_of(context).next_movement = 0; }

std::uint8_t CUOPR_CALL lib_next(void* context) {
  MemoryHost& h = host_of(context);
  // 1 means no more rows; it is the first answer on the paths that load no movements.
  if (h.next_movement >= h.movements.size()) return 1;
  // Copied into the existing array, so the address already handed out for LIB stays valid and
  // shows the new row.
  h.lib = h.movements[h.next_movement++];
  return 0;
}

std::uint32_t CUOPR_CALL no_error(void*, char*, std::uint32_t) { return 0; }
void CUOPR_CALL rru_append(void* context) { ++host_of(context).trace_records; }
void CUOPR_CALL tab_n_append(void* context) { ++host_of(context).rows; }
std::int32_t CUOPR_CALL stop_prompt(void*, const cuopr_text*) { return CUOPR_STOP_GO_ON; }
void CUOPR_CALL clipboard_set(void*, const cuopr_text*) {}
void CUOPR_CALL note(void* context, const cuopr_note*) { ++host_of(context).notes; }

}  // namespace

MemoryHost::MemoryHost(Path path) {
  // The values are positional and must follow the member order of cuopr_host_api. `note` stays
  // null here; only class_a_notes sets it.
  table = {CUOPR_HOST_API_VERSION,
           sizeof(cuopr_host_api),
           sizeof(double),
           sizeof(std::int32_t),
           this,
           record,
           varcptgen,
           leervsv,
           o_sldmsp,
           fnsqlfmt,
           o_cnshsl,
           lib_sql,
           lib_next,
           no_error,
           no_error,
           rru_append,
           tab_n_append,
           stop_prompt,
           clipboard_set,
           nullptr,
           nullptr};

  // The position is the record id: MSP is 1, LIB 6, RRU 7. TAB_N's entry stands at 8 and again at
  // 0, the fallback slot.
  records = {bytes(entry), bytes(msp), bytes(cmp), bytes(cpr),  bytes(tnm),
             bytes(hsl),   bytes(lib), bytes(rru), bytes(entry)};
  const RecordBytes m = bytes(msp), c = bytes(cmp), p = bytes(cpr), t = bytes(tnm);
  write_nul_text(m, msp::EMPLEADO.offset, msp::EMPLEADO.width, "E000123");
  write_nul_text(m, msp::N_PRESTAMO.offset, msp::N_PRESTAMO.width, "L-2024-0042");
  write_real(m, msp::Valor, 12000.0);
  write_real(m, msp::I, 12.0);
  // Above 100.0, so it counts in hundredths of a percent: 3000 × 450 / 10000 gives a base
  // installment of 135.
  write_real(m, msp::Cuota, 450.0);
  write_nul_text(m, msp::Base_Dias.offset, msp::Base_Dias.width, "J");
  write_date_bytes(m, msp::F_Prestamo, date_from_day_number(day_number_from_civil(2023, 6, 15)));
  write_nul_text(m, msp::Clase.offset, msp::Clase.width, "A");
  write_nul_text(c, cmp::CPTO_K.offset, cmp::CPTO_K.width, "K01");
  write_nul_text(c, cmp::CPTO_I.offset, cmp::CPTO_I.width, "I01");
  write_date_bytes(p, cpr::F_Ini, date_from_day_number(day_number_from_civil(2024, 1, 1)));
  write_date_bytes(p, cpr::F_Fin, date_from_day_number(day_number_from_civil(2024, 1, 31)));
  write_real(t, tnm::Divisor, 30.0);
  write_real(t, tnm::Factor, 1000.0);
  write_real(t, tnm::Dias_Max, 30.0);
  write_real(bytes(hsl), hsl::Base, 3000.0);
  method = "N";

  switch (path) {
    case Path::class_a_normal: break;
    case Path::class_v_elapsed:
      write_nul_text(m, msp::Clase.offset, msp::Clase.width, "V");
      method = "D";
      break;
    case Path::class_p:
      write_nul_text(m, msp::Clase.offset, msp::Clase.width, "P");
      write_real(m, msp::Cuota, 5.0);
      // With MSP:Cuota at 5.0 the percentage amount is 3000 × 5 / 100 = 150, and 11990 + 150 -
      // 12000 = 140 lies between 0 and 150, so neither of those limits applies.
      write_real(m, msp::Valor_P, 11990.0);
      break;
    case Path::additional_charge:
      write_nul_text(c, cmp::CPTO_A.offset, cmp::CPTO_A.width, "A01");
      // The charge step needs both a concept and a rate above zero.
      write_real(m, msp::Porc_Cargo, 2.0);
      break;
    case Path::trace_on: debug = "X"; break;
    case Path::class_a_notes: table.note = note; break;
    case Path::movements_20:
      for (int i = 0; i < 20; ++i) {
        std::array<std::uint8_t, CUOPR_LIB_SIZE> row{};
        write_real(bytes(row), lib::Valor, 100.0 + i);
        // Valor runs from 100 to 119 and Abono is 10 in each row, so Valor - Abono adds up to
        // 1990.
        write_real(bytes(row), lib::Abono, 10.0);
        write_nul_text(bytes(row), lib::Marca.offset, lib::Marca.width, "X");
        movements.push_back(row);
      }
      break;
  }
  // Must follow the switch, or reset() would undo the path's own class and amounts.
  msp_initial = msp;
}

}  // namespace cuopr::bench
