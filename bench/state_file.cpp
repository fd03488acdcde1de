/*
 * Measures how fast a project state file is written and read back, with 16 clip records dominated
 * by their DSP blobs. makeSource builds the records in memory, and a temporary folder holds the
 * single file both benchmarks use. The read benchmark first writes that file outside its timed
 * loop. Throughput is reported from the blob bytes alone.
 */
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/project/TavroStateFile.h"

namespace {

// getOpenClips returns the records by value, so each call copies all 16 MB of blobs.
class Source : public TavroApp::TavroStateFileDataSource {
 public:
  checked_value<float> getSamplingRate() override { return 48000.0f; }
  std::vector<TavroApp::OpenClipRecord> getOpenClips() override { return clips; }
  checked_value<unsigned> getSelectedTrack() override { return 3u; }
  std::vector<uint8_t> getDSPState() override { return {}; }
  std::vector<uint8_t> getElementOrder() override { return {}; }
  std::vector<TavroApp::OpenClipRecord> clips;
};

// 16 tracks, each with a 1 MB DSP blob, a chain order and 12 segments.
Source makeSource() {
  Source s;
  for (int t = 0; t < 16; ++t) {
    TavroApp::OpenClipRecord r;
    r.clipPath = String("track ") + String::Number(t) + ".wav";
    r.originalFilename = r.clipPath;
    r.trackNumber = t;
    r.selectedModule = 2;
    r.dspState.resize(1 << 20);
    // Gives varied bytes rather than one repeated value: index 0 yields 0 and index 1 yields 187.
    // The track number plays no part, so all 16 blobs are identical.
    for (size_t i = 0; i < r.dspState.size(); ++i) r.dspState[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    r.elementOrder.assign(200, static_cast<uint8_t>(t));
    for (int k = 0; k < 12; ++k) {
      Segment seg;
      seg.startTime = k * 10.0f;
      seg.endTime = k * 10.0f + 10.0f;
      seg.label = String("A");
      r.segments.push_back(seg);
    }
    r.playHeadPos = 1000ull;
    r.uiState = String("{\"zoom\":1}");
    s.clips.push_back(r);
  }
  return s;
}

struct Folder {
  Folder() {
    // mkdtemp overwrites the X characters in place, so this must be a writable array.
    char tmpl[] = "/tmp/TsStateFileBenchXXXXXX";
    if (mkdtemp(tmpl)) root = tmpl;
  }
  // rmdir removes only empty folders, so the file goes first; a benchmark writing under another
  // name would leave the folder behind.
  ~Folder() {
    ::unlink((root + "/b.tvn").c_str());
    ::rmdir(root.c_str());
  }
  std::string root;
};

// 16 blobs of 1 << 20 bytes, 16,777,216 in all; it has to follow any change to the sizes in
// makeSource.
constexpr int64_t kBlobBytes = 16 << 20;

void BM_StateFileWrite(benchmark::State& state) {
  Folder folder;
  Source source = makeSource();
  TavroApp::TavroStateFile file;
  const Util::FilePath path(String(folder.root + "/b.tvn"));
  for (auto _ : state) {
    if (!file.write(source, path)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * kBlobBytes);
}
BENCHMARK(BM_StateFileWrite)->Unit(benchmark::kMillisecond);

void BM_StateFileRead(benchmark::State& state) {
  Folder folder;
  Source source = makeSource();
  TavroApp::TavroStateFile file;
  const Util::FilePath path(String(folder.root + "/b.tvn"));
  if (!file.write(source, path)) state.SkipWithError("write failed");
  for (auto _ : state) {
    if (!file.read(path) || file.getOpenClips().size() != 16) state.SkipWithError("read failed");
  }
  state.SetBytesProcessed(state.iterations() * kBlobBytes);
}
BENCHMARK(BM_StateFileRead)->Unit(benchmark::kMillisecond);

}  // namespace
