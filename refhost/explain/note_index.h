// The notes of one call, looked up by step and name (and the LIB row's item): in one call a
// step notes each name at most once for each item.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "refhost/session/module_note.h"

namespace cuopr::refhost {

class NoteIndex {
public:
  explicit NoteIndex(const std::vector<ModuleNote>& notes) : notes_(notes) {}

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
  const ModuleNote* find_kind(std::string_view step, std::string_view name, std::int32_t item, std::int32_t kind) const;
  const std::vector<ModuleNote>& notes_;
};

}  // namespace cuopr::refhost
