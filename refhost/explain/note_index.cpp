/*
 * Indexes one call's notes in a single pass, so that later look-ups go through hash tables instead
 * of walking the notes. The tables hold positions in the caller's span and keys that are views,
 * and the pointers given out lead into that same span. The typed look-ups build on find and add a
 * check of the note's kind, giving none where it does not fit. real_before goes by the order in
 * which the notes were made, not by item.
 */
#include "refhost/explain/note_index.h"

#include <algorithm>

namespace cuopr::refhost {

NoteIndex::NoteIndex(std::span<const ModuleNote> notes) : notes_(notes) {
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const ModuleNote& n = notes[i];
    // One look-up a note: the name's entry leads to its step's and to its REAL notes.
    auto [at, new_name] = names_.try_emplace(Name{n.step, n.name});
    NameNotes& of_name = at->second;
    if (new_name) {
      // The entry keeps pointers into steps_ and reals_of_name_. An unordered_map does not move
      // its elements when it grows, so they stay good; a container that relocates its elements
      // would leave them dangling. For a step already known, try_emplace leaves its first position
      // as it was.
      of_name.step = &steps_.try_emplace(n.step, StepNotes{i, n.item}).first->second;
      of_name.reals = &reals_of_name_[n.name];
    }
    of_name.step->items = std::max(of_name.step->items, n.item);
    if (n.kind == CUOPR_NOTE_REAL) of_name.reals->push_back(i);
    ++of_name.count;
    // Items held by position while they stay within twice the name's notes: the table of a
    // name grows with its notes, whatever numbers the items bear.
    const bool dense = n.item >= 0 && static_cast<std::size_t>(n.item) < 2 * of_name.count + 16;
    // The first note of an item wins, also across the two tables. Item 18 as a name's first note
    // is not below 2 * 1 + 16 = 18, so it goes to other_items. At the second note the limit is 20;
    // without the contains test a repeat of item 18 would enter by_item, where find looks first.
    if (dense && !of_name.other_items.contains(n.item)) {
      const auto item = static_cast<std::size_t>(n.item);
      if (of_name.by_item.size() <= item) of_name.by_item.resize(std::max(item + 1, 2 * of_name.by_item.size()), 0);
      if (of_name.by_item[item] == 0) of_name.by_item[item] = i + 1;
    } else if (!dense && of_name.dense_note(n.item) == 0) {
      of_name.other_items.try_emplace(n.item, i);
    }
  }
}

const ModuleNote* NoteIndex::find(std::string_view step, std::string_view name, std::int32_t item) const {
  const auto of_name = names_.find(Name{step, name});
  if (of_name == names_.end()) return nullptr;
  const NameNotes& n = of_name->second;
  if (const std::size_t at = n.dense_note(item); at != 0) return &notes_[at - 1];
  const auto other = n.other_items.find(item);
  return other == n.other_items.end() ? nullptr : &notes_[other->second];
}

bool NoteIndex::has_step(std::string_view step) const { return steps_.contains(step); }

std::int32_t NoteIndex::items(std::string_view step) const {
  const auto found = steps_.find(step);
  // The highest item is negative when the step noted negative items alone; that counts as no rows.
  return found == steps_.end() ? 0 : std::max<std::int32_t>(0, found->second.items);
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

std::optional<std::int32_t> NoteIndex::whole(std::string_view step, std::string_view name, std::int32_t item) const {
  // Three kinds keep their value in the whole field, so the kind is tested here and not by
  // find_kind. A REAL gives none; it is not cut to an integer.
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

std::optional<double> NoteIndex::real_before(std::string_view step, std::string_view name) const {
  const auto reals = reals_of_name_.find(name);
  if (reals == reals_of_name_.end()) return std::nullopt;
  const auto step_notes = steps_.find(step);
  // A step that noted nothing has no first note, so the search covers the whole call and gives the
  // last REAL of the name. Otherwise, with REAL notes at 3, 9 and 14 and the step's first note at
  // 10, lower_bound stops at 14 and the one before it, 9, is the answer. The positions are
  // ascending because the constructor adds them in the call's order.
  const std::size_t before = step_notes == steps_.end() ? notes_.size() : step_notes->second.first;
  const auto after = std::lower_bound(reals->second.begin(), reals->second.end(), before);
  if (after == reals->second.begin()) return std::nullopt;
  return notes_[*(after - 1)].real;
}

}  // namespace cuopr::refhost
