#include "app/engine/ResampleAndOpenTask.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "TsAudio/Audio/Encode/WAV/Encoder.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/File.h"
#include "Vodove/Clip.h"
#include "Vodove/ElementOfflineHostImpl.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "app/clips/ClipController.h"
#include "controller/Param.h"
#include "app/clips/ClipOpener.h"
#include "app/clips/ClipSet.h"
#include "app/clips/SourceFiles.h"
#include "app/clips/TavroClipController.h"
#include "dsp/blocks/SampleRateConversionElement.h"
#include "dsp/element/ChannelConfig.h"
#include "dsp/element/ElementOffline.h"

namespace AudioEngine {

namespace {

// The render host of one task: it stops when the task's flag is raised and
// reports each progress step to the task.
class TaskOfflineHost : public Vodove::ElementOfflineHostImpl {
 public:
  TaskOfflineHost(const std::shared_ptr<Vodove::Clip>& clip, unsigned sourceVersion, unsigned outputVersion,
                  const std::shared_ptr<DSP::Region>& region, const std::atomic<bool>& stop,
                  std::atomic<float>& progress)
      : ElementOfflineHostImpl(clip, sourceVersion, outputVersion, clip->getFile(), region, nullptr, nullptr),
        stop_(stop),
        progress_(progress) {}

  bool isCancelled() override { return stop_.load(); }
  void setProgress(float fraction) override {
    progress_.store(fraction);
    ElementOfflineHostImpl::setProgress(fraction);
  }

