/*
 * Spells the values of the notes and joins them into phrases and whole sentences. The amounts and
 * day counts are read from the notes and not calculated again, so a sentence shows the numbers
 * that the step itself noted. A missing note does not stop a sentence: its place is filled with
 * "?" or with words that say so.
 */
#include "refhost/explain/sentence_words.h"

#include <cctype>
#include <cmath>

#include "host/calendar.h"
#include "host/storage_forms.h"
#include "refhost/text/number_text.h"

namespace cuopr::refhost {
namespace {

std::string padded(std::int64_t n, std::size_t digits) {
  // The sign goes before the zeros and is not counted as a digit: 33 in four digits is "0033", -5
  // in two is "-05".
  std::string text = std::to_string(n < 0 ? -n : n);
  if (text.size() < digits) text.insert(0, digits - text.size(), '0');
  return n < 0 ? "-" + text : text;
}

}  // namespace

std::string capitalized(std::string text) {
  if (!text.empty()) text[0] = ascii_upper(text[0]);
  return text;
}

// Not finite: "nan", "inf", "-inf", as the rows are written.
std::string exact(std::optional<double> value) {
  if (!value) return "?";
  return number_text(*value, kRowSpelling);
}

std::string whole_text(std::optional<std::int32_t> value) { return value ? std::to_string(*value) : "?"; }

std::string quoted(std::optional<std::string> text) {
  if (!text) return "?";
  const std::string_view clipped = clip(*text);
  // Keeps a text that was noted but holds nothing apart from one that was not noted: "blank"
  // against "?".
  return clipped.empty() ? "blank" : "\"" + std::string(clipped) + "\"";
}

std::string date_words(std::optional<std::int32_t> day_number) {
  if (!day_number) return "?";
  // Tested before the conversion, which knows only days of a calendar.
  if (*day_number == 0) return "no date";
  const CivilDate d = civil_from_day_number(*day_number);
  if (d.year < 1 || d.year > 9999) return "day number " + std::to_string(*day_number) + " (no date of years 1 to 9999)";
  return padded(d.year, 4) + "-" + padded(d.month, 2) + "-" + padded(d.day, 2);
}

std::string setting_words(const NoteIndex& notes, std::string_view step, std::string_view name) {
  // Taken by find and not by text(), because the concept code is needed beside the value.
  const ModuleNote* n = notes.find(step, name);
  if (n == nullptr) return "\"" + std::string(name) + "\" (not noted)";
  const std::string_view concept_code = clip(n->concept_code);
  return "\"" + std::string(name) + "\" of " +
         (concept_code.empty() ? std::string("the blank concept") : std::string(concept_code)) + " is " +
         quoted(n->text);
}

std::string period_days_sentence(const NoteIndex& notes, std::string_view step) {
  const std::string from = date_words(notes.whole("start", "CPR:F_Ini"));
  const std::string to = date_words(notes.whole("start", "CPR:F_Fin"));
  const std::string days = whole_text(notes.whole(step, "period_days"));
  const std::string most = exact(notes.real(step, "TNM:Dias_Max"));
  const std::string sentence = "The period " + from + " to " + to + " has " + days + " days";
  // With 31 days, a Dias_Max of 30 and day_limit applied, it ends "has 31 days; TNM:Dias_Max 30
  // limits them to 30." A day_limit that was not noted reads as not applied and takes the other
  // wording.
  if (notes.applied(step, "day_limit"))
    return sentence + "; TNM:Dias_Max " + most + " limits them to " + whole_text(notes.whole(step, "Dias#")) + ".";
  return sentence + ", within TNM:Dias_Max " + most + ": " + whole_text(notes.whole(step, "Dias#")) + " days count.";
}

std::string balance_words(const NoteIndex& notes, std::string_view step) {
  const ModuleNote* n = notes.find(step, "balance");
  // "?" means that the balance was not noted; an empty code means that it was noted under a blank
  // concept.
  const std::string concept_code = n != nullptr ? std::string(clip(n->concept_code)) : "?";
  return "the balance of " + exact(notes.real(step, "balance")) + " left on the loan (O_SLDMSP of " +
         (concept_code.empty() ? "a blank concept" : concept_code) + ")";
}

// Notes of 5000.75, 0.5, 5000.25 and 5000 give "The balance of 5000.75 left on the loan (O_SLDMSP
// of K01) less CMP:AjusteSld 0.5 is 5000.25, rounded to whole units: 5000."
std::string rounded_balance_sentence(const NoteIndex& notes, std::string_view step) {
  return capitalized(balance_words(notes, step)) + " less CMP:AjusteSld " + exact(notes.real(step, "CMP:AjusteSld")) +
         " is " + exact(notes.real(step, "unrounded_balance")) +
         ", rounded to whole units: " + exact(notes.real(step, "SldTtl$")) + ".";
}

}  // namespace cuopr::refhost
