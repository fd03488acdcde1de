#include "TsBase/Util/Dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "TsBase/Util/FileFaults.h"

namespace Util {

namespace {

const char* const kSource = "TsBase/Util/Dir_posix";

#define TS_DIR_THROW(...) throw Exception::FileIO(__VA_ARGS__).At(String(kSource), __LINE__)

using Kind = Exception::FileIO::Kind;

std::string WithoutTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool StatFollowing(const std::string& text, struct stat& st) {
  return ::stat(WithoutTrailingSlashes(text).c_str(), &st) == 0;
}

bool FolderExists(const std::string& text) {
  if (text.empty()) return false;
  if (::access(text.c_str(), F_OK) != 0) return false;
  struct stat st;
  return StatFollowing(text, st) && S_ISDIR(st.st_mode);
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool Matches(const std::string& lowerName, const std::string& prefix, const std::string& suffix) {
  return lowerName.size() >= prefix.size() && lowerName.size() >= suffix.size() &&
         lowerName.compare(0, prefix.size(), prefix) == 0 &&
         lowerName.compare(lowerName.size() - suffix.size(), suffix.size(), suffix) == 0;
}

enum class Listing { Files, AllEntries, Folders };

// Lists the entries of folderText matching pattern; fullPath builds the
// path whose status decides what an entry is.
template <typename FullPath>
void List(const std::string& folderText, std::vector<String>& names, const String& pattern, Listing what,
          FullPath fullPath) {
  std::string p = pattern.IsEmpty() ? std::string("*") : pattern.StdString();
  size_t star = p.find('*');
  std::string prefix = Lower(star == std::string::npos ? p : p.substr(0, star));
  std::string suffix = Lower(star == std::string::npos ? std::string() : p.substr(star + 1));

  DIR* dir = ::opendir(folderText.c_str());
  if (!dir) return;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.empty() || name == "." || name == "..") continue;
    if (!Matches(Lower(name), prefix, suffix)) continue;
    struct stat st;
    if (!StatFollowing(fullPath(name), st)) continue;
    bool regular = S_ISREG(st.st_mode);
    bool keep = what == Listing::AllEntries || (what == Listing::Files ? regular : !regular);
    if (keep) names.push_back(String(name));
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
}

// Identity of a folder, to visit each folder of a tree once even when
// symbolic links lead back into it.
bool Visit(const std::string& folderText, std::set<std::pair<dev_t, ino_t>>& visited) {
  struct stat st;
  if (!StatFollowing(folderText, st)) return false;
  return visited.insert(std::make_pair(st.st_dev, st.st_ino)).second;
}

FilePath FindFileIn(const String& name, const std::string& folderText, bool recursive, uint32_t& counter,
                    uint32_t limit, std::set<std::pair<dev_t, ino_t>>& visited) {
  if (!Visit(folderText, visited)) return FilePath();
  String extension = FilePath(name, false).GetExtension();
  // A name without extension is its own pattern: "*." would miss it.
  String pattern = extension.IsEmpty() ? name : String("*.") + extension;
  std::vector<String> files;
  Dir::GetFileNames(String(folderText), files, pattern, false, false);
  for (const String& file : files) {
    if (file == name) return FilePath(String(folderText + "/") + file, false);
    if (++counter > limit) return FilePath();
  }
  if (!recursive) return FilePath();
  std::vector<String> folders;
  Dir::GetFolderNames(String(folderText), folders, String(), false);
  for (const String& folder : folders) {
    FilePath found = FindFileIn(name, folderText + "/" + folder.StdString(), true, counter, limit, visited);
    if (!found.IsEmpty()) return found;
    if (counter > limit) return FilePath();
  }
  return FilePath();
}

FilePath FindExtensionIn(const String& pattern, const FolderPath& folder, bool recursive, uint32_t& counter,
                         uint32_t limit, std::set<std::pair<dev_t, ino_t>>& visited) {
  std::string text = folder.GetPathString().StdString();
  if (!Visit(text, visited)) return FilePath();
  std::vector<String> files;
  Dir::GetFileNames(String(text), files, pattern, false, false);
  if (!files.empty()) return folder.GetFilePath(files.front());
  ++counter;
  if (!recursive) return FilePath();
  std::vector<String> folders;
  Dir::GetFolderNames(String(text), folders, String(), false);
  for (const String& sub : folders) {
    FilePath found = FindExtensionIn(pattern, FolderPath(folder.GetRawString() + "/" + sub, false), true, counter,
                                     limit, visited);
    if (!found.IsEmpty()) return found;
    if (counter > limit) return FilePath();
  }
  return FilePath();
}

// Records the icon in the folder's ".directory" entry, keeping its other lines.
void WriteIconEntry(const std::string& folderText, const std::string& icon) {
  std::string path = WithoutTrailingSlashes(folderText) + "/.directory";
  std::string old;
  int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in >= 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(in, buffer, sizeof buffer)) > 0 && old.size() < (1u << 20)) old.append(buffer, static_cast<size_t>(n));
    ::close(in);
  }
  std::vector<std::string> lines;
  for (size_t at = 0; at < old.size();) {
    size_t end = old.find('\n', at);
    if (end == std::string::npos) end = old.size();
    lines.push_back(old.substr(at, end - at));
    at = end + 1;
  }
  bool inEntry = false, placed = false;
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (!line.empty() && line[0] == '[') {
      if (inEntry && !placed) {
        out.push_back("Icon=" + icon);
        placed = true;
      }
      inEntry = line == "[Desktop Entry]";
    } else if (inEntry && line.compare(0, 5, "Icon=") == 0) {
      if (!placed) out.push_back("Icon=" + icon);
      placed = true;
      continue;
    }
    out.push_back(line);
  }
  if (!placed) {
    if (!inEntry) out.push_back("[Desktop Entry]");
    out.push_back("Icon=" + icon);
  }
  std::string text;
  for (const std::string& line : out) text += line + "\n";
  std::string temp = path + ".new";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (::close(fd) != 0) ok = false;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) ::unlink(temp.c_str());
}

}  // namespace

