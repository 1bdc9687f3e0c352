// Fuzz target: the whole procedure through its export, with every record buffer and every
// host answer taken from the input. An input that is a JSON case (the seed corpus is the
// golden cases) runs as that case; any other input is read as bytes. What must hold whatever
// the input: no sanitizer report; at most three rows, in the order capital, interest, charge,
// each greater than 0.0; only the bytes the module may write changed; the same input twice
// gives the same output, the second time with the module's notes kept, which change nothing,
// and an explanation made of them that shows the same rows.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fuzzer/FuzzedDataProvider.h>

#include "host/host_records.h"
#include "refhost/cases/case_answers.h"
#include "refhost/cases/case_explanation.h"
#include "refhost/cases/case_file.h"
#include "refhost/cases/case_runner.h"

// Each input becomes a Case, parsed from JSON or drawn field by field from the bytes, and CUOPR
// runs on it twice. The first Outcome goes to check_outcome, which holds it and the buffers in
// thread_records() against the Case; it reads those buffers live, so it has to come before the
// second run. The second run keeps notes and serves the comparison of outputs and the explanation.
// A property that fails aborts the process, which the fuzzer reports as a crash on that input.
extern "C" void CUOPR(void) noexcept;

namespace {

using namespace cuopr;
using namespace cuopr::refhost;

// Unlike assert, this stays active in a build with NDEBUG.
void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
  }
}

// Short texts from an alphabet that the switches and codes care about, or raw bytes.
std::string short_text(FuzzedDataProvider& in, std::size_t most) {
  // A list of characters, not a string literal, so sizeof counts no closing NUL and the last index
  // drawn is still a letter.
  static constexpr char kAlphabet[] = {' ', 'S', 's', 'A', 'a', 'N', 'n', 'D', 'X', 'J', 'V', 'P', '\'', '0', 'K'};
  const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, most);
  std::string text;
  // Raw characters start at 1, so no NUL cuts the text short of the length drawn.
  for (std::size_t i = 0; i < length; ++i)
    text.push_back(in.ConsumeBool() ? kAlphabet[in.ConsumeIntegralInRange<std::size_t>(0, sizeof kAlphabet - 1)]
                                    : static_cast<char>(in.ConsumeIntegralInRange<int>(1, 255)));
  return text;
}

// Five draws in eight give quarters from -500.0 to 5000.0, which a double holds exactly: 7 gives
// 1.75. Once the input runs out, the provider returns the low end of a range, here case 0, so the
// amounts left are NaN.
double amount(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: return std::nan("");
    case 1: return HUGE_VAL;
    case 2: return in.ConsumeFloatingPoint<double>();
    default: return static_cast<double>(in.ConsumeIntegralInRange<int>(-2000, 20000)) / 4.0;
  }
}

DateBytes date(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) {
    DateBytes raw{};
    for (auto& b : raw) b = in.ConsumeIntegral<std::uint8_t>();
    return raw;
  }
  return date_from_day_number(in.ConsumeIntegralInRange<std::int64_t>(738000, 739500));  // 2021 to 2025
}

void put_text(Bytes& record, TextField field, const std::string& text) {
  write_nul_text({record.data(), static_cast<std::uint32_t>(record.size())}, field.offset, field.width, text);
}
void put_real(Bytes& record, std::uint32_t offset, double value) {
  write_real({record.data(), static_cast<std::uint32_t>(record.size())}, offset, value);
}
void put_date(Bytes& record, std::uint32_t offset, const DateBytes& value) {
  write_date_bytes({record.data(), static_cast<std::uint32_t>(record.size())}, offset, value);
}

