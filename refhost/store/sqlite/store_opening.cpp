#include "refhost/store/sqlite/store_opening.h"

#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "refhost/store/sqlite/database_files.h"

namespace cuopr::refhost {
namespace {

namespace fs = std::filesystem;

// The first bytes of a journal whose commit has not ended; a journal that is done is removed,
// cut to nothing or has its header zeroed, as its journal mode says.
constexpr std::array<unsigned char, 8> kJournalMagic = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

bool journal_holds_a_commit(const std::string& journal) {
  std::ifstream in(journal, std::ios::binary);
  std::array<char, kJournalMagic.size()> head{};
  if (!in.read(head.data(), head.size())) return false;
  return std::memcmp(head.data(), kJournalMagic.data(), head.size()) == 0;
}

}  // namespace

std::vector<std::string> roll_back_cut_off_commit(const std::string& path, const LockWait& wait) {
  // Beside the file that SQLite opens, which for a link is beside the link's target.
  const DatabaseFiles files = database_files(path);
  const std::string& journal = files.journal;
  if (!journal_holds_a_commit(journal)) return {};
  // A journal whose writer is still at work is not hot: SQLite leaves it alone, and the read
  // below waits for that writer like any other.
  try {
    Database writable(path, false, false, wait);
    if (sqlite3_db_readonly(writable.handle(), "main") == 1)
      throw std::runtime_error("the file may not be written by this user");
    writable.exec("SELECT count(*) FROM sqlite_master");
  } catch (const StoreLocked&) {
    throw;
  } catch (const StoreGaveUp&) {
    throw;
  } catch (const std::exception& e) {
    throw StoreUnopenable(
        path + " has the journal of a commit that was cut off (" + journal +
        "), which must be rolled back before the database can be read; that takes write access to " + files.database +
        " and its folder " + files.folder + ", and this run has none (" + e.what() +
        "). Run cuopr-host liquidate once as a user who may write there (with or without --commit, it rolls "
        "the journal back), or open the database read-write with the sqlite3 shell: sqlite3 " +
        path +
        " 'PRAGMA schema_version'. Do not delete the journal: it holds the only copy of the pages that the "
        "cut-off commit overwrote");
  }
  if (journal_holds_a_commit(journal)) return {};
  return {"rolled back a commit that was cut off (" + journal +
          "): the database is as it was before that commit began"};
}

void explain_unreadable(const std::string& path, int code, const std::exception& failure) {
  const DatabaseFiles files = database_files(path);
  const std::string& folder = files.folder;
  std::error_code ignored;
  if ((code == SQLITE_READONLY || code == SQLITE_CANTOPEN) && !fs::exists(files.shm, ignored) &&
      access(folder.c_str(), W_OK) != 0)
    throw StoreUnopenable(
        "cannot read " + path + " (" + failure.what() + "): a database in WAL mode needs " + files.shm +
        " beside it, which is not there, and SQLite cannot make it because this run may not write to the "
        "folder " +
        folder + ". Let this user write to " + folder +
        ", or have a user who may write there take the database out of WAL mode: sqlite3 " + path +
        " 'PRAGMA journal_mode=DELETE' (its data stay as they are)");
}

}  // namespace cuopr::refhost
