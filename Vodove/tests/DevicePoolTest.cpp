/*
 * Checks how the device list is put together, how a device is made from its type, and how the pool
 * replaces devices and opens MIDI ports. Platform devices come from a list handed to FakeBridge,
 * and the MIDI ports from a scripted backend whose counters show what was opened and released. The
 * pool is driven through its public calls, with FakeOwner standing in for the party that must stop
 * before a device is swapped. Devices belong to the pool, so a pointer from GetDevice holds until
 * the next CreateDevice or DestroyDevice.
 */
#include <gtest/gtest.h>

#include "Vodove/DevicePool.h"
#include "Vodove/MIDI/FakeMIDIBackend.h"
#include "Vodove/NullDevice.h"

namespace {

using Vodove::DevicePool;
using Vodove::DriverBridge::DeviceInfo;
using Vodove::DriverBridge::DriverBridge;
using Vodove::DriverBridge::DriverType;

// A count passed as checked_value<unsigned>() stands for an unknown number of channels, which is
// not the same as 0. The type is CA whatever the arguments.
DeviceInfo Entry(const char* name, checked_value<unsigned> in, checked_value<unsigned> out, bool isDefault,
                 int32_t id) {
  DeviceInfo d;
  d.driverType = DriverType::CA;
  d.name = name;
  d.inputChannels = in;
  d.outputChannels = out;
  d.isDefault = isDefault;
  d.deviceID = id;
  return d;
}

// The lambda keeps its own copy of the entries, so the bridge can enumerate again after the
// argument is gone. It appends to the list it is given and does not clear it.
std::unique_ptr<DriverBridge> FakeBridge(std::vector<DeviceInfo> platform) {
  return std::unique_ptr<DriverBridge>(
      new DriverBridge([platform](std::vector<DeviceInfo>& list) { list.insert(list.end(), platform.begin(), platform.end()); }));
}

// Stop takes effect at once: IsStopped answers true as soon as it returns. Set stopped to false
// first when a test has to see whether the pool stops its owner.
struct FakeOwner : Vodove::DevicePoolOwner {
  bool stopped = true;
  int stops = 0;
  bool IsStopped() override { return stopped; }
  void Stop() override {
    ++stops;
    stopped = true;
  }
};

TEST(DriverBridge, DefaultDescriptorAndListContents) {
  DeviceInfo empty;
  EXPECT_EQ(DriverType::None, empty.driverType);
  // The numbers are pinned beside the names (None 6, Null 3, the socket device 4), so reordering
  // the enumerators fails here.
  EXPECT_EQ(6, int(empty.driverType));
  EXPECT_EQ(0u, empty.name.Length());
  EXPECT_FALSE(empty.inputChannels.valid());
  EXPECT_FALSE(empty.outputChannels.valid());
  EXPECT_FALSE(empty.isDefault);
  EXPECT_EQ(-1, empty.deviceID);

  auto bridge = FakeBridge({});
  bridge->Enumerate(false);
  ASSERT_EQ(1u, bridge->GetDeviceList().size()) << "without platform devices only the null device";
  const DeviceInfo& null = bridge->GetDeviceList()[0];
  EXPECT_EQ(DriverType::Null, null.driverType);
  EXPECT_EQ(3, int(null.driverType));
  EXPECT_STREQ("Null Output", null.name.CStr());
  EXPECT_EQ(checked_value<unsigned>(2u), null.outputChannels);
  EXPECT_EQ(checked_value<unsigned>(0u), null.inputChannels);
  EXPECT_TRUE(null.isDefault);

  // A second enumeration starts the list afresh: two entries are expected, the null device and the
  // socket device, where appending to the first result would give three.
  bridge->Enumerate(true);
  ASSERT_EQ(2u, bridge->GetDeviceList().size());
  const DeviceInfo& socket = bridge->GetDeviceList()[1];
  EXPECT_EQ(4, int(socket.driverType));
  EXPECT_STREQ("Send via 0mq", socket.name.CStr());
  EXPECT_EQ(checked_value<unsigned>(0u), socket.inputChannels);
  // The output count is unknown, while the input count is a known 0. The default lookup treats an
  // unknown count as no output.
  EXPECT_FALSE(socket.outputChannels.valid());
  EXPECT_TRUE(socket.isDefault);
  EXPECT_EQ(0, socket.deviceID);

  auto withCard = FakeBridge({Entry("Card", 2u, 2u, true, 5)});
  withCard->Enumerate(false);
  ASSERT_EQ(2u, withCard->GetDeviceList().size());
  EXPECT_STREQ("Card", withCard->GetDeviceList()[0].name.CStr());
  EXPECT_FALSE(withCard->GetDeviceList()[1].isDefault) << "the null device is default only without a platform output";
}

TEST(DriverBridge, CreateDeviceByType) {
  auto bridge = FakeBridge({});
  // 3 and 4 are left out because they name the null and the socket device; 6 is None. A number
  // without a device gives a null pointer, not an exception.
  for (int type : {0, 1, 5, 6, 7, -1}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(nullptr, bridge->CreateDevice(DriverType(type), 0, 0));
  }
  auto null = bridge->CreateDevice(DriverType::Null, checked_value<int>(), 0);
  ASSERT_NE(nullptr, null);
  EXPECT_EQ(Vodove::DriverBridge::DeviceState::Closed, null->GetState());
  using Vodove::DriverBridge::Null::DeviceNull;
  using Vodove::DriverBridge::Null::Pacing;
  // For the null device the output number selects the pacing, and a missing number means the same
  // as 0.
  struct Case {
    checked_value<int> out;
    Pacing pacing;
  } cases[] = {{checked_value<int>(), Pacing::Timed}, {0, Pacing::Timed}, {1, Pacing::FreeRunning}, {2, Pacing::Manual}};
  for (const Case& c : cases) {
    auto d = bridge->CreateDevice(DriverType::Null, checked_value<int>(), c.out);
    // This must be an ASSERT: the static_cast on the next line relies on the type having been
    // proven here.
    ASSERT_NE(nullptr, dynamic_cast<DeviceNull*>(d.get()));
    EXPECT_EQ(c.pacing, static_cast<DeviceNull*>(d.get())->GetPacing());
  }
  // Creating a platform device without any device number succeeds; the object merely starts out
  // Closed.
  auto platform = bridge->CreateDevice(DriverType::CA, checked_value<int>(), checked_value<int>());
  ASSERT_NE(nullptr, platform);
  EXPECT_EQ(Vodove::DriverBridge::DeviceState::Closed, platform->GetState());
}

TEST(DevicePool, WithoutAudioDevicesEverythingAudioIsInert) {
  FakeOwner owner;
  // A running owner makes an unwanted Stop visible. The count stays 0 below, so CreateDevice gives
  // up before it touches the owner.
  owner.stopped = false;
  DevicePool pool(&owner, false, false, false, FakeBridge({Entry("Card", 2u, 2u, true, 1)}));
  EXPECT_EQ(nullptr, pool.GetBridge());
  pool.Refresh();
  // Three blank entries go in, so an empty list afterwards proves that GetDevices clears it even
  // without a bridge.
  std::vector<DeviceInfo> list(3);
  pool.GetDevices(list);
  EXPECT_TRUE(list.empty());
  pool.CreateDevice(DriverType::Null, 0, 0);
  EXPECT_EQ(nullptr, pool.GetDevice());
  EXPECT_EQ(0, owner.stops);
  pool.DestroyDevice();
  // With audio off the lookups leave the argument alone. With audio on, a lookup that finds
  // nothing overwrites it with a None descriptor, as the next test shows.
  DeviceInfo mine = Entry("Mine", 1u, 1u, false, 42);
  pool.GetDefaultOutputDevice(mine);
  pool.GetDefaultInputDevice(mine);
  EXPECT_EQ(42, mine.deviceID) << "left as it was";
}

// A default must be marked as such and have a known, nonzero channel count in the wanted
// direction; the first match wins. In the second case A is not marked and B has no inputs, so the
// input is C (3), while B (2) is already good for output. In the last case the card's outputs keep
// the null device from being default, the card itself is not marked, and the socket device's count
// is unknown, so None remains.
TEST(DevicePool, DefaultDevices) {
  struct Case {
    const char* what;
    std::vector<DeviceInfo> platform;
    bool socket;
    int32_t wantInput;   // deviceID, -1 for a None descriptor
    int32_t wantOutput;
    // The type is needed beside the number, because the null and the socket device both carry
    // deviceID 0.
    DriverType wantOutputType;
  };
  const Case cases[] = {
      {"no platform device: null output, no input", {}, true, -1, 0, DriverType::Null},
      {"first default with channels",
       {Entry("A", 2u, 0u, false, 1), Entry("B", 0u, 2u, true, 2), Entry("C", 2u, 2u, true, 3)},
       false, 3, 2, DriverType::CA},
      {"unknown output count is never default", {Entry("A", 2u, checked_value<unsigned>(), true, 1)}, true, 1, 0,
       DriverType::Null},
      {"platform output, none marked default", {Entry("A", 2u, 2u, false, 1)}, true, -1, -1, DriverType::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DevicePool pool(nullptr, true, false, c.socket, FakeBridge(c.platform));
    // The stale number 99 shows whether a lookup without a result really resets the descriptor to
    // -1.
    DeviceInfo in = Entry("stale", 1u, 1u, true, 99), out = in;
    pool.GetDefaultInputDevice(in);
    pool.GetDefaultOutputDevice(out);
    EXPECT_EQ(c.wantInput, in.deviceID);
    if (c.wantInput < 0) { EXPECT_EQ(DriverType::None, in.driverType); }
    EXPECT_EQ(c.wantOutput, out.deviceID);
    EXPECT_EQ(c.wantOutputType, out.driverType);
    std::vector<DeviceInfo> list;
    pool.GetDevices(list);
    // The null device adds one entry and the socket device one more if asked for: three cards
    // without the socket give 4, one card with it gives 3.
    EXPECT_EQ(c.platform.size() + 1 + (c.socket ? 1 : 0), list.size());
  }
}

TEST(DevicePool, CreateDeviceStopsTheOwnerAndReplacesTheDevice) {
  FakeOwner owner;
  DevicePool pool(&owner, true, false, false, FakeBridge({}));
  pool.CreateDevice(DriverType::Null, checked_value<int>(), Vodove::DriverBridge::Null::NullManualID);
  // The pool deletes this device in the next CreateDevice, so first must not be used after that
  // call.
  auto* first = pool.GetDevice();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(0, owner.stops) << "a stopped owner is left alone";

  String error;
  ASSERT_EQ(0, first->Open(nullptr, nullptr, 44100, {}, {}, {}, {0, 1}, 512u, 2u, 2u, error));
  ASSERT_EQ(0u, first->Start());
  // The device is running and the owner now says so too, which makes the next call go through the
  // whole replacement: stop the owner once, drop the old device, make a new one.
  owner.stopped = false;
  pool.CreateDevice(DriverType::Null, checked_value<int>(), 0);
  EXPECT_EQ(1, owner.stops);
  ASSERT_NE(nullptr, pool.GetDevice());
  EXPECT_EQ(Vodove::DriverBridge::DeviceState::Closed, pool.GetDevice()->GetState());

  pool.CreateDevice(DriverType::None, 0, 0);
  EXPECT_EQ(nullptr, pool.GetDevice()) << "an unknown type leaves no device in use";
  pool.CreateDevice(DriverType::Null, 0, 0);
  pool.DestroyDevice();
  EXPECT_EQ(nullptr, pool.GetDevice());
}

// The pool numbers inputs and outputs separately and skips devices without information. Backend
// devices 0, 2 and 4 become inputs 0, 1 and 2; devices 1 and 2 become outputs 0 and 1.
TEST(DevicePool, MIDIListsAndOpening) {
  Vodove::ScopedFakeMIDI midi;
  auto& b = midi.backend;
  b.AddInput("Keys");                       // 0
  b.AddOutput("Synth");                     // 1
  b.devices.push_back({});                  // 2: input and output, no name
  b.devices.back().hasName = false;
  b.devices.back().input = b.devices.back().output = true;
  b.devices.push_back({});                  // 3: no information
  b.devices.back().present = false;
  // Marked as an input on purpose: without the missing information it would be listed.
  b.devices.back().input = true;
  b.AddInput("");                           // 4: an empty name
  b.devices.back().failOpen = true;
  {
    DevicePool pool(nullptr, false, true, false);
    EXPECT_EQ(1, b.initializeCount);
    ASSERT_EQ(3u, pool.GetNumMIDIInputs());
    EXPECT_STREQ("Keys", pool.GetMIDIInputName(0).CStr());
    EXPECT_STREQ("Unnamed MIDI Device", pool.GetMIDIInputName(1).CStr());
    EXPECT_STREQ("Unnamed MIDI Device", pool.GetMIDIInputName(2).CStr());
    ASSERT_EQ(2u, pool.GetNumMIDIOutputs());
    EXPECT_STREQ("Synth", pool.GetMIDIOutputName(0).CStr());
    EXPECT_STREQ("Unnamed MIDI Device", pool.GetMIDIOutputName(1).CStr());
    EXPECT_EQ(0u, pool.GetMIDIInputName(3).Length()) << "out of range reads nothing";
    EXPECT_EQ(0u, pool.GetMIDIOutputName(7).Length());
    // Input 1 of the pool is device 2 of the backend, so the two numberings must not be mixed.
    EXPECT_EQ(2, pool.GetMIDIInput(1)->GetDeviceNumber());
    EXPECT_EQ(nullptr, pool.GetMIDIInput(3));

    EXPECT_FALSE(pool.SetMIDIInputOpen(3, true));
    EXPECT_FALSE(pool.IsMIDIInputOpen(3));
    EXPECT_TRUE(pool.SetMIDIInputOpen(0, false)) << "already closed";
    EXPECT_TRUE(pool.SetMIDIInputOpen(0, true));
    EXPECT_TRUE(pool.IsMIDIInputOpen(0));
    EXPECT_TRUE(pool.SetMIDIInputOpen(0, true));
    // openCount falls back to 0 on closing, so it tells how many streams are open now, not how
    // often one was opened.
    EXPECT_EQ(1, b.devices[0].openCount) << "an open input is not opened again";
    EXPECT_FALSE(pool.SetMIDIInputOpen(2, true)) << "the failing device";
    EXPECT_FALSE(pool.IsMIDIInputOpen(2));
    EXPECT_TRUE(pool.SetMIDIOutputOpen(1, true));
    EXPECT_TRUE(pool.IsMIDIOutputOpen(1));
    // Input 1 and output 1 share this backend device; the count of 1 shows that opening the output
    // left the input closed.
    EXPECT_EQ(1, b.devices[2].openCount);
    EXPECT_TRUE(pool.SetMIDIOutputOpen(1, false));
    EXPECT_EQ(0, b.devices[2].openCount);
    // Left open on purpose, as is input 0, so that Refresh has streams to release.
    EXPECT_TRUE(pool.SetMIDIOutputOpen(0, true));

    pool.Refresh();
    EXPECT_EQ(0, b.devices[0].openCount) << "a refresh releases the old devices";
    EXPECT_EQ(3u, pool.GetNumMIDIInputs());
    EXPECT_TRUE(pool.SetMIDIInputOpen(0, true));
  }
  EXPECT_EQ(0, b.devices[0].openCount) << "the pool closes its streams";
  EXPECT_EQ(0, b.devices[1].openCount);
  // One terminate for the pool's whole life, the Refresh in between included.
  EXPECT_EQ(1, b.terminateCount);
}

}  // namespace
