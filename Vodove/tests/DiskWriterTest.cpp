#include "Vodove/DiskWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include "Vodove/DiskReader.h"
#include "Vodove/DiskThread.h"
#include "Vodove/tests/ClipTestSupport.h"

namespace {

using Vodove::DiskWriter;
using Vodove::DiskWriterError;
using Vodove::RecordBlock;

// The append seam: fails every append of the armed clip file with ENOSPC.
std::atomic<int> gFailingAppends{0};
std::atomic<int> gAppends{0};
bool FullDisk(Vodove::File& file, uint32_t bytes, const void* data, uint64_t& offset, int* error) {
  ++gAppends;
  if (gFailingAppends.load() > 0) {
    --gFailingAppends;
    if (error) *error = ENOSPC;
    return false;
  }
  return file.Append(bytes, data, offset, error);
}

struct WriterFixture : ::testing::Test, ClipTest::ReaderRig {
  std::unique_ptr<Vodove::DiskReader> reader;
  std::unique_ptr<DiskWriter> writer;
  std::unique_ptr<Vodove::DiskThread> thread;
  std::vector<std::pair<uint32_t, DiskWriterError>> failures;
  std::vector<std::tuple<uint32_t, uint64_t, uint64_t>> recorded;

  void SetUp() override {
    gFailingAppends = 0;
    gAppends = 0;
    reader = MakeReader(8);
    ASSERT_TRUE(ok);
    reader->clipRecordFailed.connect([this](uint32_t id, DiskWriterError e) { failures.push_back({id, e}); });
    reader->clipDataRecorded.connect(
        [this](uint32_t id, uint64_t a, uint64_t b) { recorded.push_back(std::make_tuple(id, a, b)); });
    writer.reset(new DiskWriter(8, reader.get()));
    writer->setAppendFunction(&FullDisk);
    thread.reset(new Vodove::DiskThread(reader.get(), writer.get()));
  }
  void TearDown() override {
    thread.reset();
    writer.reset();
    reader.reset();
  }
  std::shared_ptr<Vodove::Clip> Recording(int32_t id, unsigned channels, uint64_t position = 0) {
    ErrorTrail errors{String()};
    checked_value<unsigned> ch(channels);
    checked_value<unsigned long long> length(0ull);
    EXPECT_TRUE(reader->addClip(errors, id, 0, Util::FilePath(), Util::FilePath(), &engine.engine,
                                checked_value<Util::FolderPath>(), ch, checked_value<float>(44100.0f), length));
    std::shared_ptr<Vodove::Clip> clip = reader->findClip(id);
    clip->setPosition(position);
    return clip;
  }
  // The audio thread's part: one block into the record ring.
  void Record(uint32_t id, uint32_t version, uint32_t channels, uint64_t start, uint64_t origin,
              const std::vector<float>& samples) {
    RecordBlock* b = writer->getRecordRing()->writeEntry();
    ASSERT_NE(b, nullptr);
    b->samples.assign(samples.begin(), samples.end());
    b->clipId = id;
    b->version = version;
    b->channels = channels;
    b->start = start;
    b->origin = origin;
    b->inUse = 1;
    writer->getRecordRing()->publish();
  }
  std::vector<float> Read(Vodove::Clip& clip, unsigned version, uint64_t frames) {
    std::unique_ptr<Vodove::EditListReader> r(clip.createReader(version));
    std::vector<float> out(size_t(frames * clip.getNumChannels()), -9.0f);
    uint64_t got = 0;
    EXPECT_TRUE(clip.ReadInterleaved(r.get(), frames, out.data(), got, nullptr));
    out.resize(size_t(got * clip.getNumChannels()));
    return out;
  }
};

TEST_F(WriterFixture, FullDiskIsReportedOnceAndOnlyThatTakeIsDropped) {
  std::shared_ptr<Vodove::Clip> clip = Recording(1, 1);
  clip->getEditList()->copyVersion(1, 0);
  gFailingAppends = 1;
  Record(1, 0, 1, 0, 0, {1, 2});
  Record(1, 0, 1, 2, 0, {3, 4});
  Record(1, 1, 1, 0, 0, {5, 6, 7});
  writer->service();
  EXPECT_EQ(gAppends.load(), 2);  // the second block of the failed take never reaches the file
  ui->Poll();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].first, 1u);
  EXPECT_EQ(failures[0].second, DiskWriterError::NoSpace);
  EXPECT_EQ(int(failures[0].second), 8);
  EXPECT_EQ(clip->getVersionLength(0), 0u);
  EXPECT_EQ(Read(*clip, 1, 3), (std::vector<float>{5, 6, 7}));
  Record(1, 0, 1, 4, 0, {8});
  writer->service();
  ui->Poll();
  EXPECT_EQ(failures.size(), 1u);
}

