/*
 * Runs the offline rendering host against a real clip: a WAV file is written to a temporary
 * folder, opened as a clip and wrapped in a host that reads version 0 and puts its results in
 * version 1. Tests call makeClip first, then makeHost, then read and write through the host and
 * compare with the formula the file was filled from. The cancel flag and the delegate are handed
 * over when the host is made, so a test that changes either has to call makeHost again. The last
 * tests pass the host to a sample-rate converter, once over a good clip and once over one that
 * failed to open.
 */
#include <gtest/gtest.h>

#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TsBase/Util/Clock.h"
#include "TsBase/Util/TaskHost.h"
#include "Vodove/Clip.h"
#include "Vodove/EditList.h"
#include "Vodove/ElementOfflineHostImpl.h"
#include "dsp/blocks/SampleRateConversionElement.h"

namespace {

using Vodove::ElementOfflineHostImpl;

// A constant per channel plus a slow sine (10 Hz at 44.1 kHz).
float Sample(unsigned channel, uint64_t frame) {
  // Channel 0 stays within 0.15 to 0.35 and channel 1 within 0.4 to 0.6, so swapped channels
  // cannot pass a comparison. The result is a float, as in the file, which lets tests compare for
  // exact equality.
  return float((channel + 1) * 0.25 + 0.1 * std::sin(2 * M_PI * double(frame) / 4410.0));
}

// A two-channel float WAV source and a clip over it, in a folder of its own.
struct OfflineHostFixture : ::testing::Test {
  OfflineHostFixture() {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/offline-host-XXXXXX";
    folder = mkdtemp(pattern);
  }
  ~OfflineHostFixture() override {
    // The members would otherwise live until after this body. The host goes first because it was
    // given the clip's file pointer, and both go before the folder their files are in is deleted.
    host.reset();
    clip.reset();
    std::system(("rm -rf '" + folder + "'").c_str());
  }

  void makeClip(uint64_t frames, int rate = 44100, unsigned channels = 2) {
    const std::string path = folder + "/source.wav";
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = int(channels);
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(nullptr, f);
    // Frame i, channel c sits at i * channels + c: in stereo, frame 3 of channel 1 is element 7.
    std::vector<float> interleaved(frames * channels);
    for (uint64_t i = 0; i < frames; ++i)
      for (unsigned c = 0; c < channels; ++c) interleaved[i * channels + c] = Sample(c, i);
    // This call counts frames, not single samples, so the channel count is not multiplied in.
    sf_writef_float(f, interleaved.data(), sf_count_t(frames));
    // Closing completes the header and flushes the data, which has to happen before the clip opens
    // the same path.
    sf_close(f);

    Vodove::ClipOpenInfo open;
    open.sourcePath = Util::FilePath(String(path.c_str()));
    open.tempFolder = Util::FolderPath(String(folder.c_str()));
    open.fileKind = 2;
    open.fileKindValid = 1;
    clip = std::make_shared<Vodove::Clip>(open);
    // The edit list is null when the source did not open, so it is checked before the length is
    // asked for.
    ASSERT_NE(nullptr, clip->getEditList());
    ASSERT_EQ(frames, clip->getVersionLength(0));
  }

  // Version 0 is the source and version 1 the output. Calling this again replaces the host but
  // keeps the clip, together with whatever versions it has by then.
  void makeHost(const std::shared_ptr<DSP::Region>& region = nullptr) {
    host = std::make_unique<ElementOfflineHostImpl>(clip, 0, 1, clip->getFile(), region, cancel, delegate);
  }

  struct Buffers {
    Buffers(unsigned channels, uint64_t frames) : data(channels, std::vector<float>(frames)), ptrs(channels) {
      // These point into the inner vectors, so the vectors must not be resized once the pointers
      // are taken, and a copied Buffers would still point at the original's data.
      for (unsigned c = 0; c < channels; ++c) ptrs[c] = data[c].data();
    }
    float** get() { return ptrs.data(); }
    std::vector<std::vector<float>> data;
    std::vector<float*> ptrs;
  };

