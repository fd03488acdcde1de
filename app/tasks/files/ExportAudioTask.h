#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "app/tasks/TavroTask.h"

class TavroPluginInstantiator;
namespace Controller {
class TavroClipController;
}
namespace DSP {
class Element;
}
namespace Vodove {
class Engine;
class ElementPlugin;
}  // namespace Vodove

namespace Tasks {

// Renders tracks into new audio files. The rendering is not built yet: the
// task takes its settings and answers, and its work ends with an error
// message; it never reports a file it did not write.
class ExportAudioTask : public TavroTask {
 public:
  struct Config {
    Vodove::Engine* engine = nullptr;
    TavroPluginInstantiator* pluginInstantiator = nullptr;
    checked_value<float> sampleRate;
    checked_value<unsigned> bitDepth;
    checked_value<unsigned> bitRate;
    checked_value<unsigned> format;
    Util::FolderPath supportFilesFolder;
  };
  // Each track with its output file.
  using Job = std::pair<std::shared_ptr<Controller::TavroClipController>, Util::FilePath>;
  using TrackList = std::vector<Job>;
  using InsertElementFunction = std::function<Vodove::ElementPlugin*(DSP::Element*, unsigned)>;
  using RemoveElementFunction = std::function<void(Vodove::ElementPlugin*, unsigned)>;

  // Answers to the question about an existing output file.
  enum OverwriteChoice : int { kReplace = 0, kNumberedName = 1, kSkip = 2 };

  ExportAudioTask(TrackList tracks, const Config& config);
  ~ExportAudioTask() override;

  void setInsertElementFunction(InsertElementFunction insert);
  void setRemoveElementFunction(RemoveElementFunction remove);
  void setDitherEnabled(bool enabled);
  bool getDitherEnabled() const;

  // UI thread: stores the answer (above 2 reads as 1), marks it given and
  // resumes the task.
  void setOverwriteChoice(int choice);
  checked_value<int> getOverwriteChoice() const;
  // True while the task waits, paused, for that answer about getCurrentOutput.
  bool isWaitingForAnswer() const;
  checked_value<Util::FilePath> getCurrentOutput() const;

  // The output files written completely, in track order.
  std::vector<Util::FilePath> getExportedFiles() const;
  size_t getTrackCount() const { return m_tracks.size(); }
  const Config& getConfig() const { return m_config; }

 protected:
  void execute() override;

 private:
  // Tracks are held weakly: the project may close one while the task runs.
  std::vector<std::pair<std::weak_ptr<Controller::TavroClipController>, Util::FilePath>> m_tracks;
  Config m_config;
  mutable Atomic::CriticalSection m_stateLock;
  InsertElementFunction m_insertElement;
  RemoveElementFunction m_removeElement;
  bool m_bDitherEnabled = true;
  checked_value<int> m_overwriteChoice;
  bool m_bWaitingForAnswer = false;
  checked_value<Util::FilePath> m_currentOutput;
  std::vector<Util::FilePath> m_exportedFiles;
};

}  // namespace Tasks
