// A host for measuring the module alone: its routines answer from a few fixed values held in
// memory, record nothing and allocate nothing, so that what a call costs is the module's own.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "cuopr/host_api.h"
#include "host/storage_forms.h"

namespace cuopr::bench {

// The paths of the calculation that the figures are taken for.
// class_a_notes is class_a_normal with a `note` entry that only counts the notes.
enum class Path { class_a_normal, class_v_elapsed, class_p, additional_charge, trace_on, movements_20, class_a_notes };

struct MemoryHost {
  explicit MemoryHost(Path path);
  MemoryHost(const MemoryHost&) = delete;  // the table and the records point into it
  MemoryHost& operator=(const MemoryHost&) = delete;
  cuopr_host_api table{};

  std::array<std::uint8_t, CUOPR_MSP_SIZE> msp{};
  std::array<std::uint8_t, CUOPR_MSP_SIZE> msp_initial{};
  std::array<std::uint8_t, CUOPR_CMP_SIZE> cmp{};
  std::array<std::uint8_t, CUOPR_CPR_SIZE> cpr{};
  std::array<std::uint8_t, CUOPR_TNM_SIZE> tnm{};
  std::array<std::uint8_t, CUOPR_HSL_SIZE> hsl{};
  std::array<std::uint8_t, CUOPR_LIB_SIZE> lib{};
  std::array<std::uint8_t, CUOPR_RRU_SIZE> rru{};
  std::array<std::uint8_t, CUOPR_TAB_N_SIZE> entry{};

  // By record id: TAB_N's entry for the ids the host does not know.
  std::array<RecordBytes, 9> records{};

  std::string_view debug;   // "MSP:Debug" and "MSP:DebugInt"
  std::string_view method;  // "MSP:TpCalcInt"
  double balance = 10000.0;
  std::vector<std::array<std::uint8_t, CUOPR_LIB_SIZE>> movements;
  std::size_t next_movement = 0;
  std::uint64_t rows = 0;
  std::uint64_t trace_records = 0;
  std::uint64_t notes = 0;

  // Puts back what a call changes (MSP's filled-in fields), so that every call takes one path.
  void reset() { msp = msp_initial; }
};

}  // namespace cuopr::bench
