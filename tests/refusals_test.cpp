// The calls that the module refuses, as a host meets them: before binding, with a table that
// was changed after binding, a second call at once (another thread, or from inside an entry),
// and what a refused call leaves: every byte as it was, no entry called but `refused`, the
// code kept for the calling thread. (Missing and short record buffers: tests/cases/refusals.)
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cuopr/host_api.h"
#include "host/host_records.h"
#include "refhost/cases/case_answers.h"
#include "refhost/session/host_session.h"
#include "refhost/session/module_loader.h"

namespace cuopr::refhost {
namespace {

ModuleEntry module_entry() {
  static const ModuleEntry entry = load_module(CUOPR_MODULE_PATH);
  return entry;
}

// A loan whose call posts a capital and an interest row and, by the elapsed-days method, would
// fill in MSP:F_Ult_Int and MSP:Per_I.
Case posting_case(double cuota = 100.0) {
  Case c;
  const RecordBytes m{c.msp.data(), CUOPR_MSP_SIZE};
  write_nul_text(m, msp::EMPLEADO.offset, msp::EMPLEADO.width, "E01");
  write_nul_text(m, msp::N_PRESTAMO.offset, msp::N_PRESTAMO.width, "L-7");
  write_nul_text(m, msp::Clase.offset, msp::Clase.width, "A");
  write_real(m, msp::I, 12.0);
  write_real(m, msp::Cuota, cuota);
  write_date_bytes(m, msp::F_Prestamo, date_from_day_number(day_number_from_civil(2023, 1, 15)));
  const RecordBytes k{c.cmp.data(), CUOPR_CMP_SIZE};
  write_nul_text(k, cmp::CPTO_K.offset, cmp::CPTO_K.width, "K01");
  write_nul_text(k, cmp::CPTO_I.offset, cmp::CPTO_I.width, "I01");
  const RecordBytes p{c.cpr.data(), CUOPR_CPR_SIZE};
  write_date_bytes(p, cpr::F_Ini, date_from_day_number(day_number_from_civil(2023, 3, 1)));
  write_date_bytes(p, cpr::F_Fin, date_from_day_number(day_number_from_civil(2023, 3, 31)));
  write_real({c.tnm.data(), CUOPR_TNM_SIZE}, tnm::Dias_Max, 30.0);
  c.salary_base = 2000.0;
  c.variables.push_back({"I01", "MSP:TpCalcInt", "D"});
  c.balances = {{"K01", 5000.0}};
  return c;
}

void place(const Case& c, HostSession& session) {
  ThreadRecords& r = thread_records();
  r = ThreadRecords{};
  std::copy(c.msp.begin(), c.msp.end(), r.msp.begin());
  std::copy(c.cmp.begin(), c.cmp.end(), r.cmp.begin());
  std::copy(c.cpr.begin(), c.cpr.end(), r.cpr.begin());
  std::copy(c.tnm.begin(), c.tnm.end(), r.tnm.begin());
  session.record_sizes = c.record_sizes;
}

// A loan placed in the calling thread's records, with a session that answers from it.
struct PlacedLoan {
  explicit PlacedLoan(Case loan) : c(std::move(loan)) { place(c, session); }
  Case c;
  CaseAnswers answers{c};
  HostSession session{answers};
};

TEST(Refusals, EveryCodeHasItsOwnMessage) {
  std::vector<std::int32_t> codes = {CUOPR_REFUSED_NOT_BOUND,     CUOPR_REFUSED_TABLE_VERSION,
                                     CUOPR_REFUSED_NUMERIC_TYPES, CUOPR_REFUSED_EMPTY_ENTRY,
                                     CUOPR_REFUSED_BUSY,          CUOPR_REFUSED_NO_MEMORY};
  for (std::int32_t id = CUOPR_RECORD_MSP; id <= CUOPR_RECORD_TAB_N; ++id) {
    codes.push_back(CUOPR_REFUSED_NO_RECORD + id);
    codes.push_back(CUOPR_REFUSED_SHORT_RECORD + id);
  }
  std::vector<std::string> seen;
  for (const auto code : codes) {
    const std::string message = cuopr_host_refusal_message(code);
    EXPECT_EQ(message.find("unknown"), std::string::npos) << code;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), message), 0) << code << ": " << message;
    seen.push_back(message);
  }
  EXPECT_EQ(std::string(cuopr_host_refusal_message(CUOPR_REFUSED_SHORT_RECORD + 2)).find("CMP"), 4u);
  EXPECT_EQ(std::string(cuopr_host_refusal_message(CUOPR_REFUSED_SHORT_RECORD + 9)), "unknown refusal code");
  EXPECT_EQ(std::string(cuopr_host_refusal_message(CUOPR_REFUSED_NO_RECORD)), "unknown refusal code");
  EXPECT_EQ(std::string(cuopr_host_refusal_message(-1)), "unknown refusal code");
}

