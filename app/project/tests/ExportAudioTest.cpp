// The export task over the real engine front, DSP holder and task master on
// worker threads: what it writes, checked with libsndfile, soxi and ffprobe,
// and what it does with existing and unwritable targets.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sndfile.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "TsAudio/Audio/Decode/Factory.h"
#include "TsBase/Util/FileFaults.h"
#include "Vodove/Engine.h"
#include "Vodove/EngineCommands.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "app/tasks/files/ExportAudioTask.h"
#include "tests/support/AllocationLimit.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/element/Element.h"

namespace {

using namespace project_test;
using Tasks::ExportAudioTask;

// What a command prints.
std::string commandOutput(const std::string& command) {
  std::string text;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return text;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  ::pclose(pipe);
  return text;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Read without changing it (other threads make files meanwhile).
unsigned processUmask() {
  unsigned mask = 022;
  const std::string status = commandOutput("grep '^Umask:' /proc/" + std::to_string(::getpid()) + "/status");
  std::sscanf(status.c_str(), "Umask: %o", &mask);
  return mask;
}

// "key=value" lines of ffprobe's first audio stream.
std::map<std::string, std::string> probe(const std::string& path) {
  std::map<std::string, std::string> values;
  const std::string text = commandOutput(
      "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,profile,sample_rate,bit_rate,channels "
      "-of default=nw=1 " +
      quoted(path));
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    at = end + 1;
  }
  return values;
}

// Interleaved stereo floats decoded by ffmpeg.
std::vector<float> decodeStereo(const std::string& path) {
  const std::string bytes = commandOutput("ffmpeg -v error -i " + quoted(path) + " -f f32le -ac 2 -");
  std::vector<float> samples(bytes.size() / sizeof(float));
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

struct Sound {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
  size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
  float at(size_t frame, int channel) const { return samples[frame * size_t(channels) + size_t(channel)]; }
};

Sound readSound(const std::string& path) {
  Sound sound;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return sound;
  sound.rate = info.samplerate;
  sound.channels = info.channels;
  sound.samples.resize(size_t(info.frames) * size_t(info.channels));
  sf_readf_float(file, sound.samples.data(), info.frames);
  sf_close(file);
  return sound;
}

int subtype(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return -1;
  sf_close(file);
  return info.format & SF_FORMAT_SUBMASK;
}

std::string slurp(const std::string& path) {
  std::string text;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return text;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

void putText(const std::string& path, const char* text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fputs(text, f);
  std::fclose(f);
}

// Every name in a folder, hidden ones too, sorted.
std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

using SampleFunction = std::function<float(int, int)>;

// A stereo float WAV of the function's samples.
void writeFloatWav(const std::string& path, int rate, int frames, const SampleFunction& sample) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  std::vector<float> samples(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) samples[size_t(i) * 2 + size_t(c)] = sample(i, c);
  sf_writef_float(file, samples.data(), frames);
  sf_close(file);
}

// Power of one frequency over a Hann-windowed stretch (Goertzel).
double powerAt(const std::vector<double>& x, double rate, double frequency) {
  const double w = 2.0 * M_PI * frequency / rate;
  const double coefficient = 2.0 * std::cos(w);
  double s1 = 0.0, s2 = 0.0;
  const size_t n = x.size();
  for (size_t i = 0; i < n; ++i) {
    const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n - 1));
    const double s = x[i] * window + coefficient * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// The export task with the rendered file of each track kept aside.
class KeepingExportTask : public ExportAudioTask {
 public:
  KeepingExportTask(TrackList tracks, const Config& config, std::string keepFolder,
                    std::function<void(KeepingExportTask&)> afterRender = {})
      : ExportAudioTask(std::move(tracks), config),
        keepFolder_(std::move(keepFolder)),
        afterRender_(std::move(afterRender)) {}

  std::vector<std::string> renders;
  std::vector<unsigned> renderModes;
  // The task's own render file while afterRender runs.
  std::string renderFile;

 protected:
  void onTrackRendered(const Util::FilePath& file) override {
    renderFile = file.GetPathString().StdString();
    struct stat st;
    renderModes.push_back(::stat(file.GetPathString().CStr(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u);
    const std::string copy = keepFolder_ + "/render" + std::to_string(renders.size()) + ".wav";
    Util::File::Copy(file, Util::FilePath(String(copy.c_str())), Util::File::CopyMode::Overwrite);
    renders.push_back(copy);
    if (afterRender_) afterRender_(*this);
  }

 private:
  std::string keepFolder_;
  std::function<void(KeepingExportTask&)> afterRender_;
};

// The export task with a mark once its elements are inserted (just before
// the first track), held at its first configureDither (just after it set the
// engine's mute and solo) until released.
class GatedExportTask : public ExportAudioTask {
 public:
  using ExportAudioTask::ExportAudioTask;
  std::atomic<bool> inserted{false};
  std::atomic<bool> reached{false};
  std::atomic<bool> released{false};

 protected:
  void insertElements(std::vector<Vodove::ElementPlugin*>& out, unsigned firstPosition) override {
    ExportAudioTask::insertElements(out, firstPosition);
    inserted = true;
  }
  void configureDither(bool enabled, unsigned bits) override {
    if (!reached.exchange(true)) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (!released.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ExportAudioTask::configureDither(enabled, bits);
  }
};

using SourceList = std::vector<std::pair<std::string, std::function<void(const std::string&)>>>;

class ExportTest : public Fixture {
 protected:
  bool tasksRunInPoll() const override { return false; }

  void SetUp() override {
    Fixture::SetUp();
    if (HasFatalFailure()) return;
    temp = root + "/tmp";
    out = root + "/out";
    keep = root + "/keep";
    const std::string sessions = root + "/sessions";
    for (const std::string& folder : {temp, out, keep, sessions}) ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const char* old = ::getenv("TMPDIR");
    hadTemp = old != nullptr;
    if (old) oldTemp = old;
    // The tracks' session folders go apart from the export's files.
    ::setenv("TMPDIR", sessions.c_str(), 1);
  }
  void TearDown() override {
    if (hadTemp)
      ::setenv("TMPDIR", oldTemp.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    Fixture::TearDown();
  }

  // A project at the rate with one track per source, each made by its writer.
  void makeProjectWith(float rate, const SourceList& files) {
    project->newProject(checked_value<float>(rate), Util::FolderPath(String(root.c_str())), String("Mix"), false);
    ASSERT_EQ(project->getState(), TavroApp::TavroProject::State::Saved);
    std::vector<Util::FilePath> paths;
    for (const auto& f : files) {
      const std::string path = sources + "/" + f.first;
      f.second(path);
      paths.push_back(Util::FilePath(String(path.c_str())));
    }
    ASSERT_NO_FATAL_FAILURE(importAndWait(paths, files.size()));
    ::setenv("TMPDIR", temp.c_str(), 1);
  }

  ExportAudioTask::Config config(float rate, unsigned bits, unsigned format,
                                 checked_value<unsigned> bitRate = checked_value<unsigned>()) {
    ExportAudioTask::Config c;
    c.engine = engine->getEngine();
    c.pluginInstantiator = instantiator.get();
    c.sampleRate = rate;
    c.bitDepth = bits;
    c.bitRate = bitRate;
    c.format = format;
    c.supportFilesFolder = Util::FolderPath(String((root + "/Mix/Support Files").c_str()));
    return c;
  }

  Util::FilePath outPath(const std::string& name) const { return Util::FilePath(String((out + "/" + name).c_str())); }

  bool finished(const std::shared_ptr<ExportAudioTask>& task) {
    const bool done = pumpUntil([&] { return task->getState() == Tasks::State::Finished; }, 400000);
    pump();
    return done;
  }

  // Runs the task as the project does: the live elements step aside and the
  // task's own go through the engine front.
  void run(const std::shared_ptr<ExportAudioTask>& task) {
    start(task);
    ASSERT_TRUE(finished(task));
    engine->restoreLiveElements();
    settleEngine();
  }
  void start(const std::shared_ptr<ExportAudioTask>& task) {
    engine->withdrawLiveElements();
    AudioEngine::AudioEngine* front = engine.get();
    task->setInsertElementFunction(
        [front](DSP::Element* e, unsigned i) { return front->insertExportElement(e, i); });
    task->setRemoveElementFunction(
        [front](Vodove::ElementPlugin* w, unsigned i) { front->removeExportElement(w, i); });
    taskMaster.addTask(task);
  }
  void finish(const std::shared_ptr<ExportAudioTask>& task) {
    ASSERT_TRUE(finished(task));
    engine->restoreLiveElements();
    settleEngine();
  }

  // What the engine's next cycle would do with the commands posted to it.
  void settleEngine() {
    engine->getEngine()->GetUIPipe()->DrainLocked();
    pump();
  }

  // Exports through the project, giving the answers in turn to its
  // questions ("stop" cancels the task instead); the names asked about are
  // kept.
  bool exportThroughProject(const AudioEngine::TavroExportState& settings, std::vector<std::string> answers) {
    std::shared_ptr<Tasks::TavroTask> started;
    ScopedConnection s =
        project->exportTaskStarted.connect([&](const std::shared_ptr<Tasks::TavroTask>& t) { started = t; });
    ScopedConnection q = project->exportFileExists.connect([&](const Util::FilePath& p) {
      asked.push_back(p.GetFileName().StdString());
      const std::string answer = answers.empty() ? "cancel" : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      if (answer == "yes") {
        // The old file is whole while the question is open.
        keptWhileAsked = slurp(p.GetPathString().StdString());
        project->answerExportQuestion(true);
      } else if (answer == "no") {
        project->answerExportQuestion(false);
      } else if (answer == "stop") {
        started->cancel();
      } else {
        project->cancelExport();
      }
    });
    if (!project->ExportAudio(settings, false, AudioEngine::TavroFileTagState())) return false;
    lastExport = std::dynamic_pointer_cast<ExportAudioTask>(started);
    const bool done = lastExport && finished(lastExport);
    settleEngine();
    return done;
  }

  AudioEngine::TavroExportState settings(const std::string& fileName) const {
    AudioEngine::TavroExportState s;
    s.filename = String(fileName.c_str());
    s.savePath = Util::FolderPath(String((out + "/").c_str()));
    s.sampleRate = 44100.0f;
    s.bitDepth = 16;
    s.format = 0;
    return s;
  }

  static void sine(const std::string& path, int rate = 44100, int frames = 8820) {
    writeFloatWav(path, rate, frames, [](int i, int c) { return 0.3f * std::sin(0.03f * float(i) + float(c)); });
  }

  // Neutral settings: the track's saved state is the live set's with every
  // module of its chain bypassed.
  void neutralise(const TrackPtr& track) {
    for (const auto& module : dsp->getDSPSet()->GetChainElements())
      if (module.second) module.second->SetParamValue(DSP::kUIThread, String("Bypass"), DSP::ParamValue(true));
    dsp->getDSPSet()->FlushParamChanges();
    track->setElementOrder(dsp->getElementOrder());
    track->setDSPState(dsp->getDSPState());
  }

  void freshOut() {
    removeTree(out);
    ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
  }

  std::string temp, out, keep, oldTemp;
  bool hadTemp = false;
  std::vector<std::string> asked;
  std::string keptWhileAsked;
  std::shared_ptr<ExportAudioTask> lastExport;
};

std::string errorOf(const std::shared_ptr<ExportAudioTask>& task) {
  return task->getErrorMessage().value_or(String()).StdString();
}

// ---- What is written ----

TEST_F(ExportTest, AWavAtTheProjectRateHoldsExactlyTheCropRangeAsRendered) {
  const int frames = 30000;
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"Song.wav", [&](const std::string& p) {
                                              writeFloatWav(p, 44100, frames,
                                                            [](int i, int) { return i == 5000 ? 0.5f : 0.0f; });
                                            }}}));
  const TrackPtr track = project->getTracks()[0];
  neutralise(track);
  track->clipInfo.croppedSamples.start = 4000;
  track->clipInfo.croppedSamples.end = 4000 + 9999;
  // No dither at 32 bits: only the chain between source and file.
  auto task = std::make_shared<KeepingExportTask>(ExportAudioTask::TrackList{{track, outPath("Song.wav")}},
                                                  config(44100.0f, 32, 0), keep);
  EXPECT_FLOAT_EQ(task->getTotalWork(), 10000.0f);
  EXPECT_EQ(task->getProgressText().value_or(String()), String("(0 of 1) 0%"));
  ASSERT_NO_FATAL_FAILURE(run(task));
  EXPECT_FALSE(task->getErrorMessage().valid()) << errorOf(task);
  EXPECT_EQ(task->getExportedFiles(), std::vector<Util::FilePath>{outPath("Song.wav")});
  EXPECT_EQ(task->getStatusText(), String("Copying track Song.wav"));
  EXPECT_EQ(task->getProgressText().value_or(String()), String("(1 of 1) 100.0%"));

  const Sound sound = readSound(out + "/Song.wav");
  EXPECT_EQ(sound.rate, 44100);
  EXPECT_EQ(subtype(out + "/Song.wav"), SF_FORMAT_PCM_32);
  ASSERT_EQ(sound.frames(), 10000u);
  for (int c = 0; c < 2; ++c) {
    size_t peak = 0;
    for (size_t i = 0; i < sound.frames(); ++i)
      if (std::fabs(sound.at(i, c)) > std::fabs(sound.at(peak, c))) peak = i;
    EXPECT_EQ(peak, 1000u) << "channel " << c;
    EXPECT_GT(std::fabs(sound.at(peak, c)), 0.05f);
  }
  // The file is the bounce itself.
  ASSERT_EQ(task->renders.size(), 1u);
  EXPECT_EQ(slurp(out + "/Song.wav"), slurp(task->renders[0]));
  // Made for this task alone; the finished file is an ordinary new one.
  EXPECT_EQ(task->renderModes, std::vector<unsigned>{0600u});
  struct stat written {};
  ASSERT_EQ(::stat((out + "/Song.wav").c_str(), &written), 0);
  EXPECT_EQ(written.st_mode & 07777, 0666u & ~processUmask());
  EXPECT_EQ(listing(temp), std::vector<std::string>{});
  EXPECT_EQ(listing(out), std::vector<std::string>{"Song.wav"});
  EXPECT_EQ(task->getFailedRemovals(), 0u);
  // The engine's list holds the live elements again, and only them.
  EXPECT_EQ(engine->getEngine()->GetInsertList(0).size(), engine->getInserts().size());
}

TEST_F(ExportTest, TheDitherTakesTheExportDepthAndStaysOffAt32Bits) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"Song.wav", [](const std::string& p) { sine(p); }}}));
  struct Case {
    unsigned bits;
    bool dither;
    bool bypassed;
    unsigned resolution;  // when not bypassed
  } cases[] = {{32, true, true, 0}, {24, true, false, 4}, {16, true, false, 2}, {16, false, true, 0}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + (c.dither ? " dithered" : " plain"));
    const std::string name = "Song" + std::to_string(n++) + ".wav";
    auto task = std::make_shared<ExportAudioTask>(
        ExportAudioTask::TrackList{{project->getTracks()[0], outPath(name)}}, config(44100.0f, c.bits, 0));
    task->setDitherEnabled(c.dither);
    // The dither as the export leaves it, read before its set goes.
    struct Seen {
      int ends = 0;
      bool found = false, bypassed = false;
      unsigned resolution = 99;
      std::weak_ptr<TavroApp::TavroDSP> set;
    } seen;
    task->setExportSetEndFunction([&seen](const std::shared_ptr<TavroApp::TavroDSP>& set) {
      ++seen.ends;
      seen.set = set;
      std::shared_ptr<DSP::Element> dither = set->getDSPSet()->GetElement(String("Dither"));
      seen.found = dither != nullptr;
      if (!dither) return;
      seen.bypassed = dither->GetBoolParamValue(DSP::kUIThread, String("Bypass"));
      seen.resolution = dither->GetEnumParamValue(DSP::kUIThread, String("Dither Resolution"));
    });
    ASSERT_NO_FATAL_FAILURE(run(task));
    ASSERT_EQ(task->getExportedFiles().size(), 1u) << errorOf(task);
    ASSERT_EQ(seen.ends, 1);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.bypassed, c.bypassed);
    if (!c.bypassed) {
      EXPECT_EQ(seen.resolution, c.resolution);
    }
    // The export's whole chain goes with its end, not with the task.
    EXPECT_FALSE(task->getExportDSP()) << "the task holds the export's set";
    EXPECT_TRUE(seen.set.expired()) << "the export's set outlives the export";
    EXPECT_EQ(readSound(out + "/" + name).frames(), 8820u);
  }
}

