#include "Vodove/DiskClipReader.h"

#include <gtest/gtest.h>

#include <memory>

#include "Vodove/Clip.h"
#include "Vodove/DiskWriter.h"
#include "Vodove/tests/ClipTestSupport.h"

namespace {

using Vodove::ClipRingHolder;
using Vodove::DiskClipReader;
using Vodove::ReadAheadBlock;

constexpr uint64_t kBlock = ReadAheadBlock::kFrames;

// The engine's side of a stream: its state words and the ring's consumer.
struct StreamFixture : ::testing::Test {
  ClipTest::Scratch scratch;
  std::atomic<unsigned long long> position{0};
  std::atomic<unsigned long long> loop[2] = {{1}, {0}};
  std::atomic<uint8_t> both{0};
  std::shared_ptr<Vodove::Clip> clip;
  std::unique_ptr<DiskClipReader> stream;

  void Make(uint64_t frames, uint64_t timeline) {
    ASSERT_TRUE(ClipTest::WriteWav(scratch.Path("c.wav"), 1, frames, ClipTest::FrameValue));
    Vodove::ClipOpenInfo info;
    info.clipId = 3;
    info.hasClipId = 1;
    info.tempFolder = ClipTest::Folder(scratch);
    info.sourcePath = ClipTest::File(scratch, "c.wav");
    info.fileKind = 2;
    info.fileKindValid = 1;
    clip = std::make_shared<Vodove::Clip>(info);
    ASSERT_EQ(clip->getNumChannels(), 1u);
    clip->setPosition(timeline);
    stream.reset(new DiskClipReader(clip, &position, loop, &both));
  }
  Vodove::BufferRing<ReadAheadBlock>& Ring() { return *stream->getRing()->ring; }
  // Filled entries as clip-relative {start, end}, oldest first; empty ones as {1, 0}.
  std::vector<std::pair<uint64_t, uint64_t>> Filled() {
    std::vector<std::pair<uint64_t, uint64_t>> out;
    auto& ring = Ring();
    for (uint32_t i = ring.getReadIndex(); i != ring.getWriteIndex(); i = ring.nextOf(i))
      out.push_back({ring.at(i).start, ring.at(i).end});
    return out;
  }
  // Every filled block holds the clip's own frames.
  void ExpectContents() {
    auto& ring = Ring();
    for (uint32_t i = ring.getReadIndex(); i != ring.getWriteIndex(); i = ring.nextOf(i)) {
      const ReadAheadBlock& b = ring.at(i);
      if (b.start > b.end) continue;
      EXPECT_EQ(b.samples[0], float(b.start));
      EXPECT_EQ(b.samples[size_t(b.end - b.start)], float(b.end));
    }
  }
};

using Blocks = std::vector<std::pair<uint64_t, uint64_t>>;
const std::pair<uint64_t, uint64_t> kEmpty{1, 0};

TEST_F(StreamFixture, ReadsAheadInBlocksAndSkipsWhatIsBuffered) {
  Make(1000000, 0);
  position = 100;
  stream->refill();
  EXPECT_EQ(Filled(), (Blocks{{100, 100 + kBlock - 1},
                              {100 + kBlock, 100 + 2 * kBlock - 1},
                              {100 + 2 * kBlock, 100 + 3 * kBlock - 1},
                              {100 + 3 * kBlock, 100 + 4 * kBlock - 1},
                              {100 + 4 * kBlock, 999999},
                              kEmpty}));
  ExpectContents();
  // The consumer takes two blocks; the next pass reads nothing it has.
  Ring().release();
  Ring().release();
  position = 100 + 2 * kBlock;
  stream->refill();
  const Blocks b = Filled();
  ASSERT_EQ(b.size(), 6u);
  EXPECT_EQ(b[0].first, 100 + 2 * kBlock);
  EXPECT_EQ(b[3], kEmpty);
  EXPECT_EQ(b[4], kEmpty);
}

TEST_F(StreamFixture, EmptyClipOnlyGetsEmptyEntries) {
  Make(0, 0);
  ASSERT_TRUE(stream);
  for (int pass = 0; pass < 2; ++pass) {
    stream->refill();
    EXPECT_EQ(Filled(), Blocks(6, kEmpty));
    Ring().releaseAll();
  }
  EXPECT_EQ(stream->getFramesRead(), 0u);
}

TEST_F(StreamFixture, PrefetchesAClipThatStartsSoon) {
  struct Case {
    uint64_t before;
    bool reads;
  };
  for (const Case c : {Case{30000, true}, Case{50000, false}}) {
    SCOPED_TRACE(c.before);
    Make(300000, 1000000);
    position = 1000000 - c.before;
    stream->refill();
    const Blocks b = Filled();
    ASSERT_EQ(b.size(), 6u);
    if (c.reads) {
      EXPECT_EQ(b[0], (std::pair<uint64_t, uint64_t>{0, kBlock - 1}));
      EXPECT_EQ(b[1], (std::pair<uint64_t, uint64_t>{kBlock, 299999}));
    } else {
      EXPECT_EQ(b, Blocks(6, kEmpty));
    }
  }
}

TEST_F(StreamFixture, ContinuesAtTheLoopStart) {
  Make(1000000, 0);
  loop[0] = 5000;
  loop[1] = 999999;
  position = 1000000;  // one past the loop end, which is the clip's end
  stream->refill();
  EXPECT_EQ(Filled(), (Blocks{{5000, 204999},
                              {205000, 404999},
                              {405000, 604999},
                              {605000, 804999},
                              {805000, 999999},
                              {5000, 204999}}));  // the block reaching the loop end is followed by its start
  ExpectContents();
}

TEST_F(StreamFixture, LoopInsideTheClipWrapsAfterTheBlockHoldingItsEnd) {
  Make(1000000, 0);
  loop[0] = 5000;
  loop[1] = 250000;
  position = 100000;
  stream->refill();
  const Blocks b = Filled();
  ASSERT_EQ(b.size(), 6u);
  EXPECT_EQ(b[0].first, 100000u);
  EXPECT_EQ(b[1].first, 5000u);
  EXPECT_EQ(b[2].first, 205000u);
  EXPECT_EQ(b[3].first, 5000u);
}

// Reading in both directions (the engine always asks for it): the blocks
// behind the play position must not keep the ones ahead of it from being read.
TEST_F(StreamFixture, BothDirectionsNearAClipStartStillReadsAhead) {
  Make(1000000, 500000);
  both = 1;
  position = 500000 + 20000;  // 20000 frames into a clip that starts at 500000
  stream->refill();
  const Blocks b = Filled();
  ASSERT_EQ(b.size(), 6u);
  EXPECT_EQ(b[0], (std::pair<uint64_t, uint64_t>{20000, 20000 + kBlock - 1}));
  EXPECT_NE(b[1], kEmpty);
  ExpectContents();
}

TEST_F(StreamFixture, BothDirectionsAlternatesBehindAndAhead) {
  Make(2000000, 0);
  both = 1;
  position = 1000000;
  stream->refill();
  const Blocks b = Filled();
  ASSERT_EQ(b.size(), 6u);
  EXPECT_EQ(b[0].first, 1000000 - 100000);  // backward first, from 100000 behind
  EXPECT_EQ(b[1].first, 1000000u);          // then ahead from the play position
  EXPECT_EQ(b[2].first, 1000000 - 100000 - kBlock);
  EXPECT_EQ(b[3].first, 1000000 + kBlock);
  ExpectContents();
}

TEST_F(StreamFixture, FlushDropsEverythingBeforeReadingOn) {
  Make(2000000, 0);
  position = 0;
  stream->refill();
  position = 1500000;
  stream->getRing()->flush = 1;
  stream->refill();
  EXPECT_EQ(stream->getRing()->flush.load(), 0);
  const Blocks b = Filled();
  ASSERT_EQ(b.size(), 6u);
  EXPECT_EQ(b[0].first, 1500000u);
}

TEST_F(StreamFixture, VersionSwitchWaitsForTheConsumer) {
  Make(500000, 0);
  clip->getEditList()->copyVersion(1, 0);
  clip->getEditList()->replaceRange(1, {0, 500000, 0, 0}, false);  // version 1: empty
  stream->refill();
  EXPECT_NE(Filled()[0], kEmpty);
  stream->setVersion(checked_value<unsigned>(1));
  EXPECT_EQ(stream->getVersion(), 1u);
  Ring().release();
  stream->refill();  // the old blocks stay until the engine drops them
  EXPECT_EQ(Filled().size(), 5u);
  ClipRingHolder* holder = stream->getRing();
  EXPECT_TRUE(holder->acceptDiscard());
  EXPECT_FALSE(holder->acceptDiscard());
  stream->refill();
  EXPECT_EQ(Filled(), Blocks(6, kEmpty));
}

}  // namespace

