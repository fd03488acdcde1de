/*
 * Drives a disk reader by hand through adding, moving, updating and removing clips, and checks
 * what a fake engine was told, which temp files exist and which error codes come back. A posted
 * command waits until the reader's next service pass, which queues work for the engine;
 * engine.Audio runs it, another service pass finishes what the engine handed back, and ui->Poll
 * delivers the results on the UI side. The tests stop between these steps to show what must not
 * have happened yet, so the order of the calls is part of what they check.
 */
#include "Vodove/DiskReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Vodove/DiskThread.h"
#include "Vodove/tests/ClipTestSupport.h"

namespace {

using Vodove::DiskReader;

// A disk reader with the engine's state, a fake engine behind its engine pipe
// and an unstarted disk thread, so that the test runs every pass itself.
struct ReaderFixture : ::testing::Test, ClipTest::ReaderRig {
  std::unique_ptr<DiskReader> reader;
  std::unique_ptr<Vodove::DiskThread> thread;

  void SetUp() override {
    reader = MakeReader(2);
    ASSERT_TRUE(ok);
    // The thread keeps a plain pointer to the reader, so the reader has to exist first and must
    // outlive it.
    thread.reset(new Vodove::DiskThread(reader.get(), nullptr));
  }
  void TearDown() override {
    // Reverse order of SetUp, as the thread still points at the reader.
    thread.reset();
    reader.reset();
  }
  // One disk pass, then the engine's block, then the disk pass that completes.
  void Round() {
    reader->service();
    engine.Audio();
    reader->service();
    ui->Poll();
  }
  // Adds a clip without any source file: mono, 44100 Hz, length 0. The channels and length are
  // named variables because addClip also writes to them when it opens a file.
  bool AddRecording(int32_t id, ErrorTrail& errors) {
    checked_value<unsigned> channels(1u);
    checked_value<unsigned long long> length(0ull);
    return reader->addClip(errors, id, 0, Util::FilePath(), Util::FilePath(), nullptr,
                           checked_value<Util::FolderPath>(), channels, checked_value<float>(44100.0f), length);
  }
  size_t TempFiles() const {
    size_t n = 0;
    // Searching backwards from position 0 can only match at position 0, so this is a test for the
    // prefix, and its result adds 0 or 1 to the count.
    for (const std::string& f : ClipTest::FilesIn(scratch.Root())) n += f.rfind("TsVodove.", 0) == 0;
    return n;
  }
};

TEST_F(ReaderFixture, The129thClipIsRefusedWithoutAFile) {
  for (int32_t id = 0; id < 128; ++id) {
    ErrorTrail errors{String()};
    ASSERT_TRUE(AddRecording(id, errors)) << id << " " << errors.describe().CStr();
  }
  EXPECT_EQ(TempFiles(), 128u);
  ErrorTrail errors{String()};
  // Ids 0 to 127 fill the table. 500 is not among them, so this refusal comes from the count and
  // not from a duplicate id.
  EXPECT_FALSE(AddRecording(500, errors));
  EXPECT_STREQ(errors.failureText().CStr(), "MaxClip");
  EXPECT_EQ(errors.kind().get(), 4);
  EXPECT_EQ(TempFiles(), 128u);
  EXPECT_EQ(reader->findClip(500), nullptr);
}

TEST_F(ReaderFixture, AddFailuresCarryTheirCodes) {
  ASSERT_TRUE(ClipTest::WriteWav(scratch.Path("tone.wav"), 1, 4410, ClipTest::FrameValue, 2));
  // Needs the sox program on the machine that runs the test.
  ASSERT_TRUE(DecodeTest::Run("sox " + scratch.Path("tone.wav") + " " + scratch.Path("tone.flac")));
  ASSERT_TRUE(ClipTest::WriteWav(scratch.Path("three.wav"), 3, 100, ClipTest::FrameValue));
  DecodeTest::WriteBytes(scratch.Path("junk.xyz"), std::vector<uint8_t>(64, 1));
  // The same 64 bytes as junk.xyz, yet the two get different texts: only the .wav name gets as far
  // as the decoder.
  DecodeTest::WriteBytes(scratch.Path("junk.wav"), std::vector<uint8_t>(64, 1));
  struct Case {
    const char* file;
    const char* text;  // null: the clip's own decoder text
    int code;
    const char* data = "";  // data file, when one is given
  };
  ASSERT_TRUE(ClipTest::WriteWav(scratch.Path("mono.wav"), 1, 100, ClipTest::FrameValue));
  const std::vector<Case> cases = {
      {"tone.flac", "Compressed file (decompress before sending to DiskReader)", 3},
      {"junk.xyz", "Invalid file", 3},
      {"three.wav", "Invalid channel count", 2},
      {"junk.wav", nullptr, 3},
      {"mono.wav", "Invalid temp file", 5, "none.raw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ErrorTrail errors{String()};
    checked_value<unsigned> channels;
    checked_value<unsigned long long> length;
    // An empty name means no data file is passed. none.raw is never created, so mono.wav, which is
    // valid itself, fails on its data file alone.
    const Util::FilePath data = *c.data ? ClipTest::File(scratch, c.data) : Util::FilePath();
    // Every case uses id 1, so a failed add that left its clip behind would make the next case
    // fail with the duplicate error instead of its own.
    EXPECT_FALSE(reader->addClip(errors, 1, 0, ClipTest::File(scratch, c.file), data, nullptr,
                                 checked_value<Util::FolderPath>(), channels, checked_value<float>(), length));
    // The decoder's text has details of its own after the prefix, so without a fixed text only the
    // prefix is looked for.
    if (c.text) EXPECT_STREQ(errors.failureText().CStr(), c.text);
    else EXPECT_NE(std::string(errors.failureText().CStr()).find("Decode error: "), std::string::npos);
    EXPECT_EQ(errors.kind().get(), c.code);
  }
  EXPECT_EQ(reader->getClipCount(), 0u);
  EXPECT_EQ(TempFiles(), 0u);
  EXPECT_EQ(engine.pipe.GetCommandsInFlight(), 0);
}

TEST_F(ReaderFixture, ASecondClipWithTheSameIdIsRefused) {
  ErrorTrail first{String()};
  ASSERT_TRUE(AddRecording(5, first));
  const std::shared_ptr<Vodove::Clip> clip = reader->findClip(5);
  ErrorTrail second{String()};
  EXPECT_FALSE(AddRecording(5, second));
  EXPECT_STREQ(second.failureText().CStr(), "Clip alloc");
  EXPECT_EQ(second.kind().get(), 1);
  // The refused add must neither replace the first clip nor leave a second temp file.
  EXPECT_EQ(reader->findClip(5), clip);
  EXPECT_EQ(TempFiles(), 1u);
  EXPECT_EQ(reader->getClipSlot(5).get(), 0u);
}

// Records its completion in variables of the test, reached through pointers that have to be set
// before the command is posted.
struct Answer : Vodove::AddClipAnswerCommand {
  std::vector<std::pair<int32_t, int32_t>>* seen;  // {clip id, error code or -1}
  std::shared_ptr<Vodove::Clip>* clipOut;
  bool Complete() override {
    seen->push_back({clipId, errorCode.valid() ? errorCode.get() : -1});
    *clipOut = clip;
    return false;
  }
};

TEST_F(ReaderFixture, AddCommandIsAnsweredOnceTheEngineHasTheClip) {
  ASSERT_TRUE(ClipTest::WriteWav(scratch.Path("a.wav"), 2, 1000, ClipTest::FrameValue));
  std::vector<std::pair<int32_t, int32_t>> seen;
  std::shared_ptr<Vodove::Clip> answered;
  auto post = [&](int32_t id, const char* file) {
    Answer* a = new Answer;
    a->seen = &seen;
    a->clipOut = &answered;
    ui->Post(new Vodove::AddClipCommand(id, 2, ClipTest::File(scratch, file), Util::FilePath(), a));
  };
  post(11, "a.wav");
  reader->service();  // the disk thread adds the clip and tells the engine
  ui->Poll();
  // The clip is already added here, but the engine has not run its block, so there is no answer
  // yet.
  EXPECT_TRUE(seen.empty());
  engine.Audio();
  ASSERT_EQ(engine.engine.calls.size(), 1u);
  const ClipTest::FakeEngine::Call& c = engine.engine.calls[0];
  EXPECT_EQ(c.what, 'a');
  EXPECT_EQ(c.clipId, 11u);
  EXPECT_EQ(c.track, 2u);
  EXPECT_EQ(c.channels, 2u);
  EXPECT_EQ(c.length, 1000u);
  // The engine consumes the very ring that the reader's stream fills.
  EXPECT_EQ(engine.engine.lastRing, reader->findStream(11)->getRing());
  reader->service();
  ui->Poll();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::pair<int32_t, int32_t>{11, -1}));
  EXPECT_EQ(answered, reader->findClip(11));

