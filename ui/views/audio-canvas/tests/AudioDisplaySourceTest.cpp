/*
 * Reads clips through the edit-list source and checks sample values, position, return value and
 * trace text together. Most tests use a clip whose channel c holds 1000 c + frame + 1, so an
 * expected sample follows directly from its channel and data frame; the last two use the engine's
 * own clip. A read starts at the source's position and advances it by the frames delivered, and
 * returns false when it could not deliver all that was asked. Choosing an edit list version sends
 * the position back to zero, so a test that needs both sets the version first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "TsAudio/Audio/Decode/tests/DecodeTestSupport.h"
#include "Vodove/Clip.h"
#include "Vodove/EditList.h"
#include "ui/views/audio-canvas/AudioDisplayEditListSource.h"
#include "ui/views/audio-canvas/tests/DataClip.h"

namespace {

using audio_canvas_test::DataClip;
using audio_canvas_test::rampData;
using Source = UI::AudioDisplayEditListSource;

Source::ChannelMode allChannels() { return {}; }
// With the composite flag set, an empty channel asks for the mean of all channels and a set one
// picks that channel alone.
Source::ChannelMode composite(checked_value<unsigned int> channel = {}) {
  Source::ChannelMode m;
  m.singleChannelComposite = true;
  m.channel = channel;
  return m;
}

// A stereo clip of 100 ramp frames whose version 0 is data 10..19, a silent
// gap of 5 frames and data 50..54: 20 frames.
struct EditedClip {
  std::shared_ptr<DataClip> clip = DataClip::make(2, rampData(2, 100));
  // A segment is written as its length, its silent flag and its first data frame, so {5, false,
  // 50} plays data frames 50 to 54.
  EditedClip() { clip->setVersions({{48000.0f, {{10, false, 10}, {5, true, 0}, {5, false, 50}}}}); }
  // The sample of channel c at frame f of version 0.
  static float expected(uint32_t c, uint64_t f) {
    // Channel 1 at frame 3 comes from data frame 13 and gives 1014. At frame 17 it comes from data
    // frame 50 + 17 - 15 = 52 and gives 1053.
    if (f < 10) return 1000.0f * c + (10 + f) + 1;
    if (f < 15) return 0.0f;
    return 1000.0f * c + (50 + f - 15) + 1;
  }
  std::unique_ptr<Source> source(Source::ChannelMode mode = {}) {
    return std::make_unique<Source>("clip.wav", clip, clip->createReader(0), mode);
  }
};

TEST(AudioDisplaySource, ReadsTheEditedClipAcrossSegmentsAndGapsInEveryForm) {
  EditedClip e;
  ASSERT_TRUE(e.clip->ready());
  auto s = e.source();
  EXPECT_EQ(s->getName(), "clip.wav");
  EXPECT_FLOAT_EQ(s->getSampleRate(), 48000.0f);
  EXPECT_EQ(s->getNumChannels(), 2u);
  EXPECT_EQ(s->getLength(), 20u);
  EXPECT_EQ(s->getClipID(), checked_value<int32_t>(7));

  // Interleaved in one go, float and double.
  std::vector<float> f(40);
  ASSERT_TRUE(s->readInterleaved(20, f.data()));
  EXPECT_EQ(s->getPosition(), 20u);
  // The first read left the position at the end, so the second has to rewind to get the same
  // frames.
  s->setPosition(0);
  std::vector<double> d(40);
  ASSERT_TRUE(s->readInterleaved(20, d.data()));
  for (uint32_t i = 0; i < 20; ++i)
    for (uint32_t c = 0; c < 2; ++c) {
      // The ramp values are small whole numbers, which float holds exactly, so no tolerance is
      // needed.
      EXPECT_EQ(f[i * 2 + c], EditedClip::expected(c, i)) << i << "/" << c;
      EXPECT_EQ(d[i * 2 + c], EditedClip::expected(c, i)) << i << "/" << c;
    }

  // Deinterleaved in blocks of 7 that straddle the segment edges, from a
  // position set in the middle of the first segment.
  s->setPosition(3);
  std::vector<float> l(7), r(7);
  float* chans[] = {l.data(), r.data()};
  // Two blocks run: frames 3 to 9, then 10 to 16, which takes in the whole gap and the first two
  // frames after it. A third block would need 24 frames, so the loop stops with the position at
  // 17.
  for (uint64_t start = 3; start + 7 <= 20; start += 7) {
    ASSERT_TRUE(s->readDeinterleaved(7, chans)) << start;
    for (uint32_t i = 0; i < 7; ++i) {
      EXPECT_EQ(l[i], EditedClip::expected(0, start + i)) << start + i;
      EXPECT_EQ(r[i], EditedClip::expected(1, start + i)) << start + i;
    }
  }
  EXPECT_EQ(s->getPosition(), 17u);
}

TEST(AudioDisplaySource, CompositeIsOneChannelOrTheMeanOfAll) {
  struct Case {
    const char* what;
    uint32_t channels;
    Source::ChannelMode mode;
    float frame0;  // composite of frame 0 (ramp: channel c holds 1000 c + 1)
  };
  const Case cases[] = {
      {"stereo mean", 2, composite(), (1.0f + 1001.0f) / 2},
      {"stereo right", 2, composite(1u), 1001.0f},
      {"stereo left", 2, composite(0u), 1.0f},
      {"mono mean is the channel", 1, composite(), 1.0f},
      // A channel beyond the clip's counts as unset.
      {"channel beyond the count", 2, composite(2u), (1.0f + 1001.0f) / 2},
      {"channel far beyond", 3, composite(40u), (1.0f + 1001.0f + 2001.0f) / 3},
  };
  for (const Case& c : cases) {
    std::shared_ptr<DataClip> clip = DataClip::make(c.channels, rampData(c.channels, 50));
    ASSERT_TRUE(clip->ready()) << c.what;
    Source s("c", clip, clip->createReader(0), c.mode);
    EXPECT_EQ(s.getNumChannels(), 1u) << c.what;
    // The ramps hold no negative values, so a -7 left in a buffer marks a sample the read did not
    // write.
    std::vector<double> out(50, -7.0);
    ASSERT_TRUE(s.readInterleaved(50, out.data())) << c.what;
    // The mean of ramps that rise by one per frame is again such a ramp, so frame0 + i holds for
    // each mode. With three channels frame 4 gives (5 + 1005 + 2005) / 3 = 1005, which is 1001 +
    // 4.
    for (uint32_t i = 0; i < 50; ++i) ASSERT_NEAR(out[i], c.frame0 + i, 1e-9) << c.what << " frame " << i;
    // A deinterleaved composite read writes the first buffer only.
    s.setPosition(10);
    std::vector<float> first(5, -7.0f), second(5, -7.0f);
    float* chans[] = {first.data(), second.data()};
    ASSERT_TRUE(s.readDeinterleaved(5, chans)) << c.what;
    EXPECT_NEAR(first[0], c.frame0 + 10, 1e-3) << c.what;
    EXPECT_EQ(second, std::vector<float>(5, -7.0f)) << c.what;
  }
}

TEST(AudioDisplaySource, ShortReadsAtTheEndDeliverWhatIsThereAndSayFalse) {
  std::shared_ptr<DataClip> clip = DataClip::make(2, rampData(2, 2000));
  ASSERT_TRUE(clip->ready());
  struct Case {
    const char* what;
    Source::ChannelMode mode;
  };
  for (const Case& c : {Case{"all channels", allChannels()}, Case{"composite", composite()}}) {
    Source s("c", clip, clip->createReader(0), c.mode);
    const uint32_t n = s.getNumChannels();
    s.setPosition(1600);
    std::vector<float> out(1000 * n, -7.0f);
    EXPECT_FALSE(s.readInterleaved(1000, out.data())) << c.what;
    EXPECT_EQ(s.getPosition(), 2000u) << c.what;
    // The return value says only that the read fell short. The position and the trace tell by how
    // much: 2000 - 1600 = 400 frames.
    EXPECT_EQ(s.getLastTrace(), c.mode.singleChannelComposite
                                    ? "readSingleChannelComposite 1000 samples returned only 400 samples"
                                    : "ReadInterleaved 1000 samples returned only 400 samples");
    // Data frame 1600 holds 1601 on the left and 2601 on the right, so the composite starts at
    // 2101.
    const float first = c.mode.singleChannelComposite ? (1601.0f + 2601.0f) / 2 : 1601.0f;
    EXPECT_EQ(out[0], first) << c.what;
    EXPECT_EQ(out[399 * n], first + 399) << c.what;
    // The rest: silence from a composite, untouched otherwise.
    const float rest = c.mode.singleChannelComposite ? 0.0f : -7.0f;
    for (uint32_t i = 400 * n; i < 1000 * n; ++i) ASSERT_EQ(out[i], rest) << c.what << " sample " << i;

    // At the end nothing more comes and the position stays.
    EXPECT_FALSE(s.readInterleaved(10, out.data())) << c.what;
    EXPECT_EQ(s.getPosition(), 2000u) << c.what;
  }
}

TEST(AudioDisplaySource, FailingDataReadsSayFalseAndCompositeStillWritesSilence) {
  struct Case {
    const char* what;
    Source::ChannelMode mode;
    bool deinterleaved;
    const char* trace;
  };
  const Case cases[] = {
      {"interleaved", allChannels(), false, "ReadInterleaved 100 samples failed"},
      {"deinterleaved", allChannels(), true, "ReadInterleaved 100 samples failed"},
      {"composite", composite(), false, "readSingleChannelComposite 100 samples failed"},
  };
  for (const Case& c : cases) {
    std::shared_ptr<DataClip> clip = DataClip::make(2, rampData(2, 200));
    // The data runs on across the split. A read of 100 frames thus takes 50 from the first
    // segment, then asks for 50 more from data frame 50 on, a run that reaches the failing frame
    // 60.
    clip->setVersions({{44100.0f, {{50, false, 0}, {150, false, 50}}}});
    clip->failFrom(60);  // the second segment's data read fails
    ASSERT_TRUE(clip->ready() && !clip->truncateFailed) << c.what;
    Source s("c", clip, clip->createReader(0), c.mode);
    // The interleaved stereo case writes two values per frame and needs 200 in the first buffer;
    // the other cases use its first 100.
    std::vector<float> a(200, -7.0f), b(100, -7.0f);
    float* chans[] = {a.data(), b.data()};
    const bool ok = c.deinterleaved ? s.readDeinterleaved(100, chans) : s.readInterleaved(100, a.data());
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(s.getLastTrace(), c.trace) << c.what;
    if (c.mode.singleChannelComposite) {
      EXPECT_EQ(a[49], (50.0f + 1050.0f) / 2) << c.what;
      for (int i = 50; i < 100; ++i) ASSERT_EQ(a[i], 0.0f) << c.what << " " << i;
    } else if (c.deinterleaved) {
      EXPECT_EQ(a[49], 50.0f) << c.what;
      EXPECT_EQ(b[49], 1050.0f) << c.what;
      EXPECT_EQ(a[50], -7.0f) << c.what;
    } else {
      // The clip got part of the failing run from its file before the read
      // failed: what it did not deliver is left as it was.
      EXPECT_EQ(a[99], 1050.0f) << c.what;
      // In interleaved order index 99 is channel 1 of frame 49, the last of the good segment, and
      // index 100 opens frame 50.
      for (int i = 100; i < 200; ++i) ASSERT_EQ(a[i], -7.0f) << c.what << " " << i;
    }
  }
}

TEST(AudioDisplaySource, ReadsOfNoFramesTouchNothing) {
  std::shared_ptr<DataClip> clip = DataClip::make(2, rampData(2, 20));
  ASSERT_TRUE(clip->ready());
  for (const Source::ChannelMode& mode : {allChannels(), composite()}) {
    Source s("c", clip, clip->createReader(0), mode);
    s.setPosition(5);
    // The clip counts its data reads, which shows that an empty request succeeds without going to
    // the data at all.
    const int reads = clip->dataReads;
    float one = -7.0f;
    float* chans[] = {&one, &one};
    EXPECT_TRUE(s.readDeinterleaved(0, chans));
    EXPECT_TRUE(s.readInterleaved(0, &one));
    EXPECT_EQ(clip->dataReads, reads);
    EXPECT_EQ(one, -7.0f);
    EXPECT_EQ(s.getPosition(), 5u);
  }
}

TEST(AudioDisplaySource, VersionsAndClonesStartAtFrameZero) {
  std::shared_ptr<DataClip> clip = DataClip::make(1, rampData(1, 100));
  clip->setVersions({{44100.0f, {{100, false, 0}}}, {44100.0f, {{30, false, 70}}}, {22050.0f, {{40, false, 10}}}});
  ASSERT_TRUE(clip->ready());
  Source s("c", clip, clip->createReader(0), allChannels());
  struct Case {
    checked_value<unsigned int> asked;
    uint32_t version;
    uint64_t length;
    float firstSample;
  };
  // An unset version picks the last one, here 2. A number past the end, such as 3 when the
  // versions are 0 to 2, falls back to version 0. The first sample is the segment's first data
  // frame plus one: version 1 starts at data frame 70, hence 71.
  const Case cases[] = {{{}, 2, 40, 11.0f}, {1u, 1, 30, 71.0f}, {3u, 0, 100, 1.0f}, {99u, 0, 100, 1.0f}};
  for (const Case& c : cases) {
    // Moves away from zero first, so that the reset done by the version change can be seen.
    s.setPosition(20);
    s.setEditListVersion(c.asked);
    EXPECT_EQ(s.getEditListVersion(), c.version);
    EXPECT_EQ(s.getLength(), c.length);
    EXPECT_EQ(s.getPosition(), 0u);
    float x = 0;
    ASSERT_TRUE(s.readInterleaved(1, &x));
    EXPECT_EQ(x, c.firstSample) << c.version;
  }

  s.setEditListVersion(2u);
  s.setPosition(25);
  EXPECT_EQ(clip->getEditList()->getReaderCount(), 1u);
  {
    // The clone takes over the version but not the position, and it adds a reader of its own.
    // Reading through it leaves the original at frame 25, and the end of this scope drops its
    // reader again.
    auto copy = s.clone();
    EXPECT_EQ(clip->getEditList()->getReaderCount(), 2u);
    EXPECT_EQ(copy->getEditListVersion(), 2u);
    EXPECT_EQ(copy->getPosition(), 0u);
    float x = 0;
    ASSERT_TRUE(copy->readInterleaved(1, &x));
    EXPECT_EQ(x, 11.0f);
    EXPECT_EQ(s.getPosition(), 25u);
    EXPECT_FLOAT_EQ(copy->getSampleRate(), 22050.0f);
  }
  EXPECT_EQ(clip->getEditList()->getReaderCount(), 1u);
}

// A clip the engine opens from a WAV file and edits itself, read through
// the source: the program links the engine's clip, edit list and reader, so
// a second definition of them under the same names would clash here.
TEST(AudioDisplaySource, ReadsAnEngineFileClipAsTheEngineEditedItAndKeepsItAlive) {
  DecodeTest::Scratch scratch;
  const std::string wav = scratch.Path("take.wav");
  // Multiples of 1/1024 below 2 are exact in float, which lets the samples read back be compared
  // for equality.
  auto value = [](uint64_t f, uint32_t c) { return float(f) / 1024.0f + 0.5f * float(c); };
  ASSERT_TRUE(DecodeTest::WriteWav(wav, 2, 1000, value, 4, 22050));
  Vodove::ClipOpenInfo info;
  info.clipId = 31;
  info.hasClipId = 1;
  info.useTempFile = 0;
  info.sourcePath = Util::FilePath(String(wav.c_str()));
  info.fileKind = 2;
  info.fileKindValid = 1;
  auto clip = std::make_shared<Vodove::Clip>(info);
  Vodove::EditList* list = clip->getEditList();
  ASSERT_NE(list, nullptr);
  // Version 1: frames 100..149 silenced.
  list->copyVersion(1, 0);
  // The edit lands on the copy, so version 0 keeps its samples; the first case below reads it
  // across frame 100 to prove that.
  list->replaceRange(1, Vodove::EditList::Edit{100, 50, 0, 50}, true);

  // A weak pointer watches the clip without keeping it alive, so after the reset below only what
  // the source holds can keep it from expiring.
  const std::weak_ptr<Vodove::Clip> watch = clip;
  Source s("take.wav", clip, clip->createReader(0), allChannels());
  clip.reset();
  ASSERT_FALSE(watch.expired()) << "the source holds the clip";
  EXPECT_EQ(s.getClipID(), checked_value<int32_t>(31));
  EXPECT_FLOAT_EQ(s.getSampleRate(), 22050.0f);
  EXPECT_EQ(s.getNumChannels(), 2u);
  EXPECT_EQ(s.getLength(), 1000u);

  struct Case {
    unsigned version;
    uint64_t from;
    bool silent;  // frames from..from+9
  };
  // The cases sit on the edges of the silenced range. Frames 95 to 104 of version 1 are half sound
  // and half silence, so their flag is false and the loop works out the silence frame by frame;
  // 140 to 149 end the range, and 150 is the first frame with sound again.
  const Case cases[] = {{0, 95, false}, {1, 0, false}, {1, 95, false}, {1, 100, true}, {1, 140, true},
                        {1, 150, false}, {1, 990, false}};
  for (const Case& c : cases) {
    s.setEditListVersion(c.version);
    s.setPosition(c.from);
    std::vector<double> out(20, -7.0);
    ASSERT_TRUE(s.readInterleaved(10, out.data())) << c.version << " at " << c.from;
    EXPECT_EQ(s.getPosition(), c.from + 10);
    for (uint32_t i = 0; i < 10; ++i) {
      const uint64_t f = c.from + i;
      const bool silent = c.silent || (c.version == 1 && f >= 100 && f < 150);
      for (uint32_t ch = 0; ch < 2; ++ch)
        ASSERT_EQ(out[i * 2 + ch], silent ? 0.0 : double(value(f, ch))) << c.version << " frame " << f << "/" << ch;
    }
  }

  // A clone reads the same clip on its own reader; both go with the last
  // source.
  s.setEditListVersion(1u);
  {
    auto copy = s.clone();
    EXPECT_EQ(watch.lock()->getEditList()->getReaderCount(), 2u);
    // Frame 120 is silent in version 1 but holds 120/1024 in version 0, so a zero shows that the
    // clone kept the version.
    copy->setPosition(120);
    float pair[2] = {-7.0f, -7.0f};
    ASSERT_TRUE(copy->readInterleaved(1, pair));
    EXPECT_EQ(pair[0], 0.0f);
  }
  EXPECT_EQ(watch.lock()->getEditList()->getReaderCount(), 1u);
}

// A clip the engine could not open has no edit list: the source is empty and
// says its reads fail.
TEST(AudioDisplaySource, AClipWithoutAnEditListGivesAnEmptySource) {
  Vodove::ClipOpenInfo info;
  info.useTempFile = 0;
  info.sourcePath = Util::FilePath(String("/nonexistent/none.wav"));
  info.fileKind = 2;
  info.fileKindValid = 1;
  auto clip = std::make_shared<Vodove::Clip>(info);
  ASSERT_EQ(clip->getEditList(), nullptr);
  for (const Source::ChannelMode& mode : {allChannels(), composite(), composite(0u)}) {
    Source s("none.wav", clip, clip->createReader(0), mode);
    EXPECT_EQ(s.getLength(), 0u);
    EXPECT_EQ(s.getPosition(), 0u);
    EXPECT_FALSE(s.getClipID().valid());
    std::vector<float> out(4, -7.0f);
    float* chans[] = {out.data(), out.data() + 2};
    EXPECT_FALSE(s.readInterleaved(2, out.data()));
    EXPECT_FALSE(s.readDeinterleaved(2, chans));
    // There is nothing to seek in or to choose from, so these calls only have to return, and a
    // clone has to be just as empty.
    s.setPosition(5);
    s.setEditListVersion(1u);
    EXPECT_FALSE(s.clone()->readInterleaved(1, out.data()));
  }
}

}  // namespace
