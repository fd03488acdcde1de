#include "app/engine/AudioDevicesController.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "Vodove/DeviceCA.h"
#include "Vodove/DevicePool.h"
#include "Vodove/Engine.h"
#include "Vodove/NullDevice.h"
#include "controller/ParamMemory.h"

namespace {

using Vodove::DriverBridge::DeviceInfo;
using Vodove::DriverBridge::DriverType;

DeviceInfo Device(DriverType type, const char* name, checked_value<unsigned> outputs, bool isDefault, int id) {
  DeviceInfo d;
  d.driverType = type;
  d.name = String(name);
  d.inputChannels = 2u;
  d.outputChannels = outputs;
  d.isDefault = isDefault;
  d.deviceID = id;
  return d;
}

// A device pool over a platform list the test chooses (the null device is
// appended by the bridge), an engine without devices of its own, and
// preferences in a temporary home.
struct DevicesFixture {
  explicit DevicesFixture(std::vector<DeviceInfo> platform, bool audioDevices = true) : platform_(std::move(platform)) {
    char name[] = "/tmp/tavro-devices-XXXXXX";
    home_ = mkdtemp(name);
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    prefs.reset(new Util::ConfigFile(String("com.tessaly.tavro.devicestest")));
    std::unique_ptr<Vodove::DriverBridge::DriverBridge> bridge(new Vodove::DriverBridge::DriverBridge(
        [this](std::vector<DeviceInfo>& out) { out.insert(out.end(), platform_.begin(), platform_.end()); }));
    pool.reset(new Vodove::DevicePool(nullptr, audioDevices, false, false, std::move(bridge)));
    bool ok = false;
    Vodove::Engine* out = nullptr;
    Vodove::DevicePool* enginePool = nullptr;
    Atomic::CommandPipeLow* ui = nullptr;
    Atomic::CommandPipeLow* diskUI = nullptr;
    engine.reset(new Vodove::Engine(2, ok, &out, &enginePool, &ui, &diskUI, nullptr, false, false, false));
    controller.reset(new AudioEngine::AudioDevicesController(pool.get(), engine.get(), prefs.get()));
    controller->deviceChanged.connect([this]() { ++deviceSignals; });
    controller->bufferSizeChanged.connect([this]() { ++sizeSignals; });
    controller->deviceOpenFailed.connect([this](const String& n, const String&) { failed.push_back(n); });
  }
  ~DevicesFixture() {
    // The preferences write their file when they go: before the folder does.
    controller.reset();
    engine.reset();
    pool.reset();
    prefs.reset();
    std::system(("rm -rf '" + home_ + "'").c_str());
  }
  void Replug(std::vector<DeviceInfo> platform) {
    platform_ = std::move(platform);
    pool->Refresh();
  }
  std::vector<String> Names() {
    std::vector<String> out;
    for (const DeviceInfo& d : controller->getOutputDevices()) out.push_back(d.name);
    return out;
  }
  String Stored() { return prefs->GetString(String("Audio Output Setting"), String("(none)")); }
  int StoredSize() { return prefs->GetInt(String("Buffer Size Setting"), -1); }

