/*
 * Drives a real AudioEngine front on the null device and checks what it does to audio files and
 * tracks when they are opened, resampled, copied, played and closed. A test writes small sound
 * files, connects to the front's signals, starts an action and then pumps the task master and the
 * front until a condition holds, because loading, segmentation and resampling finish after the
 * call that starts them. The results are read from three places: the signals seen, the set of open
 * tracks and the files left on disk. Tracks have to be closed before a folder they play from is
 * deleted, so tests with folders of their own close the tracks and pump again at the end. The
 * fixture changes TMPDIR for the whole process and puts it back when it is destroyed.
 */
#include "app/engine/AudioEngine.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "TsBase/Util/File.h"
#include "TsBase/Util/FileFaults.h"
#include "Vodove/Engine.h"
#include "app/clips/ClipSet.h"
#include "app/clips/TavroClipController.h"
#include "app/engine/AudioDevicesController.h"
#include "app/engine/ResampleAndOpenTask.h"
#include "app/engine/tests/FrontTestSupport.h"

namespace {

using front_test::ElementSpec;
using front_test::SmallSet;
using front_test::TempFolder;
using TrackPtr = std::shared_ptr<Controller::TavroClipController>;

// A file that cannot be opened reads as an empty string, the same as an empty file, so a caller
// that compares two files has to check separately that they exist.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces any content already there. The stream closes on return, so the bytes can be read back
// at once.
void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// Gives an empty string for a null track, so the result can be compared with a path without a
// check first.
std::string firstSource(const TrackPtr& t) { return t ? t->getFirstSourceFile().GetPathString().StdString() : ""; }

// A front on the null device whose session folders go into the test's own
// temporary folder.
class FilesTest : public ::testing::Test {
 protected:
  // The body runs after all members are built, so temp already has its folder. TMPDIR has to point
  // there before the front is constructed, which is why the front is made here and not in the
  // initializer list.
  FilesTest() : dsp({{"Global", true, false}}, true) {
    if (const char* old = getenv("TMPDIR")) oldTmp = old;
    setenv("TMPDIR", temp.path().c_str(), 1);
    front.reset(new AudioEngine::AudioEngine(dsp.host, dsp.set.get(), &master, DSP::kChannelConfigStereo,
                                             boost::function<void()>()));
  }
  ~FilesTest() override {
    // The front goes first, while the task master and the DSP set it was given still exist. TMPDIR
    // is restored after that, so the front's own cleanup still sees the test's folder.
    front.reset();
    master.shutdown();
    // An empty oldTmp stands for a variable that was not set; one that was set to an empty string
    // is therefore also removed.
    if (oldTmp.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", oldTmp.c_str(), 1);
  }

  Util::FilePath path(const std::string& name) const { return Util::FilePath(String(temp.file(name).c_str())); }
  // Writes a sound file into the fixture's folder and returns its full path. The default of 4410
  // frames is a tenth of a second at 44.1 kHz. A failed write is recorded, but the test goes on.
  std::string song(const std::string& name, unsigned rate, unsigned channels = 2, unsigned frames = 4410) {
    const std::string p = temp.file(name);
    EXPECT_TRUE(front_test::writeWav(p, rate, channels, frames));
    return p;
  }
  // Returns whether the condition came true, so a caller wraps it in an expectation to turn a
  // timeout into a failure.
  bool pump(const std::function<bool()>& done) { return front_test::pumpUntil(master, *front, done); }
  // Opens a file and waits until its track is ready.
  TrackPtr openReady(const std::string& p) {
    // A refused file gives null here with no failure recorded, so callers assert on the result. A
    // track that does not get ready in time is recorded as a failure but still returned.
    TrackPtr t = front->OpenFile(Util::FilePath(String(p.c_str())));
    if (t) {
      EXPECT_TRUE(pump([&] { return t->isReady(); })) << p;
    }
    return t;
  }
  // The open track that plays the given file, or none.
  TrackPtr trackPlaying(const std::string& p) {
    // The path must be spelled just as the track reports it. A track that is still loading is
    // passed over, which lets a pump condition use this call to wait for readiness too.
    for (const TrackPtr& t : front->getOpenTracks())
      if (t && t->isReady() && firstSource(t) == p) return t;
    return nullptr;
  }

  std::string oldTmp;
  // Members are destroyed in reverse order, so the folder outlasts the DSP set, the task master
  // and the front declared after it.
  TempFolder temp;
  SmallSet dsp;
  Tasks::TaskMaster master;
  std::unique_ptr<AudioEngine::AudioEngine> front;
};

TEST_F(FilesTest, FileQueriesTellMissingUnreadableAndAudioFilesApart) {
  const std::string wav = song("stereo.wav", 44100);
  writeBytes(temp.file("notes.wav"), "these are not samples");
  struct Case {
    const char* what;
    std::string file;
    bool canOpen;
    // Invalid and zero are different answers: a missing file gives a valid 0, while a file that
    // exists but holds no audio gives no value.
    checked_value<unsigned> channels;
    checked_value<float> rate;
  };
  const Case cases[] = {
      {"missing", temp.file("missing.wav"), false, checked_value<unsigned>(0u), checked_value<float>(0.0f)},
      {"not audio", temp.file("notes.wav"), false, checked_value<unsigned>(), checked_value<float>()},
      {"stereo 44.1 kHz", wav, true, checked_value<unsigned>(2u), checked_value<float>(44100.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Util::FilePath p(String(c.file.c_str()));
    EXPECT_EQ(c.canOpen, front->canOpenFile(p));
    EXPECT_EQ(c.channels.valid(), front->getFileChannelCount(p).valid());
    // The fallback of 99 is no expected count, so an invalid result cannot be mistaken for the
    // valid 0 of a missing file. The -1 for the rate below works the same way.
    EXPECT_EQ(c.channels.value_or(99), front->getFileChannelCount(p).value_or(99));
    EXPECT_EQ(c.rate.valid(), front->getFileSampleRate(p).valid());
    EXPECT_EQ(c.rate.value_or(-1), front->getFileSampleRate(p).value_or(-1));
  }
  EXPECT_FALSE(front->canOpenFile(Util::FilePath()));
}

TEST_F(FilesTest, OpeningRefusesMissingWideAndAlreadyOpenFiles) {
  std::vector<std::string> missing;
  // Connected before the first open, so the list holds each path the front reports as not found
  // during this test.
  front->fileNotFound.connect([&](const Util::FilePath& p) { missing.push_back(p.GetPathString().StdString()); });

  EXPECT_EQ(nullptr, front->OpenFile(path("gone.wav")));
  EXPECT_EQ(std::vector<std::string>{temp.file("gone.wav")}, missing);

  // Three channels are refused although the file exists. The refusal must not be told as a missing
  // file, so the list keeps its single entry.
  EXPECT_EQ(nullptr, front->OpenFile(Util::FilePath(String(song("three.wav", 44100, 3).c_str()))));
  EXPECT_EQ(1u, missing.size());

  TrackPtr first = openReady(song("song.wav", 44100));
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(temp.file("song.wav"), first->getOriginalFilePath().GetPathString().StdString());
  // The same file named in another case is the same track.
  EXPECT_EQ(nullptr, front->OpenFile(path("SONG.WAV")));
  // The doubled slash gives the same file another spelling, so recognising an open file cannot
  // rest on comparing the raw path text.
  EXPECT_EQ(nullptr, front->OpenFile(Util::FilePath(String((temp.path() + "//song.wav").c_str()))));
  EXPECT_EQ(1u, front->getOpenTracks().size());
}

TEST_F(FilesTest, TheSeventeenthFileIsRefused) {
  std::vector<TrackPtr> tracks;
  // The tracks are not waited for, so the limit of 16 has to count those still loading. With 64
  // frames a file, writing them costs little.
  for (int i = 0; i < 16; ++i) {
    TrackPtr t = front->OpenFile(Util::FilePath(String(song("t" + std::to_string(i) + ".wav", 44100, 2, 64).c_str())));
    ASSERT_NE(nullptr, t) << i;
    tracks.push_back(t);
  }
  EXPECT_EQ(16u, front->getOpenTracks().size());
  EXPECT_EQ(nullptr, front->OpenFile(Util::FilePath(String(song("t16.wav", 44100, 2, 64).c_str()))));
  // The refused seventeenth file must not disturb the others: all sixteen still become ready.
  EXPECT_TRUE(pump([&] {
    for (const TrackPtr& t : tracks)
      if (!t->isReady()) return false;
    return true;
  }));
}

TEST_F(FilesTest, AFileAtTheProjectRateIsSegmentedAndNotResampled) {
  checked_value<float> rate(44100.0f);
  // The rate is applied before the slots are connected, so the counters see only what opening the
  // file causes.
  front->applyProjectSampleRate(rate);
  int changed = 0, segmented = 0, resampled = 0;
  front->tracksChanged.connect([&] { ++changed; });
  front->segmentationFinished.connect([&] { ++segmented; });
  front->resampleStarted.connect([&](const std::shared_ptr<AudioEngine::ResampleAndOpenTask>&) { ++resampled; });
  TrackPtr t = openReady(song("song.wav", 44100));
  ASSERT_NE(nullptr, t);
  // Being ready does not mean segmented, so this waits again. Checking the resample counter after
  // it also covers a resampling that would start between the two.
  EXPECT_TRUE(pump([&] { return segmented == 1; }));
  EXPECT_EQ(1, changed);
  EXPECT_EQ(0, resampled);
  EXPECT_FALSE(t->resamplePending);
  EXPECT_EQ(temp.file("song.wav"), firstSource(t));
}

// A file imported at 192 kHz while the project changes to its rate, when the
// set cannot be made at 192 kHz, ends as a track at the rate the project
// stays at, played from a copy at that rate.
TEST_F(FilesTest, ATrackOpenedForARateThatFailedIsResampledToTheRateThatStands) {
  // Building the set at 192 kHz throws, as 192000 is above 96000, while the 44.1 kHz set can still
  // be built. This makes the rate change fail partway and not at the call that asks for it.
  dsp.registry.RegisterDSPConstructor(String("Passive"), [this](float r, DSP::ChannelConfig) {
    if (r > 96000.0f) throw std::bad_alloc();
    return std::make_shared<front_test::PassiveElement>(dsp.host.get(), String("Passive"), r);
  });
  std::vector<boost::function<void()>> posted;
  // Rebuild steps are queued here in place of being run, which holds the rate change in flight
  // until the test runs them by hand.
  front->setRebuildPoster([&posted](const boost::function<void()>& step) { posted.push_back(step); });
  int told = 0, resampled = 0;
  front->processingFailed.connect([&](const String&, const String&) { ++told; });
  front->resampleStarted.connect([&](const std::shared_ptr<AudioEngine::ResampleAndOpenTask>&) { ++resampled; });
  const std::string source = song("high.wav", 192000);
  front->setSampleRate(checked_value<float>(192000.0f));
  ASSERT_TRUE(front->isRateChangeInFlight());
  TrackPtr high = openReady(source);
  ASSERT_NE(nullptr, high);
  // The file's 192 kHz equals the rate being changed to, so no copy is due yet. The need for one
  // appears when that change fails.
  EXPECT_EQ(0, resampled) << "opened at the rate on its way";
  // The limit of 50 rounds lets a change that does not finish fail the assertion below and not
  // hang the test.
  for (unsigned i = 0; i < 50 && front->isRateChangeInFlight(); ++i) {
    std::vector<boost::function<void()>> now;
    // A step may post the next one while it runs. Swapping the queue out first keeps the loop from
    // walking a vector that grows under it; new steps wait for the next round.
    now.swap(posted);
    for (const auto& step : now) step();
  }
  ASSERT_FALSE(front->isRateChangeInFlight());
  EXPECT_EQ(44100.0f, front->getSampleRate().value_or(0));
  EXPECT_EQ(1, told);
  EXPECT_EQ(1, resampled);
  EXPECT_TRUE(pump([&] {
    // While the source is still playing this yields null and the wait goes on. It ends with one
    // open track that plays another file at 44.1 kHz.
    const TrackPtr t = trackPlaying(source) ? nullptr : *front->getOpenTracks().begin();
    return front->getOpenTracks().size() == 1 && t && t->getSampleRate().value_or(0) == 44100.0f;
  }));
}

// A 44.1 kHz file in a 48 kHz project plays from a 32-bit float WAV copy at
// 48 kHz beside it, named as the WAV it is whatever the source's format; a
// name already taken is never written over.
TEST_F(FilesTest, AFileAtAnotherRateIsReplacedByAResampledCopyUnderAFreeName) {
  // Repeats a whole string, as the std::string constructor with a count repeats a single char and
  // a two-byte character needs both its bytes.
  auto repeated = [](const std::string& text, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
  };
  struct Case {
    const char* what;
    std::string source;
    int format;  // of the source, for libsndfile
    std::vector<std::string> taken;
    std::string expected;
  };
  // The long names work out like this: 246 bytes and ".wav" make 250. The stem is cut to 237
  // bytes, so with "_48000.wav" the copy's name has 247 bytes, and "_48000_1.wav" makes 249. With
  // two-byte characters 237 would split one, so 118 of them stay, which is 236 bytes. The taken
  // FLAC name does not clash with the copy because the copy ends in ".wav"; the AIFF case does
  // clash and moves on to "_1".
  const Case cases[] = {
      {"a free name", "song.wav", SF_FORMAT_WAV, {}, "song_48000.wav"},
      {"the first name taken", "song.wav", SF_FORMAT_WAV, {"song_48000.wav"}, "song_48000_1.wav"},
      {"two names taken", "song.wav", SF_FORMAT_WAV, {"song_48000.wav", "song_48000_1.wav"}, "song_48000_2.wav"},
      {"a FLAC source", "song44.flac", SF_FORMAT_FLAC, {"song44_48000.flac"}, "song44_48000.wav"},
      {"an AIFF source whose copy's name is taken", "song.aif", SF_FORMAT_AIFF, {"song_48000.wav"},
       "song_48000_1.wav"},
      {"no extension", "song", SF_FORMAT_WAV, {}, "song_48000.wav"},
      // A '%' and a digit in a name is text, not a placeholder.
      {"percent signs in the file name", "take %1 %0.wav", SF_FORMAT_WAV, {"take %1 %0_48000.wav"},
       "take %1 %0_48000_1.wav"},
      {"a percent sign in the folder name", "mix %1/song.wav", SF_FORMAT_WAV, {}, "mix %1/song_48000.wav"},
      // A name near the longest one entry holds: cut at a character's end.
      {"a 250-byte name", std::string(246, 'a') + ".wav", SF_FORMAT_WAV, {}, std::string(237, 'a') + "_48000.wav"},
      {"a 250-byte name taken once", std::string(246, 'a') + ".wav", SF_FORMAT_WAV,
       {std::string(237, 'a') + "_48000.wav"}, std::string(237, 'a') + "_48000_1.wav"},
      {"a 250-byte name of two-byte characters", repeated("\xc3\xa9", 123) + ".wav", SF_FORMAT_WAV, {},
       repeated("\xc3\xa9", 118) + "_48000.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each case keeps the names taken in one case from changing the name chosen in
    // the next.
    TempFolder folder;
    const std::string source = folder.file(c.source);
    // Needed for the case whose source lies in a subfolder.
    std::filesystem::create_directories(std::filesystem::path(source).parent_path());
    if (c.format == SF_FORMAT_WAV) {
      ASSERT_TRUE(front_test::writeWav(source, 44100, 2, 44100));
    } else {
      SF_INFO out = {};
      out.samplerate = 44100;
      out.channels = 2;
      // libsndfile takes the container type and the sample encoding as one value, so the two are
      // combined here.
      out.format = c.format | SF_FORMAT_PCM_16;
      SNDFILE* f = sf_open(source.c_str(), SFM_WRITE, &out);
      ASSERT_NE(nullptr, f) << sf_strerror(nullptr);
      // One second of interleaved stereo. The i / 2 below gives both samples of a frame the same
      // value, and sf_writef_float counts frames, hence 44100 and not 88200.
      std::vector<float> samples(2 * 44100);
      for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.25f * std::sin(0.05f * float(i / 2));
      EXPECT_EQ(44100, sf_writef_float(f, samples.data(), 44100));
      sf_close(f);
    }
    // The content includes the file's own name, so the later check notices an overwrite and also
    // two taken files changing places.
    for (const std::string& name : c.taken) writeBytes(folder.file(name), "taken " + name);
    checked_value<float> rate(48000.0f);
    front->applyProjectSampleRate(rate);
    ASSERT_EQ(48000.0f, front->getSampleRate().value_or(0));

    std::vector<std::string> outputs;
    // The slot writes to a vector that lives for one case while the front lives on, so the
    // connection has to end with the case too.
    ScopedConnection started(front->resampleStarted.connect(
        [&](const std::shared_ptr<AudioEngine::ResampleAndOpenTask>& task) {
          outputs.push_back(task->getOutputPath().StdString());
        }));
    TrackPtr original = front->OpenFile(Util::FilePath(String(source.c_str())));
    ASSERT_NE(nullptr, original);
    // A list the source already has is what its segmentation leaves; the
    // copy's track takes it over.
    ::Segment mine;
    mine.startTime = 0.25f;
    mine.endTime = 0.75f;
    mine.label = String("mine");
    // Set right after opening and before the first pump, so the list is in place before the test
    // lets the front move on to the copy.
    original->getSegments() = {mine};
    const std::string expected = folder.file(c.expected);
    // Both conditions are needed: the copy can be ready while the track of the source is still in
    // the open set.
    EXPECT_TRUE(pump([&] { return trackPlaying(expected) != nullptr && front->getOpenTracks().size() == 1; }));
    if (TrackPtr copy = trackPlaying(expected)) {
      ASSERT_EQ(1u, copy->getSegments().size());
      EXPECT_EQ(String("mine"), copy->getSegments()[0].label);
    }
    // Comparing the whole list also shows that the source was resampled once and not again under
    // another name.
    EXPECT_EQ(std::vector<std::string>{expected}, outputs);
    // The flag stays set on the source's track after the copy has taken over.
    EXPECT_TRUE(original->resamplePending);
    EXPECT_EQ(nullptr, original->getClip()) << "the source track is closed";
    for (const std::string& name : c.taken) EXPECT_EQ("taken " + name, readBytes(folder.file(name)));
    EXPECT_TRUE(exists(source));

    SF_INFO info = {};
    SNDFILE* f = sf_open(expected.c_str(), SFM_READ, &info);
    ASSERT_NE(nullptr, f) << sf_strerror(nullptr);
    sf_close(f);
    EXPECT_EQ(48000, info.samplerate);
    EXPECT_EQ(2, info.channels);
    EXPECT_EQ(SF_FORMAT_WAV, info.format & SF_FORMAT_TYPEMASK);
    EXPECT_EQ(SF_FORMAT_FLOAT, info.format & SF_FORMAT_SUBMASK);
    // One second at 44.1 kHz becomes about 48000 frames at 48 kHz. The tolerance of 48 frames is
    // one millisecond, for what the resampler adds or drops at the ends.
    EXPECT_NEAR(48000, info.frames, 48);
    // The name says what libsndfile finds in the file.
    EXPECT_EQ(".wav", std::filesystem::path(expected).extension().string());

    // The tracks close before their folder goes.
    for (const TrackPtr& t : front->getOpenTracks())
      if (t) t->requestClose();
    // requestClose only starts the closing. The wait covers the open tracks and the clip removals
    // still pending, because folder is deleted when this pass of the loop ends.
    EXPECT_TRUE(pump([&] {
      return front->getOpenTracks().empty() && front->getClipSet()->getPendingRemovalCount() == 0;
    }));
  }
}

// A resampled copy is written under a hidden name beside it and takes its
// name only when whole: a program killed while it renders leaves no file
// that passes for the copy.
TEST_F(FilesTest, AResampledCopyIsWrittenUnderAHiddenNameAndNamedWhenWhole) {
  // Separate from the fixture's folder, which TMPDIR points to, so the front's session files do
  // not mix with the files checked here.
  TempFolder folder;
  const std::string source = folder.file("song.wav");
  ASSERT_TRUE(front_test::writeWav(source, 44100, 2, 44100));
  checked_value<float> rate(48000.0f);
  front->applyProjectSampleRate(rate);
  // Writes can come from a task's thread, so the recorder locks the set. It is read without the
  // lock further down, once the recorder is gone.
  std::mutex lock;
  std::set<std::string> written;
  TrackPtr original;
  {
    Util::FileFaults::Scoped recorder([&](const std::string& path) {
      std::lock_guard<std::mutex> hold(lock);
      written.insert(path);
      // Zero lets the write go ahead: the recorder only watches, and the render has to succeed.
      return 0;
    });
    original = front->OpenFile(Util::FilePath(String(source.c_str())));
    ASSERT_NE(nullptr, original);
    ASSERT_TRUE(pump([&] { return trackPlaying(folder.file("song_48000.wav")) != nullptr; }));
  }
  // Keeps paths that begin with the folder's path and drops writes made elsewhere. The assertion
  // that some are left matters, as the loop over an empty set would pass without checking
  // anything.
  std::set<std::string> intoTheFolder;
  for (const std::string& path : written)
    if (path.rfind(folder.path(), 0) == 0) intoTheFolder.insert(std::filesystem::path(path).filename().string());
  ASSERT_FALSE(intoTheFolder.empty()) << "no write of the copy was seen";
  for (const std::string& name : intoTheFolder)
    EXPECT_EQ(0u, name.rfind(Util::File::kPartialCopyPrefix, 0)) << name << " was written under its own name";
  // Directory order is unspecified, hence the sort. An exact match with two names also proves that
  // no hidden partial file stayed behind.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ((std::vector<std::string>{"song.wav", "song_48000.wav"}), left);
  for (const TrackPtr& t : front->getOpenTracks())
    if (t) t->requestClose();
  EXPECT_TRUE(pump([&] {
    return front->getOpenTracks().empty() && front->getClipSet()->getPendingRemovalCount() == 0;
  }));
}

// Every name the numbered and the random tries can give is taken: the copy
// still goes to a free name, and no file there is written over.
TEST_F(FilesTest, AResampledCopyFindsAFreeNameAfterEveryUsualNameIsTaken) {
  TempFolder folder;
  const std::string source = folder.file("song.wav");
  ASSERT_TRUE(front_test::writeWav(source, 44100, 2, 4410));
  // Takes the plain name, the suffixes 1 to 99 and then the uppercase hex values 0 to 7FFF. Some
  // names occur twice, since "10" is in both runs; that is harmless, as the file gets the same
  // bytes again and counts twice on both sides of the final comparison.
  std::vector<std::string> taken = {"song_48000.wav"};
  for (unsigned n = 1; n < 100; ++n) taken.push_back("song_48000_" + std::to_string(n) + ".wav");
  char hex[16];
  for (unsigned value = 0; value < 32768u; ++value) {
    std::snprintf(hex, sizeof hex, "%X", value);
    taken.push_back(std::string("song_48000_") + hex + ".wav");
  }
  for (const std::string& name : taken) writeBytes(folder.file(name), "taken");
  checked_value<float> rate(48000.0f);
  front->applyProjectSampleRate(rate);

  std::vector<std::string> outputs;
  ScopedConnection started(front->resampleStarted.connect(
      [&](const std::shared_ptr<AudioEngine::ResampleAndOpenTask>& task) {
        outputs.push_back(task->getOutputPath().StdString());
      }));
  TrackPtr original = front->OpenFile(Util::FilePath(String(source.c_str())));
  ASSERT_NE(nullptr, original);
  // The chosen name cannot be predicted, so it is learned from the signal. The size is tested
  // first because outputs is empty until resampling starts.
  ASSERT_TRUE(pump([&] { return outputs.size() == 1 && trackPlaying(outputs[0]) != nullptr; }))
      << (outputs.empty() ? std::string("no resampling") : outputs[0]);
  const std::string name = std::filesystem::path(outputs[0]).filename().string();
  EXPECT_EQ(taken.end(), std::find(taken.begin(), taken.end(), name)) << name << " was taken";
  SF_INFO info = {};
  SNDFILE* f = sf_open(outputs[0].c_str(), SFM_READ, &info);
  ASSERT_NE(nullptr, f) << sf_strerror(nullptr);
  sf_close(f);
  EXPECT_EQ(48000, info.samplerate);
  // Counting the intact files gives one failure with a number, where an expectation for each would
  // print thousands.
  size_t intact = 0;
  for (const std::string& t : taken) intact += readBytes(folder.file(t)) == "taken";
  EXPECT_EQ(taken.size(), intact);
  for (const TrackPtr& t : front->getOpenTracks())
    if (t) t->requestClose();
  EXPECT_TRUE(pump([&] {
    return front->getOpenTracks().empty() && front->getClipSet()->getPendingRemovalCount() == 0;
  }));
}

// A new project rate reopens the original of a track that plays a copy,
// renders it at the new rate and deletes the old copy.
TEST_F(FilesTest, ANewProjectRateRendersTheOriginalAgainAndDropsTheOldCopy) {
  const std::string source = song("song.wav", 44100, 2, 44100);
  checked_value<float> rate(48000.0f);
  front->applyProjectSampleRate(rate);
  // The returned track is not kept, because the copy's track replaces it.
  ASSERT_NE(nullptr, front->OpenFile(Util::FilePath(String(source.c_str()))));
  const std::string first = temp.file("song_48000.wav");
  ASSERT_TRUE(pump([&] { return trackPlaying(first) != nullptr && front->getOpenTracks().size() == 1; }));

  checked_value<float> higher(96000.0f);
  front->applyProjectSampleRate(higher);
  // The rate before the change is available as soon as the call returns, before the new copy has
  // been rendered.
  EXPECT_EQ(48000.0f, front->getPreviousSampleRate().value_or(0));
  const std::string second = temp.file("song_96000.wav");
  EXPECT_TRUE(pump([&] { return trackPlaying(second) != nullptr && front->getOpenTracks().size() == 1; }));
  // The wait above ended with the new copy's track alone in the set, so by then the old copy has
  // to be gone while the source stays.
  EXPECT_FALSE(exists(first));
  EXPECT_TRUE(exists(source));
  TrackPtr now = trackPlaying(second);
  ASSERT_NE(nullptr, now);
  // The second copy still names the 44.1 kHz file as its original and not the 48 kHz copy that
  // played before it.
  EXPECT_EQ(source, now->getOriginalFilePath().GetPathString().StdString());
  EXPECT_EQ(96000.0f, now->getSampleRate().value_or(0));
}

// A render that ends without a new track and without a cancel.
class FailingResample : public AudioEngine::ResampleAndOpenTask {
 public:
  using ResampleAndOpenTask::ResampleAndOpenTask;

 protected:
  // With nothing done here no new track is made, so getResult() stays null. The empty onFinished
  // keeps the base class's handling out of the way as well.
  void execute() override {}
  void onFinished() override {}
};

TEST_F(FilesTest, AResampleWithoutANewTrackKeepsTheSourceTrackOpen) {
  TrackPtr t = openReady(song("song.wav", 44100));
  ASSERT_NE(nullptr, t);
  auto task = std::make_shared<FailingResample>(front->getClipSet(), t, String(temp.file("out.wav").c_str()), 48000.0f);
  // Hands the front a task built by the test in place of one of its own, which gives a render that
  // fails the same way on each run.
  front->resampleAndSegment(t, task);
  // A finished state alone is not enough: the master's list has to be empty too, so that the
  // front's reaction to the result has had its turn.
  EXPECT_TRUE(pump([&] { return task->getState() == Tasks::State::Finished && master.getTasks().empty(); }));
  EXPECT_EQ(nullptr, task->getResult());
  EXPECT_FALSE(task->wasCancelled());
  EXPECT_EQ(1u, front->getOpenTracks().count(t));
  EXPECT_NE(nullptr, t->getClip());
  EXPECT_TRUE(exists(temp.file("song.wav")));
}

TEST_F(FilesTest, CopyingTheTracksFilesNeverReplacesAFileAndMovesOnlyWhatWasCopied) {
  struct Case {
    const char* what;
    bool move;
    bool targetTaken;
    // A moved file outlives the copy call because its track still plays from it, which is why its
    // presence is expected separately here and after the close. If the target name was taken
    // nothing was copied, so the source stays in both.
    bool sourceKept;    // right after the copy
    bool sourceAtClose;  // once the track closed
  };
  const Case cases[] = {
      {"copy", false, false, true, true},
      {"move: the played file goes when the track closes", true, false, true, false},
      {"move onto a taken name keeps both files", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder from, to;
    const std::string source = from.file("mix.wav");
    ASSERT_TRUE(front_test::writeWav(source, 44100, 2, 441));
    const std::string sourceBytes = readBytes(source);
    if (c.targetTaken) writeBytes(to.file("mix.wav"), "already here");
    TrackPtr t = openReady(source);
    ASSERT_NE(nullptr, t);
    int copied = 0;
    ScopedConnection done(front->audioFilesCopied.connect([&] { ++copied; }));

    front->CopyCurrentAudioFiles(to.folder(), c.move);

    // The copy is done when the call returns, as no pump comes before these checks. The signal is
    // sent once even when the target's name was taken and the file was skipped.
    EXPECT_EQ(1, copied);
    EXPECT_EQ(c.targetTaken ? std::string("already here") : sourceBytes, readBytes(to.file("mix.wav")));
    EXPECT_EQ(c.sourceKept, exists(source));
    t->requestClose();
    EXPECT_TRUE(pump([&] { return front->getOpenTracks().empty(); }));
    EXPECT_EQ(c.sourceAtClose, exists(source));
    // Waits for the clip removals as well, since both folders are deleted at the end of this pass.
    EXPECT_TRUE(pump([&] { return front->getClipSet()->getPendingRemovalCount() == 0; }));
  }
}

// A split-stereo pair plays from both its files, whichever of them was
// opened; the track's first source file is the left one.
TEST_F(FilesTest, BothFilesOfASplitStereoPairAreCopiedAndMoved) {
  // Opens each half in turn, once for a copy and once for a move, which makes four runs with fresh
  // folders.
  for (const char* opened : {"drums.L.wav", "drums.R.wav"}) {
    for (bool move : {false, true}) {
      SCOPED_TRACE(std::string(opened) + (move ? " moved" : " copied"));
      TempFolder from, to;
      ASSERT_TRUE(front_test::writeWav(from.file("drums.L.wav"), 44100, 1, 441));
      ASSERT_TRUE(front_test::writeWav(from.file("drums.R.wav"), 44100, 1, 441));
      TrackPtr t = openReady(from.file(opened));
      ASSERT_NE(nullptr, t);
      // Without both halves in the track, the checks below would test an ordinary mono file.
      ASSERT_EQ(2u, t->getSourceFiles().kind);

      front->CopyCurrentAudioFiles(to.folder(), move);

      for (const char* half : {"drums.L.wav", "drums.R.wav"}) {
        // Existence is tested first, as a missing file reads as empty and the plain comparison
        // would accept two missing files as equal.
        EXPECT_TRUE(exists(to.file(half)) && readBytes(from.file(half)) == readBytes(to.file(half))) << half;
        EXPECT_TRUE(exists(from.file(half))) << half << " goes before its track closes";
      }
      t->requestClose();
      EXPECT_TRUE(pump([&] { return front->getOpenTracks().empty(); }));
      // After a move both halves have to go, and after a copy both have to stay, including the one
      // that was not opened by name.
      for (const char* half : {"drums.L.wav", "drums.R.wav"}) EXPECT_EQ(!move, exists(from.file(half))) << half;
      EXPECT_TRUE(pump([&] { return front->getClipSet()->getPendingRemovalCount() == 0; }));
    }
  }
}

// A pair opened through its right file is no resampled copy of it: a new
// project rate resamples the pair and deletes neither half.
TEST_F(FilesTest, ANewProjectRateKeepsBothFilesOfAPairOpenedThroughItsRightFile) {
  checked_value<float> rate(44100.0f);
  front->applyProjectSampleRate(rate);
  const std::string left = song("drums.L.wav", 44100, 1, 4410);
  const std::string right = song("drums.R.wav", 44100, 1, 4410);
  TrackPtr t = openReady(right);
  ASSERT_NE(nullptr, t);
  // The file played first differs from the file opened although nothing was resampled. A rule that
  // took such a difference as the sign of a resampled copy would delete the left half at the next
  // rate change.
  ASSERT_EQ(left, firstSource(t));
  ASSERT_EQ(right, t->getOriginalFilePath().GetPathString().StdString());

  checked_value<float> higher(48000.0f);
  front->applyProjectSampleRate(higher);
  // The copy is named after the file that was opened, the right one, and not after the first
  // source file.
  const std::string copy = temp.file("drums.R_48000.wav");
  EXPECT_TRUE(pump([&] { return trackPlaying(copy) != nullptr && front->getOpenTracks().size() == 1; }));
  EXPECT_TRUE(exists(left));
  EXPECT_TRUE(exists(right));
  TrackPtr now = trackPlaying(copy);
  ASSERT_NE(nullptr, now);
  // The two mono halves are joined into one stereo copy.
  EXPECT_EQ(2u, now->getChannelCount());
  EXPECT_EQ(right, now->getOriginalFilePath().GetPathString().StdString());
}

TEST_F(FilesTest, PlaybackEndsAtTheTrimEndUnlessTheLoopIsOn) {
  checked_value<float> rate(44100.0f);
  front->applyProjectSampleRate(rate);
  // 2205 frames last 50 ms at 44.1 kHz, so the end is reached quickly and the frames run from 0 to
  // 2204.
  TrackPtr t = openReady(song("short.wav", 44100, 2, 2205));
  ASSERT_NE(nullptr, t);
  front->setCurrentTrack(t);
  // The crop's end is the last frame.
  ASSERT_EQ(AudioEngine::AudioEngine::SampleRange(0, 2204), front->getTrimRange());
  std::vector<bool> ended;
  front->playbackEnded.connect([&](bool atEnd) { ended.push_back(atEnd); });

  front->play();
  EXPECT_TRUE(front->isPlaying());
  EXPECT_TRUE(pump([&] { return !front->isPlaying(); }));
  // The true tells that the end was reached. Comparing the full sequence also catches an end told
  // twice.
  EXPECT_EQ((std::vector<bool>{false, true}), ended);

  // Cleared before stop(), so the second list covers what stop() and the looped play send. No true
  // may appear in it.
  ended.clear();
  front->stop();
  front->setLoop(true, 0, 1000);
  front->play();
  // Looping, the play position passes the loop end many times and never ends.
  EXPECT_TRUE(pump([&] { return front->getPlayPosition() > 500; }));
  // A few times the length of the file.
  front_test::pumpUntil(master, *front, [] { return false; }, 100);
  EXPECT_TRUE(front->isPlaying());
  EXPECT_EQ((std::vector<bool>{false, false}), ended);
  front->pause();
  EXPECT_FALSE(front->isPlaying());
}

// The audio thread reads a track's mute and solo under the engine's lock:
// choosing the current track writes them under it too.
TEST_F(FilesTest, ChoosingTheCurrentTrackSolosItUnderTheEnginesLock) {
  checked_value<float> rate(44100.0f);
  front->applyProjectSampleRate(rate);
  TrackPtr t = openReady(song("solo.wav", 44100));
  ASSERT_NE(nullptr, t);
  ASSERT_TRUE(t->clipGroup.valid());
  Vodove::Engine* core = front->getEngine();
  ASSERT_NE(nullptr, core);
  const unsigned engineTrack = t->clipGroup.get();
  // The track must start without solo, or the later checks could not tell that choosing it made
  // the change.
  ASSERT_FALSE(core->GetTrack(engineTrack).solo);

  // The test holds the lock in the audio thread's place. Choosing the track needs a second thread,
  // since it is expected to block until the lock is released.
  core->GetMajorLock().Lock();
  std::atomic<bool> done{false};
  std::thread chooser([&] {
    front->setCurrentTrack(t);
    done = true;
  });
  // Gives the chooser time to reach the lock. On a slow machine it may not get that far, which
  // cannot cause a false failure.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Kept in a variable and checked after the join: a fatal assertion here would leave the test
  // with the lock held and the thread still joinable.
  const bool soloedUnderTheLock = core->GetTrack(engineTrack).solo;
  // Has to come before join(), as the chooser may be waiting for this lock and would not end.
  core->GetMajorLock().Unlock();
  chooser.join();
  EXPECT_FALSE(soloedUnderTheLock);
  EXPECT_TRUE(done);
  EXPECT_TRUE(core->GetTrack(engineTrack).solo);
}

// A Play whose device does not open is told as that failure alone: not
// also as playback into the null device, which did not start. Once the
// device opens, a Play into the null device is told that, once.
TEST_F(FilesTest, ADeviceThatFailsToOpenIsReported) {
  TrackPtr t = openReady(song("song.wav", 44100));
  ASSERT_NE(nullptr, t);
  ASSERT_TRUE(front->getDeviceError().IsEmpty()) << front->getDeviceError().StdString();
  const AudioEngine::AudioDevicesController* devices = front->getDevicesController();
  ASSERT_NE(nullptr, devices);
  ASSERT_TRUE(devices->isOutputSilent()) << "the tests play into the null device";
  std::vector<std::string> reported;
  unsigned silent = 0;
  front->deviceOpenFailed.connect([&](const String& text) { reported.push_back(text.StdString()); });
  front->playingSilently.connect([&](const std::vector<String>&) { ++silent; });
  Vodove::Engine* engine = front->getEngine();
  front->stop();
  // A bounce in progress makes opening the device fail, which gives the test a repeatable error
  // without real hardware.
  ASSERT_TRUE(engine->BeginBounce(512, 0));
  front->play();
  // Ended before the checks, so the plays further down can open the device again.
  engine->EndBounce();
  EXPECT_EQ(std::vector<std::string>{"Bounce in progress"}, reported);
  EXPECT_EQ("Bounce in progress", front->getDeviceError().StdString());
  EXPECT_EQ(0u, silent) << "a Play that did not start was told as playing into the null device";
  front->stop();
  // Two plays, so that a notice sent on each play would count 2 and not the expected 1.
  for (int k = 0; k < 2; ++k) {
    front->play();
    front->stop();
  }
  EXPECT_EQ(std::vector<std::string>{"Bounce in progress"}, reported) << "the device opened again";
  // A successful open also clears the stored error text.
  EXPECT_TRUE(front->getDeviceError().IsEmpty()) << front->getDeviceError().StdString();
  EXPECT_EQ(1u, silent);
}

TEST_F(FilesTest, DestroyingTheFrontWithOpenTracksClosesThemAndFreesTheirClips) {
  TrackPtr t = openReady(song("song.wav", 44100));
  ASSERT_NE(nullptr, t);
  ASSERT_NE(nullptr, t->getClip());
  std::weak_ptr<Controller::TavroClipController> weak(t);
  int closed = 0;
  t->closedSignal.connect([&] { ++closed; });
  // Drops the test's own reference, so the track is not kept alive by the test while the front is
  // destroyed.
  t.reset();
  // Destroys the front now, while the counter that the slot writes to is in scope. The fixture's
  // later reset then finds an empty pointer and does nothing.
  front.reset();
  EXPECT_EQ(1, closed);
  // The track object itself may still be held elsewhere. What counts is that it no longer has a
  // clip.
  if (TrackPtr still = weak.lock()) {
    EXPECT_EQ(nullptr, still->getClip());
  }
}

}  // namespace
