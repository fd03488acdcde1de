#include "Vodove/DeviceCA.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <alsa/asoundlib.h>
#include <portaudio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "TsBase/Util/Clock.h"

namespace Vodove {
namespace DriverBridge {
namespace CA {

namespace {
const uint32_t kClosed = uint32_t(DeviceState::Closed);
const uint32_t kOpen = uint32_t(DeviceState::Open);
const uint32_t kRunning = uint32_t(DeviceState::Running);
const uint32_t kStopping = uint32_t(DeviceState::Stopping);

enum Fault : uint32_t { kNoFault = 0, kUnpaced = 1, kStreamEnded = 2 };

String PortAudioText(PaError error) {
  const char* text = Pa_GetErrorText(error);
  return String(text ? text : "PortAudio error");
}
}  // namespace

String PlatformAudioRefusal() {
  // ALSA reads every entry of the path, split at each colon; one that is no
  // readable file is skipped with a line on stderr and nothing else.
  std::string unread;
  if (const char* path = std::getenv("ALSA_CONFIG_PATH")) {
    const std::string all(path);
    size_t from = 0;
    while (from <= all.size()) {
      const size_t colon = std::min(all.find(':', from), all.size());
      const std::string entry = all.substr(from, colon - from);
      struct stat st {};
      if (!entry.empty() && (::stat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(entry.c_str(), R_OK) != 0))
        unread += (unread.empty() ? "\"" : ", \"") + entry + "\"";
      from = colon + 1;
    }
  }
  const std::string where =
      unread.empty() ? std::string() : " (ALSA_CONFIG_PATH names " + unread + ", which ALSA cannot read as files)";
  const int updated = snd_config_update();
  if (updated < 0)
    return String("the ALSA configuration cannot be read: %1%2").Arg(String(snd_strerror(updated))).Arg(String(where.c_str()));
  snd_config_t* node = nullptr;
  if (!snd_config || snd_config_search(snd_config, "pcm.default", &node) < 0)
    return String("the ALSA configuration defines no default device%1, and the audio library cannot start without one")
        .Arg(String(where.c_str()));
  return String();
}

PortAudioSession::PortAudioSession() : error_(paNotInitialized), refusal_(PlatformAudioRefusal()) {
  if (refusal_.IsEmpty()) error_ = Pa_Initialize();
}

PortAudioSession::~PortAudioSession() {
  if (error_ == paNoError) Pa_Terminate();
}

String PortAudioSession::GetErrorText() const { return refusal_.IsEmpty() ? PortAudioText(error_) : refusal_; }

DeviceCA::DeviceCA(int32_t inputDevice, int32_t outputDevice)
    : inputDevice_(inputDevice),
      outputDevice_(outputDevice),
      state_(kClosed),
      lock_("DeviceCA Critical Section"),
      stopRequested_(false),
      stoppingCycles_(0),
      skipped_(0) {}

DeviceCA::~DeviceCA() {
  Atomic::ScopedLock hold(lock_);
  StopLocked();
  CloseLocked();
}

DeviceState DeviceCA::GetState() { return DeviceState(state_.load()); }

uint32_t DeviceCA::ChannelCountOf(int32_t device, bool input) const {
  if (device < 0 || !session_.IsInitialized() || device >= Pa_GetDeviceCount()) return 0;
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  if (!info) return 0;
  int n = input ? info->maxInputChannels : info->maxOutputChannels;
  return n > 0 ? uint32_t(n) : 0;
}

int32_t DeviceCA::Open(Callback callback, void* context, float sampleRate, checked_value<float> fallbackRate1,
                       checked_value<float> fallbackRate2, const std::vector<uint32_t>& inputChannels,
                       const std::vector<uint32_t>& outputChannels, checked_value<unsigned> bufferSize,
                       checked_value<unsigned>, checked_value<unsigned>, String& errorText) {
  Atomic::ScopedLock hold(lock_);
  const uint32_t frames = bufferSize.valid() ? *bufferSize : kDefaultBufferSize;
  if (state_.load() != kClosed) return OpenResult::NotClosed;
  CloseLocked();
  if (!session_.IsInitialized()) {
    errorText = session_.GetErrorText();
    return OpenResult::DriverError;
  }
  if (inputDevice_ < 0 && outputDevice_ < 0) return OpenResult::NoDevice;
  const int count = Pa_GetDeviceCount();
  if (inputDevice_ >= count || outputDevice_ >= count) return OpenResult::NoDevice;
  if (inputDevice_ < 0 && !inputChannels.empty()) return OpenResult::ChannelOutOfRange;
  if (outputDevice_ < 0 && !outputChannels.empty()) return OpenResult::ChannelOutOfRange;
  if (inputChannels.empty() && outputChannels.empty()) return OpenResult::NoOutputChannels;
  if (frames == 0 || frames > kMaxBufferSize) return OpenResult::BufferSizeFailed;

  const uint32_t inCount = ChannelCountOf(inputDevice_, true);
  const uint32_t outCount = ChannelCountOf(outputDevice_, false);
  uint32_t needIn = 0, needOut = 0;
  for (uint32_t c : inputChannels) {
    if (c >= inCount) return OpenResult::ChannelOutOfRange;
    needIn = std::max(needIn, c + 1);
  }
  for (uint32_t c : outputChannels) {
    if (c >= outCount) return OpenResult::ChannelOutOfRange;
    needOut = std::max(needOut, c + 1);
  }

  PaStreamParameters in{}, out{};
  if (needIn) {
    in.device = inputDevice_;
    in.channelCount = int(needIn);
    in.sampleFormat = paFloat32 | paNonInterleaved;
    in.suggestedLatency = Pa_GetDeviceInfo(inputDevice_)->defaultLowInputLatency;
  }
  if (needOut) {
    out.device = outputDevice_;
    out.channelCount = int(needOut);
    out.sampleFormat = paFloat32 | paNonInterleaved;
    out.suggestedLatency = Pa_GetDeviceInfo(outputDevice_)->defaultLowOutputLatency;
  }
  PaStreamParameters* inP = needIn ? &in : nullptr;
  PaStreamParameters* outP = needOut ? &out : nullptr;

  // The requested rate, then the fallbacks, then the device's own rate.
  std::vector<double> rates;
  if (sampleRate > 0) rates.push_back(sampleRate);
  if (fallbackRate1.valid() && *fallbackRate1 > 0) rates.push_back(*fallbackRate1);
  if (fallbackRate2.valid() && *fallbackRate2 > 0) rates.push_back(*fallbackRate2);
  checked_value<float> own = GetDeviceSampleRate();
  if (own.valid()) rates.push_back(*own);
  checked_value<double> rate;
  for (double r : rates) {
    if (Pa_IsFormatSupported(inP, outP, r) == paFormatIsSupported) {
      rate = r;
      break;
    }
  }
  if (!rate.valid()) return OpenResult::NoSampleRate;

  PaError e = Pa_OpenStream(&stream_, inP, outP, *rate, frames, paNoFlag,
                            reinterpret_cast<PaStreamCallback*>(&DeviceCA::StreamCallback), this);
  if (e != paNoError) {
    stream_ = nullptr;
    errorText = PortAudioText(e);
    return OpenResult::DriverError;
  }
  Pa_SetStreamFinishedCallback(stream_, &DeviceCA::StreamFinished);

  callback_ = callback;
  context_ = context;
  sampleRate_ = float(*rate);
  bufferSize_ = frames;
  inputList_ = inputChannels;
  outputList_ = outputChannels;
  const PaStreamInfo* info = Pa_GetStreamInfo(stream_);
  double latency = info && info->outputLatency > 0 ? info->outputLatency * 1000.0 : frames / *rate * 1000.0;
  latencyMs_ = unsigned(std::lround(latency));
  streamInputs_ = needIn;
  streamOutputs_ = needOut;
  inputPointers_.assign(inputChannels.size(), nullptr);
  silence_.assign(frames, 0.0f);
  outputPointers_.assign(outputChannels.size(), nullptr);
  outputSelected_.assign(needOut, 0);
  for (uint32_t c : outputChannels) outputSelected_[c] = 1;
  inputCount_ = inCount;
  outputCount_ = outCount;
  inputNames_.clear();
  outputNames_.clear();
  for (uint32_t i = 0; i < inCount; ++i) inputNames_.push_back(String("Channel %1").Arg(i + 1));
  for (uint32_t i = 0; i < outCount; ++i) outputNames_.push_back(String("Channel %1").Arg(i + 1));
  state_.store(kOpen);
  return OpenResult::Opened;
}

float DeviceCA::GetSampleRate() { return sampleRate_.value_or(0.0f); }

uint32_t DeviceCA::GetBufferSize() { return bufferSize_.value_or(0u); }

std::vector<uint32_t> DeviceCA::GetInputChannels() {
  Atomic::ScopedLock hold(lock_);
  return inputList_;
}

std::vector<uint32_t> DeviceCA::GetOutputChannels() {
  Atomic::ScopedLock hold(lock_);
  return outputList_;
}

uint32_t DeviceCA::GetInputChannelCount() { return inputCount_.value_or(0u); }

uint32_t DeviceCA::GetOutputChannelCount() { return outputCount_.value_or(0u); }

String DeviceCA::GetInputChannelName(uint32_t index) {
  Atomic::ScopedLock hold(lock_);
  return index < inputNames_.size() ? inputNames_[index] : String();
}

String DeviceCA::GetOutputChannelName(uint32_t index) {
  Atomic::ScopedLock hold(lock_);
  return index < outputNames_.size() ? outputNames_[index] : String();
}

// {0, 1}, cut to what a mono device has; empty without a device that way.
std::vector<uint32_t> DeviceCA::GetDefaultInputChannels() {
  uint32_t n = std::min(2u, ChannelCountOf(inputDevice_, true));
  std::vector<uint32_t> list;
  for (uint32_t i = 0; i < n; ++i) list.push_back(i);
  return list;
}

std::vector<uint32_t> DeviceCA::GetDefaultOutputChannels() {
  uint32_t n = std::min(2u, ChannelCountOf(outputDevice_, false));
  std::vector<uint32_t> list;
  for (uint32_t i = 0; i < n; ++i) list.push_back(i);
  return list;
}

checked_value<float> DeviceCA::GetReportedSampleRate() {
  Atomic::ScopedLock hold(lock_);
  return reportedSampleRate_;
}

checked_value<float> DeviceCA::GetDeviceSampleRate() {
  if (!session_.IsInitialized()) return checked_value<float>();
  const int count = Pa_GetDeviceCount();
  for (int32_t d : {outputDevice_, inputDevice_}) {
    if (d < 0 || d >= count) continue;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(d);
    if (info && info->defaultSampleRate > 0) return float(info->defaultSampleRate);
  }
  return checked_value<float>();
}

uint32_t DeviceCA::Start() {
  Atomic::ScopedLock hold(lock_);
  uint32_t s = state_.load();
  if (s == kRunning) return StartResult::Started;
  if (s != kOpen || !stream_) return StartResult::NotOpen;
  stopRequested_.store(false);
  stoppingCycles_.store(0);
  fault_.store(kNoFault);
  stopping_.store(false);
  paceStarted_ = false;
  paceFrames_ = 0;
  state_.store(kRunning);
  if (Pa_StartStream(stream_) != paNoError) {
    state_.store(kOpen);
    return StartResult::Refused;
  }
  return StartResult::Started;
}

void DeviceCA::RequestStop() { stopRequested_.store(true); }

bool DeviceCA::IsStopping() { return stopRequested_.load(); }

void DeviceCA::Poll() {
  // A stream that ended by itself runs no more cycles to complete a stop.
  if ((state_.load() == kStopping && stoppingCycles_.load() >= 2) || (stopRequested_.load() && fault_.load() != kNoFault))
    Stop();
}

void DeviceCA::Stop() {
  Atomic::ScopedLock hold(lock_);
  StopLocked();
}

void DeviceCA::StopLocked() {
  uint32_t s = state_.load();
  if ((s != kRunning && s != kStopping) || !stream_) return;
  // The callback only tries the lock, so the stream can finish its last block.
  stopping_.store(true);
  Pa_StopStream(stream_);
  state_.store(kOpen);
  stopRequested_.store(false);  // the stop is complete
}

void DeviceCA::Close() {
  Atomic::ScopedLock hold(lock_);
  CloseLocked();
}

void DeviceCA::CloseLocked() {
  uint32_t s = state_.load();
  if (s == kRunning) return;
  if (s == kStopping) StopLocked();
  if (stream_) Pa_CloseStream(stream_);
  stream_ = nullptr;
  inputList_.clear();
  outputList_.clear();
  bufferSize_.reset();
  sampleRate_.reset();
  reportedSampleRate_.reset();
  latencyMs_.reset();
  callback_ = nullptr;
  context_ = nullptr;
  state_.store(kClosed);
}

String DeviceCA::TakeFault() {
  Atomic::ScopedLock hold(lock_);
  uint32_t fault = fault_.exchange(kNoFault);
  // A stream PortAudio ended on an error of the device may not have said so.
  if (fault == kNoFault && state_.load() == kRunning && stream_ && !stopping_.load() && Pa_IsStreamActive(stream_) == 0)
    fault = kStreamEnded;
  // Once: the device is stopped by whoever took the reason.
  if (fault != kNoFault) stopping_.store(true);
  switch (fault) {
    case kUnpaced:
      return String("it took audio %1 times as fast as it plays (a device that writes to a file with nothing "
                    "that keeps time, such as a file device over the null device, cannot play in time), so it "
                    "was stopped")
          .Arg(paceRatio_.load());
    case kStreamEnded:
      return String("its stream ended by itself (the device was removed or reported an error)");
    default: return String();
  }
}

void DeviceCA::StreamFinished(void* self) {
  auto* device = static_cast<DeviceCA*>(self);
  uint32_t none = kNoFault;
  if (!device->stopping_.load()) device->fault_.compare_exchange_strong(none, kStreamEnded);
}

bool DeviceCA::OutrunsTheClock(unsigned long frames) {
  const uint64_t now = Util::GetTimeMs();
  if (!paceStarted_) {
    paceStarted_ = true;
    paceStartMs_ = now;
    paceFrames_ = 0;
    return false;
  }
  paceFrames_ += frames;
  const double rate = double(sampleRate_.value_or(0.0f));
  if (rate <= 0 || double(paceFrames_) < rate * kPaceWindowSeconds) return false;
  const uint64_t elapsed = now - paceStartMs_;
  const double audioMs = double(paceFrames_) / rate * 1000.0;
  paceStartMs_ = now;
  paceFrames_ = 0;
  if (double(elapsed) * 4.0 >= audioMs) return false;
  paceRatio_.store(uint32_t(std::min(audioMs / double(std::max<uint64_t>(elapsed, 1)), 1e6)));
  return true;
}

int DeviceCA::StreamCallback(const void* input, void* output, unsigned long frames,
                             const PaStreamCallbackTimeInfo* timeInfo, unsigned long, void* self) {
  try {
    return static_cast<DeviceCA*>(self)->Process(static_cast<const float* const*>(input),
                                                 static_cast<float* const*>(output), frames, timeInfo);
  } catch (...) {
    return paContinue;
  }
}

int DeviceCA::Process(const float* const* input, float* const* output, unsigned long frames,
                      const PaStreamCallbackTimeInfo* timeInfo) {
  Atomic::ScopedTryLock hold(lock_);
  if (!hold.IsLocked()) {
    skipped_.fetch_add(1);
    for (uint32_t c = 0; output && c < streamOutputs_; ++c) std::memset(output[c], 0, frames * sizeof(float));
    return paContinue;
  }
  uint32_t s = state_.load();
  if (s == kRunning && stopRequested_.load()) {
    s = kStopping;
    state_.store(s);
  }
  // Unselected outputs and a block that is not the engine's are silent.
  for (uint32_t c = 0; output && c < streamOutputs_; ++c)
    if (!outputSelected_[c] || (s != kRunning && s != kStopping) || !callback_)
      std::memset(output[c], 0, frames * sizeof(float));
  if ((s != kRunning && s != kStopping) || !callback_) return paContinue;
  if (OutrunsTheClock(frames)) {
    for (uint32_t c = 0; output && c < streamOutputs_; ++c) std::memset(output[c], 0, frames * sizeof(float));
    fault_.store(kUnpaced);
    return paAbort;
  }

  uint32_t timeMs = uint32_t(Util::GetTimeMs());
  if (timeInfo && timeInfo->outputBufferDacTime > 0 && timeInfo->currentTime > 0 &&
      timeInfo->outputBufferDacTime >= timeInfo->currentTime)
    timeMs += uint32_t((timeInfo->outputBufferDacTime - timeInfo->currentTime) * 1000.0);
  else
    timeMs += latencyMs_.value_or(0u);

  for (size_t k = 0; k < inputList_.size(); ++k) inputPointers_[k] = input ? input[inputList_[k]] : silence_.data();
  for (size_t k = 0; k < outputList_.size(); ++k) outputPointers_[k] = output ? output[outputList_[k]] : nullptr;
  callback_(context_, uint32_t(frames), inputPointers_.empty() ? nullptr : inputPointers_.data(),
            outputPointers_.empty() ? nullptr : outputPointers_.data(), timeMs, false);
  if (s == kStopping) stoppingCycles_.fetch_add(1);
  return paContinue;
}

}  // namespace CA
}  // namespace DriverBridge
}  // namespace Vodove