TEST_F(WriterFixture, ErrnoTable) {
  const std::vector<std::pair<int, int>> table = {
      {EBADF, 2}, {EINVAL, 3}, {ESPIPE, 3}, {EOVERFLOW, 3}, {EACCES, 4}, {EPIPE, 4}, {EFBIG, 5}, {EINTR, 6},
      {ENOMEM, 7}, {ENOENT, 8}, {ENOSPC, 8}, {EIO, 9}, {ENXIO, 9}, {EAGAIN, 9}, {0, 1}, {EPERM, 1}};
  for (const auto& e : table) EXPECT_EQ(int(Vodove::DiskWriterErrorFromErrno(e.first)), e.second) << e.first;
}

TEST_F(WriterFixture, ChannelAdaptation) {
  std::shared_ptr<Vodove::Clip> stereo = Recording(1, 2);
  std::shared_ptr<Vodove::Clip> mono = Recording(2, 1);
  std::shared_ptr<Vodove::Clip> three = Recording(3, 3);
  Record(1, 0, 1, 0, 0, {1, 2, 3});           // mono input into a stereo clip
  // Stereo input into a mono clip: this system's own rule writes only its
  // first channel, the only one that becomes audio, to the file.
  Record(2, 0, 2, 0, 0, {1, -1, 2, -2});
  Record(3, 0, 2, 0, 0, {1, 2, 3, 4});        // no rule: a failed take
  writer->service();
  ui->Poll();
  EXPECT_EQ(Read(*stereo, 0, 3), (std::vector<float>{1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(Read(*mono, 0, 2), (std::vector<float>{1, 2}));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].first, 3u);
  EXPECT_EQ(int(failures[0].second), 1);
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0], std::make_tuple(1u, uint64_t(0), uint64_t(2)));
}

