#include "refhost/outputs/output_clash.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "refhost/outputs/link_target.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {
namespace {

// A file that is there, or the place in a folder where one would be made.
struct FileIdentity {
  bool exists = false;
  bool replaceable = false;  // a regular file, or none yet: what a rename would replace
  dev_t device = 0;
  ino_t inode = 0;   // of the file, or of its folder
  std::string name;  // in the folder, for a file that is not there
};

bool same(const FileIdentity& a, const FileIdentity& b) {
  return a.exists == b.exists && a.device == b.device && a.inode == b.inode && (a.exists || a.name == b.name);
}

std::optional<FileIdentity> identity_of_stat(const struct stat& info) {
  FileIdentity id;
  id.exists = true;
  id.replaceable = S_ISREG(info.st_mode);
  id.device = info.st_dev;
  id.inode = info.st_ino;
  return id;
}

std::optional<FileIdentity> identity_of_descriptor(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return std::nullopt;
  return identity_of_stat(info);
}

// The folder that a name is in, links followed, and the name in it.
struct Place {
  bool known = false;
  dev_t device = 0;
  ino_t folder = 0;
  std::string name;
};

// The folder part of a path: "." for a name without one.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

Place place_of(const std::string& path) {
  const std::string target = link_target(path);
  const std::size_t slash = target.rfind('/');
  struct stat info {};
  if (stat(folder_of(target).c_str(), &info) != 0) return {};
  return {true, info.st_dev, info.st_ino, slash == std::string::npos ? target : target.substr(slash + 1)};
}

std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) return identity_of_stat(info);
  const Place place = place_of(path);
  if (!place.known) return std::nullopt;  // no folder: the output fails by itself
  FileIdentity id;
  id.replaceable = true;
  id.device = place.device;
  id.inode = place.folder;
  id.name = place.name;
  return id;
}

// The companion pages of the report that are there now, as paths.
std::vector<std::string> report_pages_there(const OutputNames& n) {
  const std::string& report = n.report;
  std::vector<std::string> pages;
  const std::string folder = folder_of(report);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return pages;
  while (const dirent* entry = readdir(dir))
    if (n.is_report_page(report, entry->d_name)) pages.push_back(folder + "/" + entry->d_name);
  closedir(dir);
  return pages;
}

struct DatabaseFile {
  std::string shown;
  FileIdentity id;
};

// The database's files as messages name them, and their paths: the database and the files
// that SQLite keeps beside it, by the name given, by the name that its links lead to, and as
// the engine itself names them (beside the file it opens, every link of the path followed).
// A database on a server is no file here.
std::vector<std::pair<std::string, std::string>> database_names(const std::string& db) {
  std::vector<std::pair<std::string, std::string>> names;
  for (const std::string& name : {db, link_target(db)})
    for (const std::string& ending : location_file_endings(db))
      names.emplace_back(ending.empty() ? "the database " + db : "the database's " + name + ending, name + ending);
  for (const std::string& path : location_engine_files(db)) names.emplace_back("the database's " + path, path);
  return names;
}

std::vector<DatabaseFile> database_files(const std::string& db) {
  std::vector<DatabaseFile> files;
  for (const auto& [shown, path] : database_names(db))
    if (const auto id = identity_of(path)) files.push_back({shown, *id});
  return files;
}

}  // namespace

std::optional<std::string> output_clash(const OutputNames& n) {
  struct Output {
    std::string shown;
    FileIdentity id;
  };
  std::vector<Output> outputs;
  auto add = [&](const std::string& option, const std::string& path) {
    if (path.empty()) return;
    if (const auto id = identity_of(path)) outputs.push_back({option + " " + path, *id});
  };
  add("--out", n.out);
  add("--trace", n.trace);
  add("--clipboard", n.clipboard);
  add("--explain", n.explain);
  add("--report", n.report);
  const auto db_files = database_files(n.db);
  if (const auto id = identity_of_descriptor(STDOUT_FILENO)) {
    for (const auto& file : db_files)
      if (same(*id, file.id)) return "standard output is " + file.shown;
    if (n.out.empty() && n.standard_output_used) outputs.push_back({"standard output (the rows)", *id});
  }
  const std::size_t named_outputs = outputs.size();
  if (!n.report.empty()) {
    // A file that is, or would be, named as a companion page of the report.
    const Place pages = place_of(n.report);
    std::vector<std::pair<std::string, std::string>> others;  // how messages name it, its path
    for (const auto& [option, path] : {std::pair{"--out", n.out}, {"--trace", n.trace}, {"--clipboard", n.clipboard}})
      if (!path.empty()) others.emplace_back(std::string(option) + " " + path, path);
    for (auto& name : database_names(n.db)) others.push_back(std::move(name));
    for (const auto& [shown, path] : others) {
      const Place p = place_of(path);
      if (pages.known && p.known && p.device == pages.device && p.folder == pages.folder &&
          n.is_report_page(n.report, p.name))
        return shown + " has the name of a companion page of --report " + n.report;
    }
    for (const auto& page : report_pages_there(n))
      if (const auto id = identity_of(page)) outputs.push_back({"the report's companion page " + page, *id});
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (const auto& file : db_files)
      if (same(outputs[i].id, file.id)) return outputs[i].shown + " is " + file.shown;
    for (std::size_t j = 0; j < std::min(i, named_outputs); ++j)
      if (outputs[i].id.replaceable && same(outputs[i].id, outputs[j].id))
        return outputs[j].shown + " and " + outputs[i].shown + " are the same file";
  }
  return std::nullopt;
}

bool standard_error_is_the_database(const std::string& db) {
  const auto id = identity_of_descriptor(STDERR_FILENO);
  if (!id) return false;
  for (const auto& file : database_files(db))
    if (same(*id, file.id)) return true;
  return false;
}

}  // namespace cuopr::refhost
