/*
 * Runs the segmenter on synthetic audio held in memory and checks the labelled sections it
 * returns. A reader hands out the samples and counts the read calls, so a test can tell whether a
 * file was analysed or turned away beforehand. The cases go from derived frame counts through
 * files with a single expected segment to a file with silence and a repeated section. Results are
 * tested for full coverage of the file as well as for their labels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "dsp/modules/Segmentation.h"

using namespace DSP::Segmentation;
using namespace DSP::FeatureExtraction;

namespace {
struct VectorReader : FileReader {
  VectorReader(std::vector<float> s, float fs) : samples(std::move(s)), rate(fs) {}
  float getSampleRate() override { return rate; }
  unsigned getLength() override { return unsigned(samples.size()); }
  void setBlockSize(unsigned) override {}
  unsigned read(unsigned n, float* d) override {
    ++reads;
    // Beyond the end the block is filled with zeros and the full count is still returned, so a
    // caller has to find the end from getLength.
    for (unsigned i = 0; i < n; ++i) d[i] = position < samples.size() ? samples[position++] : 0.0f;
    return n;
  }
  std::vector<float> samples;
  float rate;
  size_t position = 0;
  int reads = 0;
};

Segmenter MakeSegmenter(float timeKernelSeconds = 32.0f) {
  std::list<std::shared_ptr<FeatureCalculator>> calculators{std::make_shared<ChromaHistogram>(1, 440.0f)};
  SegmenterParams params;
  params.timeKernelSeconds = timeKernelSeconds;
  return Segmenter(calculators, params);
}

// Appends a sine whose phase starts at 0 on each call, so consecutive tones meet without a phase
// match. The sample count is rounded down.
void AppendTone(std::vector<float>& v, double f, double seconds, float fs, float a = 0.5f) {
  const size_t n = size_t(seconds * fs);
  for (size_t i = 0; i < n; ++i) v.push_back(a * float(std::sin(2.0 * M_PI * f * double(i) / fs)));
}

// Segments must start at 0, each end where the next one begins, and finish at the file length. An
// empty list returns early, before front() and back() would be undefined.
void ExpectCoverage(const std::vector<Segment>& s, unsigned length) {
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s.front().start, 0);
  for (size_t i = 0; i + 1 < s.size(); ++i) EXPECT_EQ(s[i].end.get(), s[i + 1].start);
  EXPECT_EQ(s.back().end.get(), int(length));
}
}  // namespace

TEST(Segmentation, FrameSizesAndDerivedCounts) {
  Segmenter s = MakeSegmenter();
  EXPECT_EQ(s.GetEmbeddingFrames(), 28u);
  EXPECT_EQ(s.GetPeakFrames(), 21u);
  EXPECT_EQ(s.GetLagTaps(), 3u);
  EXPECT_EQ(s.GetTimeTaps(), 229u);
  // 0.209 s is about 9217 samples at 44.1 kHz and 20064 at 96 kHz; both come down to the power of
  // two below.
  EXPECT_EQ(Segmenter::FrameLength(0.209f, 44100.0f), 8192u);
  EXPECT_EQ(Segmenter::FrameLength(0.209f, 96000.0f), 16384u);
}

TEST(Segmentation, ShortLongAndSilentFiles) {
  const float fs = 8000.0f;
  {
    // 3 s are about 21 hops of 1114 samples, fewer than the 28 embedding frames, so the file is
    // expected to stay one section.
    std::vector<float> v;
    AppendTone(v, 440, 3.0, fs);
    VectorReader r(v, fs);
    Segmenter s = MakeSegmenter();
    const std::vector<Segment> out = s.Analyze(r);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].label, String("A"));
    ExpectCoverage(out, r.getLength());
  }
  {
    // A rate of 100 Hz keeps a 601 s file down to 60100 samples. The length must be judged before
    // any audio is read, hence the zero read count.
    VectorReader r(std::vector<float>(size_t(601 * 100), 0.0f), 100.0f);
    Segmenter s = MakeSegmenter();
    const std::vector<Segment> out = s.Analyze(r);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].label, String("A"));
    EXPECT_EQ(r.reads, 0);
    EXPECT_EQ(s.GetStatus(), Segmenter::kTooLong);
  }
  {
    // A constant 0.001 is -60 dB: silence is decided by level, not by samples being exactly zero.
    VectorReader r(std::vector<float>(size_t(20 * fs), 0.001f), fs);
    Segmenter s = MakeSegmenter();
    const std::vector<Segment> out = s.Analyze(r);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].label, String("silence"));
    ExpectCoverage(out, r.getLength());
  }
}

// Silence, then three sections: the silence and the section changes are
// found, labels start at "A", and the records cover the file without gaps.
TEST(Segmentation, SectionsOfAFileAreFound) {
  const float fs = 8000.0f;
  const size_t hop = 1114, section = 86 * hop;  // sections of whole hops, about 12 s
  std::vector<float> v(3 * hop, 0.0f);          // three silent hops
  std::vector<float> a, b;
  // Chords that change every second, so that frames of one section differ.
  for (int k = 0; k < 12; ++k) {
    // a climbs through four neighbouring semitones from 220 Hz, b moves in steps of five semitones
    // from 261.63 Hz, so their pitch content differs although a few notes are shared.
    AppendTone(a, 220.0 * std::pow(2.0, (k % 4) / 12.0), 1.0, fs, 0.3f);
    AppendTone(b, 261.63 * std::pow(2.0, (k % 3) * 5 / 12.0), 1.0, fs, 0.3f);
  }
  // The twelve tones give 96000 samples and a section needs 95804, so this only trims and adds no
  // silence.
  a.resize(section);
  b.resize(section);
  v.insert(v.end(), a.begin(), a.end());
  v.insert(v.end(), b.begin(), b.end());
  v.insert(v.end(), a.begin(), a.end());  // an exact repeat
  VectorReader r(v, fs);
  Segmenter s = MakeSegmenter(8.0f);  // a time kernel shorter than the sections
  const std::vector<Segment> out = s.Analyze(r);
  ASSERT_EQ(s.GetStatus(), Segmenter::kAnalysed);
  ExpectCoverage(out, r.getLength());
  // Guards the indexing of the first two segments below.
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out[0].label, String("silence"));
  EXPECT_EQ(out[1].label, String("A"));
  std::set<std::string> labels;
  for (const Segment& seg : out) labels.insert(seg.label.StdString());
  EXPECT_GE(labels.size(), 3u);  // silence and at least two sections
  // Capital letters sort before small ones, so labels such as "A" pass, and "silence" itself is
  // the largest string allowed.
  for (const Segment& seg : out) EXPECT_LE(seg.label.StdString(), std::string("silence"));
  // Section changes are found near 12.3 s and 24.4 s (within the embedding's reach).
  for (double change : {3 * 1114 / 8000.0 + 86 * 1114 / 8000.0, 3 * 1114 / 8000.0 + 2 * 86 * 1114 / 8000.0}) {
    // The expected changes lie at about 12.39 s and 24.37 s; one segment starting within 2.5 s of
    // each is enough.
    bool found = false;
    for (const Segment& seg : out)
      if (std::fabs(seg.start / fs - change) < 2.5) found = true;
    EXPECT_TRUE(found) << change;
  }
}
