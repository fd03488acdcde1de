// Every decoder against files made by sox and ffmpeg, decoded against their
// own float output.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "DecodeTestSupport.h"
#include "TsAudio/Audio/Decode/AIFF/Decoder.h"
#include "TsAudio/Audio/Decode/FLAC/Decoder.h"
#include "TsAudio/Audio/Decode/Factory.h"
#include "TsAudio/Audio/Decode/Media/Decoder.h"
#include "TsAudio/Audio/Decode/OGG/Decoder.h"
#include "TsAudio/Audio/Decode/SoundFile/Decoder.h"
#include "TsAudio/Audio/Decode/WAV/Decoder.h"

namespace {

using namespace Audio::Decode;

// One row of the table: how to make a file, what the decoder must report about it, and how closely
// its samples must match. The name is also the key in made_, part of the source file's name and
// the test's suffix, so it must be unique and made of letters and digits.
struct Case {
  const char* name;
  const char* file;
  // {out} is the file to make, {src} a 24-bit sox source of the case's channels and rate.
  const char* make;
  // Compared with the type the factory detects, and used by MakeDecoder to pick the class
  // directly.
  int32_t type;
  int channels;
  unsigned rate;
  // Largest difference allowed against the reference; 0 means bit-exact.
  float tolerance;
  // The reference decoder: "sox" or "ffmpeg".
  const char* reference;
};

// Vorbis: sox decodes through 16-bit words rounded to nearest, so the float
// decoder meets its reference within half a 16-bit step (1/32768 allowed);
// against libsndfile's float decode of the same file it meets 1e-6.
const float kSixteenBitStep = 1.0f / 32768.0f;

// Each file name is distinct because all cases share one scratch folder. The sox option -D turns
// off dither, and the lossless rows allow no difference at all. The reference is decoded from the
// finished file, so what the encoder loses does not count against the decoder.
const Case kCases[] = {
    {"Wav8Mono", "a.wav", "sox {src} -D -t wavpcm -e unsigned -b 8 {out}", FileType::WAV, 1, 44100, 0, "sox"},
    {"Wav16Stereo", "b.wav", "sox {src} -D -t wavpcm -e signed -b 16 {out}", FileType::WAV, 2, 44100, 0, "sox"},
    {"Wav24Stereo96k", "c.wav", "sox {src} -e signed -b 24 {out}", FileType::WAV, 2, 96000, 0, "sox"},
    {"Wav32Stereo", "d.wav", "sox {src} -e signed -b 32 {out}", FileType::WAV, 2, 44100, 0, "sox"},
    {"WavFloatStereo", "e.wav", "sox {src} -e floating-point -b 32 {out}", FileType::WAV, 2, 44100, 0, "sox"},
    {"WavExtensible6ch", "f.wav", "sox {src} -D -t wav -e signed -b 16 {out}", FileType::WAV, 6, 44100, 0, "sox"},
    {"Aiff16Stereo", "g.aiff", "sox {src} -D -b 16 {out}", FileType::AIFF, 2, 44100, 0, "sox"},
    {"Aiff24Mono96k", "h.aiff", "sox {src} -b 24 {out}", FileType::AIFF, 1, 96000, 0, "sox"},
    {"AifcNoneStereo", "i.aifc", "sox {src} -D -b 16 -t aifc {out}", FileType::AIFF, 2, 44100, 0, "sox"},
    {"AifcSowtStereo", "j.aifc", "ffmpeg -v error -y -i {src} -c:a pcm_s16le -f aiff {out}", FileType::AIFF, 2, 44100, 0,
     "sox"},
    {"AifcFloatMono", "k.aifc", "ffmpeg -v error -y -i {src} -c:a pcm_f32be -f aiff {out}", FileType::AIFF, 1, 48000, 0,
     "sox"},
    {"Flac16Stereo", "l.flac", "sox {src} -D -b 16 {out}", FileType::FLAC, 2, 44100, 0, "sox"},
    {"Flac24Six96k", "m.flac", "sox {src} -b 24 {out}", FileType::FLAC, 6, 96000, 0, "sox"},
    {"Flac16Mono", "n.flac", "sox {src} -D -b 16 {out}", FileType::FLAC, 1, 44100, 0, "sox"},
    {"VorbisStereo", "o.ogg", "sox {src} -C 3 {out}", FileType::Ogg, 2, 44100, kSixteenBitStep, "sox"},
    {"VorbisSix", "p.ogg", "sox {src} -C 3 {out}", FileType::Ogg, 6, 44100, kSixteenBitStep, "sox"},
    {"VorbisMono96k", "q.ogg", "sox {src} {out}", FileType::Ogg, 1, 96000, kSixteenBitStep, "sox"},
    {"SoundFileAu", "r.au", "sox {src} -D -b 16 {out}", FileType::SoundFile, 2, 44100, 0, "sox"},
    {"MediaAacStereo", "s.m4a", "ffmpeg -v error -y -i {src} -c:a aac -b:a 128k {out}", FileType::Media, 2, 44100, 0,
     "ffmpeg"},
    {"SoundFileW64Mono", "t.w64", "sox {src} -D -b 16 {out}", FileType::SoundFile, 1, 44100, 0, "sox"},
};

// The search resumes behind the inserted value, so a value that itself contains the key cannot
// cause an endless loop.
std::string Substitute(std::string s, const std::string& key, const std::string& value) {
  for (size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size()))
    s.replace(at, key.size(), value);
  return s;
}

