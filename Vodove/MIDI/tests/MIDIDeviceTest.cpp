/*
 * Runs MIDIDevice against the in-memory backend, so no MIDI hardware is needed. Each test installs
 * the fake, declares a device on it, then feeds messages to an input or inspects what an output
 * wrote. The fake has to be declared before the MIDIDevice: locals are destroyed in reverse order,
 * and the device's destructor closes its stream through the backend installed at that moment.
 */
#include <gtest/gtest.h>

#include "Vodove/MIDI/FakeMIDIBackend.h"
#include "Vodove/MIDI/MIDIDevice.h"

namespace {

using Vodove::FakeMIDIBackend;
using Vodove::MIDIDevice;
using Vodove::MIDIEvent;
using Vodove::ScopedFakeMIDI;

TEST(MIDIDevice, OpenAndCloseFollowTheStream) {
  ScopedFakeMIDI midi;
  int in = midi.backend.AddInput("Keys");
  int broken = midi.backend.AddInput("Broken");
  midi.backend.devices[size_t(broken)].failOpen = true;
  {
    MIDIDevice device(true, in);
    EXPECT_FALSE(device.IsOpen());
    EXPECT_TRUE(device.Open());
    EXPECT_TRUE(device.IsOpen());
    EXPECT_FALSE(device.Open()) << "a second open of an open stream";
    EXPECT_EQ(1, midi.backend.devices[size_t(in)].openCount);
    device.Close();
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(0, midi.backend.devices[size_t(in)].openCount);
    // Reopened and left open on purpose, so that leaving this scope makes the destructor do the
    // closing.
    EXPECT_TRUE(device.Open());
  }
  EXPECT_EQ(0, midi.backend.devices[size_t(in)].openCount) << "the destructor closes an open stream";

  MIDIDevice failing(true, broken);
  EXPECT_FALSE(failing.Open());
  EXPECT_FALSE(failing.IsOpen());
}

TEST(MIDIDevice, ReadDecodesMessagesAndTracksHeldNotes) {
  ScopedFakeMIDI midi;
  int in = midi.backend.AddInput("Keys");
  MIDIDevice device(true, in);
  ASSERT_TRUE(device.Open());
  struct Case {
    uint8_t status, data1, data2;
    uint8_t wantChannel, wantStatus;
  };
  // The order matters, since 60 and 64 must be on before they are cleared. Both are cleared from
  // another channel than the one that set them (3 then 0, and 0 then 15), which shows that held
  // notes are kept by number alone.
  const Case cases[] = {
      {0x93, 60, 100, 3, 0x90},  // note on, channel 3
      {0x90, 64, 1, 0, 0x90},
      {0x8F, 64, 0, 15, 0x80},   // note off clears 64
      {0x90, 60, 0, 0, 0x90},    // note on with velocity 0 clears 60
      {0xB2, 7, 127, 2, 0xB0},
      {0x90, 127, 5, 0, 0x90},
  };
  for (const Case& c : cases) midi.backend.Feed(in, c.status, c.data1, c.data2);
  // Starts with three stale entries to show that Read replaces the contents instead of appending.
  std::vector<MIDIEvent> events(3);
  device.Read(events, 1);
  ASSERT_EQ(std::size(cases), events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].wantChannel, events[i].channel);
    EXPECT_EQ(cases[i].wantStatus, events[i].status);
    EXPECT_EQ(cases[i].data1, events[i].data1);
    EXPECT_EQ(cases[i].data2, events[i].data2);
    EXPECT_EQ(0, events[i].flags);
    EXPECT_EQ(0.0, events[i].time);
  }
  EXPECT_FALSE(device.IsNoteOn(60));
  EXPECT_FALSE(device.IsNoteOn(64));
  EXPECT_TRUE(device.IsNoteOn(127)) << "the second word of the note state";
  EXPECT_FALSE(device.IsNoteOn(128));
}