// A crop from a project or its history may reach past the clip: the export
// holds the clip's samples from the crop's start, never a size from the
// crop's end alone.
TEST_F(ExportTest, ACropReachingPastTheClipExportsOnlyTheClip) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"Song.wav", [](const std::string& p) { sine(p); }}}));
  const TrackPtr track = project->getTracks()[0];
  const uint64_t largest = std::numeric_limits<uint64_t>::max();
  const struct {
    const char* what;
    uint64_t start, end, frames;
  } cases[] = {{"to the largest signed end", 0, uint64_t(std::numeric_limits<int64_t>::max()), 8820},
               {"to the largest end", 0, largest, 8820},
               {"from 100 to near the largest end", 100, largest - 5, 8720},
               {"from past the clip", 9000, 20000, 0}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    track->clipInfo.croppedSamples.start = c.start;
    track->clipInfo.croppedSamples.end = c.end;
    const std::string name = "Song" + std::to_string(n++) + ".wav";
    auto task = std::make_shared<ExportAudioTask>(ExportAudioTask::TrackList{{track, outPath(name)}},
                                                  config(44100.0f, 16, 0));
    EXPECT_FLOAT_EQ(task->getTotalWork(), float(c.frames));
    if (c.frames == 0) continue;
    ASSERT_NO_FATAL_FAILURE(run(task));
    ASSERT_EQ(task->getExportedFiles().size(), 1u) << errorOf(task);
    EXPECT_EQ(readSound(out + "/" + name).frames(), c.frames);
  }
}

// A history step's trim range is a number from a file: restored, one outside
// the current track's clip becomes the whole clip, as a loaded project's crop
// does, and the export that follows holds the clip.
TEST_F(ExportTest, ARestoredTrimRangeOutsideTheClipBecomesTheWholeClip) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"Song.wav", [](const std::string& p) { sine(p); }}}));
  const TrackPtr track = project->getTracks()[0];
  engine->setCurrentTrack(track);
  const int64_t largest = std::numeric_limits<int64_t>::max();
  const struct {
    const char* what;
    int64_t start, end;
    uint64_t cropStart, cropEnd;
  } cases[] = {{"inside the clip", 100, 200, 100, 200},    {"to the largest end", 0, largest, 0, 8819},
               {"from before the clip", -5, 100, 0, 8819}, {"past the clip's end", 100, 8820, 0, 8819},
               {"backwards", 300, 200, 0, 8819},           {"the largest on both sides", largest, largest, 0, 8819}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine->restoreTrimRange(AudioEngine::TrimRange::of(c.start, c.end));
    EXPECT_EQ(track->clipInfo.croppedSamples.start, c.cropStart);
    EXPECT_EQ(track->clipInfo.croppedSamples.end, c.cropEnd);
    EXPECT_EQ(engine->getTrimRange(), AudioEngine::AudioEngine::SampleRange(c.cropStart, c.cropEnd));
    const std::string name = "Trim" + std::to_string(n++) + ".wav";
    auto task = std::make_shared<ExportAudioTask>(ExportAudioTask::TrackList{{track, outPath(name)}},
                                                  config(44100.0f, 16, 0));
    EXPECT_FLOAT_EQ(task->getTotalWork(), float(c.cropEnd - c.cropStart + 1));
  }
}

// A -80 dBFS sine and then silence, at the project's rate, with the dither
// module as a new track has it ("Dithering Type" "None"). Without dither
// every word is the nearest step to the source; with it the error is white
// triangular noise at the export depth: a quarter of a step squared, no
// offset, unrelated to the signal, and the silence is no longer all zero.
TEST_F(ExportTest, AQuietSineIsRoundedWithoutDitherAndDitheredAtTheExportDepthWithIt) {
  const int tone = 44100, frames = tone + 22050;
  const double amplitude = std::pow(10.0, -80.0 / 20.0);
  const SampleFunction quiet = [&](int i, int c) {
    return i < tone ? float(amplitude * std::sin(2.0 * M_PI * 1000.0 * i / 44100.0 + c)) : 0.0f;
  };
  ASSERT_NO_FATAL_FAILURE(
      makeProjectWith(44100.0f, {{"Quiet.wav", [&](const std::string& p) { writeFloatWav(p, 44100, frames, quiet); }}}));
  neutralise(project->getTracks()[0]);
  ASSERT_EQ(dsp->getDSPSet()->GetElement(String("Dither"))->GetEnumParamValue(DSP::kUIThread, String("Dithering Type")),
            0u);
  struct Case {
    unsigned bits;
    bool dither;
    int subtype;
  } cases[] = {{16, false, SF_FORMAT_PCM_16}, {16, true, SF_FORMAT_PCM_16}, {24, false, SF_FORMAT_PCM_24},
               {24, true, SF_FORMAT_PCM_24}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + (c.dither ? " dithered" : " plain"));
    const std::string name = "Quiet" + std::to_string(n++) + ".wav";
    auto task = std::make_shared<ExportAudioTask>(ExportAudioTask::TrackList{{project->getTracks()[0], outPath(name)}},
                                                  config(44100.0f, c.bits, 0));
    task->setDitherEnabled(c.dither);
    ASSERT_NO_FATAL_FAILURE(run(task));
    ASSERT_EQ(task->getExportedFiles().size(), 1u) << errorOf(task);
    const Sound sound = readSound(out + "/" + name);
    EXPECT_EQ(subtype(out + "/" + name), c.subtype);
    ASSERT_EQ(sound.frames(), size_t(frames));
    const double steps = std::ldexp(1.0, int(c.bits) - 1);
    // Errors in steps, over the tone and over the silence.
    double worst = 0.0, sum = 0.0, squares = 0.0, withSignal = 0.0, signalSquares = 0.0, lagged = 0.0;
    size_t nonZeroInSilence = 0, count = 0;
    double silentSquares = 0.0;
    for (int ch = 0; ch < 2; ++ch) {
      double previous = 0.0;
      for (int i = 0; i < frames; ++i) {
        const double x = double(quiet(i, ch)) * steps;
        const double word = double(sound.at(size_t(i), ch)) * steps;
        EXPECT_EQ(word, std::round(word)) << "frame " << i;
        const double error = word - x;
        worst = std::max(worst, std::fabs(error));
        sum += error;
        squares += error * error;
        withSignal += error * x;
        signalSquares += x * x;
        if (i > 0) lagged += error * previous;
        previous = error;
        ++count;
        if (i >= tone) {
          silentSquares += word * word;
          if (word != 0.0) ++nonZeroInSilence;
        }
      }
    }
    const double rms = std::sqrt(squares / double(count));
    const double mean = sum / double(count);
    if (!c.dither) {
      EXPECT_LE(worst, 0.5 + 1e-6);
      EXPECT_EQ(nonZeroInSilence, 0u);
      EXPECT_NEAR(mean, 0.0, 0.01);
      continue;
    }
    // Triangular dither of one step either way plus the rounding: at most
    // 1.5 steps, a variance of 1/6 + 1/12.
    EXPECT_LE(worst, 1.5 + 1e-6);
    EXPECT_NEAR(rms, 0.5, 0.03);
    EXPECT_NEAR(mean, 0.0, 0.01);
    EXPECT_LT(std::fabs(withSignal) / std::sqrt(squares * signalSquares), 0.02);
    EXPECT_LT(std::fabs(lagged) / squares, 0.03);
    // A quarter of the silent words are one step off zero.
    const size_t silent = size_t(2 * (frames - tone));
    EXPECT_NEAR(double(nonZeroInSilence) / double(silent), 0.25, 0.02);
    EXPECT_NEAR(std::sqrt(silentSquares / double(silent)), 0.5, 0.03);
  }
}

TEST_F(ExportTest, WavAndAiffAreConvertedToTheExportRateOrCopied) {
  ASSERT_NO_FATAL_FAILURE(
      makeProjectWith(48000.0f, {{"Song.wav", [](const std::string& p) { sine(p, 48000, 9600); }}}));
  struct Case {
    const char* name;
    unsigned format;
    float rate;
    unsigned bits;
    const char* type;
    long frames;
    float work;  // L, plus 2·L·r when the rates differ
    const char* status;
  } cases[] = {
      {"Song.wav", 0, 96000.0f, 24, "wav", 2 * 9600, 9600.0f * 5.0f, "Resampling track Song.wav"},
      {"Song.aif", 1, 96000.0f, 16, "aiff", 2 * 9600, 9600.0f * 5.0f, "Resampling track Song.aif"},
      {"Same.aif", 1, 48000.0f, 24, "aiff", 9600, 9600.0f, "Copying track Same.aif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto task = std::make_shared<ExportAudioTask>(
        ExportAudioTask::TrackList{{project->getTracks()[0], outPath(c.name)}}, config(c.rate, c.bits, c.format));
    EXPECT_FLOAT_EQ(task->getTotalWork(), c.work);
    ASSERT_NO_FATAL_FAILURE(run(task));
    ASSERT_EQ(task->getExportedFiles().size(), 1u) << errorOf(task);
    EXPECT_EQ(task->getStatusText(), String(c.status));
    const std::string file = out + "/" + c.name;
    EXPECT_NEAR(std::atol(commandOutput("soxi -s " + quoted(file)).c_str()), c.frames, 1);
    EXPECT_EQ(commandOutput("soxi -t " + quoted(file)), std::string(c.type) + "\n");
    EXPECT_EQ(std::atof(commandOutput("soxi -r " + quoted(file)).c_str()), double(c.rate));
    EXPECT_EQ(std::atoi(commandOutput("soxi -b " + quoted(file)).c_str()), int(c.bits));
    EXPECT_NEAR(task->getDoneWork(), task->getTotalWork(), task->getTotalWork() * 0.01f);
    EXPECT_EQ(listing(temp), std::vector<std::string>{});
  }
}

// A target whose name is as long as a folder takes (244 bytes and its
// extension) exports whole, in every format: the work files' names are cut
// to fit, and none is left.
TEST_F(ExportTest, ATargetWithALongLegalNameExports) {
  ASSERT_NO_FATAL_FAILURE(
      makeProjectWith(48000.0f, {{"Song.wav", [](const std::string& p) { sine(p, 48000, 9600); }}}));
  const struct {
    const char* extension;
    unsigned format;
    float rate;
    const char* codec;
  } cases[] = {{".wav", 0, 44100.0f, "pcm_s16le"}, {".aif", 1, 48000.0f, "pcm_s16be"}, {".mp3", 2, 44100.0f, "mp3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    const std::string name = std::string(244 - 4, 'n') + c.extension;
    auto task = std::make_shared<ExportAudioTask>(ExportAudioTask::TrackList{{project->getTracks()[0], outPath(name)}},
                                                  config(c.rate, 16, c.format));
    ASSERT_NO_FATAL_FAILURE(run(task));
    ASSERT_EQ(task->getExportedFiles().size(), 1u) << errorOf(task);
    EXPECT_EQ(probe(out + "/" + name)["codec_name"], c.codec);
    EXPECT_EQ(listing(out), std::vector<std::string>{name});
    EXPECT_EQ(listing(temp), std::vector<std::string>{});
    ::unlink((out + "/" + name).c_str());
  }
}

// A quiet sine through a rate change is dithered once, at the end: the one
// quantisation leaves no harmonics above the noise.
TEST_F(ExportTest, AQuietSineConvertedTo16BitsHasNoHarmonics) {
  const double frequency = 1000.0;
  const double amplitude = std::pow(10.0, -80.0 / 20.0);
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(48000.0f, {{"Quiet.wav", [&](const std::string& p) {
                                              writeFloatWav(p, 48000, 96000, [&](int i, int) {
                                                return float(amplitude * std::sin(2.0 * M_PI * frequency * i / 48000.0));
                                              });
                                            }}}));
  // A dither that adds noise ("Type 1"), saved with the track.
  dsp->getDSPSet()->GetElement(String("Dither"))->SetParamValue(DSP::kUIThread, String("Dithering Type"), DSP::ParamValue(2u));
  dsp->getDSPSet()->FlushParamChanges();
  neutralise(project->getTracks()[0]);
  auto task = std::make_shared<ExportAudioTask>(
      ExportAudioTask::TrackList{{project->getTracks()[0], outPath("Quiet.wav")}}, config(44100.0f, 16, 0));
  ASSERT_NO_FATAL_FAILURE(run(task));
  ASSERT_EQ(task->getExportedFiles().size(), 1u) << errorOf(task);
  const Sound sound = readSound(out + "/Quiet.wav");
  ASSERT_EQ(sound.rate, 44100);
  EXPECT_EQ(subtype(out + "/Quiet.wav"), SF_FORMAT_PCM_16);
  ASSERT_GE(sound.frames(), 66150u);
  std::vector<double> x;
  for (size_t i = 22050; i < 66150; ++i) x.push_back(sound.at(i, 0));
  const double fundamental = powerAt(x, 44100.0, frequency);
  for (int h = 2; h <= 7; ++h) {
    const double f = frequency * h;
    double noise = 0.0;
    int count = 0;
    for (int offset = 30; offset <= 150; offset += 3) {
      noise += powerAt(x, 44100.0, f + offset) + powerAt(x, 44100.0, f - offset);
      count += 2;
    }
    noise /= count;
    EXPECT_LT(powerAt(x, 44100.0, f), 20.0 * noise) << "harmonic " << h;
    EXPECT_GT(fundamental, 1000.0 * noise) << "harmonic " << h;
  }
}

