/*
 * Turns the pool's output devices and a fixed range of buffer sizes into two enumeration
 * parameters, then applies, opens and stores what they select. Both device builders and both apply
 * paths read the parameters by index, while preferences hold the device by name, so names are what
 * link a stored choice to the current list. Device opens go through one helper that records the
 * outcome, and the status text and the check for an already open device rely on that record.
 * buildDeviceParam has to run before a stored choice can be restored or applied. A device that
 * failed is remembered by name and passed over until the user applies it again.
 */
#include "app/engine/AudioDevicesController.h"

#include <exception>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Exception.h"
#include "Vodove/DevicePool.h"
#include "Vodove/Engine.h"
#include "app-frame/AppLog.h"
#include "controller/ParamMemory.h"

namespace AudioEngine {

using Vodove::DriverBridge::DeviceInfo;

// Both strings are lookup keys in the preferences: with a changed text, a choice saved earlier is
// no longer found. The device is stored by name, the buffer size as a number of samples.
const char* const AudioDevicesController::kOutputSettingKey = "Audio Output Setting";
const char* const AudioDevicesController::kBufferSizeSettingKey = "Buffer Size Setting";

namespace {

// buildBufferSizeParam doubles from the smallest up to the largest, so the largest is listed only
// while it is the smallest times a power of two: 256 * 2^6 = 16384 gives seven entries.
const int kSmallestBufferSize = 256;
const int kLargestBufferSize = 16384;
// What both device kinds propose before the user chose.
const unsigned kProposedSecondSetting = 2;

}  // namespace

// Opens nothing: both parameters stay null until their build methods run, and until then the
// restore and apply methods return early.
AudioDevicesController::AudioDevicesController(Vodove::DevicePool* devicePool, Vodove::Engine* engine,
                                               Util::ConfigFile* preferences)
    : m_devicePool(devicePool), m_engine(engine), m_preferences(preferences) {}

AudioDevicesController::~AudioDevicesController() = default;

// A null pool gives an empty list, which stops buildDeviceParam before openDevice uses the pool.
// Positions in this list serve as values of the device parameter, so the filter and the order must
// stay the same for every caller.
std::vector<DeviceInfo> AudioDevicesController::getOutputDevices() const {
  std::vector<DeviceInfo> all;
  std::vector<DeviceInfo> out;
  if (!m_devicePool) return out;
  m_devicePool->GetDevices(all);
  for (const DeviceInfo& d : all)
    if (d.outputChannels.valid() && *d.outputChannels != 0) out.push_back(d);
  return out;
}

bool AudioDevicesController::openDevice(const DeviceInfo& device) {
  String error;
  try {
    m_devicePool->CreateDevice(device.driverType, checked_value<int>(), checked_value<int>(device.deviceID));
    // The pool can return without throwing and still hold no device; that counts as a failure too.
    if (!m_devicePool->GetDevice()) error = String("No device of this kind");
  } catch (const std::exception& e) {
    error = String(e.what());
  } catch (const ::Exception::Base& e) {
    error = e.Message();
  }
  // The outcome is recorded before deviceOpenFailed is emitted, so a handler that calls
  // describeOutput gets the new failure. m_openedDevice changes on success only and after a
  // failure still names the earlier device.
  m_lastOpenError = error;
  m_lastFailedName = error.IsEmpty() ? String() : device.name;
  if (error.IsEmpty()) {
    m_openedDevice = device;
    AppLog::writef("audio", "output device: %s", device.name.CStr());
    return true;
  }
  AppLog::writef("audio", "output device %s did not open: %s", device.name.CStr(), error.CStr());
  deviceOpenFailed(device.name, error);
  return false;
}

String AudioDevicesController::describeOutput() const {
  // Checked first because the null device opened without error after the fallback: the later cases
  // would say that nothing is heard but not which device failed.
  if (!m_failedDevice.IsEmpty() && m_openedDevice.driverType == Vodove::DriverBridge::DriverType::Null)
    return String("Playing into the null device: %1 failed (%2)").Arg(m_failedDevice).Arg(m_failedReason);
  if (!m_lastOpenError.IsEmpty())
    return String("Not playing: %1 did not open (%2)").Arg(m_lastFailedName).Arg(m_lastOpenError);
  switch (m_openedDevice.driverType) {
    case Vodove::DriverBridge::DriverType::None: return String("No output device is open");
    case Vodove::DriverBridge::DriverType::Null:
      return String("Playing into the null device: nothing is heard");
    default: return String("Playing on %1").Arg(m_openedDevice.name);
  }
}

std::vector<String> AudioDevicesController::getSoundOutputNames() const {
  std::vector<String> names;
  for (const DeviceInfo& d : getOutputDevices())
    if (d.driverType == Vodove::DriverBridge::DriverType::CA) names.push_back(d.name);
  return names;
}

void AudioDevicesController::buildDeviceParam() {
  const std::vector<DeviceInfo> devices = getOutputDevices();
  DeviceInfo defaultDevice;
  if (m_devicePool) m_devicePool->GetDefaultOutputDevice(defaultDevice);
  unsigned selected = 0;
  // Id and name must both match the default device; when no entry does, the first one stays
  // selected.
  for (unsigned i = 0; i < devices.size(); ++i)
    if (devices[i].deviceID == defaultDevice.deviceID && devices[i].name == defaultDevice.name) {
      selected = i;
      break;
    }
  if (devices.empty()) return;
  // The user's choice, as the last controller left it: a rebuild at another
  // rate opens no other device in between.
  std::vector<String> names;
  for (const DeviceInfo& d : devices) names.push_back(d.name);
  const unsigned last = unsigned(names.size() - 1);
  // Must exist before findUsable is called below, which returns -1 without a parameter and checks
  // its result against the parameter's range.
  m_deviceParam = std::make_shared<Controller::EnumParamMemory>(selected, value_range<unsigned>(0, last), names);
  const int stored =
      m_preferences ? findUsable(m_preferences->GetString(String(kOutputSettingKey), String())) : -1;
  if (stored >= 0) {
    selected = unsigned(stored);
  } else if (!m_failedDevice.IsEmpty()) {
    // After a failure in this run playback stays on the null device, where
    // the user was told it goes, until they choose a device again.
    for (unsigned i = 0; i < devices.size(); ++i)
      if (devices[i].driverType == Vodove::DriverBridge::DriverType::Null) selected = i;
  }
  m_deviceParam->set(selected);
  // The selected entry itself: without a default among the outputs the
  // default's id (-1) names no device of the entry's kind.
  openDevice(devices[selected]);
}

int AudioDevicesController::findUsable(const String& name) const {
  if (name.IsEmpty() || name == m_failedDevice || !m_deviceParam) return -1;
  const std::vector<DeviceInfo> devices = getOutputDevices();
  // The list can be longer than when the parameter was built. With three items the maximum is 2,
  // so a matching device now at index 3 is refused. Of several devices with one name the first is
  // taken.
  for (unsigned i = 0; i < devices.size(); ++i)
    if (devices[i].name == name && i <= m_deviceParam->getRange().max) return int(i);
  return -1;
}

bool AudioDevicesController::isOpen(const DeviceInfo& device) const {
  // The empty error text matters: after a failed open m_openedDevice still describes the previous
  // device, which would otherwise pass as open.
  return m_devicePool && m_devicePool->GetDevice() && m_lastOpenError.IsEmpty() &&
         m_openedDevice.driverType == device.driverType && m_openedDevice.deviceID == device.deviceID &&
         m_openedDevice.name == device.name;
}

void AudioDevicesController::restoreStoredDevice() {
  if (!m_preferences || !m_deviceParam) return;
  // A first start keeps the device it opened as the choice.
  const String key(kOutputSettingKey);
  const String storedName = m_preferences->GetString(key, String());
  if (storedName.IsEmpty()) {
    // After a failure the open device may be the null device, and saving it would turn a fallback
    // into the user's choice.
    if (m_devicePool && m_devicePool->GetDevice() && m_lastOpenError.IsEmpty() && m_failedDevice.IsEmpty())
      m_preferences->SetString(key, m_openedDevice.name);
    return;
  }
  const int stored = findUsable(storedName);
  if (stored < 0) return;
  m_deviceParam->set(unsigned(stored));
  const std::vector<DeviceInfo> devices = getOutputDevices();
  if (!isOpen(devices[size_t(stored)])) openDevice(devices[size_t(stored)]);
}

// Only records the failure and opens nothing. AudioEngine calls it on a new controller before
// buildDeviceParam, so that the failed device is passed over there.
void AudioDevicesController::setFailedDevice(const String& name, const String& reason) {
  m_failedDevice = name;
  m_failedReason = reason;
}

void AudioDevicesController::fallBackToNullDevice(const String& reason) {
  // Copied first, since opening the null device replaces m_openedDevice. The failure is also set
  // before deviceChanged, whose handler in AudioEngine reads it back.
  const String failed = m_openedDevice.name;
  setFailedDevice(failed, reason);
  AppLog::writef("audio", "output device %s failed: %s; playing into the null device", failed.CStr(), reason.CStr());
  const std::vector<DeviceInfo> devices = getOutputDevices();
  for (unsigned i = 0; i < devices.size(); ++i) {
    if (devices[i].driverType != Vodove::DriverBridge::DriverType::Null) continue;
    if (m_deviceParam && i <= m_deviceParam->getRange().max) m_deviceParam->set(i);
    openDevice(devices[i]);
    break;
  }
  deviceChanged();
}

void AudioDevicesController::buildBufferSizeParam() {
  m_bufferSizes.clear();
  for (int size = kSmallestBufferSize; size <= kLargestBufferSize; size *= 2)
    m_bufferSizes.push_back(BufferSize{String("%1").Arg(size), size});
  // Index 0, the smallest size, stays selected without an open device or when the default size is
  // not among the entries.
  unsigned index = 0;
  if (m_devicePool && m_devicePool->GetDevice())
    for (unsigned i = 0; i < m_bufferSizes.size(); ++i)
      if (m_bufferSizes[i].size == int(Vodove::DriverBridge::kDefaultBufferSize)) index = i;
  std::vector<String> labels;
  for (const BufferSize& b : m_bufferSizes) labels.push_back(b.label);
  m_bufferSizeParam = std::make_shared<Controller::EnumParamMemory>(
      index, value_range<unsigned>(0, unsigned(labels.size() - 1)), labels);
}

void AudioDevicesController::applyOutputDevice() {
  const std::vector<DeviceInfo> devices = getOutputDevices();
  if (devices.empty() || !m_deviceParam) return;
  // The list may have changed since the parameter was built: the chosen
  // item is found again by its name (the n-th of that name when several
  // share it), and a device that is gone opens nothing.
  const unsigned index = m_deviceParam->get();
  const String chosen = m_deviceParam->getItemName(index);
  // Counts the earlier items of the same name. For A, B, B with index 2 the rank is 1: the first B
  // in the current list lowers it to 0 and the second B is taken.
  unsigned rank = 0;
  for (unsigned i = 0; i < index; ++i)
    if (m_deviceParam->getItemName(i) == chosen) ++rank;
  const DeviceInfo* found = nullptr;
  for (const DeviceInfo& d : devices)
    if (d.name == chosen && rank-- == 0) {
      found = &d;
      break;
    }
  if (!found) return;
  const DeviceInfo device = *found;
  // The user's own choice tries a device that failed again.
  if (device.name == m_failedDevice) setFailedDevice(String(), String());
  // A failed open leaves the stored name as it was and emits no deviceChanged.
  if (!openDevice(device)) return;
  if (m_preferences) m_preferences->SetString(String(kOutputSettingKey), device.name);
  deviceChanged();
}

void AudioDevicesController::applyBufferSize() {
  if (!m_devicePool || !m_devicePool->GetDevice() || !m_bufferSizeParam) return;
  const unsigned index = m_bufferSizeParam->get();
  if (index >= m_bufferSizes.size()) return;
  const int size = m_bufferSizes[index].size;
  if (m_engine)
    m_engine->SetBufferSize(checked_value<unsigned>(unsigned(size)), checked_value<unsigned>(kProposedSecondSetting));
  // Stores the size itself and not its index, so the value keeps its meaning if the list of sizes
  // changes. This happens even without an engine.
  if (m_preferences) m_preferences->SetInt(String(kBufferSizeSettingKey), size);
  bufferSizeChanged();
}

// Asks the device and not the parameter, so the result can differ from the selected entry.
unsigned AudioDevicesController::getDeviceBufferSize() const {
  Vodove::DriverBridge::Device* device = m_devicePool ? m_devicePool->GetDevice() : nullptr;
  return device ? device->GetBufferSize() : 0;
}

}  // namespace AudioEngine
