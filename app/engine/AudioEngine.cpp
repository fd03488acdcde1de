#include "app/engine/AudioEngine.h"

#include "TsBase/Util/FreedPages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <new>
#include <random>
#include <string>
#include <thread>

#include <boost/any.hpp>

#include "PluginCore/HostParamSet.h"
#include "PluginCore/PluginDSPSet.h"
#include "TsAudio/Audio/Decode/Factory.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/ResourceManager.h"
#include "Vodove/DevicePool.h"
#include "Vodove/DiskReader.h"
#include "Vodove/Engine.h"
#include "Vodove/EngineCommands.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/ElementPlugin.h"
#include "app-frame/AppLog.h"
#include "app-frame/TaskGroup.h"
#include "app-frame/TaskMaster.h"
#include "app/clips/ClipSet.h"
#include "app/clips/SessionFolder.h"
#include "app/clips/TavroClipController.h"
#include "app/engine/AudioDevicesController.h"
#include "app/engine/ResampleAndOpenTask.h"
#include "app/engine/SegmentationTask.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/SerialChainController.h"
#include "dsp/element/ElementImpl.h"
#include "dsp/modules/Exciter/ModelCache.h"
#include "dsp/modules/FadeElement.h"

namespace AudioEngine {

namespace {

// A signed sample index; every set emits the change, changed or not.
class SampleIndexSignedParam : public Controller::Param<long long> {
 public:
  void set(const long long& value) override {
    value_ = value;
    valueChanged(value_);
  }
  long long get() const override { return value_; }

 private:
  long long value_ = 0;
};

typedef Controller::Param<value_range<long long>> FadeRangeParam;

const unsigned kMaxOpenTracks = 16;
// Rounds of 10 ms the destructor waits for the engine to release clips.
const unsigned kReleaseWaitRounds = 6000;
std::atomic<unsigned> releaseWaitsAbandoned{0};
const float kFallbackSampleRate = 44100.0f;
// The rates the engine and the set are ever built for, in Hz.
const float kLowestSampleRate = 1000.0f;
const float kHighestSampleRate = 768000.0f;

bool sameRate(const checked_value<float>& a, const checked_value<float>& b) {
  if (a.valid() != b.valid()) return false;
  return !a.valid() || a.get() == b.get();
}

unsigned long long clampAtZero(long long v) { return v < 0 ? 0ull : static_cast<unsigned long long>(v); }

// The DSP set's elements as a parameter set reads them.
class DispatcherView : public DSP::PluginDSPSet {
 public:
  explicit DispatcherView(DSP::AutoDSPSet* set) {
    if (!set) return;
    for (const auto& e : set->GetElements())
      if (auto* d = dynamic_cast<DSP::ElementDispatcher*>(e.second.get())) elements_[e.first] = d;
    for (const auto& e : set->GetChainElements())
      if (auto* d = dynamic_cast<DSP::ElementDispatcher*>(e.second.get())) elements_.emplace(e.first, d);
  }
  const ElementMap& GetElements() const override { return elements_; }

