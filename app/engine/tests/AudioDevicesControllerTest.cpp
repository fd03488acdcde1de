/*
 * Runs the audio device controller against a real device pool, engine and preferences file, with
 * only the list of platform devices made up by each test. A test usually builds the device and
 * buffer size parameters, sets a parameter to an index, applies it, and then looks at the outcome
 * from outside: the device the pool holds, the engine's buffer settings, the stored preferences
 * and the number of signals received. The parameters have to be built before they are set or
 * applied, because building makes them and opens the first device. Stored choices and failed
 * devices are put in place before the build, which takes them into account.
 */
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

// The id is what an opened DeviceCA later answers from GetOutputDeviceIndex, so tests give ids
// that differ from list positions. Outputs may be a checked_value without a value, which the list
// of outputs has to leave out just as it does a count of 0.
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
  // Passing false for audioDevices gives a pool without devices, not even the null one, and then
  // no device parameter is built.
  explicit DevicesFixture(std::vector<DeviceInfo> platform, bool audioDevices = true) : platform_(std::move(platform)) {
    char name[] = "/tmp/tavro-devices-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs the writable array above. The
    // variable is set before the ConfigFile is made, so that the preferences land in this folder
    // and not in the home of whoever runs the tests.
    home_ = mkdtemp(name);
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    prefs.reset(new Util::ConfigFile(String("com.tessaly.tavro.devicestest")));
    // The callback reads platform_ through this whenever the bridge asks for the list, which is
    // how Replug can change the devices later. It also ties the bridge to this object's address,
    // so a fixture must not be copied or moved.
    std::unique_ptr<Vodove::DriverBridge::DriverBridge> bridge(new Vodove::DriverBridge::DriverBridge(
        [this](std::vector<DeviceInfo>& out) { out.insert(out.end(), platform_.begin(), platform_.end()); }));
    pool.reset(new Vodove::DevicePool(nullptr, audioDevices, false, false, std::move(bridge)));
    bool ok = false;
    Vodove::Engine* out = nullptr;
    Vodove::DevicePool* enginePool = nullptr;
    Atomic::CommandPipeLow* ui = nullptr;
    Atomic::CommandPipeLow* diskUI = nullptr;
    engine.reset(new Vodove::Engine(2, ok, &out, &enginePool, &ui, &diskUI, nullptr, false, false, false));
    // The controller gets plain pointers; the fixture goes on owning the pool, the engine and the
    // preferences, and has to keep them for as long as the controller lives.
    controller.reset(new AudioEngine::AudioDevicesController(pool.get(), engine.get(), prefs.get()));
    // Connected before any parameter is built, so a device that fails to open during the build is
    // recorded too.
    controller->deviceChanged.connect([this]() { ++deviceSignals; });
    controller->bufferSizeChanged.connect([this]() { ++sizeSignals; });
    controller->deviceOpenFailed.connect([this](const String& n, const String&) { failed.push_back(n); });
  }
  // Members are normally destroyed after this body, which would be after the folder is removed, so
  // they are reset here by hand. The controller goes first because it points into the other three.
  ~DevicesFixture() {
    // The preferences write their file when they go: before the folder does.
    controller.reset();
    engine.reset();
    pool.reset();
    prefs.reset();
    std::system(("rm -rf '" + home_ + "'").c_str());
  }
  // Changes only what the pool lists. A device parameter built earlier keeps its old entries, and
  // the test of a changed list depends on that.
  void Replug(std::vector<DeviceInfo> platform) {
    platform_ = std::move(platform);
    pool->Refresh();
  }
  std::vector<String> Names() {
    std::vector<String> out;
    for (const DeviceInfo& d : controller->getOutputDevices()) out.push_back(d.name);
    return out;
  }
  // The fallback "(none)", like the -1 for the size below, tells a key that was never written from
  // one that holds a value.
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

// Mic has 0 outputs and the 0mq entry has no count, so both drop out. Speakers, fourth on the
// platform list, thus becomes index 1 of the three entries offered. Mic is marked as a default as
// well, but must not decide the starting index.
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

// The device sits at index 0 but has id 1, so the last check shows that it was opened by its id
// and not by its position.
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
    // With a device open the start is index 3, which is 256 * 2^3 = 2048; with none open it is
    // index 0, which is 256.
    unsigned startIndex;
  } cases[] = {{true, 3}, {false, 0}};
  for (const Case& c : cases) {
    // The platform list is empty, so the device opened in the first case is the null device.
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

  // Speakers is index 0, so index 1 is the null device that the bridge appended.
  f.controller->getDeviceParam()->set(1);
  f.controller->applyOutputDevice();
  EXPECT_NE(nullptr, dynamic_cast<Vodove::DriverBridge::Null::DeviceNull*>(f.pool->GetDevice()));
  EXPECT_EQ(String("Null Output"), f.Stored());
  EXPECT_EQ(1u, f.deviceSignals);

  // Index 5 is 256 * 2^5 = 8192, which must reach both the engine and the preferences.
  f.controller->getBufferSizeParam()->set(5);
  f.controller->applyBufferSize();
  EXPECT_EQ(8192u, f.engine->GetBufferSizeSetting().get());
  EXPECT_EQ(2u, f.engine->GetSecondBufferSetting().get());
  EXPECT_EQ(8192, f.StoredSize());
  EXPECT_EQ(1u, f.sizeSignals);
}