bool Dir::Exists() const {
  if (folder_.IsEmpty()) return false;
  return FolderExists(folder_.GetPathString().StdString());
}

String Dir::DescribeCreateError(int error) {
  switch (error) {
    case EROFS: return String("the folder is on a read-only disk");
    case ENOSPC: return String("the disk is full");
    case EDQUOT: return String("the disk quota is used up");
    case EACCES:
    case EPERM: return String("permission to create it is denied");
    case ENOENT: return String("a folder above it is missing");
    case ENOTDIR: return String("a file stands where a folder above it should be");
    case ENAMETOOLONG: return String("its name is too long");
    case EMLINK: return String("the folder above it holds too many folders");
    case ELOOP: return String("the links above it go round in a loop");
    case 0: return String("the system gave no reason");
    default: return String(std::strerror(error));
  }
}

namespace {

// mkdir, or the failure the folder fault seam gives for the path; -1 with
// errno set on failure.
int MakeFolder(const std::string& path, mode_t mode) {
  if (const int fault = FileFaults::ForFolder(path)) {
    // As the system answers: what is there already stays, and a folder
    // whose parent is missing finds that first.
    const size_t slash = path.find_last_of('/');
    const std::string parent = slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
    errno = ::access(path.c_str(), F_OK) == 0 ? EEXIST : !FolderExists(parent) ? ENOENT : fault;
    return -1;
  }
  return ::mkdir(path.c_str(), mode);
}

}  // namespace

bool Dir::Create(bool recursive, mode_t mode) {
  const std::string text = folder_.GetPathString().StdString();
  if (!recursive) {
    int result = MakeFolder(WithoutTrailingSlashes(text), mode);
    if (result == 0) return true;
    int error = errno;
    if (error == EEXIST) return false;
    TS_DIR_THROW(DescribeCreateError(error), folder_, Kind::WriteError, error);
  }
  size_t start;
  if (text.compare(0, 1, "/") == 0)
    start = 1;
  else if (text.compare(0, 2, "~/") == 0)
    start = 2;
  else
    TS_DIR_THROW(String("Create() called on invalid path"), folder_, Kind::WriteError, 0);
  int result = 0;
  for (size_t at = text.find('/', start); at != std::string::npos; at = text.find('/', at + 1)) {
    std::string prefix = text.substr(0, at);
    if (FolderExists(prefix)) continue;
    int made = MakeFolder(prefix, mode);
    if (made == 0) {
      result = 0;
    } else if (errno == EEXIST) {
      result = -1;
    } else {
      int error = errno;
      TS_DIR_THROW(DescribeCreateError(error), FolderPath(String((prefix + "/").c_str())), Kind::WriteError, error);
    }
  }
  return result == 0;
}

void Dir::Remove() {
  if (!Exists()) return;
  if (::rmdir(folder_.GetPathString().CStr()) != 0) {
    int error = errno;
    TS_DIR_THROW(String("rmdir() failed"), folder_, Kind::RemoveError, error);
  }
}

void Dir::Rename(const FolderPath& to) {
  std::string from = WithoutTrailingSlashes(folder_.GetPathString().StdString());
  std::string target = WithoutTrailingSlashes(to.GetPathString().StdString());
  if (::rename(from.c_str(), target.c_str()) != 0) {
    int error = errno;
    TS_DIR_THROW(String("rename() failed"), folder_, Kind::RenameError, error);
  }
  folder_ = to;
}

void Dir::SetTimes(const FileTimes& times) {
  struct timeval tv[2];
  tv[0].tv_sec = times.accessTime;
  tv[0].tv_usec = 0;
  tv[1].tv_sec = times.modificationTime;
  tv[1].tv_usec = 0;
  if (::utimes(folder_.GetPathString().CStr(), tv) != 0)
    TS_DIR_THROW(String("Error setting folder time"), folder_, Kind::UnexpectedError, 0);
}