// The draws share one provider, so adding, removing or moving one changes what the later draws
// read and what saved byte inputs mean.
Case case_from_bytes(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Case c;
  if (in.ConsumeBool()) {  // raw bytes for every record
    // ConsumeBytes returns fewer bytes when the input is short; the rest of the record then keeps
    // what Case gave it.
    for (Bytes* r : {&c.msp, &c.cmp, &c.cpr, &c.tnm, &c.queue_entry}) {
      const auto bytes = in.ConsumeBytes<std::uint8_t>(r->size());
      std::copy(bytes.begin(), bytes.end(), r->begin());
    }
  }
  // E1 and L1 are also the texts in the LIB rows built below, so the fixed choice lets loan and
  // rows agree.
  put_text(c.msp, msp::EMPLEADO, in.ConsumeBool() ? "E1" : short_text(in, 24));
  put_text(c.msp, msp::N_PRESTAMO, in.ConsumeBool() ? "L1" : short_text(in, 60));
  // Indexes 0 to 4 pick A, V, P, a lowercase a or a blank, and stop before the literal's NUL.
  put_text(c.msp, msp::Clase, std::string(1, "AVPa "[in.ConsumeIntegralInRange<int>(0, 4)]));
  put_text(c.msp, msp::Base_Dias, in.ConsumeBool() ? "J" : short_text(in, 3));
  // When the draw is false the field keeps its earlier content, which may be the raw bytes copied
  // above.
  for (const auto offset : {msp::Valor, msp::Valor_P, msp::I, msp::Cuota, msp::Porc_Cargo})
    if (in.ConsumeBool()) put_real(c.msp, offset, amount(in));
  for (const auto offset : {msp::F_Prestamo, msp::F_Ult_Int})
    if (in.ConsumeBool()) put_date(c.msp, offset, date(in));
  if (in.ConsumeBool())
    write_long({c.msp.data(), CUOPR_MSP_SIZE}, msp::Per_I, in.ConsumeIntegralInRange<std::int32_t>(-40, 400));
  // K1 and I1 recur as the codes of the variables below, and K1 as that of the balance; other
  // texts leave those answers under a code the record does not name.
  put_text(c.cmp, cmp::CPTO_K, in.ConsumeBool() ? "K1" : short_text(in, 5));
  put_text(c.cmp, cmp::CPTO_I, in.ConsumeBool() ? "I1" : short_text(in, 5));
  put_text(c.cmp, cmp::CPTO_A, in.ConsumeBool() ? "A1" : short_text(in, 5));
  for (const auto offset : {cmp::AjusteSld, cmp::Valor_Min})
    if (in.ConsumeBool()) put_real(c.cmp, offset, amount(in));
  // Both ends of the period are drawn independently, so F_Fin may fall before F_Ini.
  put_date(c.cpr, cpr::F_Ini, date(in));
  put_date(c.cpr, cpr::F_Fin, date(in));
  // Written on each pass, so a divisor of zero, NaN or infinity reaches the module.
  for (const auto offset : {tnm::Divisor, tnm::Factor, tnm::Dias_Max}) put_real(c.tnm, offset, amount(in));

  if (in.ConsumeIntegralInRange<int>(0, 9) == 0)
    c.salary_base.reset();
  else
    c.salary_base = amount(in);
  static const char* const kNames[] = {"MSP:BaseDev", "MSP:Debug", "MSP:TipoCuota", "MSP:TpCalcInt", "MSP:DebugInt"};
  for (const char* name : kNames)
    for (const char* code : {"K1", "I1"})
      if (in.ConsumeBool()) c.variables.push_back({code, name, short_text(in, 6)});
  if (in.ConsumeBool()) c.system_variables.push_back({"MSP:TpCalcInt", {}, short_text(in, 3)});
  if (in.ConsumeBool()) c.balances.emplace_back("K1", amount(in));
  if (in.ConsumeIntegralInRange<int>(0, 9) == 0) {
    c.lib.reset();
  } else {
    const int rows = in.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < rows; ++i) {
      // A braced list is evaluated left to right, which fixes the order of the two amount draws.
      LibRow row{"E1", "L1", std::nullopt, amount(in), amount(in), in.ConsumeBool() ? "X" : short_text(in, 3)};
      // One digit after the 0 gives 2024-01-01 to 2024-01-09; rows may repeat a date or come out
      // of date order.
      if (in.ConsumeBool()) row.FECHA = "2024-01-0" + std::to_string(in.ConsumeIntegralInRange<int>(1, 9));
      c.lib->push_back(row);
    }
  }
  c.stop_answer_end = in.ConsumeBool();
  return c;
}

