// The words of the explanation's sentences: numbers exactly (the shortest text that reads
// back to the same REAL, as the rows are written), texts as the person typed them, dates as
// the host's data writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "refhost/explain/note_index.h"

namespace cuopr::refhost {

// The text with its first letter upper-cased, to open a sentence.
std::string capitalized(std::string text);

// "1951", "0.009863013698630137", "inf"; "?" for a value that was not noted.
std::string exact(std::optional<double> value);
std::string whole_text(std::optional<std::int32_t> value);
// "\"S\"" with trailing blanks removed, or "blank".
std::string quoted(std::optional<std::string> text);
// "2024-01-31"; "no date" for day number 0.
std::string date_words(std::optional<std::int32_t> day_number);

// "\"MSP:BaseDev\" of K06 is \"S\"": a setting with the concept it was asked for.
std::string setting_words(const NoteIndex& notes, std::string_view step, std::string_view name);

// The period's days that count, for the steps that count them.
std::string period_days_sentence(const NoteIndex& notes, std::string_view step);

// The balance less CMP:AjusteSld, rounded to whole units, for the steps that round it.
std::string rounded_balance_sentence(const NoteIndex& notes, std::string_view step);

// "the balance of 5000 left on the loan (O_SLDMSP of K01)"
std::string balance_words(const NoteIndex& notes, std::string_view step);

}  // namespace cuopr::refhost