void Dir::GetTimes(FileTimes& times) const {
  struct stat st;
  if (::stat(folder_.GetPathString().CStr(), &st) != 0)
    TS_DIR_THROW(String("Error getting folder time"), folder_, Kind::UnexpectedError, 0);
  times.accessTime = static_cast<int32_t>(st.st_atime);
  times.modificationTime = static_cast<int32_t>(st.st_mtime);
}

bool Dir::GetFreeSpace(uint64_t& bytes) const {
  struct statfs st;
  if (::statfs(folder_.GetPathString().CStr(), &st) != 0) return false;
  bytes = static_cast<uint64_t>(st.f_bsize) * static_cast<uint64_t>(st.f_bavail);
  return true;
}

void Dir::GetFileNames(std::vector<String>& names, const String& pattern, bool append, bool includeAll) const {
  if (!append) names.clear();
  if (!Exists()) return;
  const FolderPath folder = folder_;
  List(folder_.GetPathString().StdString(), names, pattern, includeAll ? Listing::AllEntries : Listing::Files,
       [&](const std::string& name) { return folder.GetFilePath(String(name)).GetPathString().StdString(); });
}

void Dir::GetFolderNames(std::vector<String>& names, const String& pattern, bool append) const {
  if (!append) names.clear();
  if (!Exists()) return;
  const FolderPath folder = folder_;
  List(folder_.GetPathString().StdString(), names, pattern, Listing::Folders,
       [&](const std::string& name) { return folder.GetFilePath(String(name)).GetPathString().StdString(); });
}

void Dir::GetFileNames(const String& folder, std::vector<String>& names, const String& pattern, bool append,
                       bool includeAll) {
  if (!append) names.clear();
  const std::string text = folder.StdString();
  List(text, names, pattern, includeAll ? Listing::AllEntries : Listing::Files,
       [&](const std::string& name) { return text + "/" + name; });
}

void Dir::GetFolderNames(const String& folder, std::vector<String>& names, const String& pattern, bool append) {
  if (!append) names.clear();
  const std::string text = folder.StdString();
  List(text, names, pattern, Listing::Folders, [&](const std::string& name) { return text + "/" + name; });
}

FilePath Dir::FindFile(const String& name, const String& folder, bool recursive, uint32_t& counter,
                       checked_value<uint32_t> limit) {
  std::set<std::pair<dev_t, ino_t>> visited;
  return FindFileIn(name, folder.StdString(), recursive, counter, limit.value_or(5000), visited);
}

FilePath Dir::FindFileWithExtension(const String& extension, const FolderPath& folder, bool recursive,
                                    checked_value<uint32_t> limit) {
  String pattern = String("*") + (extension.StartsWith('.') ? String() : String(".")) + extension;
  uint32_t counter = 0;
  std::set<std::pair<dev_t, ino_t>> visited;
  return FindExtensionIn(pattern, folder, recursive, counter, limit.value_or(5000), visited);
}

FolderPath Dir::CreateUnique(const FolderPath& wanted, int32_t maxTries, bool randomSuffix, String* failureReason,
                             mode_t mode) {
  if (failureReason) *failureReason = String();
  if (wanted.IsRoot()) {
    if (failureReason) *failureReason = String("No folder name given");
    return FolderPath();
  }
  const FolderPath parent = wanted.GetParentFolder();
  const FilePath asFile(wanted.GetPathString(), false);
  const String base = asFile.GetFileNameWithoutExtension();
  const String extension = asFile.GetExtension();
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> next(0, 32767);

  const int32_t tries = std::min(std::max(maxTries, 1), kMaxUniqueAttempts);
  for (int32_t i = 0; i < tries; ++i) {
    String suffix;
    if (i > 0) {
      if (randomSuffix)
        suffix = String("%1").Arg(next(random) % 65535, 16).ToUpper();
      else
        suffix = String(" %1").Arg(i + 1);
    }
    // Joined directly: a '%' in the name must not be read as a placeholder.
    String name = base + suffix + (extension.IsEmpty() ? String() : String(".") + extension);
    FolderPath candidate = parent.GetSubFolder(name);
    try {
      Dir dir(candidate);
      if (dir.Create(false, mode)) return candidate;
    } catch (const Exception::FileIO& e) {
      // Another name can't help when the folder can't be made at all
      // (missing or read-only parent, no space).
      if (failureReason) *failureReason = e.Message();
      return FolderPath();
    }
  }
  if (failureReason) *failureReason = String("No free folder name after %1 attempts").Arg(tries);
  return FolderPath();
}

void Dir::SetIcon(const FilePath& image) {
  if (!File(image).Exists() || !Exists()) return;
  WriteIconEntry(folder_.GetPathString().StdString(), image.GetPathString().StdString());
}

void Dir::SetGenericIcon() {
  if (!Exists()) return;
  WriteIconEntry(folder_.GetPathString().StdString(), "folder");
}

}  // namespace Util
