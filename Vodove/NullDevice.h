#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "TsBase/Util/CriticalSection.h"
#include "Vodove/DriverBridge.h"

namespace Vodove {
namespace DriverBridge {
namespace Null {

// How the null device paces its callbacks: once per buffer period on its own
// thread, back to back on its own thread, or only when RunBlocks is called.
enum class Pacing { Timed = 0, FreeRunning = 1, Manual = 2 };

// deviceID values of CreateDevice(Null, ...) for the output side; the list
// entry carries NullTimedID.
const int32_t NullTimedID = 0;
const int32_t NullFreeRunningID = 1;
const int32_t NullManualID = 2;

const uint32_t NullOutputChannels = 2;

// An audio device without hardware: two outputs, no inputs, any positive
// rate. The output buffers it hands to the callback are filled with the
// output fill value (0) before each block.
class DeviceNull : public Device {
 public:
  explicit DeviceNull(Pacing pacing = Pacing::Timed);
  ~DeviceNull() override;

  // The list entry; default when no platform device has outputs.
  static DeviceInfo MakeDeviceInfo(bool isDefault);

  DeviceState GetState() override;
  void Poll() override;
  int32_t Open(Callback callback, void* context, float sampleRate, checked_value<float> fallbackRate1,
               checked_value<float> fallbackRate2, const std::vector<uint32_t>& inputChannels,
               const std::vector<uint32_t>& outputChannels, checked_value<unsigned> bufferSize,
               checked_value<unsigned> secondSetting, checked_value<unsigned> secondSettingAgain,
               String& errorText) override;
  float GetSampleRate() override;
  uint32_t GetBufferSize() override;
  uint32_t GetDefaultInputChannelCount() override { return 0; }
  uint32_t GetDefaultOutputChannelCount() override { return NullOutputChannels; }
  std::vector<uint32_t> GetInputChannels() override { return {}; }
  std::vector<uint32_t> GetOutputChannels() override;
  uint32_t GetInputChannelCount() override { return 0; }
  String GetInputChannelName(uint32_t) override { return String(); }
  uint32_t GetOutputChannelCount() override { return NullOutputChannels; }
  String GetOutputChannelName(uint32_t index) override;
  uint32_t GetMaxBufferSize() override { return kMaxBufferSize; }
  uint32_t GetSecondBufferSetting() override { return 2; }
  std::vector<uint32_t> GetDefaultInputChannels() override { return {}; }
  std::vector<uint32_t> GetDefaultOutputChannels() override { return {0, 1}; }
  checked_value<float> GetReportedSampleRate() override { return checked_value<float>(); }
  checked_value<float> GetDeviceSampleRate() override { return fixedRate_; }
  uint32_t Start() override;
  void RequestStop() override;
  bool IsStopping() override;
  void Stop() override;
  void Close() override;
  void Reserved() override {}

  // Only while Closed; false otherwise.
  bool SetPacing(Pacing pacing);
  // A rate the device keeps whatever Open asks, like hardware locked to it;
  // not valid (the default) takes the asked rate. Only while Closed; a rate
  // that is set must be positive.
  bool SetFixedSampleRate(checked_value<float> rate);
  Pacing GetPacing() const { return pacing_; }

  // Manual pacing: runs up to count blocks on the calling thread, which then
  // acts as the I/O thread, while Running or Stopping; answers how many ran.
  uint32_t RunBlocks(uint32_t count);

  // Blocks called back since Open; blocks skipped because an operation held
  // the device's lock.
  uint64_t GetBlockCount() const { return blocks_.load(); }
  uint64_t GetSkippedBlockCount() const { return skipped_.load(); }
  // The time argument of the last callback: the millisecond at which its
  // first frame is heard.
  uint32_t GetLastBlockTime() const { return lastTime_.load(); }

  // Called on the I/O thread after each block with the output buffers (one
  // per entry of the output list). Set only while not Running.
  typedef std::function<void(uint32_t frames, const float* const* outputs, uint32_t channels)> BlockObserver;
  void SetBlockObserver(BlockObserver observer);
  // The value the output buffers hold before each block (NaN shows a
  // callback that leaves samples unwritten).
  void SetOutputFill(float value) { fill_.store(value); }

 private:
  bool RunOneBlock();
  void ThreadBody();
  void StopLocked();

  Pacing pacing_;
  checked_value<float> fixedRate_;
  Atomic::CriticalSection lock_;
  std::atomic<uint32_t> state_;
  Callback callback_ = nullptr;
  void* context_ = nullptr;
  checked_value<float> sampleRate_;
  checked_value<unsigned> bufferSize_;
  std::vector<uint32_t> outputList_;
  std::vector<float> outputSamples_;
  std::vector<float*> outputPointers_;
  BlockObserver observer_;
  std::atomic<float> fill_;
  std::atomic<bool> stopRequested_;
  std::atomic<bool> quit_;
  std::atomic<uint32_t> stoppingCycles_;
  std::atomic<uint64_t> blocks_;
  std::atomic<uint64_t> skipped_;
  std::atomic<uint32_t> lastTime_{0};
  std::thread thread_;
};

}  // namespace Null
}  // namespace DriverBridge
}  // namespace Vodove