  std::vector<DeviceInfo> platform_;
  std::string home_;
  std::unique_ptr<Util::ConfigFile> prefs;
  std::unique_ptr<Vodove::DevicePool> pool;
  std::unique_ptr<Vodove::Engine> engine;
  std::unique_ptr<AudioEngine::AudioDevicesController> controller;
  unsigned deviceSignals = 0;
  unsigned sizeSignals = 0;
  std::vector<String> failed;
};

std::vector<String> Strings(std::initializer_list<const char*> names) {
  std::vector<String> out;
  for (const char* n : names) out.push_back(String(n));
  return out;
}

TEST(AudioDevicesController, OffersOnlyDevicesWithOutputsAndStartsAtTheDefault) {
  DevicesFixture f({Device(DriverType::CA, "Mic", 0u, true, 0),
                    Device(DriverType::ZMQ, "Send via 0mq", checked_value<unsigned>(), false, 9),
                    Device(DriverType::CA, "Line Out", 2u, false, 1),
                    Device(DriverType::CA, "Speakers", 2u, true, 2)});
  EXPECT_EQ(Strings({"Line Out", "Speakers", "Null Output"}), f.Names());

  f.controller->buildDeviceParam();
  auto param = f.controller->getDeviceParam();
  ASSERT_TRUE(param);
  EXPECT_EQ(1u, param->get());
  EXPECT_EQ(1u, param->getDefault());
  EXPECT_EQ(value_range<unsigned>(0, 2).max, param->getRange().max);
  EXPECT_EQ(String("Null Output"), param->getItemName(2));
  ASSERT_NE(nullptr, f.pool->GetDevice());
  EXPECT_TRUE(f.failed.empty());
  // Building opens the device but chooses nothing on disk.
  EXPECT_EQ(String("(none)"), f.Stored());
  EXPECT_EQ(0u, f.deviceSignals);
}

TEST(AudioDevicesController, WithoutADefaultTheFirstOutputIsOpenedByItsOwnId) {
  DevicesFixture f({Device(DriverType::CA, "Line Out", 2u, false, 1)});
  f.controller->buildDeviceParam();
  ASSERT_TRUE(f.controller->getDeviceParam());
  EXPECT_EQ(0u, f.controller->getDeviceParam()->get());
  // Not the missing default's -1, which no device of the kind can open.
  auto* device = dynamic_cast<Vodove::DriverBridge::CA::DeviceCA*>(f.pool->GetDevice());
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(1, device->GetOutputDeviceIndex());
}

TEST(AudioDevicesController, BufferSizesAreTheSevenPowersOfTwoFrom256) {
  struct Case {
    bool openDevice;
    unsigned startIndex;
  } cases[] = {{true, 3}, {false, 0}};
  for (const Case& c : cases) {
    DevicesFixture f({});
    if (c.openDevice) f.controller->buildDeviceParam();
    f.controller->buildBufferSizeParam();
    const auto& sizes = f.controller->getBufferSizes();
    ASSERT_EQ(7u, sizes.size());
    int expected = 256;
    for (unsigned i = 0; i < sizes.size(); ++i, expected *= 2) {
      EXPECT_EQ(expected, sizes[i].size);
      EXPECT_EQ(String(std::to_string(expected)), sizes[i].label);
      EXPECT_EQ(sizes[i].label, f.controller->getBufferSizeParam()->getItemName(i));
    }
    EXPECT_EQ(c.startIndex, f.controller->getBufferSizeParam()->get()) << c.openDevice;
    EXPECT_EQ(c.startIndex, f.controller->getBufferSizeParam()->getDefault());
  }
}

TEST(AudioDevicesController, ApplyingStoresTheChoiceAndTellsTheDialog) {
  DevicesFixture f({Device(DriverType::CA, "Speakers", 2u, true, 2)});
  f.controller->buildDeviceParam();
  f.controller->buildBufferSizeParam();

  f.controller->getDeviceParam()->set(1);
  f.controller->applyOutputDevice();
  EXPECT_NE(nullptr, dynamic_cast<Vodove::DriverBridge::Null::DeviceNull*>(f.pool->GetDevice()));
  EXPECT_EQ(String("Null Output"), f.Stored());
  EXPECT_EQ(1u, f.deviceSignals);

  f.controller->getBufferSizeParam()->set(5);
  f.controller->applyBufferSize();
  EXPECT_EQ(8192u, f.engine->GetBufferSizeSetting().get());
  EXPECT_EQ(2u, f.engine->GetSecondBufferSetting().get());
  EXPECT_EQ(8192, f.StoredSize());
  EXPECT_EQ(1u, f.sizeSignals);
}

TEST(AudioDevicesController, AFirstSetUpStoresTheDefaultDeviceAnd2048) {
  DevicesFixture f({Device(DriverType::CA, "Line Out", 2u, false, 1), Device(DriverType::CA, "Speakers", 2u, true, 2)});
  f.controller->buildDeviceParam();
  f.controller->buildBufferSizeParam();
  f.controller->applyBufferSize();
  f.controller->applyOutputDevice();
  EXPECT_EQ(String("Speakers"), f.Stored());
  EXPECT_EQ(2048, f.StoredSize());
  EXPECT_EQ(2048u, f.engine->GetBufferSizeSetting().get());
  auto* device = dynamic_cast<Vodove::DriverBridge::CA::DeviceCA*>(f.pool->GetDevice());
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(2, device->GetOutputDeviceIndex());
}

TEST(AudioDevicesController, WithoutDevicesNothingIsOpenedOrStored) {
  DevicesFixture f({}, false);
  f.prefs->SetString(String("Audio Output Setting"), String("Old"));
  f.controller->buildDeviceParam();
  f.controller->buildBufferSizeParam();
  EXPECT_FALSE(f.controller->getDeviceParam());
  EXPECT_EQ(0u, f.controller->getBufferSizeParam()->get());
  f.controller->applyOutputDevice();
  f.controller->applyBufferSize();
  EXPECT_EQ(String("Old"), f.Stored());
  EXPECT_EQ(-1, f.StoredSize());
  EXPECT_EQ(0u, f.deviceSignals + f.sizeSignals);
  EXPECT_EQ(512u, f.engine->GetBufferSizeSetting().get());
  EXPECT_EQ(0u, f.controller->getDeviceBufferSize());
}

TEST(AudioDevicesController, TheChoiceIsFoundByNameAfterTheListChanged) {
  DevicesFixture f({Device(DriverType::CA, "Line Out", 2u, false, 1), Device(DriverType::CA, "USB", 2u, true, 2)});
  f.controller->buildDeviceParam();
  f.Replug({Device(DriverType::CA, "Line Out", 2u, true, 1)});
  // The null device moved from the third entry to the second.
  f.controller->getDeviceParam()->set(2);
  f.controller->applyOutputDevice();
  EXPECT_NE(nullptr, dynamic_cast<Vodove::DriverBridge::Null::DeviceNull*>(f.pool->GetDevice()));
  EXPECT_EQ(String("Null Output"), f.Stored());
  // The unplugged one opens nothing, and the stored name stays.
  f.controller->getDeviceParam()->set(1);
  f.controller->applyOutputDevice();
  EXPECT_NE(nullptr, dynamic_cast<Vodove::DriverBridge::Null::DeviceNull*>(f.pool->GetDevice()));
  EXPECT_EQ(String("Null Output"), f.Stored());
  EXPECT_EQ(1u, f.deviceSignals);
}

TEST(AudioDevicesController, OfTwoDevicesWithOneNameTheChosenOneOpens) {
  DevicesFixture f({Device(DriverType::CA, "Out", 2u, true, 3), Device(DriverType::CA, "Out", 2u, false, 5)});
  f.controller->buildDeviceParam();
  ASSERT_TRUE(f.controller->getDeviceParam());
  for (unsigned chosen : {1u, 0u}) {
    f.controller->getDeviceParam()->set(chosen);
    f.controller->applyOutputDevice();
    auto* device = dynamic_cast<Vodove::DriverBridge::CA::DeviceCA*>(f.pool->GetDevice());
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(chosen == 1u ? 5 : 3, device->GetOutputDeviceIndex()) << chosen;
  }
  EXPECT_EQ(Strings({"Out"}), std::vector<String>(1, f.Stored()));
}

// The line that tells the output names the device as it is: its "%2" and
// "%1" are no placeholders of the line.
TEST(AudioDevicesController, TheOutputLineNamesADeviceHoldingPlaceholdersAsItIs) {
  DevicesFixture f({Device(DriverType::None, "Out %2 %1", 2u, true, 4)});
  f.controller->buildDeviceParam();
  ASSERT_FALSE(f.controller->getLastOpenError().IsEmpty());
  EXPECT_EQ("Not playing: Out %2 %1 did not open (" + f.controller->getLastOpenError().StdString() + ")",
            f.controller->describeOutput().StdString());
}

TEST(AudioDevicesController, ADeviceThatFailsToOpenIsReportedNotStored) {
  DevicesFixture f({Device(DriverType::None, "Broken", 2u, true, 4)});
  EXPECT_EQ(String("No output device is open"), f.controller->describeOutput());
  f.controller->buildDeviceParam();
  EXPECT_EQ(Strings({"Broken"}), f.failed);
  EXPECT_FALSE(f.controller->getLastOpenError().IsEmpty());
  EXPECT_EQ(String("Not playing: Broken did not open (") + f.controller->getLastOpenError() + String(")"),
            f.controller->describeOutput());
  f.controller->applyOutputDevice();
  EXPECT_EQ(Strings({"Broken", "Broken"}), f.failed);
  EXPECT_EQ(String("(none)"), f.Stored());
  EXPECT_EQ(0u, f.deviceSignals);

  f.controller->getDeviceParam()->set(1);
  f.controller->applyOutputDevice();
  EXPECT_EQ(String("Null Output"), f.Stored());
  EXPECT_TRUE(f.controller->getLastOpenError().IsEmpty());
  EXPECT_EQ(String("Playing into the null device: nothing is heard"), f.controller->describeOutput());
}

}  // namespace