 private:
  ElementMap elements_;
};

DSP::FadeInOut::FadeInOut* findFadeElement(DSP::AutoDSPSet* set) {
  if (!set) return nullptr;
  const String name("Fade In Out");
  std::shared_ptr<DSP::Element> element = set->GetElement(name);
  if (!element) return nullptr;
  if (auto* fade = dynamic_cast<DSP::FadeInOut::FadeInOut*>(element.get())) return fade;
  if (auto* composite = dynamic_cast<DSP::CompositeElement*>(element.get())) {
    auto it = composite->GetChildren().find(name);
    if (it != composite->GetChildren().end())
      return dynamic_cast<DSP::FadeInOut::FadeInOut*>(it->second.element.get());
  }
  return nullptr;
}

bool pathsEqualIgnoringCase(const Util::FilePath& a, const Util::FilePath& b) {
  return Util::PathText::Normalize(a.GetPathString()).ToLower() ==
         Util::PathText::Normalize(b.GetPathString()).ToLower();
}

bool fileExists(const Util::FilePath& path) { return !path.IsEmpty() && Util::File(path).Exists(); }

// Made at the start: when memory has run out, a failure is still told in
// these words, which need none.
const String kNotEnoughMemory("not enough memory");
const String kNotEnoughMemoryTitle("Not Enough Memory");
const String kAudioProcessingTitle("Audio Processing");
const String kRateKeptWithoutMemory(
    "The audio processing could not be set up for the new rate: not enough memory. The project stays at its rate.");
const String kModulesLostWithoutMemory(
    "The audio processing could not be set up for the new rate: not enough memory. It plays without the modules "
    "that could not be made again.");

// Runs step; empty when it returned, else why it threw, for the user.
template <typename Step>
String failureOf(Step&& step) {
  try {
    step();
    return String();
  } catch (const std::bad_alloc&) {
    return kNotEnoughMemory;
  } catch (const ::Exception::Base& e) {
    return e.Message().IsEmpty() ? String("unknown error") : e.Message();
  } catch (const std::exception& e) {
    return String(*e.what() ? e.what() : "unknown error");
  } catch (...) {
    return String("unknown error");
  }
}

String rateText(float rate) { return String("%1 Hz").Arg(rate, 0); }

// A track plays a copy made from its original (a resampled copy) when the
// original is none of the files it was opened from. A split-stereo pair
// opened through its right file plays from its left one: both are its own.
bool playsDerivedFile(const Controller::TavroClipController& track) {
  const Util::FilePath original = track.getOriginalFilePath();
  if (original.IsEmpty()) return false;
  for (const Util::FilePath& file : track.getSourceFiles().files)
    if (file == original) return false;
  return true;
}

}  // namespace

AudioEngine::AudioEngine(std::shared_ptr<Vodove::ElementHostImpl> elementHost, DSP::AutoDSPSet* dspSet,
                         Tasks::TaskMaster* taskMaster, DSP::ChannelConfig channels, boost::function<void()> setUp)
    : elementHost_(std::move(elementHost)),
      dspSet_(dspSet),
      taskMaster_(taskMaster),
      keyValueMap_(new Controller::KeyValueCodingMap),
      trimStart_(new SampleIndexSignedParam),
      trimEnd_(new SampleIndexSignedParam) {
  if (setUp)
    setUp();
  else
    createEngine(channels);
  setupFadeAndTrimParams();
}

unsigned AudioEngine::getAbandonedReleaseWaits() { return releaseWaitsAbandoned.load(); }

AudioEngine::~AudioEngine() {
  // A rebuild in flight stops here: the set keeps what it stood in.
  heldGenerations_.clear();
  alive_.reset();
  rebuild_.reset();
  rateChangeInFlight_ = false;
  try {
    if (clipSet_ && !clipSet_->getClipControllers().empty()) {
      currentTrack_.reset();
      for (const auto& track : getOpenTracks())
        if (track) track->requestClose();
    }
    if (clipSet_ && engine_ && clipSet_->getPendingRemovalCount() != 0) {
      bool opened = true;
      if (engine_->GetState() == 0) opened = openDevice();
      // An engine that never releases a clip must not hold the program
      // forever: after a minute the clip set finishes what is left.
      unsigned round = 0;
      for (; opened && clipSet_->getPendingRemovalCount() != 0 && round < kReleaseWaitRounds; ++round) {
        update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (round == kReleaseWaitRounds && clipSet_->getPendingRemovalCount() != 0) ++releaseWaitsAbandoned;
      closeDevice();
    }
  } catch (...) {
    // Closing goes on with whatever the tracks left.
  }
  trimEnd_.reset();
  trimStart_.reset();
  keyValueMap_.reset();
  currentTrack_.reset();
  automatableParams_.reset();
  devicesController_.reset();
  clipSet_.reset();
  // Queued commands run and complete while the device is closed; then the
  // engine deletes the wrappers it holds, and the ones it never took are
  // deleted here.
  if (engine_) {
    closeDevice();
    for (int i = 0; i < 2; ++i) {
      if (diskReaderPipe_) diskReaderPipe_->Poll();
      if (commandPipe_) {
        Atomic::ScopedLock lock(pipeLock_);
        commandPipe_->Poll();
      }
    }
    const auto& bus = engine_->GetInsertList(0);
    for (Vodove::ElementPlugin* wrapper : inserts_) {
      bool held = false;
      for (const auto& entry : bus) held = held || entry.plugin.load() == wrapper;
      if (!held) delete wrapper;
    }
  }
  inserts_.clear();
  engine_.reset();
}

// ---------------------------------------------------------------- set-up

void AudioEngine::createEngine(DSP::ChannelConfig channels) {
  const unsigned count = std::min(DSP::GetChannelCount(channels), Vodove::Engine::kMaxChannelLimit);
  bool ok = false;
  Vodove::Engine* made = nullptr;
  std::unique_ptr<Vodove::Engine> engine(new Vodove::Engine(count, ok, &made, &devicePool_, &commandPipe_,
                                                            &diskReaderPipe_, elementHost_, true, false, false));
  if (!ok) {
    devicePool_ = nullptr;
    commandPipe_ = diskReaderPipe_ = nullptr;
    return;
  }
  engine_ = std::move(engine);
  engineUI_ = engine_.get();
  engine_->SetAllowPlaybackPastLoop(true);
  openDevice();
  if (closeDeviceWhenStopped_) closeDevice();
  clipSet_ = std::make_shared<Controller::TavroClipSet>(engine_.get(), taskMaster_);
  clipSet_->openFailedSignal.connect(this,
                                     [this](const Util::FilePath& file, const String& why) { fileNotOpened(file, why); });
  clipSet_->openedShortSignal.connect(
      this, [this](const Util::FilePath& file, double held, double declared) { fileCutShort(file, held, declared); });
  insertElements();
  renewDevicesController();
}

void AudioEngine::renewDevicesController() {
  if (!engine_) return;
  devicesController_ = std::make_shared<AudioDevicesController>(devicePool_, engine_.get(), preferences_);
  devicesController_->deviceOpenFailed.connect(
      this, [this](const String&, const String& reason) { deviceOpenFailed(reason); });
  devicesController_->setFailedDevice(failedDevice_, failedReason_);
  // A device the user applies again is no longer passed over.
  AudioDevicesController* made = devicesController_.get();
  devicesController_->deviceChanged.connect(this, [this, made] {
    failedDevice_ = made->getFailedDeviceName();
    failedReason_ = made->getFailedDeviceReason();
  });
  if (closeDeviceWhenStopped_) closeDevice();
  devicesController_->buildDeviceParam();
  devicesController_->buildBufferSizeParam();
  engine_->SetBufferSize(checked_value<unsigned>(2048u), checked_value<unsigned>(8u));
}

void AudioEngine::setPreferences(Util::ConfigFile* preferences) {
  preferences_ = preferences;
  if (devicesController_) devicesController_->setPreferences(preferences);
}

bool AudioEngine::openDevice() {
  // Without its inserts the engine would play the tracks unprocessed: the
  // end of the rate change opens the device.
  if (rateChangeInFlight_) return false;
  if (!engine_ || refusedForExport()) return false;
  String error;
  if (engine_->Start(error)) {
    deviceError_ = String();
    return true;
  }
  const Vodove::DriverBridge::DeviceInfo failed =
      devicesController_ ? devicesController_->getOpenedDevice() : Vodove::DriverBridge::DeviceInfo();
  if (failed.driverType == Vodove::DriverBridge::DriverType::Null || failed.driverType == Vodove::DriverBridge::DriverType::None) {
    AppLog::writef("audio", "the output device %s could not be started: %s", failed.name.CStr(), error.CStr());
    deviceError_ = error;
    deviceOpenFailed(error);
    return false;
  }
  deviceError_ = String("\"%1\" (%2). Playback goes to the null device, where nothing is heard.")
                     .Arg(failed.name)
                     .Arg(error);
  fallBackToNullDevice(String("it could not be started: ") + error);
  deviceOpenFailed(deviceError_);
  String again;
  return engine_->Start(again);
}

void AudioEngine::fallBackToNullDevice(const String& reason) {
  if (!devicesController_) return;
  failedDevice_ = devicesController_->getOpenedDevice().name;
  failedReason_ = reason;
  devicesController_->fallBackToNullDevice(reason);
}

void AudioEngine::checkDevice() {
  Vodove::DriverBridge::Device* device = devicePool_ ? devicePool_->GetDevice() : nullptr;
  if (!engine_ || !device || engine_->GetState() != 1) return;
  const String fault = device->TakeFault();
  if (fault.IsEmpty()) return;
  const String name = devicesController_ ? devicesController_->getOpenedDevice().name : String("The audio device");
  if (isPlaying()) pause();
  closeDevice();
  fallBackToNullDevice(fault);
  if (!closeDeviceWhenStopped_) openDevice();
  deviceStopped(String("The audio device \"") + name + String("\" stopped: ") + fault +
                String(". Playback goes to the null device, where nothing is heard."));
}

String AudioEngine::getPlatformAudioError() const {
  Vodove::DriverBridge::DriverBridge* bridge = devicePool_ ? devicePool_->GetBridge() : nullptr;
  return bridge ? bridge->GetPlatformError() : String();
}

void AudioEngine::closeDevice() {
  if (engine_) engine_->Stop();
}

void AudioEngine::beginExport() {
  if (exportRunning_) return;
  if (isPlaying()) pause();
  // A rate change in flight has closed the device and would open it at its
  // end; an export begun meanwhile takes that end's place.
  deviceOpenBeforeExport_ = engine_ && (engine_->GetState() != 0 || (rateChangeInFlight_ && !closeDeviceWhenStopped_));
  exportRunning_ = true;
  exportRefusalTold_ = false;
  closeDevice();
}

// The device comes back as the export found it.
void AudioEngine::endExport() {
  if (!exportRunning_) return;
  exportRunning_ = false;
  if (deviceOpenBeforeExport_) openDevice();
  deviceOpenBeforeExport_ = false;
}

bool AudioEngine::refusedForExport() {
  if (!exportRunning_) return false;
  ++refusedDuringExport_;
  if (!exportRefusalTold_) {
    exportRefusalTold_ = true;
    const String reason("Playback is not available until the export has finished.");
    std::fprintf(stderr, "Tavro7App: %s\n", reason.CStr());
    transportRefused(reason);
  }
  return true;
}

template <typename C>
void AudioEngine::post(C* command) {
  Atomic::ScopedLock lock(pipeLock_);
  if (commandPipe_)
    commandPipe_->Post(command);
  else
    delete command;
}

Vodove::ElementPlugin* AudioEngine::insertElement(DSP::Element* element, unsigned index) {
  auto* wrapper = new Vodove::ElementPlugin(element, elementHost_.get());
  wrapper->setOwnsElement(false);
  wrapper->setResetOnStop(false);
  post(new Vodove::PluginInsertCommand(Vodove::PluginInsertCommand::kInsert, 0, false, wrapper, index, false, 0));
  inserts_.push_back(wrapper);
  return wrapper;
}

void AudioEngine::removeElement(Vodove::ElementPlugin* wrapper, int index) {
  post(new Vodove::PluginInsertCommand(Vodove::PluginInsertCommand::kRemove, 0, false, wrapper,
                                       static_cast<unsigned>(index), false, 0));
}

void AudioEngine::resetElements() {
  for (size_t i = 0; i < inserts_.size(); ++i)
    post(new Vodove::PluginInsertCommand(Vodove::PluginInsertCommand::kReset, 0, false, inserts_[i],
                                         static_cast<unsigned>(i), false, 0));
}

Vodove::ElementPlugin* AudioEngine::insertExportElement(DSP::Element* element, unsigned index) {
  // The export set runs on a host of its own: the wrapper hands each block's
  // transport to that host, where the set's elements (the fades) read it.
  DSP::ElementImpl* core = element ? element->AsElementImpl() : nullptr;
  DSP::ElementHost* host = core && core->GetHost() ? core->GetHost() : elementHost_.get();
  auto* wrapper = new Vodove::ElementPlugin(element, host);
  wrapper->setOwnsElement(false);
  wrapper->setResetOnStop(false);
  post(new Vodove::PluginInsertCommand(Vodove::PluginInsertCommand::kInsert, 0, false, wrapper, index, false, 0));
  return wrapper;
}

void AudioEngine::removeExportElement(Vodove::ElementPlugin* wrapper, unsigned index) {
  post(new Vodove::PluginInsertCommand(Vodove::PluginInsertCommand::kRemove, 0, false, wrapper, index, false, 0));
}

void AudioEngine::withdrawLiveElements() {
  if (liveElementsWithdrawn_) return;
  // From the last: each removal finds its wrapper at its own position.
  for (size_t i = inserts_.size(); i-- > 0;) removeElement(inserts_[i], static_cast<int>(i));
  inserts_.clear();
  liveElementsWithdrawn_ = true;
}

void AudioEngine::restoreLiveElements() {
  if (!liveElementsWithdrawn_) return;
  liveElementsWithdrawn_ = false;
  // A rate change in flight inserts the new set's elements at its end.
  if (rateChangeInFlight_) return;
  insertLiveElements();
}

void AudioEngine::insertElements() {
  for (Vodove::ElementPlugin* wrapper : inserts_) removeElement(wrapper, 0);
  inserts_.clear();
  liveElementsWithdrawn_ = false;
  insertLiveElements();
  renewDevicesController();
  if (!closeDeviceWhenStopped_ && engine_ && engine_->GetState() == 0) openDevice();
}

void AudioEngine::insertLiveElements() {
  if (dspSet_) {
    const DSP::ElementMap elements = dspSet_->GetElements();
    unsigned index = 0;
    auto insertNamed = [&](const String& name) {
      auto it = elements.find(name);
      if (it == elements.end() || !it->second) return;
      insertElement(it->second.get(), index++);
    };
    auto isSet = [](const checked_value<bool>& flag) { return flag.valid() && flag.get(); };
    for (const DSP::ElementDescription& d : dspSet_->GetDescriptions())
      if (isSet(d.IsPreChain)) insertNamed(d.Name);
    insertNamed(String("ElementChain"));
    const char* const last[] = {"Codec Preview", "ChannelOps", "AudioStreamer", "Spectrum", "Level Meter Output"};
    for (const DSP::ElementDescription& d : dspSet_->GetDescriptions()) {
      if (isSet(d.IsPreChain) || !isSet(d.IsPostChain)) continue;
      if (d.Name == String("Level Meter Output") || d.Name == String("Spectrum") ||
          d.Name == String("ChannelOps") || d.Name == String("AudioStreamer"))
        continue;
      insertNamed(d.Name);
    }
    for (const char* name : last) insertNamed(String(name));
  }
}

void AudioEngine::setupFadeAndTrimParams() {
  // The same map, filled anew: a set that a failed rate change kept still
  // reaches it through the controller map it was given.
  keyValueMap_->clear();
  // A rebuild replaces the trim connections of the previous one.
  trimStartConnection_.disconnect();
  trimEndConnection_.disconnect();
  DSP::FadeInOut::FadeInOut* fade = findFadeElement(dspSet_);
  if (!fade) return;
  keyValueMap_->insert(std::make_pair(String("FadeInRange"),
                                      boost::any(static_cast<FadeRangeParam*>(fade->getFadeInRangeParam()))));
  keyValueMap_->insert(std::make_pair(String("FadeOutRange"),
                                      boost::any(static_cast<FadeRangeParam*>(fade->getFadeOutRangeParam()))));
  keyValueMap_->insert(std::make_pair(String("TrimStartSample"), boost::any(trimStart_.get())));
  keyValueMap_->insert(std::make_pair(String("TrimEndSample"), boost::any(trimEnd_.get())));
  trimStartConnection_ = trimStart_->valueChanged.connect(this, [this](const long long&) { onTrimChanged(); });
  trimEndConnection_ = trimEnd_->valueChanged.connect(this, [this](const long long&) { onTrimChanged(); });
}

// ---------------------------------------------------------------- transport

long long AudioEngine::trimStartValue() const { return trimStart_ ? trimStart_->get() : 0; }
long long AudioEngine::trimEndValue() const { return trimEnd_ ? trimEnd_->get() : 0; }

void AudioEngine::writeTrim(Controller::Param<long long>& param, long long value) { param.setInOneGesture(value); }

AudioEngine::SampleRange AudioEngine::getTrimRange() const {
  return SampleRange(clampAtZero(trimStartValue()), clampAtZero(trimEndValue()));
}

void AudioEngine::onTrimChanged() {
  const unsigned long long s = clampAtZero(trimStartValue());
  const unsigned long long e = clampAtZero(trimEndValue());
  if (currentTrack_) {
    currentTrack_->clipInfo.croppedSamples.start = s;
    currentTrack_->clipInfo.croppedSamples.end = e;
  }
  if (isPlaying()) {
    if (anchorSample_ < s || anchorSample_ > e) {
      anchorSample_ = anchorSample_ < s ? s : e;
      post(new Vodove::SetAnchorSampleCommand(checked_value<unsigned long long>(anchorSample_)));
    }
    const unsigned long long stopAt = loopEnabled_ ? loopEnd_ : static_cast<unsigned long long>(trimEndValue());
    post(new Vodove::SetStopSampleCommand(checked_value<unsigned long long>(stopAt)));
  } else {
    setPlayPosition(anchorSample_);
  }
  unsigned long long a = loopStart_, b = loopEnd_;
  if (s <= e) {
    if (loopStart_ <= loopEnd_) {
      a = std::max(s, loopStart_);
      b = std::min(e, loopEnd_);
    }
  } else {
    a = s;
    b = e;
  }
  setLoop(loopEnabled_, a, b);
  trimChanged();
}

void AudioEngine::play() {
  if (refusedForExport()) return;
  if (!clipSet_ || clipSet_->getClipControllers().empty()) return;
  // The clip reads its file as it is now: cut, it plays silence past the
  // cut; written over, other audio or noise.
  if (currentTrack_) {
    const std::vector<Util::FilePath> changed = currentTrack_->getSourceFilesChangedSinceOpen();
    if (!changed.empty()) {
      const TrackPtr track = currentTrack_;
      playRefusedForChangedFiles(track, changed);
      return;
    }
  }
  transportState_ = 1;
  // A device that fails to open is told as that failure alone: nothing
  // plays, into the null device or elsewhere. (During a rate change the
  // device opens at its end.)
  const bool failed = engine_ && engine_->GetState() != 1 && !openDevice() && !rateChangeInFlight_;
  if (!failed && !toldPlayingSilently_ && devicesController_ && devicesController_->isOutputSilent()) {
    toldPlayingSilently_ = true;
    playingSilently(devicesController_->getSoundOutputNames());
  }
  post(new Vodove::PlayStopCommand(true));
  if (!loopEnabled_)
    post(new Vodove::SetStopSampleCommand(
        checked_value<unsigned long long>(static_cast<unsigned long long>(trimEndValue()))));
  transportChanged();
  playbackEnded(false);
}

void AudioEngine::pause() {
  if (refusedForExport()) return;
  transportState_ = 0;
  post(new Vodove::PlayStopCommand(false));
  anchorSample_ = getPlayPosition();
  post(new Vodove::SetAnchorSampleCommand(checked_value<unsigned long long>(anchorSample_)));
  if (closeDeviceWhenStopped_) closeDevice();
  transportChanged();
}

void AudioEngine::stop() {
  if (refusedForExport()) return;
  transportState_ = 0;
  post(new Vodove::PlayStopCommand(false));
  post(new Vodove::SeekCommand(anchorSample_));
  seeked();
  if (closeDeviceWhenStopped_) closeDevice();
  transportChanged();
  playPositionChanged();
  playbackEnded(false);
}

void AudioEngine::rewindToTrimStart() {
  if (refusedForExport()) return;
  anchorSample_ = static_cast<unsigned long long>(trimStartValue());
  post(new Vodove::SeekCommand(anchorSample_));
  seeked();
  post(new Vodove::SetAnchorSampleCommand(checked_value<unsigned long long>(anchorSample_)));
  transportChanged();
  playbackEnded(false);
}

void AudioEngine::stopAtTrimEnd() {
  if (refusedForExport()) return;
  post(new Vodove::SetStopSampleCommand(
      checked_value<unsigned long long>(static_cast<unsigned long long>(trimEndValue()))));
}

unsigned long long AudioEngine::getPlayPosition() {
  unsigned long long position = 0;
  if (engine_) engine_->GetPosition(position);
  return position;
}

void AudioEngine::setPlayPosition(unsigned long long sample) {
  if (refusedForExport()) return;
  const unsigned long long s = clampAtZero(trimStartValue());
  const unsigned long long e = clampAtZero(trimEndValue());
  unsigned long long p = sample;
  if (p < s) p = s;
  if (p > e) p = e;
  const checked_value<unsigned long long> rawEnd(static_cast<unsigned long long>(trimEndValue()));
  if (loopEnabled_) {
    if (loopStart_ > loopEnd_) {
      post(new Vodove::SetStopSampleCommand(rawEnd));
    } else if (p > loopEnd_) {
      setLoop(false, 1, 0);
      post(new Vodove::SetStopSampleCommand(rawEnd));
    }
  }
  anchorSample_ = p;
  post(new Vodove::SetAnchorSampleCommand(checked_value<unsigned long long>(p)));
  post(new Vodove::SeekCommand(p));
  seeked();
  playPositionChanged();
  playbackEnded(false);
}

void AudioEngine::setLoop(bool on, unsigned long long a, unsigned long long b) {
  const unsigned long long s = clampAtZero(trimStartValue());
  const unsigned long long e = clampAtZero(trimEndValue());
  unsigned long long start = a, end = b;
  if (s <= e) {
    if (a <= b) {
      start = std::max(a, s);
      end = std::min(b, e);
    }
  } else {
    start = s;
    end = e;
  }
  auto length = [](unsigned long long x, unsigned long long y) { return y >= x ? y - x : 0ull; };
  if (on == loopEnabled_ && length(start, end) == length(loopStart_, loopEnd_) &&
      std::min(start, end) == std::min(loopStart_, loopEnd_))
    return;
  loopEnabled_ = on;
  loopStart_ = start;
  loopEnd_ = end;
  if (loopStart_ > loopEnd_ && on) {
    loopStart_ = s;
    loopEnd_ = e;
  }
  if (!loopEnabled_) {
    post(new Vodove::SetLoopRegionEngineCommand(1, 0));
    post(new Vodove::SetStopSampleCommand(
        checked_value<unsigned long long>(static_cast<unsigned long long>(trimEndValue()))));
  } else {
    post(new Vodove::SetLoopRegionEngineCommand(loopStart_, loopEnd_));
    post(new Vodove::SetStopSampleCommand(checked_value<unsigned long long>(loopEnd_)));
  }
  loopRangeChanged(loopStart_, loopEnd_);
  loopChanged();
}

void AudioEngine::update() {
  if (diskReaderPipe_) diskReaderPipe_->Poll();
  if (commandPipe_) {
    Atomic::ScopedLock lock(pipeLock_);
    commandPipe_->Poll();
  }
  if (engine_) engine_->Idle();
  checkDevice();
  tellModelFailures();
  if (dspSet_) dspSet_->Idle();
  if (elementHost_ && elementHost_->consumeDSPSideChange() && dspSet_) {
    for (const auto& e : DSP::ElementMap(dspSet_->GetElements()))
      if (e.second) e.second->UpdateUI();
  }
  if (isPlaying() && !loopEnabled_ && getPlayPosition() >= clampAtZero(trimEndValue())) {
    transportState_ = 0;
    transportChanged();
    playbackEnded(true);
  }
}

Controller::TavroClipController* AudioEngine::getCurrentTrack() { return currentTrack_.get(); }

void AudioEngine::setCurrentTrack(const TrackPtr& track) {
  stop();
  currentTrack_ = track;
  if (!track) {
    writeTrim(*trimStart_, 0);
    writeTrim(*trimEnd_, 0);
    return;
  }
  if (engine_ && track->clipGroup.valid()) {
    // The audio thread reads the same state under the engine's lock.
    Atomic::ScopedLock engineLock(engine_->GetMajorLock());
    engine_->SetTrackMuteSolo(track->clipGroup.get(), checked_value<bool>(false), checked_value<bool>(true), true);
  }
  const auto crop = track->clipInfo.croppedSamples;
  writeTrim(*trimStart_, 0);
  writeTrim(*trimEnd_, static_cast<long long>(crop.end));
  writeTrim(*trimStart_, static_cast<long long>(crop.start));
  currentTrackChanged();
}

void AudioEngine::restoreTrimRange(const TrimRange& range) {
  if (range.valid) {
    // A history step's range comes from a file: as a loaded project's crop,
    // one outside the clip becomes the whole clip.
    int64_t start = range.start, end = range.end;
    const checked_value<uint64_t> length =
        currentTrack_ ? currentTrack_->getLengthInSamples() : checked_value<uint64_t>();
    if (length.valid() && length.get() > 0) {
      const int64_t last = int64_t(std::min<uint64_t>(length.get() - 1, uint64_t(INT64_MAX)));
      if (start < 0 || start > end || end > last) {
        start = 0;
        end = last;
      }
    }
    writeTrim(*trimStart_, start);
    writeTrim(*trimEnd_, end);
  } else if (currentTrack_) {
    // The whole track, as it opens: its last sample ends it.
    const uint64_t length = currentTrack_->getLengthInSamples().value_or(0);
    writeTrim(*trimStart_, 0);
    writeTrim(*trimEnd_, static_cast<long long>(std::min<uint64_t>(length > 0 ? length - 1 : 0, uint64_t(INT64_MAX))));
  }
}

checked_value<unsigned long long> AudioEngine::getTotalTrimmedLength() {
  unsigned long long total = 0;
  if (clipSet_) {
    for (const auto& entry : clipSet_->getClipControllers()) {
      auto* track = dynamic_cast<Controller::TavroClipController*>(entry.get());
      if (!track) break;
      const auto& crop = track->clipInfo.croppedSamples;
      if (crop.end >= crop.start) total += crop.end - crop.start;
    }
  }
  return checked_value<unsigned long long>(total);
}

void AudioEngine::setTrackMuteSolo(unsigned track, bool mute, bool solo, bool exclusive) {
  stop();
  post(new Vodove::SetTrackMuteSoloCommand(track, checked_value<bool>(mute), checked_value<bool>(solo), exclusive));
}

void AudioEngine::moveTrackClip(const TrackPtr& track, checked_value<unsigned int> index) {
  if (!track) return;
  Vodove::Clip* clip = track->getClip();
  if (clip && diskReaderPipe_) {
    const checked_value<int32_t> id = clip->getId();
    diskReaderPipe_->Post(new Vodove::MoveClipCommand(id.value_or(-1), index.value_or(0), 0));
  }
  track->clipGroup = checked_value<unsigned>(index.value_or(0));
}

void AudioEngine::setElementsBypassed(bool bypassed) {
  if (engine_) engine_->SetAllInsertsBypassed(bypassed);
}

void AudioEngine::setCloseDeviceWhenStopped(bool close) { closeDeviceWhenStopped_ = close; }

// ---------------------------------------------------------------- rates

checked_value<float> AudioEngine::getSampleRate() {
  return engine_ ? engine_->GetSampleRate() : checked_value<float>();
}

unsigned AudioEngine::getChannelCount() { return engine_ ? engine_->GetMaxChannels() : 0; }

void AudioEngine::setSampleRate(checked_value<float> rate) {
  // Buffers, filters and the device are sized by the rate: one that is no
  // audio rate changes nothing.
  if (rate.valid() && !(std::isfinite(rate.get()) && rate.get() >= kLowestSampleRate &&
                        rate.get() <= kHighestSampleRate))
    return;
  if (rateChangeInFlight_) {
    redirectRateChange(rate);
    return;
  }
  const bool wasRunning = engine_ && engine_->GetState() == 1;
  if (engine_ && engine_->GetState() != 0) engine_->RequestStop();
  if (engine_ && rate.valid()) engine_->SetSampleRate(rate.get());
  if (elementHost_) elementHost_->setHold(true);
  const bool sameAsSet = dspSet_ && rate.valid() && rate.get() == dspSet_->GetSampleRate();
  if (dspSet_ && !sameAsSet) {
    // The engine's lists run the current elements until their removals
    // complete (a bounce holds them): the engine holds their generation
    // until the change has ended with no bounce.
    heldGenerations_.push_back(dspSet_->HoldGeneration());
    sampleRateAboutToChange();
    // The rebuild replaces the elements the inserts run: the engine lets go
    // of them first.
    retireInserts();
    const unsigned channels = engine_ ? engine_->GetNumOutputChannels() : 2;
    const DSP::ChannelConfig config = DSP::ChannelConfigForChannelCount(channels);
    noteRebuildStart();
    if (rebuildPoster_) {
      rateChangeInFlight_ = true;
      rebuildRate_ = rate;
      rebuildWasRunning_ = wasRunning;
      rebuild_ = dspSet_->BeginAudioConfiguration(rate.value_or(kFallbackSampleRate), config);
      scheduleRebuildStep();
      return;
    }
    const String why = failureOf([&] { dspSet_->SetAudioConfiguration(rate.value_or(kFallbackSampleRate), config); });
    if (!why.IsEmpty()) {
      rebuildRate_ = rate;
      rebuildFailed(why);
      rate = rebuildRate_;
    }
    insertElements();
    setupFadeAndTrimParams();
  }
  endRateChange(rate, wasRunning);
}

void AudioEngine::endRateChange(checked_value<float> rate, bool wasRunning) {
  if (elementHost_) elementHost_->setHold(false);
  // A suspended device that no rebuild reopened plays again.
  if (engine_ && engine_->GetState() == 2) {
    closeDevice();
    if (wasRunning && !closeDeviceWhenStopped_) openDevice();
  }
  sampleRateChanged(rate.value_or(0.0f));
  // The inserts run the new elements and the listeners have bound the new
  // set; what still shows the replaced one holds it itself. A bounce holds
  // the engine's lists, whose removals wait for it: then the engine keeps
  // its hold until a later change ends.
  if (dspSet_ && !rateChangeInFlight_ && !(engine_ && engine_->IsBouncing())) {
    heldGenerations_.clear();
    dspSet_->ReleaseRetiredGeneration();
    Util::ReturnFreedPagesAfter(Util::FreedPages::ProgramRateChanged);
  }
  if (!failureText_.IsEmpty()) {
    const String title = failureTitle_, text = failureText_;
    failureTitle_ = failureText_ = String();
    // Tracks made ready for the rate that failed play at the one that stands.
    conformTracks(rate);
    processingFailed(title, text);
  }
}

void AudioEngine::redirectRateChange(checked_value<float> rate) {
  if (engine_ && rate.valid()) engine_->SetSampleRate(rate.get());
  rebuildRate_ = rate;
  const float target = rate.value_or(kFallbackSampleRate);
  if (rebuild_ && rebuild_->GetSampleRate() == target) return;
  // The work for the earlier rate is dropped; the set still stands as it
  // stood, or already at its new rate.
  if (!dspSet_ || (rate.valid() && dspSet_->GetSampleRate() == target)) {
    rebuild_.reset();
  } else {
    noteRebuildStart();
    const unsigned channels = engine_ ? engine_->GetNumOutputChannels() : 2;
    rebuild_ = dspSet_->BeginAudioConfiguration(target, DSP::ChannelConfigForChannelCount(channels));
  }
  scheduleRebuildStep();
}

void AudioEngine::scheduleRebuildStep() {
  if (rebuildStepPosted_ || !rebuildPoster_) return;
  rebuildStepPosted_ = true;
  const std::weak_ptr<int> alive = alive_;
  rebuildPoster_([this, alive]() {
    if (!alive.lock()) return;
    rebuildStepPosted_ = false;
    if (rebuildStep()) scheduleRebuildStep();
  });
}

void AudioEngine::completeRateChange() {
  while (rebuildStep()) {
  }
}

// One piece a turn; the set's installation and the end each have a turn of
// their own.
bool AudioEngine::rebuildStep() {
  if (!rateChangeInFlight_) return false;
  if (rebuild_) {
    // A piece that fails drops the change, which leaves the set as it
    // stood; a failed installation makes the set again at its old rate.
    bool done = false;
    const String why = failureOf([&] { done = rebuild_->Step(); });
    if (!why.IsEmpty())
      rebuildFailed(why);
    else if (done)
      rebuild_.reset();
    return true;
  }
  rateChangeInFlight_ = false;
  if (liveElementsWithdrawn_) {
    // An export holds the engine's list; its end inserts the new elements.
    renewDevicesController();
  } else {
    insertElements();
  }
  setupFadeAndTrimParams();
  endRateChange(rebuildRate_, rebuildWasRunning_);
  return false;
}

void AudioEngine::rebuildFailed(const String& why) {
  const float wanted = rebuild_ ? rebuild_->GetSampleRate() : rebuildRate_.value_or(kFallbackSampleRate);
  // What the change made aside goes first: its memory may be what the set
  // needs now.
  rebuild_.reset();
  Util::ReturnFreedPagesAfter(Util::FreedPages::ProgramRateChangeFailed);
  const bool restored = !(dspSet_ && dspSet_->GetSampleRate() != rebuildFromRate_) || restoreSetRate();
  // The engine plays at the rate the set stands at.
  const float standing = dspSet_ ? dspSet_->GetSampleRate() : rebuildFromRate_;
  if (engine_) engine_->SetSampleRate(standing);
  rebuildRate_ = checked_value<float>(standing);
  const bool noMemory = why == kNotEnoughMemory.CStr();
  // The words need memory too: without it they are the ones made at the start.
  String text = restored ? kRateKeptWithoutMemory : kModulesLostWithoutMemory;
  try {
    std::vector<String> missing;
    if (!restored)
      for (const DSP::ElementDescription& d : dspSet_->GetDescriptions())
        if (!dspSet_->GetElement(d.Name)) missing.push_back(d.Name);
    String full = String("The audio processing could not be set up for %1: %2.").Arg(rateText(wanted)).Arg(why);
    if (missing.empty()) {
      full = full + String(" The project stays at %1.").Arg(rateText(standing));
    } else {
      String names;
      for (const String& name : missing) names = names + (names.IsEmpty() ? String() : String(", ")) + name;
      full = full + String(" It plays at %1 without these modules: %2.").Arg(rateText(standing)).Arg(names);
    }
    text = full;
  } catch (const std::bad_alloc&) {
  }
  std::fprintf(stderr, "Tavro7App: %s\n", text.CStr());
  try {
    AppLog::writef("dsp", "%s", text.CStr());
  } catch (const std::bad_alloc&) {
  }
  // Told once the change has ended: a message that waits for the user must
  // not hold the change half way.
  failureTitle_ = noMemory ? kNotEnoughMemoryTitle : kAudioProcessingTitle;
  failureText_ = text;
}

void AudioEngine::noteRebuildStart() {
  rebuildFromRate_ = dspSet_->GetSampleRate();
  DSP::SerialChainController* chain = dspSet_->GetSerialChainController();
  rebuildFromOrder_ = chain ? chain->getOrderedElements(DSP::kUIThread) : std::vector<String>();
}

bool AudioEngine::restoreSetRate() {
  const unsigned channels = engine_ ? engine_->GetNumOutputChannels() : 2;
  const DSP::ChannelConfig config = DSP::ChannelConfigForChannelCount(channels);
  // The failed installation had begun a chain of its own: the order is the
  // one the change found.
  const String why = failureOf([&] {
    dspSet_->SetAudioConfiguration(rebuildFromRate_, config);
    dspSet_->SetChainOrder(rebuildFromOrder_);
  });
  if (why.IsEmpty()) return true;
  try {
    AppLog::writef("dsp", "the DSP set could not be made again at %s either: %s", rateText(rebuildFromRate_).CStr(),
                   why.CStr());
  } catch (const std::bad_alloc&) {
  }
  return false;
}

void AudioEngine::tellModelFailures() {
  // One line per rate and reason, however many exciters asked.
  std::vector<std::pair<float, String>> told;
  for (const DSP::Shared::Exciter::ModelFailure& f : DSP::Shared::Exciter::TakeModelFailures()) {
    const std::pair<float, String> key(f.rate, f.why);
    if (std::find(told.begin(), told.end(), key) != told.end()) continue;
    told.push_back(key);
    const String text = String("The exciter's tube models for %1 could not be made: %2. Its Triode and Dual Triode "
                               "modes pass the sound unprocessed.")
                            .Arg(rateText(f.rate))
                            .Arg(f.why);
    std::fprintf(stderr, "Tavro7App: %s\n", text.CStr());
    AppLog::writef("dsp", "%s", text.CStr());
    processingFailed(f.why == String("not enough memory") ? String("Not Enough Memory") : String("Exciter"), text);
  }
}

void AudioEngine::retireInserts() {
  for (Vodove::ElementPlugin* wrapper : inserts_) removeElement(wrapper, 0);
  inserts_.clear();
  if (!engine_) return;
  closeDevice();
  // With the device closed the pipes run the removals and then complete them.
  for (int i = 0; i < 2; ++i) {
    if (commandPipe_) {
      Atomic::ScopedLock lock(pipeLock_);
      commandPipe_->Poll();
    }
    if (diskReaderPipe_) diskReaderPipe_->Poll();
  }
}

void AudioEngine::restorePreviousSampleRate() {
  if (!sameRate(previousSampleRate_, getSampleRate())) setSampleRate(previousSampleRate_);
}

// ---------------------------------------------------------------- tracks

std::set<AudioEngine::TrackPtr> AudioEngine::getOpenTracks() {
  std::set<TrackPtr> tracks;
  if (!clipSet_) return tracks;
  for (const auto& entry : clipSet_->getClipControllers())
    tracks.insert(std::dynamic_pointer_cast<Controller::TavroClipController>(entry));
  return tracks;
}

checked_value<unsigned> AudioEngine::getFileChannelCount(const Util::FilePath& path) {
  if (!fileExists(path)) return checked_value<unsigned>(0u);
  try {
    std::shared_ptr<Audio::Decode::Stream> decoder = Audio::Decode::OpenDecoder(path);
    if (!decoder) return checked_value<unsigned>();
    const Audio::StreamFormat format = decoder->Sync();
    if (format.numChannels <= 0 || format.sampleRate == 0) return checked_value<unsigned>();
    return checked_value<unsigned>(static_cast<unsigned>(format.numChannels));
  } catch (...) {
    return checked_value<unsigned>();
  }
}

checked_value<float> AudioEngine::getFileSampleRate(const Util::FilePath& path) {
  if (!fileExists(path)) return checked_value<float>(0.0f);
  try {
    std::shared_ptr<Audio::Decode::Stream> decoder = Audio::Decode::OpenDecoder(path);
    if (!decoder) return checked_value<float>();
    const Audio::StreamFormat format = decoder->Sync();
    if (format.numChannels <= 0 || format.sampleRate == 0) return checked_value<float>();
    return checked_value<float>(static_cast<float>(format.sampleRate));
  } catch (...) {
    return checked_value<float>();
  }
}

// A decoder that takes the file but finds no audio format in it cannot open it.
bool AudioEngine::canOpenFile(const Util::FilePath& path) {
  if (path.IsEmpty() || !fileExists(path)) return false;
  return getFileChannelCount(path).value_or(0) > 0;
}

AudioEngine::TrackPtr AudioEngine::OpenFile(const Util::FilePath& path) {
  const std::set<TrackPtr> open = getOpenTracks();
  if (open.size() >= kMaxOpenTracks) return TrackPtr();
  if (!fileExists(path)) {
    fileNotFound(path);
    return TrackPtr();
  }
  if (getFileChannelCount(path).value_or(0) > getChannelCount()) return TrackPtr();
  for (const TrackPtr& track : open)
    if (track && pathsEqualIgnoringCase(track->getOriginalFilePath(), path)) return TrackPtr();
  if (!clipSet_) return TrackPtr();
  TrackPtr track = std::dynamic_pointer_cast<Controller::TavroClipController>(clipSet_->openAudioFile(path));
  if (!track) return TrackPtr();
  track->setOriginalFilePath(path);
  WeakTrack weak(track);
  track->readySignal.connect(this, [this, weak] { onTrackReady(weak); });
  return track;
}

void AudioEngine::onTrackReady(const WeakTrack& weak) {
  TrackPtr track = weak.lock();
  if (!track) return;
  if (!sameRate(track->getSampleRate(), getSampleRate())) {
    resampleTrack(weak);
    track->resamplePending = true;
    setCurrentTrack(currentTrack_);
    return;
  }
  tracksChanged();
  setCurrentTrack(currentTrack_);
  if (std::shared_ptr<SegmentationTask> task = segmentClip(weak))
    if (taskMaster_) taskMaster_->addTask(task);
}

std::shared_ptr<SegmentationTask> AudioEngine::createSegmentationTask(const WeakTrack& track) {
  return std::make_shared<SegmentationTask>(track);
}

std::shared_ptr<SegmentationTask> AudioEngine::segmentClip(const WeakTrack& weak) {
  TrackPtr track = weak.lock();
  if (!track) return nullptr;
  std::shared_ptr<SegmentationTask> task = createSegmentationTask(weak);
  if (!task) return nullptr;
  std::weak_ptr<SegmentationTask> weakTask(task);
  task->getFinishedSignal().connect(this, [this, weakTask] {
    std::shared_ptr<SegmentationTask> t = weakTask.lock();
    if (t && !t->isCancelled()) segmentationFinished();
  });
  SegmentationTask* raw = task.get();
  track->closeRequestedSignal.connect(raw, [raw] { raw->cancel(); });
  return task;
}

void AudioEngine::resampleTrack(const WeakTrack& weak) {
  TrackPtr track = weak.lock();
  if (!track) return;
  const checked_value<float> engineRate = getSampleRate();
  const float rate = engineRate.valid() ? engineRate.get() : kFallbackSampleRate;
  const checked_value<float> trackRate = track->getSampleRate();
  const bool atRate = trackRate.valid() && trackRate.get() == rate;
  Util::FilePath base = track->getOriginalFilePath();
  if (base.IsEmpty()) base = track->getFirstSourceFile();
  // Joined directly: a '%' in a folder or file name is no placeholder.
  // The copy is a float WAV whatever the original is, and named as one.
  const String extension("wav");
  // A long name is cut so the copy's name, with its rate, a number of up to
  // seven digits and the extension, fits in one directory entry.
  const String rateText = "_" + String("%1").Arg(rate, 0);
  const unsigned tail = rateText.Length() + 8u + 1u + extension.Length();
  const String stem = Model::SessionFolder::cutToFit(base.GetFileNameWithoutExtension(), tail) + rateText;
  const String folder = base.GetFolder().GetPathString();
  Util::FilePath candidate(folder + stem + "." + extension);
  std::minstd_rand random(static_cast<unsigned>(std::time(nullptr)));
  // A name given to a copy still being written is taken too: sources of one
  // name in two formats share the copy's name.
  auto taken = [this](const Util::FilePath& path) {
    return Util::File(path).Exists() || resampleCopiesInProgress_.count(path.GetPathString()) != 0;
  };
  // Numbered, then a few random names, then numbered on from 100 until one
  // is free: the folder holds finitely many names, so one is.
  for (unsigned n = 1; taken(candidate); ++n) {
    String suffix;
    if (n < 100 || n > 150) {
      suffix = String("%1").Arg(n < 100 ? n : n - 51);
    } else {
      const unsigned value = static_cast<unsigned>(random() % 32768u);
      suffix = String("%1").Arg(value, 16).ToUpper();
    }
    candidate = Util::FilePath(folder + stem + "_" + suffix + "." + extension);
  }
  const Util::FilePath output = atRate ? track->getFirstSourceFile() : candidate;
  auto task = std::make_shared<ResampleAndOpenTask>(clipSet_.get(), track, output.GetPathString(), rate);
  resampleAndSegment(weak, task);
  if (atRate || !taskMaster_) return;
  const String name = output.GetPathString();
  resampleCopiesInProgress_.insert(name);
  taskMaster_->getFinishedSignal(task->getID()).connect(this, [this, name] { resampleCopiesInProgress_.erase(name); });
}

void AudioEngine::resampleAndSegment(const WeakTrack& weak, const std::shared_ptr<ResampleAndOpenTask>& task) {
  if (!task) return;
  auto group = std::make_shared<Tasks::TaskGroup>(String("ResampleAndSegment"));
  task->setCloseSource(false);
  std::shared_ptr<SegmentationTask> segmentation = segmentClip(weak);
  group->addTask(task);
  if (segmentation) group->addTask(segmentation);
  if (taskMaster_) group->addToMaster(taskMaster_);
  resampleStarted(task);
  if (!taskMaster_) return;
  std::weak_ptr<ResampleAndOpenTask> weakTask(task);
  std::weak_ptr<Tasks::TaskGroup> weakGroup(group);
  auto step = [this, weakTask, weak, group] {
    std::shared_ptr<ResampleAndOpenTask> resample = weakTask.lock();
    TrackPtr source = weak.lock();
    if (!resample || !source || group->getCombinedState() != Tasks::State::Finished) return;
    TrackPtr result = resample->getResult();
    // Without a new track to replace it (a failed render or read), the
    // source stays open.
    if (!result) return;
    result->clipInfo.segments = source->getSegments();
    if (!resample->wasCancelled() && result != source) source->requestClose();
    result->readySignal.connect(this, [this] { tracksChanged(); });
  };
  if (segmentation) taskMaster_->getFinishedSignal(segmentation->getID()).connect(this, step);
  taskMaster_->getFinishedSignal(task->getID()).connect(this, step);
}

void AudioEngine::applyProjectSampleRate(checked_value<float>& rate) {
  if (!rate.valid()) {
    const checked_value<float> current = getSampleRate();
    rate = checked_value<float>(current.valid() ? current.get() : kFallbackSampleRate);
  }
  if (!sameRate(rate, getSampleRate())) {
    previousSampleRate_ = getSampleRate();
    setSampleRate(rate);
  }
  conformTracks(rate);
}

void AudioEngine::conformTracks(checked_value<float> rate) {
  if (!clipSet_) return;
  for (const auto& entry : clipSet_->getClipControllers()) {
    TrackPtr track = std::dynamic_pointer_cast<Controller::TavroClipController>(entry);
    if (!track || sameRate(track->getSampleRate(), rate) || !track->isReady()) continue;
    if (playsDerivedFile(*track)) {
      const Util::FilePath original = track->getOriginalFilePath();
      const Util::FilePath played = track->getFirstSourceFile();
      track->requestClose();
      TrackPtr reopened =
          std::dynamic_pointer_cast<Controller::TavroClipController>(clipSet_->openAudioFile(original));
      if (reopened) {
        reopened->setOriginalFilePath(original);
        WeakTrack weakReopened(reopened);
        reopened->readySignal.connect(this, [this, weakReopened] { resampleTrack(weakReopened); });
      }
      try {
        Util::File(played).Remove(true);
      } catch (const Util::Exception::FileIO&) {
      }
    } else {
      resampleTrack(track);
    }
  }
}

std::vector<AudioEngine::CopyFailure> AudioEngine::CopyCurrentAudioFiles(const Util::FolderPath& folder, bool move) {
  stop();
  struct Planned {
    TrackPtr track;
    Util::FilePath file;
    bool derivedOriginal;
  };
  std::vector<Planned> plan;
  for (const TrackPtr& track : getOpenTracks()) {
    if (!track) continue;
    if (playsDerivedFile(*track)) plan.push_back(Planned{track, track->getOriginalFilePath(), true});
    // Every file the track plays: a split-stereo pair needs both halves.
    for (const Util::FilePath& file : track->getSourceFiles().files) plan.push_back(Planned{track, file, false});
  }

  // Every file first: nothing is moved unless all of them arrived.
  std::vector<CopyFailure> failures;
  std::vector<Util::FilePath> made;
  std::set<std::string> copied;
  for (const Planned& step : plan) {
    // Tracks that share one file copy it once.
    if (!copied.insert(step.file.GetPathString().StdString()).second) continue;
    const Util::FilePath target = folder.GetFilePath(step.file.GetFileName());
    try {
      Util::File::Copy(step.file, target, Util::File::CopyMode::FailIfExists);
      made.push_back(target);
    } catch (const Util::Exception::FileIO& e) {
      failures.push_back(CopyFailure{step.file, e.GetErrorNumber(), target});
      break;
    }
  }
  if (!failures.empty()) {
    for (const Util::FilePath& file : made) {
      try {
        Util::File(file).Remove(true);
      } catch (const Util::Exception::FileIO&) {
      }
    }
    audioFilesCopied();
    return failures;
  }

  if (move) {
    for (const Planned& step : plan) {
      if (step.derivedOriginal) {
        try {
          Util::File(step.file).Remove(true);
        } catch (const Util::Exception::FileIO&) {
        }
        continue;
      }
      const Util::FilePath file = step.file;
      step.track->closeRequestedSignal.connect(this, [file] {
        try {
          Util::File(file).Remove(true);
        } catch (const Util::Exception::FileIO&) {
        }
      });
    }
  }
  audioFilesCopied();
  return failures;
}

// ---------------------------------------------------------------- automation

void AudioEngine::buildAutomatableParamSet() {
  automatableParams_ = std::make_shared<DSP::ParamSetImpl>();
  DispatcherView view(dspSet_);
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  try {
    const Util::ResourceManager::Resource full = resources.GetResource(String("DSP/FullParamInfo.paramsettings"));
    if (full.data && full.size) {
      automatableParams_->RebuildFromParamList(view, full.data, full.size);
      return;
    }
    const char* const lists[] = {
        "DSP/AutomatableParamList_Dynamics.txt",  "DSP/AutomatableParamList_EQ.txt",
        "DSP/AutomatableParamList_Exciter.txt",   "DSP/AutomatableParamList_Global.txt",
        "DSP/AutomatableParamList_Imager.txt",    "DSP/AutomatableParamList_Maximizer.txt",
        "DSP/AutomatableParamList_VintageLimiter.txt", "DSP/AutomatableParamList_VintageEQ.txt",
        "DSP/AutomatableParamList_Post_EQ.txt"};
    for (const char* name : lists) {
      const Util::ResourceManager::Resource list = resources.GetResource(String(name));
      if (list.data && list.size) automatableParams_->AddParamList(view, list.data, list.size);
    }
  } catch (const ::Exception::Base&) {
    // A resource that cannot be read or parsed leaves the set as far as it got.
  }
}

DSP::ParamSetImpl& AudioEngine::getAutomatableParamSet() {
  if (!automatableParams_) buildAutomatableParamSet();
  return *automatableParams_;
}

}  // namespace AudioEngine
