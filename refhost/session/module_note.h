// The module's notes as the host keeps them: each note of a call copied out of the struct
// that the `note` entry is handed (whose texts last only until the entry returns); its step,
// name and concept as views of the process's one copy of each (see note_names.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cuopr/host_api.h"

namespace cuopr::refhost {

struct ModuleNote {
  std::string_view step;  // as note_name gives them
  std::string_view name;
  std::string_view concept_code;        // empty when the note has none
  std::int32_t item = 0;                // the LIB row (1, 2, ...) that the note is of; 0 when none
  std::int32_t kind = CUOPR_NOTE_REAL;  // cuopr_note_kind, or a kind of a later version
  std::int32_t whole = 0;               // LONG, DAY_NUMBER, DECISION
  double real = 0.0;                    // REAL
  std::string text;                     // TEXT
  // Made by this host, not by the module: the date of each LIB row read (the module does not
  // read it), as note "LIB:FECHA" of step "movements" with the row's item.
  bool by_host = false;
};

// Whether the note is of a struct at least the size of the one this host knows.
bool is_readable(const cuopr_note& note);
// Copies a readable note into `n`, in place (a call of many movements makes a million notes).
void copy_note(const cuopr_note& note, ModuleNote& n);

}  // namespace cuopr::refhost