// The name of each code as the header spells it; the header's own macros name the codes.
TEST(Refusals, EveryCodeHasTheNameOfItsMacro) {
#define NAMED(code) std::pair<std::int32_t, std::string>(code, #code)
  const std::vector<std::pair<std::int32_t, std::string>> named = {
      NAMED(CUOPR_REFUSAL_NONE),          NAMED(CUOPR_REFUSED_NOT_BOUND),   NAMED(CUOPR_REFUSED_TABLE_VERSION),
      NAMED(CUOPR_REFUSED_NUMERIC_TYPES), NAMED(CUOPR_REFUSED_EMPTY_ENTRY), NAMED(CUOPR_REFUSED_BUSY),
      NAMED(CUOPR_REFUSED_NO_MEMORY)};
#undef NAMED
  for (const auto& [code, name] : named) {
    ASSERT_NE(cuopr_host_refusal_name(code), nullptr) << code;
    EXPECT_EQ(cuopr_host_refusal_name(code), name);
  }
  const char* const records[] = {"MSP", "CMP", "CPR", "TNM", "HSL", "LIB", "RRU", "TAB_N"};
  for (std::int32_t id = CUOPR_RECORD_MSP; id <= CUOPR_RECORD_TAB_N; ++id) {
    const std::string record = std::string("+CUOPR_RECORD_") + records[id - 1];
    EXPECT_EQ(cuopr_host_refusal_name(CUOPR_REFUSED_NO_RECORD + id), "CUOPR_REFUSED_NO_RECORD" + record);
    EXPECT_EQ(cuopr_host_refusal_name(CUOPR_REFUSED_SHORT_RECORD + id), "CUOPR_REFUSED_SHORT_RECORD" + record);
  }
  for (const std::int32_t none : {-1, 7, CUOPR_REFUSED_NO_RECORD, CUOPR_REFUSED_NO_RECORD + 9,
                                  CUOPR_REFUSED_SHORT_RECORD, CUOPR_REFUSED_SHORT_RECORD + 9})
    EXPECT_EQ(cuopr_host_refusal_name(none), nullptr) << none;
}

TEST(Versions, TheLibraryAtRunTimeIsOfTheHeadersVersion) {
  EXPECT_EQ(std::string(cuopr_host_version()), CUOPR_VERSION_STRING);
  EXPECT_EQ(cuopr_host_version_number(), CUOPR_VERSION_NUMBER);
  EXPECT_EQ(std::to_string(CUOPR_VERSION_MAJOR) + "." + std::to_string(CUOPR_VERSION_MINOR) + "." +
                std::to_string(CUOPR_VERSION_PATCH),
            CUOPR_VERSION_STRING);
}

TEST(Refusals, ACallBeforeBindingIsRefused) {
  ASSERT_EQ(cuopr_host_bound(), nullptr);
  module_entry()();
  EXPECT_EQ(cuopr_host_last_refusal(), CUOPR_REFUSED_NOT_BOUND);
}

// Each change made to the bound table after binding, and the refusal it gives. The table is
// used in place, so the change is seen by the next call.
struct TableChange {
  const char* what;
  void (*change)(cuopr_host_api&);
  std::int32_t refusal;
};

