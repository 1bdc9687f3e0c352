/*
 * Finds which record makes a call refused; check_call comes here once its combined test has
 * failed.
 */
#include "host/call_check.h"

namespace cuopr {

std::int32_t record_at_fault(const CallRecords& r) {
  const struct {
    cuopr_record_id id;
    RecordBytes bytes;
    std::uint32_t minimum;
  } found[] = {
      {CUOPR_RECORD_MSP, r.msp.bytes, CUOPR_MSP_MIN_SIZE}, {CUOPR_RECORD_CMP, r.cmp.bytes, CUOPR_CMP_MIN_SIZE},
      {CUOPR_RECORD_CPR, r.cpr.bytes, CUOPR_CPR_MIN_SIZE}, {CUOPR_RECORD_TNM, r.tnm.bytes, CUOPR_TNM_MIN_SIZE},
      {CUOPR_RECORD_HSL, r.hsl.bytes, CUOPR_HSL_MIN_SIZE}, {CUOPR_RECORD_LIB, r.lib.bytes, CUOPR_LIB_MIN_SIZE},
      {CUOPR_RECORD_RRU, r.rru.bytes, CUOPR_RRU_MIN_SIZE}, {CUOPR_RECORD_TAB_N, r.tab_n.bytes, CUOPR_TAB_N_MIN_SIZE}};
  // The first fault ends the walk, so later ones go unreported. Null is tested before size, so a
  // record without a buffer counts as missing even when its size is 0.
  for (const auto& f : found) {
    if (f.bytes.data == nullptr) return CUOPR_REFUSED_NO_RECORD + f.id;
    if (f.bytes.size < f.minimum) return CUOPR_REFUSED_SHORT_RECORD + f.id;
  }
  return CUOPR_REFUSAL_NONE;
}

}  // namespace cuopr
