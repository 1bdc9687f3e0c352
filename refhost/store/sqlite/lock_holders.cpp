#include "refhost/store/sqlite/lock_holders.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

namespace cuopr::refhost {
namespace {

// The bytes that SQLite locks in a database file (rollback journal mode) and in the -shm file
// of a database in WAL mode.
constexpr long long kPendingByte = 0x40000000;
constexpr long long kReservedByte = kPendingByte + 1;
constexpr long long kSharedFirst = kPendingByte + 2;
constexpr long long kSharedLast = kSharedFirst + 510 - 1;
constexpr long long kWalWriteLock = 120;
constexpr long long kWalCheckpointLock = 121;
constexpr long long kWalRecoverLock = 122;
constexpr long long kWalReadFirst = 123;
constexpr long long kWalReadLast = 127;

struct FileId {
  bool known = false;
  std::string text;  // as /proc/locks writes it: major:minor:inode, in hex for the device
};

FileId file_id(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return {true, text};
}

bool covers(long long first, long long last, long long byte) { return first <= byte && byte <= last; }

// What SQLite takes a lock on these bytes for; empty for a lock that keeps no one waiting.
const char* kind_in_database(bool write, long long first, long long last) {
  if (write && covers(first, last, kReservedByte)) return "a write transaction";
  if (write && (covers(first, last, kPendingByte) || (first <= kSharedLast && last >= kSharedFirst)))
    return "a commit being written";
  if (!write && first <= kSharedLast && last >= kSharedFirst) return "a read transaction";
  return "";
}

const char* kind_in_shm(bool write, long long first, long long last) {
  if (!write) return first <= kWalReadLast && last >= kWalReadFirst ? "a read transaction" : "";
  if (covers(first, last, kWalWriteLock)) return "a write transaction";
  if (covers(first, last, kWalCheckpointLock)) return "a checkpoint";
  if (covers(first, last, kWalRecoverLock)) return "a recovery of the WAL";
  return "";
}

// A read transaction is the weakest; a commit being written the strongest.
int strength(const char* kind) {
  constexpr const char* kOrder[] = {"a read transaction", "a recovery of the WAL", "a checkpoint",
                                    "a write transaction", "a commit being written"};
  for (std::size_t i = 0; i < std::size(kOrder); ++i)
    if (std::string_view(kind) == kOrder[i]) return static_cast<int>(i);
  return -1;
}

}  // namespace

std::string lock_holders(const DatabaseFiles& files) {
  const FileId database = file_id(files.database), shm = file_id(files.shm);
  if (!database.known) return {};
  std::ifstream locks("/proc/locks");
  const std::string own_pid = std::to_string(getpid());
  struct Holder {
    std::string who;
    const char* kind;
  };
  std::vector<Holder> holders;
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, type, mode, access, pid, id, first_text, last_text;
    fields >> number >> type;
    if (type == "->") continue;  // a lock being waited for, not held
    fields >> mode >> access >> pid >> id >> first_text >> last_text;
    if (!fields || (type != "POSIX" && type != "OFDLCK") || pid == own_pid) continue;
    const bool in_database = id == database.text, in_shm = shm.known && id == shm.text;
    if (!in_database && !in_shm) continue;
    long long first = 0, last = 0;
    try {
      first = std::stoll(first_text);
      last = last_text == "EOF" ? (1LL << 62) : std::stoll(last_text);
    } catch (const std::exception&) {
      continue;
    }
    const bool write = access == "WRITE";
    // In WAL mode every connection holds a read lock on the database file itself; the locks
    // that make others wait are in the -shm file.
    const char* kind =
        in_shm ? kind_in_shm(write, first, last) : (shm.known && !write ? "" : kind_in_database(write, first, last));
    if (*kind == '\0') continue;
    // A process holds a read lock beside its write lock: it is named once, by the stronger.
    const std::string who = pid == "-1" ? std::string("another program") : "process " + pid;
    auto same = holders.begin();
    while (same != holders.end() && (same->who != who || pid == "-1")) ++same;
    if (same == holders.end())
      holders.push_back({who, kind});
    else if (strength(kind) > strength(same->kind))
      same->kind = kind;
  }
  constexpr std::size_t kMostNamed = 4;
  std::string text;
  for (std::size_t i = 0; i < holders.size() && i < kMostNamed; ++i)
    text += (i == 0 ? "" : ", ") + holders[i].who + " (" + holders[i].kind + ")";
  if (holders.size() > kMostNamed) text += " and " + std::to_string(holders.size() - kMostNamed) + " more";
  return text;
}

}  // namespace cuopr::refhost
