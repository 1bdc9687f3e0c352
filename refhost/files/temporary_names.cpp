/*
 * Builds the names of temporary files and recognizes them again. temporary_place splits the target
 * into folder and stem; the prefix and the stage test both work from that place, so a shortened
 * stem is matched in its shortened form.
 */
#include "refhost/files/temporary_names.h"

#include <unistd.h>

#include <algorithm>

namespace cuopr::refhost {
namespace {

constexpr std::string_view kWriting = ".tmp-";
constexpr std::string_view kReady = ".ready-";
constexpr long kUsualNameMax = 255;

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool is_letter_or_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

TemporaryPlace temporary_place(const std::string& target) {
  TemporaryPlace place;
  const std::size_t slash = target.rfind('/');
  place.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  place.stem = slash == std::string::npos ? target : target.substr(slash + 1);
  long name_max = pathconf(place.folder.c_str(), _PC_NAME_MAX);
  if (name_max <= 0) name_max = kUsualNameMax;
  const std::size_t longest_ending = std::max(kWriting.size(), kReady.size()) + kTemporaryRandomLength;
  // With a limit of 255 the longest ending takes 7 + 6 = 13 bytes, leaving 242 for the stem. Room
  // is made for the longer ending whatever the stage, so both stages share one stem.
  const std::size_t room = static_cast<std::size_t>(name_max) > longest_ending ? name_max - longest_ending : 1;
  if (place.stem.size() > room) {
    // If the first byte cut off continues a UTF-8 character, the cut moves back to that
    // character's start.
    std::size_t cut = room;
    while (cut > 1 && is_continuation_byte(place.stem[cut])) --cut;
    place.stem.resize(cut);
  }
  return place;
}

std::string path_in(const TemporaryPlace& place, std::string_view name) {
  return (place.folder == "/" ? "/" : place.folder + "/") + std::string(name);
}

std::string temporary_prefix(const TemporaryPlace& place, TemporaryStage stage) {
  return path_in(place, place.stem + std::string(stage == TemporaryStage::writing ? kWriting : kReady));
}

std::optional<TemporaryStage> temporary_stage_of(const TemporaryPlace& place, std::string_view name) {
  if (!name.starts_with(place.stem)) return std::nullopt;
  name.remove_prefix(place.stem.size());
  std::optional<TemporaryStage> stage;
  if (name.starts_with(kWriting)) {
    stage = TemporaryStage::writing;
    name.remove_prefix(kWriting.size());
  } else if (name.starts_with(kReady)) {
    stage = TemporaryStage::ready;
    name.remove_prefix(kReady.size());
  }
  // The length and the letters are checked as well, since other files may begin with the same stem
  // and ending.
  const bool random_part =
      name.size() == kTemporaryRandomLength && std::all_of(name.begin(), name.end(), is_letter_or_digit);
  return random_part ? stage : std::nullopt;
}

}  // namespace cuopr::refhost