 private:
  const std::atomic<bool>& stop_;
  std::atomic<float>& progress_;
};

void removeQuietly(const String& path) {
  if (!path.IsEmpty()) ::unlink(path.CStr());
}

// The error number a failed write carries; EIO when it carries none.
int errorOf(const ::Exception::Base& e) {
  const auto* file = dynamic_cast<const Util::Exception::FileIO*>(&e);
  return file && file->GetErrorNumber() != 0 ? file->GetErrorNumber() : EIO;
}

// "Failed to write file PATH: WHY." Joined: the path may hold a "%2".
String writeFailure(const String& path, const String& why) {
  return String("Failed to write file ") + path + String(": ") + why + String(".");
}

String systemReason(int error) { return String(std::strerror(error != 0 ? error : EIO)); }

}  // namespace

ResampleAndOpenTask::ResampleAndOpenTask(Controller::ClipSet* clipSet, std::shared_ptr<Controller::ClipController> source,
                                         String outputPath, float targetSampleRate)
    : TavroTask(String("Resampling Audio Files"), 1.0f),
      m_clipSet(clipSet),
      m_source(std::move(source)),
      m_outputPath(std::move(outputPath)),
      m_targetSampleRate(targetSampleRate) {
  m_opener = std::make_shared<Controller::AudioFileClipOpener>(m_clipSet, Util::FilePath(m_outputPath));
  if (m_source) {
    // Everything execute needs of the track, taken on its own thread.
    m_clip = m_source->getSharedClip();
    // A track renders from the edit version it plays; the next one receives
    // the render. Without a version the rate is unset and the source stays.
    const checked_value<unsigned> version = m_source->getEditListIndex();
    m_sourceVersion = version.valid() ? version.get() : 0;
    m_sourceRate = m_source->getSampleRate();
    m_sourceChannels = m_source->getChannelCount();
    setStatusText(String("Resampling %1...")
                      .Arg(Controller::SourceFiles::getBaseName(m_source->getSourceFiles(), true)));
  }
  setProgressText(String());
}

ResampleAndOpenTask::~ResampleAndOpenTask() = default;

checked_value<float> ResampleAndOpenTask::getProgress() const {
  if (!m_rendering.load()) return checked_value<float>();
  return checked_value<float>(m_renderProgress.load());
}

bool ResampleAndOpenTask::cancel() {
  m_cancelled.store(true);
  return true;
}

void ResampleAndOpenTask::execute() {
  if (m_cancelled.load()) return;
  if (m_sourceRate.valid() && m_sourceRate.get() == m_targetSampleRate) {
    m_succeeded = true;
    m_cancelled.store(true);  // nothing closes the source
    m_keepSourceAsItIs = true;
    return;
  }
  // A track without audio has nothing to render: it stays as it is.
  if (!m_clip || !m_sourceRate.valid() || m_sourceChannels == 0) {
    cancel();
    return;
  }
  const unsigned version = m_sourceVersion;
  Vodove::ElementHostImpl elementHost;
  // No region: the whole clip.
  const std::shared_ptr<DSP::Region> region;
  m_renderProgress.store(0.0f);
  m_offlineHost.reset(new TaskOfflineHost(m_clip, version, version + 1, region, m_cancelled, m_renderProgress));
  m_rendering.store(true);
  bool rendered = false;
  {
    DSP::SRC::Resampler resampler(&elementHost, unsigned(m_sourceRate.get()),
                                  DSP::ChannelConfigForChannelCount(m_sourceChannels), 0);
    if (Controller::FloatParam* rate = resampler.GetFloatController(String("Resampler Samplingrate")))
      rate->setInOneGesture(m_targetSampleRate);
    ScopedConnection progress = m_offlineHost->progressChanged.connect([this]() { setProgress(getProgress()); });
    rendered = resampler.ProcessOffline(*m_offlineHost);
  }
  if (m_cancelled.load()) return;
  // A render that did not finish leaves no copy and keeps the source.
  m_succeeded = rendered && writeRenderedAudio();
  if (!m_succeeded) cancel();
}

bool ResampleAndOpenTask::writeRenderedAudio() {
  Audio::StreamFormat format;
  format.numChannels = int32_t(m_sourceChannels);
  format.bytesPerSample = (m_bitDepth + 7) / 8;
  format.sampleRate = uint32_t(m_targetSampleRate);
  format.isFloat = true;
  // Rendered under a hidden name beside the copy's and given its name only
  // when whole: a render cut short is never taken for a track's file. The
  // lock tells a sweep of the folder that it is under way.
  const std::string output = m_outputPath.StdString();
  const size_t slash = output.find_last_of('/');
  std::string temp = (slash == std::string::npos ? std::string() : output.substr(0, slash + 1)) +
                     Util::File::kPartialCopyPrefix + "XXXXXX";
  const int held = ::mkostemp(&temp[0], O_CLOEXEC);
  if (held < 0) {
    setError(writeFailure(m_outputPath, systemReason(errno)), String("Error"));
    return false;
  }
  ::flock(held, LOCK_EX | LOCK_NB);
  ::fchmod(held, 0644);
  struct Partial {
    int fd;
    std::string path;
    ~Partial() {
      ::unlink(path.c_str());
      ::close(fd);
    }
  } partial{held, temp};
  Audio::Encode::WAV::Encoder encoder(Util::FilePath(String(temp.c_str())), format);
  try {
    encoder.Open();
  } catch (const ::Exception::Base& e) {
    setError(writeFailure(m_outputPath, systemReason(errorOf(e))), String("Error"));
    return false;
  }
  const uint64_t length = m_offlineHost->getLength();
  const unsigned channels = m_sourceChannels;
  std::vector<std::vector<float>> planar(channels, std::vector<float>(kBlockFrames));
  std::vector<float*> pointers(channels);
  for (unsigned c = 0; c < channels; ++c) pointers[c] = planar[c].data();
  bool ok = true;
  // Why the copy was not made, for the user.
  String why;
  try {
    for (uint64_t position = 0; position < length && ok;) {
      const unsigned frames = unsigned(std::min<uint64_t>(length - position, kBlockFrames));
      if (m_cancelled.load()) {
        ok = false;
        break;
      }
      if (!readRenderedBlock(position, frames, pointers.data())) {
        why = String("the resampled audio could not be read back");
        ok = false;
        break;
      }
      encoder.WriteFloat(frames, pointers.data());
      position += frames;
    }
    if (ok) encoder.Close();
  } catch (const ::Exception::Base& e) {
    why = systemReason(errorOf(e));
    ok = false;
  }
  // Never written over: whatever took the name meanwhile is not ours.
  if (ok) {
    const int named = Util::File::GiveName(temp, output, false);
    if (named != 0) {
      why = named == EEXIST ? String("a file of that name is there already") : systemReason(named);
      ok = false;
    }
  }
  if (ok) m_copyCreated = true;
  if (!ok) {
    try {
      encoder.Close();
    } catch (const ::Exception::Base&) {
    }
    removeCopy();
    if (!m_cancelled.load()) setError(writeFailure(m_outputPath, why.IsEmpty() ? systemReason(EIO) : why), String("Error"));
  }
  return ok;
}

bool ResampleAndOpenTask::readRenderedBlock(uint64_t position, unsigned frames, float** channels) {
  return m_offlineHost->readOutput(position, frames, channels);
}

void ResampleAndOpenTask::removeCopy() {
  // Only the file this task created: after that the path may be another's.
  if (m_copyCreated) removeQuietly(m_outputPath);
  m_copyCreated = false;
}

void ResampleAndOpenTask::fallBackToSource() {
  // A copy written before a cancel or a failure is nobody's track.
  removeCopy();
  auto source = std::dynamic_pointer_cast<Controller::TavroClipController>(m_source);
  m_result = source;
  // Marked as set, even when empty, as the project expects after a fallback.
  if (source && !m_keepSourceAsItIs) source->setOriginalFilePath(source->getOriginalFilePath());
}

void ResampleAndOpenTask::onFinished() {
  if (m_cancelled.load() || isFailed() || !m_succeeded) {
    m_cancelled.store(true);
    m_succeeded = m_succeeded && m_keepSourceAsItIs;
    fallBackToSource();
  } else {
    Controller::ClipSet::Track opened = m_clipSet ? m_clipSet->open(m_opener) : Controller::ClipSet::Track();
    if (!opened) {
      // The clip set refused the copy: the source stays, the copy goes.
      removeCopy();
      m_succeeded = false;
      m_cancelled.store(true);
      fallBackToSource();
    } else {
      m_result = std::dynamic_pointer_cast<Controller::TavroClipController>(opened);
      auto source = std::dynamic_pointer_cast<Controller::TavroClipController>(m_source);
      if (m_result) m_result->setOriginalFilePath(source ? source->getOriginalFilePath() : Util::FilePath());
      if (m_closeSourceWhenDone && m_source) m_source->requestClose();
    }
  }
  m_rendering.store(false);
  m_offlineHost.reset();
}

}  // namespace AudioEngine
