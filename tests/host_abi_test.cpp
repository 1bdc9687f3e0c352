// The module as a host binds it: the binding's checks, and what the module may touch of the
// host's buffers whatever bytes they hold.
#include <algorithm>
#include <cstring>
#include <random>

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

TEST(HostBinding, RefusesTablesItCannotCall) {
  Case c;
  CaseAnswers answers(c);
  HostSession session(answers);
  cuopr_host_api table = session.table;

  table.version = 0;
  EXPECT_EQ(cuopr_host_bind(&table), CUOPR_BIND_OLD_VERSION);
  table = session.table;
  table.size = sizeof(cuopr_host_api) - 4;
  EXPECT_EQ(cuopr_host_bind(&table), CUOPR_BIND_OLD_VERSION);
  table = session.table;
  table.real_size = 10;
  EXPECT_EQ(cuopr_host_bind(&table), CUOPR_BIND_NUMERIC_TYPES);
  EXPECT_NE(std::string(cuopr_host_bind_message(CUOPR_BIND_NUMERIC_TYPES)).find("incompatible numeric types"),
            std::string::npos);
  table = session.table;
  table.clipboard_set = nullptr;
  EXPECT_EQ(cuopr_host_bind(&table), CUOPR_BIND_NULL_ENTRY);
  EXPECT_EQ(cuopr_host_bound(), nullptr);
}

TEST(HostBinding, UnboundModuleDoesNothing) {
  ASSERT_EQ(cuopr_host_bound(), nullptr);
  module_entry()();  // nothing bound: returns at once
}

// Whatever the buffers hold, the module changes only MSP:Per_I, MSP:F_Ult_Int, RRU:Texto and
// the code and amount of the queue entry.
TEST(HostBuffers, OnlyTheWritableBytesChange) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 300; ++round) {
    Case c;
    c.lib = std::vector<LibRow>{};
    c.balances = {{"", 1e6}};
    CaseAnswers answers(c);
    HostSession session(answers);
    ThreadRecords& r = thread_records();
    auto fill = [&](auto& buffer) {
      for (auto& b : buffer) b = static_cast<std::uint8_t>(byte(random));
    };
    fill(r.msp), fill(r.cmp), fill(r.cpr), fill(r.tnm), fill(r.rru), fill(session.entry_buffer);
    // Half the rounds get a readable class, so the interest and charge steps run.
    if (round % 2 == 0) r.msp[127] = "AVP"[round % 3], r.msp[128] = 0;
    const ThreadRecords before = r;
    const auto entry_before = session.entry_buffer;
    {
      HostSession::Binding binding(session);
      module_entry()();
    }
    EXPECT_EQ(r.cmp, before.cmp);
    EXPECT_EQ(r.cpr, before.cpr);
    EXPECT_EQ(r.tnm, before.tnm);
    for (std::size_t i = 0; i < r.msp.size(); ++i) {
      if (!(i >= 145 && i < 149) && !(i >= 161 && i < 165)) {
        ASSERT_EQ(r.msp[i], before.msp[i]) << "MSP byte " << i;
      }
    }
    for (std::size_t i = 1500; i < r.rru.size(); ++i) ASSERT_EQ(r.rru[i], before.rru[i]) << "RRU byte " << i;
    for (const auto& e : session.recorded.queue)
      for (std::size_t i = 5; i < 13; ++i) ASSERT_EQ(e[i], entry_before[i]) << "queue byte " << i;
    EXPECT_LE(session.recorded.queue.size(), 3u);
  }
}

// The literal routine is the host's: whatever it answers goes into the statement, which reads
// up to its first NUL and is cut at 10039 characters before its trailing blanks go.
std::string literal_answer;
std::uint32_t CUOPR_CALL odd_literal(void*, const cuopr_text*, char* out, std::uint32_t capacity) {
  const auto length = static_cast<std::uint32_t>(literal_answer.size());
  std::memcpy(out, literal_answer.data(), std::min(length, capacity));
  return length;
}

std::string statement_with_literal(const std::string& literal) {
  literal_answer = literal;
  Case c;
  c.lib = std::vector<LibRow>{};
  c.balances = {{"", 1000.0}};
  CaseAnswers answers(c);
  HostSession session(answers);
  session.table.fnsqlfmt = odd_literal;
  ThreadRecords& r = thread_records();
  r = ThreadRecords{};
  write_nul_text({r.cmp.data(), CUOPR_CMP_SIZE}, cmp::CPTO_K.offset, cmp::CPTO_K.width, "K01");
  {
    HostSession::Binding binding(session);
    module_entry()();
  }
  EXPECT_EQ(session.recorded.sql.size(), 1u);
  return session.recorded.sql.empty() ? std::string() : session.recorded.sql.front();
}

TEST(Statement, ReadsUpToTheFirstNulOfALiteral) {
  EXPECT_EQ(statement_with_literal(std::string("'A\0B'", 5)), "Select * from LIB  WHERE  LIB.EMPLEADO = 'A");
  EXPECT_EQ(statement_with_literal("'E1'"),
            "Select * from LIB  WHERE  LIB.EMPLEADO = 'E1' AND  LIB.N_PRESTAMO = 'E1' ORDER BY LIB.FECHA");
}

TEST(Statement, IsCutAtItsWidthAndLosesItsTrailingBlanks) {
  const std::string head = "Select * from LIB  WHERE  LIB.EMPLEADO = ";
  const std::string cut = statement_with_literal("'" + std::string(20000, 'x'));
  EXPECT_EQ(cut.size(), 10039u);
  EXPECT_EQ(cut.substr(0, head.size() + 2), head + "'x");
  const std::string blanks = statement_with_literal("'" + std::string(10039 - head.size() - 6, 'x') + "     ");
  EXPECT_EQ(blanks, head + "'" + std::string(10039 - head.size() - 6, 'x'));
}

}  // namespace
}  // namespace cuopr::refhost
