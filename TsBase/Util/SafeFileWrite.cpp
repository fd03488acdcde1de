#include "TsBase/Util/SafeFileWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "TsBase/Util/FileFaults.h"

namespace Util {
namespace SafeFileWrite {

bool WriteAll(int fd, const void* data, size_t size) {
  if (const int fault = FileFaults::ForDescriptor(fd)) {
    errno = fault;
    return false;
  }
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

namespace {

// Syncs and closes the written temporary file and renames it over path; the
// temporary file goes on failure.
bool Commit(int fd, const std::string& temp, const std::string& path, bool ok) {
  int error = ok ? 0 : errno;
  ok = ok && ::fsync(fd) == 0;
  if (!ok && error == 0) error = errno;
  ok = ::close(fd) == 0 && ok;
  if (!ok && error == 0) error = errno;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok && error == 0) error = errno;
  if (!ok) {
    ::unlink(temp.c_str());
    errno = error;
  }
  return ok;
}

// The bytes through the fixed temporary name path + ".tmp~".
bool WriteRaw(const FilePath& path, const void* data, size_t size) {
  const std::string target = path.GetPathString().StdString();
  if (target.empty()) return false;
  const std::string temp = target + ".tmp~";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  return Commit(fd, temp, target, WriteAll(fd, data, size));
}

}  // namespace

std::string FollowLinks(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (at.empty() || ::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : 255) + 2);
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    // A link that changed meanwhile is read again.
    if (n < 0 || size_t(n) >= target.size()) {
      if (n < 0) return at;
      continue;
    }
    const std::string next(target.data(), size_t(n));
    if (next.empty()) return at;
    const size_t slash = at.rfind('/');
    at = next[0] == '/' || slash == std::string::npos ? next : at.substr(0, slash + 1) + next;
  }
  errno = ELOOP;
  return std::string();
}

bool WriteThrough(const std::string& linkedPath, const std::function<bool(int fd)>& fill, mode_t newMode) {
  if (linkedPath.empty() || linkedPath.back() == '/') return false;
  // The file a link names is the one replaced: a rename over the link
  // itself would put a file in its place and leave its target as it was.
  const std::string path = FollowLinks(linkedPath);
  if (path.empty() || path.back() == '/') return false;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = (slash == std::string::npos ? std::string() : folder) + "." + name + ".XXXXXX";
  // Held locked until it has its name: a sweep of the folder takes only a
  // temporary no running writer holds.
  const int fd = MakeHeld(temp);
  if (fd < 0) return false;
  // The lock outlives the descriptor that Commit closes before the rename.
  const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  struct Unlock {
    int fd;
    ~Unlock() {
      if (fd >= 0) ::close(fd);
    }
  } unlock{lock};

  bool ok = false;
  errno = 0;
  try {
    ok = fill && fill(fd);
  } catch (...) {
    ok = false;
  }
  // A fill that gave up without a system error is reported as an I/O error.
  if (!ok && errno == 0) errno = EIO;
  // The fill's failure is what is told: looking up the old file's mode must
  // not put its own error number (a new file's ENOENT) in its place.
  const int fillError = errno;
  struct stat old {};
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : newMode;
  if (!ok) errno = fillError;
  ok = ok && ::fchmod(fd, mode) == 0;
  if (!Commit(fd, temp, path, ok)) return false;
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

unsigned RemoveAbandoned(const std::string& linkedPath) {
  const std::string path = FollowLinks(linkedPath);
  if (path.empty() || path.back() == '/') return 0;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return RemoveUnheldFiles(folder, [&name](const std::string& entry) { return TemporaryTarget(entry) == name; });
}

std::string TemporaryTarget(const std::string& name) {
  // "." + target + "." + the six characters mkstemp put in place.
  const size_t n = name.size();
  if (n < 9 || name[0] != '.' || name[n - 7] != '.') return std::string();
  return name.substr(1, n - 8);
}

int MakeHeld(std::string& path, int flags) {
  const std::string pattern = path;
  for (int attempt = 0; attempt < 8; ++attempt) {
    path = pattern;
    const int fd = ::mkostemp(&path[0], flags | O_CLOEXEC);
    if (fd < 0) return -1;
    FileFaults::NoteMade(path);
    // A sweep that found the file first holds it, or took it already.
    struct stat made {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &made) == 0 && made.st_nlink > 0) return fd;
    ::close(fd);
  }
  path = pattern;
  errno = EAGAIN;
  return -1;
}

