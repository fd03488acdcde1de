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

const char* const AudioDevicesController::kOutputSettingKey = "Audio Output Setting";
const char* const AudioDevicesController::kBufferSizeSettingKey = "Buffer Size Setting";

namespace {

const int kSmallestBufferSize = 256;
const int kLargestBufferSize = 16384;
// What both device kinds propose before the user chose.
const unsigned kProposedSecondSetting = 2;

}  // namespace

AudioDevicesController::AudioDevicesController(Vodove::DevicePool* devicePool, Vodove::Engine* engine,
                                               Util::ConfigFile* preferences)
    : m_devicePool(devicePool), m_engine(engine), m_preferences(preferences) {}

AudioDevicesController::~AudioDevicesController() = default;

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
    if (!m_devicePool->GetDevice()) error = String("No device of this kind");
  } catch (const std::exception& e) {
    error = String(e.what());
  } catch (const ::Exception::Base& e) {
    error = e.Message();
  }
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
  for (unsigned i = 0; i < devices.size(); ++i)
    if (devices[i].deviceID == defaultDevice.deviceID && devices[i].name == defaultDevice.name) {
      selected = i;
      break;
    }
  if (devices.empty()) return;
  std::vector<String> names;
  for (const DeviceInfo& d : devices) names.push_back(d.name);
  const unsigned last = unsigned(names.size() - 1);
  m_deviceParam = std::make_shared<Controller::EnumParamMemory>(selected, value_range<unsigned>(0, last), names);
  // The selected entry itself: without a default among the outputs the
  // default's id (-1) names no device of the entry's kind.
  openDevice(devices[selected]);
}

void AudioDevicesController::buildBufferSizeParam() {
  m_bufferSizes.clear();
  for (int size = kSmallestBufferSize; size <= kLargestBufferSize; size *= 2)
    m_bufferSizes.push_back(BufferSize{String("%1").Arg(size), size});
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
  if (m_preferences) m_preferences->SetInt(String(kBufferSizeSettingKey), size);
  bufferSizeChanged();
}

unsigned AudioDevicesController::getDeviceBufferSize() const {
  Vodove::DriverBridge::Device* device = m_devicePool ? m_devicePool->GetDevice() : nullptr;
  return device ? device->GetBufferSize() : 0;
}

}  // namespace AudioEngine
