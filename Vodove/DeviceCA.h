#pragma once

#include <atomic>
#include <vector>

#include "TsBase/Util/CriticalSection.h"
#include "Vodove/DriverBridge.h"

typedef void PaStream;
struct PaStreamCallbackTimeInfo;

namespace Vodove {
namespace DriverBridge {
namespace CA {

// Why PortAudio must not be started, empty when it can be: its ALSA layer
// ends the program when the ALSA configuration defines no default PCM (a
// configuration that cannot be read, ALSA_CONFIG_PATH naming what is no
// file). The text names what ALSA could not read.
String PlatformAudioRefusal();

// Holds PortAudio initialised for its lifetime (PortAudio counts nested
// initialisations); where PlatformAudioRefusal answers, PortAudio is left
// alone and the session says why.
class PortAudioSession {
 public:
  PortAudioSession();
  ~PortAudioSession();
  PortAudioSession(const PortAudioSession&) = delete;
  PortAudioSession& operator=(const PortAudioSession&) = delete;
  bool IsInitialized() const { return error_ == 0; }
  String GetErrorText() const;

 private:
  int error_;
  String refusal_;
};

// The platform audio device: one PortAudio stream of non-interleaved floats
// with a fixed block size serves the chosen input and output device. Every
// operation holds the lock "DeviceCA Critical Section"; the stream's callback
// only tries it and writes silence when it cannot take it.
class DeviceCA : public Device {
 public:
  // PortAudio device indices; -1 means none in that direction.
  DeviceCA(int32_t inputDevice, int32_t outputDevice);
  ~DeviceCA() override;
  int32_t GetOutputDeviceIndex() const { return outputDevice_; }

  DeviceState GetState() override;
  void Poll() override;
  int32_t Open(Callback callback, void* context, float sampleRate, checked_value<float> fallbackRate1,
               checked_value<float> fallbackRate2, const std::vector<uint32_t>& inputChannels,
               const std::vector<uint32_t>& outputChannels, checked_value<unsigned> bufferSize,
               checked_value<unsigned> secondSetting, checked_value<unsigned> secondSettingAgain,
               String& errorText) override;
  float GetSampleRate() override;
  uint32_t GetBufferSize() override;
  uint32_t GetDefaultInputChannelCount() override { return 2; }
  uint32_t GetDefaultOutputChannelCount() override { return 2; }
  std::vector<uint32_t> GetInputChannels() override;
  std::vector<uint32_t> GetOutputChannels() override;
  uint32_t GetInputChannelCount() override;
  String GetInputChannelName(uint32_t index) override;
  uint32_t GetOutputChannelCount() override;
  String GetOutputChannelName(uint32_t index) override;
  uint32_t GetMaxBufferSize() override { return kMaxBufferSize; }
  uint32_t GetSecondBufferSetting() override { return 2; }
  std::vector<uint32_t> GetDefaultInputChannels() override;
  std::vector<uint32_t> GetDefaultOutputChannels() override;
  checked_value<float> GetReportedSampleRate() override;
  checked_value<float> GetDeviceSampleRate() override;
  uint32_t Start() override;
  void RequestStop() override;
  bool IsStopping() override;
  void Stop() override;
  void Close() override;
  void Reserved() override {}
  // A stream that ended without a Stop, or a device that takes blocks far
  // faster than it could play them (a file written with nothing pacing it):
  // such a device is stopped from its own callback after a few seconds of
  // audio, so it neither spins a core nor fills a disk.
  String TakeFault() override;

  // A device counts as unpaced when this many seconds of audio went through
  // it in less than a quarter of that time.
  static constexpr unsigned kPaceWindowSeconds = 4;

  // Blocks answered with silence because an operation held the lock.
  uint64_t GetSkippedBlockCount() const { return skipped_.load(); }

  // The stream's callback (PortAudio's signature with untyped flags).
  static int StreamCallback(const void* input, void* output, unsigned long frames,
                            const PaStreamCallbackTimeInfo* timeInfo, unsigned long statusFlags, void* self);

 private:
  int Process(const float* const* input, float* const* output, unsigned long frames,
              const PaStreamCallbackTimeInfo* timeInfo);
  static void StreamFinished(void* self);
  // Audio thread: true once the device has taken a window's audio in less
  // than a quarter of its length.
  bool OutrunsTheClock(unsigned long frames);
  void StopLocked();
  void CloseLocked();
  uint32_t ChannelCountOf(int32_t device, bool input) const;

  PortAudioSession session_;
  int32_t inputDevice_;
  int32_t outputDevice_;
  std::atomic<uint32_t> state_;
  Atomic::CriticalSection lock_;
  Callback callback_ = nullptr;
  void* context_ = nullptr;
  std::vector<uint32_t> inputList_;
  std::vector<uint32_t> outputList_;
  checked_value<unsigned> bufferSize_;
  checked_value<float> sampleRate_;
  checked_value<float> reportedSampleRate_;
  checked_value<unsigned> latencyMs_;
  checked_value<unsigned> inputCount_;
  checked_value<unsigned> outputCount_;
  std::vector<String> inputNames_;
  std::vector<String> outputNames_;
  uint32_t streamInputs_ = 0;   // channels of the stream's input side
  uint32_t streamOutputs_ = 0;  // channels of the stream's output side
  std::vector<const float*> inputPointers_;
  std::vector<float> silence_;  // stands in for inputs the stream did not deliver
  std::vector<float*> outputPointers_;
  std::vector<char> outputSelected_;  // per stream output channel: the engine writes it
  PaStream* stream_ = nullptr;
  std::atomic<bool> stopRequested_;
  std::atomic<uint32_t> stoppingCycles_;
  std::atomic<uint64_t> skipped_;
  // Why the stream stopped by itself (Fault), set from the audio side.
  std::atomic<uint32_t> fault_{0};
  // A Stop of ours is under way: the stream's end is no fault.
  std::atomic<bool> stopping_{false};
  // Audio thread only (reset by Start while the stream does not run).
  uint64_t paceStartMs_ = 0;
  uint64_t paceFrames_ = 0;
  bool paceStarted_ = false;
  std::atomic<uint32_t> paceRatio_{0};
};

}  // namespace CA
}  // namespace DriverBridge
}  // namespace Vodove
