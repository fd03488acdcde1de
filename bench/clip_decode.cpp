// Decoding a FLAC file into a temporary WAV file before it becomes a clip, in
// multiples of real time (seconds of audio per second).
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "TsAudio/Audio/Decode/Vodove/Decoders.h"
#include "TsAudio/Audio/Decode/tests/DecodeTestSupport.h"
#include "TsBase/Util/File.h"
#include "Vodove/ClipDecoder/ClipDecoder.h"

namespace {

// Writes one minute of a repeating stereo pattern as a 16-bit WAV file, has sox turn it into FLAC,
// and then decodes that FLAC file over and over. Preparation lies before the timed loop; each pass
// adds 60 seconds of audio to a total that is divided by elapsed time, so 0.5 s per pass reads as
// 120.
constexpr double kSeconds = 60;
constexpr uint32_t kRate = 44100;

void BM_FlacToWav(benchmark::State& state) {
  DecodeTest::Scratch scratch;
  setenv("TMPDIR", scratch.Root().c_str(), 1);
  {
    // The enclosing block destroys the encoder before sox opens the file.
    Vodove::Encode::WAV::Encoder::Settings s;
    s.channels = 2;
    s.bytesPerSample = 2;
    s.sampleRate = kRate;
    bool ok = false;
    Vodove::Encode::WAV::Encoder e(s, String(scratch.Path("src.wav").c_str()), ok);
    std::vector<float> chunk(2 * kRate);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = float((i * 7919) % 4000) / 4000.0f - 0.5f;
    for (int sec = 0; sec < int(kSeconds); ++sec) e.Write(kRate, chunk.data());
    e.Finish();
  }
  if (!DecodeTest::Run("sox " + scratch.Path("src.wav") + " " + scratch.Path("src.flac"))) {
    state.SkipWithError("sox could not make the FLAC file");
    return;
  }
  const Util::FilePath source(String(scratch.Path("src.flac").c_str()));
  double audio = 0;
  for (auto _ : state) {
    ErrorTrail errors{String()};
    Util::FilePath temp;
    int32_t kind = 0;
    uint32_t flags = 0;
    Vodove::decodeClip(errors, source, Util::FilePath(), temp, kind, flags, nullptr);
    if (errors.failed() || kind != 2) {
      state.SkipWithError("decoding failed");
      return;
    }
    audio += kSeconds;
    // The decoded file is deleted with the clock stopped, so that files do not pile up over the
    // passes and the removal is not measured.
    state.PauseTiming();
    unlink(temp.GetPathString().CStr());
    state.ResumeTiming();
  }
  state.counters["x realtime"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FlacToWav)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
