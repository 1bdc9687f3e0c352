// The reference host's side of the host table: per-thread record buffers, the process-wide
// result queue with its entry buffer, the trace file RRU, and the host routines, which answer
// from a HostAnswers source (an SQLite store, or a case held in memory).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cuopr/host_api.h"
#include "refhost/session/module_note.h"
#include "refhost/session/queue_row.h"

namespace cuopr::refhost {

// A record buffer that the host hands over shorter than its own, or not at all: as a case
// asks, to see the module refuse the call.
struct GivenRecordSize {
  std::int32_t record_id;
  std::optional<std::uint32_t> size;  // none: `record` answers NULL
};

class HostAnswers {
public:
  virtual ~HostAnswers() = default;
  // Each answer may throw when its source fails; the session keeps the failure for the
  // module's caller.
  virtual std::optional<double> salary_base(std::string_view employee) = 0;
  // The value of a per-concept variable; the empty text when it is not set.
  virtual std::string variable(std::string_view concept_code, std::string_view name) = 0;
  virtual std::optional<std::string> system_variable(std::string_view name) = 0;
  virtual double balance(std::string_view employee, std::string_view loan, std::string_view concept_code) = 0;
  // Runs a statement on LIB. On failure returns false with the runtime's error text and the
  // LIB file driver's error text; reading then answers "no row" at once.
  virtual bool lib_execute(std::string_view statement, std::string& error, std::string& driver_error) = 0;
  // Reads the next result row into the LIB buffer; false when there is none.
  virtual bool lib_fetch(std::uint8_t* lib_buffer, std::uint32_t size) = 0;
};

// The record buffers of one host thread.
struct ThreadRecords {
  std::array<std::uint8_t, CUOPR_MSP_SIZE> msp{};
  std::array<std::uint8_t, CUOPR_CMP_SIZE> cmp{};
  std::array<std::uint8_t, CUOPR_CPR_SIZE> cpr{};
  std::array<std::uint8_t, CUOPR_TNM_SIZE> tnm{};
  std::array<std::uint8_t, CUOPR_HSL_SIZE> hsl{};
  std::array<std::uint8_t, CUOPR_LIB_SIZE> lib{};
  std::array<std::uint8_t, CUOPR_RRU_SIZE> rru{};
};

// The calling thread's buffers.
ThreadRecords& thread_records();

// What the host kept of the module's requests during a call.
struct RecordedCalls {
  std::vector<Bytes> queue;                     // each entry appended to GLO:TAB_N
  std::vector<std::string> trace;               // RRU:Texto of each appended record, trailing blanks removed
  std::vector<std::vector<std::string>> calls;  // each routine call: its name and arguments
  std::vector<std::string> sql;                 // each statement handed to LIB
  std::vector<std::string> stop_prompts;
  std::vector<std::string> clipboard;
  bool ended = false;  // the stop prompt ended the program
  // The module's notes, once the session keeps them, with the date of each LIB row read
  // (see ModuleNote::by_host); and the notes whose size was below that of the struct this
  // host knows, which were not kept.
  std::vector<ModuleNote> notes;
  std::size_t unreadable_notes = 0;

  // Empty again, the storage kept for the next call.
  void clear() {
    queue.clear();
    trace.clear();
    calls.clear();
    sql.clear();
    stop_prompts.clear();
    clipboard.clear();
    ended = false;
    notes.clear();
    unreadable_notes = 0;
  }
};

class HostSession {
public:
  explicit HostSession(HostAnswers& answers);
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  // Binds this session's table for the process; unbinds when the binding goes out of scope.
  class Binding {
  public:
    explicit Binding(HostSession& session);
    ~Binding();
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
  };

  // Keep every routine call and every statement handed to LIB (a whole period does not).
  bool record_calls = true;
  // Answers the stop prompt: true to end the program. By default the user goes on.
  std::function<bool(std::string_view message)> stop_prompt_answer;
  // Receives each appended RRU record (the whole buffer). By default the texts are kept.
  std::function<void(const std::uint8_t* record, std::uint32_t size)> trace_sink;

  // Sets the table's `note` entry: from then on the module's notes are kept with the rest.
  void keep_notes();
  // LIB rows read since the last statement: the item of the next row's date.
  std::int32_t lib_rows_read = 0;

  // Record buffers handed over shorter than the host's own, or not at all (cases only).
  std::vector<GivenRecordSize> record_sizes;
  // Refusals told through the table's `refused` entry; that entry may run on another thread
  // while a call runs (a second call at once), so these are atomic.
  std::atomic<std::int32_t> refusals_told{0};
  std::atomic<std::int32_t> last_told_refusal{CUOPR_REFUSAL_NONE};

  std::array<std::uint8_t, CUOPR_TAB_N_SIZE> entry_buffer{};
  // The routine calls and statements only while record_calls is on; the trace only without
  // a trace sink.
  RecordedCalls recorded;
  // The first failure of the answers' source during the call (a lock that outlasted its wait,
  // a file that could not be read); the routines answer nothing more, the stop prompt ends the
  // call without asking, and the caller of the module throws it.
  std::exception_ptr failure;

  HostAnswers& answers;
  std::string last_error;
  std::string lib_file_error;
  bool lib_failed = false;
  cuopr_host_api table{};
};

// RRU:Texto of a trace record with its trailing blanks removed.
std::string trace_text(const std::uint8_t* record, std::uint32_t size);

}  // namespace cuopr::refhost
