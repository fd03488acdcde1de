/*
 * Wraps a C stream in an object that owns it, and adds whole-file work done by path: copying,
 * renaming, probing a folder and moving to the trash. An object is opened, used and closed, with
 * handle_ and flags_ set and cleared together; Read looks at the stored flags again to choose its
 * way of counting. Copy writes a hidden file and lets GiveName put it in place once complete, and
 * the trash code falls back on Copy when a rename cannot cross devices. Failures of the stream
 * methods and of Copy come out as FileIO exceptions, while the trash functions answer with false.
 */
#include "TsBase/Util/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "TsBase/Util/FileFaults.h"
#include "TsBase/Util/SafeFileWrite.h"

namespace Util {

namespace Exception {

// The throw site is still unset here (line -1); At fills it in as part of the throw.
FileIO::FileIO(const String& message, const FilePath& file, Kind kind, int32_t errorNumber)
    : ::Exception::Base(message), file_(file), kind_(kind), errorNumber_(errorNumber) {}

FileIO::FileIO(const String& message, const FolderPath& folder, Kind kind, int32_t errorNumber)
    : ::Exception::Base(message), folder_(folder), kind_(kind), errorNumber_(errorNumber) {}

FileIO::FileIO(const String& message, int32_t errorNumber)
    : ::Exception::Base(message), kind_(UnexpectedError), errorNumber_(errorNumber) {}

String FileIO::KindText(int32_t kind) {
  switch (kind) {
    case FileNotFound: return String("File not found");
    case OpenError: return String("Open error");
    case ReadError: return String("Read error");
    case WriteError: return String("Write error");
    case CloseError: return String("Close error");
    case RemoveError: return String("Remove error");
    case RenameError: return String("Rename error");
    case UnexpectedError: return String("Unexpected error");
    default: return String(" Unknown error");
  }
}

// The path constructors set either file_ or folder_, so a non-empty folder wins and otherwise the
// file is shown. A failed open of /tmp/a ends in "FileIO:", a new line and "/tmp/a: Open error".
String FileIO::getDescription() const {
  String d = ::Exception::Base::getDescription();
  d += String("\nFileIO:\n");
  d += folder_.IsEmpty() ? file_.GetRawString() : folder_.GetRawString();
  d += String(": ");
  d += KindText(kind_);
  return d;
}

}  // namespace Exception

namespace {

const char* const kSource = "TsBase/Util/File";

// At returns a FileIO reference, so the thrown object keeps its full type. Code that reports errno
// copies it to a local before this macro, because building the message may change errno.
#define TS_FILE_THROW(...) throw Exception::FileIO(__VA_ARGS__).At(String(kSource), __LINE__)

using Flags = File::OpenFlags;
using Kind = Exception::FileIO::Kind;

// Returns false with errno set, which CopyOpenFile passes on as its result. A fault given by
// FileFaults takes the same way out, before a byte is written.
bool WriteAllBytes(int fd, const char* data, size_t count) {
  if (const int fault = FileFaults::ForDescriptor(fd)) {
    errno = fault;
    return false;
  }
  while (count > 0) {
    // write() may take fewer bytes than asked, so the loop goes on from where it stopped; a call
    // interrupted by a signal is simply repeated.
    ssize_t n = ::write(fd, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// Copies the data, permission bits, times and extended attributes of an open
// regular file to another open file. Returns 0 or the error number.
int CopyOpenFile(int in, int out, const struct stat& st) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    if (!WriteAllBytes(out, buffer, static_cast<size_t>(n))) return errno;
  }
  // Names come back end to end, each closed by a zero byte: "user.a" and "user.bc" take 7 + 8 = 15
  // bytes, and at runs 0, 7, 15. An attribute that cannot be read or set is passed over and does
  // not fail the copy.
  ssize_t listSize = ::flistxattr(in, nullptr, 0);
  if (listSize > 0) {
    std::string names(static_cast<size_t>(listSize), '\0');
    listSize = ::flistxattr(in, &names[0], names.size());
    for (ssize_t at = 0; listSize > 0 && at < listSize;) {
      const char* name = names.c_str() + at;
      ssize_t valueSize = ::fgetxattr(in, name, nullptr, 0);
      if (valueSize >= 0) {
        std::string value(static_cast<size_t>(valueSize), '\0');
        valueSize = ::fgetxattr(in, name, &value[0], value.size());
        if (valueSize >= 0) ::fsetxattr(out, name, value.data(), static_cast<size_t>(valueSize), 0);
      }
      at += static_cast<ssize_t>(std::strlen(name)) + 1;
    }
  }
  // The mode comes after the attributes, since a read-only mode could make setting them fail. The
  // times come after the data, since each write would move the modification time; st was filled
  // before the first read, so it still has the source's old access time.
  if (::fchmod(out, st.st_mode & 07777) != 0) return errno;
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::futimens(out, times) != 0) return errno;
  return 0;
}

}  // namespace

int File::GiveName(const std::string& temp, const std::string& target, bool replace) {
  if (replace) return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
  // link() fails when the name is taken, so the check and the naming are one step and nothing is
  // replaced. The hidden name then remains as a second name of the same file, and Copy unlinks it.
  if (::link(temp.c_str(), target.c_str()) == 0) return 0;
  const int linkError = errno;
  if (linkError == EEXIST) return EEXIST;
  // A file system without hard links: a rename that refuses a taken name.
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int renameError = errno;
  // EINVAL and ENOSYS mean that the flag or the call is not supported here; other errors are real
  // answers and go back to the caller.
  if (renameError != EINVAL && renameError != ENOSYS) return renameError;
  struct stat st;
  // lstat() does not follow links, so a link that points nowhere also counts as a taken name.
  if (::lstat(target.c_str(), &st) == 0) return EEXIST;
  return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
}

namespace {

// An empty HOME counts as unset, and the user's entry in the password database is asked next. An
// empty result means that no home is known, and MoveToTrash then gives up.
std::string HomeFolderText() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  struct passwd* pw = ::getpwuid(::getuid());
  if (pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return std::string();
}

bool MakeFolders(const std::string& path, mode_t mode) {
  // Starts at 1 so that a leading slash does not yield an empty prefix. For "/a/b" the prefixes
  // made are "/a" at 2 and "/a/b" at 4.
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at == path.size() || path[at] == '/') {
      std::string prefix = path.substr(0, at);
      if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
  }
  // EEXIST is also what mkdir() says when a plain file has the name, so the end result is checked
  // to be a folder. An empty path makes nothing and fails here.
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and state

File::File(const FilePath& path) : path_(path) {}

// Starts from the closed default state and swaps, which leaves other empty and closed, so the
// stream has one owner.
File::File(File&& other) noexcept : File() {
  std::swap(path_, other.path_);
  std::swap(handle_, other.handle_);
  std::swap(flags_, other.flags_);
}

// A stream that was open here moves to other and is closed when other is closed, reopened or
// destroyed, not at the assignment.
File& File::operator=(File&& other) noexcept {
  std::swap(path_, other.path_);
  std::swap(handle_, other.handle_);
  std::swap(flags_, other.flags_);
  return *this;
}

// An exception leaving a destructor would end the program, so a failed close is dropped here. A
// writer that must know whether its last buffered bytes arrived has to call Close itself.
File::~File() {
  if (IsOpen()) {
    try {
      Close();
    } catch (const Exception::FileIO&) {
    }
  }
}

// The stream belongs to the old path, so it is closed before the path changes.
void File::SetPath(const FilePath& path) {
  if (handle_) {
    std::fclose(handle_);
    handle_ = nullptr;
    flags_ = Flags::None;
  }
  path_ = path;
}

// access() follows links, so a link to a missing file counts as missing. It judges by the real
// user id, not the effective one.
bool File::Exists() const { return ::access(path_.GetPathString().CStr(), F_OK) == 0; }
bool File::IsReadable() const { return ::access(path_.GetPathString().CStr(), R_OK) == 0; }
bool File::IsWritable() const { return ::access(path_.GetPathString().CStr(), W_OK) == 0; }

// ---------------------------------------------------------------------------
// Opening, reading, writing

void File::Open(OpenFlags flags) {
  if (handle_) {
    std::fclose(handle_);
    handle_ = nullptr;
    flags_ = Flags::None;
  }
  // ReadWrite counts as both directions, and Append implies writing. The flags as given still
  // matter below: Read | Write needs an existing file, while ReadWrite without Read creates a
  // missing one.
  const bool read = HasFlag(flags, Flags::Read) || HasFlag(flags, Flags::ReadWrite);
  const bool write = HasFlag(flags, Flags::Write) || HasFlag(flags, Flags::ReadWrite) || HasFlag(flags, Flags::Append);
  std::string mode;
  int oflags = 0;
  // With no writing flag at all, even with None or Binary alone, the file is opened for reading.
  if (!write) {
    mode = "r";
    oflags = O_RDONLY;
  } else if (!read) {
    if (HasFlag(flags, Flags::Append)) {
      mode = "a";
      oflags = O_WRONLY | O_CREAT | O_APPEND;
    } else {
      mode = "w";
      oflags = O_WRONLY | O_CREAT | O_TRUNC;
    }
  } else if (HasFlag(flags, Flags::Truncate)) {
    mode = "w+";
    oflags = O_RDWR | O_CREAT | O_TRUNC;
  } else if (HasFlag(flags, Flags::Append)) {
    mode = "a+";
    oflags = O_RDWR | O_CREAT | O_APPEND;
  } else if (!HasFlag(flags, Flags::Read)) {
    // Read and write alone keeps the content; the file is created if missing.
    mode = "r+";
    oflags = O_RDWR | O_CREAT;
  } else {
    mode = "r+";
    oflags = O_RDWR;
  }
  mode += HasFlag(flags, Flags::Text) ? "t" : "b";
  // With O_EXCL the open fails with EEXIST when the name is taken, so creating the file and
  // finding it absent are one step.
  if (HasFlag(flags, Flags::CreateNew)) oflags |= O_CREAT | O_EXCL;

  // open() does the creating and truncating, because fdopen() does neither and a mode string such
  // as "r+" cannot ask for creation. O_CLOEXEC keeps the descriptor out of programs started later;
  // 0666 is narrowed by the process's umask.
  int fd = ::open(path_.GetPathString().CStr(), oflags | O_CLOEXEC, 0666);
  if (fd < 0) {
    int error = errno;
    TS_FILE_THROW(String("Error opening file"), path_, Kind::OpenError, error);
  }
  std::FILE* stream = ::fdopen(fd, mode.c_str());
  if (!stream) {
    int error = errno;
    ::close(fd);
    TS_FILE_THROW(String("Error opening file"), path_, Kind::OpenError, error);
  }
  // Set only after both calls succeeded, so a failed Open leaves the object closed.
  handle_ = stream;
  flags_ = flags;
}

void File::Close() {
  if (!handle_) return;
  // fclose() writes out what is still buffered, so a full disk may show up only here. The stream
  // is gone even when it fails, which is why handle_ is cleared before the throw: a second Close,
  // or the destructor, then does nothing.
  int result = std::fclose(handle_);
  int error = errno;
  handle_ = nullptr;
  flags_ = Flags::None;
  if (result != 0) TS_FILE_THROW(String("Close failed"), path_, Kind::CloseError, error);
}

// Delivers the full count or throws; after a throw the buffer may be partly filled and the
// position moved. A zero count or null buffer returns before the check for an open stream.
void File::Read(void* buffer, uint32_t count) {
  if (count == 0 || buffer == nullptr) return;
  if (!handle_)
    TS_FILE_THROW(String("Attempt to read %1 bytes when not open").Arg(count), path_, Kind::ReadError, 0);
  if (!HasFlag(flags_, Flags::Text)) {
    size_t got = std::fread(buffer, 1, count, handle_);
    if (got < count) {
      int error = errno;
      // A short read without a stream error means the end of the file, where errno holds nothing
      // of use, so 0 is reported.
      if (!std::ferror(handle_)) error = 0;
      TS_FILE_THROW(String("Attempt to read %1 bytes, only read %2 bytes").Arg(count).Arg(static_cast<unsigned long long>(got)),
                    path_, Kind::ReadError, error);
    }
    return;
  }
  // Text mode measures progress by the file position instead of fread's count. Asking for 10 bytes
  // at position 95 of a 100-byte file moves to 100, so 5 were consumed and the call throws.
  off_t before = ::ftello(handle_);
  if (before < 0) before = 0;
  std::fread(buffer, 1, count, handle_);
  int error = std::ferror(handle_) ? errno : 0;
  off_t after = ::ftello(handle_);
  if (after < 0) after = 0;
  long long consumed = static_cast<long long>(after) - static_cast<long long>(before);
  if (consumed != static_cast<long long>(count))
    TS_FILE_THROW(String("Attempt to read %1 bytes, only read %2 bytes").Arg(count).Arg(consumed), path_,
                  Kind::ReadError, error);
}

// Reads from the current position to the end, not from the start; Seek(0) first gives the whole
// file.
std::vector<uint8_t> File::ReadAll() {
  checked_value<uint64_t> size = GetSize();
  checked_value<int64_t> position = Tell();
  if (path_.IsEmpty() || !handle_ || !size.valid() || !position.valid())
    TS_FILE_THROW(String("Could not get the number of bytes remaining"), path_, Kind::ReadError, 0);
  // A position at or past the end gives an empty result, and the unsigned subtraction below cannot
  // wrap.
  if (*size <= static_cast<uint64_t>(*position)) return std::vector<uint8_t>();
  uint64_t remaining = *size - static_cast<uint64_t>(*position);
  std::vector<uint8_t> data(static_cast<size_t>(remaining));
  // Read takes a 32-bit count, so larger files go in pieces of 1 GiB: 2.5 GiB is read as 1, 1 and
  // 0.5.
  const uint64_t chunk = 1u << 30;
  for (uint64_t done = 0; done < remaining;) {
    uint64_t n = remaining - done < chunk ? remaining - done : chunk;
    Read(data.data() + done, static_cast<uint32_t>(n));
    done += n;
  }
  return data;
}

// Success means that the stream took the bytes, perhaps only into its buffer. An error in writing
// them out can surface later, in Flush, Seek or Close.
void File::Write(const void* data, uint32_t count) {
  if (count == 0 || data == nullptr) return;
  if (!handle_)
    TS_FILE_THROW(String("Attempt to write %1 bytes when not open").Arg(count), path_, Kind::WriteError, 0);
  const int fault = FileFaults::ForDescriptor(::fileno(handle_));
  // A fault from FileFaults skips fwrite, so it is reported as 0 bytes written with the fault as
  // error number.
  size_t wrote = fault ? 0 : std::fwrite(data, 1, count, handle_);
  if (wrote < count) {
    int error = fault ? fault : errno;
    TS_FILE_THROW(String("Attempt to write %1 bytes, only wrote %2 bytes").Arg(count).Arg(static_cast<unsigned long long>(wrote)),
                  path_, Kind::WriteError, error);
  }
}

// Hands the buffer to the system but does not force it to the disk; false also when no stream is
// open.
bool File::Flush() {
  if (!handle_) return false;
  return std::fflush(handle_) == 0;
}

void File::Seek(uint64_t offset) {
  if (!handle_)
    TS_FILE_THROW(String("Attempt to seek to %1 when not open").Arg(static_cast<unsigned long long>(offset)), path_,
                  Kind::UnexpectedError, 0);
  // An offset above INT64_MAX would turn negative as off_t, so it is refused as EINVAL without a
  // call. An offset past the end of the file is accepted.
  if (offset > static_cast<uint64_t>(INT64_MAX) || ::fseeko(handle_, static_cast<off_t>(offset), SEEK_SET) != 0) {
    int error = offset > static_cast<uint64_t>(INT64_MAX) ? EINVAL : errno;
    TS_FILE_THROW(String("Seek to %1 failed").Arg(static_cast<unsigned long long>(offset)), path_,
                  Kind::UnexpectedError, error);
  }
}

checked_value<int64_t> File::Tell() const {
  if (!handle_) return checked_value<int64_t>();
  off_t position = ::ftello(handle_);
  if (position < 0) return checked_value<int64_t>();
  return checked_value<int64_t>(static_cast<int64_t>(position));
}

// The end is noticed only by a read that runs into it. After reading exactly 100 bytes of a
// 100-byte file this is still false, while GetRemaining already gives 0.
bool File::IsEOF() const { return handle_ && std::feof(handle_) != 0; }

checked_value<uint64_t> File::GetSize() const {
  if (path_.IsEmpty()) return checked_value<uint64_t>();
  struct stat st;
  // An open file is measured through its descriptor, which stays right when the path has since
  // been renamed or replaced; a closed one is looked up by path.
  int result = handle_ ? ::fstat(::fileno(handle_), &st) : ::stat(path_.GetPathString().CStr(), &st);
  if (result != 0 || st.st_size < 0) return checked_value<uint64_t>();
  return checked_value<uint64_t>(static_cast<uint64_t>(st.st_size));
}

checked_value<uint64_t> File::GetRemaining() const {
  if (path_.IsEmpty() || !handle_) return checked_value<uint64_t>();
  checked_value<uint64_t> size = GetSize();
  checked_value<int64_t> position = Tell();
  if (!size.valid() || !position.valid()) return checked_value<uint64_t>();
  uint64_t at = static_cast<uint64_t>(*position);
  // Seek can go past the end: at 120 in a 100-byte file the result is 0, where a plain unsigned
  // subtraction would wrap.
  return checked_value<uint64_t>(*size > at ? *size - at : 0);
}

// ---------------------------------------------------------------------------
// Attributes

void File::SetPermissions(mode_t mode) {
  // Works by path and needs no open stream; a link is followed to its file. The exception carries
  // error number 0, as it does in SetTimes and GetTimes.
  if (::chmod(path_.GetPathString().CStr(), mode) != 0)
    TS_FILE_THROW(String("Error modifying file permissions"), path_, Kind::UnexpectedError, 0);
}

void File::SetTimes(const FileTimes& times) {
  // utimes() expects the access time first and the modification time second; both are set to whole
  // seconds.
  struct timeval tv[2];
  tv[0].tv_sec = times.accessTime;
  tv[0].tv_usec = 0;
  tv[1].tv_sec = times.modificationTime;
  tv[1].tv_usec = 0;
  if (::utimes(path_.GetPathString().CStr(), tv) != 0)
    TS_FILE_THROW(String("Error setting file time"), path_, Kind::UnexpectedError, 0);
}

void File::GetTimes(FileTimes& times) const {
  struct stat st;
  if (::stat(path_.GetPathString().CStr(), &st) != 0)
    TS_FILE_THROW(String("Error getting file time"), path_, Kind::UnexpectedError, 0);
  times.accessTime = static_cast<int32_t>(st.st_atime);
  times.modificationTime = static_cast<int32_t>(st.st_mtime);
}

uint32_t File::GetCreatorCode() const { return 0; }

// ---------------------------------------------------------------------------
// Whole-file operations

void File::Remove(bool throwOnError) {
  Close();
  // remove() also deletes an empty folder. With throwOnError false, a failure of this call goes
  // unreported.
  if (std::remove(path_.GetPathString().CStr()) != 0 && throwOnError) {
    int error = errno;
    TS_FILE_THROW(String("Remove failed"), path_, Kind::RemoveError, error);
  }
}

void File::Rename(const FilePath& from, const FilePath& to) {
  // rename() replaces an existing target in one step, so the target holds the
  // source's data and the source path is gone.
  if (::rename(from.GetPathString().CStr(), to.GetPathString().CStr()) != 0) {
    int error = errno;
    TS_FILE_THROW(String("Rename failed"), from, Kind::RenameError, error);
  }
}

int File::CanCreateIn(const FolderPath& folder, uint64_t bytes) {
  std::string probe = folder.GetPathString().StdString();
  if (probe.empty()) return ENOENT;
  if (probe.back() != '/') probe += '/';
  probe += ".write-probe.XXXXXX";
  // mkstemp() writes the chosen name over the X's in probe, so the same string later unlinks the
  // file.
  const int fd = ::mkstemp(&probe[0]);
  if (fd < 0) return errno;
  int error = FileFaults::ForDescriptor(fd);
  struct statvfs space;
  // When the space cannot be found out, the folder passes on the strength of the probe file alone.
  if (error == 0 && ::fstatvfs(fd, &space) == 0 && space.f_frsize > 0) {
    // In blocks, so that no product can overflow.
    const uint64_t needed = bytes / space.f_frsize + (bytes % space.f_frsize != 0 ? 1 : 0);
    // f_bavail leaves out the blocks reserved for the superuser, so it is what an ordinary user
    // can really fill.
    if (static_cast<uint64_t>(space.f_bavail) < needed) error = ENOSPC;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return error;
}

// Failures thrown here have the kind RenameError and name the source, even when the target caused
// them; the error number tells them apart.
void File::Copy(const FilePath& from, const FilePath& to, CopyMode mode) {
  if (mode != CopyMode::Overwrite && mode != CopyMode::FailIfExists) return;
  const String fromText = from.GetPathString();
  const String toText = to.GetPathString();

  // Only a regular file is opened, and without waiting: a named pipe would
  // block the open until something writes to it.
  struct stat named;
  if (::stat(fromText.CStr(), &named) == 0 && !S_ISREG(named.st_mode))
    TS_FILE_THROW(String("CopyFile failed"), from, Kind::RenameError, S_ISDIR(named.st_mode) ? EISDIR : EINVAL);
  int in = ::open(fromText.CStr(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) {
    int error = errno;
    TS_FILE_THROW(String("CopyFile failed"), from, Kind::RenameError, error);
  }
  // The name may have come to mean another file between stat() and open(), so the opened file
  // itself is checked again. Its data from here on is used for the comparison and the copied
  // attributes.
  struct stat st;
  bool statted = ::fstat(in, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    int error = !statted ? errno : (S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    ::close(in);
    TS_FILE_THROW(String("CopyFile failed"), from, Kind::RenameError, error);
  }
  // O_NONBLOCK was wanted only for the open, so the reads run without it.
  const int flags = ::fcntl(in, F_GETFL);
  if (flags >= 0) ::fcntl(in, F_SETFL, flags & ~O_NONBLOCK);

  struct stat target;
  // Device and inode together identify a file, so this also catches a target that is a hard link
  // or a symbolic link to the source.
  bool targetExisted = ::stat(toText.CStr(), &target) == 0;
  if (targetExisted && target.st_dev == st.st_dev && target.st_ino == st.st_ino) {
    // Copying a file onto itself would truncate it.
    ::close(in);
    TS_FILE_THROW(String("CopyFile failed"), from, Kind::RenameError, mode == CopyMode::FailIfExists ? EEXIST : EINVAL);
  }
  struct stat entry;
  // Refuses early, before any data is copied; lstat() makes a dangling link count as an entry. The
  // name can still be taken during the copy, so GiveName checks once more at the end.
  if (mode == CopyMode::FailIfExists && ::lstat(toText.CStr(), &entry) == 0) {
    ::close(in);
    TS_FILE_THROW(String("CopyFile failed"), from, Kind::RenameError, EEXIST);
  }

  // Written under a hidden name beside the target and given the target's
  // name only when whole: a copy cut short (a kill, a full disk) is never
  // taken for the file. The lock tells a sweep that the copy is under way.
  const std::string targetText = toText.StdString();
  // The hidden file must share the target's folder, since link() and rename() work only within one
  // file system. "/data/a.bin" gives "/data/" plus the prefix, and a bare "a.bin" gives the prefix
  // alone, in the current folder.
  const size_t slash = targetText.find_last_of('/');
  std::string temp = (slash == std::string::npos ? std::string() : targetText.substr(0, slash + 1)) +
                     kPartialCopyPrefix + "XXXXXX";
  int out = SafeFileWrite::MakeHeld(temp);
  if (out < 0) {
    int error = errno;
    ::close(in);
    TS_FILE_THROW(String("CopyFile failed"), from, Kind::RenameError, error);
  }
  int error = CopyOpenFile(in, out, st);
  // Reached only with data, mode and times complete. Overwriting a symbolic link replaces the link
  // itself and leaves the file it pointed to as it was.
  if (error == 0) error = GiveName(temp, targetText, mode == CopyMode::Overwrite);
  // An error of this close counts only when nothing failed before, so the first cause is the one
  // reported. The unlink below removes the hidden name after a failure or a link; after a rename
  // it finds nothing.
  if (::close(out) != 0 && error == 0) error = errno;
  ::close(in);
  ::unlink(temp.c_str());
  if (error != 0) TS_FILE_THROW(String("CopyFile failed"), from, Kind::RenameError, error);
}

unsigned File::RemoveAbandonedPartialCopies(const FolderPath& folder) {
  const size_t prefix = std::strlen(kPartialCopyPrefix);
  // The prefix must be the one Copy uses. The name test only picks candidates, and a name shorter
  // than the prefix does not match.
  return SafeFileWrite::RemoveUnheldFiles(folder.GetPathString().StdString(), [prefix](const std::string& name) {
    return name.compare(0, prefix, kPartialCopyPrefix) == 0;
  });
}

namespace {

bool EntryDevice(const std::string& path, dev_t& device) {
  struct stat st;
  // lstat() gives the device on which a link itself lies, not that of its target, because the link
  // is what gets moved.
  if (::lstat(path.c_str(), &st) != 0) return false;
  device = st.st_dev;
  return true;
}

// "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".", the two ends at which NearestDevice
// stops climbing.
std::string ParentText(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Empty when the path does not exist or cannot be resolved. realpath() allocates its result when
// given null, so it is freed here.
std::string RealText(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return std::string();
  std::string text = real;
  std::free(real);
  return text;
}

// The device of the nearest folder that exists on the way to path.
bool NearestDevice(std::string path, const File::DeviceOf& deviceOf, dev_t& device) {
  for (;;) {
    // The home trash may not have been made yet. If only /home/u exists of
    // "/home/u/.local/share/Trash", the climb ends there and its device is the answer.
    const std::string real = RealText(path);
    if (!real.empty()) return deviceOf(real, device);
    if (path == "/" || path == ".") return false;
    path = ParentText(path);
  }
}

// A folder of the trash for this user: made with mode 0700 when missing, and
// used only when it is a real folder (no link) that the user owns.
bool PrepareOwnFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  // EEXIST does not say what has the name or whose it is, so type and owner are checked after
  // mkdir() in either case.
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

bool PrepareTrash(const std::string& trash) {
  // The order matters: the outer folder must exist and pass its check before the two inside it are
  // made.
  return PrepareOwnFolder(trash) && PrepareOwnFolder(trash + "/files") && PrepareOwnFolder(trash + "/info");
}

// Writes the info file and moves source into the trash under the first free
// name. allowCopy: a regular file that rename() cannot move (another device)
// is copied and then removed.
bool PlaceInTrash(const std::string& source, const struct stat& st, const std::string& trash,
                  const std::string& infoPathText, bool allowCopy) {
  // Refuse to move the trash, or a folder holding it, into itself.
  if (trash == source || trash.compare(0, source.size() + 1, source + "/") == 0) return false;

  // The item keeps its own last name in the trash; an empty name, "." and ".." cannot serve as an
  // entry there.
  std::string name = FilePath(String(source), false).GetFileName().StdString();
  if (name.empty() || name == "." || name == "..") return false;

  char date[32];
  std::time_t now = std::time(nullptr);
  struct tm local;
  ::localtime_r(&now, &local);
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  // The path recorded for restoring is the source path in the home trash, and a path relative to
  // the top of the device in the others, so that it holds wherever the device is mounted.
  const std::string info = std::string("[Trash Info]\nPath=") + PathText::EncodeForURL(String(infoPathText)).StdString() +
                           "\nDeletionDate=" + date + "\n";
  const std::string filesDir = trash + "/files";
  const std::string infoDir = trash + "/info";

  for (int attempt = 1; attempt <= 1000; ++attempt) {
    // For "a.txt" the names tried are "a.txt", "a.txt.2", "a.txt.3" and so on up to 1000.
    std::string candidate = attempt == 1 ? name : name + "." + std::to_string(attempt);
    std::string infoPath = infoDir + "/" + candidate + ".trashinfo";
    std::string target = filesDir + "/" + candidate;
    // Creating the info file with O_EXCL reserves the name: two programs trashing equal names at
    // once cannot both get it.
    int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    struct stat existing;
    // An item may lie in files without an info file. rename() could replace it, so the reservation
    // is given back and the next name tried.
    if (::lstat(target.c_str(), &existing) == 0) {
      ::close(fd);
      ::unlink(infoPath.c_str());
      continue;
    }
    // The info file is finished before the item moves, so an item that reaches the trash has its
    // record; when writing fails, the item has not been touched.
    bool written = WriteAllBytes(fd, info.data(), info.size());
    if (::close(fd) != 0) written = false;
    if (!written) {
      ::unlink(infoPath.c_str());
      return false;
    }
    if (::rename(source.c_str(), target.c_str()) == 0) return true;
    // rename() can report EXDEV even when the device numbers agree, as between two mounts of one
    // file system. Only a regular file is copied then; folders and links stay in place and the
    // call fails.
    if (allowCopy && errno == EXDEV && S_ISREG(st.st_mode)) {
      try {
        File::Copy(FilePath(String(source), false), FilePath(String(target), false), File::CopyMode::FailIfExists);
        // If the source cannot be removed, the copy is taken away again so that the item does not
        // end up in both places.
        if (::unlink(source.c_str()) == 0) return true;
        ::unlink(target.c_str());
      } catch (const Exception::FileIO&) {
      }
    }
    ::unlink(infoPath.c_str());
    return false;
  }
  return false;
}

}  // namespace

bool File::MoveToTrash(const FilePath& path) { return MoveToTrash(path, EntryDevice); }

bool File::MoveToTrash(const FilePath& path, const DeviceOf& deviceOf) {
  if (path.IsEmpty()) return false;
  const std::string source = path.GetPathString().StdString();
  struct stat st;
  // lstat() lets a link go to the trash itself, even one whose target is missing. The root folder
  // is refused.
  if (source.empty() || source == "/" || ::lstat(source.c_str(), &st) != 0) return false;

  std::string dataHome;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as its meaning would change with the current folder.
  if (xdg && xdg[0] == '/') {
    dataHome = xdg;
  } else {
    std::string home = HomeFolderText();
    if (home.empty()) return false;
    dataHome = home + "/.local/share";
  }
  const std::string homeTrash = dataHome + "/Trash";

  // The entry itself, in its folder's real path (the folder may be reached
  // through links; the entry may be one).
  const std::string name = FilePath(String(source), false).GetFileName().StdString();
  const std::string folder = RealText(ParentText(source));
  if (folder.empty() || name.empty()) return false;
  // With /l linking to /data, the source "/l/a" becomes "/data/a". The last part is not resolved,
  // and the root is emptied first so that no double slash arises.
  const std::string entry = (folder == "/" ? std::string() : folder) + "/" + name;
  dev_t device = 0, homeDevice = 0;
  if (!deviceOf(entry, device)) return false;
  // The home trash is also used when its device cannot be told; making the folders and moving the
  // item then show whether it works.
  if (!NearestDevice(homeTrash, deviceOf, homeDevice) || homeDevice == device) {
    if (!MakeFolders(homeTrash + "/files", 0700) || !MakeFolders(homeTrash + "/info", 0700)) return false;
    return PlaceInTrash(source, st, homeTrash, source, true);
  }

  // Another device: the trash at the top of that device, never a copy.
  dev_t up = 0;
  if (!deviceOf(folder, up) || up != device) return false;  // the entry is the top itself
  // Climbs while the parent is on the same device. With a device mounted at /media/usb, the entry
  // /media/usb/docs/a.txt stops at /media/usb, because /media lies on another.
  std::string top = folder;
  while (top != "/") {
    const std::string parent = ParentText(top);
    if (!deviceOf(parent, up) || up != device) break;
    top = parent;
  }
  // The root becomes an empty base, so that adding 1 skips exactly the slash in both cases:
  // "/media/usb/docs/a.txt" and "/docs/a.txt" both give "docs/a.txt".
  const std::string base = top == "/" ? std::string() : top;
  const std::string relative = entry.substr(base.size() + 1);
  const std::string uid = std::to_string(static_cast<unsigned long>(::getuid()));

  struct stat shared;
  const std::string sharedTrash = base + "/.Trash";
  // The shared folder must be a real folder, not a link, with the sticky bit, which keeps users
  // from removing each other's folders in it. When that or preparing the user's part fails, the
  // user's own trash at the top is tried next.
  if (::lstat(sharedTrash.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) != 0 &&
      PrepareTrash(sharedTrash + "/" + uid))
    return PlaceInTrash(entry, st, sharedTrash + "/" + uid, relative, false);
  const std::string ownTrash = base + "/.Trash-" + uid;
  if (!PrepareTrash(ownTrash)) return false;
  return PlaceInTrash(entry, st, ownTrash, relative, false);
}

}  // namespace Util