#include "tests/support/HeapCounter.h"

namespace {

// What the audio thread does with a clip's rings never touches the heap:
// accepting a version switch, taking read-ahead blocks and filling a
// record block within its reserved room.
TEST_F(StreamFixture, EngineSideOfTheRingsDoesNotAllocate) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  Make(500000, 0);
  stream->refill();
  stream->refill();  // a second pass reads nothing more
  Vodove::BufferRing<Vodove::RecordBlock> record(String("DiskWriter"), 4);
  record.at(0).samples.reserve(2 * Vodove::RecordBlock::kFrames);
  const std::vector<float> input(2 * Vodove::RecordBlock::kFrames, 0.5f);
  ClipRingHolder* holder = stream->getRing();

  TestSupport::HeapCounter::Begin();
  float sum = 0;
  const bool switched = holder->acceptDiscard();
  for (int i = 0; i < 2; ++i) {
    if (const ReadAheadBlock* b = holder->ring->readEntry()) {
      sum += b->samples[size_t(b->end - b->start)];
      holder->ring->release();
    }
  }
  holder->flush.store(1);
  if (Vodove::RecordBlock* r = record.writeEntry()) {
    r->samples.assign(input.begin(), input.end());
    r->inUse = 1;
    record.publish();
  }
  unsigned calls = TestSupport::HeapCounter::End();
  EXPECT_EQ(calls, 0u);
  EXPECT_FALSE(switched);
  EXPECT_EQ(sum, 199999.0f + 399999.0f);

  stream->setVersion(checked_value<unsigned>(0));
  TestSupport::HeapCounter::Begin();
  const bool accepted = holder->acceptDiscard();
  calls = TestSupport::HeapCounter::End();
  EXPECT_EQ(calls, 0u);
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(holder->ring->isEmpty());
}

}  // namespace
