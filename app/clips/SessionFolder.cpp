/*
 * Creates, marks and deletes the private folders in which tracks keep their session data.
 * createUniqueFolder makes the outer folder and notes the process that owns it; create then adds
 * the data folder, and only from then on does exists return true. removeAbandoned later uses the
 * owner note to delete folders whose process has ended. Paths are checked with lstat or opened
 * with O_NOFOLLOW, so a symbolic link is not taken for a session folder or marker. The public
 * methods turn file exceptions into a false return, while CreatePrivateFolder lets them through.
 */
#include "app/clips/SessionFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "TsBase/Util/Dir.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/SystemInfo.h"

namespace Model {

namespace {

using FileIO = Util::Exception::FileIO;

// The state and owner files lie directly in the session folder, the recovery marker inside its
// data folder.
const char kStateFileName[] = "SessionState";
const char kDataFolderName[] = "Data";
const char kRecoveryMarkerName[] = "Recovering";
const char kOwnerFileName[] = "Owner";

// Trailing slashes must go, because lstat on "link/" would follow the link and report its target.
// "/tmp/a/" becomes "/tmp/a", while a lone "/" stays.
std::string entryText(const String& path) {
  std::string text = path.StdString();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

enum class Entry { Missing, Folder, Other };

// What sits at the path, without following a last symbolic link.
Entry entryAt(const Util::FolderPath& folder) {
  struct stat st;
  if (::lstat(entryText(folder.GetPathString()).c_str(), &st) != 0) return Entry::Missing;
  return S_ISDIR(st.st_mode) ? Entry::Folder : Entry::Other;
}

// Deletes the folder's entries one level deep, then the folder. A symbolic
// link in the folder's place is not followed: it throws.
void removeFolder(const Util::FolderPath& folder) {
  const Entry entry = entryAt(folder);
  // Nothing there counts as done, so removing a folder twice succeeds.
  if (entry == Entry::Missing) return;
  if (entry != Entry::Folder) throw FileIO(String("Not a folder"), folder, FileIO::RemoveError, ENOTDIR);
  // Listed here rather than through Util::Dir, which passes over links that
  // lead nowhere: those must go too.
  const std::string text = entryText(folder.GetPathString());
  // All names are read before the first delete, as changing a directory while readdir walks it can
  // make entries be skipped.
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(text.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  } else {
    throw FileIO(String("opendir() failed"), folder, FileIO::RemoveError, errno);
  }
  for (const std::string& name : names) Util::File(folder.GetFilePath(String(name))).Remove(true);
  Util::Dir(folder).Remove();
}

}  // namespace

// Returns true for a newly made folder and false for one that was already there and belongs to
// this user. Anything else at the path throws, including a link to a folder.
bool CreatePrivateFolder(const Util::FolderPath& folder) {
  const std::string text = entryText(folder.GetPathString());
  if (folder.IsEmpty() || text.empty()) throw FileIO(String("No folder given"), folder, FileIO::WriteError, EINVAL);
  if (::mkdir(text.c_str(), 0700) == 0) return true;
  const int error = errno;
  if (error != EEXIST) throw FileIO(String("mkdir() failed"), folder, FileIO::WriteError, error);
  struct stat st;
  if (::lstat(text.c_str(), &st) != 0) throw FileIO(String("lstat() failed"), folder, FileIO::WriteError, errno);
  if (!S_ISDIR(st.st_mode)) throw FileIO(String("Not a folder"), folder, FileIO::WriteError, EEXIST);
  if (st.st_uid != ::geteuid()) throw FileIO(String("Folder of another user"), folder, FileIO::WriteError, EPERM);
  return false;
}

Util::FolderPath CreateUniquePrivateFolder(const Util::FolderPath& wanted, int32_t maxTries, String* reason) {
  return Util::Dir::CreateUnique(wanted, maxTries, false, reason, 0700);
}

SessionFolder::SessionFolder(const Util::FolderPath& folder) : m_folder(folder) {}

SessionFolder::~SessionFolder() = default;

String SessionFolder::getExtension() { return String("tssession"); }

String SessionFolder::fittingName(const String& name, int32_t maxTries) {
  // Room for " <number>" and ".<extension>" in one directory entry.
  const unsigned digits = unsigned(std::to_string(std::max<int32_t>(maxTries, 1)).size());
  // With 10000 tries the number has 5 digits and "tssession" 9 characters, so the tail is 1 + 5 +
  // 1 + 9 = 16 bytes. Where NAME_MAX is 255, that leaves 239 bytes for the name.
  return cutToFit(name, 1u + digits + 1u + getExtension().Length());
}

String SessionFolder::cutToFit(const String& name, unsigned tailBytes) {
  String fitted = name;
  // The test keeps the unsigned subtraction from wrapping round when the tail alone fills the
  // entry.
  fitted.Truncate(tailBytes < unsigned(NAME_MAX) ? unsigned(NAME_MAX) - tailBytes : 0u);
  // Truncate drops a character it would cut.
  return fitted;
}

Util::FolderPath SessionFolder::createUniqueFolder(const String& name, int32_t maxTries, String* reason) {
  const Util::FolderPath made = CreateUniquePrivateFolder(
      Util::Path::GetTempFolder().GetSubFolder(fittingName(name, maxTries) + "." + getExtension()), maxTries, reason);
  if (made.IsEmpty()) return made;
  const std::string owner = made.GetFilePath(String(kOwnerFileName)).GetPathString().StdString();
  // A missing owner note does not fail the call: the folder is still returned, but removeAbandoned
  // will leave it alone.
  const int fd = ::open(owner.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    ssize_t written = ::write(fd, pid.data(), pid.size());
    (void)written;
    ::close(fd);
  }
  return made;
}

unsigned SessionFolder::removeAbandoned(const Util::FolderPath& folder) {
  const std::string base = entryText(folder.GetPathString());
  const std::string suffix = "." + getExtension().StdString();
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(base.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        names.push_back(name);
    }
    ::closedir(dir);
  }
  unsigned removed = 0;
  for (const std::string& name : names) {
    const std::string path = base + "/" + name;
    struct stat st {};
    // Only real folders of this user go further, and any doubt about the owner note in the next
    // steps also means the folder is kept.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    const int fd = ::open((path + "/" + kOwnerFileName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    // Zero and negative numbers must not reach kill, which would take them as process groups. The
    // newline after the number simply ends strtol.
    if (end == text || pid <= 0 || pid > 0x3fffffff) continue;
    // A maker still running (or a process that took its number) keeps it.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    if (SessionFolder(Util::FolderPath(String((path + "/").c_str()))).remove()) ++removed;
  }
  return removed;
}

Util::FolderPath SessionFolder::getPath() const { return m_folder; }

Util::FilePath SessionFolder::getStateFilePath() const {
  return m_folder.IsEmpty() ? Util::FilePath() : m_folder.GetFilePath(kStateFileName);
}

Util::FolderPath SessionFolder::getDataFolder() const {
  return m_folder.IsEmpty() ? Util::FolderPath() : m_folder.GetSubFolder(kDataFolderName);
}

Util::FilePath SessionFolder::getRecoveryMarkerPath() const {
  return m_folder.IsEmpty() ? Util::FilePath() : getDataFolder().GetFilePath(kRecoveryMarkerName);
}

String SessionFolder::getName() const { return m_folder.GetNameWithoutExtension(); }

// Asks for the data folder, so a folder fresh from createUniqueFolder does not exist in this sense
// until create has run.
bool SessionFolder::exists() const { return !m_folder.IsEmpty() && entryAt(getDataFolder()) == Entry::Folder; }

bool SessionFolder::create() {
  if (m_folder.IsEmpty()) return false;
  try {
    // An outer folder already made by createUniqueFolder is accepted, since CreatePrivateFolder
    // does not throw for the user's own folder.
    CreatePrivateFolder(m_folder);
    CreatePrivateFolder(getDataFolder());
    return true;
  } catch (const FileIO&) {
    return false;
  }
}

bool SessionFolder::remove() {
  if (m_folder.IsEmpty()) return false;
  try {
    // The data folder goes first because removeFolder reaches only one level deep. The check keeps
    // a link in the session folder's place from leading to a data folder behind it; removeFolder
    // then throws for the link and the result is false.
    if (entryAt(m_folder) == Entry::Folder) removeFolder(getDataFolder());
    removeFolder(m_folder);
    return true;
  } catch (const FileIO&) {
    return false;
  }
}

bool SessionFolder::isRecovering() const {
  if (m_folder.IsEmpty() || entryAt(getDataFolder()) != Entry::Folder) return false;
  struct stat st;
  return ::lstat(getRecoveryMarkerPath().GetPathString().CStr(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SessionFolder::setRecovering(bool on) {
  if (m_folder.IsEmpty()) return false;
  const Util::FilePath marker = getRecoveryMarkerPath();
  try {
    if (on) {
      // The marker may bring back a missing data folder, but not the session folder itself.
      if (entryAt(m_folder) != Entry::Folder) return false;
      CreatePrivateFolder(getDataFolder());
      // Never through a link: a marker left by anyone else is refused.
      const int fd = ::open(marker.GetPathString().CStr(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0) throw FileIO(String("open() failed"), marker, FileIO::OpenError, errno);
      ::close(fd);
    } else {
      // Clearing a marker that cannot be there is a success, just as ENOENT is below.
      if (entryAt(getDataFolder()) != Entry::Folder) return true;
      if (::unlink(marker.GetPathString().CStr()) != 0 && errno != ENOENT)
        throw FileIO(String("unlink() failed"), marker, FileIO::RemoveError, errno);
    }
    return true;
  } catch (const FileIO&) {
    return false;
  }
}

}  // namespace Model
