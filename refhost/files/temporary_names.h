// The names of a run's temporary files beside an output FILE: FILE.tmp-XXXXXX while the run
// writes it, FILE.ready-XXXXXX once it is whole and synced (from just before the commit until
// it is renamed to FILE). A name that would be too long for its folder with these endings is
// cut at the start of a character, so that every output name that the folder takes can be
// written. A leftover's ending says how far the run that left it came.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cuopr::refhost {

enum class TemporaryStage { writing, ready };

// mkstemp's XXXXXX.
inline constexpr std::size_t kTemporaryRandomLength = 6;

struct TemporaryPlace {
  std::string folder;  // "." for a name without one
  std::string stem;    // the file's name, cut where it must be
};

// The place of the temporary files of `target` (a path whose links are already followed).
TemporaryPlace temporary_place(const std::string& target);

// FOLDER/NAME.
std::string path_in(const TemporaryPlace& place, std::string_view name);

// "FOLDER/STEM.tmp-" or "FOLDER/STEM.ready-": what mkstemp's six random characters follow.
std::string temporary_prefix(const TemporaryPlace& place, TemporaryStage stage);

// The stage of a name in the folder that is a temporary file of the place, if it is one.
std::optional<TemporaryStage> temporary_stage_of(const TemporaryPlace& place, std::string_view name);

}  // namespace cuopr::refhost
