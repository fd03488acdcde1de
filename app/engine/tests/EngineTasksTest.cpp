/*
 * Checks two engine tasks from start to finished signal: one finds segments in a track's audio,
 * the other writes a resampled copy of a track and swaps it in. Tests write a WAV into the
 * fixture's folder, open it as a track, hand a task to the task master and pump until its
 * completion step has run. They then look at the track, the clip set, the count of close requests
 * and the files on disk. Small subclasses of the tasks, the clip and the track cancel, throw, fail
 * a read or close the track at a chosen moment. Output is read back through libsndfile, so a
 * mistake shared by the engine's own writer and decoder would still show.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "Vodove/Clip.h"
#include "Vodove/EditList.h"
#include "app/clips/ClipSet.h"
#include "app/clips/TavroClipController.h"
#include "app/clips/tests/ClipsTestSupport.h"
#include "app/engine/ResampleAndOpenTask.h"
#include "app/engine/SegmentationTask.h"
#include "dsp/modules/FeatureExtraction.h"

namespace {

using Track = std::shared_ptr<Controller::TavroClipController>;

// What libsndfile, not our decoder, reads of a file.
struct SoundFileInfo {
  // Stays false when libsndfile can't open the path, which tells a missing file from one with no
  // frames.
  bool opened = false;
  int rate = 0;
  int channels = 0;
  long long frames = 0;
  int subtype = 0;
  // Interleaved: channel c of frame f is at f * channels + c.
  std::vector<float> samples;
};

SoundFileInfo ReadSoundFile(const std::string& path) {
  SoundFileInfo out;
  // libsndfile wants the format field zeroed before a read; it fills in the struct itself.
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return out;
  out.opened = true;
  out.rate = info.samplerate;
  out.channels = info.channels;
  out.frames = info.frames;
  // The mask drops the container bits, so the result compares directly with a sample encoding such
  // as SF_FORMAT_FLOAT.
  out.subtype = info.format & SF_FORMAT_SUBMASK;
  out.samples.resize(size_t(info.frames) * info.channels);
  sf_readf_float(f, out.samples.data(), info.frames);
  sf_close(f);
  return out;
}

// Writes a float WAV and returns false if it can't be opened or closed properly. The channel count
// must not be zero, as it divides the sample count.
bool WriteSoundFile(const std::string& path, int channels, int rate, const std::vector<float>& interleaved) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  // The writef call counts frames, not samples: 8000 interleaved floats in stereo are 4000 frames.
  sf_writef_float(f, interleaved.data(), sf_count_t(interleaved.size() / channels));
  return sf_close(f) == 0;
}

// Shared ground for both groups of tests: it makes the input files, opens tracks and drives a task
// to its end. Tracks made by Open add to one counter, so a test that loops has to zero it for each
// round.
class EngineTasks : public ClipsTest::Fixture {
 protected:
  // A track over an engine clip of the file, as the clip set leaves it.
  Track Open(const std::string& name) {
    // A clip that fails to open gives a null track, which callers can assert on before they use
    // it.
    std::shared_ptr<Vodove::Clip> clip = AddClip(name);
    if (!clip) return nullptr;
    auto track = std::make_shared<Controller::TavroClipController>(Controller::TavroClipController::TavroClipInfo());
    Controller::SourceFiles files;
    files.files.push_back(File(name));
    files.kind = 1;
    track->open(clip, files, File(name));
    track->closeRequestedSignal.connect([this] { ++closeRequests; });
    return track;
  }
  // A slow sine per channel, with the channel's own offset.
  bool Tone(const std::string& name, int channels, int rate, size_t frames) {
    // Channel c swings by 0.25 * (c + 1), so the first peaks at 0.25 and the second at 0.5. The
    // phase moves 0.01 radians per frame whatever the rate, about 628 frames to a period, slow
    // enough to compare single samples after resampling.
    std::vector<float> s(frames * channels);
    for (size_t f = 0; f < frames; ++f)
      for (int c = 0; c < channels; ++c) s[f * channels + c] = 0.25f * float(c + 1) * std::sin(0.01f * float(f));
    return WriteSoundFile(Path(name), channels, rate, s);
  }
  // Until the task's completion step has run on this thread.
  void Run(const std::shared_ptr<Tasks::Task>& task) {
    bool finished = false;
    // Connected before the task is queued, so a task that ends quickly can't signal before anyone
    // listens.
    task->getFinishedSignal().connect([&finished] { finished = true; });
    master.addTask(task);
    ASSERT_TRUE(PumpUntil([&] { return finished; }));
  }

  unsigned closeRequests = 0;
};

// ---- Segmentation ----

TEST_F(EngineTasks, TheReaderMixesChannelsToMonoAndMonoIsReadAsItIs) {
  struct Case {
    uint32_t channels;
    // Added to the ramp the test expects: at frame 1500 the ramp is 0.5, so mono should read 0.5
    // and the stereo mix 0.25.
    float offset;  // of the mix from the first channel
  } cases[] = {{1, 0.0f}, {2, -0.25f}};
  for (const Case& c : cases) {
    const std::string name = "mix" + std::to_string(c.channels) + ".wav";
    ASSERT_TRUE(Wav(name, c.channels, 5000, 44100));
    std::shared_ptr<Vodove::Clip> clip = AddClip(name);
    ASSERT_TRUE(clip);
    DSP::Segmentation::SegmentationTavroReader reader(clip.get());
    EXPECT_FLOAT_EQ(44100.0f, reader.getSampleRate());
    EXPECT_EQ(5000u, reader.getLength());
    reader.setBlockSize(1024);
    // 99 lies far outside the expected values, so a sample that the reader counts but doesn't
    // write fails the comparison.
    std::vector<float> out(1024, 99.0f);
    unsigned at = 0;
    // 5000 frames in blocks of 1024 are four full blocks, 4096 frames, and a last short one of
    // 904.
    for (int block = 0; block < 5; ++block) {
      const unsigned got = reader.read(1024, out.data());
      EXPECT_EQ(block < 4 ? 1024u : 5000u - 4096u, got);
      // The frame counter runs on across blocks, so a frame lost or repeated at a block edge
      // shifts the ramp and fails.
      for (unsigned i = 0; i < got; ++i, ++at)
        ASSERT_NEAR(float(at % 1000) / 1000.0f + c.offset, out[i], 1e-6f) << c.channels << " frame " << at;
    }
    EXPECT_EQ(0u, reader.getOversizedReads());
  }
}

// Runs the task, then repeats the analysis directly as a reference, and compares the two lists
// segment by segment. The reference counts in samples and the track in seconds, so a wrong rate in
// the task's conversion shows up here.
TEST_F(EngineTasks, SegmentsAreFoundInSecondsOfTheClipsRate) {
  // Three seconds of silence, then two alternating chords.
  const int rate = 22050;
  std::vector<float> s(size_t(rate) * 30, 0.0f);
  for (size_t f = size_t(rate) * 3; f < s.size(); ++f) {
    // Six-second slots are counted from the start of the file, not from the end of the silence.
    // The first chord therefore sounds from 3 to 6 s, the second from 6 to 12 s, and so on in turn
    // to 30 s.
    const bool first = (f / (size_t(rate) * 6)) % 2 == 0;
    const double t = double(f) / rate;
    const double a = first ? 261.6 : 370.0, b = first ? 329.6 : 466.2;
    s[f] = float(0.3 * std::sin(2 * M_PI * a * t) + 0.3 * std::sin(2 * M_PI * b * t));
  }
  ASSERT_TRUE(WriteSoundFile(Path("chords.wav"), 1, rate, s));
  Track track = Open("chords.wav");
  ASSERT_TRUE(track);
  auto task = std::make_shared<AudioEngine::SegmentationTask>(track);
  EXPECT_EQ(String("Segmentation Task"), task->getName());
  Run(task);

  // The same analysis over the same audio, counted in samples.
  std::list<std::shared_ptr<DSP::FeatureExtraction::FeatureCalculator>> features{
      std::make_shared<DSP::FeatureExtraction::ChromaHistogram>(1, 440.0f)};
  DSP::Segmentation::Segmenter segmenter(features, DSP::Segmentation::tavroSegmenterParams());
  DSP::Segmentation::SegmentationTavroReader reader(track->getClip());
  const std::vector<DSP::Segmentation::Segment> expected = segmenter.Analyze(reader);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(0u, reader.getOversizedReads());
  const std::vector<Segment>& got = track->getSegments();
  ASSERT_EQ(expected.size(), got.size());
  for (size_t i = 0; i < got.size(); ++i) {
    // Sample positions become seconds through the clip's rate: 66150 / 22050 is 3.0 s.
    EXPECT_FLOAT_EQ(float(expected[i].start) / rate, got[i].startTime) << i;
    // A segment's end may be unset in the reference; then just its start and label are compared.
    if (expected[i].end.valid()) {
      EXPECT_FLOAT_EQ(float(expected[i].end.get()) / rate, got[i].endTime) << i;
    }
    EXPECT_EQ(expected[i].label, got[i].label) << i;
  }
  EXPECT_EQ(String("silence"), got.front().label);
  EXPECT_NEAR(3.0f, got.front().endTime, 0.5f);
  EXPECT_TRUE(task->getSegments().empty());  // handed over, not copied
}

// Cancels itself once its analysis has filled the list.
class CancelledAfterwards : public AudioEngine::SegmentationTask {
 public:
  using SegmentationTask::SegmentationTask;

 protected:
  // The cancel comes after the analysis but before the completion step, which is the moment where
  // results could still reach the track. Whether the list was filled is noted first, so that an
  // empty track later can't be put down to an analysis that found nothing.
  void execute() override {
    SegmentationTask::execute();
    filled = !getSegments().empty();
    cancel();
  }

 public:
  bool filled = false;
};

// Three ways in which the result must not be stored: the track already has segments, the task was
// cancelled, or the track is gone.
TEST_F(EngineTasks, KeptSegmentsCancelledTasksAndClosedTracksLeaveTheListAlone) {
  ASSERT_TRUE(Tone("take.wav", 2, 22050, 22050 * 12));
  Track kept = Open("take.wav");
  ASSERT_TRUE(kept);
  Segment mine;
  mine.startTime = 0.5f;
  mine.endTime = 2.0f;
  mine.label = String("mine");
  // A list that isn't empty before the task runs has to come through unchanged, the user's label
  // included.
  kept->getSegments() = {mine};
  auto task = std::make_shared<AudioEngine::SegmentationTask>(kept);
  Run(task);
  ASSERT_EQ(1u, kept->getSegments().size());
  EXPECT_EQ(String("mine"), kept->getSegments()[0].label);

  Track cancelled = Open("take.wav");
  auto late = std::make_shared<CancelledAfterwards>(cancelled);
  Run(late);
  EXPECT_TRUE(late->filled);
  EXPECT_TRUE(cancelled->getSegments().empty());

  Track closed = Open("take.wav");
  auto orphan = std::make_shared<AudioEngine::SegmentationTask>(closed);
  // Drops the test's reference before the task is queued, so the task has to cope with a track
  // that no longer exists.
  closed.reset();
  Run(orphan);
  EXPECT_TRUE(orphan->getSegments().empty());
}

// A silent clip that runs a hook at its first read.
class HookedClip : public Vodove::Clip {
 public:
  HookedClip(Vodove::ClipOpenInfo& info, std::function<void()> hook) : Clip(info), hook(std::move(hook)) {}
  // The hook runs before the base class reads, on whichever thread asked for the audio. That puts
  // it in the middle of the analysis.
  bool ReadInterleaved(Vodove::EditListReader* reader, uint64_t frames, float* out, uint64_t& got,
                       ErrorTrail* errors) override {
    if (hook) {
      // The hook is moved out and cleared before the call, so it runs once even if it causes
      // another read. The explicit null is needed because a moved-from std::function may still
      // hold something.
      std::function<void()> once = std::move(hook);
      hook = nullptr;
      once();
    }
    return Clip::ReadInterleaved(reader, frames, out, got, errors);
  }
  std::function<void()> hook;
};

// Tells when it goes.
class WatchedTrack : public Controller::TavroClipController {
 public:
  // Keeps a reference to the caller's flag, so the flag must outlive the track. The destructor
  // writes to it.
  explicit WatchedTrack(bool& gone) : TavroClipController(TavroClipInfo()), gone(gone) {}
  ~WatchedTrack() override { gone = true; }
  bool& gone;
};

TEST_F(EngineTasks, TheAnalysisNeverOwnsTheTrack) {
  // A track closed on the UI side during the analysis goes there and then,
  // not later on the worker.
  bool gone = false, goneAtClose = false;
  std::shared_ptr<WatchedTrack> track = std::make_shared<WatchedTrack>(gone);
  Vodove::ClipOpenInfo info;
  info.channels = 1u;
  info.sampleRate = 22050.0f;
  info.length = uint64_t(22050 * 30);
  info.useTempFile = 0;
  // The hook drops the test's track reference and at once notes whether the track was destroyed.
  // If the task held a strong reference of its own, gone would turn true later but goneAtClose
  // would stay false. The local clip pointer keeps the clip alive while its own read is running
  // and the track goes.
  auto clip = std::make_shared<HookedClip>(info, [&] {
    track.reset();
    goneAtClose = gone;
  });
  ASSERT_EQ(22050u * 30, clip->getVersionLength(0));
  track->open(clip, Controller::SourceFiles(), Util::FilePath());
  auto task = std::make_shared<AudioEngine::SegmentationTask>(track);
  Run(task);
  // The hook is what resets the pointer, so a track still set here means that the analysis never
  // asked for audio and the checks below prove nothing.
  EXPECT_FALSE(track) << "the analysis read nothing";
  EXPECT_TRUE(gone);
  EXPECT_TRUE(goneAtClose);
}

// ---- Resample and open ----

TEST_F(EngineTasks, ASourceAtTheTargetRateStaysAndNothingIsWritten) {
  ASSERT_TRUE(Tone("Take 1.wav", 2, 44100, 4000));
  Track source = Open("Take 1.wav");
  Controller::TavroClipSet clips(engine.get(), &master);
  auto task = std::make_shared<AudioEngine::ResampleAndOpenTask>(&clips, source, String(Path("out.wav")), 44100.0f);
  EXPECT_EQ(String("Resampling Take 1.wav..."), task->getStatusText());
  EXPECT_EQ(String("Resampling Audio Files"), task->getName());
  // There is no progress value until the task has run.
  EXPECT_FALSE(task->getProgress().valid());
  Run(task);
  EXPECT_TRUE(task->succeeded());
  // Success and cancelled hold together here: with nothing to convert, the task ends as cancelled
  // but still counts as succeeded, and its result is the source itself. A caller can't take
  // wasCancelled alone as a failure.
  EXPECT_TRUE(task->wasCancelled());
  EXPECT_EQ(source, task->getResult());
  EXPECT_FALSE(ClipsTest::Exists(Path("out.wav")));
  EXPECT_EQ(0u, closeRequests);
}

// The normal path: the task writes the file, opens it as a new track, asks the source to close
// once and passes on the source's original file path. Both directions are covered; 10000 frames
// from 44100 to 48000 give 10884.35, so 10884 are expected.
TEST_F(EngineTasks, ACopyAtTheTargetRateReplacesTheSource) {
  struct Case {
    int from, to, channels;
    size_t frames, expected;
  } cases[] = {
      {44100, 48000, 2, 10000, 10884},
      // Exactly three blocks of the writer, so no partial last block.
      {48000, 24000, 1, 6 * 8192, 3 * 8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    const std::string in = "in" + std::to_string(c.to) + ".wav";
    const std::string out = "out" + std::to_string(c.to) + ".wav";
    ASSERT_TRUE(Tone(in, c.channels, c.from, c.frames));
    // The counter belongs to the fixture and would otherwise carry over from the round before.
    closeRequests = 0;
    Track source = Open(in);
    ASSERT_TRUE(source);
    // Differs from the file the track was opened from, so the check below can tell a path handed
    // on from one taken from the opened file.
    source->setOriginalFilePath(File("original.wav"));
    Controller::TavroClipSet clips(engine.get(), &master);
    auto task = std::make_shared<AudioEngine::ResampleAndOpenTask>(&clips, source, String(Path(out)), float(c.to));
    Run(task);
    EXPECT_TRUE(task->succeeded());
    EXPECT_FALSE(task->wasCancelled());
    ASSERT_TRUE(task->getResult());
    EXPECT_NE(source, task->getResult());
    EXPECT_EQ(File("original.wav"), task->getResult()->getOriginalFilePath());
    EXPECT_EQ(1u, closeRequests);

    const SoundFileInfo file = ReadSoundFile(Path(out));
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(c.to, file.rate);
    EXPECT_EQ(c.channels, file.channels);
    EXPECT_EQ(SF_FORMAT_FLOAT, file.subtype);
    EXPECT_EQ((long long)c.expected, file.frames);
    // The slow sine survives the conversion, at the new rate.
    const size_t mid = c.expected / 2;
    // Maps the output frame back to a source position: frame 5442 at 48000 is 4999.84 at 44100.
    // Starting from a double keeps the fraction.
    const double t = double(mid) * c.from / c.to;
    // The index picks the first channel of the frame, whose amplitude is 0.25.
    EXPECT_NEAR(0.25 * std::sin(0.01 * t), file.samples[mid * c.channels], 2e-3);
    clips.closeAll();
  }
}

TEST_F(EngineTasks, TheCopyOpensBeforeTheSourceClosesAndBeforeOtherFinishedHandlers) {
  ASSERT_TRUE(Tone("take.wav", 2, 44100, 20000));
  Track source = Open("take.wav");
  Controller::TavroClipSet clips(engine.get(), &master);
  auto task = std::make_shared<AudioEngine::ResampleAndOpenTask>(&clips, source, String(Path("copy.wav")), 48000.0f);
  // Collects the signals in the order they arrive. The whole list is compared, so an extra or
  // repeated event fails as well as a swapped one.
  std::vector<std::string> events;
  clips.addedSignal.connect([&](Controller::ClipSet::Track t) { events.push_back(t == source ? "source" : "copy"); });
  source->closeRequestedSignal.connect([&] { events.push_back("close source"); });
  bool resultOpenAtFinish = false;
  task->getFinishedSignal().connect([&] {
    events.push_back("finished");
    // Looked up inside the handler, because the state after Run wouldn't prove that the copy was
    // already in the set when the signal came.
    resultOpenAtFinish = task->getResult() && clips.getClipControllers().count(task->getResult()) == 1;
  });
  Run(task);
  EXPECT_EQ(std::vector<std::string>({"copy", "close source", "finished"}), events);
  EXPECT_TRUE(resultOpenAtFinish);
  clips.closeAll();
}

// Ends after the copy was written: cancelled by the user, or failed.
class EndsAfterTheCopy : public AudioEngine::ResampleAndOpenTask {
 public:
  EndsAfterTheCopy(Controller::ClipSet* clips, std::shared_ptr<Controller::ClipController> source, String out,
                   bool throws)
      : ResampleAndOpenTask(clips, std::move(source), std::move(out), 48000.0f), throws(throws) {}

 protected:
  // Lets the real work finish, notes that it succeeded, then ends the task before its completion
  // step. Both endings have to undo the written file, and the test checks that succeeded turns
  // from true to false.
  void execute() override {
    ResampleAndOpenTask::execute();
    written = succeeded();
    if (throws) throw std::runtime_error("after the copy");
    cancel();
  }

 public:
  bool throws;
  bool written = false;
};

TEST_F(EngineTasks, ATaskEndedAfterItsCopyWasWrittenKeepsTheSourceAndDeletesTheCopy) {
  for (bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "failed" : "cancelled");
    ASSERT_TRUE(Tone("take.wav", 2, 44100, 20000));
    closeRequests = 0;
    Track source = Open("take.wav");
    Controller::TavroClipSet clips(engine.get(), &master);
    // Each round has its own output name, since a file left behind by the first would make the
    // task refuse to write in the second.
    const std::string out = throws ? "failed.wav" : "cancelled.wav";
    auto task = std::make_shared<EndsAfterTheCopy>(&clips, source, String(Path(out)), throws);
    Run(task);
    EXPECT_TRUE(task->written);
    EXPECT_FALSE(task->succeeded());
    // A task that ends by an exception reports itself as cancelled too, so the same checks serve
    // both rounds.
    EXPECT_TRUE(task->wasCancelled());
    EXPECT_EQ(source, task->getResult());
    EXPECT_EQ(0u, closeRequests);
    EXPECT_TRUE(clips.getClipControllers().empty());
    EXPECT_FALSE(ClipsTest::Exists(Path(out)));
  }
}

// A track that plays another edit version than the first.
class EditedTrack : public Controller::TavroClipController {
 public:
  EditedTrack() : TavroClipController(TavroClipInfo()) {}
  // Sets the base class's index directly, so that the track plays a version other than the one it
  // was opened with.
  void playVersion(unsigned version) { editListIndex = version; }
};

TEST_F(EngineTasks, TheCopyIsRenderedFromTheVersionTheTrackPlays) {
  const size_t frames = 20000;
  ASSERT_TRUE(Tone("edited.wav", 1, 44100, frames));
  std::shared_ptr<Vodove::Clip> clip = AddClip("edited.wav");
  ASSERT_TRUE(clip);
  // Version 1: the first half silenced.
  Vodove::EditList* edits = clip->getEditList();
  // The edit goes into a copy, so version 0 keeps its sine. A render from the wrong version would
  // then be heard in the first half.
  edits->copyVersion(1, 0);
  Vodove::EditList::Edit silence;
  // As many frames go in as come out, 10000 each, so the second half keeps its place in time and
  // can be checked against the plain sine.
  silence.replaced = frames / 2;
  silence.newLength = frames / 2;
  edits->replaceRange(1, silence, true);
  auto source = std::make_shared<EditedTrack>();
  Controller::SourceFiles files;
  files.files.push_back(File("edited.wav"));
  files.kind = 1;
  source->open(clip, files, File("edited.wav"));
  source->playVersion(1);
  Controller::TavroClipSet clips(engine.get(), &master);
  auto task = std::make_shared<AudioEngine::ResampleAndOpenTask>(&clips, source, String(Path("v1.wav")), 48000.0f);
  Run(task);
  ASSERT_TRUE(task->succeeded());
  const SoundFileInfo file = ReadSoundFile(Path("v1.wav"));
  ASSERT_TRUE(file.opened);
  // Version 0 there is a sine of a quarter in amplitude.
  float loudest = 0.0f;
  // The silence ends near output frame 10884, so frames 1000 to 9999 lie well inside it. They span
  // about 13 periods of the sine, whose peaks would be far above the limit.
  for (size_t f = 1000; f < frames / 2; ++f) loudest = std::max(loudest, std::fabs(file.samples[f]));
  EXPECT_LT(loudest, 1e-3f);
  // Three quarters into the source, in the half left alone: 15000 * 48000 / 44100 gives output
  // frame 16326. Multiplying before dividing keeps the integer result exact to the frame.
  const size_t late = frames * 3 / 4 * 48000 / 44100;
  EXPECT_NEAR(0.25 * std::sin(0.01 * double(late) * 44100 / 48000), file.samples[late], 2e-3);
  clips.closeAll();
}

TEST_F(EngineTasks, AnExistingFileAtTheOutputIsNeverReplaced) {
  ASSERT_TRUE(Tone("take.wav", 2, 44100, 4000));
  {
    // The inner scope closes the stream, so the text is on disk before the task looks at the path.
    std::ofstream other(Path("taken.wav"));
    other << "someone else's";
  }
  Track source = Open("take.wav");
  Controller::TavroClipSet clips(engine.get(), &master);
  auto task = std::make_shared<AudioEngine::ResampleAndOpenTask>(&clips, source, String(Path("taken.wav")), 48000.0f);
  Run(task);
  EXPECT_FALSE(task->succeeded());
  EXPECT_TRUE(task->wasCancelled());
  EXPECT_EQ(source, task->getResult());
  EXPECT_EQ(0u, closeRequests);
  EXPECT_EQ(String(std::string("Failed to write file ") + Path("taken.wav") + ": a file of that name is there already."),
            task->getErrorMessage().get());
  EXPECT_EQ(String("Error"), task->getErrorTitle().get());
  // The bytes are read back because the error alone wouldn't show that the file was left
  // untouched.
  std::ifstream back(Path("taken.wav"));
  std::string text((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
  EXPECT_EQ("someone else's", text);
}

// Its second block of rendered audio cannot be read.
class FailingRead : public AudioEngine::ResampleAndOpenTask {
 public:
  using ResampleAndOpenTask::ResampleAndOpenTask;

 protected:
  // The first block goes through to the real reader, so a partial file can exist when the next
  // read fails. The test's 30000 frames grow to about 32653 at 48000, which takes more than one
  // block.
  bool readRenderedBlock(uint64_t position, unsigned frames, float** channels) override {
    if (position > 0) return false;
    return ResampleAndOpenTask::readRenderedBlock(position, frames, channels);
  }
};

TEST_F(EngineTasks, AFailedReadKeepsTheSourceAndDeletesThePartialCopy) {
  ASSERT_TRUE(Tone("take.wav", 2, 44100, 30000));
  Track source = Open("take.wav");
  Controller::TavroClipSet clips(engine.get(), &master);
  auto task = std::make_shared<FailingRead>(&clips, source, String(Path("partial.wav")), 48000.0f);
  Run(task);
  EXPECT_FALSE(task->succeeded());
  EXPECT_TRUE(task->wasCancelled());
  EXPECT_EQ(source, task->getResult());
  EXPECT_EQ(0u, closeRequests);
  EXPECT_FALSE(ClipsTest::Exists(Path("partial.wav")));
  EXPECT_TRUE(clips.getClipControllers().empty());
}

// Cancels itself at the render's first progress report.
class CancelledWhileRendering : public AudioEngine::ResampleAndOpenTask {
 public:
  using ResampleAndOpenTask::ResampleAndOpenTask;
  // The report is passed on first, then counted. Counting goes on after the cancel, so the total
  // shows how soon the render stopped.
  void setProgress(const checked_value<float>& progress) override {
    ResampleAndOpenTask::setProgress(progress);
    ++reports;
    if (reports == 1) cancel();
  }
  unsigned reports = 0;
};

TEST_F(EngineTasks, CancellingDuringTheRenderStopsIt) {
  ASSERT_TRUE(Tone("long.wav", 2, 44100, 44100 * 60));
  Track source = Open("long.wav");
  Controller::TavroClipSet clips(engine.get(), &master);
  auto task = std::make_shared<CancelledWhileRendering>(&clips, source, String(Path("never.wav")), 48000.0f);
  Run(task);
  // Without at least one report the cancel was never called, and the checks that follow would say
  // nothing about it.
  EXPECT_GE(task->reports, 1u);
  // A minute of audio reports progress many times; a render that ignored
  // the cancel would report on to the end.
  EXPECT_LT(task->reports, 5u);
  EXPECT_FALSE(task->succeeded());
  EXPECT_TRUE(task->wasCancelled());
  EXPECT_EQ(source, task->getResult());
  EXPECT_EQ(0u, closeRequests);
  EXPECT_FALSE(ClipsTest::Exists(Path("never.wav")));
}

TEST_F(EngineTasks, ACancelledResampleKeepsTheSourceAndWritesNothing) {
  ASSERT_TRUE(Tone("take.wav", 2, 44100, 30000));
  Track source = Open("take.wav");
  Controller::TavroClipSet clips(engine.get(), &master);
  auto task = std::make_shared<AudioEngine::ResampleAndOpenTask>(&clips, source, String(Path("never.wav")), 48000.0f);
  // Cancelled before it is queued. Run waits for the finished signal, so a task that is already
  // cancelled must still go through the queue and send it.
  EXPECT_TRUE(task->cancel());
  Run(task);
  EXPECT_FALSE(task->succeeded());
  EXPECT_TRUE(task->wasCancelled());
  EXPECT_EQ(source, task->getResult());
  EXPECT_EQ(0u, closeRequests);
  EXPECT_FALSE(ClipsTest::Exists(Path("never.wav")));
}

}  // namespace
