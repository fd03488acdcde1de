/*
 * Builds the list of audio devices and creates the device object for a chosen entry. Enumerate
 * refills the list from the platform enumerator and adds the built-in devices; an entry's driver
 * type and deviceID are then what CreateDevice takes to pick and set up the class.
 */
#include "Vodove/DriverBridge.h"

#include <portaudio.h>

#include "Vodove/DeviceCA.h"
#include "Vodove/DeviceZMQ.h"
#include "Vodove/NullDevice.h"

namespace Vodove {
namespace DriverBridge {

String EnumeratePlatformDevices(std::vector<DeviceInfo>& devices) {
  // PortAudio owns the device infos read below, so the session has to last until the loop ends.
  CA::PortAudioSession session;
  if (!session.IsInitialized()) return session.GetErrorText();
  int count = Pa_GetDeviceCount();
  // A negative count is a PortAudio error code; like zero, it gives no devices and no error text.
  if (count <= 0) return String();
  PaDeviceIndex defaultIn = Pa_GetDefaultInputDevice();
  PaDeviceIndex defaultOut = Pa_GetDefaultOutputDevice();
  for (int i = 0; i < count; ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (!info) continue;
    if (info->maxInputChannels <= 0 && info->maxOutputChannels <= 0) continue;
    DeviceInfo d;
    d.driverType = DriverType::CA;
    d.name = String(info->name);
    d.inputChannels = unsigned(info->maxInputChannels > 0 ? info->maxInputChannels : 0);
    d.outputChannels = unsigned(info->maxOutputChannels > 0 ? info->maxOutputChannels : 0);
    // Input and output defaults may differ, so two entries can be marked. With no default device
    // the index is -1 and matches none.
    d.isDefault = i == defaultIn || i == defaultOut;
    d.deviceID = i;
    devices.push_back(d);
  }
  return String();
}

DriverBridge::DriverBridge() : DriverBridge(PlatformEnumerator()) {
  // The lambda keeps this, so the object must stay where it was built; copying is deleted.
  platformEnumerator_ = [this](std::vector<DeviceInfo>& devices) { platformError_ = EnumeratePlatformDevices(devices); };
}

DriverBridge::DriverBridge(PlatformEnumerator platformEnumerator)
    : platformEnumerator_(std::move(platformEnumerator)), socketPort_(ZMQ::DefaultDataPort) {}

DriverBridge::~DriverBridge() = default;

void DriverBridge::Enumerate(bool includeSocketDevice) {
  devices_.clear();
  if (platformEnumerator_) platformEnumerator_(devices_);
  bool platformOutput = false;
  for (const DeviceInfo& d : devices_)
    if (d.outputChannels.valid() && *d.outputChannels != 0) platformOutput = true;
  // Passes true when no platform device has outputs, as with only a microphone present.
  devices_.push_back(Null::DeviceNull::MakeDeviceInfo(!platformOutput));
  if (includeSocketDevice) devices_.push_back(ZMQ::DeviceZMQ::MakeDeviceInfo());
}

std::unique_ptr<Device> DriverBridge::CreateDevice(DriverType type, checked_value<int> inputID,
                                                   checked_value<int> outputID) {
  switch (type) {
    case DriverType::CA:
      return std::unique_ptr<Device>(
          new CA::DeviceCA(inputID.valid() ? *inputID : -1, outputID.valid() ? *outputID : -1));
    case DriverType::Null: {
      // The output identifier alone selects the pacing; any other value, or none, leaves it Timed.
      Null::Pacing pacing = Null::Pacing::Timed;
      if (outputID.valid() && *outputID == Null::NullFreeRunningID) pacing = Null::Pacing::FreeRunning;
      if (outputID.valid() && *outputID == Null::NullManualID) pacing = Null::Pacing::Manual;
      return std::unique_ptr<Device>(new Null::DeviceNull(pacing));
    }
    case DriverType::ZMQ: {
      std::unique_ptr<ZMQ::DeviceZMQ> device(new ZMQ::DeviceZMQ(socketPort_));
      // May throw; the unique_ptr then frees the device. A port set later affects only devices
      // created afterwards.
      device->StartServer();
      return std::unique_ptr<Device>(device.release());
    }
    default:
      return nullptr;
  }
}

}  // namespace DriverBridge
}  // namespace Vodove
