/*
 * Answers the module's calls through a C function table whose `context` leads each routine back to
 * its HostSession. Routines read their inputs from the calling thread's record buffers or the
 * call's texts, put look-ups to the session's HostAnswers through `guarded`, and write results to
 * the module's buffer or back into a record. Queue entries, traces, prompts and notes gather in
 * `recorded`. A LIB statement must run before its rows are fetched, and the first exception from
 * the source stays in `failure` for the module's caller to throw after the call.
 */
#include "refhost/session/host_session.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "host/host_records.h"
#include "host/storage_forms.h"
#include "refhost/session/lib_layout.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// HSL:EMPLEADO, the employee's code at the record's start, NUL-terminated in its 21 bytes.
constexpr std::uint32_t kHslEmployeeOffset = 0;
constexpr std::size_t kHslEmployeeWidth = 21;

// A missing text and a text without data both read as empty, so the routines need no null checks
// of their own.
std::string_view view(const cuopr_text* t) {
  return (t == nullptr || t->data == nullptr) ? std::string_view{} : std::string_view(t->data, t->size);
}

// The cast holds because the constructor stores `this`, as a HostSession pointer, in the table's
// `context`.
HostSession& session_of(void* context) { return *static_cast<HostSession*>(context); }

// An answer from the source, or `neutral` once the source has failed: the failure is kept for
// the module's caller, because nothing may cross the module's C boundary (and the module would
// take a failed look-up for an answer).
template <typename Call, typename Answer>
Answer guarded(HostSession& s, Call&& call, Answer neutral) {
  // Once a failure is kept the source is not asked again, so a later exception cannot replace the
  // first.
  if (s.failure) return neutral;
  try {
    return call();
  } catch (...) {
    s.failure = std::current_exception();
    return neutral;
  }
}

// Returns the full length even when less was copied: ten characters into a capacity of 4 copy four
// and return 10, which shows the caller that the text was cut. No NUL is added, and a null `out`
// only asks for the length.
std::uint32_t answer(std::string_view text, char* out, std::uint32_t capacity) {
  if (out != nullptr) std::memcpy(out, text.data(), std::min<std::size_t>(text.size(), capacity));
  return static_cast<std::uint32_t>(text.size());
}

// The pieces are copied into strings of their own, so the record does not depend on the module's
// texts after the routine returns.
void record_call(HostSession& s, std::initializer_list<std::string_view> call) {
  if (!s.record_calls) return;
  auto& entry = s.recorded.calls.emplace_back();
  entry.reserve(call.size());
  for (const auto piece : call) entry.emplace_back(piece);
}

// The employee is whoever stands in this thread's MSP record at the time of the call, so that
// record must be filled before a balance or salary base is looked up.
std::string_view current_employee() {
  auto& r = thread_records();
  return read_nul_text({r.msp.data(), CUOPR_MSP_SIZE}, msp::EMPLEADO.offset, msp::EMPLEADO.width);
}

uint8_t* CUOPR_CALL host_record(void* context, int32_t id, uint32_t* size) {
  auto& r = thread_records();
  const auto& given = session_of(context).record_sizes;
  auto give = [size, id, &given](auto& buffer) -> uint8_t* {
    // The first entry for a record decides. With a size of 10 the module gets the usual buffer but
    // is told 10 bytes; with no size it gets NULL and 0.
    for (const auto& g : given) {
      if (g.record_id != id) continue;
      if (size) *size = g.size.value_or(0);
      return g.size ? buffer.data() : nullptr;
    }
    if (size) *size = static_cast<uint32_t>(buffer.size());
    return buffer.data();
  };
  switch (id) {
    case CUOPR_RECORD_MSP: return give(r.msp);
    case CUOPR_RECORD_CMP: return give(r.cmp);
    case CUOPR_RECORD_CPR: return give(r.cpr);
    case CUOPR_RECORD_TNM: return give(r.tnm);
    case CUOPR_RECORD_HSL: return give(r.hsl);
    case CUOPR_RECORD_LIB: return give(r.lib);
    case CUOPR_RECORD_RRU: return give(r.rru);
    // This buffer belongs to the session, while the other records belong to the calling thread.
    case CUOPR_RECORD_TAB_N: return give(session_of(context).entry_buffer);
    default:
      if (size) *size = 0;
      return nullptr;
  }
}

// The second and third arguments are recorded but play no part in the look-up. The concept code is
// recorded as it came and clipped only for the source.
uint32_t CUOPR_CALL host_varcptgen(void* context, const cuopr_text* concept_code, const cuopr_text* arg2,
                                   const cuopr_text* arg3, const cuopr_text* name, char* out, uint32_t capacity) {
  auto& s = session_of(context);
  record_call(s, {"VARCPTGEN", view(concept_code), view(arg2), view(arg3), view(name)});
  const std::string value = guarded(
      s, [&] { return s.answers.variable(clip(view(concept_code)), view(name)); }, std::string());
  return answer(value, out, capacity);
}