TEST_F(ExportTest, Mp3IsConstant192AndAacAnM4aAt256BothCloseToTheirSource) {
  const int frames = 88200;
  const SampleFunction music = [](int i, int c) {
    const double t = i / 44100.0;
    return float(0.2 * std::sin(2 * M_PI * 220.0 * t + c) + 0.1 * std::sin(2 * M_PI * 1375.0 * t) +
                 0.05 * std::sin(2 * M_PI * 4100.0 * t * (1.0 + 0.1 * std::sin(t))));
  };
  std::vector<float> source(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) source[size_t(i) * 2 + size_t(c)] = music(i, c);
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(
      44100.0f, {{"Song.wav", [&](const std::string& p) { writeFloatWav(p, 44100, frames, music); }}}));
  neutralise(project->getTracks()[0]);
  struct Case {
    const char* name;
    unsigned format, bits;
    checked_value<unsigned> bitRate;
    const char* codec;
    double kbps;
    const char* status;
  } cases[] = {{"Song.mp3", 2, 16, checked_value<unsigned>(), "mp3", 192, "Encoding file to MP3"},
               {"Song.m4a", 3, 32, checked_value<unsigned>(256u), "aac", 256, "Encoding file to AAC"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto task = std::make_shared<KeepingExportTask>(
        ExportAudioTask::TrackList{{project->getTracks()[0], outPath(c.name)}},
        config(44100.0f, c.bits, c.format, c.bitRate), keep);
    EXPECT_FLOAT_EQ(task->getTotalWork(), 2.0f * frames);
    ASSERT_NO_FATAL_FAILURE(run(task));
    ASSERT_EQ(task->getExportedFiles().size(), 1u) << errorOf(task);
    EXPECT_EQ(task->getStatusText(), String(c.status));
    const std::string file = out + "/" + c.name;
    std::map<std::string, std::string> stream = probe(file);
    EXPECT_EQ(stream["codec_name"], c.codec);
    EXPECT_EQ(stream["sample_rate"], "44100");
    EXPECT_EQ(stream["channels"], "2");
    const double kbps = std::atof(stream["bit_rate"].c_str()) / 1000.0;
    if (c.format == 2) {
      EXPECT_EQ(kbps, c.kbps);
      // Constant bit rate: the frames are 626 or 627 bytes (the padding bit).
      // The first and last packets carry the samples to skip as side data,
      // which the listing prints after their size.
      EXPECT_EQ(commandOutput("ffprobe -v error -show_entries packet=size -of csv=p=0 " + quoted(file) +
                              " | cut -d, -f1 | grep -v '^$' | sort -u"),
                "626\n627\n");
    } else {
      EXPECT_EQ(stream["profile"], "LC");
      EXPECT_NEAR(kbps, c.kbps, c.kbps * 0.15);
      EXPECT_EQ(slurp(file).substr(4, 4), "ftyp");
    }
    // Decoded, aligned and compared with the source: the whole chain, bounce
    // blocks included, is continuous.
    ASSERT_EQ(task->renders.size(), 1u);
    EXPECT_EQ(readSound(task->renders[0]).frames(), size_t(frames));
    const std::vector<float> decoded = decodeStereo(file);
    ASSERT_GT(decoded.size(), size_t(frames));
    // The correlation of the source from frame `from` (count frames) with
    // the decoded audio lag frames later.
    auto correlation = [&](int channel, int lag, int from, int count) {
      double xy = 0, xx = 0, yy = 0;
      for (int i = from; i < from + count; ++i) {
        const size_t j = size_t(i + lag) * 2 + size_t(channel);
        if (j >= decoded.size()) break;
        const double x = source[size_t(i) * 2 + size_t(channel)];
        const double y = decoded[j];
        xy += x * y;
        xx += x * x;
        yy += y * y;
      }
      return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : -1.0;
    };
    for (int channel = 0; channel < 2; ++channel) {
      // Aligned on a stretch, then compared over the whole length.
      int lag = 0;
      double best = -1.0;
      for (int l = 0; l < 4096; ++l) {
        const double r = correlation(channel, l, 2000, 4096);
        if (r > best) {
          best = r;
          lag = l;
        }
      }
      EXPECT_GT(correlation(channel, lag, 2000, frames - 4096 - 2000), 0.99) << "channel " << channel << " lag " << lag;
    }
  }
  EXPECT_EQ(listing(temp), std::vector<std::string>{});
}

// A minute of music exported through the project as a WAV, and as a tagged
// MP3 and a tagged M4A of the same settings. The MP3's tag goes in front of
// the audio; its information frame stays its first frame, so a decoder
// drops the encoder delay and padding: exactly the minute, aligned with the
// WAV. The M4A records its priming and the minute's length in its edit list,
// which the tagging keeps: ffmpeg starts it at the minute's first frame and
// the system's decoder ends it at the last.
TEST_F(ExportTest, ATaggedMp3AndM4aMinuteDecodeToTheMinuteAlignedWithTheWavExport) {
  if (commandOutput("ffmpeg -version 2>/dev/null").empty()) GTEST_SKIP() << "no ffmpeg";
  const int frames = 60 * 44100;
  const SampleFunction music = [](int i, int c) {
    const double t = i / 44100.0;
    return float(0.2 * std::sin(2 * M_PI * 220.0 * t * (1.0 + 0.05 * std::sin(0.7 * t)) + c) +
                 0.1 * std::sin(2 * M_PI * 1375.0 * t) * std::sin(2 * M_PI * 0.5 * t));
  };
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(
      44100.0f, {{"Minute.wav", [&](const std::string& p) { writeFloatWav(p, 44100, frames, music); }}}));
  neutralise(project->getTracks()[0]);
  const TavroApp::TavroProject::State unexported = project->getState();
  struct Export {
    unsigned format;
    const char* extension;
  };
  const Export exports[] = {{0, "wav"}, {2, "mp3"}, {3, "m4a"}};
  for (const Export& e : exports) {
    const bool lossy = e.format != 0;
    SCOPED_TRACE(e.extension);
    const std::string name = std::string("Minute.") + e.extension;
    AudioEngine::TavroExportState s = settings(name);
    s.format = e.format;
    s.extension = String(e.extension);
    s.ditherEnabled = false;
    AudioEngine::TavroFileTagState tags;
    tags.title = String("A Minute");
    tags.artist = String("Nobody");
    std::vector<std::shared_ptr<Tasks::TavroTask>> started;
    ScopedConnection c = project->exportTaskStarted.connect(
        [&](const std::shared_ptr<Tasks::TavroTask>& t) { started.push_back(t); });
    ASSERT_TRUE(project->ExportAudio(s, lossy, tags));
    // The export, then for the lossy files the tagging.
    const size_t tasks = lossy ? 2 : 1;
    ASSERT_TRUE(pumpUntil(
        [&] {
          return started.size() == tasks && started.back()->getState() == Tasks::State::Finished;
        },
        1200000));
    settleEngine();
    for (const auto& t : started) EXPECT_FALSE(t->getErrorMessage().valid());
  }
  // Exporting changes nothing of the project: nothing to save.
  EXPECT_EQ(project->getState(), unexported);
  const Sound wav = readSound(out + "/Minute.wav");
  ASSERT_EQ(wav.frames(), size_t(frames));
  const std::string mp3 = slurp(out + "/Minute.mp3");
  // The tag, then the information frame ("Info" after the side information
  // of an MPEG-1 stereo frame), then the audio.
  ASSERT_GT(mp3.size(), 10u);
  ASSERT_EQ(mp3.substr(0, 3), "ID3");
  const size_t tagSize = 10 + ((size_t(uint8_t(mp3[6])) << 21) | (size_t(uint8_t(mp3[7])) << 14) |
                               (size_t(uint8_t(mp3[8])) << 7) | size_t(uint8_t(mp3[9])));
  ASSERT_GT(mp3.size(), tagSize + 200);
  EXPECT_EQ(uint8_t(mp3[tagSize]), 0xFF);
  EXPECT_EQ(uint8_t(mp3[tagSize + 1]) & 0xE0, 0xE0);
  EXPECT_EQ(mp3.substr(tagSize + 36, 4), "Info");
  EXPECT_NE(mp3.substr(tagSize + 36, 200).find("LAME"), std::string::npos);

  // The M4A states the minute's length; ffmpeg (of this version) plays the
  // padding of its last unit, the system's decoder does not.
  const std::string m4a = out + "/Minute.m4a";
  EXPECT_EQ(commandOutput("ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts -of csv=p=0 " +
                          quoted(m4a)),
            std::to_string(frames) + "\n");
  std::vector<float> own;
  {
    std::shared_ptr<Audio::Decode::Stream> d = Audio::Decode::OpenDecoder(Util::FilePath(String(m4a.c_str())));
    ASSERT_TRUE(d);
    ASSERT_EQ(d->Sync().numChannels, 2);
    EXPECT_EQ(d->GetLength(), uint32_t(frames));
    std::vector<float> block(2 * 4096);
    for (uint32_t got = 1; got > 0;) {
      d->ReadFloatInterleaved(4096, block.data(), &got);
      own.insert(own.end(), block.begin(), block.begin() + 2 * ptrdiff_t(got));
    }
  }
  EXPECT_EQ(own.size() / 2, size_t(frames));
  const std::vector<float> m4aByFfmpeg = decodeStereo(m4a);
  EXPECT_GE(m4aByFfmpeg.size() / 2, size_t(frames));
  EXPECT_LT(m4aByFfmpeg.size() / 2, size_t(frames) + 1024);

  const std::pair<const char*, std::vector<float>> decodings[] = {
      {"mp3 by ffmpeg", decodeStereo(out + "/Minute.mp3")}, {"m4a by ffmpeg", m4aByFfmpeg}, {"m4a by ours", own}};
  for (const char* file : {"/Minute.mp3", "/Minute.m4a"})
    EXPECT_NE(commandOutput("ffprobe -v error -show_entries format_tags=title -of csv=p=0 " + quoted(out + file))
                  .find("A Minute"),
              std::string::npos)
        << file;
  for (const auto& decoding : decodings) {
    const std::string by = decoding.first;
    const std::vector<float>& decoded = decoding.second;
    SCOPED_TRACE(by);
    if (by == "mp3 by ffmpeg") {
      EXPECT_NEAR(double(decoded.size() / 2), double(frames), 1.0);
    }
    // The lag of the decoded audio against the WAV's, either way.
    auto correlation = [&](int lag) {
      double xy = 0, xx = 0, yy = 0;
      for (int i = 20 * 44100; i < 20 * 44100 + 8192; ++i) {
        const size_t j = size_t(i + lag) * 2;
        if (j + 1 >= decoded.size()) break;
        const double x = wav.at(size_t(i), 0);
        const double y = decoded[j];
        xy += x * y;
        xx += x * x;
        yy += y * y;
      }
      return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : -1.0;
    };
    int lag = 0;
    double best = -2.0;
    for (int l = -2500; l <= 2500; ++l) {
      const double r = correlation(l);
      if (r > best) {
        best = r;
        lag = l;
      }
    }
    EXPECT_EQ(lag, 0);
    EXPECT_GT(best, 0.99);
    // The same level as the WAV, channel by channel, over the middle minute's
    // worth of seconds.
    for (int c = 0; c < 2; ++c) {
      double wavSum = 0, lossySum = 0;
      for (int i = 5 * 44100; i < 55 * 44100; ++i) {
        wavSum += double(wav.at(size_t(i), c)) * wav.at(size_t(i), c);
        lossySum += double(decoded[size_t(i) * 2 + size_t(c)]) * decoded[size_t(i) * 2 + size_t(c)];
      }
      EXPECT_NEAR(10.0 * std::log10(lossySum / wavSum), 0.0, 0.03) << "channel " << c;
    }
  }
  EXPECT_EQ(listing(out), (std::vector<std::string>{"Minute.m4a", "Minute.mp3", "Minute.wav"}));
}

// ---- Trims and fades ----

// The gain of a fade's curve at x in [0, 1], by the curve's index in its menu
// (Log, Linear, Cosine, Equal power).
double curveGain(unsigned type, double x) {
  switch (type) {
    case 0:
      return 0.5 - 0.5 * std::cos(M_PI * std::pow(x, 1.5));
    case 1:
      return x;
    case 2:
      return 0.5 - 0.5 * std::cos(M_PI * x);
    default:
      return 0.5 - 0.5 * std::cos(M_PI * std::pow(x, 0.7));
  }
}

