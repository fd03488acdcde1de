#include "Vodove/OutputLog.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsAudio/Audio/Decode/Vodove/Decoders.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes(1 << 16);
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return {};
  bytes.resize(fread(bytes.data(), 1, bytes.size(), file));
  fclose(file);
  return bytes;
}

int16_t Le16(const std::vector<uint8_t>& b, size_t at) { return int16_t(b[at] | b[at + 1] << 8); }

}  // namespace

// Blocks reach the file in order, interleaved, a missing channel as
// silence; a block the ring cannot hold is dropped whole and counted, and
// the ones after it still arrive.
TEST(OutputLogWriter, WritesWhatFitsInOrderAndCountsWhatItDrops) {
  char pattern[] = "/tmp/tavro-log-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  const std::string path = folder + "/log.wav";
  {
    Vodove::Encode::WAV::Encoder::Settings settings;
    settings.channels = 2;
    settings.bytesPerSample = 2;
    settings.sampleRate = 48000;
    settings.maxBlockFrames = 3;
    bool ok = false;
    auto encoder = std::make_unique<Vodove::Encode::WAV::Encoder>(settings, String(path.c_str()), ok);
    ASSERT_TRUE(ok);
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
  ASSERT_EQ(bytes.size(), 44u + 6u * 4u);
  const std::vector<int16_t> expected = {8192, -16384, 16384, 0, -8192, 24576, 4096, -4096, 8192, 0, 16384, 0};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Le16(bytes, 44 + 2 * i), expected[i]) << i;
  (void)!system(("rm -rf '" + folder + "'").c_str());
}
