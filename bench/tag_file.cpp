// The tag task on one exported file: a four-minute stereo MP3 (192 kbit/s)
// and .m4a (256 kbit/s) made by the system's encoders, each iteration tagging
// a fresh untagged copy with every value set.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TsAudio/Audio/Encode/AAC/Encoder.h"
#include "TsAudio/Audio/Encode/MP3/Encoder.h"
#include "TsBase/Util/File.h"
#include "app/tasks/files/TagFileTask.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kSeconds = 240;

struct Folder {
  Folder() {
    char tmpl[] = "/tmp/TsTagBenchXXXXXX";
    if (mkdtemp(tmpl)) root = tmpl;
  }
  ~Folder() {
    for (const char* name : {"/plain.mp3", "/plain.m4a", "/Song.mp3", "/Song.m4a"}) ::unlink((root + name).c_str());
    ::rmdir(root.c_str());
  }
  std::string root;
};

Folder& folder() {
  static Folder f;
  return f;
}

Util::FilePath pathOf(const std::string& name) { return Util::FilePath(String(folder().root + "/" + name)); }

// Encodes the untagged source once per format.
bool makePlain(const std::string& ext) {
  const Util::FilePath path = pathOf("plain." + ext);
  if (Util::File(path).Exists()) return true;
  Audio::StreamFormat format;
  format.numChannels = 2;
  format.bytesPerSample = 4;
  format.sampleRate = kRate;
  format.isFloat = true;
  std::vector<float> block(2 * kRate);
  std::unique_ptr<Audio::Encode::Stream> encoder;
  if (ext == "mp3") {
    auto* mp3 = new Audio::Encode::MP3::Encoder(path, format);
    mp3->SetVBRMode(0);
    mp3->SetBitrate(192);
    encoder.reset(mp3);
  } else {
    auto* aac = new Audio::Encode::AAC::Encoder(path, format);
    aac->SetBitrate(256000);
    encoder.reset(aac);
  }
  try {
    encoder->Open();
    for (uint32_t s = 0; s < kSeconds; ++s) {
      for (uint32_t f = 0; f < kRate; ++f) {
        const double t = (double(s) * kRate + f) / kRate;
        block[2 * f] = float(0.3 * std::sin(2 * M_PI * 440.0 * t));
        block[2 * f + 1] = float(0.3 * std::sin(2 * M_PI * 554.0 * t));
      }
      encoder->WriteFloatInterleaved(kRate, block.data());
    }
    encoder->Close();
  } catch (...) {
    return false;
  }
  return true;
}

void BM_TagFile(benchmark::State& state, const std::string& ext) {
  if (!makePlain(ext)) {
    state.SkipWithError("encoding failed");
    return;
  }
  AudioEngine::TavroFileTagState tags;
  tags.title = "Song";
  tags.artist = "The Band";
  tags.album = "Debut";
  tags.comment = "Mastered";
  tags.genre = "Rock";
  tags.trackNumber = 4u;
  tags.year = 2016u;
  const Util::FilePath plain = pathOf("plain." + ext);
  const Util::FilePath song = pathOf("Song." + ext);
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(song.GetPathString().CStr());
    Util::File::Copy(plain, song, Util::File::CopyMode::FailIfExists);
    auto task = std::make_shared<Tasks::TagFileTask>(std::vector<Util::FilePath>{song}, tags);
    state.ResumeTiming();
    task->runNow();
    if (task->getOutcome() != Tasks::Outcome::Succeeded) state.SkipWithError("tagging failed");
  }
  const auto size = Util::File(plain).GetSize();
  state.counters["file_MB"] = double(size.value_or(0)) / 1e6;
}
BENCHMARK_CAPTURE(BM_TagFile, mp3, std::string("mp3"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TagFile, m4a, std::string("m4a"))->Unit(benchmark::kMillisecond);

}  // namespace