unsigned RemoveUnheldFiles(const std::string& folder, const std::function<bool(const std::string& name)>& matches) {
  if (folder.empty()) return 0;
  const std::string base = folder.back() == '/' ? folder : folder + "/";
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(base.c_str())) {
    while (const struct dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != ".." && matches(name)) names.push_back(name);
    }
    ::closedir(dir);
  }
  unsigned removed = 0;
  for (const std::string& name : names) {
    const std::string path = base + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  return removed;
}

bool WriteBytes(const FilePath& path, const std::vector<uint8_t>& bytes) {
  return WriteRaw(path, bytes.data(), bytes.size());
}

bool WriteText(const FilePath& path, const std::string& text) { return WriteRaw(path, text.data(), text.size()); }

namespace {

// A copy of path at kept, made only where nothing is (O_EXCL).
bool copyTo(const std::string& path, const std::string& kept) {
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  const int out = ::fstat(in, &st) == 0
                      ? ::open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777)
                      : -1;
  if (out < 0) {
    const int error = errno;
    ::close(in);
    errno = error;
    return false;
  }
  char buffer[65536];
  bool copied = true;
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      copied = n == 0;
      break;
    }
    if (!WriteAll(out, buffer, static_cast<size_t>(n))) {
      copied = false;
      break;
    }
  }
  ::close(in);
  if (::close(out) != 0) copied = false;
  if (!copied) {
    ::unlink(kept.c_str());
    errno = EIO;
  }
  return copied;
}

// Whether the two files hold the same bytes; false when either cannot be read.
bool sameContent(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size) return false;
  const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
  const int fb = fa < 0 ? -1 : ::open(b.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  bool same = fa >= 0 && fb >= 0;
  char ba[16384], bb[16384];
  while (same) {
    const ssize_t na = ::read(fa, ba, sizeof ba);
    if (na < 0 && errno == EINTR) continue;
    if (na <= 0) {
      same = na == 0;
      break;
    }
    size_t got = 0;
    while (got < size_t(na)) {
      const ssize_t nb = ::read(fb, bb + got, size_t(na) - got);
      if (nb < 0 && errno == EINTR) continue;
      if (nb <= 0) break;
      got += size_t(nb);
    }
    same = got == size_t(na) && std::memcmp(ba, bb, got) == 0;
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  return same;
}

// A copy kept earlier beside path ("<stem>.damaged-...<ext>") that holds
// what path holds; empty when there is none.
std::string keptCopyOf(const std::string& path, const std::string& stem, const std::string& extension) {
  const size_t slash = stem.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : stem.substr(0, slash);
  const std::string prefix = (slash == std::string::npos ? stem : stem.substr(slash + 1)) + ".damaged-";
  DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
  if (!dir) return std::string();
  std::vector<std::string> names;
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() >= prefix.size() + extension.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
      names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string kept = (slash == std::string::npos ? std::string() : folder + "/") + name;
    if (sameContent(path, kept)) return kept;
  }
  return std::string();
}

}  // namespace

std::string KeepDamaged(const std::string& linkedPath, bool copy) {
  // Through a link the file it names is kept, beside itself: moving the link
  // instead would leave the next write a plain file in its place.
  const std::string path = FollowLinks(linkedPath);
  if (path.empty()) return std::string();
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string stem = path;
  const size_t slash = stem.rfind('/');
  const size_t dot = stem.rfind('.');
  std::string extension;
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    extension = stem.substr(dot);
    stem.erase(dot);
  }
  // The same damage is kept once, however often the file is found so.
  const std::string earlier = keptCopyOf(path, stem, extension);
  if (!earlier.empty()) {
    if (!copy) ::unlink(path.c_str());
    return earlier;
  }
  for (int n = 0; n < 1000; ++n) {
    const std::string kept = stem + ".damaged-" + stamp + (n ? "-" + std::to_string(n) : std::string()) + extension;
    // Neither link() nor an exclusive create replaces a file that is there.
    if (copy ? copyTo(path, kept) : ::link(path.c_str(), kept.c_str()) == 0) {
      if (!copy) ::unlink(path.c_str());
      return kept;
    }
    if (errno != EEXIST) break;
  }
  return std::string();
}

}  // namespace SafeFileWrite
}  // namespace Util
