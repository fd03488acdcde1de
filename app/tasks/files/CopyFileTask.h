#pragma once

#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "app/tasks/TavroTask.h"

namespace TavroApp {

// Copies audio files into a folder under their own names. A source that is
// already the folder's file of that name is left as it is (and not counted as
// copied); another file under that name is kept and the source's copy counts
// as failed: a copy never replaces a file. A copy that fails does not stop
// the others; each is
// announced through copyFailed when the task has finished, on the thread that
// delivers the task's finished signal (the UI thread under the task master),
// before the finished handlers connected later.
class CopyFileTask : public Tasks::TavroTask {
 public:
  CopyFileTask(std::vector<Util::FilePath> sourceFiles, const Util::FolderPath& destinationFolder);
  ~CopyFileTask() override;

  // The source paths copied, in order.
  std::vector<Util::FilePath> getCopiedFiles() const;
  // Where the copy of a source file goes.
  Util::FilePath getDestinationOf(const Util::FilePath& source) const;

  Signal<Util::FilePath>& copyFailed() { return m_copyFailed; }

 protected:
  void execute() override;
  void onFinished() override;

 private:
  Signal<Util::FilePath> m_copyFailed;
  Util::FolderPath m_destinationFolder;
  std::vector<Util::FilePath> m_sourceFiles;
  mutable Atomic::CriticalSection m_copiedLock;
  std::vector<Util::FilePath> m_copiedFiles;
  mutable Atomic::CriticalSection m_failedLock;
  std::vector<Util::FilePath> m_failedFiles;
  unsigned m_fileIndex = 0;
};

}  // namespace TavroApp