// A track trimmed and faded as the overlay does it (the ranges and curves
// through the parameters the overlay binds to), exported through the project
// in every format and at every rate the dialog offers: each file holds the
// trim, with the fades' gains along their curves. Read back with libsndfile
// and ffmpeg: at the project's rate the lossless file is the source times
// the curve sample by sample; converted and encoded files follow it over
// every 10 ms window.
TEST_F(ExportTest, ATrimmedFadedTrackExportsItsFadesInEveryFormatAndAtEveryRate) {
  const bool ffmpeg = !commandOutput("ffmpeg -version 2>/dev/null").empty();
  const double amplitude = 0.5, frequency = 1000.0;
  const int frames = 52920;  // 1.2 s
  const SampleFunction tone = [&](int i, int c) {
    return float(amplitude * std::sin(2.0 * M_PI * frequency * i / 44100.0 + 0.7 * c));
  };
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(
      44100.0f, {{"Song.wav", [&](const std::string& p) { writeFloatWav(p, 44100, frames, tone); }}}));
  const TrackPtr track = project->getTracks()[0];
  ASSERT_EQ(engine->getCurrentTrack(), track.get());
  neutralise(track);
  const Sound source = readSound(sources + "/Song.wav");
  ASSERT_EQ(source.frames(), size_t(frames));

  // Trim 0.1-1.1 s, fades of 0.25 s at both ends; the clip starts the timeline.
  const long long trimStart = 4410, trimEnd = 48509, fade = 11025;
  const long long length = trimEnd - trimStart + 1;
  engine->getTrimEndParam().setInOneGesture(trimEnd);
  engine->getTrimStartParam().setInOneGesture(trimStart);
  typedef Controller::Param<value_range<long long>> RangeParam;
  auto published = [&](const char* key) -> RangeParam* {
    const boost::any value = engine->getKeyValueCodingMap().getValueForKey(String(key));
    RangeParam* const* p = boost::any_cast<RangeParam*>(&value);
    return p ? *p : nullptr;
  };
  RangeParam* fadeIn = published("FadeInRange");
  RangeParam* fadeOut = published("FadeOutRange");
  ASSERT_NE(fadeIn, nullptr);
  ASSERT_NE(fadeOut, nullptr);
  fadeIn->setInOneGesture(value_range<long long>(trimStart, trimStart + fade - 1));
  fadeOut->setInOneGesture(value_range<long long>(trimEnd - fade + 1, trimEnd));
  std::shared_ptr<DSP::Element> fadeElement = dsp->getDSPSet()->GetElement(String("Fade In Out"));
  ASSERT_TRUE(fadeElement);
  Controller::EnumParam* inType = fadeElement->GetEnumController(String("Fade In Type"));
  Controller::EnumParam* outType = fadeElement->GetEnumController(String("Fade Out Type"));
  ASSERT_NE(inType, nullptr);
  ASSERT_NE(outType, nullptr);

  struct Case {
    unsigned format;
    const char* extension;
    float rate;
    unsigned bits;
  };
  std::vector<Case> cases;
  for (float rate : {44100.0f, 11025.0f, 22050.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f}) {
    cases.push_back({0, "wav", rate, 32});
    cases.push_back({1, "aiff", rate, 32});
  }
  // The encoders take 44.1 kHz, MP3 16 bits and AAC 32, as the dialog sets.
  cases.push_back({2, "mp3", 44100.0f, 16});
  cases.push_back({3, "m4a", 44100.0f, 32});

  for (size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    // Every pairing of curves, the default's too, in turn.
    const unsigned inCurve = unsigned(n % 4), outCurve = unsigned((n / 4 + n + 1) % 4);
    const bool lossy = c.format >= 2;
    const std::string name = "Faded" + std::to_string(n) + "." + c.extension;
    SCOPED_TRACE(name + " at " + std::to_string(int(c.rate)) + " Hz, curves " + std::to_string(inCurve) + "/" +
                 std::to_string(outCurve));
    if (lossy && !ffmpeg) continue;
    inType->setInOneGesture(inCurve);
    outType->setInOneGesture(outCurve);
    AudioEngine::TavroExportState s = settings(name);
    s.format = c.format;
    s.extension = String(c.extension);
    s.sampleRate = c.rate;
    s.bitDepth = c.bits;
    s.ditherEnabled = false;
    ASSERT_TRUE(exportThroughProject(s, {}));
    ASSERT_EQ(lastExport->getExportedFiles().size(), 1u) << errorOf(lastExport);

    // The file's frames, deinterleaved into what a channel holds.
    const std::string file = out + "/" + name;
    Sound sound;
    if (lossy) {
      sound.rate = 44100;
      sound.channels = 2;
      sound.samples = decodeStereo(file);
    } else {
      sound = readSound(file);
      ASSERT_EQ(sound.channels, 2);
      EXPECT_EQ(sound.rate, int(c.rate));
    }
    const double ratio = double(c.rate) / 44100.0;
    const size_t expected = size_t(std::llround(double(length) * ratio));
    if (lossy) {
      ASSERT_GE(sound.frames(), expected);
    } else {
      ASSERT_NEAR(double(sound.frames()), double(expected), 2.0);
    }
    // The gain the user hears at a position of the trim (in source samples).
    auto gain = [&](double t) {
      double g = 1.0;
      if (t < double(fade)) g *= curveGain(inCurve, std::min(1.0, std::max(0.0, (t + 0.5) / double(fade))));
      const double fromOut = t - double(length - fade);
      if (fromOut >= 0.0)
        g *= curveGain(outCurve, 1.0 - std::min(1.0, std::max(0.0, (fromOut + 0.5) / double(fade))));
      return g;
    };
    if (!lossy && c.rate == 44100.0f) {
      // Copied: each sample is the source's times the curve.
      size_t wrong = 0;
      double worst = 0.0;
      for (size_t k = 0; k < size_t(length) && k < sound.frames(); ++k)
        for (int ch = 0; ch < 2; ++ch) {
          const double want = gain(double(k)) * source.at(size_t(trimStart) + k, ch);
          const double error = std::fabs(sound.at(k, ch) - want);
          worst = std::max(worst, error);
          if (error > 1e-6) ++wrong;
        }
      EXPECT_EQ(wrong, 0u) << "largest error " << worst;
    }
    // Every 10 ms: the window's level against the source's faded along the
    // curves (and not the source's own).
    const size_t window = size_t(std::llround(0.01 * double(sound.rate)));
    const double tolerance = (lossy ? 0.05 : 0.01) * amplitude;
    size_t off = 0, checked = 0;
    double worst = 0.0;
    for (size_t w = 0; (w + 1) * window <= expected; ++w) {
      for (int ch = 0; ch < 2; ++ch) {
        double got = 0.0, want = 0.0;
        for (size_t k = w * window; k < (w + 1) * window; ++k) {
          const double t = double(k) / ratio;
          const double x = gain(t) * amplitude *
                           std::sin(2.0 * M_PI * frequency * (double(trimStart) + t) / 44100.0 + 0.7 * ch);
          want += x * x;
          got += double(sound.at(k, ch)) * sound.at(k, ch);
        }
        const double error = std::fabs(std::sqrt(got / double(window)) - std::sqrt(want / double(window)));
        worst = std::max(worst, error);
        if (error > tolerance) ++off;
        ++checked;
      }
    }
    EXPECT_GT(checked, 190u);
    EXPECT_EQ(off, 0u) << "of " << checked << " windows; largest level error " << worst;
  }
}

// ---- Names and failures ----

TEST_F(ExportTest, AnExistingTargetIsNumberedReplacedOrSkippedAsAnswered) {
  struct Case {
    const char* name;
    std::vector<std::string> existing;
    std::vector<std::string> answers;
    std::vector<std::string> asked;
    std::vector<std::string> exported;
    std::vector<std::string> files;
    bool replaced;
  } cases[] = {
      {"no: numbered", {"Song.wav"}, {"no"}, {"Song.wav"}, {"Song_1.wav"}, {"Song.wav", "Song_1.wav"}, false},
      {"no with Song_1 there",
       {"Song.wav", "Song_1.wav"},
       {"no"},
       {"Song.wav"},
       {"Song_2.wav"},
       {"Song.wav", "Song_1.wav", "Song_2.wav"},
       false},
      {"yes: replaced", {"Song.wav"}, {"yes"}, {"Song.wav"}, {"Song.wav"}, {"Song.wav"}, true},
      {"cancel: skipped", {"Song.wav"}, {"cancel"}, {"Song.wav"}, {}, {"Song.wav"}, false},
      {"nothing there", {}, {}, {}, {"Song.wav"}, {"Song.wav"}, true},
  };
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"Song.wav", [](const std::string& p) { sine(p); }}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(freshOut());
    for (const std::string& e : c.existing) ASSERT_NO_FATAL_FAILURE(putText(out + "/" + e, "old"));
    struct stat before {};
    ::stat((out + "/Song.wav").c_str(), &before);
    asked.clear();
    keptWhileAsked.clear();
    ASSERT_TRUE(exportThroughProject(settings("Song.wav"), c.answers));
    EXPECT_EQ(asked, c.asked);
    std::vector<Util::FilePath> exported;
    for (const std::string& e : c.exported) exported.push_back(outPath(e));
    EXPECT_EQ(lastExport->getExportedFiles(), exported);
    EXPECT_EQ(listing(out), c.files);
    EXPECT_EQ(slurp(out + "/Song.wav") != "old", c.replaced);
    if (c.replaced && !c.existing.empty()) {
      EXPECT_EQ(keptWhileAsked, "old");
      // Never written in place: the finished file took the name.
      struct stat after {};
      ::stat((out + "/Song.wav").c_str(), &after);
      EXPECT_NE(after.st_ino, before.st_ino);
      EXPECT_EQ(readSound(out + "/Song.wav").frames(), 8820u);
    }
    EXPECT_FALSE(lastExport->getErrorMessage().valid()) << errorOf(lastExport);
    EXPECT_EQ(listing(temp), std::vector<std::string>{});
  }
}

TEST_F(ExportTest, EachExistingTargetIsAskedAboutAndASkipLetsTheOthersGoOn) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"A.wav", [](const std::string& p) { sine(p); }},
                                                     {"B.wav", [](const std::string& p) { sine(p); }},
                                                     {"C.wav", [](const std::string& p) { sine(p); }}}));
  for (const char* name : {"A.wav", "B.wav"}) ASSERT_NO_FATAL_FAILURE(putText(out + "/" + name, "old"));
  AudioEngine::TavroExportState s = settings("");
  s.exportAllTracks = true;
  ASSERT_TRUE(exportThroughProject(s, {"cancel", "no"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"A.wav", "B.wav"}));
  EXPECT_EQ(lastExport->getExportedFiles(), (std::vector<Util::FilePath>{outPath("B_1.wav"), outPath("C.wav")}));
  EXPECT_EQ(listing(out), (std::vector<std::string>{"A.wav", "B.wav", "B_1.wav", "C.wav"}));
  EXPECT_EQ(slurp(out + "/A.wav"), "old");
  EXPECT_EQ(slurp(out + "/B.wav"), "old");
}

// A question ended by a cancellation has no answer: the yes given for the
// first file must not replace the second.
TEST_F(ExportTest, AnEarlierAnswerIsNotTakenForTheNextQuestion) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"A.wav", [](const std::string& p) { sine(p); }},
                                                     {"B.wav", [](const std::string& p) { sine(p); }}}));
  for (const char* name : {"A.wav", "B.wav"}) ASSERT_NO_FATAL_FAILURE(putText(out + "/" + name, "old"));
  AudioEngine::TavroExportState s = settings("");
  s.exportAllTracks = true;
  ASSERT_TRUE(exportThroughProject(s, {"yes", "stop"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"A.wav", "B.wav"}));
  EXPECT_EQ(lastExport->getExportedFiles(), std::vector<Util::FilePath>{outPath("A.wav")});
  EXPECT_EQ(slurp(out + "/B.wav"), "old");
  EXPECT_EQ(listing(out), (std::vector<std::string>{"A.wav", "B.wav"}));
  EXPECT_EQ(listing(temp), std::vector<std::string>{});
}

TEST_F(ExportTest, ATrackSourceIsNeverReplacedNorAskedAbout) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"Song.wav", [](const std::string& p) { sine(p); }}}));
  const std::string imported = root + "/Mix/Imported Audio Files";
  const std::string before = slurp(imported + "/Song.wav");
  ASSERT_FALSE(before.empty());
  AudioEngine::TavroExportState s = settings("Song.wav");
  s.savePath = Util::FolderPath(String((imported + "/").c_str()));
  ASSERT_TRUE(exportThroughProject(s, {"yes"}));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(lastExport->getExportedFiles(),
            std::vector<Util::FilePath>{Util::FilePath(String((imported + "/Song_1.wav").c_str()))});
  EXPECT_EQ(slurp(imported + "/Song.wav"), before);
}

// A track's file changed on disk while its project is open: cut, written
// over with other audio (of its length or longer) or with other bytes. The
// render would read it as it is now (silent past a cut, other audio, noise),
// so the export writes nothing, play does not start and a save goes on; each
// says which file and what it is now. The same bytes in another file of its
// name export, told of nothing.
TEST_F(ExportTest, ATrackFileChangedWhileOpenIsNeitherExportedNorPlayedAndEachSaysWhatItIsNow) {
  const int frames = 8820;
  const struct {
    const char* name;
    std::function<void(const std::string&)> change;
    const char* unreadable;
    std::vector<std::string> differences;
  } cases[] = {
      {"cut",
       [](const std::string& p) {
         struct stat st {};
         ASSERT_EQ(::stat(p.c_str(), &st), 0);
         ASSERT_EQ(::truncate(p.c_str(), st.st_size - off_t(frames / 2) * 8), 0);
       },
       "", {"it lasts 0.1 s, where the track lasts 0.2 s"}},
      {"other audio of its length",
       [](const std::string& p) {
         writeFloatWav(p, 44100, frames, [](int i, int) { return 0.3f * std::sin(0.11f * float(i)); });
       },
       "", {}},
      {"longer audio", [](const std::string& p) { sine(p, 44100, 3 * frames); }, "",
       {"it lasts 0.6 s, where the track lasts 0.2 s"}},
      {"other bytes",
       [](const std::string& p) {
         const std::string was = slurp(p);
         std::string bytes(was.size(), '\0');
         uint32_t x = 2463534242u;
         for (char& b : bytes) {
           x ^= x << 13;
           x ^= x >> 17;
           x ^= x << 5;
           b = char(x);
         }
         // In place: the track's clip holds the file open.
         FILE* f = std::fopen(p.c_str(), "r+b");
         ASSERT_NE(f, nullptr);
         ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
         std::fclose(f);
       },
       "it is not a supported audio file", {}},
  };
  struct Told {
    std::vector<TavroApp::ChangedTrackFile> files;
    TavroApp::TrackFileUse use;
  };
  std::vector<Told> told;
  listen(project->trackFilesChanged, [&](const std::vector<TavroApp::ChangedTrackFile>& files,
                                         TavroApp::TrackFileUse use) { told.push_back({files, use}); });
  unsigned round = 0;
  const auto openSong = [&](std::string& file) {
    project->newProject(checked_value<float>(44100.0f), Util::FolderPath(String(root.c_str())),
                        String(("Mix" + std::to_string(++round)).c_str()), false);
    ASSERT_EQ(project->getState(), TavroApp::TavroProject::State::Saved);
    const std::string song = sources + "/Song.wav";
    sine(song, 44100, frames);
    ASSERT_NO_FATAL_FAILURE(importAndWait({Util::FilePath(String(song.c_str()))}, 1));
    project->selectTrack(0, true);
    pump();
    file = project->getTracks()[0]->getFirstSourceFile().GetPathString().StdString();
    ASSERT_NE(file.find("/Mix" + std::to_string(round) + "/Imported Audio Files/"), std::string::npos) << file;
  };

  std::string file;
  ASSERT_NO_FATAL_FAILURE(openSong(file));
  // Put back as a copy of itself (another inode, another time), as a disk
  // mounted again or a copy gives it: the same audio.
  {
    const std::string bytes = slurp(file);
    ASSERT_EQ(::unlink(file.c_str()), 0);
    std::ofstream(file, std::ios::binary) << bytes;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 123}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  }
  ASSERT_TRUE(exportThroughProject(settings("Song.wav"), {}));
  EXPECT_EQ(readSound(out + "/Song.wav").frames(), size_t(frames));
  EXPECT_TRUE(project->saveProject());
  EXPECT_TRUE(told.empty()) << "an unchanged file was told";
  freshOut();

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(openSong(file));
    ASSERT_NO_FATAL_FAILURE(c.change(file));
    told.clear();
    size_t started = 0;
    ScopedConnection counting =
        project->exportTaskStarted.connect([&](const std::shared_ptr<Tasks::TavroTask>&) { ++started; });
    EXPECT_FALSE(project->ExportAudio(settings("Song.wav"), false, AudioEngine::TavroFileTagState()));
    pump();
    EXPECT_EQ(started, 0u);
    EXPECT_EQ(listing(out), std::vector<std::string>{}) << "something was exported from the changed file";
    EXPECT_FALSE(engine->isExportRunning());
    engine->play();
    EXPECT_FALSE(engine->isPlaying()) << "the changed file plays";
    EXPECT_TRUE(project->saveProject());
    ASSERT_EQ(told.size(), 3u);
    const TavroApp::TrackFileUse uses[] = {TavroApp::TrackFileUse::Export, TavroApp::TrackFileUse::Play,
                                           TavroApp::TrackFileUse::Save};
    for (size_t i = 0; i < told.size(); ++i) {
      EXPECT_EQ(told[i].use, uses[i]);
      ASSERT_EQ(told[i].files.size(), 1u);
      EXPECT_EQ(told[i].files[0].file.GetPathString().StdString(), file);
      EXPECT_EQ(told[i].files[0].unreadable.StdString(), c.unreadable);
      std::vector<std::string> differences;
      for (const String& d : told[i].files[0].differences) differences.push_back(d.StdString());
      EXPECT_EQ(differences, c.differences);
    }
  }
}

