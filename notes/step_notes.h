// The notes of the steps: each value that a step takes and each rule that decides, told to
// the host's `note` entry (cuopr/host_api.h names and documents every note). The procedure is
// built twice from the same source, with notes and without, and each call takes one of the
// two builds after one test of the host's table. In the build without notes every member of
// StepNotes compiles to nothing and `decided` to its condition, so a host without the entry
// pays for that one test. A note's value is always one the step has at hand anyway; a value
// read for a note alone is read under `if constexpr (noting == Noting::on)`.
#pragma once

#include <cstdint>
#include <string_view>

#include "cuopr/host_api.h"

namespace cuopr {

enum class Noting { off, on };

// Where a note is made: the host, the step, and the LIB row (1, 2, ...) that it is of.
struct NotePlace {
  const cuopr_host_api* host;
  std::string_view step;
  std::int32_t item;
};

// Out of line, so that a note's struct and call take no room in the steps' own code.
void tell_note(const NotePlace& place, std::string_view name, std::string_view concept_code, cuopr_note_kind kind,
               std::int32_t whole, double real, std::string_view text);

template <Noting noting>
class StepNotes {
public:
  StepNotes(const cuopr_host_api& host, std::string_view step) : place_{&host, step, 0} {}

  void real(std::string_view name, double value) const { tell(name, {}, CUOPR_NOTE_REAL, 0, value, {}); }
  void whole(std::string_view name, std::int32_t value) const { tell(name, {}, CUOPR_NOTE_LONG, value, 0.0, {}); }
  void day(std::string_view name, std::int32_t day_number) const {
    tell(name, {}, CUOPR_NOTE_DAY_NUMBER, day_number, 0.0, {});
  }
  void text(std::string_view name, std::string_view value) const { tell(name, {}, CUOPR_NOTE_TEXT, 0, 0.0, value); }
  // A per-concept setting as the working state keeps it, with the concept it was asked for.
  void setting(std::string_view name, std::string_view concept_code, std::string_view value) const {
    tell(name, concept_code, CUOPR_NOTE_TEXT, 0, 0.0, value);
  }
  // The answer of O_SLDMSP for the concept.
  void balance(std::string_view concept_code, double value) const {
    tell("balance", concept_code, CUOPR_NOTE_REAL, 0, value, {});
  }
  // Notes the rule's decision and gives it back: `if (note.decided("balance_cap", ...))`.
  bool decided(std::string_view rule, bool applies) const { return decided_for(rule, {}, applies); }
  bool decided_for(std::string_view rule, std::string_view concept_code, bool applies) const {
    tell(rule, concept_code, CUOPR_NOTE_DECISION, applies ? 1 : 0, 0.0, {});
    return applies;
  }
  // The same step's notes of one LIB row.
  StepNotes of_item(std::int32_t item) const {
    StepNotes row = *this;
    row.place_.item = item;
    return row;
  }

private:
  void tell(std::string_view name, std::string_view concept_code, cuopr_note_kind kind, std::int32_t whole, double real,
            std::string_view text) const {
    if constexpr (noting == Noting::on) tell_note(place_, name, concept_code, kind, whole, real, text);
  }
  NotePlace place_;
};

// True when the host's table has a `note` entry. A version-1 table ends before the entry.
inline bool host_takes_notes(const cuopr_host_api& host) { return host.version >= 2 && host.note != nullptr; }

}  // namespace cuopr
