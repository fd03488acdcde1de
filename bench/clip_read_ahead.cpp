// Read-ahead refill of clips from WAV files: one pass per clip reads six
// blocks of 200000 frames into the clip's ring, as the disk thread does after
// a seek. Frames per second over all clips.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "TsAudio/Audio/Decode/Vodove/Decoders.h"
#include "TsAudio/Audio/Decode/tests/DecodeTestSupport.h"
#include "Vodove/Clip.h"
#include "Vodove/DiskClipReader.h"

namespace {

// Measures how fast disk clip readers refill their rings. Two stereo WAV files, 16-bit and float,
// are written once on first use and shared by later runs; a run opens one reader per clip on one
// of them, then in each timed pass marks every ring for flushing and calls refill on the readers
// in turn. The rate comes from the readers' own frame counters.
constexpr uint64_t kFrames = 1300000;  // six and a half blocks
constexpr uint32_t kChannels = 2;

struct Files {
  DecodeTest::Scratch scratch;
  Files() {
    for (uint32_t bytes : {2u, 4u}) {
      Vodove::Encode::WAV::Encoder::Settings s;
      s.channels = kChannels;
      s.bytesPerSample = bytes;
      s.sampleRate = 44100;
      s.isFloat = bytes == 4;
      bool ok = false;
      Vodove::Encode::WAV::Encoder e(s, String(Path(bytes).c_str()), ok);
      std::vector<float> chunk(65536 * kChannels);
      for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = float(i % 2000) / 2000.0f - 0.5f;
      // The last write is shorter: 19 full chunks make 1245184 frames, which leaves 54816.
      for (uint64_t f = 0; f < kFrames; f += 65536) e.Write(uint32_t(std::min<uint64_t>(65536, kFrames - f)), chunk.data());
      e.Finish();
    }
  }
  std::string Path(uint32_t bytes) const { return scratch.Path(bytes == 2 ? "pcm16.wav" : "float.wav"); }
};

Files& TheFiles() {
  static Files files;
  return files;
}

void BM_Refill(benchmark::State& state) {
  const uint32_t bytes = uint32_t(state.range(0));
  const int clips = int(state.range(1));
  std::atomic<unsigned long long> position{0};
  std::atomic<unsigned long long> loop[2] = {{1}, {0}};
  std::atomic<uint8_t> both{0};
  // The readers get the addresses of the atomics above, so those are declared first and outlive
  // the readers.
  std::vector<std::unique_ptr<Vodove::DiskClipReader>> streams;
  for (int i = 0; i < clips; ++i) {
    Vodove::ClipOpenInfo info;
    info.clipId = i;
    info.hasClipId = 1;
    info.tempFolder = Util::FolderPath(String(TheFiles().scratch.Root().c_str()));
    // All clips of a run read the same file, so 16 clips are 16 readers over one source.
    info.sourcePath = Util::FilePath(String(TheFiles().Path(bytes).c_str()));
    info.fileKind = 2;
    info.fileKindValid = 1;
    auto clip = std::make_shared<Vodove::Clip>(info);
    streams.emplace_back(new Vodove::DiskClipReader(clip, &position, loop, &both));
  }
  uint64_t frames = 0;
  for (auto _ : state) {
    for (auto& s : streams) {
      s->getRing()->flush = 1;  // as after a seek: everything is read again
      // The counter is read before and after, so only frames from this refill count, even if one
      // falls short.
      const uint64_t before = s->getFramesRead();
      s->refill();
      frames += s->getFramesRead() - before;
    }
  }
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.SetLabel(bytes == 2 ? "16-bit" : "float");
}
BENCHMARK(BM_Refill)->ArgNames({"bytes", "clips"})->Args({2, 1})->Args({4, 1})->Args({2, 16})->Args({4, 16})
    ->Unit(benchmark::kMillisecond);

}  // namespace
