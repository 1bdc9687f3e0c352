// What a call of CUOPR@F must find before it touches anything: a host table that the module
// can call, and every record buffer there and at least the minimum size of its record
// (cuopr/records.h). A call that does not find them is refused, having called nothing of the
// host's but `record`.
#pragma once

#include <cstdint>

#include "cuopr/host_api.h"
#include "host/host_records.h"
#include "host/host_table_check.h"

namespace cuopr {

// The calling thread's record buffers as the call found them when it started.
struct CallRecords {
  MspRecord msp;
  CmpRecord cmp;
  CprRecord cpr;
  TnmRecord tnm;
  HslRecord hsl;
  LibRecord lib;
  RruRecord rru;
  TabNEntry tab_n;
};

// The refusal for the first record, by id, that is missing or short.
std::int32_t record_at_fault(const CallRecords& records);

// CUOPR_REFUSAL_NONE with every record looked up, or the refusal. Inlined into the export, so
// that the records are written once, where the call keeps them.
[[gnu::always_inline]] inline std::int32_t check_call(const cuopr_host_api& host, CallRecords& records) {
  const std::int32_t table = cuopr_refusal_of_table(cuopr_host_table_check(&host));
  if (table != CUOPR_REFUSAL_NONE) [[unlikely]]
    return table;
  std::uint32_t size;  // one for every look-up: the records themselves never escape
  auto look_up = [&host, &size](cuopr_record_id id, RecordBytes& bytes) {
    size = 0;
    bytes.data = host.record(host.context, id, &size);
    bytes.size = size;
  };
  look_up(CUOPR_RECORD_MSP, records.msp.bytes);
  look_up(CUOPR_RECORD_CMP, records.cmp.bytes);
  look_up(CUOPR_RECORD_CPR, records.cpr.bytes);
  look_up(CUOPR_RECORD_TNM, records.tnm.bytes);
  look_up(CUOPR_RECORD_HSL, records.hsl.bytes);
  look_up(CUOPR_RECORD_LIB, records.lib.bytes);
  look_up(CUOPR_RECORD_RRU, records.rru.bytes);
  look_up(CUOPR_RECORD_TAB_N, records.tab_n.bytes);
  auto fits = [](const RecordBytes& bytes, std::uint32_t minimum) {
    return bytes.data != nullptr && bytes.size >= minimum;
  };
  const bool all_fit = fits(records.msp.bytes, CUOPR_MSP_MIN_SIZE) && fits(records.cmp.bytes, CUOPR_CMP_MIN_SIZE) &&
                       fits(records.cpr.bytes, CUOPR_CPR_MIN_SIZE) && fits(records.tnm.bytes, CUOPR_TNM_MIN_SIZE) &&
                       fits(records.hsl.bytes, CUOPR_HSL_MIN_SIZE) && fits(records.lib.bytes, CUOPR_LIB_MIN_SIZE) &&
                       fits(records.rru.bytes, CUOPR_RRU_MIN_SIZE) && fits(records.tab_n.bytes, CUOPR_TAB_N_MIN_SIZE);
  return all_fit ? CUOPR_REFUSAL_NONE : record_at_fault(records);
}

}  // namespace cuopr
