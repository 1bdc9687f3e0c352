/*
 * Finds the notes of one call by step, name and item for the code that words them. Each lookup is
 * a pass over notes_ in its stored order, with no table kept beside it. The typed getters build on
 * find and give an empty optional both for a missing note and for one of another kind, so a caller
 * that has to know whether a note exists asks find itself.
 */
#include "refhost/explain/note_index.h"

#include <algorithm>

namespace cuopr::refhost {

// The first match wins; a later note with the same step, name and item is not seen here.
const ModuleNote* NoteIndex::find(std::string_view step, std::string_view name, std::int32_t item) const {
  for (const auto& n : notes_)
    if (n.item == item && n.name == name && n.step == step) return &n;
  return nullptr;
}

bool NoteIndex::has_step(std::string_view step) const {
  return std::any_of(notes_.begin(), notes_.end(), [step](const ModuleNote& n) { return n.step == step; });
}

std::int32_t NoteIndex::items(std::string_view step) const {
  std::int32_t most = 0;
  for (const auto& n : notes_)
    if (n.step == step) most = std::max(most, n.item);
  return most;
}

const ModuleNote* NoteIndex::find_kind(std::string_view step, std::string_view name, std::int32_t item,
                                       std::int32_t kind) const {
  const ModuleNote* n = find(step, name, item);
  return n != nullptr && n->kind == kind ? n : nullptr;
}

std::optional<double> NoteIndex::real(std::string_view step, std::string_view name, std::int32_t item) const {
  const ModuleNote* n = find_kind(step, name, item, CUOPR_NOTE_REAL);
  return n ? std::optional<double>(n->real) : std::nullopt;
}

// Longs, day numbers and decisions share the field whole, so all three are accepted; a real or a
// text gives nothing.
std::optional<std::int32_t> NoteIndex::whole(std::string_view step, std::string_view name, std::int32_t item) const {
  const ModuleNote* n = find(step, name, item);
  if (n == nullptr ||
      !(n->kind == CUOPR_NOTE_LONG || n->kind == CUOPR_NOTE_DAY_NUMBER || n->kind == CUOPR_NOTE_DECISION))
    return std::nullopt;
  return n->whole;
}

std::optional<std::string> NoteIndex::text(std::string_view step, std::string_view name, std::int32_t item) const {
  const ModuleNote* n = find_kind(step, name, item, CUOPR_NOTE_TEXT);
  return n ? std::optional<std::string>(n->text) : std::nullopt;
}

std::optional<bool> NoteIndex::decision(std::string_view step, std::string_view name, std::int32_t item) const {
  const ModuleNote* n = find_kind(step, name, item, CUOPR_NOTE_DECISION);
  return n ? std::optional<bool>(n->whole != 0) : std::nullopt;
}

// Gives the value a step started from: the last real of that name before the step's first note,
// whichever step and item it belongs to. After notes of 500 and then 380 it gives 380. If the step
// has no notes, the pass runs to the end and gives the last one there is.
std::optional<double> NoteIndex::real_before(std::string_view step, std::string_view name) const {
  std::optional<double> value;
  for (const auto& n : notes_) {
    if (n.step == step) break;
    if (n.name == name && n.kind == CUOPR_NOTE_REAL) value = n.real;
  }
  return value;
}

}  // namespace cuopr::refhost