// Of several tracks, the one whose file was cut is not the current one:
// exporting all tracks writes none of them and names that file alone; the
// current track, whose file is whole, exports by itself, told of nothing.
TEST_F(ExportTest, AnExportOfAllTracksChecksTheFileOfEachTrack) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"A.wav", [](const std::string& p) { sine(p); }},
                                                     {"B.wav", [](const std::string& p) { sine(p); }},
                                                     {"C.wav", [](const std::string& p) { sine(p); }}}));
  project->selectTrack(0, true);
  pump();
  ASSERT_EQ(project->getTracks().size(), 3u);
  const std::string cut = project->getTracks()[2]->getFirstSourceFile().GetPathString().StdString();
  struct stat st {};
  ASSERT_EQ(::stat(cut.c_str(), &st), 0);
  ASSERT_EQ(::truncate(cut.c_str(), st.st_size / 2), 0);
  std::vector<std::pair<std::vector<std::string>, TavroApp::TrackFileUse>> told;
  listen(project->trackFilesChanged, [&](const std::vector<TavroApp::ChangedTrackFile>& files,
                                         TavroApp::TrackFileUse use) {
    std::vector<std::string> names;
    for (const TavroApp::ChangedTrackFile& file : files) names.push_back(file.file.GetPathString().StdString());
    told.emplace_back(names, use);
  });
  size_t started = 0;
  {
    ScopedConnection counting =
        project->exportTaskStarted.connect([&](const std::shared_ptr<Tasks::TavroTask>&) { ++started; });
    AudioEngine::TavroExportState all = settings("");
    all.exportAllTracks = true;
    EXPECT_FALSE(project->ExportAudio(all, false, AudioEngine::TavroFileTagState()));
    pump();
  }
  EXPECT_EQ(started, 0u);
  EXPECT_EQ(listing(out), std::vector<std::string>{});
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, std::vector<std::string>{cut});
  EXPECT_EQ(told[0].second, TavroApp::TrackFileUse::Export);

  told.clear();
  ASSERT_TRUE(exportThroughProject(settings("A.wav"), {}));
  EXPECT_EQ(readSound(out + "/A.wav").frames(), size_t(8820));
  EXPECT_TRUE(told.empty());
}

TEST_F(ExportTest, TwelveNumberedTracksAndANameWithAnotherExtension) {
  SourceList files;
  for (int i = 1; i <= 12; ++i)
    files.push_back({"t" + std::to_string(i) + ".wav", [](const std::string& p) { sine(p, 44100, 441); }});
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, files));
  AudioEngine::TavroExportState s = settings("");
  s.exportAllTracks = true;
  s.writeTrackNumbers = true;
  ASSERT_TRUE(exportThroughProject(s, {}));
  std::vector<std::string> expected;
  for (int i = 1; i <= 12; ++i)
    expected.push_back((i < 10 ? "0" : "") + std::to_string(i) + " t" + std::to_string(i) + ".wav");
  std::vector<std::string> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(listing(out), sorted);
  ASSERT_EQ(lastExport->getExportedFiles().size(), 12u);
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(lastExport->getExportedFiles()[i], outPath(expected[i]));

  ASSERT_NO_FATAL_FAILURE(freshOut());
  project->selectTrack(0, false);
  pump();
  ASSERT_TRUE(exportThroughProject(settings("Song.WAV.wav"), {}));
  EXPECT_EQ(listing(out), std::vector<std::string>{"Song.WAV.wav"});
}

TEST_F(ExportTest, AnUnwritableFolderGivesOneMessageAndLeavesNothing) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"Song.wav", [](const std::string& p) { sine(p); }}}));
  // A file where the folder should be: nothing can be made inside it.
  ASSERT_NO_FATAL_FAILURE(putText(out + "/blocked", ""));
  for (unsigned format : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(format);
    AudioEngine::TavroExportState s = settings("Song.wav");
    s.savePath = Util::FolderPath(String((out + "/blocked/sub/").c_str()));
    s.format = format;
    ASSERT_TRUE(exportThroughProject(s, {}));
    EXPECT_EQ(errorOf(lastExport),
              "Failed to export file " + out + "/blocked/sub/Song.wav. " + std::strerror(ENOTDIR) + ".");
    EXPECT_EQ(lastExport->getErrorTitle().value_or(String()), String("Error"));
    EXPECT_TRUE(lastExport->isCancelled());
    EXPECT_TRUE(lastExport->getExportedFiles().empty());
    EXPECT_EQ(listing(out), std::vector<std::string>{"blocked"});
    EXPECT_EQ(listing(temp), std::vector<std::string>{});
  }
}

// The project's own export folder, removed, is made again by an export of
// any format. A folder of the user's that is not there (an unplugged disk's)
// is told and never made, nor the path above it.
TEST_F(ExportTest, AMissingExportFolderOfTheProjectIsMadeForEveryFormatAndAGoneOneNever) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"Song.wav", [](const std::string& p) { sine(p); }}}));
  const std::string exported = root + "/Mix/Exported Audio Files";
  const char* names[] = {"Song.wav", "Song.aif", "Song.mp3", "Song.m4a"};
  std::vector<std::string> refused;
  ScopedConnection r = project->exportRefused.connect([&](const String& why) { refused.push_back(why.StdString()); });
  for (unsigned format : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(format);
    removeTree(exported);
    AudioEngine::TavroExportState s = settings(names[format]);
    s.savePath = Util::FolderPath(String((exported + "/").c_str()));
    s.format = format;
    ASSERT_TRUE(exportThroughProject(s, {}));
    EXPECT_FALSE(lastExport->getErrorMessage().valid()) << errorOf(lastExport);
    const std::string made = exported + "/" + names[format];
    EXPECT_EQ(lastExport->getExportedFiles(), std::vector<Util::FilePath>{Util::FilePath(String(made.c_str()))});
    EXPECT_EQ(listing(exported), std::vector<std::string>{names[format]});
    EXPECT_EQ(listing(temp), std::vector<std::string>{});

    ASSERT_NO_FATAL_FAILURE(freshOut());
    s.savePath = Util::FolderPath(String((out + "/new/sub/").c_str()));
    EXPECT_FALSE(exportThroughProject(s, {}));
    EXPECT_EQ(listing(out), std::vector<std::string>{}) << "the folder that is not there was made";
    ASSERT_EQ(1u, refused.size());
    EXPECT_EQ(0u, refused[0].find("The folder \"" + out + "/new/sub/\" is not there")) << refused[0];
    refused.clear();
    // Nor does the export itself make it, should the folder go once it runs.
    const std::string target = out + "/new/sub/" + names[format];
    auto task = std::make_shared<ExportAudioTask>(
        ExportAudioTask::TrackList{{project->getTracks()[0], Util::FilePath(String(target.c_str()))}},
        config(44100.0f, 16, format, format >= 2 ? checked_value<unsigned>(192u) : checked_value<unsigned>()));
    ASSERT_NO_FATAL_FAILURE(run(task));
    EXPECT_EQ(errorOf(task), "Failed to export file " + target + ". " + std::strerror(ENOENT) + ".");
    EXPECT_TRUE(task->getExportedFiles().empty());
    EXPECT_EQ(listing(out), std::vector<std::string>{}) << "the export made the folder that is not there";
    EXPECT_EQ(listing(temp), std::vector<std::string>{});
  }
}

TEST_F(ExportTest, AnEmptyTargetIsAnInvalidPathAndEndsTheExport) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"A.wav", [](const std::string& p) { sine(p); }},
                                                     {"B.wav", [](const std::string& p) { sine(p); }}}));
  auto task = std::make_shared<ExportAudioTask>(
      ExportAudioTask::TrackList{{project->getTracks()[0], Util::FilePath()}, {project->getTracks()[1], outPath("B.wav")}},
      config(44100.0f, 16, 0));
  ASSERT_NO_FATAL_FAILURE(run(task));
  EXPECT_EQ(errorOf(task), " is an invalid file path.");
  EXPECT_EQ(task->getErrorTitle().value_or(String()), String("Error"));
  EXPECT_TRUE(task->isCancelled());
  EXPECT_TRUE(task->getExportedFiles().empty());
  EXPECT_EQ(listing(out), std::vector<std::string>{});
  EXPECT_EQ(listing(temp), std::vector<std::string>{});
}

// The intermediate file of an encoded export cut short after it was written
// (here the render it is copied from): it reads as a shorter file, and only
// an encoder that took every frame written makes an export.
TEST_F(ExportTest, AnEncodeOfAnIntermediateCutShortIsNoExport) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"Song.wav", [](const std::string& p) { sine(p); }}}));
  const struct {
    const char* name;
    unsigned format, bits;
  } cases[] = {{"Song.mp3", 2, 16}, {"Song.m4a", 3, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(freshOut());
    auto task = std::make_shared<KeepingExportTask>(
        ExportAudioTask::TrackList{{project->getTracks()[0], outPath(c.name)}}, config(44100.0f, c.bits, c.format),
        keep, [](KeepingExportTask& t) {
          struct stat st {};
          ASSERT_EQ(::stat(t.renderFile.c_str(), &st), 0);
          ASSERT_EQ(::truncate(t.renderFile.c_str(), st.st_size - 4000), 0);
        });
    ASSERT_NO_FATAL_FAILURE(run(task));
    EXPECT_EQ(errorOf(task), "Failed to export file " + out + "/" + c.name + ".");
    EXPECT_TRUE(task->isCancelled());
    EXPECT_TRUE(task->getExportedFiles().empty());
    EXPECT_EQ(listing(out), std::vector<std::string>{});
    EXPECT_EQ(listing(temp), std::vector<std::string>{});
  }
}

// The engine's mute, solo, anchor and stop are the audio thread's state too:
// the export changes them only while it holds the engine's lock.
TEST_F(ExportTest, TheEngineStateChangesWaitForTheEnginesLock) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"A.wav", [](const std::string& p) { sine(p); }},
                                                     {"B.wav", [](const std::string& p) { sine(p); }}}));
  project->selectTrack(0, false);
  settleEngine();
  const TrackPtr second = project->getTracks()[1];
  ASSERT_TRUE(second->clipInfo.clipTrackNumber.valid());
  const unsigned engineTrack = second->clipInfo.clipTrackNumber.get();
  Vodove::Engine* core = engine->getEngine();
  ASSERT_FALSE(core->GetTrack(engineTrack).solo);
  auto task = std::make_shared<GatedExportTask>(ExportAudioTask::TrackList{{second, outPath("B.wav")}},
                                                config(44100.0f, 16, 0));
  // Polls the tasks until past() or the time is up.
  auto within = [&](double seconds, const std::function<bool()>& past) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!past() && std::chrono::steady_clock::now() < until) {
      taskMaster.poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return past();
  };

  // Held before the first track: the mute and solo wait for the lock.
  core->GetMajorLock().Lock();
  start(task);
  const bool started = within(120.0, [&] { return task->inserted.load(); });
  const bool soloedUnderTheLock = within(2.0, [&] { return task->reached.load(); });
  const bool solo = core->GetTrack(engineTrack).solo;
  core->GetMajorLock().Unlock();
  EXPECT_TRUE(started);
  EXPECT_FALSE(soloedUnderTheLock);
  EXPECT_FALSE(solo);

  // Held again once the mute and solo are set: the anchor and stop wait.
  EXPECT_TRUE(within(120.0, [&] { return task->reached.load(); }));
  core->GetMajorLock().Lock();
  core->SetStopSample(checked_value<unsigned long long>());
  task->released = true;
  const bool stopMovedUnderTheLock = within(2.0, [&] { return core->GetStopSample().valid(); });
  core->GetMajorLock().Unlock();
  EXPECT_FALSE(stopMovedUnderTheLock);

  ASSERT_NO_FATAL_FAILURE(finish(task));
  EXPECT_FALSE(task->getErrorMessage().valid()) << errorOf(task);
  EXPECT_EQ(task->getExportedFiles(), std::vector<Util::FilePath>{outPath("B.wav")});
  EXPECT_TRUE(core->GetTrack(engineTrack).solo);
}

// Space or Play while an export runs: the audio thread would run the
// export's elements beside its worker. The device stays closed from the
// export's start to its end, every transport command is refused with one
// message, and afterwards playback works again.
TEST_F(ExportTest, WhileAnExportRunsTheDeviceStaysClosedAndTransportCommandsAreRefused) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"Song.wav", [](const std::string& p) { sine(p); }}}));
  Vodove::Engine* core = engine->getEngine();
  engine->play();
  ASSERT_TRUE(engine->isPlaying());
  ASSERT_EQ(core->GetState(), 1);
  std::vector<std::string> reasons;
  listen(engine->transportRefused, [&](const String& r) { reasons.push_back(r.StdString()); });
  // Asked about the existing target, the export waits with its elements in
  // the engine's list; the user presses Space, Stop and so on meanwhile.
  ASSERT_NO_FATAL_FAILURE(putText(out + "/Song.wav", "old"));
  bool playing = true;
  int stateWhileAsked = -1;
  bool running = false;
  listen(project->exportFileExists, [&](const Util::FilePath&) {
    running = engine->isExportRunning();
    engine->play();
    engine->stop();
    engine->rewindToTrimStart();
    engine->setPlayPosition(100);
    engine->pause();
    engine->play();
    playing = engine->isPlaying();
    stateWhileAsked = core->GetState();
  });
  ASSERT_TRUE(exportThroughProject(settings("Song.wav"), {"yes"}));
  EXPECT_EQ(asked, std::vector<std::string>{"Song.wav"});
  EXPECT_TRUE(running);
  EXPECT_FALSE(playing);
  EXPECT_EQ(stateWhileAsked, 0) << "the device ran while the export held its elements";
  EXPECT_EQ(engine->getRefusedDuringExport(), 6u);
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0], "Playback is not available until the export has finished.");
  EXPECT_FALSE(lastExport->getErrorMessage().valid()) << errorOf(lastExport);
  EXPECT_EQ(readSound(out + "/Song.wav").frames(), 8820u);

  EXPECT_FALSE(engine->isExportRunning());
  engine->play();
  EXPECT_TRUE(engine->isPlaying());
  EXPECT_EQ(core->GetState(), 1);
  engine->stop();
  EXPECT_EQ(engine->getRefusedDuringExport(), 6u);
}

