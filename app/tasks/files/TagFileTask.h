#pragma once

#include <vector>

#include "TsBase/Util/Path.h"
#include "app/tasks/TavroTask.h"
#include "app/tasks/files/TavroExportState.h"

namespace Tasks {

// Writes tags into exported files. The tag writing is not built yet: the
// task keeps its files and values, and its work ends with an error message;
// it never reports a file as tagged.
class TagFileTask : public TavroTask {
 public:
  TagFileTask(std::vector<Util::FilePath> files, const AudioEngine::TavroFileTagState& tags);
  ~TagFileTask() override;

  const std::vector<Util::FilePath>& getFiles() const { return m_files; }
  const AudioEngine::TavroFileTagState& getTags() const { return m_tags; }

 protected:
  void execute() override;

 private:
  std::vector<Util::FilePath> m_files;
  AudioEngine::TavroFileTagState m_tags;
};

}  // namespace Tasks
