/*
 * Checks a byte queue that is filled and drained in whole audio frames. Frames carry numbers, so
 * lost, repeated or reordered ones show up in the values read back. The tests follow the read and
 * write positions and the capacity to tell when the queue moves its content to the front and when
 * it grows.
 */
#include <cstdint>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/FrameFIFO.h"

namespace {
// Frames of 2 channels of 4-byte samples, numbered from `first`.
std::vector<uint32_t> Frames(uint32_t first, unsigned count) {
  std::vector<uint32_t> v(count * 2);
  for (unsigned i = 0; i < count; ++i) {
    // Frame 3 becomes the pair 30, 31, so a swap of channels shows as well as a wrong frame.
    v[2 * i] = (first + i) * 10;
    v[2 * i + 1] = (first + i) * 10 + 1;
  }
  return v;
}
}  // namespace

TEST(FrameFIFOTest, CompactsThenDoublesAndKeepsFrameOrder) {
  Util::FrameFIFO fifo(2, 4, 4);
  // 4 frames of 2 channels at 4 bytes make 32 bytes.
  EXPECT_EQ(fifo.GetCapacityBytes(), 32u);
  fifo.Write(Frames(0, 3).data(), 3);
  std::vector<uint32_t> out(16);
  EXPECT_EQ(fifo.Read(out.data(), 2), 2u);
  EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + 4), Frames(0, 2));
  EXPECT_EQ(fifo.GetAvailableFrames(), 1u);

  fifo.Write(Frames(3, 3).data(), 3);  // compacts; 4 frames fit exactly
  EXPECT_EQ(fifo.GetCapacityBytes(), 32u);
  EXPECT_EQ(fifo.GetReadPosition(), 0u);
  EXPECT_EQ(fifo.GetAvailableFrames(), 4u);

  // The queue is full; a fifth frame needs 40 bytes, so the capacity doubles to 64.
  fifo.Write(Frames(6, 1).data(), 1);  // grows
  EXPECT_EQ(fifo.GetCapacityBytes(), 64u);
  EXPECT_EQ(fifo.Read(out.data(), 100), 5u);
  std::vector<uint32_t> want = Frames(2, 5);
  EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + 10), want);
}

TEST(FrameFIFOTest, WriteEndingAtTheBufferEndCompacts) {
  Util::FrameFIFO fifo(2, 4, 4);
  fifo.Write(Frames(0, 1).data(), 1);
  std::vector<uint32_t> out(8);
  fifo.Read(out.data(), 1);
  fifo.Write(Frames(1, 3).data(), 3);  // would end at byte 32: takes the compaction path
  EXPECT_EQ(fifo.GetReadPosition(), 0u);
  // Three frames of 8 bytes, now starting at 0.
  EXPECT_EQ(fifo.GetWritePosition(), 24u);
  EXPECT_EQ(fifo.GetCapacityBytes(), 32u);
}

TEST(FrameFIFOTest, EmptyReadsClearAndZeroCapacity) {
  Util::FrameFIFO fifo(2, 4, 4);
  std::vector<uint32_t> out(8, 7);
  EXPECT_EQ(fifo.Read(out.data(), 4), 0u);
  fifo.Write(Frames(0, 2).data(), 2);
  EXPECT_EQ(fifo.Read(out.data(), 0), 0u);
  EXPECT_EQ(out[0], 7u);
  EXPECT_EQ(fifo.GetAvailableFrames(), 2u);
  fifo.Clear();
  EXPECT_EQ(fifo.GetAvailableFrames(), 0u);
  fifo.Write(Frames(5, 1).data(), 1);
  EXPECT_EQ(fifo.GetReadPosition(), 0u);
  EXPECT_EQ(fifo.GetWritePosition(), 8u);

  // Doubling alone could never leave a capacity of 0, yet the write must find room for its 24
  // bytes.
  Util::FrameFIFO none(2, 4, 0);
  none.Write(Frames(0, 3).data(), 3);
  EXPECT_GE(none.GetCapacityBytes(), 24u);
  EXPECT_EQ(none.Read(out.data(), 8), 3u);
  EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + 6), Frames(0, 3));

  // Without channels a frame has no bytes, so nothing becomes available.
  Util::FrameFIFO noChannels(0, 4, 16);
  noChannels.Write(out.data(), 2);
  EXPECT_EQ(noChannels.GetAvailableFrames(), 0u);
}

TEST(FrameFIFOTest, SteadyStreamSettlesOnOneCapacity) {
  Util::FrameFIFO fifo(2, 4, 8);
  std::vector<uint32_t> out(64);
  uint32_t next = 0, expect = 0;
  unsigned settled = 0;
  for (int round = 0; round < 200; ++round) {
    fifo.Write(Frames(next, 5).data(), 5);
    next += 5;
    const unsigned n = fifo.Read(out.data(), 5);
    for (unsigned i = 0; i < n; ++i, ++expect) ASSERT_EQ(out[2 * i], expect * 10) << round;
    // By round 10 the capacity must have settled; any later growth fails the final check.
    if (round == 10) settled = fifo.GetCapacityBytes();
  }
  EXPECT_EQ(fifo.GetCapacityBytes(), settled);
}
