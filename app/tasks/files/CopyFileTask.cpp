#include "app/tasks/files/CopyFileTask.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <utility>

#include "TsBase/Util/File.h"

namespace TavroApp {

namespace {

String countText(unsigned index, size_t count, float progress) {
  return String("(%1 of %2) %3%").Arg(index).Arg(static_cast<unsigned>(count)).Arg(progress * 100.0f, 1, 'f');
}

enum class Destination { Free, Same, Taken };

// Whether two open regular files hold the same bytes.
bool sameBytes(int a, int b) {
  char left[65536];
  char right[sizeof left];
  for (;;) {
    const ssize_t n = ::read(a, left, sizeof left);
    if (n < 0) return false;
    ssize_t got = 0;
    while (got < n) {
      const ssize_t m = ::read(b, right + got, static_cast<size_t>(n - got));
      if (m <= 0) return false;
      got += m;
    }
    if (n == 0) return ::read(b, right, 1) == 0;
    if (std::memcmp(left, right, static_cast<size_t>(n)) != 0) return false;
  }
}

// What sits under a name: nothing, the source's audio (the source itself,
// reached through any path or link, or a file with the same bytes), or
// anything else (another file, a folder, a link to nowhere).
// Only regular files are opened, and without waiting: a pipe under either
// name must not hold the task.
Destination destinationFor(const Util::FilePath& source, const Util::FilePath& destination) {
  const String there = destination.GetPathString();
  struct stat entry;
  if (::lstat(there.CStr(), &entry) != 0) return errno == ENOENT ? Destination::Free : Destination::Taken;
  if (::stat(there.CStr(), &entry) != 0 || !S_ISREG(entry.st_mode)) return Destination::Taken;
  const int to = ::open(there.CStr(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (to < 0) return Destination::Taken;
  Destination result = Destination::Taken;
  const int from = ::open(source.GetPathString().CStr(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat a, b;
  if (from >= 0 && ::fstat(from, &a) == 0 && ::fstat(to, &b) == 0 && S_ISREG(a.st_mode) && S_ISREG(b.st_mode)) {
    if ((a.st_dev == b.st_dev && a.st_ino == b.st_ino) || (a.st_size == b.st_size && sameBytes(from, to)))
      result = Destination::Same;
  }
  if (from >= 0) ::close(from);
  ::close(to);
  return result;
}

// The n-th numbered name of a file in a folder: "Song_2.wav", "Notes_2".
Util::FilePath numberedName(const Util::FolderPath& folder, const Util::FilePath& source, unsigned n) {
  const String extension = source.GetExtension();
  // Joined directly: a '%' in the file's name is no placeholder.
  String name = source.GetFileNameWithoutExtension() + "_" + String("%1").Arg(n);
  if (!extension.IsEmpty()) name = name + String(".") + extension;
  return folder.GetFilePath(name);
}

// Numbered names tried before a copy counts as failed.
constexpr unsigned kMaxNumber = 9999;

// Why a source cannot be copied at all; empty for a regular file. A pipe
// would block its reader until someone writes to it. The texts are joined:
// Arg would fill in a "%2" of the path.
String unusableSource(const Util::FilePath& source) {
  struct stat st;
  if (::stat(source.GetPathString().CStr(), &st) != 0)
    return source.GetPathString() + " could not be read (" + String(std::strerror(errno)) + ").";
  if (S_ISREG(st.st_mode)) return String();
  const char* kind = S_ISDIR(st.st_mode)    ? "a folder"
                     : S_ISFIFO(st.st_mode) ? "a named pipe"
                                            : "not a regular file";
  return source.GetPathString() + " is " + String(kind) + ", not an audio file.";
}

}  // namespace

CopyFileTask::CopyFileTask(std::vector<Util::FilePath> sourceFiles, const Util::FolderPath& destinationFolder)
    : Tasks::TavroTask(String("Import Audio Files"), 1.0f),
      m_destinationFolder(destinationFolder),
      m_sourceFiles(std::move(sourceFiles)),
      m_copiedLock("CopyFileTask copied files"),
      m_failedLock("CopyFileTask failed files") {
  setProgress(0.0f);
  setStatusText(String("Importing %1").Arg(m_sourceFiles.empty() ? String() : m_sourceFiles.front().GetFileName()));
  setProgressText(countText(0, m_sourceFiles.size(), 0.0f));
}

CopyFileTask::~CopyFileTask() = default;

std::vector<Util::FilePath> CopyFileTask::getCopiedFiles() const {
  Atomic::ScopedLock lock(m_copiedLock);
  return m_copiedFiles;
}

checked_value<Util::FilePath> CopyFileTask::getDestinationOf(const Util::FilePath& source) const {
  Atomic::ScopedLock lock(m_copiedLock);
  for (const Placed& placed : m_placed)
    if (placed.first == source) return placed.second;
  return checked_value<Util::FilePath>();
}

checked_value<String> CopyFileTask::getFailureMessage(const Util::FilePath& source) const {
  Atomic::ScopedLock lock(m_failedLock);
  for (const auto& entry : m_failureMessages)
    if (entry.first == source) return entry.second;
  return checked_value<String>();
}

void CopyFileTask::failed(const Util::FilePath& source, const String& message) {
  Atomic::ScopedLock lock(m_failedLock);
  m_failedFiles.push_back(source);
  m_failureMessages.emplace_back(source, message);
}

void CopyFileTask::execute() {
  const size_t count = m_sourceFiles.size();
  for (const Util::FilePath& source : m_sourceFiles) {
    if (isCancelled()) return;
    const String unusable = unusableSource(source);
    if (!unusable.IsEmpty()) {
      failed(source, unusable);
      ++m_fileIndex;
      continue;
    }
    Util::FilePath destination = m_destinationFolder.GetFilePath(source.GetFileName());
    Destination there = destinationFor(source, destination);
    for (unsigned n = 1; there == Destination::Taken && n <= kMaxNumber; ++n) {
      destination = numberedName(m_destinationFolder, source, n);
      there = destinationFor(source, destination);
    }
    if (there == Destination::Same) {
      Atomic::ScopedLock lock(m_copiedLock);
      m_placed.emplace_back(source, destination);
    } else if (there == Destination::Taken) {
      failed(source, source.GetFileName() + " could not be copied: no free name in " +
                         m_destinationFolder.GetPathString() + ".");
    } else {
      const float progress = static_cast<float>(m_fileIndex + 1) / static_cast<float>(count);
      setProgress(progress);
      setStatusText(String("Importing %1").Arg(source.GetFileName()));
      setProgressText(countText(m_fileIndex + 1, count, progress));
      try {
        // Exclusive: a file that appeared meanwhile is never replaced.
        Util::File::Copy(source, destination, Util::File::CopyMode::FailIfExists);
        {
          Atomic::ScopedLock lock(m_copiedLock);
          m_copiedFiles.push_back(source);
          m_placed.emplace_back(source, destination);
        }
        if (destination.GetFileName() != source.GetFileName()) {
          Atomic::ScopedLock lock(m_failedLock);
          m_renamed.emplace_back(source, destination);
        }
      } catch (const Util::Exception::FileIO& e) {
        failed(source, source.GetPathString() + " could not be copied to " + m_destinationFolder.GetPathString() +
                           ": " + String(e.GetErrorNumber() ? std::strerror(e.GetErrorNumber()) : e.Message().CStr()) +
                           ".");
      }
    }
    ++m_fileIndex;
  }
}

void CopyFileTask::onFinished() {
  std::vector<Util::FilePath> failed;
  std::vector<Placed> renamed;
  {
    Atomic::ScopedLock lock(m_failedLock);
    failed.swap(m_failedFiles);
    renamed.swap(m_renamed);
  }
  for (const Placed& placed : renamed) m_copiedAs(placed.first, placed.second);
  for (const Util::FilePath& source : failed) m_copyFailed(source);
}

}  // namespace TavroApp
