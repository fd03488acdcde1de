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
class Clip;
class ElementOfflineHostImpl;
}  // namespace Vodove

namespace AudioEngine {

class ResampleAndOpenTask : public Tasks::TavroTask {
 public:
  ResampleAndOpenTask(Controller::ClipSet* clipSet, std::shared_ptr<Controller::ClipController> source,
                      String outputPath, float targetSampleRate);
  ~ResampleAndOpenTask() override;

  // The render's progress; unset while there is no render.
  checked_value<float> getProgress() const override;
  // Stops the render and falls back to the source; never the base's cancel.
  bool cancel() override;
  void setCloseSource(bool close) { m_closeSourceWhenDone = close; }

  // The track being resampled, from construction on.
  std::shared_ptr<Controller::ClipController> getSource() const { return m_source; }
  // Read once the task has finished: the new track, or the source when the
  // task fell back to it (then wasCancelled() is true).
  std::shared_ptr<Controller::TavroClipController> getResult() const { return m_result; }
  bool succeeded() const { return m_succeeded; }
  bool wasCancelled() const { return m_cancelled.load(); }
  const String& getOutputPath() const { return m_outputPath; }

  // Frames per block of the written file.
  static constexpr unsigned kBlockFrames = 8192;

 protected:
  void execute() override;
  // On the UI thread: opens the written copy as a new track and asks the
  // source to close, or falls back to the source.
  void onFinished() override;
  // One block of the rendered audio, planar; false when it cannot be read.
  virtual bool readRenderedBlock(uint64_t position, unsigned frames, float** channels);

 private:
  // Writes the rendered audio, created exclusively. False on a failed or
  // short read or a file error (which also sets the error); a failed write
  // deletes its partial file.
  bool writeRenderedAudio();
  void fallBackToSource();
  // Deletes the copy when this task created it.
  void removeCopy();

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
  // The source's clip, rate and shape, read on the UI thread at
  // construction; execute reads no track.
  std::shared_ptr<Vodove::Clip> m_clip;
  unsigned m_sourceVersion = 0;
  checked_value<float> m_sourceRate;
  unsigned m_sourceChannels = 0;
  // The source already had the target rate: kept without any change.
  bool m_keepSourceAsItIs = false;
  // The output file was created by this task (and not yet deleted).
  bool m_copyCreated = false;
  std::atomic<bool> m_rendering{false};
  std::atomic<float> m_renderProgress{0.0f};
};

}  // namespace AudioEngine