  std::string folder;
  std::shared_ptr<Vodove::Clip> clip;
  std::unique_ptr<ElementOfflineHostImpl> host;
  const bool* cancel = nullptr;
  Util::TaskHost* delegate = nullptr;
};

// No region, or one with an empty span: the whole source version and the
// band up to half its rate, which counts as no band.
TEST_F(OfflineHostFixture, DefaultRegionCoversTheWholeSource) {
  makeClip(1000);
  // Both ends of a region are inclusive, so 5 to 4 spans 4 - 5 + 1 = 0 samples. Its band of 0 to
  // 1000 is dropped along with the span, as the expected maximum of 22050 shows.
  for (auto region : {std::shared_ptr<DSP::Region>(), DSP::Region::Rectangle(5, 4, 0, 1000)}) {
    makeHost(region);
    // Starting at 7 proves that both outputs are written, even where the result is 0.
    uint64_t start = 7, count = 7;
    host->getRegionSpan(start, count);
    EXPECT_EQ(0u, start);
    EXPECT_EQ(1000u, count);
    EXPECT_EQ(checked_value<int64_t>(999), host->getRegion()->GetLastSample());
    EXPECT_EQ(22050.0, host->getRegion()->GetFrequencyRange().max);
    float low = -1, high = -1;
    EXPECT_FALSE(host->getFrequencyBand(low, high));
    // When there is no band, the caller's variables keep their values.
    EXPECT_EQ(-1.0f, low);
  }
}

TEST_F(OfflineHostFixture, FrequencyBand) {
  makeClip(100);
  // A band counts when at least one side is narrower than 0 to 22050, half of the 44100 rate. -5
  // to 30000 covers that whole range and so is no band.
  const struct {
    double low, high;
    bool band;
  } cases[] = {{1000, 5000, true}, {0, 8000, true}, {0, 22050, false}, {100, 22050, true}, {-5, 30000, false}};
  for (auto c : cases) {
    makeHost(DSP::Region::Rectangle(10, 20, c.low, c.high));
    float low = 0, high = 0;
    EXPECT_EQ(c.band, host->getFrequencyBand(low, high)) << c.low << " " << c.high;
    if (c.band) {
      EXPECT_EQ(float(c.low), low);
      EXPECT_EQ(float(c.high), high);
    }
    uint64_t start = 0, count = 0;
    host->getRegionSpan(start, count);
    EXPECT_EQ(10u, start);
    // With inclusive ends, samples 10 to 20 make 20 - 10 + 1 = 11 frames.
    EXPECT_EQ(11u, count);
  }
}

TEST_F(OfflineHostFixture, ReadsDeinterleaveAndRefuseSpansBeyondTheEnd) {
  makeClip(1000);
  makeHost();
  Buffers b(2, 100);
  // 900 + 100 lands exactly on the end and is allowed, while 901 + 100 = 1001 below is refused as
  // a whole, not shortened.
  ASSERT_TRUE(host->readOutput(900, 100, b.get()));  // no output yet: the source
  for (unsigned c = 0; c < 2; ++c)
    for (unsigned i = 0; i < 100; ++i) ASSERT_EQ(Sample(c, 900 + i), b.data[c][i]);
  EXPECT_FALSE(host->readSource(901, 100, b.get()));
  // A request for zero frames succeeds even though frame 5000 does not exist.
  EXPECT_TRUE(host->readSource(5000, 0, b.get()));  // nothing asked
  // Reading does not create the output version.
  EXPECT_EQ(0u, host->getCurrentVersion());
}

// The first write copies the source version; the source never changes.
TEST_F(OfflineHostFixture, InsertMakesTheOutputVersionAndLeavesTheSource) {
  makeClip(1000);
  makeHost();
  Buffers in(2, 10);
  // Values of -0.5 and -1.5 cannot occur in the source, so the inserted frames are unmistakable
  // and the channels distinct.
  for (unsigned c = 0; c < 2; ++c) std::fill(in.data[c].begin(), in.data[c].end(), -0.5f - c);
  ASSERT_TRUE(host->insert(500, 10, in.get()));
  EXPECT_EQ(1u, host->getCurrentVersion());
  EXPECT_EQ(1000u, host->getSourceLength());
  EXPECT_EQ(1010u, host->getLength());

  Buffers src(2, 1000), out(2, 1010);
  ASSERT_TRUE(host->readSource(0, 1000, src.get()));
  ASSERT_TRUE(host->readOutput(0, 1010, out.get()));
  for (unsigned c = 0; c < 2; ++c) {
    for (unsigned i = 0; i < 1000; ++i) ASSERT_EQ(Sample(c, i), src.data[c][i]);
    for (unsigned i = 0; i < 500; ++i) ASSERT_EQ(Sample(c, i), out.data[c][i]);
    for (unsigned i = 500; i < 510; ++i) ASSERT_EQ(-0.5f - c, out.data[c][i]);
    for (unsigned i = 510; i < 1010; ++i) ASSERT_EQ(Sample(c, i - 10), out.data[c][i]);
  }
  // An insertion marks the whole output as changed, frames 0 to 1009, and not just the ten new
  // ones.
  EXPECT_EQ(std::make_pair(uint64_t(0), uint64_t(1009)), host->getChangedRange());
  // The output is 1010 frames long, so position 1011 is already past its end.
  EXPECT_FALSE(host->insert(1011, 1, in.get()));
}

// Overwrites widen the changed range; a masked channel keeps its source.
TEST_F(OfflineHostFixture, OverwriteWithAMaskedChannel) {
  makeClip(1000);
  makeHost();
  // A first frame greater than the last stands for an empty range, the state before any write.
  EXPECT_EQ(std::make_pair(uint64_t(1), uint64_t(0)), host->getChangedRange());
  host->setChannelMasked(1, true);
  host->setChannelMasked(9, true);  // beyond the mask: ignored
  EXPECT_TRUE(host->isChannelMasked(1));
  EXPECT_FALSE(host->isChannelMasked(9));
  Buffers in(2, 50);
  for (unsigned c = 0; c < 2; ++c) std::fill(in.data[c].begin(), in.data[c].end(), 9.0f);
  ASSERT_TRUE(host->overwrite(100, 50, in.get()));
  ASSERT_TRUE(host->overwrite(300, 50, in.get()));
  // One range spans both writes, so it also includes the untouched frames 150 to 299.
  EXPECT_EQ(std::make_pair(uint64_t(100), uint64_t(349)), host->getChangedRange());
  // 951 + 50 = 1001 is one frame too many. Overwriting does not lengthen the output, unlike
  // insert.
  EXPECT_FALSE(host->overwrite(951, 50, in.get()));
  EXPECT_EQ(1000u, host->getLength());

  Buffers out(2, 1000);
  ASSERT_TRUE(host->readOutput(0, 1000, out.get()));
  for (unsigned i = 0; i < 1000; ++i) {
    const bool written = (i >= 100 && i < 150) || (i >= 300 && i < 350);
    ASSERT_EQ(written ? 9.0f : Sample(0, i), out.data[0][i]) << i;
    ASSERT_EQ(Sample(1, i), out.data[1][i]) << i;
  }
}

// A file that refuses the append: the write fails and no output version is
// made.
TEST_F(OfflineHostFixture, FailedAppendFailsTheWrite) {
  makeClip(100);
  bool opened = false;
  int error = 0;
  // Written audio is appended to the file the host is given. Opening that file for reading makes
  // the append fail.
  Vodove::File readOnly(String((folder + "/source.wav").c_str()), opened, Vodove::File::OpenRead, &error);
  ASSERT_TRUE(opened);
  host = std::make_unique<ElementOfflineHostImpl>(clip, 0, 1, &readOnly, nullptr, nullptr, nullptr);
  Buffers in(2, 10);
  EXPECT_FALSE(host->overwrite(0, 10, in.get()));
  EXPECT_FALSE(host->insert(0, 10, in.get()));
  EXPECT_EQ(0u, host->getCurrentVersion());
  EXPECT_EQ(std::make_pair(uint64_t(1), uint64_t(0)), host->getChangedRange());
  // The fixture's host holds a pointer to the local file object, so it is released before that
  // object goes out of scope.
  host.reset();
}

TEST_F(OfflineHostFixture, Remove) {
  makeClip(1000);
  makeHost();
  // Removing nothing succeeds without creating the output version.
  EXPECT_TRUE(host->remove(10, 0));
  EXPECT_EQ(0u, host->getCurrentVersion());  // nothing changed
  ASSERT_TRUE(host->remove(100, 100));
  EXPECT_EQ(900u, host->getLength());
  EXPECT_EQ(1000u, host->getSourceLength());
  Buffers out(2, 1);
  ASSERT_TRUE(host->readOutput(100, 1, out.get()));
  // With frames 100 to 199 gone, output frame 100 is source frame 200.
  EXPECT_EQ(Sample(0, 200), out.data[0][0]);
  EXPECT_EQ(std::make_pair(uint64_t(0), uint64_t(899)), host->getChangedRange());
  // A span past the end is refused, not reported as removed.
  EXPECT_FALSE(host->remove(850, 51));
  EXPECT_EQ(900u, host->getLength());
}

// Minutes appear from 60 s on and hours from 3600 s on, without a step to days. 7509 = 2 * 3600 +
// 5 * 60 + 9 gives 2 h 5 min 9 s.
TEST(ElementOfflineHostImpl, RemainingTimeText) {
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {{10, ":  10 s remaining"},
               {59, ":  59 s remaining"},
               {60, ":  1 min 0 s remaining"},
               {3599, ":  59 min 59 s remaining"},
               {7509, ":  2 h 5 min 9 s remaining"},
               {99900, ":  27 h 45 min 0 s remaining"}};
  for (auto c : cases) EXPECT_EQ(String(c.text), ElementOfflineHostImpl::RemainingTimeText(c.seconds));
}

// The estimate from the elapsed time: 0.5 ten seconds after the start, as
// the third value, leaves 10 s; 0.001 after 100 s leaves about 27 h 45 min.
TEST_F(OfflineHostFixture, RemainingTimeFromElapsedTime) {
  makeClip(10);
  makeHost();
  host->setProgress(0.0f);
  // Moving the start back stands in for waiting. At 0.5 after 10 s the whole job takes 10 / 0.5 =
  // 20 s, which leaves 10.
  host->setStartTime(Util::GetTimeMs() - 10000);
  host->setProgress(0.25f);
  EXPECT_EQ(String(), host->getStatusText());  // only from the third value on
  host->setProgress(0.5f);
  EXPECT_EQ(String(":  10 s remaining"), host->getStatusText());

  makeHost();
  host->setProgress(0.0f);
  host->setProgress(0.0005f);
  host->setStartTime(Util::GetTimeMs() - 100000);
  host->setProgress(0.001f);
  // 100 s at 0.001 means 100000 s in all and 99900 s left, or 27 h 45 min. Searching backwards
  // from position 0 compares the beginning alone, so the seconds may vary with the clock.
  EXPECT_EQ(0, std::string(host->getStatusText().CStr()).rfind(":  27 h 45 min ", 0)) << host->getStatusText().CStr();
  host->setRemainingTimeShown(false);
  makeHost();
  // With the estimate switched off, even the third value leaves the text empty.
  host->setRemainingTimeShown(false);
  for (float f : {0.0f, 0.1f, 0.2f}) host->setProgress(f);
  EXPECT_EQ(String(), host->getStatusText());
}

// Keeps what the host forwards. One flag answers both checkpoint and getCancelFlag, so setting
// stop cancels whichever of them the host consults.
struct RecordingTask : Util::TaskHost {
  bool checkpoint() override { return stop; }
  bool* getCancelFlag() override { return &stop; }
  void setProgress(float p) override { progress.push_back(p); }
  void setProgressDetail(float) override {}
  void setStatusText(const char* t) override { status = t; }
  bool stop = false;
  std::vector<float> progress;
  std::string status;
};

// Repeated values neither count nor notify; with a delegate the values go
// there and no estimate is made.
TEST_F(OfflineHostFixture, ProgressAndStatus) {
  makeClip(10);
  makeHost();
  int changes = 0;
  host->progressChanged.connect([&]() { ++changes; });
  // Five calls carry three different values in a row, so the count and the signal both reach 3.
  for (float f : {0.0f, 0.0f, 0.25f, 0.25f, 0.5f}) host->setProgress(f);
  EXPECT_EQ(3u, host->getProgressCount());
  EXPECT_EQ(3, changes);
  // The caller's text comes first and the estimate is appended to it.
  host->setStatusText("Rendering");
  // Third value, a moment after the start: the seconds form.
  EXPECT_EQ(String("Rendering:  0 s remaining"), host->getStatusText());

  RecordingTask task;
  // Set before makeHost, since the host receives its delegate on construction.
  delegate = &task;
  makeHost();
  for (float f : {0.0f, 0.5f, 0.5f, 0.75f}) host->setProgress(f);
  EXPECT_EQ((std::vector<float>{0.0f, 0.5f, 0.75f}), task.progress);
  host->setStatusText("Status");
  EXPECT_EQ("Status", task.status);
  // Three values have arrived, enough for an estimate without a delegate, yet the text stays bare.
  EXPECT_EQ(String("Status"), host->getStatusText());
}

TEST_F(OfflineHostFixture, Cancellation) {
  makeClip(10);
  makeHost();
  EXPECT_FALSE(host->isCancelled());
  RecordingTask task;
  delegate = &task;
  makeHost();
  task.stop = true;
  EXPECT_TRUE(host->isCancelled());
  bool flag = false;
  cancel = &flag;
  makeHost();
  // The task still asks to stop at this point. A cancel flag, when given, is the one that decides.
  EXPECT_FALSE(host->isCancelled());  // the flag wins over the delegate
  // The host reads the flag through its pointer, so a change made after construction takes effect.
  flag = true;
  EXPECT_TRUE(host->isCancelled());
}

// Another thread's isCancelled waits while the owner holds the host
// exclusively; the owner itself does not.
TEST_F(OfflineHostFixture, ExclusiveHoldMakesOtherThreadsWait) {
  makeClip(10);
  makeHost();
  host->setExclusive(true);
  EXPECT_TRUE(host->isExclusive());
  EXPECT_FALSE(host->isCancelled());
  std::atomic<bool> released{false}, answered{false}, answeredBeforeRelease{false};
  std::thread other([&]() {
    host->isCancelled();
    // Records whether isCancelled returned while the host was still held. The main thread sets
    // released before it gives up the hold, so a true result here proves an early return.
    answeredBeforeRelease = !released.load();
    answered = true;
  });
  // Gives the other thread time to reach the blocking call. If it starts late, the check below
  // still passes, so a slow machine cannot cause a false failure.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_FALSE(answered.load());
  released = true;
  host->setExclusive(false);
  // Joining comes before the last two checks, which makes the thread's results final.
  other.join();
  EXPECT_TRUE(answered.load());
  EXPECT_FALSE(answeredBeforeRelease.load());
}

// The rate starts at 0, which lets a test tell that no real rate was passed on.
struct RateAttachment : Vodove::OfflineAttachment {
  void setSourceSampleRate(float r) override { rate = r; }
  float rate = 0;
};

TEST_F(OfflineHostFixture, AttachmentAndOutputFormat) {
  makeClip(10, 48000);
  makeHost();
  auto attachment = std::make_shared<RateAttachment>();
  // Attaching passes the source rate on at once, here the 48000 of the file.
  host->setAttachment(attachment);
  EXPECT_EQ(48000.0f, attachment->rate);
  EXPECT_EQ(attachment, host->getAttachment());
  host->setOutputFormat(24, false);
  EXPECT_EQ(checked_value<unsigned>(24), host->getOutputSampleBits());
  host->setOutputSampleRate(44100.0f);
  EXPECT_EQ(checked_value<float>(44100.0f), host->getOutputSampleRate());
  // Setting the output format and rate is enough to create version 1, without any audio written.
  EXPECT_EQ(1u, host->getCurrentVersion());  // the output version exists now
}

// The sample-rate conversion element renders a clip through the host: the
// output version has the new rate and length and holds the converted audio,
// the source version is untouched.
TEST_F(OfflineHostFixture, SampleRateConversionThroughTheHost) {
  makeClip(44100, 44100);
  makeHost();
  auto element = std::make_unique<DSP::SRC::Resampler>(nullptr, 44100, DSP::kChannelConfigStereo, 0);
  element->SetFloatParam(DSP::kDSPThread, DSP::SRC::Resampler::kSamplingRate, 48000.0f);
  ASSERT_TRUE(element->ProcessOffline(*host));
  EXPECT_EQ(48000u, host->getLength());
  EXPECT_EQ(44100u, host->getSourceLength());
  EXPECT_EQ(48000.0f, clip->getEditList()->getSampleRate(1));
  EXPECT_EQ(44100.0f, clip->getEditList()->getSampleRate(0));
  // The region follows the output, so its last sample is 48000 - 1 after the conversion.
  EXPECT_EQ(checked_value<int64_t>(47999), host->getRegion()->GetLastSample());
  Buffers out(2, 48000);
  ASSERT_TRUE(host->readOutput(0, 48000, out.get()));
  // A slow sine: the converted value at each time is the source's there.
  for (unsigned i = 2000; i < 46000; i += 997) {
    // Maps an output frame to its source position: frame 16000 falls on 14700. The loop leaves out
    // 2000 frames at either end, and its step of 997 shares no factor with the 4800-frame output
    // period, so different phases of the sine are met.
    const double t = i * 44100.0 / 48000.0;
    EXPECT_NEAR(0.25 + 0.1 * std::sin(2 * M_PI * t / 4410.0), out.data[0][i], 2e-3) << i;
    EXPECT_NEAR(0.5 + 0.1 * std::sin(2 * M_PI * t / 4410.0), out.data[1][i], 2e-3) << i;
  }
}

// A clip whose source did not open has no edit list: the host made over it
// refuses every read, write and removal and reports no length, and an element
// rendering through it fails, instead of reaching the missing edit list.
TEST_F(OfflineHostFixture, RefusesAClipThatDidNotOpen) {
  // Built by hand because makeClip writes a valid file and asserts that the edit list exists.
  Vodove::ClipOpenInfo open;
  open.sourcePath = Util::FilePath(String((folder + "/missing.wav").c_str()));
  open.tempFolder = Util::FolderPath(String(folder.c_str()));
  open.fileKind = 2;
  open.fileKindValid = 1;
  clip = std::make_shared<Vodove::Clip>(open);
  ASSERT_EQ(nullptr, clip->getEditList());
  makeHost();
  EXPECT_FALSE(host->isUsable());
  EXPECT_EQ(0u, host->getSourceLength());
  EXPECT_EQ(0u, host->getLength());
  uint64_t start = 7, count = 7;
  host->getRegionSpan(start, count);
  EXPECT_EQ(0u, count);
  float low = -1, high = -1;
  EXPECT_FALSE(host->getFrequencyBand(low, high));
  EXPECT_FALSE(host->isChannelMasked(0));

  Buffers b(2, 16);
  // Zero-length requests are included on purpose: reading or removing nothing succeeds on an open
  // clip but must be refused here.
  const struct {
    const char* what;
    std::function<bool()> call;
  } refused[] = {
      {"readSource", [&] { return host->readSource(0, 0, b.get()); }},
      {"readOutput", [&] { return host->readOutput(0, 16, b.get()); }},
      {"overwrite", [&] { return host->overwrite(0, 0, b.get()); }},
      {"insert", [&] { return host->insert(0, 16, b.get()); }},
      {"remove", [&] { return host->remove(0, 0); }},
      {"PrepareRange", [&] { return host->PrepareRange(0, 16); }},
      {"ReadSource", [&] { return host->ReadSource(0, 16, b.get()); }},
      {"WriteOutput", [&] { return host->WriteOutput(0, 16, b.get()); }},
  };
  for (const auto& c : refused) EXPECT_FALSE(c.call()) << c.what;

  auto attachment = std::make_shared<RateAttachment>();
  host->setAttachment(attachment);
  // Still the initial 0, as there is no source rate to pass on.
  EXPECT_EQ(0.0f, attachment->rate);
  host->setOutputSampleRate(48000.0f);
  host->SetSampleRate(48000.0f);
  // Neither rate setter may create an output version when there is no edit list to hold it.
  EXPECT_EQ(0u, host->getCurrentVersion());
  EXPECT_EQ(std::make_pair(uint64_t(1), uint64_t(0)), host->getChangedRange());

  auto element = std::make_unique<DSP::SRC::Resampler>(nullptr, 44100, DSP::kChannelConfigStereo, 0);
  element->SetFloatParam(DSP::kDSPThread, DSP::SRC::Resampler::kSamplingRate, 48000.0f);
  // The converter has to report the failure to its caller, not finish as if it had rendered an
  // empty clip.
  EXPECT_FALSE(element->ProcessOffline(*host));
}

}  // namespace
