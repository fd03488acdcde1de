#pragma once

// The application's choice of output device and buffer size: two
// enumeration parameters that the devices dialog shows as lists, applied to
// the engine and kept in the preferences.
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "Vodove/DriverBridge.h"

namespace Controller {
class EnumParamMemory;
}
namespace Util {
class ConfigFile;
}
namespace Vodove {
class DevicePool;
class Engine;
}  // namespace Vodove

namespace AudioEngine {

class AudioDevicesController : public Trackable {
 public:
  struct BufferSize {
    String label;
    int size;
  };

  // Neither is owned; preferences may be null (nothing is stored then).
  AudioDevicesController(Vodove::DevicePool* devicePool, Vodove::Engine* engine,
                         Util::ConfigFile* preferences = nullptr);
  virtual ~AudioDevicesController();

  // Builds the device parameter at the stored choice when it is listed (and
  // not the device that stopped in this run), else, after such a failure, at
  // the null device, else at the default output device, and opens that
  // device; no parameter and no device without any output device.
  void buildDeviceParam();
  // Selects and opens the stored choice when it is listed and not the
  // device that stopped; opens nothing when it is open already, and stores
  // nothing.
  void restoreStoredDevice();
  // The open device failed (did not open, or stopped by itself): told in the
  // log, the null device opened in its place and named in describeOutput;
  // the stored choice stays. Until the user applies it again, the failed
  // device is passed over by buildDeviceParam and restoreStoredDevice.
  void fallBackToNullDevice(const String& reason);
  // The device that failed in this run and why (the engine front hands it to
  // each controller it makes); empty names none.
  void setFailedDevice(const String& name, const String& reason);
  const String& getFailedDeviceName() const { return m_failedDevice; }
  const String& getFailedDeviceReason() const { return m_failedReason; }
  // 256 to 16384 samples; starts at the open device's proposed size.
  void buildBufferSizeParam();
  // The pool's devices that have output channels, in the pool's order.
  std::vector<Vodove::DriverBridge::DeviceInfo> getOutputDevices() const;
  // Opens the selected device, stores its name, emits deviceChanged. The
  // device is looked up by the selected item's name in the current list:
  // nothing when it is gone, the list is empty or the parameter is missing.
  // A device that fails to open is reported through deviceOpenFailed.
  void applyOutputDevice();
  // Sets the engine's buffer size, stores it, emits bufferSizeChanged.
  // Nothing without an open device.
  void applyBufferSize();

  // Where applied choices are stored from now on; null stores nothing.
  void setPreferences(Util::ConfigFile* preferences) { m_preferences = preferences; }
  Util::ConfigFile* getPreferences() const { return m_preferences; }

  std::shared_ptr<Controller::EnumParamMemory> getDeviceParam() const { return m_deviceParam; }
  std::shared_ptr<Controller::EnumParamMemory> getBufferSizeParam() const { return m_bufferSizeParam; }
  const std::vector<BufferSize>& getBufferSizes() const { return m_bufferSizes; }
  // The open device's current buffer size; 0 without an open device.
  unsigned getDeviceBufferSize() const;
  // The error text of the last device that failed to open; empty after a
  // successful open.
  String getLastOpenError() const { return m_lastOpenError; }
  // The device the last successful open opened; an empty entry (type None)
  // before any.
  const Vodove::DriverBridge::DeviceInfo& getOpenedDevice() const { return m_openedDevice; }
  // One line for the user on where playback goes: the device that plays, the
  // null device (heard nowhere), or the device that failed to open and why.
  String describeOutput() const;
  // Whether output goes to the null device, where it is heard nowhere.
  bool isOutputSilent() const { return m_openedDevice.driverType == Vodove::DriverBridge::DriverType::Null; }
  // The names of the sound devices with outputs (the platform's, not the
  // null or socket device), in the pool's order.
  std::vector<String> getSoundOutputNames() const;

  Signal<> deviceChanged;
  Signal<> bufferSizeChanged;
  // A device that failed to open: its name and the reason.
  Signal<const String&, const String&> deviceOpenFailed;

  static const char* const kOutputSettingKey;
  static const char* const kBufferSizeSettingKey;

 private:
  bool openDevice(const Vodove::DriverBridge::DeviceInfo& device);
  // The listed entry of that name that may be opened (not the failed
  // device); -1 for none.
  int findUsable(const String& name) const;
  bool isOpen(const Vodove::DriverBridge::DeviceInfo& device) const;

  std::vector<BufferSize> m_bufferSizes;
  Vodove::DevicePool* m_devicePool;
  Vodove::Engine* m_engine;
  Util::ConfigFile* m_preferences;
  std::shared_ptr<Controller::EnumParamMemory> m_deviceParam;
  std::shared_ptr<Controller::EnumParamMemory> m_bufferSizeParam;
  String m_lastOpenError;
  String m_lastFailedName;
  Vodove::DriverBridge::DeviceInfo m_openedDevice;
  String m_failedDevice;
  String m_failedReason;
};

}  // namespace AudioEngine