TEST(MIDIDevice, ConsumersEachReceiveEveryBatchOnce) {
  ScopedFakeMIDI midi;
  int in = midi.backend.AddInput("Keys");
  MIDIDevice device(true, in);
  ASSERT_TRUE(device.Open());
  std::vector<MIDIEvent> a, b;

  midi.backend.Feed(in, 0x90, 1, 1);
  device.Read(a, 0xA);  // starts batch 1
  // Fed after batch 1 was taken from the stream, so it waits for batch 2 even though B has not
  // read yet.
  midi.backend.Feed(in, 0x90, 2, 1);
  device.Read(b, 0xB);  // joins batch 1
  ASSERT_EQ(1u, a.size());
  ASSERT_EQ(1u, b.size());
  EXPECT_EQ(1, b[0].data1) << "the second consumer gets the same batch";

  device.Read(a, 0xA);  // back again: batch 2
  ASSERT_EQ(1u, a.size());
  EXPECT_EQ(2, a[0].data1);
  // A's return cleared the list of served keys, so B counts as new again and joins batch 2.
  device.Read(b, 0xB);
  ASSERT_EQ(1u, b.size());
  EXPECT_EQ(2, b[0].data1);

  midi.backend.Feed(in, 0x90, 3, 1);
  device.Read(a, 0xA);
  midi.backend.Feed(in, 0x90, 4, 1);
  device.Read(a, 0xA);  // twice in a row starts a new batch
  ASSERT_EQ(1u, a.size());
  EXPECT_EQ(4, a[0].data1);
  device.Read(b, 0xB);
  ASSERT_EQ(1u, b.size());
  EXPECT_EQ(4, b[0].data1) << "batch 3 went past consumer B";
}

TEST(MIDIDevice, ReadTakesAtMostOneBatchAndFlushDiscards) {
  ScopedFakeMIDI midi;
  int in = midi.backend.AddInput("Keys");
  MIDIDevice device(true, in);
  std::vector<MIDIEvent> events;
  // Read returns before it reaches the backend while the device is closed, so this event stays
  // pending and is counted below.
  midi.backend.Feed(in, 0x90, 1, 1);
  device.Read(events, 1);
  EXPECT_TRUE(events.empty()) << "a closed input reads nothing";
  ASSERT_TRUE(device.Open());
  // Together with the earlier event 1501 are waiting: the first read takes 1024 and the second the
  // other 477.
  for (int i = 0; i < 1500; ++i) midi.backend.Feed(in, 0xB0, uint8_t(i & 0x7F), 0);
  device.Read(events, 1);
  EXPECT_EQ(1024u, events.size());
  device.Read(events, 1);
  EXPECT_EQ(1501u - 1024u, events.size()) << "with the event fed while closed";
  for (int i = 0; i < 5; ++i) midi.backend.Feed(in, 0xB0, 1, 0);
  device.Flush();
  // Key 2 has not been served yet, so it would be handed the old batch of 477 events if Flush had
  // kept it.
  device.Read(events, 2);
  EXPECT_TRUE(events.empty());
}

TEST(MIDIDevice, WritePacksRoundsAndChunks) {
  ScopedFakeMIDI midi;
  int out = midi.backend.AddOutput("Synth");
  MIDIDevice device(false, out);
  ASSERT_TRUE(device.Open());
  // Six more than one chunk holds, so Write has to split the list into 1024 and 6.
  std::vector<MIDIEvent> events(1030);
  for (size_t i = 0; i < events.size(); ++i) {
    events[i].channel = 5;
    events[i].status = 0x90;
    events[i].data1 = 60;
    events[i].data2 = 99;
    events[i].time = double(i);
  }
  events[0].time = 2.5;
  events[1].time = -2.5;
  events[2].time = 2.49;
  device.Write(events);
  const auto& written = midi.backend.devices[size_t(out)].written;
  ASSERT_EQ(events.size(), written.size());
  // The channel goes into the low four bits of the status byte, which gives 0x633C95 in all.
  EXPECT_EQ(0x95 | 60 << 8 | 99 << 16, written[0].message);
  EXPECT_EQ(3, written[0].timestamp) << "halves away from zero";
  EXPECT_EQ(-3, written[1].timestamp);
  EXPECT_EQ(2, written[2].timestamp);
  // The last event is the sixth of the second chunk, so its time shows that the chunk's start
  // offset is added.
  EXPECT_EQ(1029, written[1029].timestamp);
  EXPECT_EQ((std::vector<int>{1024, 6}), midi.backend.devices[size_t(out)].writeSizes);
}

}  // namespace