TEST_F(ExportTest, ACancelAfterARenderKeepsTheTracksBeforeAndLeavesNoTemporaryFile) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"A.wav", [](const std::string& p) { sine(p); }},
                                                     {"B.wav", [](const std::string& p) { sine(p); }},
                                                     {"C.wav", [](const std::string& p) { sine(p); }}}));
  ExportAudioTask::TrackList jobs;
  for (const char* name : {"A.wav", "B.wav", "C.wav"}) jobs.push_back({project->getTracks()[jobs.size()], outPath(name)});
  auto task = std::make_shared<KeepingExportTask>(jobs, config(44100.0f, 16, 0), keep, [](KeepingExportTask& t) {
    if (t.renders.size() == 2) t.cancel();
  });
  ASSERT_NO_FATAL_FAILURE(run(task));
  EXPECT_EQ(task->getExportedFiles(), std::vector<Util::FilePath>{outPath("A.wav")});
  EXPECT_EQ(listing(out), std::vector<std::string>{"A.wav"});
  EXPECT_EQ(listing(temp), std::vector<std::string>{});
  EXPECT_FALSE(task->getErrorMessage().valid()) << errorOf(task);
  EXPECT_EQ(engine->getEngine()->GetInsertList(0).size(), engine->getInserts().size());
}

TEST_F(ExportTest, TheProgressCountsTheFramesOfAllTracks) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"A.wav", [](const std::string& p) { sine(p); }},
                                                     {"B.wav", [](const std::string& p) { sine(p); }},
                                                     {"C.wav", [](const std::string& p) { sine(p); }}}));
  const uint64_t lengths[] = {2300, 3450, 4250};
  ExportAudioTask::TrackList jobs;
  for (const char* name : {"A.wav", "B.wav", "C.wav"}) {
    const TrackPtr track = project->getTracks()[jobs.size()];
    track->clipInfo.croppedSamples.start = 100;
    track->clipInfo.croppedSamples.end = 100 + lengths[jobs.size()] - 1;
    jobs.push_back({track, outPath(name)});
  }
  std::vector<std::string> texts;
  auto task = std::make_shared<KeepingExportTask>(jobs, config(44100.0f, 16, 0), keep, [&](KeepingExportTask& t) {
    texts.push_back(t.getProgressText().value_or(String()).StdString());
  });
  EXPECT_EQ(task->getProgressText().value_or(String()), String("(0 of 3) 0%"));
  EXPECT_FLOAT_EQ(task->getTotalWork(), 10000.0f);
  ASSERT_NO_FATAL_FAILURE(run(task));
  EXPECT_EQ(texts, (std::vector<std::string>{"(1 of 3) 23.0%", "(2 of 3) 57.5%", "(3 of 3) 100.0%"}));
  EXPECT_FLOAT_EQ(task->getProgress().value_or(0.0f), 1.0f);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(readSound(out + "/" + std::string(1, char('A' + i)) + ".wav").frames(), lengths[i]);
}

TEST_F(ExportTest, WithoutItsEngineCallbacksOrWithAnUnknownFormatNothingIsWritten) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"Song.wav", [](const std::string& p) { sine(p); }}}));
  struct Case {
    const char* name;
    unsigned format;
    bool insert, remove;
  } cases[] = {{"no insert", 0, false, true}, {"no remove", 0, true, false}, {"format 4", 4, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto task = std::make_shared<ExportAudioTask>(
        ExportAudioTask::TrackList{{project->getTracks()[0], outPath("Song.wav")}}, config(44100.0f, 16, c.format));
    AudioEngine::AudioEngine* front = engine.get();
    if (c.insert)
      task->setInsertElementFunction(
          [front](DSP::Element* e, unsigned i) { return front->insertExportElement(e, i); });
    if (c.remove)
      task->setRemoveElementFunction(
          [front](Vodove::ElementPlugin* w, unsigned i) { front->removeExportElement(w, i); });
    taskMaster.addTask(task);
    ASSERT_TRUE(finished(task));
    EXPECT_EQ(errorOf(task), "Failed to export file " + out + "/Song.wav.");
    EXPECT_TRUE(task->isCancelled());
    EXPECT_TRUE(task->getExportedFiles().empty());
    EXPECT_EQ(listing(out), std::vector<std::string>{});
  }
}

// A bounce the engine cannot render (it renders only stereo tracks) ends the
// export: the message names the user's file, not the render file, and
// nothing is kept.
TEST_F(ExportTest, AFailedRenderGivesOneMessageAndLeavesNothing) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"A.wav", [](const std::string& p) { sine(p); }},
                                                     {"B.wav", [](const std::string& p) { sine(p); }}}));
  engine->getEngine()->GetUIPipe()->Post(new Vodove::SetTrackChannelCountCommand(0, 1));
  settleEngine();
  ExportAudioTask::TrackList jobs;
  for (const char* name : {"A.wav", "B.wav"}) jobs.push_back({project->getTracks()[jobs.size()], outPath(name)});
  auto task = std::make_shared<KeepingExportTask>(jobs, config(44100.0f, 16, 0), keep);
  ASSERT_NO_FATAL_FAILURE(run(task));
  EXPECT_EQ(errorOf(task), "Failed to export file " + out + "/A.wav.");
  EXPECT_EQ(task->getErrorTitle().value_or(String()), String("Error"));
  EXPECT_TRUE(task->isCancelled());
  EXPECT_TRUE(task->renders.empty());
  EXPECT_TRUE(task->getExportedFiles().empty());
  EXPECT_EQ(listing(out), std::vector<std::string>{});
  EXPECT_EQ(listing(temp), std::vector<std::string>{});
  EXPECT_EQ(task->getFailedRemovals(), 0u);
  EXPECT_EQ(engine->getEngine()->GetInsertList(0).size(), engine->getInserts().size());
}

// A disk that refuses the export is told with the user's file and the
// system's reason: at once, before anything is rendered, when the target's
// folder cannot take the file; naming the target, never the hidden file
// beside it, when a write fails later. A temporary folder that cannot take
// the render (checked before it starts too) is told as such, never as the
// target's disk.
TEST_F(ExportTest, ADiskThatRefusesTheExportIsToldWithTheTargetAndTheReason) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"Song.wav", [](const std::string& p) { sine(p); }}}));
  char realOut[PATH_MAX], realTemp[PATH_MAX];
  ASSERT_NE(nullptr, ::realpath(out.c_str(), realOut));
  ASSERT_NE(nullptr, ::realpath(temp.c_str(), realTemp));
  struct Case {
    const char* what;
    const char* name;
    unsigned format;
    int error;
    bool inTemp;      // the temporary folder refuses, not the target's
    bool later;       // the target's folder takes a new file, its writes fail
    bool rendered;    // the track was rendered before the failure
  };
  const Case cases[] = {
      {"no space beside the target", "Song.wav", 0, ENOSPC, false, false, false},
      {"a read-only target folder", "Song.aif", 1, EROFS, false, false, false},
      {"a read-only target folder, encoded", "Song.mp3", 2, EROFS, false, false, false},
      {"the disk fills while the target is written", "Song.wav", 0, ENOSPC, false, true, true},
      {"the disk fills while the target is encoded", "Song.mp3", 2, ENOSPC, false, true, true},
      {"no space for the render", "Song.wav", 0, ENOSPC, true, false, false},
      {"the temporary folder fills while the render is written", "Song.wav", 0, ENOSPC, true, true, false},
      {"the temporary folder fills while the render is written, encoded", "Song.mp3", 2, ENOSPC, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(freshOut());
    const std::string refusing = std::string(c.inTemp ? realTemp : realOut) + "/";
    const bool later = c.later;
    const int error = c.error;
    Util::FileFaults::Scoped disk([refusing, later, error](const std::string& path) {
      if (path.compare(0, refusing.size(), refusing) != 0) return 0;
      return later && path.find(".write-probe.") != std::string::npos ? 0 : error;
    });
    auto task = std::make_shared<KeepingExportTask>(ExportAudioTask::TrackList{{project->getTracks()[0], outPath(c.name)}},
                                                    config(44100.0f, 16, c.format), keep);
    ASSERT_NO_FATAL_FAILURE(run(task));
    if (c.inTemp)
      EXPECT_EQ(errorOf(task), "Failed to export file " + out + "/" + c.name + ". The temporary folder " + temp +
                                   "/ cannot take the export's work files: " + std::strerror(c.error) + ".");
    else
      EXPECT_EQ(errorOf(task), "Failed to export file " + out + "/" + c.name + ". " + std::strerror(c.error) + ".");
    EXPECT_EQ(c.rendered ? 1u : 0u, task->renders.size());
    EXPECT_TRUE(task->isCancelled());
    EXPECT_TRUE(task->getExportedFiles().empty());
    EXPECT_EQ(listing(out), std::vector<std::string>{});
    EXPECT_EQ(listing(temp), std::vector<std::string>{});
  }
}

// Below the largest blocks the export's own set asks for at 44.1 kHz.
constexpr size_t kExportSetBlockLimit = 1u << 20;

// An export that runs out of memory is told as a full disk is, naming the
// user's file, and leaves nothing: when its own set cannot be made (the
// export as the user starts it, under a limit that refuses the set's large
// blocks), and when the memory goes after the render (its temporary file
// and the hidden part beside the target then exist).
TEST_F(ExportTest, AnExportWithoutMemoryIsToldAndLeavesNothing) {
  ASSERT_TRUE(TestSupport::AllocationLimit::active());
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"Song.wav", [](const std::string& p) { sine(p); }}}));
  const std::string told = "Failed to export file " + out + "/Song.wav. Not enough memory.";
  {
    TestSupport::AllocationLimit limit(kExportSetBlockLimit);
    ASSERT_TRUE(exportThroughProject(settings("Song.wav"), {}));
    EXPECT_GE(limit.refused(), 1u);
  }
  ASSERT_TRUE(lastExport);
  EXPECT_EQ(errorOf(lastExport), told);
  EXPECT_EQ(lastExport->getErrorTitle().value_or(String()), String("Error"));
  EXPECT_TRUE(lastExport->getExportedFiles().empty());
  EXPECT_EQ(listing(out), std::vector<std::string>{});
  EXPECT_EQ(listing(temp), std::vector<std::string>{});
  EXPECT_EQ(engine->getEngine()->GetInsertList(0).size(), engine->getInserts().size());

  // A thread the system refuses under the same limit is told with its reason.
  const struct {
    unsigned format;
    bool thread;
  } afterRender[] = {{0u, false}, {2u, false}, {0u, true}};
  for (const auto& c : afterRender) {
    SCOPED_TRACE(c.format);
    SCOPED_TRACE(c.thread);
    ASSERT_NO_FATAL_FAILURE(freshOut());
    const std::string name = c.format == 0 ? "Song.wav" : "Song.mp3";
    const bool thread = c.thread;
    auto task = std::make_shared<KeepingExportTask>(
        ExportAudioTask::TrackList{{project->getTracks()[0], outPath(name)}}, config(44100.0f, 16, c.format), keep,
        [thread](KeepingExportTask&) {
          if (thread) throw std::system_error(EAGAIN, std::generic_category());
          throw std::bad_alloc();
        });
    ASSERT_NO_FATAL_FAILURE(run(task));
    EXPECT_EQ(errorOf(task), "Failed to export file " + out + "/" + name + ". " +
                                 (thread ? std::string(std::strerror(EAGAIN)) + "." : std::string("Not enough memory.")));
    EXPECT_EQ(1u, task->renders.size());
    EXPECT_TRUE(task->getExportedFiles().empty());
    EXPECT_EQ(listing(out), std::vector<std::string>{});
    EXPECT_EQ(listing(temp), std::vector<std::string>{});
    EXPECT_EQ(task->getFailedRemovals(), 0u);
    EXPECT_EQ(engine->getEngine()->GetInsertList(0).size(), engine->getInserts().size());
  }
}

