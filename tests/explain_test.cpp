// The module's notes and the explanation made from them, on every golden case: with the notes
// on, the call's outcome is still the case's expected one; the explanation's rows are its
// rows; each step notes a name at most once; and every value that a trace line shows agrees
// with the note of the same value made before the line. A table of cases, each with the
// sentence that says which rule bound, checks the words (tests/explain/sentences.json).
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "host/storage_forms.h"
#include "refhost/cases/case_explanation.h"
#include "refhost/cases/run_case.h"
#include "refhost/text/json_text.h"
#include "tests/golden_case_files.h"
#include "trace/value_text.h"

namespace cuopr::refhost {
namespace {

namespace fs = std::filesystem;

// A case run with its notes kept, and for each trace line the number of notes made before it.
struct NotedRun {
  Outcome outcome;
  std::vector<std::size_t> notes_before_line;
};

NotedRun run_noted(const Case& c) {
  NotedRun run;
  run.outcome = run_case(c, module_entry(), [&run](HostSession& session) {
    session.keep_notes();
    session.trace_sink = [&run, &session](const std::uint8_t* record, std::uint32_t size) {
      run.notes_before_line.push_back(session.recorded.notes.size());
      session.recorded.trace.push_back(trace_text(record, size));
    };
  });
  return run;
}

nlohmann::json parsed(const nlohmann::ordered_json& j) { return nlohmann::json::parse(dump_json(j, -1)); }

class NotedCase : public testing::TestWithParam<fs::path> {};

TEST_P(NotedCase, ChangesNothingAndExplainsItsRows) {
  const nlohmann::json file = read_json(GetParam());
  const Case c = parse_case(file["case"]);
  NotedRun run = run_noted(c);
  const nlohmann::json& expected = file["expected"];
  EXPECT_EQ(parsed(outcome_json(run.outcome)), expected) << "the notes changed the call";

  const LoanExplanation e = explanation_of_case(c, run.outcome);
  const nlohmann::json explained = parsed(explanation_json(e));
  ASSERT_EQ(explained["rows"].size(), expected["rows"].size());
  for (std::size_t i = 0; i < expected["rows"].size(); ++i) {
    EXPECT_EQ(explained["rows"][i]["concept"], expected["rows"][i]["concept"]);
    EXPECT_EQ(explained["rows"][i]["amount"], expected["rows"][i]["amount"]);
  }
  if (run.outcome.refusal != CUOPR_REFUSAL_NONE) {
    EXPECT_TRUE(e.notes.empty()) << "a refused call made notes";
  }

  std::set<std::tuple<std::string_view, std::string_view, std::int32_t>> seen;
  for (const auto& n : e.notes)
    EXPECT_TRUE(seen.insert({n.step, n.name, n.item}).second) << n.step << " noted " << n.name << " twice";
  for (const auto& section : explanation_sections(e))
    for (const auto& line : section.lines)
      EXPECT_EQ(line.find('?'), std::string::npos) << "a value not noted: " << line;
}

INSTANTIATE_TEST_SUITE_P(Cases, NotedCase, testing::ValuesIn(json_files(CUOPR_CASES_DIR)),
                         [](const auto& param_info) { return case_name(param_info.param, CUOPR_CASES_DIR); });

// A version-1 table ends before `note`: what lies there is not the host's entry and is not
// called, and the call is the same.
TEST(Notes, AreNotMadeForAVersionOneTable) {
  const nlohmann::json file = read_json(fs::path(CUOPR_CASES_DIR) / "capital/worked_example.json");
  const Outcome outcome = run_case(parse_case(file["case"]), module_entry(), [](HostSession& session) {
    session.keep_notes();
    session.table.version = 1;
    session.table.size = CUOPR_HOST_API_V1_SIZE;
  });
  EXPECT_TRUE(outcome.recorded.notes.empty());
  EXPECT_EQ(parsed(outcome_json(outcome)), file["expected"]);
}

// Which note shows the value that follows each label of a trace line. A line is known by the
// text that opens it (and, for T9, a label of its own); the value of a label runs up to the
// next label of the line. A label with no note is only where the value before it ends.
struct TraceLabel {
  const char* label;
  const char* note;      // nullptr: no note shows it
  bool clipped = false;  // the line shows the note's text without its trailing blanks
};
struct TraceLineNotes {
  const char* name;
  const char* opens;
  const char* also_holds;  // nullptr, or a label that tells this line from another with its opening
  std::vector<TraceLabel> labels;
};

const std::vector<TraceLineNotes> kTraceLines = {
    {"T1",
     " INICIA CUOPR EMPLEADO ",
     nullptr,
     {{" INICIA CUOPR EMPLEADO ", "MSP:EMPLEADO"},
      {" N_PRESTAMO ", "MSP:N_PRESTAMO"},
      {" MSP:Cuota ", "MSP:Cuota"},
      {" MSP:BaseDev ", "MSP:BaseDev"},
      {" CMP:CPTO_K ", "CMP:CPTO_K"}}},
    {"T2", " CuotaK$ ", nullptr, {{" CuotaK$ ", "CuotaK$"}}},
    {"T3",
     " Antes vertipocuota CuotaK$ ",
     nullptr,
     {{" Antes vertipocuota CuotaK$ ", "CuotaK$"}, {" Cuota$ ", nullptr}}},
    {"T4",
     " Despues vertipocuota CuotaK$ ",
     nullptr,
     {{" Despues vertipocuota CuotaK$ ", "CuotaK$"}, {" Cuota$ ", nullptr}}},
    {"T5",
     " CMP:Cpto_K ",
     nullptr,
     {{" CMP:Cpto_K ", "CMP:CPTO_K"}, {" CuotaK$ ", "CuotaK$"}, {" SldTtl$ ", "SldTtl$"}}},
    {"T6",
     " 2. CMP:Cpto_K ",
     nullptr,
     {{" 2. CMP:Cpto_K ", "CMP:CPTO_K"}, {" CuotaK$ ", "CuotaK$"}, {" SldTtl$ ", "SldTtl$"}}},
    {"T7", " MSP:EMPLEADO ", nullptr, {{" MSP:EMPLEADO ", "MSP:EMPLEADO"}, {" LOC:TpCalcInt ", "LOC:TpCalcInt"}}},
    {"T9",
     "Prestamo ",
     " Intereses No Generados ",
     {{"Prestamo ", "MSP:N_PRESTAMO", true},
      {" empleado ", "MSP:EMPLEADO", true},
      {" Intereses No Generados ", nullptr},
      {" MSP:F_Ult_Int ", "MSP:F_Ult_Int"},
      {" + MSP:Per_I ", "MSP:Per_I"},
      {" Mayor que CPR:F_Fin ", "CPR:F_Fin"},
      {" +  DiasExc# ", "DiasExc#"}}},
    {"T8",
     "Prestamo ",
     nullptr,
     {{"Prestamo ", "MSP:N_PRESTAMO", true},
      {" empleado ", "MSP:EMPLEADO", true},
      {" MSP:I ", "MSP:I"},
      {" DiaAno$ ", "DiaAno$"},
      {" DiaInt$ ", "DiaInt$"},
      {" PrcInt$ ", "PrcInt$"},
      {" SldTtl$ ", "SldTtl$"}}},
};

const TraceLineNotes* line_kind(const std::string& line) {
  for (const auto& kind : kTraceLines)
    if (line.rfind(kind.opens, 0) == 0 &&
        (kind.also_holds == nullptr || line.find(kind.also_holds) != std::string::npos))
      return &kind;
  return nullptr;
}

// The note's value as a trace line shows it.
std::string as_trace_shows(const ModuleNote& n) {
  ValueText buffer;
  switch (n.kind) {
    case CUOPR_NOTE_REAL: return std::string(real_text(n.real, buffer));
    case CUOPR_NOTE_LONG: return std::string(long_text(n.whole, buffer));
    case CUOPR_NOTE_DAY_NUMBER: return std::string(date_text(n.whole, buffer));
    default: return n.text;
  }
}

// The note of that name made last among the first `count`.
const ModuleNote* last_note(const std::vector<ModuleNote>& notes, std::size_t count, std::string_view name) {
  const ModuleNote* found = nullptr;
  for (std::size_t i = 0; i < count; ++i)
    if (notes[i].name == name && !notes[i].by_host) found = &notes[i];
  return found;
}

TEST(NotesAndTrace, EveryTracedValueAgreesWithItsNote) {
  std::map<std::string, std::size_t> lines_paired;
  std::size_t values_paired = 0;
  for (const auto& path : json_files(CUOPR_CASES_DIR)) {
    const Case c = parse_case(read_json(path)["case"]);
    const NotedRun run = run_noted(c);
    const auto& trace = run.outcome.recorded.trace;
    const auto& notes = run.outcome.recorded.notes;
    ASSERT_EQ(trace.size(), run.notes_before_line.size());
    for (std::size_t t = 0; t < trace.size(); ++t) {
      const std::string& line = trace[t];
      const TraceLineNotes* kind = line_kind(line);
      ASSERT_NE(kind, nullptr) << path << ": a trace line of no known kind: " << line;
      // Where each label starts and its value begins; the last label loses its closing blank
      // when the record's trailing blanks are taken away behind an empty last value.
      std::vector<std::pair<std::size_t, std::size_t>> places;
      for (std::size_t k = 0, at = 0; k < kind->labels.size(); ++k) {
        const std::string_view label = kind->labels[k].label;
        std::size_t label_at = line.find(label, at);
        std::size_t value_at = label_at + label.size();
        if (label_at == std::string::npos && k + 1 == kind->labels.size() && line.ends_with(clip(label))) {
          label_at = line.size() - clip(label).size();
          value_at = line.size();
        }
        ASSERT_NE(label_at, std::string::npos) << path << ": " << kind->name << " lacks " << label << "\n  " << line;
        places.emplace_back(label_at, value_at);
        at = value_at;
      }
      for (std::size_t k = 0; k < kind->labels.size(); ++k) {
        const TraceLabel& label = kind->labels[k];
        const bool last = k + 1 == kind->labels.size();
        const std::size_t value_at = places[k].second;
        const std::size_t end = last ? line.size() : places[k + 1].first;
        if (label.note == nullptr) continue;
        const ModuleNote* note = last_note(notes, run.notes_before_line[t], label.note);
        ASSERT_NE(note, nullptr) << path << ": " << kind->name << " shows " << label.note
                                 << ", which no note made before it";
        std::string shown = as_trace_shows(*note);
        if (label.clipped || last) shown = std::string(clip(shown));  // the record's trailing blanks are gone
        EXPECT_EQ(line.substr(value_at, end - value_at), shown)
            << path << ": " << kind->name << " " << label.label << "against note " << note->step << " " << note->name
            << "\n  line: " << line;
        ++values_paired;
      }
      ++lines_paired[kind->name];
    }
  }
  for (const auto& kind : kTraceLines) EXPECT_GT(lines_paired[kind.name], 0u) << "no case writes " << kind.name;
  EXPECT_GT(values_paired, 0u);
}

TEST(ExplanationSentences, EachRuleThatBoundIsSaid) {
  const nlohmann::json table = read_json(CUOPR_EXPLAIN_SENTENCES);
  ASSERT_FALSE(table.empty());
  for (const auto& row : table) {
    const fs::path path = fs::path(CUOPR_CASES_DIR) / row.at("case").get<std::string>();
    const Case c = parse_case(read_json(path)["case"]);
    Outcome outcome = run_case(c, module_entry(), keep_notes);
    const LoanExplanation e = explanation_of_case(c, outcome);
    const std::string title = row.at("section").get<std::string>();
    const std::string wanted = row.at("line").get<std::string>();
    bool found = false;
    std::string shown;
    for (const auto& section : explanation_sections(e)) {
      shown += section.title + "\n";
      for (const auto& line : section.lines) {
        shown += "  " + line + "\n";
        found = found || (section.title == title && line == wanted);
      }
    }
    EXPECT_TRUE(found) << row.at("rule").get<std::string>() << " (" << path << "): no line\n  " << wanted
                       << "\nin section " << title << " of\n"
                       << shown;
  }
}

}  // namespace
}  // namespace cuopr::refhost
