// The tag task on one exported file: a four-minute stereo MP3 (192 kbit/s)
// and .m4a (256 kbit/s) made by the system's encoders, each iteration tagging
// a fresh untagged copy with every value set.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/File.h"
#include "TsBase/Util/tests/ScratchFolder.h"
#include "app/tasks/files/TagFileTask.h"
#include "tests/support/ToneFile.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kSeconds = 240;

// Built on the first call and kept until the process exits, so both formats and repeated runs
// share one folder and the sources encoded into it.
ScratchTest::ScratchFolder& folder() {
  static ScratchTest::ScratchFolder f;
  return f;
}

Util::FilePath pathOf(const std::string& name) { return Util::FilePath(String(folder()(name))); }

// Encodes the untagged source once per format.
bool makePlain(const std::string& ext) {
  const Util::FilePath path = pathOf("plain." + ext);
  // The benchmark library may call BM_TagFile several times while it settles on an iteration
  // count, and a source already present is reused.
  if (Util::File(path).Exists()) return true;
  try {
    // The length is a sample count per channel: 240 * 44100 = 10584000, which fits in uint32_t.
    tone_file::encode(path.GetPathString().StdString(), kSeconds * kRate, ext == "mp3" ? 192 : 256,
                      tone_file::Tone{440.0, 554.0, 0.3});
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
    // The unlink must come before the copy, which refuses an existing target; when there is
    // nothing to remove, its failure is ignored. Building the task is untimed too, which leaves
    // runNow as the measured step.
    state.PauseTiming();
    ::unlink(song.GetPathString().CStr());
    Util::File::Copy(plain, song, Util::File::CopyMode::FailIfExists);
    auto task = std::make_shared<Tasks::TagFileTask>(std::vector<Util::FilePath>{song}, tags);
    state.ResumeTiming();
    task->runNow();
    if (task->getOutcome() != Tasks::Outcome::Succeeded) state.SkipWithError("tagging failed");
  }
  // Size of the untagged source in millions of bytes, or 0 if it can't be had; 192 kbit/s over 240
  // s gives about 5.76.
  const auto size = Util::File(plain).GetSize();
  state.counters["file_MB"] = double(size.value_or(0)) / 1e6;
}
BENCHMARK_CAPTURE(BM_TagFile, mp3, std::string("mp3"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TagFile, m4a, std::string("m4a"))->Unit(benchmark::kMillisecond);

}  // namespace
