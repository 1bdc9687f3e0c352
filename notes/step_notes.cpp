/*
 * Gathers one value with its step and item into a cuopr_note and passes it to the host's note
 * entry.
 */
#include "notes/step_notes.h"

#include "host/host_routines.h"

namespace cuopr {

void tell_note(const NotePlace& place, std::string_view name, std::string_view concept_code, cuopr_note_kind kind,
               std::int32_t whole, double real, std::string_view text) {
  cuopr_note note{};
  note.size = sizeof(cuopr_note);
  note.kind = kind;
  note.step = as_text(place.step);
  note.name = as_text(name);
  note.concept_code = as_text(concept_code);
  note.item = place.item;
  note.whole = whole;
  note.real = real;
  note.text = as_text(text);
  // The note is a local, so its address is valid only until this call returns; place.host and its
  // note entry must be set beforehand, as neither is tested here.
  place.host->note(place.host->context, &note);
}

}  // namespace cuopr
