/*
 * Writes a LoanExplanation as JSON for other programs, with the same sections as the text form
 * plus the raw notes. explanation_json builds the object, note_json handles one note, and
 * explanation_json_text turns the result into a string. The objects are ordered_json, so keys come
 * out in the order of the assignments, and moving a line changes the output.
 */
#include "refhost/explain/loan_explanation.h"
#include "refhost/explain/sentence_words.h"
#include "refhost/text/json_text.h"
#include "refhost/text/minor_units.h"

namespace cuopr::refhost {
namespace {

using nlohmann::ordered_json;

// A kind outside these five is named "unknown", and note_json then writes its whole number as the
// value.
const char* kind_name(std::int32_t kind) {
  switch (kind) {
    case CUOPR_NOTE_REAL: return "real";
    case CUOPR_NOTE_LONG: return "long";
    case CUOPR_NOTE_DAY_NUMBER: return "date";
    case CUOPR_NOTE_TEXT: return "text";
    case CUOPR_NOTE_DECISION: return "decision";
  }
  return "unknown";
}

ordered_json note_json(const ModuleNote& n) {
  ordered_json j;
  j["step"] = n.step;
  j["name"] = n.name;
  if (!n.concept_code.empty()) j["concept"] = n.concept_code;
  // Item 0 is left out, so a reader must take a missing "item" as 0.
  if (n.item != 0) j["item"] = n.item;
  j["kind"] = kind_name(n.kind);
  switch (n.kind) {
    case CUOPR_NOTE_REAL: j["value"] = amount_json(n.real); break;
    case CUOPR_NOTE_TEXT: j["value"] = n.text; break;
    case CUOPR_NOTE_DECISION: j["value"] = n.whole != 0; break;
    case CUOPR_NOTE_DAY_NUMBER:
      j["value"] = n.whole;
      // Day number 0 stands for no date: the value stays 0 and the date is null.
      j["date"] = n.whole == 0 ? ordered_json(nullptr) : ordered_json(date_words(n.whole));
      break;
    default: j["value"] = n.whole; break;
  }
  if (n.by_host) j["by"] = "host";
  return j;
}

}  // namespace

ordered_json explanation_json(const LoanExplanation& e) {
  ordered_json j;
  j["employee"] = e.employee;
  j["loan"] = e.loan;
  j["period"] = e.period ? ordered_json(*e.period) : ordered_json(nullptr);
  // The key is there for calls that went through too, as null, so readers can test it without
  // first looking for it.
  j["refusal"] = e.refusal == CUOPR_REFUSAL_NONE
                     ? ordered_json(nullptr)
                     : ordered_json{{"code", e.refusal}, {"message", cuopr_host_refusal_message(e.refusal)}};
  j["ended"] = e.ended;
  ordered_json rows = ordered_json::array();
  for (const auto& row : e.rows) {
    ordered_json r;
    r["employee"] = e.employee;
    r["loan"] = e.loan;
    r["concept"] = row.concept_code;
    r["amount"] = amount_json(row.amount);
    // "amount" carries the row's own double, while "payable" is text in fixed decimals and needs
    // the currency's decimals to be known.
    if (e.decimals) r["payable"] = minor_units_text(row.payable, *e.decimals);
    rows.push_back(std::move(r));
  }
  j["rows"] = std::move(rows);
  ordered_json sections = ordered_json::array();
  for (const auto& s : explanation_sections(e)) sections.push_back({{"title", s.title}, {"lines", s.lines}});
  j["sections"] = std::move(sections);
  ordered_json notes = ordered_json::array();
  for (const auto& n : e.notes) notes.push_back(note_json(n));
  j["notes"] = std::move(notes);
  // Left out without decimals, so a missing "look" differs from an empty one, which means that
  // nothing was found.
  if (e.decimals) j["look"] = e.look;
  return j;
}

std::string explanation_json_text(const LoanExplanation& e) { return dump_json(explanation_json(e), -1); }

}  // namespace cuopr::refhost
