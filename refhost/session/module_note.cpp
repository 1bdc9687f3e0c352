/*
 * Copies a note into strings that the host owns, so that it outlives the call that handed it over.
 */
#include "refhost/session/module_note.h"

namespace cuopr::refhost {
namespace {

std::string text_of(const cuopr_text& t) { return t.data == nullptr ? std::string() : std::string(t.data, t.size); }

}  // namespace

std::optional<ModuleNote> copy_of_note(const cuopr_note& note) {
  // Tested before the other fields are read, since a smaller struct may end before them; a larger
  // one passes.
  if (note.size < sizeof(cuopr_note)) return std::nullopt;
  ModuleNote n;
  n.step = text_of(note.step);
  n.name = text_of(note.name);
  n.concept_code = text_of(note.concept_code);
  n.item = note.item;
  n.kind = note.kind;
  n.whole = note.whole;
  n.real = note.real;
  n.text = text_of(note.text);
  return n;
}

}  // namespace cuopr::refhost
