#include "app/engine/AudioEngine.h"

#include "PluginCore/HostParamSet.h"
#include "Vodove/Engine.h"

namespace AudioEngine {

AudioEngine::AudioEngine(std::shared_ptr<Vodove::ElementHostImpl> elementHost, DSP::AutoDSPSet* dspSet,
                         Tasks::TaskMaster* taskMaster, DSP::ChannelConfig, boost::function<void()>)
    : elementHost_(std::move(elementHost)), dspSet_(dspSet), taskMaster_(taskMaster) {}

AudioEngine::~AudioEngine() = default;

AudioEngine::TrackPtr AudioEngine::OpenFile(const Util::FilePath&) { return TrackPtr(); }
void AudioEngine::applyProjectSampleRate(checked_value<float>&) {}
checked_value<float> AudioEngine::getSampleRate() { return checked_value<float>(); }
void AudioEngine::setSampleRate(checked_value<float>) {}
void AudioEngine::restorePreviousSampleRate() {}
Controller::TavroClipController* AudioEngine::getCurrentTrack() { return currentTrack_.get(); }
std::set<AudioEngine::TrackPtr> AudioEngine::getOpenTracks() { return {}; }
void AudioEngine::update() {}
void AudioEngine::stop() {}
void AudioEngine::setPlayPosition(unsigned long long) {}
void AudioEngine::setLoop(bool, unsigned long long, unsigned long long) {}
void AudioEngine::setCurrentTrack(const TrackPtr& track) { currentTrack_ = track; }
unsigned AudioEngine::getChannelCount() { return 2; }
std::shared_ptr<SegmentationTask> AudioEngine::createSegmentationTask(const WeakTrack&) { return nullptr; }
void AudioEngine::play() {}
void AudioEngine::pause() {}
void AudioEngine::rewindToTrimStart() {}
void AudioEngine::stopAtTrimEnd() {}
unsigned long long AudioEngine::getPlayPosition() { return 0; }
AudioEngine::SampleRange AudioEngine::getTrimRange() const { return SampleRange(0, 0); }
void AudioEngine::restoreTrimRange(const TrimRange&) {}
checked_value<unsigned long long> AudioEngine::getTotalTrimmedLength() { return checked_value<unsigned long long>(0); }
void AudioEngine::setTrackMuteSolo(unsigned, bool, bool, bool) {}
void AudioEngine::moveTrackClip(const TrackPtr&, checked_value<unsigned int>) {}
void AudioEngine::setElementsBypassed(bool) {}
void AudioEngine::resetElements() {}
void AudioEngine::setCloseDeviceWhenStopped(bool close) { closeDeviceWhenStopped_ = close; }
Vodove::ElementPlugin* AudioEngine::insertElement(DSP::Element*, unsigned) { return nullptr; }
void AudioEngine::removeElement(Vodove::ElementPlugin*, int) {}
std::shared_ptr<SegmentationTask> AudioEngine::segmentClip(const WeakTrack&) { return nullptr; }
void AudioEngine::resampleTrack(const WeakTrack&) {}
void AudioEngine::resampleAndSegment(const WeakTrack&, const std::shared_ptr<ResampleAndOpenTask>&) {}
void AudioEngine::CopyCurrentAudioFiles(const Util::FolderPath&, bool) { audioFilesCopied(); }
DSP::ParamSetImpl& AudioEngine::getAutomatableParamSet() {
  if (!automatableParams_) automatableParams_ = std::make_shared<DSP::ParamSetImpl>();
  return *automatableParams_;
}
bool AudioEngine::canOpenFile(const Util::FilePath&) { return false; }
checked_value<unsigned> AudioEngine::getFileChannelCount(const Util::FilePath&) { return checked_value<unsigned>(); }
checked_value<float> AudioEngine::getFileSampleRate(const Util::FilePath&) { return checked_value<float>(); }
void AudioEngine::createEngine(DSP::ChannelConfig) {}
void AudioEngine::insertElements() {}
void AudioEngine::setupFadeAndTrimParams() {}
void AudioEngine::onTrimChanged() {}
void AudioEngine::buildAutomatableParamSet() {}
bool AudioEngine::openDevice() { return false; }
void AudioEngine::closeDevice() {}
void AudioEngine::renewDevicesController() {}
void AudioEngine::onTrackReady(const WeakTrack&) {}
void AudioEngine::writeTrim(Controller::Param<long long>&, long long) {}
long long AudioEngine::trimStartValue() const { return 0; }
long long AudioEngine::trimEndValue() const { return 0; }

}  // namespace AudioEngine