uint32_t CUOPR_CALL host_leervsv(void* context, const cuopr_text* name, const cuopr_text* description,
                                 const cuopr_text* value_type, const cuopr_text* default_value, const cuopr_text* text5,
                                 const cuopr_text* text6, char* out, uint32_t capacity) {
  auto& s = session_of(context);
  record_call(
      s, {"LEERVSV", view(name), view(description), view(value_type), view(default_value), view(text5), view(text6)});
  const auto value = guarded(
      s, [&] { return s.answers.system_variable(view(name)); }, std::optional<std::string>());
  // The default stands in when the source has no value or has failed; a variable that is set to an
  // empty text is still answered as empty.
  return answer(value ? std::string_view(*value) : view(default_value), out, capacity);
}

void CUOPR_CALL host_o_sldmsp(void* context, const cuopr_text* loan, const cuopr_text* concept_code, double* balance) {
  auto& s = session_of(context);
  record_call(s, {"O_SLDMSP", view(loan), view(concept_code)});
  *balance = guarded(
      s, [&] { return s.answers.balance(current_employee(), view(loan), clip(view(concept_code))); }, 0.0);
}

uint32_t CUOPR_CALL host_fnsqlfmt(void* context, const cuopr_text* value, char* out, uint32_t capacity) {
  auto& s = session_of(context);
  record_call(s, {"FNSQLFMT", view(value)});
  return sql_quote(view(value), out, capacity);
}

// Returns 1 and leaves HSL as it was when there is no salary base or the source failed, 0 once the
// record is filled.
uint8_t CUOPR_CALL host_o_cnshsl(void* context) {
  auto& s = session_of(context);
  record_call(s, {"O_CNSHSL"});
  const std::string employee(current_employee());
  const auto base = guarded(
      s, [&] { return s.answers.salary_base(employee); }, std::optional<double>());
  if (!base) return 1;
  auto& r = thread_records();
  const RecordBytes hsl_record{r.hsl.data(), CUOPR_HSL_SIZE};
  // Clearing first keeps bytes of an earlier employee out of the fields that are not written here.
  r.hsl.fill(0);
  write_nul_text(hsl_record, kHslEmployeeOffset, kHslEmployeeWidth, employee);
  write_real(hsl_record, hsl::Base, *base);
  return 0;
}

void CUOPR_CALL host_lib_sql(void* context, const cuopr_text* statement) {
  auto& s = session_of(context);
  if (s.record_calls) s.recorded.sql.emplace_back(view(statement));
  // The state of the previous statement goes first, because lib_execute fills both error texts and
  // the row count must start again at 0.
  s.last_error.clear();
  s.lib_file_error.clear();
  s.lib_rows_read = 0;
  s.lib_failed = !guarded(
      s, [&] { return s.answers.lib_execute(view(statement), s.last_error, s.lib_file_error); }, false);
  // A source that throws may leave no text, and the module should still find one after a failed
  // statement.
  if (s.lib_failed && s.last_error.empty()) s.last_error = "statement failed";
}

// A call of many LIB rows makes some six notes a row: the notes grow fourfold at a time, so
// that they are moved fewer times on the way; room reserved and never used is never touched.
ModuleNote& new_note(std::vector<ModuleNote>& notes) {
  // From empty, the capacity goes 64, 256, 1024.
  if (notes.size() == notes.capacity()) notes.reserve(std::max<std::size_t>(64, 4 * notes.capacity()));
  return notes.emplace_back();
}

uint8_t CUOPR_CALL host_lib_next(void* context) {
  auto& s = session_of(context);
  // A failed statement has no rows to read, so the source is not asked for one.
  if (s.lib_failed) return 1;
  auto& r = thread_records();
  if (!guarded(
          s, [&] { return s.answers.lib_fetch(r.lib.data(), CUOPR_LIB_SIZE); }, false))
    return 1;
  // Counted only after a successful fetch, so the first row's note carries item 1.
  ++s.lib_rows_read;
  // As the module tells notes: to a table of version 2 or later with the entry.
  if (s.table.version >= 2 && s.table.note != nullptr) {
    // The reference holds only until the next new_note, which may move the notes.
    ModuleNote& date = new_note(s.recorded.notes);
    date.step = "movements";
    date.name = "LIB:FECHA";
    date.item = s.lib_rows_read;
    date.kind = CUOPR_NOTE_DAY_NUMBER;
    date.whole = day_number_at({r.lib.data(), CUOPR_LIB_SIZE}, lib_layout::FECHA);
    date.by_host = true;
  }
  return 0;
}

