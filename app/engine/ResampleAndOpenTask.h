#pragma once

// Renders a track at another sample rate into a 32-bit float WAV copy at the
// project's rate and opens that copy as a new track through the clip set.
#include <atomic>
#include <memory>

#include "TsBase/Util/String.h"
#include "app/tasks/TavroTask.h"

namespace Controller {
class AudioFileClipOpener;
class ClipController;
class ClipSet;
class TavroClipController;
}  // namespace Controller
namespace Vodove {
class ElementOfflineHostImpl;
}

namespace AudioEngine {

class ResampleAndOpenTask : public Tasks::TavroTask {
 public:
  ResampleAndOpenTask(Controller::ClipSet* clipSet, std::shared_ptr<Controller::ClipController> source,
                      String outputPath, float targetSampleRate);
  ~ResampleAndOpenTask() override;

  checked_value<float> getProgress() const override;
  // Falls back to the source; never the base's cancel.
  bool cancel() override;
  void setCloseSource(bool close) { m_closeSourceWhenDone = close; }

  // Read once the task has finished.
  std::shared_ptr<Controller::TavroClipController> getResult() const { return m_result; }
  bool succeeded() const { return m_succeeded; }
  bool wasCancelled() const { return m_cancelled.load(); }
  const String& getOutputPath() const { return m_outputPath; }

 protected:
  void execute() override;
  void onFinished() override;

 private:
  // Writes the rendered audio; false on a failed or short read, or a file
  // error (which also sets the error and cancels). A failed write deletes
  // the partial file.
  bool writeRenderedAudio();

  Controller::ClipSet* m_clipSet;
  std::shared_ptr<Controller::ClipController> m_source;
  std::shared_ptr<Controller::TavroClipController> m_result;
  String m_outputPath;
  std::shared_ptr<Controller::AudioFileClipOpener> m_opener;
  std::unique_ptr<Vodove::ElementOfflineHostImpl> m_offlineHost;
  float m_targetSampleRate;
  int m_bitDepth = 32;
  bool m_succeeded = false;
  std::atomic<bool> m_cancelled{false};
  bool m_closeSourceWhenDone = true;
};

}  // namespace AudioEngine