// Neither parameter is touched, so applying stores the values the build started them at: index 1
// for Speakers and index 3 for 2048. The size is applied before the device here and after it in
// the test above; both orders work.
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
  // A value is stored beforehand so that an apply that wrote anything would show as a change from
  // "Old".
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
  // The engine keeps its 512 although the parameter stands at index 0, which means 256: without an
  // open device the size is not passed on.
  EXPECT_EQ(512u, f.engine->GetBufferSizeSetting().get());
  EXPECT_EQ(0u, f.controller->getDeviceBufferSize());
}

TEST(AudioDevicesController, TheChoiceIsFoundByNameAfterTheListChanged) {
  DevicesFixture f({Device(DriverType::CA, "Line Out", 2u, false, 1), Device(DriverType::CA, "USB", 2u, true, 2)});
  f.controller->buildDeviceParam();
  f.Replug({Device(DriverType::CA, "Line Out", 2u, true, 1)});
  // The null device moved from the third entry to the second.
  f.controller->getDeviceParam()->set(2);
  // The parameter still lists Line Out, USB and Null Output, while the pool now has Line Out and
  // Null Output. Index 2 lies past the end of the new list, so the entry can only be found by its
  // name.
  f.controller->applyOutputDevice();
  EXPECT_NE(nullptr, dynamic_cast<Vodove::DriverBridge::Null::DeviceNull*>(f.pool->GetDevice()));
  EXPECT_EQ(String("Null Output"), f.Stored());
  // The unplugged one opens nothing, and the stored name stays.
  f.controller->getDeviceParam()->set(1);
  f.controller->applyOutputDevice();
  EXPECT_NE(nullptr, dynamic_cast<Vodove::DriverBridge::Null::DeviceNull*>(f.pool->GetDevice()));
  EXPECT_EQ(String("Null Output"), f.Stored());
  // Index 1 is USB in the parameter but the null device in the new list. Going by index would have
  // applied the null device a second time; the count staying at 1 shows that nothing was applied.
  EXPECT_EQ(1u, f.deviceSignals);
}

TEST(AudioDevicesController, OfTwoDevicesWithOneNameTheChosenOneOpens) {
  DevicesFixture f({Device(DriverType::CA, "Out", 2u, true, 3), Device(DriverType::CA, "Out", 2u, false, 5)});
  f.controller->buildDeviceParam();
  ASSERT_TRUE(f.controller->getDeviceParam());
  // The build opened the default, id 3 at index 0, so starting with index 1 makes each round
  // change the device. The name is the same for both, so the index has to settle which one opens.
  for (unsigned chosen : {1u, 0u}) {
    f.controller->getDeviceParam()->set(chosen);
    f.controller->applyOutputDevice();
    auto* device = dynamic_cast<Vodove::DriverBridge::CA::DeviceCA*>(f.pool->GetDevice());
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(chosen == 1u ? 5 : 3, device->GetOutputDeviceIndex()) << chosen;
  }
  // Both choices store the same text, since the preferences hold the name and not the id.
  EXPECT_EQ(Strings({"Out"}), std::vector<String>(1, f.Stored()));
}

// The line that tells the output names the device as it is: its "%2" and
// "%1" are no placeholders of the line.
TEST(AudioDevicesController, TheOutputLineNamesADeviceHoldingPlaceholdersAsItIs) {
  // A device of DriverType::None is listed like any other but fails to open, which brings up the
  // line that holds both a name and a reason.
  DevicesFixture f({Device(DriverType::None, "Out %2 %1", 2u, true, 4)});
  f.controller->buildDeviceParam();
  ASSERT_FALSE(f.controller->getLastOpenError().IsEmpty());
  // The reason is taken from the controller instead of being spelled out, so the test checks the
  // wording around it and the untouched name.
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
  // Applying tries the device again instead of remembering the failure, hence the second "Broken"
  // in the list. An attempt that fails writes no preference and sends no deviceChanged.
  f.controller->applyOutputDevice();
  EXPECT_EQ(Strings({"Broken", "Broken"}), f.failed);
  EXPECT_EQ(String("(none)"), f.Stored());
  EXPECT_EQ(0u, f.deviceSignals);

  // Index 1 is the null device. A successful open also clears the last error, so the readout no
  // longer speaks of Broken.
  f.controller->getDeviceParam()->set(1);
  f.controller->applyOutputDevice();
  EXPECT_EQ(String("Null Output"), f.Stored());
  EXPECT_TRUE(f.controller->getLastOpenError().IsEmpty());
  EXPECT_EQ(String("Playing into the null device: nothing is heard"), f.controller->describeOutput());
}