uint32_t CUOPR_CALL host_last_error(void* context, char* out, uint32_t capacity) {
  return answer(session_of(context).last_error, out, capacity);
}

uint32_t CUOPR_CALL host_lib_file_error(void* context, char* out, uint32_t capacity) {
  return answer(session_of(context).lib_file_error, out, capacity);
}

void CUOPR_CALL host_rru_append(void* context) {
  auto& s = session_of(context);
  auto& r = thread_records();
  if (s.trace_sink)
    s.trace_sink(r.rru.data(), CUOPR_RRU_SIZE);
  else
    s.recorded.trace.push_back(trace_text(r.rru.data(), CUOPR_RRU_SIZE));
}

void CUOPR_CALL host_tab_n_append(void* context) {
  auto& s = session_of(context);
  // The entry is copied, so the module can fill the same buffer again for the next one.
  s.recorded.queue.emplace_back(s.entry_buffer.begin(), s.entry_buffer.end());
}

int32_t CUOPR_CALL host_stop_prompt(void* context, const cuopr_text* message) {
  auto& s = session_of(context);
  // After a failed source the call's outcome is thrown away: nobody is asked.
  if (s.failure) return CUOPR_STOP_END;
  s.recorded.stop_prompts.emplace_back(view(message));
  // With no answerer set, the prompt is still recorded and the call goes on.
  const bool end = s.stop_prompt_answer && s.stop_prompt_answer(view(message));
  if (end) s.recorded.ended = true;
  return end ? CUOPR_STOP_END : CUOPR_STOP_GO_ON;
}

void CUOPR_CALL host_clipboard_set(void* context, const cuopr_text* text) {
  session_of(context).recorded.clipboard.emplace_back(view(text));
}

void CUOPR_CALL host_refused(void* context, int32_t code, const char*) {
  auto& s = session_of(context);
  // The code is stored before the count rises, so a thread that sees the new count finds this code
  // or a later one.
  s.last_told_refusal = code;
  ++s.refusals_told;
}

void CUOPR_CALL host_note(void* context, const cuopr_note* note) {
  auto& s = session_of(context);
  if (is_readable(*note))
    copy_note(*note, new_note(s.recorded.notes));
  else
    ++s.recorded.unreadable_notes;
}

}  // namespace

// Each thread's buffers start zeroed and last as long as the thread. Sessions used on one thread
// share them, so contents carry over from call to call.
ThreadRecords& thread_records() {
  thread_local ThreadRecords records;
  return records;
}

HostSession::HostSession(HostAnswers& source) : answers(source) {
  table.version = CUOPR_HOST_API_VERSION;
  table.size = sizeof(cuopr_host_api);
  table.real_size = sizeof(double);
  table.long_size = sizeof(std::int32_t);
  // The table points back at this very object, so the session must stay at its address while the
  // table is in use.
  table.context = this;
  table.record = host_record;
  table.varcptgen = host_varcptgen;
  table.leervsv = host_leervsv;
  table.o_sldmsp = host_o_sldmsp;
  table.fnsqlfmt = host_fnsqlfmt;
  table.o_cnshsl = host_o_cnshsl;
  table.lib_sql = host_lib_sql;
  table.lib_next = host_lib_next;
  table.last_error = host_last_error;
  table.lib_file_error = host_lib_file_error;
  table.rru_append = host_rru_append;
  table.tab_n_append = host_tab_n_append;
  table.stop_prompt = host_stop_prompt;
  table.clipboard_set = host_clipboard_set;
  table.refused = host_refused;
  // With no entry here, host_lib_next adds no row dates either; keep_notes turns on both.
  table.note = nullptr;
}

void HostSession::keep_notes() { table.note = host_note; }

// When the bind is refused the constructor throws, so the destructor does not run and nothing is
// unbound.
HostSession::Binding::Binding(HostSession& session) {
  const int32_t result = cuopr_host_bind(&session.table);
  if (result != CUOPR_BIND_OK) throw std::runtime_error(cuopr_host_bind_message(result));
}

// No earlier table is put back: after an inner binding ends, an outer one is no longer in force.
HostSession::Binding::~Binding() { cuopr_host_bind(nullptr); }

std::string trace_text(const std::uint8_t* record, std::uint32_t size) {
  // The text is taken from the record's first byte, and a record shorter than the field is read
  // only to its own end.
  const std::string_view text(reinterpret_cast<const char*>(record), std::min<std::uint32_t>(size, rru::Texto.width));
  return std::string(clip(text));
}

}  // namespace cuopr::refhost