// Builds the decoder by its known type, without the factory's detection, so the errors of the
// class itself reach the test.
std::unique_ptr<Stream> MakeDecoder(int32_t type, const std::string& path) {
  const Util::FilePath p(path.c_str());
  switch (type) {
    case FileType::WAV: return std::make_unique<WAV::Decoder>(p);
    case FileType::AIFF: return std::make_unique<AIFF::Decoder>(p);
    case FileType::FLAC: return std::make_unique<FLAC::Decoder>(p);
    case FileType::Ogg: return std::make_unique<Ogg::Decoder>(p);
    case FileType::SoundFile: return std::make_unique<SoundFile::Decoder>(p);
    default: return std::make_unique<Media::Decoder>(p);
  }
}

// Shares one scratch folder and the generated files between all tests of the suite, because
// running sox and ffmpeg again for every test would be slow. Decoders are created per test, so no
// read position carries over.
class RealFiles : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() { scratch_ = new DecodeTest::Scratch; }

  // Makes one case's file and its reference once per process, when first asked.
  static bool Make(const Case& c) {
    // The lossy formats get steady tones and the others white noise.
    const bool tonal = c.type == FileType::Ogg || c.type == FileType::Media;
    const std::string src = scratch_->Path(std::string("src_") + c.name + ".wav");
    const std::string synth = std::string("sox -n -r ") + std::to_string(c.rate) + " -c " + std::to_string(c.channels) +
                              " -b 24 " + src +
                              (tonal ? " synth 0.5 sine 330 sine 550 sine 770 sine 990 sine 1210 sine 1430 vol 0.4"
                                     : " synth 0.4 whitenoise vol 0.7");
    const std::string out = scratch_->Path(c.file);
    const std::string make = Substitute(Substitute(c.make, "{src}", src), "{out}", out);
    const std::string raw = out + ".raw";
    // ffmpeg's decode ends where the container says the track ends (an MP4
    // edit list leaves the last unit's padding out; ffmpeg plays it).
    const std::string ref =
        std::string(c.reference) == "sox"
            ? "sox " + out + " -t raw -e floating-point -b 32 -L " + raw
            : "ffmpeg -v error -y -i " + out +
                  " -af atrim=end_sample=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts -of "
                  "csv=p=0 " +
                  out + ") -f f32le -c:a pcm_f32le " + raw;
    // The order matters: the file is made from the source and the reference from the file. The
    // first command that fails stops the chain and marks the case as not made.
    return DecodeTest::Run(synth) && DecodeTest::Run(make) && DecodeTest::Run(ref);
  }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }

  void SetUp() override {
    const Case& c = GetParam();
    // A failure is remembered too, so the remaining tests of that case fail at once instead of
    // running the tools again.
    if (!made_.count(c.name)) made_[c.name] = Make(c);
    ASSERT_TRUE(made_[c.name]) << "sox or ffmpeg could not make " << c.file;
    path_ = scratch_->Path(c.file);
    reference_ = DecodeTest::ReadFloats(path_ + ".raw");
  }

  // Stops after five mismatches so that a wrong file does not flood the log. The caller must make
  // sure that both arrays hold count samples.
  void ExpectSame(const float* got, const float* want, size_t count, const char* what) {
    const float tol = GetParam().tolerance;
    size_t bad = 0;
    for (size_t i = 0; i < count && bad < 5; ++i) {
      // Written so that a NaN fails in either mode: it equals nothing, and a comparison with the
      // tolerance is false.
      const bool ok = tol == 0 ? got[i] == want[i] : std::fabs(got[i] - want[i]) <= tol;
      if (!ok) {
        ++bad;
        ADD_FAILURE() << what << ": sample " << i << " is " << got[i] << ", reference " << want[i];
      }
    }
  }

  // Static because the fixture object is created anew for each test, while the folder and the
  // record of made files have to outlive it.
  static DecodeTest::Scratch* scratch_;
  static std::map<std::string, bool> made_;
  std::string path_;
  std::vector<float> reference_;
};