const TableChange kTableChanges[] = {
    {"version set to 0", [](cuopr_host_api& t) { t.version = 0; }, CUOPR_REFUSED_TABLE_VERSION},
    {"size below version 2's", [](cuopr_host_api& t) { t.size = sizeof(cuopr_host_api) - 8; },
     CUOPR_REFUSED_TABLE_VERSION},
    {"version 1 with a size below version 1's",
     [](cuopr_host_api& t) {
       t.version = 1;
       t.size = CUOPR_HOST_API_V1_SIZE - 8;
     },
     CUOPR_REFUSED_TABLE_VERSION},
    {"real_size set to 4", [](cuopr_host_api& t) { t.real_size = 4; }, CUOPR_REFUSED_NUMERIC_TYPES},
    {"long_size set to 8", [](cuopr_host_api& t) { t.long_size = 8; }, CUOPR_REFUSED_NUMERIC_TYPES},
    {"record set to NULL", [](cuopr_host_api& t) { t.record = nullptr; }, CUOPR_REFUSED_EMPTY_ENTRY},
    {"tab_n_append set to NULL", [](cuopr_host_api& t) { t.tab_n_append = nullptr; }, CUOPR_REFUSED_EMPTY_ENTRY},
    {"clipboard_set set to NULL", [](cuopr_host_api& t) { t.clipboard_set = nullptr; }, CUOPR_REFUSED_EMPTY_ENTRY},
};

TEST(Refusals, ATableChangedAfterBindingIsRefusedAndNothingChanges) {
  std::mt19937 random(7);
  for (const auto& change : kTableChanges) {
    SCOPED_TRACE(change.what);
    PlacedLoan loan(posting_case());
    HostSession& session = loan.session;
    ThreadRecords& r = thread_records();
    for (auto& b : r.rru) b = static_cast<std::uint8_t>(random());
    for (auto& b : session.entry_buffer) b = static_cast<std::uint8_t>(random());
    const ThreadRecords before = r;
    const auto entry_before = session.entry_buffer;
    {
      HostSession::Binding binding(session);
      change.change(session.table);
      module_entry()();
      EXPECT_EQ(cuopr_host_last_refusal(), change.refusal);
    }
    EXPECT_TRUE(session.recorded.calls.empty());
    EXPECT_TRUE(session.recorded.queue.empty());
    EXPECT_TRUE(session.recorded.trace.empty());
    EXPECT_EQ(session.refusals_told, 0) << "a table that is wrong is not called, not even its `refused`";
    EXPECT_EQ(r.msp, before.msp);
    EXPECT_EQ(r.rru, before.rru);
    EXPECT_EQ(session.entry_buffer, entry_before);
  }
}

TEST(Refusals, AShortRecordIsToldToTheRefusedEntryAndTheNextCallRuns) {
  Case c = posting_case();
  c.record_sizes = {{CUOPR_RECORD_HSL, CUOPR_HSL_MIN_SIZE - 1}};
  PlacedLoan loan(c);
  HostSession& session = loan.session;
  HostSession::Binding binding(session);
  module_entry()();
  EXPECT_EQ(cuopr_host_last_refusal(), CUOPR_REFUSED_SHORT_RECORD + CUOPR_RECORD_HSL);
  EXPECT_EQ(session.refusals_told, 1);
  EXPECT_EQ(session.last_told_refusal, CUOPR_REFUSED_SHORT_RECORD + CUOPR_RECORD_HSL);
  EXPECT_TRUE(session.recorded.calls.empty());

  session.record_sizes.clear();
  module_entry()();
  EXPECT_EQ(cuopr_host_last_refusal(), CUOPR_REFUSAL_NONE);
  EXPECT_EQ(session.recorded.queue.size(), 2u);
  EXPECT_EQ(session.refusals_told, 1);
}

TEST(Refusals, AVersionOneTableStillRunsAndIsNeverToldOfARefusal) {
  PlacedLoan loan(posting_case());
  HostSession& session = loan.session;
  session.table.version = 1;
  session.table.size = CUOPR_HOST_API_V1_SIZE;
  HostSession::Binding binding(session);
  module_entry()();
  EXPECT_EQ(cuopr_host_last_refusal(), CUOPR_REFUSAL_NONE);
  EXPECT_EQ(session.recorded.queue.size(), 2u);

  // Its table ends before `refused`: what lies there is not the host's entry and is not called.
  session.record_sizes = {{CUOPR_RECORD_MSP, std::nullopt}};
  module_entry()();
  EXPECT_EQ(cuopr_host_last_refusal(), CUOPR_REFUSED_NO_RECORD + CUOPR_RECORD_MSP);
  EXPECT_EQ(session.refusals_told, 0);
}

