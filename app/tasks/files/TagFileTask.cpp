#include "app/tasks/files/TagFileTask.h"

#include <utility>

namespace Tasks {

TagFileTask::TagFileTask(std::vector<Util::FilePath> files, const AudioEngine::TavroFileTagState& tags)
    : TavroTask(String("Tagging Audio File(s)"), 1.0f), m_files(std::move(files)), m_tags(tags) {
  setProgressText(String("Tagging..."));
}

TagFileTask::~TagFileTask() = default;

void TagFileTask::execute() {
  // Tag writing is not part of this build: no file is reported as tagged.
  if (m_files.empty()) return;
  setError(String("Failed to tag file %1. Tagging is not available in this version.")
               .Arg(m_files.front().GetPathString()),
           String("Error"));
  cancel();
}

}  // namespace Tasks