DecodeTest::Scratch* RealFiles::scratch_ = nullptr;
std::map<std::string, bool> RealFiles::made_;

TEST_P(RealFiles, DecodesLikeTheReferenceWithExactFrameCount) {
  const Case& c = GetParam();
  // The only test that compares samples through the factory, so it covers type detection as well
  // as decoding.
  std::shared_ptr<Stream> d = OpenDecoder(Util::FilePath(path_.c_str()));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->GetFileType(), c.type);
  const Audio::StreamFormat f = d->Sync();
  ASSERT_EQ(f.numChannels, c.channels);
  EXPECT_EQ(f.sampleRate, c.rate);
  const size_t frames = reference_.size() / size_t(c.channels);
  // The media decoder's length is not held to the exact count before decoding, but the samples it
  // delivers are, in the size check below.
  if (c.type != FileType::Media) {
    EXPECT_EQ(d->GetLength(), frames);
  }
  // An odd block size crosses the libraries' own block boundaries.
  const std::vector<float> got = DecodeTest::DecodeAll(*d, 777);
  ASSERT_EQ(got.size(), reference_.size());
  ExpectSame(got.data(), reference_.data(), got.size(), "interleaved");
  // Position counts frames, not samples, and after the last block it must equal the whole length.
  EXPECT_EQ(d->GetPosition(), frames);
  EXPECT_EQ(d->GetRemaining(), 0);
  // Starts at 99 so that a read at the end must actually store zero, and not just leave the count
  // alone.
  uint32_t n = 99;
  std::vector<float> more(size_t(c.channels) * 10);
  d->ReadFloatInterleaved(10, more.data(), &n);
  EXPECT_EQ(n, 0u);
  d->Close();
}

TEST_P(RealFiles, SeekThenReadEqualsTheReferenceFromThere) {
  const Case& c = GetParam();
  std::unique_ptr<Stream> d = MakeDecoder(c.type, path_);
  d->Sync();
  const uint32_t all = uint32_t(reference_.size() / size_t(c.channels));
  // The media decoder's length is an estimate from the container until its end is read.
  const uint32_t frames = std::min(all, d->GetLength());
  const uint32_t block = 600;
  std::vector<float> buf(size_t(block) * c.channels);
  // Forward, near the end, and back again.
  for (uint32_t target : {frames / 3, frames - 250, uint32_t(17), frames / 2 + 1}) {
    SCOPED_TRACE(target);
    d->Seek(target);
    EXPECT_EQ(d->GetPosition(), target);
    uint32_t got = 0;
    d->ReadFloatInterleaved(block, buf.data(), &got);
    // A short read is only allowed at the end: with 17640 frames in all, a seek to 17390 must
    // return 250 and not 600. It uses all rather than frames because the reported length may be
    // smaller than what can be read.
    ASSERT_EQ(got, std::min(block, all - target));
    // The reference is interleaved, so the frame offset is multiplied by the channel count.
    ExpectSame(buf.data(), reference_.data() + size_t(target) * c.channels, size_t(got) * c.channels, "after seek");
  }
}

