#pragma once

#include <vector>

#include "TsBase/Util/Path.h"
#include "app/tasks/TavroTask.h"
#include "app/tasks/files/TavroExportState.h"

namespace Tasks {

// Writes tag values into a list of exported files, in order. With two or
// more files each gets its own name (without extension) as its title; with
// "all tracks" each gets its position from 1 as its track number. Empty or
// unset values leave the file's own tag of that key. MP3 files are saved
// with ID3v2.3 tags. A file that cannot be read or saved reports "Failed to
// tag file %1" and cancels the task; the other files are still tagged.
class TagFileTask : public TavroTask {
 public:
  TagFileTask(std::vector<Util::FilePath> files, const AudioEngine::TavroFileTagState& tags);
  ~TagFileTask() override;

  const std::vector<Util::FilePath>& getFiles() const { return m_files; }
  const AudioEngine::TavroFileTagState& getTags() const { return m_tags; }

 protected:
  void execute() override;

 private:
  // Throws Util::Exception::FileIO when the file cannot be tagged.
  void tagFile(const Util::FilePath& file, unsigned position) const;

  std::vector<Util::FilePath> m_files;
  AudioEngine::TavroFileTagState m_tags;
};

}  // namespace Tasks
