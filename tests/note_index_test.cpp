// The index of a call's notes finds what a pass over the notes in their order finds: the first
// note of a step, name and item, whatever the items are (LIB rows 1, 2, ..., none, far out,
// below zero, given twice), the highest item of a step, and the REAL of a name before a step.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "refhost/explain/note_index.h"
#include "refhost/session/note_names.h"

namespace cuopr::refhost {
namespace {

ModuleNote note(std::string step, std::string name, std::int32_t item, double real,
                std::int32_t kind = CUOPR_NOTE_REAL) {
  ModuleNote n;
  n.step = note_name(step);
  n.name = note_name(name);
  n.item = item;
  n.kind = kind;
  n.real = real;
  if (kind == CUOPR_NOTE_DECISION) n.whole = real != 0 ? 1 : 0;
  return n;
}

const ModuleNote* first_in_order(const std::vector<ModuleNote>& notes, const std::string& step, const std::string& name,
                                 std::int32_t item) {
  for (const auto& n : notes)
    if (n.step == step && n.name == name && n.item == item) return &n;
  return nullptr;
}

std::vector<ModuleNote> call_notes() {
  std::vector<ModuleNote> notes;
  notes.push_back(note("start", "MSP:Cuota", 0, 100));
  notes.push_back(note("start", "TotLib$", 0, 0));
  for (std::int32_t row = 1; row <= 300; ++row) {
    notes.push_back(note("movements", "LIB:Valor", row, row));
    notes.push_back(note("movements", "TotLib$", row, row * 2.0));
    if (row % 7 == 0) notes.push_back(note("movements", "counted", row, 1, CUOPR_NOTE_DECISION));
  }
  // Items that no run of LIB rows has: far out, below zero, at the limits; and items noted twice.
  for (const std::int32_t item : {1000000, -1, std::numeric_limits<std::int32_t>::max(),
                                  std::numeric_limits<std::int32_t>::min(), 5, 1000000, 301})
    notes.push_back(note("movements", "LIB:Valor", item, -static_cast<double>(item)));
  notes.push_back(note("movement_cap", "movement_cap", 0, 1, CUOPR_NOTE_DECISION));
  notes.push_back(note("interest", "TotLib$", 0, 7));
  notes.push_back(note("interest", "rate", 2, 0.5));
  return notes;
}

TEST(NoteIndex, FindsTheFirstNoteOfEachStepNameAndItem) {
  const std::vector<ModuleNote> notes = call_notes();
  const NoteIndex index(notes);
  const std::vector<std::int32_t> items{0,
                                        1,
                                        2,
                                        5,
                                        7,
                                        299,
                                        300,
                                        301,
                                        302,
                                        1000,
                                        1000000,
                                        -1,
                                        -2,
                                        std::numeric_limits<std::int32_t>::max(),
                                        std::numeric_limits<std::int32_t>::min()};
  for (const auto* step : {"start", "movements", "movement_cap", "interest", "none"})
    for (const auto* name : {"MSP:Cuota", "TotLib$", "LIB:Valor", "counted", "movement_cap", "rate", "none"})
      for (const std::int32_t item : items)
        EXPECT_EQ(index.find(step, name, item), first_in_order(notes, step, name, item))
            << step << " " << name << " " << item;
}

TEST(NoteIndex, KnowsEachStepsItemsAndTheValueBeforeAStep) {
  const std::vector<ModuleNote> notes = call_notes();
  const NoteIndex index(notes);
  EXPECT_TRUE(index.has_step("movements"));
  EXPECT_FALSE(index.has_step("none"));
  EXPECT_EQ(index.items("movements"), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(index.items("start"), 0);
  EXPECT_EQ(index.items("interest"), 2);
  EXPECT_EQ(index.items("none"), 0);
  // TotLib$ as the movements left it: the last REAL of the name before the step's first note.
  EXPECT_EQ(index.real_before("interest", "TotLib$"), std::optional<double>(600.0));
  EXPECT_EQ(index.real_before("movements", "TotLib$"), std::optional<double>(0.0));
  EXPECT_EQ(index.real_before("start", "TotLib$"), std::nullopt);
  EXPECT_EQ(index.real_before("none", "rate"), std::optional<double>(0.5));
  EXPECT_TRUE(index.applied("movement_cap", "movement_cap"));
  EXPECT_EQ(index.decision("movements", "counted", 7), std::optional<bool>(true));
  EXPECT_EQ(index.decision("movements", "LIB:Valor", 7), std::nullopt);  // a REAL, no decision
  EXPECT_EQ(index.real("movements", "LIB:Valor", 5), std::optional<double>(5.0));
  EXPECT_EQ(index.real("movements", "LIB:Valor", 1000000), std::optional<double>(-1000000.0));
}

// The one copy of a note's step or name: the same for the same text wherever it is handed
// from, and never that of another text later handed from the same place.
TEST(NoteNames, OneCopyOfEachTextWhateverHoldsIt) {
  std::string place = "movements";
  const std::string_view first = note_name(place);
  EXPECT_EQ(first, "movements");
  EXPECT_NE(first.data(), place.data());
  EXPECT_EQ(note_name(std::string("movements")).data(), first.data());
  place.replace(0, place.size(), "movementz");
  const std::string_view other = note_name(place);
  EXPECT_EQ(other, "movementz");
  EXPECT_EQ(first, "movements");
  EXPECT_EQ(note_name(place).data(), other.data());
  EXPECT_EQ(note_name(""), "");
}

}  // namespace
}  // namespace cuopr::refhost
