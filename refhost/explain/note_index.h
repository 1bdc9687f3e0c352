// The notes of one call, looked up by step and name (and the LIB row's item): in one call a
// step notes each name at most once for each item. Each look-up takes the same short time
// however many notes the call made (a loan of 100,000 LIB rows makes some 10 a row).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "refhost/session/module_note.h"

namespace cuopr::refhost {

class NoteIndex {
public:
  // The notes must outlive the index, unchanged.
  explicit NoteIndex(std::span<const ModuleNote> notes);

  const ModuleNote* find(std::string_view step, std::string_view name, std::int32_t item = 0) const;
  bool has_step(std::string_view step) const;
  // The highest item that the step noted: the LIB rows read.
  std::int32_t items(std::string_view step) const;

  // The value, or none when the note was not made (or is of another kind).
  std::optional<double> real(std::string_view step, std::string_view name, std::int32_t item = 0) const;
  std::optional<std::int32_t> whole(std::string_view step, std::string_view name, std::int32_t item = 0) const;
  std::optional<std::string> text(std::string_view step, std::string_view name, std::int32_t item = 0) const;
  std::optional<bool> decision(std::string_view step, std::string_view name, std::int32_t item = 0) const;
  // The REAL of that name noted last before the step's first note: the value the step found.
  std::optional<double> real_before(std::string_view step, std::string_view name) const;
  // A decision that was made and applied.
  bool applied(std::string_view step, std::string_view name, std::int32_t item = 0) const {
    return decision(step, name, item).value_or(false);
  }

private:
  struct Name {
    std::string_view step, name;
    bool operator==(const Name&) const = default;
  };
  struct NameHash {
    std::size_t operator()(const Name& n) const {
      return std::hash<std::string_view>{}(n.step) * 31u ^ std::hash<std::string_view>{}(n.name);
    }
  };
  struct StepNotes {
    std::size_t first = 0;  // where its first note is among the call's notes
    std::int32_t items = 0;
  };
  // The notes of one step and name: where the first of each item is among the call's notes,
  // by item (+ 1; 0 where there is none), and the items too far out for that apart; with the
  // step's notes and where the REAL notes of the name are, in the call's order.
  struct NameNotes {
    std::size_t count = 0;
    std::vector<std::size_t> by_item;
    std::unordered_map<std::int32_t, std::size_t> other_items;
    StepNotes* step = nullptr;
    std::vector<std::size_t>* reals = nullptr;
    std::size_t dense_note(std::int32_t item) const {
      return item >= 0 && static_cast<std::size_t>(item) < by_item.size() ? by_item[static_cast<std::size_t>(item)] : 0;
    }
  };

  const ModuleNote* find_kind(std::string_view step, std::string_view name, std::int32_t item, std::int32_t kind) const;
  std::span<const ModuleNote> notes_;
  std::unordered_map<Name, NameNotes, NameHash> names_;
  std::unordered_map<std::string_view, StepNotes> steps_;
  // For each name, where its REAL notes are, in the call's order.
  std::unordered_map<std::string_view, std::vector<std::size_t>> reals_of_name_;
};

}  // namespace cuopr::refhost
