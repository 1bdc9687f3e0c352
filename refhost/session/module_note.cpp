/*
 * Checks that a module's note is large enough to read, then copies its fields, sharing names and
 * owning the text; is_readable must hold before copy_note is called.
 */
#include "refhost/session/module_note.h"

#include <string_view>

#include "refhost/session/note_names.h"

namespace cuopr::refhost {
namespace {

std::string_view view_of(const cuopr_text& t) {
  // A null pointer gives an empty view whatever size stands beside it.
  return t.data == nullptr ? std::string_view() : std::string_view(t.data, t.size);
}

}  // namespace

bool is_readable(const cuopr_note& note) { return note.size >= sizeof(cuopr_note); }

void copy_note(const cuopr_note& note, ModuleNote& n) {
  n.step = note_name(view_of(note.step));
  n.name = note_name(view_of(note.name));
  n.concept_code = note_name(view_of(note.concept_code));
  n.item = note.item;
  n.kind = note.kind;
  n.whole = note.whole;
  n.real = note.real;
  n.text.assign(view_of(note.text));
}

}  // namespace cuopr::refhost
