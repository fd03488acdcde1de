/*
 * Keeps the lists of audio and MIDI devices and owns the one audio device in use. A refresh reads
 * the lists anew from the driver bridge and the MIDI backend; the name and default lookups then
 * answer from those copies without asking the drivers again. The audio and MIDI halves work
 * independently, switched by flags fixed in the constructor. Replacing the audio device stops the
 * owner first, because the old device is destroyed before the new one is made.
 */
#include "Vodove/DevicePool.h"

namespace Vodove {

using DriverBridge::DeviceInfo;

DevicePool::DevicePool(DevicePoolOwner* owner, bool audioDevices, bool midiDevices, bool socketDevice,
                       std::unique_ptr<DriverBridge::DriverBridge> bridge)
    : owner_(owner), audioOn_(audioDevices), midiOn_(midiDevices), socketOn_(socketDevice) {
  // A bridge passed in while audio is off is not kept, so bridge_ stays null and the audio methods
  // return early.
  if (audioOn_) bridge_ = bridge ? std::move(bridge) : std::unique_ptr<DriverBridge::DriverBridge>(
                                                           new DriverBridge::DriverBridge());
  if (midiOn_) MIDIBackend::Current().Initialize();
  if (audioOn_) RefreshAudio();
  if (midiOn_) RefreshMIDI();
}

DevicePool::~DevicePool() {
  // The pool lets go of its devices before Terminate, while the backend they were listed from is
  // still up.
  device_.reset();
  midiInputs_.clear();
  midiOutputs_.clear();
  if (midiOn_) MIDIBackend::Current().Terminate();
}

void DevicePool::Refresh() {
  if (audioOn_) RefreshAudio();
  if (midiOn_) RefreshMIDI();
}

void DevicePool::RefreshAudio() {
  if (!bridge_) return;
  bridge_->Enumerate(socketOn_);
  devices_ = bridge_->GetDeviceList();
}

void DevicePool::RefreshMIDI() {
  // Names and devices are pushed in pairs below, so one index serves both lists of a direction.
  // After a refresh an old index may mean another device, while a caller that still holds a
  // shared_ptr keeps the earlier object.
  midiInputNames_.clear();
  midiOutputNames_.clear();
  midiInputs_.clear();
  midiOutputs_.clear();
  MIDIBackend& midi = MIDIBackend::Current();
  int n = midi.CountDevices();
  for (int i = 0; i < n; ++i) {
    MIDIBackend::DeviceDescription info = midi.GetDeviceInfo(i);
    if (!info.present) continue;
    String name = info.name && info.name[0] ? String(info.name) : String("Unnamed MIDI Device");
    // The object gets the backend's number i, not its place in the list: if backend device 0 has
    // outputs only and device 1 has inputs, input 0 is built with number 1. A device with both
    // directions yields two separate objects.
    if (info.input) {
      midiInputNames_.push_back(name);
      midiInputs_.push_back(std::make_shared<MIDIDevice>(true, i));
    }
    if (info.output) {
      midiOutputNames_.push_back(name);
      midiOutputs_.push_back(std::make_shared<MIDIDevice>(false, i));
    }
  }
}

void DevicePool::GetDevices(std::vector<DeviceInfo>& devices) { devices = devices_; }

void DevicePool::GetDefaultInputDevice(DeviceInfo& device) {
  if (!audioOn_) return;
  for (const DeviceInfo& d : devices_) {
    // An entry whose input count is unknown is treated as having no inputs and is passed over.
    if (d.isDefault && d.inputChannels.value_or(0) != 0) {
      device = d;
      return;
    }
  }
  device = DeviceInfo();
}

void DevicePool::GetDefaultOutputDevice(DeviceInfo& device) {
  if (!audioOn_) return;
  for (const DeviceInfo& d : devices_) {
    if (d.isDefault && d.outputChannels.valid() && *d.outputChannels != 0) {
      device = d;
      return;
    }
  }
  device = DeviceInfo();
}

uint32_t DevicePool::GetNumMIDIInputs() { return uint32_t(midiInputNames_.size()); }

String DevicePool::GetMIDIInputName(uint32_t index) {
  return index < midiInputNames_.size() ? midiInputNames_[index] : String();
}

uint32_t DevicePool::GetNumMIDIOutputs() { return uint32_t(midiOutputNames_.size()); }

String DevicePool::GetMIDIOutputName(uint32_t index) {
  return index < midiOutputNames_.size() ? midiOutputNames_[index] : String();
}

DriverBridge::Device* DevicePool::GetDevice() { return device_.get(); }

void DevicePool::CreateDevice(DriverBridge::DriverType type, checked_value<int> inputID,
                              checked_value<int> outputID) {
  if (!audioOn_ || !bridge_) return;
  // The owner must let go while the old device still exists. From the reset on device_ is null, so
  // an exception from the bridge leaves the pool without a device.
  if (owner_ && !owner_->IsStopped()) owner_->Stop();
  device_.reset();
  std::unique_ptr<DriverBridge::Device> made = bridge_->CreateDevice(type, inputID, outputID);
  device_ = std::move(made);
}

void DevicePool::DestroyDevice() {
  if (audioOn_) device_.reset();
}

static bool SetOpen(std::vector<std::shared_ptr<MIDIDevice>>& list, uint32_t index, bool open) {
  if (index >= list.size()) return false;
  MIDIDevice& d = *list[index];
  if (d.IsOpen() == open) return true;
  if (open) return d.Open();
  d.Close();
  return true;
}

bool DevicePool::IsMIDIInputOpen(uint32_t index) { return index < midiInputs_.size() && midiInputs_[index]->IsOpen(); }

bool DevicePool::SetMIDIInputOpen(uint32_t index, bool open) { return SetOpen(midiInputs_, index, open); }

bool DevicePool::IsMIDIOutputOpen(uint32_t index) {
  return index < midiOutputs_.size() && midiOutputs_[index]->IsOpen();
}

bool DevicePool::SetMIDIOutputOpen(uint32_t index, bool open) { return SetOpen(midiOutputs_, index, open); }

std::shared_ptr<MIDIDevice> DevicePool::GetMIDIInput(uint32_t index) {
  return index < midiInputs_.size() ? midiInputs_[index] : nullptr;
}

std::shared_ptr<MIDIDevice> DevicePool::GetMIDIOutput(uint32_t index) {
  return index < midiOutputs_.size() ? midiOutputs_[index] : nullptr;
}

}  // namespace Vodove