TEST_P(RealFiles, DeinterleavedReadMatchesInterleaved) {
  const Case& c = GetParam();
  std::unique_ptr<Stream> d = MakeDecoder(c.type, path_);
  d->Sync();
  const uint32_t block = 1500;
  // One separate buffer per channel. The pointers taken from them stay valid because planes is not
  // resized afterwards.
  std::vector<std::vector<float>> planes(size_t(c.channels), std::vector<float>(block));
  std::vector<float*> pointers;
  for (auto& p : planes) pointers.push_back(p.data());
  uint32_t got = 0;
  d->ReadFloatDeinterleaved(block, pointers.data(), &got);
  // Every source lasts at least 0.4 s, far more than 1500 frames, so one call must fill the whole
  // block even if the codec works in smaller units.
  ASSERT_EQ(got, block);
  std::vector<float> joined;
  // Puts the planes back into frame order so that the same reference serves, and a swapped channel
  // shows as a mismatch.
  for (uint32_t f = 0; f < got; ++f)
    for (int ch = 0; ch < c.channels; ++ch) joined.push_back(planes[size_t(ch)][f]);
  ExpectSame(joined.data(), reference_.data(), joined.size(), "deinterleaved");
}

// Cut and damaged copies end in the decoder's error or in fewer frames, never
// in a hang, a crash or another exception (the suite runs under ASan/UBSan).
TEST_P(RealFiles, TruncatedAndCorruptedCopiesEndInTheDecodersError) {
  const Case& c = GetParam();
  const std::vector<uint8_t> whole = DecodeTest::ReadBytes(path_);
  const size_t frames = reference_.size() / size_t(c.channels);
  struct Damage {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Damage> damaged;
  // The fixed cuts fall in or near the header, the fractions inside the body, and the last one
  // removes only three bytes, which can split a sample or a final packet. The min keeps the range
  // valid if a file is shorter than a fixed cut.
  for (size_t cut : {size_t(20), size_t(44), whole.size() / 8, whole.size() / 2, whole.size() - 3})
    damaged.push_back({"cut", std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(std::min(cut, whole.size())))});
  for (size_t at : {size_t(4), size_t(13), size_t(22), size_t(30), size_t(41), whole.size() / 3, whole.size() / 2}) {
    std::vector<uint8_t> b = whole;
    // XOR with a nonzero constant changes each of the four bytes whatever it held, so the damage
    // can never leave the file as it was.
    for (size_t k = at; k < std::min(at + 4, b.size()); ++k) b[k] ^= 0xA5;
    damaged.push_back({"flipped", b});
  }
  int index = 0;
  for (const Damage& dm : damaged) {
    SCOPED_TRACE(std::string(dm.what) + " #" + std::to_string(index));
    // The index gives each damaged copy its own file and ties it to the trace message above.
    const std::string p = path_ + ".damaged" + std::to_string(index++);
    DecodeTest::WriteBytes(p, dm.bytes);
    std::unique_ptr<Stream> d = MakeDecoder(c.type, p);
    // Only BadFormat is caught. Any other exception leaves the block and fails the test, which is
    // how the rule on permitted errors is enforced.
    try {
      const Audio::StreamFormat f = d->Sync();
      if (f.numChannels == 0) continue;  // the sound-file decoder reports an unreadable file so
      // Damaged headers may claim more audio than the original, so the bound is generous: 17640
      // frames allow 170560. DecodeAll stops just after passing it, and the check that follows
      // then fails.
      const std::vector<float> got = DecodeTest::DecodeAll(*d, 999, frames * 4 + 100000);
      EXPECT_LE(got.size() / size_t(f.numChannels), frames * 4 + 100000);
    } catch (const Audio::Decode::Exception::BadFormat& e) {
      // The error must be usable by a caller: it needs a message and the path of the file that was
      // being opened.
      EXPECT_FALSE(e.Message().IsEmpty());
      EXPECT_EQ(e.GetPath(), Util::FilePath(p.c_str()).GetPathString());
    }
    // Also through the factory, which must never raise.
    EXPECT_NO_THROW(OpenDecoder(Util::FilePath(p.c_str())));
  }
}

// Runs each test above once per table row and appends the row's name, so a failure shows the
// format it belongs to.
INSTANTIATE_TEST_SUITE_P(Decoders, RealFiles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