// A controller made at a rate change starts at the stored choice and opens
// it, not the default first; a device that failed in this run is passed
// over (by the build and by a restore) until the user applies it again, and
// the stored choice stays through the fallback. Passed over, it leaves
// playback on the null device, where the user was told it goes, and not on
// the default or any other device.
TEST(AudioDevicesController, ANewControllerOpensTheStoredChoiceAndPassesOverAFailedDevice) {
  struct Case {
    const char* stored;
    const char* failed;  // in this run, or null
    int opened;          // the open platform device's index, -1 the null device
  } cases[] = {
      {"Line Out", nullptr, 1},
      {"Null Output", nullptr, -1},
      {"Unplugged", nullptr, 2},
      {"Line Out", "Line Out", -1},
      {"Speakers", "Speakers", -1},
      {"Unplugged", "Line Out", -1},
      // Chosen after the failure: the choice plays.
      {"Speakers", "Line Out", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " stored" + (c.failed ? std::string(", ") + c.failed + " failed" : ""));
    DevicesFixture f({Device(DriverType::CA, "Line Out", 2u, false, 1), Device(DriverType::CA, "Speakers", 2u, true, 2)});
    f.prefs->SetString(String("Audio Output Setting"), String(c.stored));
    // Has to come before the build, which opens a device at once and would otherwise try the
    // failed one.
    if (c.failed) f.controller->setFailedDevice(String(c.failed), String("it stopped"));
    f.controller->buildDeviceParam();
    // The build has already settled on a device; the restore must come to the same one and not
    // bring the failed device back.
    f.controller->restoreStoredDevice();
    auto* ca = dynamic_cast<Vodove::DriverBridge::CA::DeviceCA*>(f.pool->GetDevice());
    const int opened = ca ? ca->GetOutputDeviceIndex() : -1;
    EXPECT_EQ(c.opened, opened);
    // The -1 above only means that no DeviceCA is open, which would also hold with no device at
    // all, so the null device is checked for by its type.
    if (c.opened < 0) {
      EXPECT_NE(nullptr, dynamic_cast<Vodove::DriverBridge::Null::DeviceNull*>(f.pool->GetDevice()));
    }
    const String shown = f.controller->getDeviceParam()->getItemName(f.controller->getDeviceParam()->get());
    EXPECT_EQ(f.controller->getOpenedDevice().name, shown) << "the list shows the open device";
    EXPECT_EQ(String(c.stored), f.Stored());
    // Passing a device over is not a failed attempt to open it, so no failure is signalled.
    EXPECT_TRUE(f.failed.empty());
    if (!c.failed) continue;
    // The readout names the device that failed, not the stored one: with "Unplugged" stored and
    // "Line Out" failed it tells of Line Out. When the stored choice plays, as with "Speakers"
    // stored, the failure is not mentioned.
    EXPECT_EQ(c.opened < 0 ? String("Playing into the null device: ") + String(c.failed) + String(" failed (it stopped)")
                           : String("Playing on ") + shown,
              f.controller->describeOutput());
    // Chosen again by the user: opened and no longer passed over.
    for (unsigned i = 0; i < 3; ++i)
      if (f.controller->getDeviceParam()->getItemName(i) == String(c.failed)) f.controller->getDeviceParam()->set(i);
    // Applying is what lifts the mark: the failed name becomes empty and the device opens, even if
    // it was passed over a moment ago.
    f.controller->applyOutputDevice();
    EXPECT_EQ(String(), f.controller->getFailedDeviceName());
    EXPECT_EQ(String(c.failed), f.controller->getOpenedDevice().name);
  }
}

// The open device failing: the null device takes its place, the list and
// the readout say so, the stored choice stays, and a controller told of the
// failure passes the device over.
TEST(AudioDevicesController, AFailedDeviceFallsBackToTheNullDevice) {
  DevicesFixture f({Device(DriverType::CA, "Line Out", 2u, false, 1), Device(DriverType::CA, "Speakers", 2u, true, 2)});
  f.prefs->SetString(String("Audio Output Setting"), String("Line Out"));
  f.controller->buildDeviceParam();
  ASSERT_EQ(String("Line Out"), f.controller->getOpenedDevice().name);
  f.controller->fallBackToNullDevice(String("it went away"));
  EXPECT_NE(nullptr, dynamic_cast<Vodove::DriverBridge::Null::DeviceNull*>(f.pool->GetDevice()));
  EXPECT_EQ(String("Null Output"), f.controller->getDeviceParam()->getItemName(f.controller->getDeviceParam()->get()));
  EXPECT_EQ(String("Playing into the null device: Line Out failed (it went away)"), f.controller->describeOutput());
  EXPECT_EQ(String("Line Out"), f.Stored());
  // The build sends no deviceChanged, so this one signal comes from the fallback.
  EXPECT_EQ(1u, f.deviceSignals);
  EXPECT_EQ(String("Line Out"), f.controller->getFailedDeviceName());
  // Line Out is still plugged in and still the stored choice. The failure that the fallback
  // recorded is what keeps the restore from opening it again.
  f.controller->restoreStoredDevice();
  EXPECT_NE(nullptr, dynamic_cast<Vodove::DriverBridge::Null::DeviceNull*>(f.pool->GetDevice()));
}

}  // namespace
