#include "app/tasks/files/ExportAudioTask.h"

#include <utility>

namespace Tasks {

ExportAudioTask::ExportAudioTask(TrackList tracks, const Config& config)
    : TavroTask(String("Exporting Audio"), 1.0f), m_config(config), m_stateLock("ExportAudioTask state") {
  m_tracks.reserve(tracks.size());
  for (Job& job : tracks) m_tracks.emplace_back(job.first, std::move(job.second));
  setProgressText(String("(%1 of %2) %3%").Arg(0u).Arg(static_cast<unsigned>(m_tracks.size())).Arg(0u));
}

ExportAudioTask::~ExportAudioTask() = default;

void ExportAudioTask::setInsertElementFunction(InsertElementFunction insert) {
  Atomic::ScopedLock lock(m_stateLock);
  m_insertElement = std::move(insert);
}

void ExportAudioTask::setRemoveElementFunction(RemoveElementFunction remove) {
  Atomic::ScopedLock lock(m_stateLock);
  m_removeElement = std::move(remove);
}

void ExportAudioTask::setDitherEnabled(bool enabled) {
  Atomic::ScopedLock lock(m_stateLock);
  m_bDitherEnabled = enabled;
}

bool ExportAudioTask::getDitherEnabled() const {
  Atomic::ScopedLock lock(m_stateLock);
  return m_bDitherEnabled;
}

void ExportAudioTask::setOverwriteChoice(int choice) {
  {
    Atomic::ScopedLock lock(m_stateLock);
    m_overwriteChoice = (choice >= kReplace && choice <= kSkip) ? choice : static_cast<int>(kNumberedName);
  }
  resume();
}

checked_value<int> ExportAudioTask::getOverwriteChoice() const {
  Atomic::ScopedLock lock(m_stateLock);
  return m_overwriteChoice;
}

bool ExportAudioTask::isWaitingForAnswer() const {
  Atomic::ScopedLock lock(m_stateLock);
  return m_bWaitingForAnswer;
}

checked_value<Util::FilePath> ExportAudioTask::getCurrentOutput() const {
  Atomic::ScopedLock lock(m_stateLock);
  return m_currentOutput;
}

std::vector<Util::FilePath> ExportAudioTask::getExportedFiles() const {
  Atomic::ScopedLock lock(m_stateLock);
  return m_exportedFiles;
}

void ExportAudioTask::execute() {
  // The rendering is not part of this build: say so rather than end as if
  // every file had been written.
  const String target = m_tracks.empty() ? String() : m_tracks.front().second.GetPathString();
  setError(m_tracks.empty() ? String("There is no track to export.")
                            : String("Failed to export file %1. Exporting audio is not available in this version.")
                                  .Arg(target),
           String("Error"));
  cancel();
}

}  // namespace Tasks