// What a killed export left in the temporary folder goes at the next start:
// only files under the export's temporary names, only this user's plain
// files, and never one a running export holds.
TEST_F(ExportTest, TheTemporaryFilesOfAKilledExportAreRemovedAndNoOneElses) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"Song.wav", [](const std::string& p) { sine(p); }}}));
  const char* const abandoned[] = {"Song_temp.1a2b3c4d", "Song_temp_resampled.0badf00d.wav"};
  const char* const others[] = {"Song_temp.1A2B3C4D", "Song_temp.1a2b3c4", "notes_temp.txt", "_temp.1a2b3c4d",
                                "Song.wav"};
  for (const char* name : abandoned) putText(temp + "/" + name, "render");
  for (const char* name : others) putText(temp + "/" + name, "not ours");
  // Another running export's file: it holds the lock.
  putText(temp + "/Held_temp.12345678", "in use");
  const int held = ::open((temp + "/Held_temp.12345678").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(0, ::flock(held, LOCK_EX));
  // A link and a folder under an export's name are left alone.
  ASSERT_EQ(0, ::symlink((out + "/target").c_str(), (temp + "/Link_temp.22222222").c_str()));
  putText(out + "/target", "kept");
  ASSERT_EQ(0, ::mkdir((temp + "/Folder_temp.33333333").c_str(), 0700));

  EXPECT_EQ(2u, ExportAudioTask::removeAbandonedTemporaries(Util::FolderPath(String(temp.c_str()))));
  std::vector<std::string> expected(std::begin(others), std::end(others));
  expected.insert(expected.end(), {"Folder_temp.33333333", "Held_temp.12345678", "Link_temp.22222222"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, listing(temp));
  ::close(held);
  ::rmdir((temp + "/Folder_temp.33333333").c_str());
  for (const std::string& name : expected) ::unlink((temp + "/" + name).c_str());

  // A running export's own render is held while it is used.
  unsigned removedWhileRendering = 99;
  auto task = std::make_shared<KeepingExportTask>(
      ExportAudioTask::TrackList{{project->getTracks()[0], outPath("Song.wav")}}, config(44100.0f, 16, 0), keep,
      [&](KeepingExportTask&) {
        removedWhileRendering = ExportAudioTask::removeAbandonedTemporaries(Util::FolderPath(String(temp.c_str())));
      });
  ASSERT_NO_FATAL_FAILURE(run(task));
  EXPECT_EQ(0u, removedWhileRendering);
  EXPECT_EQ(task->getExportedFiles().size(), 1u) << errorOf(task);
}

// What an export killed while it wrote beside its target left there (its
// hidden partial output and the partial copy into it) goes at the next
// export into that folder; files that a running program holds, links (and
// what they point to) and names that are not the export's stay.
TEST_F(ExportTest, WhatAKilledExportLeftBesideItsTargetGoesAtTheNextExportThere) {
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(44100.0f, {{"Song.wav", [](const std::string& p) { sine(p); }}}));
  neutralise(project->getTracks()[0]);
  const std::string render = keep + "/render.wav";
  putText(render, std::string(1 << 20, 'r').c_str());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As the export writes a same-rate track: its partial output made and
    // locked, then the render copied into it, killed on the way.
    const std::string part = out + "/.Song.wav.1a2b3c4d.part";
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) ::_exit(1);
    int writes = 0;
    Util::FileFaults::Arm([&writes](const std::string&) {
      if (++writes == 3) ::raise(SIGKILL);
      return 0;
    });
    Util::File::Copy(Util::FilePath(String(render.c_str())), Util::FilePath(String(part.c_str())),
                     Util::File::CopyMode::Overwrite);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status)) << "the write was not cut short";
  const std::vector<std::string> left = listing(out);
  ASSERT_EQ(2u, left.size());
  EXPECT_EQ(".Song.wav.1a2b3c4d.part", left[0]);
  EXPECT_EQ(0u, left[1].rfind(Util::File::kPartialCopyPrefix, 0)) << left[1];

  // A running program's files, held; links to files elsewhere; other names.
  std::vector<int> locks;
  for (const std::string& name :
       std::vector<std::string>{".Other.wav.0badf00d.part", std::string(Util::File::kPartialCopyPrefix) + "HELD01"}) {
    putText(out + "/" + name, "under way");
    locks.push_back(::open((out + "/" + name).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(locks.back(), 0);
    ASSERT_EQ(0, ::flock(locks.back(), LOCK_EX | LOCK_NB));
  }
  putText(keep + "/target", "kept");
  const std::vector<std::string> links = {".Linked.wav.22222222.part",
                                          std::string(Util::File::kPartialCopyPrefix) + "LINK01"};
  for (const std::string& name : links) ASSERT_EQ(0, ::symlink((keep + "/target").c_str(), (out + "/" + name).c_str()));
  const std::vector<std::string> others = {"Song.wav.1a2b3c4d.part", ".Song.wav.1A2B3C4D.part", ".Song.wav.part",
                                           ".Song.wav.1a2b3c4d.partial"};
  for (const std::string& name : others) putText(out + "/" + name, "not the export's");

  ASSERT_TRUE(exportThroughProject(settings("Song.wav"), {}));
  ASSERT_TRUE(lastExport);
  EXPECT_EQ(1u, lastExport->getExportedFiles().size()) << errorOf(lastExport);
  EXPECT_EQ(2u, lastExport->getSweptPartials());
  std::vector<std::string> expected = others;
  expected.insert(expected.end(), links.begin(), links.end());
  expected.insert(expected.end(), {".Other.wav.0badf00d.part", std::string(Util::File::kPartialCopyPrefix) + "HELD01",
                                   "Song.wav"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, listing(out));
  EXPECT_EQ("kept", slurp(keep + "/target"));
  for (int fd : locks) ::close(fd);

  // The project's own export folder is swept when the project opens.
  const std::string exported = root + "/Mix/" + TavroApp::TavroProject::getExportedAudioFolderName().StdString();
  ::mkdir(exported.c_str(), 0700);
  putText(exported + "/.Old.wav.0123abcd.part", "cut short");
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath state = project->getStateFilePath();
  project->closeProject(false);
  pump();
  project->openProject(state);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
  EXPECT_FALSE(exists(exported + "/.Old.wav.0123abcd.part"));
}

// ---- What the live set plays with beyond the saved state ----

// The live set's output for the source, as the engine plays it from a
// start: its elements in the engine's order, reset as a start resets them,
// after the second of silence an export primes with and without the set's
// latency, as an export has it.
std::vector<float> renderLive(TavroApp::TavroDSP& dsp, Vodove::Engine& engine, const Sound& source) {
  DSP::AutoDSPSet& set = *dsp.getDSPSet();
  std::vector<DSP::Element*> order;
  auto isSet = [](const checked_value<bool>& flag) { return flag.valid() && flag.get(); };
  auto add = [&](const String& name) {
    if (std::shared_ptr<DSP::Element> e = set.GetElements()[name]) order.push_back(e.get());
  };
  for (const DSP::ElementDescription& d : set.GetDescriptions())
    if (isSet(d.IsPreChain)) add(d.Name);
  add(String("ElementChain"));
  for (const DSP::ElementDescription& d : set.GetDescriptions())
    if (isSet(d.IsPostChain) && !isSet(d.IsPreChain)) add(d.Name);
  const unsigned block = ExportAudioTask::kBlockSize;
  std::vector<std::vector<float>> planar(2, std::vector<float>(block));
  std::vector<float> out;
  // The audio callback skips its cycles while the engine's lock is held.
  Atomic::ScopedLock lock(engine.GetMajorLock());
  const size_t frames = source.frames();
  const size_t silence = size_t(std::lround(set.GetSampleRate() / block)) * block;
  const size_t latency = dsp.getTotalLatency();
  for (DSP::Element* e : order) e->Reset();
  for (size_t at = 0; at < silence + latency + frames; at += block) {
    for (unsigned i = 0; i < block; ++i)
      for (int c = 0; c < 2; ++c) {
        const size_t k = at + i;
        planar[c][i] = k >= silence && k - silence < frames ? source.at(k - silence, c) : 0.0f;
      }
    float* channels[2] = {planar[0].data(), planar[1].data()};
    for (DSP::Element* e : order) e->Process(block, channels);
    for (unsigned i = 0; i < block; ++i) {
      const size_t k = at + i;
      if (k < silence + latency || k - silence - latency >= frames) continue;
      for (int c = 0; c < 2; ++c) out.push_back(planar[c][i]);
    }
  }
  return out;
}

// Of two interleaved stereo sounds, from a frame on.
double largestDifference(const std::vector<float>& a, const std::vector<float>& b, size_t fromFrame = 0) {
  if (a.size() != b.size()) return std::numeric_limits<double>::infinity();
  double d = 0.0;
  for (size_t i = 2 * fromFrame; i < a.size(); ++i) d = std::max(d, std::fabs(double(a[i]) - double(b[i])));
  return d;
}

// The power at a frequency of the left channel.
double toneLevel(const std::vector<float>& interleaved, double rate, double frequency) {
  std::vector<double> x;
  for (size_t i = 0; i < interleaved.size(); i += 2) x.push_back(double(interleaved[i]));
  return 10.0 * std::log10(powerAt(x, rate, frequency) + 1e-30);
}

// The exciter's oversampling of either path is heard at 4x, and the export
// renders at 4x too, though no saved state holds it: a 15 kHz tone at 48 kHz
// (left only: mid and side both hold it) exported with it matches the live
// chain's output and loses the third harmonic that 1x folds to 3 kHz.
TEST_F(ExportTest, TheExcitersOversamplingOfEitherPathIsExportedAsPlayed) {
  const struct {
    const char* parameter;
    unsigned processingMode;  // 0 stereo, 1 mid/side: the side goes through the aux path
    const char* amount;
  } cases[] = {
      {"Oversample", 0, "Band 1 Amount"},
      {"Aux: Oversample", 1, "Aux: Band 1 Amount"},
  };
  const int rate = 48000, frames = 24000;
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(float(rate), {{"Tone.wav", [&](const std::string& p) {
                                              writeFloatWav(p, rate, frames, [&](int i, int ch) {
                                                const double t = double(i) / double(rate);
                                                return ch ? 0.0f : float(0.5 * std::sin(2.0 * M_PI * 15000.0 * t));
                                              });
                                            }}}));
  const Sound source = readSound(sources + "/Tone.wav");
  DSP::AutoDSPSet& set = *dsp->getDSPSet();
  set.SetChainOrder({String("Exciter")});
  const std::shared_ptr<DSP::Element> exciter = set.GetElement(String("Exciter"));
  ASSERT_TRUE(exciter);
  // What the export leaves out the live render leaves out too.
  for (const char* name : {"Dither", "Codec Preview"})
    if (std::shared_ptr<DSP::Element> e = set.GetElement(String(name)))
      e->SetParamValue(DSP::kUIThread, String("Bypass"), DSP::ParamValue(true));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter);
    exciter->SetParamValue(DSP::kUIThread, String("Processing Mode"), DSP::ParamValue(c.processingMode));
    exciter->SetParamValue(DSP::kUIThread, String(c.amount), DSP::ParamValue(12.0f));
    set.FlushParamChanges();
    AudioEngine::TavroExportState s = settings(std::string(c.parameter) + " 1x.wav");
    s.sampleRate = float(rate);
    s.bitDepth = 32;
    ASSERT_TRUE(exportThroughProject(s, {}));
    exciter->SetParamValue(DSP::kUIThread, String(c.parameter), DSP::ParamValue(true));
    set.FlushParamChanges();
    s.filename = String((std::string(c.parameter) + " 4x.wav").c_str());
    ASSERT_TRUE(exportThroughProject(s, {}));

    const Sound once = readSound(out + "/" + c.parameter + " 1x.wav");
    const Sound four = readSound(out + "/" + c.parameter + " 4x.wav");
    ASSERT_EQ(four.frames(), size_t(frames));
    ASSERT_EQ(once.frames(), size_t(frames));
    const std::vector<float> live = renderLive(*dsp, *engine->getEngine(), source);
    const double apart = largestDifference(once.samples, four.samples);
    // An export starts with a small offset (under -60 dB, gone within 70 ms)
    // at any oversampling; past it the export is the live output to the
    // file's 32-bit steps.
    const double fromLive = largestDifference(four.samples, live, size_t(rate / 10));
    EXPECT_GT(apart, 1e-2) << "the 4x export is the 1x one";
    EXPECT_LT(fromLive, 1e-7) << "the 4x export differs from what the live chain plays";
    // The third harmonic that 1x folds to 3 kHz is gone at 4x (what is left
    // there is the 13th, folded at the 4x rate).
    const double folded1x = toneLevel(once.samples, rate, 3000.0);
    const double folded4x = toneLevel(four.samples, rate, 3000.0);
    const double tone = toneLevel(four.samples, rate, 15000.0);
    EXPECT_GT(folded1x - folded4x, 10.0) << "1x " << folded1x << " dB, 4x " << folded4x << " dB, tone " << tone;

    exciter->SetParamValue(DSP::kUIThread, String(c.parameter), DSP::ParamValue(false));
    exciter->SetParamValue(DSP::kUIThread, String(c.amount), DSP::ParamValue(0.0f));
  }
}

// The exciter's oversampling stays as the user set it when the set is built
// anew for another rate, heard and exported: set before the first import of
// a file at another rate (the untitled project takes the file's rate), and
// before the project's rate is changed and changed back.
// The fixture's set runs at 44.1 kHz; the 15 kHz tone's file at 48 kHz.
TEST_F(ExportTest, TheExcitersOversamplingOutlivesARebuildForAnotherRate) {
  const int rate = 48000, frames = 24000;
  project->closeProject(true);
  const std::string tone = sources + "/Tone.wav";
  writeFloatWav(tone, rate, frames, [&](int i, int ch) {
    const double t = double(i) / double(rate);
    return ch ? 0.0f : float(0.5 * std::sin(2.0 * M_PI * 15000.0 * t));
  });
  const Sound source = readSound(tone);
  const auto exciterOf = [&] { return dsp->getDSPSet()->GetElement(String("Exciter")); };
  const auto prepare = [&](unsigned processingMode, const char* amount) {
    DSP::AutoDSPSet& set = *dsp->getDSPSet();
    set.SetChainOrder({String("Exciter")});
    for (const char* name : {"Dither", "Codec Preview"})
      if (std::shared_ptr<DSP::Element> e = set.GetElement(String(name)))
        e->SetParamValue(DSP::kUIThread, String("Bypass"), DSP::ParamValue(true));
    const std::shared_ptr<DSP::Element> exciter = exciterOf();
    ASSERT_TRUE(exciter);
    exciter->SetParamValue(DSP::kUIThread, String("Processing Mode"), DSP::ParamValue(processingMode));
    exciter->SetParamValue(DSP::kUIThread, String(amount), DSP::ParamValue(12.0f));
    for (const char* name : {"Oversample", "Aux: Oversample"})
      exciter->SetParamValue(DSP::kUIThread, String(name), DSP::ParamValue(true));
    set.FlushParamChanges();
  };
  // After the rebuild: both switches still on, the heard one at 4x in the
  // export as in the live chain, and its export unlike the 1x one.
  const auto heardAndExportedAtFourTimes = [&](const std::string& label, const char* heard) {
    SCOPED_TRACE(label);
    ASSERT_EQ(dsp->getDSPSet()->GetSampleRate(), float(rate));
    const std::shared_ptr<DSP::Element> exciter = exciterOf();
    ASSERT_TRUE(exciter);
    for (const char* name : {"Oversample", "Aux: Oversample"}) {
      EXPECT_TRUE(boost::get<bool>(exciter->GetParamValue(DSP::kUIThread, String(name)))) << name;
      EXPECT_TRUE(boost::get<bool>(exciter->GetParamValue(DSP::kDSPThread, String(name)))) << name;
    }
    AudioEngine::TavroExportState s = settings(label + " 4x.wav");
    s.sampleRate = float(rate);
    s.bitDepth = 32;
    ASSERT_TRUE(exportThroughProject(s, {}));
    const std::vector<float> live = renderLive(*dsp, *engine->getEngine(), source);
    exciter->SetParamValue(DSP::kUIThread, String(heard), DSP::ParamValue(false));
    dsp->getDSPSet()->FlushParamChanges();
    s.filename = String((label + " 1x.wav").c_str());
    ASSERT_TRUE(exportThroughProject(s, {}));
    exciter->SetParamValue(DSP::kUIThread, String(heard), DSP::ParamValue(true));
    dsp->getDSPSet()->FlushParamChanges();

    const Sound four = readSound(out + "/" + label + " 4x.wav");
    const Sound once = readSound(out + "/" + label + " 1x.wav");
    ASSERT_EQ(four.frames(), size_t(frames));
    EXPECT_LT(largestDifference(four.samples, live, size_t(rate / 10)), 1e-7)
        << "the export differs from what the live chain plays";
    EXPECT_GT(largestDifference(once.samples, four.samples), 1e-2) << "the 4x export is the 1x one";
    const double folded1x = toneLevel(once.samples, rate, 3000.0);
    const double folded4x = toneLevel(four.samples, rate, 3000.0);
    EXPECT_GT(folded1x - folded4x, 10.0) << "1x " << folded1x << " dB, 4x " << folded4x << " dB";
  };

  ASSERT_NE(dsp->getDSPSet()->GetSampleRate(), float(rate));
  ASSERT_NO_FATAL_FAILURE(prepare(0, "Band 1 Amount"));
  const DSP::Element* before = exciterOf().get();
  ASSERT_NO_FATAL_FAILURE(importAndWait({Util::FilePath(String(tone.c_str()))}, 1));
  EXPECT_NE(exciterOf().get(), before) << "the import made no exciter anew";
  ASSERT_NO_FATAL_FAILURE(heardAndExportedAtFourTimes("import", "Oversample"));

  // Without its track the project's rate is changed and changed back, and
  // the tone imported again. The side of a left-only tone goes through the
  // aux path.
  project->removeTrack(0);
  pump();
  ASSERT_NO_FATAL_FAILURE(prepare(1, "Aux: Band 1 Amount"));
  project->setSamplingRate(96000.0f);
  ASSERT_EQ(dsp->getDSPSet()->GetSampleRate(), 96000.0f);
  project->setSamplingRate(float(rate));
  ASSERT_NO_FATAL_FAILURE(importAndWait({Util::FilePath(String(tone.c_str()))}, 1));
  ASSERT_NO_FATAL_FAILURE(heardAndExportedAtFourTimes("rate and back", "Aux: Oversample"));
}

