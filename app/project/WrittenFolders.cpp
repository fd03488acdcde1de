#include "app/project/WrittenFolders.h"

#include <dirent.h>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "TsBase/Util/Dir.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/SafeFileWrite.h"

namespace TavroApp {

namespace {

const char* const kNotePrefix = "run-";

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || text.size() > (1u << 20)) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

WrittenFolders::WrittenFolders(std::string notes) : notes_(std::move(notes)) {}

WrittenFolders::~WrittenFolders() {
  if (fd_ >= 0) ::close(fd_);
}

bool WrittenFolders::note(const Util::FolderPath& folder) {
  const std::string text = folder.GetPathString().StdString();
  if (text.empty() || notes_.empty() || text.find('\n') != std::string::npos) return false;
  if (noted_.count(text)) return true;
  if (fd_ < 0) {
    try {
      Util::Dir(Util::FolderPath(String((notes_ + "/").c_str()))).Create(true, 0700);
    } catch (const Util::Exception::FileIO&) {
      return false;
    }
    // A sweep may take a note between its making and its lock: one that
    // went meanwhile is made again.
    for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
      std::string path = notes_ + "/" + kNotePrefix + "XXXXXX";
      const int fd = ::mkostemp(&path[0], O_CLOEXEC | O_APPEND);
      if (fd < 0) return false;
      struct stat made {};
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &made) == 0 && made.st_nlink > 0) {
        fd_ = fd;
        path_ = path;
      } else {
        ::close(fd);
      }
    }
    if (fd_ < 0) return false;
  }
  const std::string line = text + "\n";
  if (!Util::SafeFileWrite::WriteAll(fd_, line.data(), line.size())) return false;
  noted_.insert(text);
  return true;
}

unsigned WrittenFolders::sweep(const std::string& notes,
                               const std::function<unsigned(const Util::FolderPath&)>& sweep) {
  if (notes.empty()) return 0;
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(notes.c_str())) {
    while (const struct dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.compare(0, std::strlen(kNotePrefix), kNotePrefix) == 0) names.push_back(name);
    }
    ::closedir(dir);
  }
  unsigned removed = 0;
  for (const std::string& name : names) {
    const std::string path = notes + "/" + name;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // A running program holds its own note.
    struct stat st {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      continue;
    }
    const std::string text = readAll(fd);
    std::string kept;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string folder = text.substr(at, end - at);
      at = end + 1;
      if (folder.empty() || folder[0] != '/') continue;
      if (!isFolder(folder)) {
        kept += folder + "\n";
        continue;
      }
      if (sweep) removed += sweep(Util::FolderPath(String(folder.c_str())));
    }
    if (kept.empty()) {
      ::unlink(path.c_str());
    } else if (kept != text) {
      if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0 ||
          !Util::SafeFileWrite::WriteAll(fd, kept.data(), kept.size()))
        ::unlink(path.c_str());
    }
    ::close(fd);
  }
  return removed;
}

}  // namespace TavroApp