// Entries that make a second call, or bind, from inside a call, and then answer as the
// session's own O_CNSHSL.
std::uint8_t(CUOPR_CALL* session_o_cnshsl)(void*) = nullptr;
HostSession* inner_session = nullptr;
std::int32_t inner_refusal = -1;
std::int32_t inner_bind = -1;

std::uint8_t CUOPR_CALL o_cnshsl_calling_the_module(void* context) {
  module_entry()();
  inner_refusal = cuopr_host_last_refusal();
  return session_o_cnshsl(context);
}

std::uint8_t CUOPR_CALL o_cnshsl_binding(void* context) {
  static cuopr_host_api other;
  other = inner_session->table;
  inner_bind = cuopr_host_bind(&other);
  return session_o_cnshsl(context);
}

TEST(Refusals, ACallFromInsideAnEntryIsRefusedAndTheOuterCallPostsOnce) {
  PlacedLoan loan(posting_case());
  HostSession& session = loan.session;
  session_o_cnshsl = session.table.o_cnshsl;
  session.table.o_cnshsl = o_cnshsl_calling_the_module;
  {
    HostSession::Binding binding(session);
    module_entry()();
    EXPECT_EQ(inner_refusal, CUOPR_REFUSED_BUSY);
    EXPECT_EQ(cuopr_host_last_refusal(), CUOPR_REFUSAL_NONE) << "the outer call ran";
  }
  EXPECT_EQ(session.refusals_told, 1);
  EXPECT_EQ(session.last_told_refusal, CUOPR_REFUSED_BUSY);
  ASSERT_EQ(session.recorded.queue.size(), 2u) << "capital and interest, once";
  EXPECT_EQ(std::count_if(session.recorded.calls.begin(), session.recorded.calls.end(),
                          [](const auto& call) { return call.front() == "O_SLDMSP"; }),
            2);
}

TEST(Refusals, BindingDuringACallIsRefusedAndTheCallKeepsItsTable) {
  PlacedLoan loan(posting_case());
  HostSession& session = loan.session;
  session_o_cnshsl = session.table.o_cnshsl;
  session.table.o_cnshsl = o_cnshsl_binding;
  inner_session = &session;
  HostSession::Binding binding(session);
  module_entry()();
  EXPECT_EQ(inner_bind, CUOPR_BIND_DURING_CALL);
  EXPECT_EQ(cuopr_host_bound(), &session.table);
  EXPECT_EQ(session.recorded.queue.size(), 2u);
}

// A table bound on one thread serves the calls of another; unbound from a third, the next
// call is refused as unbound.
TEST(Threads, ATableBoundOnAnotherThreadServesTheCall) {
  PlacedLoan loan(posting_case());
  std::int32_t bound = -1;
  std::thread([&] { bound = cuopr_host_bind(&loan.session.table); }).join();
  ASSERT_EQ(bound, CUOPR_BIND_OK);
  module_entry()();
  EXPECT_EQ(cuopr_host_last_refusal(), CUOPR_REFUSAL_NONE);
  EXPECT_EQ(loan.session.recorded.queue.size(), 2u);
  std::thread([] { cuopr_host_bind(nullptr); }).join();
  module_entry()();
  EXPECT_EQ(cuopr_host_last_refusal(), CUOPR_REFUSED_NOT_BOUND);
  EXPECT_EQ(loan.session.recorded.queue.size(), 2u);
}

int appends_counted = 0;
void CUOPR_CALL count_append(void*) { ++appends_counted; }

// Between calls the bound table may change in place: the next call uses its context and
// entries as they are when it begins, and is refused when they no longer pass the checks.
TEST(Threads, ContextAndEntriesChangedBetweenCallsServeTheNextCall) {
  PlacedLoan loan(posting_case());
  HostSession other(loan.answers);
  HostSession::Binding binding(loan.session);
  module_entry()();
  ASSERT_EQ(loan.session.recorded.queue.size(), 2u);

  loan.session.table.context = &other;
  module_entry()();
  EXPECT_EQ(cuopr_host_last_refusal(), CUOPR_REFUSAL_NONE);
  EXPECT_EQ(other.recorded.queue.size(), 2u) << "the new context was not used";
  EXPECT_EQ(loan.session.recorded.queue.size(), 2u);

  const auto append = loan.session.table.tab_n_append;
  loan.session.table.tab_n_append = count_append;
  module_entry()();
  EXPECT_EQ(appends_counted, 2) << "the new entry was not called";
  EXPECT_EQ(other.recorded.queue.size(), 2u);

  loan.session.table.tab_n_append = nullptr;
  module_entry()();
  EXPECT_EQ(cuopr_host_last_refusal(), CUOPR_REFUSED_EMPTY_ENTRY);
  loan.session.table.tab_n_append = append;
  module_entry()();
  EXPECT_EQ(cuopr_host_last_refusal(), CUOPR_REFUSAL_NONE);
  EXPECT_EQ(other.recorded.queue.size(), 4u);
}

