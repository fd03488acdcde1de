#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace Vodove {
namespace DriverBridge {

// Which device class opens a device-list entry. CA is the platform audio
// device (PortAudio), Null the clock-driven device without hardware, ZMQ the
// socket device; None is the type of an empty entry.
enum class DriverType : int32_t { CA = 2, Null = 3, ZMQ = 4, None = 6 };

// One entry of the device list.
struct DeviceInfo {
  DriverType driverType = DriverType::None;
  String name;
  checked_value<unsigned> inputChannels;
  checked_value<unsigned> outputChannels;
  bool isDefault = false;
  int32_t deviceID = -1;
};

enum class DeviceState : uint32_t { Closed = 0, Open = 1, Running = 2, Stopping = 3 };

// Results of Device::Open; below NotClosed counts as success.
namespace OpenResult {
enum : int32_t {
  Opened = 0,
  OpenedInputAggregate = 1,
  OpenedOutputAggregate = 2,
  NotClosed = 3,
  DriverError = 6,
  NoDevice = 7,
  BufferSizeFailed = 9,
  ChannelOutOfRange = 11,
  NoSampleRate = 12,
  NoOutputChannels = 14,
};
}  // namespace OpenResult

inline bool IsOpenSuccess(int32_t result) { return result >= 0 && result < OpenResult::NotClosed; }

// Results of Device::Start.
namespace StartResult {
enum : uint32_t { Started = 0, NotOpen = 1, Refused = 2 };
}  // namespace StartResult

const uint32_t kDefaultBufferSize = 2048;
const uint32_t kMaxBufferSize = 2048;

// An audio device. The engine opens it with a callback that receives one
// block of deinterleaved float audio per call, on the device's I/O thread.
class Device {
 public:
  // (context given to Open, frames, input buffers or null, output buffers or
  // null, time in ms of the system clock at which the output is heard
  // (wrapping), always false). Runs on the device's I/O thread.
  typedef void (*Callback)(void* context, uint32_t frames, const float* const* inputs, float* const* outputs,
                           uint32_t timeMs, bool flag);

  virtual DeviceState GetState() = 0;
  // Non-realtime service: completes a requested stop, refreshes the reported rate.
  virtual void Poll() = 0;
  // Buffer size 2048 when not valid; the two further values are unused.
  // errorText receives the reason of a driver failure (result 6).
  virtual int32_t Open(Callback callback, void* context, float sampleRate, checked_value<float> fallbackRate1,
                       checked_value<float> fallbackRate2, const std::vector<uint32_t>& inputChannels,
                       const std::vector<uint32_t>& outputChannels, checked_value<unsigned> bufferSize,
                       checked_value<unsigned> secondSetting, checked_value<unsigned> secondSettingAgain,
                       String& errorText) = 0;
  virtual float GetSampleRate() = 0;
  virtual uint32_t GetBufferSize() = 0;
  virtual uint32_t GetDefaultInputChannelCount() = 0;
  virtual uint32_t GetDefaultOutputChannelCount() = 0;
  virtual std::vector<uint32_t> GetInputChannels() = 0;
  virtual std::vector<uint32_t> GetOutputChannels() = 0;
  virtual uint32_t GetInputChannelCount() = 0;
  virtual String GetInputChannelName(uint32_t index) = 0;
  virtual uint32_t GetOutputChannelCount() = 0;
  virtual String GetOutputChannelName(uint32_t index) = 0;
  virtual uint32_t GetMaxBufferSize() = 0;
  virtual uint32_t GetSecondBufferSetting() = 0;
  virtual std::vector<uint32_t> GetDefaultInputChannels() = 0;
  virtual std::vector<uint32_t> GetDefaultOutputChannels() = 0;
  virtual checked_value<float> GetReportedSampleRate() = 0;
  virtual checked_value<float> GetDeviceSampleRate() = 0;
  // StartResult: 0 started, 1 not open, 2 the driver refused.
  virtual uint32_t Start() = 0;
  virtual void RequestStop() = 0;
  virtual bool IsStopping() = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  virtual void Reserved() = 0;
  // Why a running device stopped playing by itself (its stream ended, or it
  // would not keep time), once: empty while it plays as it should, and
  // after the reason was taken. UI thread.
  virtual String TakeFault() { return String(); }
  // A running or stopping device is stopped, then closed.
  virtual ~Device() = default;
};

// Lists the devices that can be opened and creates device objects. Used from
// one thread only.
class DriverBridge {
 public:
  // Appends the platform devices to a list; replaceable for tests.
  typedef std::function<void(std::vector<DeviceInfo>&)> PlatformEnumerator;

  DriverBridge();
  explicit DriverBridge(PlatformEnumerator platformEnumerator);
  virtual ~DriverBridge();
  DriverBridge(const DriverBridge&) = delete;
  DriverBridge& operator=(const DriverBridge&) = delete;

  // Rebuilds the list: the platform devices, the null device, then the
  // socket device when asked.
  void Enumerate(bool includeSocketDevice);
  const std::vector<DeviceInfo>& GetDeviceList() const { return devices_; }
  // Why the last Enumerate listed no platform device because the audio
  // library could not start; empty when it started (or for a replaced
  // enumerator).
  const String& GetPlatformError() const { return platformError_; }

  // A new Closed device, or none for an unknown type. Identifiers are the
  // deviceID fields of list entries; not valid means no device that way. The
  // socket device starts its server here and raises zmq::error_t when it
  // cannot (the port in use).
  std::unique_ptr<Device> CreateDevice(DriverType type, checked_value<int> inputID, checked_value<int> outputID);

  // The TCP port of the socket device's data endpoint (26264 unless set).
  void SetSocketDevicePort(uint16_t port) { socketPort_ = port; }
  uint16_t GetSocketDevicePort() const { return socketPort_; }

 private:
  PlatformEnumerator platformEnumerator_;
  std::vector<DeviceInfo> devices_;
  String platformError_;
  uint16_t socketPort_;
};

// The PortAudio half of Enumerate; answers why no device could be listed
// when PortAudio did not start (empty when it did).
String EnumeratePlatformDevices(std::vector<DeviceInfo>& devices);

}  // namespace DriverBridge
}  // namespace Vodove
