#pragma once

#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "app/tasks/TavroTask.h"

namespace TavroApp {

// Copies audio files into a folder under their own names. A file already in
// the folder under that name is reused only when it is the source or holds
// the same bytes (and then not counted as copied); any other file is kept,
// and the source is copied to the first name "<name>_<n>.<ext>" (n from 1)
// that is free or holds the same bytes. A copy never replaces a file. A copy
// that fails does not stop the others. Only regular files are copied: a pipe,
// a device or a folder given as a source fails at once, without being opened.
//
// Failures (copyFailed) and copies under a numbered name (copiedAs) are
// announced when the task has finished, on the thread that delivers the
// task's finished signal (the UI thread under the task master), before the
// finished handlers connected later.
class CopyFileTask : public Tasks::TavroTask {
 public:
  CopyFileTask(std::vector<Util::FilePath> sourceFiles, const Util::FolderPath& destinationFolder);
  ~CopyFileTask() override;

  // The source paths copied, in order.
  std::vector<Util::FilePath> getCopiedFiles() const;
  // Where the copy of a source file is: the file copied or reused for it.
  // Unset for a source whose copy failed or that the task has not handled
  // (cancelled before it): whatever has its name in the folder is not its copy.
  checked_value<Util::FilePath> getDestinationOf(const Util::FilePath& source) const;
  // Why the copy of a source failed, for the user; unset when it did not.
  checked_value<String> getFailureMessage(const Util::FilePath& source) const;

  Signal<Util::FilePath>& copyFailed() { return m_copyFailed; }
  // A source and the numbered name it was copied to.
  Signal<Util::FilePath, Util::FilePath>& copiedAs() { return m_copiedAs; }

 protected:
  void execute() override;
  void onFinished() override;

 private:
  typedef std::pair<Util::FilePath, Util::FilePath> Placed;

  void failed(const Util::FilePath& source, const String& message);

  Signal<Util::FilePath> m_copyFailed;
  Signal<Util::FilePath, Util::FilePath> m_copiedAs;
  Util::FolderPath m_destinationFolder;
  std::vector<Util::FilePath> m_sourceFiles;
  mutable Atomic::CriticalSection m_copiedLock;
  std::vector<Util::FilePath> m_copiedFiles;
  // Source and destination of each file copied or reused, in order.
  std::vector<Placed> m_placed;
  mutable Atomic::CriticalSection m_failedLock;
  std::vector<Util::FilePath> m_failedFiles;
  std::vector<std::pair<Util::FilePath, String>> m_failureMessages;
  std::vector<Placed> m_renamed;
  unsigned m_fileIndex = 0;
};

}  // namespace TavroApp
