#include "app/tasks/files/CopyFileTask.h"

#include <sys/stat.h>

#include <utility>

#include "TsBase/Util/File.h"

namespace TavroApp {

namespace {

String countText(unsigned index, size_t count, float progress) {
  return String("(%1 of %2) %3%").Arg(index).Arg(static_cast<unsigned>(count)).Arg(progress * 100.0f, 1, 'f');
}

enum class Destination { Free, Source, Taken };

// What sits under the copy's name: nothing, the source itself (reached
// through any path or link), or another file.
Destination destinationFor(const Util::FilePath& source, const Util::FilePath& destination) {
  struct stat there;
  if (::stat(destination.GetPathString().CStr(), &there) != 0) return Destination::Free;
  struct stat from;
  if (::stat(source.GetPathString().CStr(), &from) == 0 && from.st_dev == there.st_dev && from.st_ino == there.st_ino)
    return Destination::Source;
  return Destination::Taken;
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

Util::FilePath CopyFileTask::getDestinationOf(const Util::FilePath& source) const {
  return m_destinationFolder.GetFilePath(source.GetFileName());
}

void CopyFileTask::execute() {
  const size_t count = m_sourceFiles.size();
  for (const Util::FilePath& source : m_sourceFiles) {
    if (isCancelled()) return;
    const Util::FilePath destination = getDestinationOf(source);
    const Destination there = destinationFor(source, destination);
    if (there == Destination::Taken) {
      // Kept, and this file's copy reported as failed: the folder's file is
      // another one's audio.
      Atomic::ScopedLock lock(m_failedLock);
      m_failedFiles.push_back(source);
    } else if (there == Destination::Free) {
      const float progress = static_cast<float>(m_fileIndex + 1) / static_cast<float>(count);
      setProgress(progress);
      setStatusText(String("Importing %1").Arg(source.GetFileName()));
      setProgressText(countText(m_fileIndex + 1, count, progress));
      try {
        // Exclusive: a file that appeared meanwhile is never replaced.
        Util::File::Copy(source, destination, Util::File::CopyMode::FailIfExists);
        Atomic::ScopedLock lock(m_copiedLock);
        m_copiedFiles.push_back(source);
      } catch (const Util::Exception::FileIO&) {
        Atomic::ScopedLock lock(m_failedLock);
        m_failedFiles.push_back(source);
      }
    }
    ++m_fileIndex;
  }
}

void CopyFileTask::onFinished() {
  std::vector<Util::FilePath> failed;
  {
    Atomic::ScopedLock lock(m_failedLock);
    failed.swap(m_failedFiles);
  }
  for (const Util::FilePath& source : failed) m_copyFailed(source);
}

}  // namespace TavroApp