// Two threads, each with its own records and loan, calling as fast as they can with the one
// process-wide queue entry buffer: every call either runs whole, with its own loan's rows, or
// is refused as a second call at once. No call posts another loan's amount.
struct ThreadRows {
  std::vector<std::pair<std::string, double>> rows;
};
thread_local ThreadRows* rows_of_this_thread = nullptr;
std::uint8_t* shared_entry = nullptr;

// Gives the other thread its chance between the module's filling of the entry and the append,
// as a host that does some work of its own in its append would.
void CUOPR_CALL append_to_this_thread(void*) {
  std::this_thread::yield();
  const RecordBytes e{shared_entry, CUOPR_TAB_N_SIZE};
  rows_of_this_thread->rows.emplace_back(std::string(read_nul_text(e, tab_n::TN_Cpto.offset, tab_n::TN_Cpto.width)),
                                         read_real(e, tab_n::TN_Valor));
}

TEST(Refusals, TwoThreadsAtOnceNeverGetAWrongRow) {
  const Case loans[2] = {posting_case(100.0), posting_case(25.0)};
  CaseAnswers answers(loans[0]);  // both loans have the same answers; their MSP:Cuota differs
  HostSession session(answers);
  session.record_calls = false;
  session.trace_sink = [](const std::uint8_t*, std::uint32_t) {};
  session.table.tab_n_append = append_to_this_thread;
  shared_entry = session.entry_buffer.data();

  // What each loan posts when it runs alone.
  std::vector<std::pair<std::string, double>> alone[2];
  HostSession::Binding binding(session);
  for (int k = 0; k < 2; ++k) {
    ThreadRows mine;
    rows_of_this_thread = &mine;
    place(loans[k], session);
    module_entry()();
    ASSERT_EQ(cuopr_host_last_refusal(), CUOPR_REFUSAL_NONE);
    ASSERT_EQ(mine.rows.size(), 2u);
    alone[k] = mine.rows;
  }
  ASSERT_NE(alone[0], alone[1]);

  constexpr int kCalls = 3000;
  std::atomic<int> wrong{0}, ran{0}, refused{0}, other{0};
  auto calls = [&](int k) {
    ThreadRows mine;
    rows_of_this_thread = &mine;
    ThreadRecords& r = thread_records();
    for (int i = 0; i < kCalls; ++i) {
      std::copy(loans[k].msp.begin(), loans[k].msp.end(), r.msp.begin());
      std::copy(loans[k].cmp.begin(), loans[k].cmp.end(), r.cmp.begin());
      std::copy(loans[k].cpr.begin(), loans[k].cpr.end(), r.cpr.begin());
      std::copy(loans[k].tnm.begin(), loans[k].tnm.end(), r.tnm.begin());
      mine.rows.clear();
      module_entry()();
      const std::int32_t refusal = cuopr_host_last_refusal();
      if (refusal == CUOPR_REFUSAL_NONE) {
        ++ran;
        if (mine.rows != alone[k]) ++wrong;
      } else if (refusal == CUOPR_REFUSED_BUSY && mine.rows.empty()) {
        ++refused;
      } else {
        ++other;
      }
    }
  };
  std::thread first(calls, 0), second(calls, 1);
  first.join();
  second.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(ran + refused, 2 * kCalls);
  EXPECT_EQ(session.refusals_told, refused.load());
  std::printf("two threads, %d calls: %d ran, %d refused as a second call at once, %d wrong\n", 2 * kCalls, ran.load(),
              refused.load(), wrong.load());
}

}  // namespace
}  // namespace cuopr::refhost