TEST_F(WriterFixture, TakeBeforeTheClipStartPrependsSilence) {
  std::shared_ptr<Vodove::Clip> clip = Recording(1, 1, 5000);
  Record(1, 0, 1, 5000, 5000, {1, 2, 3, 4});
  writer->service();
  // A take that began 1000 frames before the clip.
  std::vector<float> block(10, 7.0f);
  Record(1, 0, 1, 4000, 5000, block);
  writer->service();
  EXPECT_EQ(clip->getVersionLength(0), 1004u);
  const std::vector<float> audio = Read(*clip, 0, 2000);
  ASSERT_EQ(audio.size(), 1004u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(audio[size_t(i)], 7.0f);
  for (int i = 10; i < 1000; ++i) ASSERT_EQ(audio[size_t(i)], 0.0f) << i;
  EXPECT_EQ(audio[1000], 1.0f);
}

// This system's own rule: a take that starts before the clip spans several
// blocks, and the silence is put in front once (not again for each block
// that starts before the clip's first frame), so that each later block of
// the take, before or after the clip's old start, lands where it was played.
TEST_F(WriterFixture, TakeBeforeTheClipStartKeepsItsBlocksInOrder) {
  std::shared_ptr<Vodove::Clip> clip = Recording(1, 1, 5000);
  Record(1, 0, 1, 5000, 5000, {1, 2, 3, 4});  // the clip's own audio at its start
  writer->service();
  Record(1, 0, 1, 4000, 5000, std::vector<float>(10, 7.0f));
  Record(1, 0, 1, 4010, 5000, std::vector<float>(10, 8.0f));
  writer->service();  // two blocks of the take in one pass
  Record(1, 0, 1, 4998, 5000, {9, 9, 9});  // one across the old start
  writer->service();
  EXPECT_EQ(clip->getVersionLength(0), 1004u);
  const std::vector<float> audio = Read(*clip, 0, 2000);
  std::vector<float> expected(1004, 0.0f);
  std::fill(expected.begin(), expected.begin() + 10, 7.0f);
  std::fill(expected.begin() + 10, expected.begin() + 20, 8.0f);
  std::fill(expected.begin() + 998, expected.begin() + 1001, 9.0f);
  expected[1001] = 2;
  expected[1002] = 3;
  expected[1003] = 4;
  EXPECT_EQ(audio, expected);
}

// What the writer remembers of a take before the clip belongs to that clip's
// version as the writer left it: a new clip under the same id, or a version
// edited by someone else, starts afresh.
TEST_F(WriterFixture, PrependedSilenceIsForgottenWithItsClip) {
  // Removal without a disk thread: the engine returns the command at once.
  auto remove = [&] {
    thread.reset();
    reader->removeClip(1);
    engine.Audio();
    reader->pumpEnginePipe();
    ASSERT_EQ(reader->findClip(1), nullptr);
    thread.reset(new Vodove::DiskThread(reader.get(), writer.get()));
  };
  struct Case {
    const char* name;
    std::function<std::shared_ptr<Vodove::Clip>(std::shared_ptr<Vodove::Clip>)> between;
  };
  const std::vector<Case> cases = {
      {"same id, new clip",
       [&](std::shared_ptr<Vodove::Clip>) {
         remove();
         return Recording(1, 1, 5000);
       }},
      {"version edited",
       [&](std::shared_ptr<Vodove::Clip> clip) {
         clip->getEditList()->replaceRange(0, {0, clip->getVersionLength(0), 0, 0}, false);
         return clip;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (reader->findClip(1)) remove();
    std::shared_ptr<Vodove::Clip> clip = Recording(1, 1, 5000);
    Record(1, 0, 1, 4000, 5000, std::vector<float>(10, 7.0f));  // 1000 frames before the clip
    writer->service();
    ASSERT_EQ(clip->getVersionLength(0), 1000u);
    clip = c.between(clip);
    ASSERT_EQ(clip->getVersionLength(0), 0u);
    Record(1, 0, 1, 5000, 5000, {1, 2});  // at the start of the clip as it is now
    writer->service();
    EXPECT_EQ(Read(*clip, 0, 10), (std::vector<float>{1, 2}));
  }
}

// This system's own rule: a block that starts past the take's end (blocks
// lost in between) is placed after silence, so that the blocks that never
// arrived leave silence instead of ending the take.
TEST_F(WriterFixture, BlockAfterAGapIsKept) {
  std::shared_ptr<Vodove::Clip> clip = Recording(1, 1);
  Record(1, 0, 1, 0, 0, {1, 2});
  Record(1, 0, 1, 10, 0, {3, 4});
  writer->service();
  EXPECT_EQ(clip->getVersionLength(0), 12u);
  EXPECT_EQ(Read(*clip, 0, 12), (std::vector<float>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4}));
}

TEST_F(WriterFixture, LengthChangesReachTheEngine) {
  std::shared_ptr<Vodove::Clip> clip = Recording(1, 1);
  Record(1, 0, 1, 0, 0, {1, 2, 3});
  writer->service();
  reader->service();
  engine.Audio();
  ASSERT_FALSE(engine.engine.calls.empty());
  EXPECT_EQ(engine.engine.calls.back().what, 'u');
  EXPECT_EQ(engine.engine.calls.back().length, 3u);
  // Overwriting inside the take keeps the length: no update for the engine.
  const size_t calls = engine.engine.calls.size();
  Record(1, 0, 1, 1, 0, {9});
  writer->service();
  reader->service();
  engine.Audio();
  EXPECT_EQ(engine.engine.calls.size(), calls);
  EXPECT_EQ(Read(*clip, 0, 3), (std::vector<float>{1, 9, 3}));
}

TEST_F(WriterFixture, BlocksLeftInTheRingAreWrittenWhenTheWriterGoes) {
  std::shared_ptr<Vodove::Clip> clip = Recording(1, 1);
  thread.reset();  // no disk thread: service does nothing
  Record(1, 0, 1, 0, 0, {1, 2, 3});
  writer->service();
  EXPECT_EQ(clip->getVersionLength(0), 0u);
  writer.reset();
  EXPECT_EQ(clip->getVersionLength(0), 3u);
}

TEST_F(WriterFixture, StopWaitsForTheEngineToConfirmARemoval) {
  std::shared_ptr<Vodove::Clip> clip = Recording(1, 1);
  std::weak_ptr<Vodove::Clip> weak = clip;
  clip.reset();
  ASSERT_TRUE(thread->start());
  ui->Post(new Vodove::RemoveClipCommand(1));
  // The disk thread takes the command within a pass.
  for (int i = 0; i < 200 && !reader->hasPendingRemovals(); ++i) Util::Thread::Sleep(10);
  ASSERT_TRUE(reader->hasPendingRemovals());
  std::future<void> stopped = std::async(std::launch::async, [this] { thread->stop(); });
  EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(400)), std::future_status::timeout);
  EXPECT_FALSE(weak.expired());
  engine.Audio();  // the engine returns the remove command
  EXPECT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(thread->IsRunning());
}

// This system's own rule: the pause between passes is a wait of at most
// 100 ms that a stop wakes, not a sleep of 100 ms: no pause runs its full
// time once the stop is asked for, on the first run and on the runs after a
// restart.
TEST_F(WriterFixture, AStopWakesThePauseBetweenPasses) {
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    const unsigned begun = thread->getPausesBegun();
    ASSERT_TRUE(thread->start());
    for (int i = 0; i < 5000 && thread->getPausesBegun() == begun; ++i) Util::Thread::Sleep(1);
    ASSERT_GT(thread->getPausesBegun(), begun);
    thread->stop();
    EXPECT_FALSE(thread->IsRunning());
    EXPECT_EQ(thread->getPausesRunOutWhileStopping(), 0u);
  }
}

}  // namespace