  // A failure is answered at once with its code.
  post(12, "missing.wav");
  // No engine block is needed this time, since a clip that failed to open is never sent to the
  // engine.
  reader->service();
  ui->Poll();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], (std::pair<int32_t, int32_t>{12, 3}));
}

TEST_F(ReaderFixture, RemovedClipIsFreedOnlyAfterTheEngineReturnsTheCommand) {
  ErrorTrail errors{String()};
  ASSERT_TRUE(AddRecording(7, errors));
  Round();
  std::vector<uint32_t> removed;
  reader->clipRemoved.connect([&](uint32_t id) { removed.push_back(id); });
  // A shared pointer here would itself keep the clip alive, and the checks for its release could
  // never pass.
  std::weak_ptr<Vodove::Clip> weak = reader->findClip(7);

  ui->Post(new Vodove::RemoveClipCommand(7));
  ui->Post(new Vodove::RemoveClipCommand(7));  // twice: still one removal
  reader->service();
  EXPECT_TRUE(reader->hasPendingRemovals());
  EXPECT_FALSE(weak.expired());
  ui->Poll();
  EXPECT_TRUE(removed.empty());

  engine.Audio();  // the engine lets go of the slot
  EXPECT_EQ(engine.engine.calls.back().what, 'r');
  EXPECT_EQ(std::count_if(engine.engine.calls.begin(), engine.engine.calls.end(),
                          [](const ClipTest::FakeEngine::Call& c) { return c.what == 'r'; }),
            1);
  EXPECT_FALSE(weak.expired());
  ErrorTrail again{String()};
  // The engine has let go, but the id stays taken until the disk pass below sees the returned
  // command.
  EXPECT_FALSE(AddRecording(7, again));  // still in the table
  reader->service();
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(reader->hasPendingRemovals());
  EXPECT_TRUE(removed.empty());  // the UI hears of it on its own poll
  ui->Poll();
  EXPECT_EQ(removed, std::vector<uint32_t>{7});
  EXPECT_EQ(TempFiles(), 0u);
  ErrorTrail reuse{String()};
  EXPECT_TRUE(AddRecording(8, reuse));
  EXPECT_EQ(reader->getClipSlot(8).get(), 0u);  // the slot is free again
}