// A value of the module's parameter other than its default: the other
// switch state, the next enumeration entry, a float halfway to an end.
DSP::ParamValue otherThanDefault(const DSP::Element& element, const String& name) {
  struct Other : boost::static_visitor<DSP::ParamValue> {
    DSP::ParamValue operator()(const DSP::ElementParam<bool>& h) const { return DSP::ParamValue(!h.GetDefault()); }
    DSP::ParamValue operator()(const DSP::ElementParamEnum& h) const {
      const unsigned d = h.GetDefault();
      return DSP::ParamValue(d < h.GetRange().max ? d + 1 : d - 1);
    }
    DSP::ParamValue operator()(const DSP::ElementParam<float>& h) const {
      const float d = h.GetDefault();
      const float end = d < h.GetRange().max ? h.GetRange().max : h.GetRange().min;
      return DSP::ParamValue(d + 0.5f * (end - d));
    }
  };
  return boost::apply_visitor(Other(), element.GetParamMap().at(name));
}

// A track's settings are the same after a switch to a track whose chain
// leaves their modules out and back: the values saved with the state, those
// no saved state holds (the exciter's oversampling of either path) and one
// the preferences keep, each at a value other than its default, on both
// sides of the modules. The export after the switch renders a 15 kHz tone at
// 4x: the third harmonic that 1x folds to 3 kHz is far below a 1x export's.
// The other track's exciter keeps its own oversampling.
TEST_F(ExportTest, ATracksSettingsAreTheSameAfterASwitchAwayAndBack) {
  const int rate = 48000, frames = 24000;
  const auto tone = [&](const std::string& p) {
    writeFloatWav(p, rate, frames, [&](int i, int ch) {
      const double t = double(i) / double(rate);
      return ch ? 0.0f : float(0.5 * std::sin(2.0 * M_PI * 15000.0 * t));
    });
  };
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(float(rate), {{"Tone.wav", tone}, {"Other.wav", tone}}));
  ASSERT_TRUE(project->getSelectedTrack().valid());
  ASSERT_EQ(project->getSelectedTrack().get(), 0u);
  DSP::AutoDSPSet& set = *dsp->getDSPSet();
  const struct {
    const char* element;
    const char* parameter;
  } rows[] = {
      {"Exciter", "Oversample"},
      {"Exciter", "Aux: Oversample"},
      {"Exciter", "Band 1 Amount"},
      {"Equalizer", "Band 1 Gain"},
      {"Dynamics", "Band 1 Comp Threshold"},
      {"Stereo Imager", "Band 1 Width Percent"},
      {"Maximizer", "Character"},
      {"Level Meter Input", "Display Type"},
  };
  set.SetChainOrder({String("Equalizer"), String("Dynamics"), String("Exciter"), String("Stereo Imager"),
                     String("Maximizer")});
  std::vector<DSP::ParamValue> chosen;
  for (const auto& r : rows) {
    const std::shared_ptr<DSP::Element> e = set.GetElement(String(r.element));
    ASSERT_TRUE(e) << r.element;
    ASSERT_TRUE(e->GetParamMap().count(String(r.parameter))) << r.element << " " << r.parameter;
    chosen.push_back(otherThanDefault(*e, String(r.parameter)));
    e->SetParamValue(DSP::kUIThread, String(r.parameter), chosen.back());
  }
  set.FlushParamChanges();
  const auto expectChosen = [&](const std::string& when) {
    SCOPED_TRACE(when);
    for (size_t i = 0; i < std::size(rows); ++i) {
      const std::shared_ptr<DSP::Element> e = set.GetElement(String(rows[i].element));
      ASSERT_TRUE(e) << rows[i].element;
      for (DSP::ElementThreadID side : {DSP::kUIThread, DSP::kDSPThread})
        EXPECT_EQ(e->GetParamValue(side, String(rows[i].parameter)), chosen[i])
            << rows[i].element << " " << rows[i].parameter << (side == DSP::kUIThread ? " (UI side)" : " (played)");
    }
  };
  ASSERT_NO_FATAL_FAILURE(expectChosen("as set"));

  project->selectTrack(1, true);
  set.SetChainOrder({String("Dynamic EQ")});
  set.FlushParamChanges();
  project->selectTrack(0, true);
  set.FlushParamChanges();
  ASSERT_NO_FATAL_FAILURE(expectChosen("after a switch away and back"));
  AudioEngine::TavroExportState s = settings("after.wav");
  s.sampleRate = float(rate);
  s.bitDepth = 32;
  ASSERT_TRUE(exportThroughProject(s, {}));
  const std::shared_ptr<DSP::Element> exciter = set.GetElement(String("Exciter"));
  exciter->SetParamValue(DSP::kUIThread, String("Oversample"), DSP::ParamValue(false));
  set.FlushParamChanges();
  s.filename = String("1x.wav");
  ASSERT_TRUE(exportThroughProject(s, {}));
  const Sound after = readSound(out + "/after.wav");
  const Sound once = readSound(out + "/1x.wav");
  ASSERT_EQ(after.frames(), size_t(frames));
  ASSERT_EQ(once.frames(), size_t(frames));
  const double foldedAfter = toneLevel(after.samples, rate, 3000.0);
  const double folded1x = toneLevel(once.samples, rate, 3000.0);
  EXPECT_GT(largestDifference(once.samples, after.samples), 1e-2) << "the export after the switch is the 1x one";
  EXPECT_GT(folded1x - foldedAfter, 10.0) << "the export after the switch is at 1x: 1x " << folded1x
                                          << " dB, after " << foldedAfter << " dB";

  // The other track's exciter has oversampling of its own, off; the first
  // track's is on again.
  exciter->SetParamValue(DSP::kUIThread, String("Oversample"), DSP::ParamValue(true));
  project->selectTrack(1, true);
  set.SetChainOrder({String("Dynamic EQ"), String("Exciter")});
  set.FlushParamChanges();
  const auto oversampling = [&] {
    return boost::get<bool>(set.GetElement(String("Exciter"))->GetParamValue(DSP::kUIThread, String("Oversample")));
  };
  EXPECT_FALSE(oversampling()) << "the other track took the first one's oversampling";
  for (const unsigned track : {0u, 1u, 0u}) {
    project->selectTrack(track, true);
    set.FlushParamChanges();
    EXPECT_EQ(oversampling(), track == 0) << "track " << track + 1;
  }
  ASSERT_NO_FATAL_FAILURE(expectChosen("after the other track held an exciter"));
}

// Module settings far from the defaults, each heard plainly.
struct HeardSetting {
  const char* parameter;
  DSP::ParamValue value;
};
struct FirstExportCase {
  const char* name;
  const char* module;
  std::vector<HeardSetting> settings;
};
const FirstExportCase kFirstExportCases[] = {
    {"Equalizer",
     "Equalizer",
     {{"Band 2 Enable", DSP::ParamValue(true)},
      {"Band 2 Frequency", DSP::ParamValue(1000.0f)},
      {"Band 2 Gain", DSP::ParamValue(9.0f)}}},
    {"Dynamics",
     "Dynamics",
     {{"Band 1 Comp Threshold", DSP::ParamValue(-40.0f)},
      {"Band 1 Comp Ratio", DSP::ParamValue(8.0f)},
      {"Band 1 Gain", DSP::ParamValue(6.0f)}}},
};

class FirstExportTest : public ExportTest, public ::testing::WithParamInterface<size_t> {};

// The first export of a project just made, with its two tracks just
// imported, is the selected track alone through the chain as the live set
// plays it, as a later export is: the other track's clip is not mixed in
// while its move to its own engine track still waits for the stopped disk
// thread.
TEST_P(FirstExportTest, TheFirstExportOfANewProjectIsTheLaterOneAndTheLiveOne) {
  const FirstExportCase& c = kFirstExportCases[GetParam()];
  const int rate = 48000, frames = 24000;
  const auto tone = [&](double frequency, double level) {
    return [=](const std::string& p) {
      writeFloatWav(p, rate, frames, [=](int i, int ch) {
        return float(level * std::sin(2.0 * M_PI * frequency * double(i) / double(rate) + 0.5 * ch));
      });
    };
  };
  ASSERT_NO_FATAL_FAILURE(makeProjectWith(float(rate), {{"Tone.wav", tone(1000.0, 0.1)}, {"Low.wav", tone(150.0, 0.3)}}));
  ASSERT_EQ(project->getSelectedTrack().value_or(99u), 0u);
  DSP::AutoDSPSet& set = *dsp->getDSPSet();
  set.SetChainOrder({String(c.module)});
  for (const char* name : {"Dither", "Codec Preview"})
    if (std::shared_ptr<DSP::Element> e = set.GetElement(String(name)))
      e->SetParamValue(DSP::kUIThread, String("Bypass"), DSP::ParamValue(true));
  const std::shared_ptr<DSP::Element> module = set.GetElement(String(c.module));
  ASSERT_TRUE(module);
  for (const HeardSetting& h : c.settings) {
    ASSERT_TRUE(module->GetParamMap().count(String(h.parameter))) << h.parameter;
    module->SetParamValue(DSP::kUIThread, String(h.parameter), h.value);
  }
  set.FlushParamChanges();

  AudioEngine::TavroExportState s = settings("first.wav");
  s.sampleRate = float(rate);
  s.bitDepth = 32;
  ASSERT_TRUE(exportThroughProject(s, {}));
  // The later export once the engine holds each clip on its own track.
  const auto apart = [&] {
    Vodove::Engine& e = *engine->getEngine();
    Atomic::ScopedLock lock(e.GetMajorLock());
    return e.GetTrack(0).clips.size() == 1 && e.GetTrack(1).clips.size() == 1;
  };
  ASSERT_TRUE(pumpUntil(apart, 200000));
  s.filename = String("later.wav");
  ASSERT_TRUE(exportThroughProject(s, {}));

  const Sound source = readSound(sources + "/Tone.wav");
  const Sound first = readSound(out + "/first.wav");
  const Sound later = readSound(out + "/later.wav");
  ASSERT_EQ(first.frames(), size_t(frames));
  ASSERT_EQ(later.frames(), size_t(frames));
  const std::vector<float> live = renderLive(*dsp, *engine->getEngine(), source);
  EXPECT_GT(largestDifference(live, source.samples), 0.05) << "the settings are not heard";
  EXPECT_LT(largestDifference(first.samples, later.samples), 1e-7) << "the first export is not the later one";
  EXPECT_LT(largestDifference(first.samples, live), 1e-7) << "the first export is not what the live chain plays";
  EXPECT_LT(largestDifference(later.samples, live), 1e-7) << "the later export is not what the live chain plays";
}

INSTANTIATE_TEST_SUITE_P(ExportTest, FirstExportTest, ::testing::Range<size_t>(0, std::size(kFirstExportCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(kFirstExportCases[info.param].name);
                         });

}  // namespace

namespace {

// A track being converted to a new project rate holds no audio the export
// can read yet: the export of it, or of all tracks, is refused naming it
// (and not as "no track is selected"), and once the track is ready it
// exports whole.
TEST_F(ExportTest, ATrackStillConvertingToANewRateIsRefusedAndThenExportsWhole) {
  ASSERT_NO_FATAL_FAILURE(
      makeProjectWith(44100.0f, {{"Song.wav", [](const std::string& p) { sine(p, 44100, 88200); }}}));
  std::vector<std::string> refused;
  ScopedConnection r = project->exportRefused.connect([&](const String& why) { refused.push_back(why.StdString()); });
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "all tracks" : "the selected track");
    ASSERT_NO_FATAL_FAILURE(freshOut());
    const float rate = all ? 96000.0f : 48000.0f;
    project->setSamplingRate(rate);
    AudioEngine::TavroExportState s = settings("Song.wav");
    s.sampleRate = rate;
    s.exportAllTracks = all;
    // The track at the old rate goes once its conversion is written, and the
    // converted one opens.
    ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && !project->getTracks()[0]->isReady(); }));
    lastExport.reset();
    EXPECT_FALSE(exportThroughProject(s, {}));
    EXPECT_FALSE(lastExport) << "an export ran: " << (lastExport ? lastExport->getExportedFiles().size() : 0u)
                             << " files written, error \"" << (lastExport ? errorOf(lastExport) : "") << "\"";
    ASSERT_EQ(1u, refused.size());
    EXPECT_EQ(0u, refused[0].find("\"Song.wav\" is still being prepared")) << refused[0];
    EXPECT_EQ(listing(out), std::vector<std::string>{});
    refused.clear();

    ASSERT_TRUE(pumpUntil(
        [&] {
          return project->getTrackCount() == 1 && allReady() &&
                 project->getTracks()[0]->getSampleRate().value_or(0.0f) == rate;
        },
        40000));
    ASSERT_TRUE(exportThroughProject(s, {}));
    EXPECT_TRUE(refused.empty());
    // All tracks are written under their own names.
    const std::vector<std::string> written = listing(out);
    ASSERT_EQ(1u, written.size());
    const Sound sound = readSound(out + "/" + written[0]);
    EXPECT_EQ(sound.rate, int(rate));
    EXPECT_NEAR(double(sound.frames()), 2.0 * double(rate), 2.0);
    float peak = 0.0f;
    for (float v : sound.samples) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.2f) << "the export is silent";
  }
}

}  // namespace

