#include "notes/step_notes.h"

namespace cuopr {
namespace {

cuopr_text text_of(std::string_view s) { return {s.data(), static_cast<std::uint32_t>(s.size())}; }

}  // namespace

void tell_note(const NotePlace& place, std::string_view name, std::string_view concept_code, cuopr_note_kind kind,
               std::int32_t whole, double real, std::string_view text) {
  cuopr_note note{};
  note.size = sizeof(cuopr_note);
  note.kind = kind;
  note.step = text_of(place.step);
  note.name = text_of(name);
  note.concept_code = text_of(concept_code);
  note.item = place.item;
  note.whole = whole;
  note.real = real;
  note.text = text_of(text);
  place.host->note(place.host->context, &note);
}

}  // namespace cuopr