TEST_F(ReaderFixture, MoveUpdateAndUnknownIds) {
  ASSERT_TRUE(ClipTest::WriteWav(scratch.Path("a.wav"), 1, 1000, ClipTest::FrameValue));
  ErrorTrail errors{String()};
  checked_value<unsigned> channels;
  checked_value<unsigned long long> length;
  ASSERT_TRUE(reader->addClip(errors, 4, 0, ClipTest::File(scratch, "a.wav"), Util::FilePath(), &engine.engine,
                              checked_value<Util::FolderPath>(), channels, checked_value<float>(), length));
  // Both values went in unset and were filled from the file.
  EXPECT_EQ(channels.get(), 1u);
  EXPECT_EQ(length.get(), 1000u);
  ASSERT_EQ(engine.engine.calls.size(), 1u);  // the direct add
  // Gives the updates a second version to switch to. Version 0 keeps its 1000 frames, the length
  // expected in the last check.
  reader->findClip(4)->getEditList()->copyVersion(1, 0);
  reader->findClip(4)->getEditList()->replaceRange(1, {1000, 0, 0, 24}, true);

  for (int32_t unknown : {99, -1}) {
    ui->Post(new Vodove::MoveClipCommand(unknown, 1, 50));
    ui->Post(new Vodove::RemoveClipCommand(unknown));
    ui->Post(new Vodove::UpdateClipCommand(unknown, 1, 1));
  }
  Round();
  // Still only the direct add: commands for unknown ids are dropped without reaching the engine.
  EXPECT_EQ(engine.engine.calls.size(), 1u);
  EXPECT_FALSE(reader->hasPendingRemovals());

  // The last argument decides whether the engine is told. With 0 the reader's version changes and
  // the engine sees no call; with 1, as below, it gets a 'u' with the new length.
  ui->Post(new Vodove::UpdateClipCommand(4, 1, 0));  // silent switch
  Round();
  EXPECT_EQ(reader->getClipVersion(4).get(), 1u);
  EXPECT_EQ(engine.engine.calls.size(), 1u);

  ui->Post(new Vodove::MoveClipCommand(4, 3, 5000));
  ui->Post(new Vodove::UpdateClipCommand(4, 0, 1));
  Round();
  // One add, one move and one update, in the order they were posted.
  ASSERT_EQ(engine.engine.calls.size(), 3u);
  EXPECT_EQ(engine.engine.calls[1].what, 'm');
  EXPECT_EQ(engine.engine.calls[1].track, 3u);
  EXPECT_EQ(engine.engine.calls[1].start, 5000u);
  EXPECT_EQ(reader->findClip(4)->getPosition(), 5000u);
  EXPECT_EQ(engine.engine.calls[2].what, 'u');
  EXPECT_EQ(engine.engine.calls[2].length, 1000u);
}

}  // namespace
