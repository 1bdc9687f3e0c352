/*
 * Reads the committed rows of one period from a store opened read-only, gathers them with their
 * totals in a PeriodExport, and writes that as CSV or as a workbook to one output file. The
 * arguments, the store and the periods are checked first, and each refusal returns before the
 * output is opened. With a period to compare, only its totals by concept are kept, not its rows.
 * The whole output is built in memory before the file is begun, so a failure while reading or
 * formatting leaves the target alone. Exceptions end in export_period, which turns them into a
 * message and an exit status.
 */
#include "refhost/commands/export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "refhost/commands/exit_status.h"
#include "refhost/commands/exit_status_of.h"
#include "refhost/outputs/atomic_file.h"
#include "refhost/outputs/output_clash.h"
#include "refhost/outputs/period_export.h"
#include "refhost/outputs/standard_streams.h"
#include "refhost/store/store.h"
#include "refhost/terminal/voice.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {
namespace {

constexpr const char* kProgram = "cuopr-host export";

// A period missing from the list still counts when it has a run record, as after a commit that
// stored no rows. The records are read only when the list does not settle it.
bool is_committed(Store& store, const std::vector<std::string>& periods, const std::string& period) {
  for (const auto& p : periods)
    if (p == period) return true;
  return !store.read_run_records(period).empty();
}

std::string known_periods(const std::vector<std::string>& periods) {
  if (periods.empty()) return "RESULTS holds no period";
  std::string out = "RESULTS holds ";
  for (std::size_t i = 0; i < periods.size(); ++i) out += (i > 0 ? ", " : "") + sql_text_shown(periods[i]);
  return out;
}

// The bytes of a file that this command wrote (the workbook, which the library writes by name).
std::string bytes_of(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot read the workbook back: " + std::string(std::strerror(errno)));
  std::string out;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal that came before any byte was read is no failure: the read is made again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept before the close, which may set errno itself.
      const int e = errno;
      ::close(fd);
      throw std::runtime_error("cannot read the workbook back: " + std::string(std::strerror(e)));
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// The workbook made in a private folder of its own, read back, and the folder removed.
std::string workbook_bytes(const PeriodExport& e) {
  // A TMPDIR that is set but empty is treated as unset; otherwise the folder would be made at the
  // root of the file system.
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/cuopr-export-XXXXXX";
  // mkdtemp replaces the X's inside the string itself, so the path below must be built after this
  // call.
  if (::mkdtemp(folder.data()) == nullptr)
    throw std::runtime_error("cannot make a folder for the workbook: " + std::string(std::strerror(errno)));
  const std::string path = folder + "/export.xlsx";
  // Removes the file and then the folder, since rmdir takes only an empty one. It runs after the
  // bytes have been read for the return value, and also when the writing or the reading throws.
  struct Remove {
    std::string folder, path;
    ~Remove() {
      ::unlink(path.c_str());
      ::rmdir(folder.c_str());
    }
  } remove{folder, path};
  write_export_xlsx(e, path);
  return bytes_of(path);
}

int run(const ExportOptions& o) {
  const ClosedStreams closed = hold_standard_streams();
  // Ends without a message: standard error may be the database itself, and a message would be
  // written into it.
  if (!closed.held || standard_error_is_the_database(o.location)) return kExitUsage;
  OutputNames names;
  names.db = o.location;
  names.out = o.out_path;
  names.standard_output_used = false;
  if (const auto clash = output_clash(names)) {
    say(*clash + "; nothing was written");
    return kExitUsage;
  }
  if (!location_is_there(o.location)) {
    say("no database " + o.location);
    return kExitUsage;
  }
  std::unique_ptr<Store> store;
  try {
    store = open_store({.location = o.location, .read_only = true, .snapshot = {}, .lock_wait = {}});
  } catch (const StoreUnopenable& e) {
    say(std::string(e.what()) + "; nothing was written");
    return kExitUsage;
  }
  const std::vector<std::string> periods = store->stored_periods();
  // One loop checks both periods; a null pointer stands for no comparison.
  for (const auto* period : {&o.period, o.compare ? &*o.compare : nullptr}) {
    if (period == nullptr || is_committed(*store, periods, *period)) continue;
    say("no committed results of period " + sql_text_shown(*period) + " (" + known_periods(periods) +
        "); nothing was written");
    return kExitUsage;
  }

  PeriodExport e;
  e.period = o.period;
  e.compared = o.compare;
  e.decimals = store->read_money_settings().decimals;
  e.names = store->read_concept_names();
  {
    // The block ends this reader before the one of the compared period is opened.
    const std::unique_ptr<StoredRows> rows = store->read_stored_rows(o.period);
    StoredRow r;
    while (rows->next(r)) add_export_row(e, {r.employee, r.loan, r.seq, r.concept_code, r.amount, r.payable});
  }
  if (o.compare) {
    const std::unique_ptr<StoredRows> rows = store->read_stored_rows(*o.compare);
    StoredRow r;
    while (rows->next(r)) {
      // The first row of a concept creates its entry, and later rows add to it.
      ExportTotal& t = e.compared_totals[r.concept_code];
      ++t.rows;
      t.exact += r.amount;
      // A sum past the type's largest value is caught here and ends the export, instead of a
      // wrapped total reaching the file.
      if (__builtin_add_overflow(t.payable, r.payable, &t.payable))
        throw std::overflow_error("a payable total is beyond a 64-bit whole number of minor units");
    }
  }

  const std::string bytes = o.format == ExportFormat::csv ? export_csv(e) : workbook_bytes(e);
  std::vector<std::string> notes;
  AtomicFile out(o.out_path, notes);
  for (const auto& note : notes) say(note);
  out.write(bytes);
  // The order counts: the bytes are written and finished before the file takes its final name, so
  // a failure up to here does not leave a partial file under that name.
  out.finish();
  out.put_in_place();
  say("period " + shown_message(o.period) + ": " + std::to_string(e.rows.size()) + " rows, " +
      std::to_string(e.totals.size()) + " concepts, " + std::to_string(e.looks.size()) + " rows to look at, " +
      o.out_path);
  return kExitOk;
}

}  // namespace

int export_period(const ExportOptions& options) {
  speak_for(kProgram);
  try {
    return run(options);
  } catch (...) {
    // Kept so that the message and the exit status are both drawn from the same failure.
    const std::exception_ptr failure = std::current_exception();
    say(message_of(failure) + "; nothing was written");
    return exit_status_of(failure);
  }
}

}  // namespace cuopr::refhost
