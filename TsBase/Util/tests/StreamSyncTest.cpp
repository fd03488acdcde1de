#include "TsBase/Util/StreamSync.h"

#include <atomic>
#include <vector>

#include <gtest/gtest.h>

namespace {

using StreamSync::StreamSyncClient;
using StreamSync::StreamSyncManager;
using Ranges = std::vector<StreamSyncManager::Range>;

TEST(StreamSyncManager, BlocksExtendOrStartRanges) {
  StreamSyncManager manager;
  const uint32_t a = manager.CreateStream();
  const uint32_t b = manager.CreateStream();
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 1u);
  EXPECT_EQ(manager.PlaceBlock(a, 100, 199), checked_value<int64_t>(0));
  EXPECT_EQ(manager.GetBufferedLength(), 100);
  EXPECT_EQ(manager.PlaceBlock(a, 200, 299), checked_value<int64_t>(100));
  EXPECT_EQ(manager.GetBufferedLength(), 200);
  EXPECT_EQ(manager.PlaceBlock(b, 250, 349), checked_value<int64_t>(150));
  EXPECT_EQ(manager.GetRanges(), (Ranges{{100, 349}}));
  EXPECT_EQ(manager.GetBufferedLength(), 250);

  // A gap is not bridged without tolerance: the block opens a new range.
  EXPECT_EQ(manager.PlaceBlock(a, 351, 450), checked_value<int64_t>(250));
  EXPECT_EQ(manager.GetRanges(), (Ranges{{100, 349}, {351, 450}}));
  EXPECT_EQ(manager.GetBufferedLength(), 350);
  // A block that follows the stream's previous one is found in a later range.
  EXPECT_EQ(manager.PlaceBlock(b, 351, 400), checked_value<int64_t>(250));
  // A new stream looks from the newest range back; a block that runs past
  // the end of a range that is not the last is cut.
  const uint32_t c = manager.CreateStream();
  EXPECT_EQ(manager.PlaceBlock(c, 340, 360), checked_value<int64_t>(240));
  EXPECT_EQ(manager.FindStream(c)->last, 349);
  EXPECT_EQ(manager.GetBufferedLength(), 350);
  EXPECT_FALSE(manager.PlaceBlock(7, 0, 10).valid());
}

TEST(StreamSyncManager, GapToleranceBridgesAndCountsTheGap) {
  StreamSyncManager manager;
  manager.SetGapTolerance(5);
  const uint32_t a = manager.CreateStream();
  manager.PlaceBlock(a, 0, 99);
  EXPECT_EQ(manager.PlaceBlock(a, 103, 202), checked_value<int64_t>(103));
  EXPECT_EQ(manager.GetRanges(), (Ranges{{0, 202}}));
  EXPECT_EQ(manager.GetBufferedLength(), 203);
  EXPECT_EQ(manager.PlaceBlock(a, 209, 210), checked_value<int64_t>(203));
  EXPECT_EQ(manager.GetRanges().size(), 2u);
}

TEST(StreamSyncManager, ConsumingMovesStreamsAndTheFront) {
  StreamSyncManager manager;
  const uint32_t early = manager.CreateStream();
  const uint32_t late = manager.CreateStream();
  manager.PlaceBlock(early, 100, 199);
  manager.PlaceBlock(late, 200, 299);
  manager.Consume(150);
  EXPECT_EQ(manager.GetRanges(), (Ranges{{250, 299}}));
  EXPECT_EQ(manager.GetBufferedLength(), 50);
  EXPECT_FALSE(manager.FindStream(early)->placed);
  const auto state = StreamSyncManager::GetStreamState(*manager.FindStream(late));
  EXPECT_TRUE(state.placed);
  EXPECT_EQ(state.offset, 0);
  EXPECT_EQ(state.first, 250);

  manager.Consume(-10);
  EXPECT_EQ(manager.GetRanges(), (Ranges{{240, 299}}));
  EXPECT_EQ(manager.GetBufferedLength(), 60);
  EXPECT_EQ(manager.FindStream(late)->first, 240);
  EXPECT_EQ(manager.GetConsumedTotal(), 140);

  // An unplaced stream looks from the newest range backwards.
  EXPECT_EQ(manager.PlaceBlock(early, 260, 269), checked_value<int64_t>(20));
  manager.Consume(1000);
  EXPECT_TRUE(manager.GetRanges().empty());
  EXPECT_EQ(manager.GetBufferedLength(), 0);
  EXPECT_FALSE(manager.FindStream(late)->placed);
  EXPECT_TRUE(manager.RemoveStream(late));
  EXPECT_FALSE(manager.RemoveStream(late));
  EXPECT_EQ(manager.FindStream(late), nullptr);
  EXPECT_EQ(manager.GetStreamCount(), 1);
}

std::atomic<uint32_t> g_now{0};
uint32_t fakeNow() { return g_now.load(); }

class StreamSyncClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    StreamSyncClient::SetClockForTesting(&fakeNow);
  }
  void TearDown() override { StreamSyncClient::SetClockForTesting(nullptr); }

  // The advance after 10 ms at 48 kHz (480 samples expected) with the
  // given backlog beyond the expected samples.
  uint64_t advanceWithBacklog(int64_t backlog) {
    StreamSyncClient client;
    const uint32_t id = client.AddStream([](uint32_t) {});
    client.GetManager()->PlaceBlock(id, 0, 480 + backlog + 999);
    EXPECT_EQ(client.GetAdvance(id, 1000, 48000.0f), 0u);
    g_now += 10;
    return client.GetAdvance(id, 1000, 48000.0f);
  }
};

TEST_F(StreamSyncClientTest, AdvanceFollowsRealTimeAndTheBacklog) {
  const struct {
    int64_t backlog;
    uint64_t advance;
  } cases[] = {
      {-1, 0},          // behind: wait
      {0, 96},          // nothing ahead: a fifth of real time
      {2400, 288},      // half way to the comfortable backlog
      {4800, 480},      // from 0.1 s of backlog on: real time
      {72000, 480},     // up to 1.5 s
      {72001, 72481},   // beyond: jump to the end of the buffer
  };
  for (const auto& c : cases) EXPECT_EQ(advanceWithBacklog(c.backlog), c.advance) << c.backlog;
}

TEST_F(StreamSyncClientTest, ConsumeTellsEveryStreamAfterTheManager) {
  StreamSyncClient client;
  std::vector<uint32_t> seen;
  const uint32_t a = client.AddStream([&](uint32_t n) { seen.push_back(n); });
  const uint32_t b = client.AddStream([&](uint32_t n) { seen.push_back(n + 1000); });
  client.GetManager()->PlaceBlock(a, 0, 99);
  client.Consume(30);
  EXPECT_EQ(seen, (std::vector<uint32_t>{30, 1030}));
  EXPECT_EQ(client.GetManager()->GetBufferedLength(), 70);

  client.RemoveStream(b);
  client.RemoveStream(b);
  EXPECT_EQ(client.GetManager()->GetStreamCount(), 1);
  EXPECT_EQ(client.GetAdvance(99, 0, 48000.0f), 0u);
  EXPECT_EQ(client.GetAdvance(a, 0, 0.0f), 0u);
  client.AddStream(StreamSyncClient::ConsumedCallback());
  EXPECT_THROW(client.Consume(10), boost::bad_function_call);
  EXPECT_EQ(client.GetManager()->GetConsumedTotal(), 40);
}

}  // namespace
