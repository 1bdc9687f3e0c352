/*
 * Sorts a caught failure by its type: the exception is thrown again inside a try, and the first
 * handler that matches gives the status or the text. Because the first match wins, a type derived
 * from another in the list has to stand before its base. The pointer must hold an exception, since
 * rethrowing a null one is undefined.
 */
#include "refhost/commands/exit_status_of.h"

#include "refhost/commands/exit_status.h"
#include "refhost/run/loan_runner.h"
#include "refhost/store/csv_import.h"
#include "refhost/store/run_record.h"
#include "refhost/store/store.h"
#include "refhost/store/store_dump.h"
#include "refhost/store/store_load.h"

namespace cuopr::refhost {

int exit_status_of(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const StoreLocked&) {
    return kExitLocked;
  } catch (const StoreChanged&) {
    return kExitChanged;
  } catch (const StorePeriodBusy&) {
    return kExitPeriodBusy;
  } catch (const StorePeriodClosed&) {
    return kExitClosed;
  } catch (const CallRefused&) {
    return kExitRefused;
  } catch (const StoredRowFault&) {
    return kExitBadInput;
  } catch (const DumpRefused&) {
    return kExitBadInput;
  } catch (const ImportRefused&) {
    return kExitBadInput;
  } catch (const CellRefused&) {
    return kExitBadInput;
  } catch (const StoreFailed&) {
    return kExitFailed;
  } catch (const StoreUnopenable&) {
    return kExitUsage;
  } catch (const LoadRefused&) {
    // A kind of failure not listed above counts as kExitFailed, so a new one needs its own handler
    // to get another status.
    return kExitUsage;
  } catch (...) {
    return kExitFailed;
  }
}

std::string message_of(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

}  // namespace cuopr::refhost
