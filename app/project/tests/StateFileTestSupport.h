#pragma once

// Test support of the state file and project folder tests.
//
// ReadOnlyFolder makes a folder read-only for the calling thread. chmod
// alone does not stop root, so a root test thread also takes an unprivileged
// file-system user id (setfsuid acts on the calling thread only) until the
// guard goes; the folders above it are opened for traversal meanwhile.
#include <dirent.h>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "TsBase/Util/Path.h"

namespace Util {
inline void PrintTo(const FilePath& path, std::ostream* out) { *out << path.GetPathString().CStr(); }
inline void PrintTo(const FolderPath& path, std::ostream* out) { *out << path.GetPathString().CStr(); }
}  // namespace Util

namespace ProjectTest {

class ReadOnlyFolder {
 public:
  // traverse: folders between "/" and the folder that an unprivileged user
  // must be able to enter (the test's own temporary folder).
  ReadOnlyFolder(const std::string& folder, const std::vector<std::string>& traverse) : folder_(folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) mode_ = st.st_mode & 07777;
    ::chmod(folder.c_str(), 0555);
    if (::geteuid() == 0) {
      for (const std::string& t : traverse) {
        struct stat ts {};
        if (::stat(t.c_str(), &ts) != 0) continue;
        opened_.push_back({t, ts.st_mode & 07777});
        ::chmod(t.c_str(), (ts.st_mode & 07777) | 0555);
      }
      ::setfsuid(65534);
      dropped_ = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == 65534;
    } else {
      dropped_ = true;
    }
  }
  ~ReadOnlyFolder() {
    if (::geteuid() == 0) ::setfsuid(0);
    for (const auto& o : opened_) ::chmod(o.first.c_str(), o.second);
    ::chmod(folder_.c_str(), mode_);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  // False when the thread could not give up its privilege: the folder is
  // then writable after all and the test cannot run.
  bool isReadOnly() const {
    if (!dropped_) return false;
    const std::string probe = folder_ + "/.probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return true;
    ::close(fd);
    ::unlink(probe.c_str());
    return false;
  }

 private:
  std::string folder_;
  mode_t mode_ = 0755;
  std::vector<std::pair<std::string, mode_t>> opened_;
  bool dropped_ = false;
};

// The names in a folder, one level.
inline std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

}  // namespace ProjectTest
