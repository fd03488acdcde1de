/*
 * Checks OutputLogWriter, which takes blocks of float audio through Push, keeps them in a ring and
 * writes them to a 16-bit WAV file through an encoder it owns. Writing goes on apart from the
 * pushing thread, so the tests poll for its effects with a time limit. The end of the writer's
 * scope closes the file, and the finished file and the closing log line are read after that. Files
 * go into a temporary folder made for the test.
 */
#include "Vodove/OutputLog.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TsAudio/Audio/Decode/Vodove/Decoders.h"
#include "app-frame/AppLog.h"
#include "tests/support/CapturedOutput.h"

namespace {

// Returns at most 65536 bytes, the size of the buffer, so a longer file would be cut off. A file
// that cannot be opened gives an empty vector, which the caller's size check then catches.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes(1 << 16);
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return {};
  bytes.resize(fread(bytes.data(), 1, bytes.size(), file));
  fclose(file);
  return bytes;
}

// Gives null when the encoder reports that it could not be set up, so callers have to check before
// passing it on.
std::unique_ptr<Vodove::Encode::WAV::Encoder> Encoder(const std::string& path, unsigned maxBlockFrames) {
  Vodove::Encode::WAV::Encoder::Settings settings;
  settings.channels = 2;
  settings.bytesPerSample = 2;
  settings.sampleRate = 48000;
  settings.maxBlockFrames = maxBlockFrames;
  bool ok = false;
  auto encoder = std::make_unique<Vodove::Encode::WAV::Encoder>(settings, String(path.c_str()), ok);
  return ok ? std::move(encoder) : nullptr;
}

// Waits up to two seconds for `text` in the file.
bool Logged(const std::string& file, const std::string& text) {
  for (int i = 0; i < 200; ++i) {
    if (TestSupport::fileText(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Joins two bytes, low one first: 0x00, 0xC0 become 0xC000, which as int16_t is -16384.
int16_t Le16(const std::vector<uint8_t>& b, size_t at) { return int16_t(b[at] | b[at + 1] << 8); }

}  // namespace

// Blocks reach the file in order, interleaved, a missing channel as
// silence; a block the ring cannot hold is dropped whole and counted, and
// the ones after it still arrive.
TEST(OutputLogWriter, WritesWhatFitsInOrderAndCountsWhatItDrops) {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/tavro-log-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  const std::string path = folder + "/log.wav";
  {
    Vodove::Encode::WAV::Encoder::Settings settings;
    settings.channels = 2;
    settings.bytesPerSample = 2;
    settings.sampleRate = 48000;
    // Smaller than the first block of 4 frames, so a push longer than the encoder's limit is
    // covered too.
    settings.maxBlockFrames = 3;
    bool ok = false;
    auto encoder = std::make_unique<Vodove::Encode::WAV::Encoder>(settings, String(path.c_str()), ok);
    ASSERT_TRUE(ok);
    // The ring holds 8 frames. The two accepted blocks need 4 + 2 = 6, so they fit even if nothing
    // has been written in between, and the drop count does not depend on timing.
    Vodove::OutputLogWriter writer(std::move(encoder), 2, 8);
    const std::vector<float> left = {0.25f, 0.5f, -0.25f, 0.125f}, right = {-0.5f, 0.0f, 0.75f, -0.125f};
    const float* both[2] = {left.data(), right.data()};
    const float* leftOnly[2] = {left.data(), nullptr};
    writer.Push(both, 4);
    std::vector<float> tooLong(9, 0.9f);
    const float* wide[2] = {tooLong.data(), tooLong.data()};
    writer.Push(wide, 9);  // more than the ring holds at all
    writer.Push(leftOnly, 2);
    EXPECT_EQ(writer.GetDropCount(), 1u);
  }
  const std::vector<uint8_t> bytes = ReadFile(path);
  // A 44-byte header, then 6 frames of 2 channels with 2 bytes each.
  ASSERT_EQ(bytes.size(), 44u + 6u * 4u);
  // Samples are scaled by 32768, left before right: 0.25 and -0.5 become 8192 and -16384. The
  // zeros in the last two frames stand for the null right channel.
  const std::vector<int16_t> expected = {8192, -16384, 16384, 0, -8192, 24576, 4096, -4096, 8192, 0, 16384, 0};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Le16(bytes, 44 + 2 * i), expected[i]) << i;
  (void)!system(("rm -rf '" + folder + "'").c_str());
}

// Dropped blocks and a failed write reach the application's log while the
// writer runs, and again in the line written on closing. The failure is a
// file that may not grow past 4 KiB, as on a full disk.
TEST(OutputLogWriter, TellsTheApplicationLogOfDropsAndOfAFailedWrite) {
  char pattern[] = "/tmp/tavro-log-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  const std::string appLog = folder + "/app.log";
  ASSERT_TRUE(AppLog::openAt(appLog, false));
  std::vector<float> block(1024, 0.5f);
  const float* both[2] = {block.data(), block.data()};
  {
    SCOPED_TRACE("drops");
    const std::string path = folder + "/drops.wav";
    auto encoder = Encoder(path, 1024);
    ASSERT_NE(encoder, nullptr);
    // A ring of 1000 frames can never take a block of 1024, so each push is dropped however fast
    // the writer works.
    Vodove::OutputLogWriter writer(std::move(encoder), 2, 1000, path);
    writer.Push(both, 1024);  // more than the ring holds at all
    writer.Push(both, 1024);
    // The first number counts drops since the previous such line, the second all of them: 2 and 2
    // here, then 1 and 3 after the next push.
    EXPECT_TRUE(Logged(appLog, path + ": 2 blocks dropped, 2 in all")) << TestSupport::fileText(appLog);
    writer.Push(both, 1024);
  }
  EXPECT_NE(TestSupport::fileText(appLog).find(": 1 blocks dropped, 3 in all"), std::string::npos);
  EXPECT_NE(TestSupport::fileText(appLog).find("/drops.wav closed: 0 frames written, 3 blocks dropped\n"),
            std::string::npos)
      << TestSupport::fileText(appLog);
  {
    SCOPED_TRACE("failed write");
    const std::string path = folder + "/full.wav";
    auto encoder = Encoder(path, 1024);
    ASSERT_NE(encoder, nullptr);
    Vodove::OutputLogWriter writer(std::move(encoder), 2, 8192, path);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past the size limit raises SIGXFSZ, which ends the process by default. Ignoring it
    // before the limit is lowered makes the write fail with an error instead.
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The ring of 8192 frames takes all 4096, so the failure comes from the file and not from
    // drops.
    for (int i = 0; i < 4; ++i) writer.Push(both, 1024);  // 16 KiB
    for (int i = 0; i < 200 && !writer.HasFailed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The limit covers the whole process, the application's log included, so it is put back before
    // that log is searched.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_TRUE(writer.HasFailed());
    EXPECT_TRUE(Logged(appLog, path + ": writing failed")) << TestSupport::fileText(appLog);
    // 4096 bytes leave room for about (4096 - 44) / 4 = 1013 frames, well short of the 4096
    // pushed.
    EXPECT_LT(writer.GetFramesWritten(), 4096u);
  }
  EXPECT_NE(TestSupport::fileText(appLog).find("blocks dropped, writing failed\n"), std::string::npos)
      << TestSupport::fileText(appLog);
  (void)!system(("rm -rf '" + folder + "'").c_str());
}
