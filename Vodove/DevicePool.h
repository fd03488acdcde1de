#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "Vodove/DriverBridge.h"
#include "Vodove/MIDI/MIDIDevice.h"

namespace Vodove {

// What the pool asks of its owner (the engine) before it replaces the device.
class DevicePoolOwner {
 public:
  // The owner is not running on the device.
  virtual bool IsStopped() = 0;
  // Stops the owner and closes its device.
  virtual void Stop() = 0;

 protected:
  ~DevicePoolOwner() = default;
};

// The engine's and the UI's view of the device pool. Non-realtime side only.
class DevicePoolUI {
 public:
  virtual void Refresh() = 0;
  virtual void GetDevices(std::vector<DriverBridge::DeviceInfo>& devices) = 0;
  // The first default entry with inputs (outputs); a None entry when there
  // is none. Left as it is when the pool has no audio devices.
  virtual void GetDefaultInputDevice(DriverBridge::DeviceInfo& device) = 0;
  virtual void GetDefaultOutputDevice(DriverBridge::DeviceInfo& device) = 0;
  virtual uint32_t GetNumMIDIInputs() = 0;
  // Empty for an index out of range.
  virtual String GetMIDIInputName(uint32_t index) = 0;
  virtual uint32_t GetNumMIDIOutputs() = 0;
  virtual String GetMIDIOutputName(uint32_t index) = 0;
  // The device in use, owned by the pool, or null.
  virtual DriverBridge::Device* GetDevice() = 0;
  // Stops the owner when it runs, destroys the device in use and makes a new
  // (Closed) one. Errors of the socket device's server reach the caller.
  virtual void CreateDevice(DriverBridge::DriverType type, checked_value<int> inputID,
                            checked_value<int> outputID) = 0;
  virtual void DestroyDevice() = 0;
  virtual bool IsMIDIInputOpen(uint32_t index) = 0;
  // False for an index out of range; true when already in the asked state;
  // else the answer of the device's Open, or true after Close.
  virtual bool SetMIDIInputOpen(uint32_t index, bool open) = 0;
  virtual bool IsMIDIOutputOpen(uint32_t index) = 0;
  virtual bool SetMIDIOutputOpen(uint32_t index, bool open) = 0;
  virtual ~DevicePoolUI() = default;
};

// Owns the driver bridge and its list, the audio device in use and the MIDI
// devices. Which of them it handles is fixed at construction.
class DevicePool : public DevicePoolUI {
 public:
  // bridge: used instead of a new one when given (tests); owner may be null.
  DevicePool(DevicePoolOwner* owner, bool audioDevices, bool midiDevices, bool socketDevice,
             std::unique_ptr<DriverBridge::DriverBridge> bridge = nullptr);
  ~DevicePool() override;
  DevicePool(const DevicePool&) = delete;
  DevicePool& operator=(const DevicePool&) = delete;

  void Refresh() override;
  void GetDevices(std::vector<DriverBridge::DeviceInfo>& devices) override;
  void GetDefaultInputDevice(DriverBridge::DeviceInfo& device) override;
  void GetDefaultOutputDevice(DriverBridge::DeviceInfo& device) override;
  uint32_t GetNumMIDIInputs() override;
  String GetMIDIInputName(uint32_t index) override;
  uint32_t GetNumMIDIOutputs() override;
  String GetMIDIOutputName(uint32_t index) override;
  DriverBridge::Device* GetDevice() override;
  void CreateDevice(DriverBridge::DriverType type, checked_value<int> inputID, checked_value<int> outputID) override;
  void DestroyDevice() override;
  bool IsMIDIInputOpen(uint32_t index) override;
  bool SetMIDIInputOpen(uint32_t index, bool open) override;
  bool IsMIDIOutputOpen(uint32_t index) override;
  bool SetMIDIOutputOpen(uint32_t index, bool open) override;

  // The MIDI devices, null for an index out of range.
  std::shared_ptr<MIDIDevice> GetMIDIInput(uint32_t index);
  std::shared_ptr<MIDIDevice> GetMIDIOutput(uint32_t index);

  // Null when the pool has no audio devices.
  DriverBridge::DriverBridge* GetBridge() { return bridge_.get(); }

 private:
  void RefreshAudio();
  void RefreshMIDI();

  DevicePoolOwner* owner_;
  bool audioOn_;
  bool midiOn_;
  bool socketOn_;
  std::unique_ptr<DriverBridge::DriverBridge> bridge_;
  std::vector<DriverBridge::DeviceInfo> devices_;
  std::unique_ptr<DriverBridge::Device> device_;
  std::vector<String> midiInputNames_;
  std::vector<String> midiOutputNames_;
  std::vector<std::shared_ptr<MIDIDevice>> midiInputs_;
  std::vector<std::shared_ptr<MIDIDevice>> midiOutputs_;
};

}  // namespace Vodove