// JSON that does not parse, or is refused as a case with a std::exception, falls through and is
// read as bytes. The size test guards data[0] on an empty input.
Case case_from_input(const std::uint8_t* data, std::size_t size) {
  if (size > 0 && data[0] == '{') {
    try {
      return parse_case(nlohmann::json::parse(data, data + size));
    } catch (const std::exception&) {
    }
  }
  return case_from_bytes(data, size);
}

// The result points into the record, so the Case must outlive it.
std::string_view concept_at(const Bytes& record, TextField f) {
  return read_nul_text({const_cast<std::uint8_t*>(record.data()), static_cast<std::uint32_t>(record.size())}, f.offset,
                       f.width);
}

void check_outcome(const Case& c, const Outcome& o) {
  check(o.rows.size() <= 3, "at most three rows");
  // Rows come in the order capital, interest, charge: the codes are a subsequence of those.
  const std::string_view order[] = {concept_at(c.cmp, cmp::CPTO_K), concept_at(c.cmp, cmp::CPTO_I),
                                    concept_at(c.cmp, cmp::CPTO_A)};
  // next moves forward and never back. With codes K1, I1, A1, the rows I1, A1 take it to 2 and
  // then 3 and pass; after A1 a row K1 finds next at 3 and fails. Four characters of each code are
  // compared.
  std::size_t next = 0;
  for (const auto& row : o.rows) {
    // NaN fails this comparison too.
    check(row.amount > 0.0, "every row is greater than 0.0");
    while (next < 3 && order[next].substr(0, 4) != row.concept_code) ++next;
    check(next < 3, "rows in the order capital, interest, charge");
    ++next;
  }
  // Bytes 0 to 4 and 13 to 20 are exempt, the code and the amount.
  for (const auto& entry : o.recorded.queue)
    for (std::size_t i = 5; i < entry.size(); ++i)
      if (i < 13 || i >= 21) check(entry[i] == c.queue_entry[i], "queue bytes but code and amount kept");
  const ThreadRecords& after = thread_records();
  check(std::equal(after.cmp.begin(), after.cmp.end(), c.cmp.begin()), "CMP unchanged");
  check(std::equal(after.cpr.begin(), after.cpr.end(), c.cpr.begin()), "CPR unchanged");
  check(std::equal(after.tnm.begin(), after.tnm.end(), c.tnm.begin()), "TNM unchanged");
  for (std::size_t i = 0; i < after.msp.size(); ++i)
    if (!(i >= msp::Per_I && i < msp::Per_I + 4) && !(i >= msp::F_Ult_Int && i < msp::F_Ult_Int + 4))
      check(after.msp[i] == c.msp[i], "MSP unchanged but for Per_I and F_Ult_Int");
  for (std::size_t i = 1500; i < after.rru.size(); ++i) check(after.rru[i] == c.rru[i], "RRU past its text kept");
  for (const auto& line : o.recorded.trace) check(line.size() <= 1500, "trace records of 1500 characters");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Both runs read this one const Case, and each gets its own CaseAnswers, so nothing the first
  // run did to its answers reaches the second.
  const Case c = case_from_input(data, size);
  CaseAnswers first_answers(c);
  const Outcome first = run_case_with(c, first_answers, CUOPR);
  check_outcome(c, first);
  CaseAnswers second_answers(c);
  Outcome second = run_case_with(c, second_answers, CUOPR, keep_notes);
  check(dump_json(outcome_json(first), -1) == dump_json(outcome_json(second), -1), "same input, same output");
  const nlohmann::ordered_json explained = explanation_json(explanation_of_case(c, second));
  check(explained["rows"].size() == first.rows.size(), "the explanation shows the rows posted");
  check(!explanation_text(explanation_of_case(c, second)).empty(), "an explanation in words");
  return 0;
}
