// The audio engine's file, memory-mapped cache, decoders and WAV writer.

#include <gtest/gtest.h>
#include <unistd.h>

#include "DecodeTestSupport.h"
#include "TsAudio/Audio/Decode/Vodove/Decoders.h"
#include "TsAudio/Audio/Decode/Vodove/File.h"
#include "TsAudio/Audio/Decode/WAV/Decoder.h"

namespace {

using DecodeTest::Bytes;
using namespace Vodove;
using Decode::OpenResult;

// Gives each test its own scratch folder, so tests can reuse file names without seeing each
// other's data.
class EngineFiles : public ::testing::Test {
 protected:
  String P(const std::string& n) const { return String(s_.Path(n)); }
  DecodeTest::Scratch s_;
};

TEST_F(EngineFiles, FileOpenModesAndReadAfterWrite) {
  bool opened = false;
  {
    File f(P("new.bin"), opened, File::OpenReadWrite, nullptr);
    ASSERT_TRUE(opened);  // created, empty
    EXPECT_EQ(f.GetSize(), 0u);
    ASSERT_TRUE(f.Write(5, "hello", nullptr));
    char back[5] = {};
    ASSERT_TRUE(f.Read(5, back, checked_value<uint64_t>(0), nullptr));  // flushed in between
    EXPECT_EQ(std::string(back, 5), "hello");
  }
  {
    File f(P("new.bin"), opened, File::OpenReadWrite, nullptr);
    EXPECT_EQ(f.GetSize(), 5u);  // not truncated
  }
  {
    File f(P("new.bin"), opened, File::OpenAppend, nullptr);
    ASSERT_TRUE(opened);
    EXPECT_EQ(f.GetSize(), 0u);  // append alone opens as "wb"
    // A positioned write must be refused in append mode, although the file did open.
    EXPECT_FALSE(f.WriteAt("x", 1, 0, nullptr));
  }
  {
    File f(P("hundred.bin"), opened, File::OpenWrite, nullptr);
    std::vector<uint8_t> z(100, 1);
    f.Write(100, z.data(), nullptr);
    uint64_t old = 0;
    // Extend grows the file by its first argument and hands back the size from before the call:
    // 100 + 4096 = 4196.
    ASSERT_TRUE(f.Extend(4096, old));
    EXPECT_EQ(old, 100u);
    EXPECT_EQ(f.GetSize(), 4196u);
  }
  int error = 0;
  File missing(P("no/such/file"), opened, File::OpenRead, &error);
  EXPECT_FALSE(opened);
  EXPECT_EQ(error, ENOENT);
  char c;
  // A File whose open failed must still be callable and report failure from Read.
  EXPECT_FALSE(missing.Read(1, &c, checked_value<uint64_t>(), nullptr));
}

TEST_F(EngineFiles, MemoryMappedCacheMatchesTheFile) {
  // Mappings work in whole pages and the page size differs between systems, so every offset below
  // is derived from it.
  const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
  std::vector<uint8_t> data(page * 4);
  // The pattern repeats only every 256 bytes, so a read that is off by less than that shows up as
  // a mismatch.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 3);
  DecodeTest::WriteBytes(s_.Path("map.bin"), data);
  bool opened = false;
  File f(P("map.bin"), opened, File::OpenReadWrite, nullptr);
  ASSERT_TRUE(opened);
  MemoryMappedFileCache cache(&f);
  // The requested range touches two pages and is widened to both. With 4096-byte pages, 100 to
  // 4196 becomes 0 to 8191, and last is the final byte inside the region, not one past it.
  ASSERT_TRUE(cache.Map(100, page + 100));
  auto r = cache.FindRegion(0, 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->first, 0u);
  EXPECT_EQ(r->last, 2 * page - 1);
  // This range already lies inside the first region, so Map succeeds without adding a second one.
  EXPECT_TRUE(cache.Map(0, page - 1));
  EXPECT_EQ(cache.RegionCount(), 1u);
  EXPECT_FALSE(cache.Map(page * 10, page * 11));  // past the end of the file
  // Half inside the mapped region, half through the file.
  std::vector<uint8_t> got(page * 2);
  // Covers bytes from page up to 3 * page. The region ends at 2 * page, so the cache has to join a
  // mapped half and a half read from the file without a gap.
  ASSERT_TRUE(cache.Read(got.data(), got.size(), page, nullptr));
  EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + ptrdiff_t(page)));
  const std::vector<uint8_t> put(page, 0xEE);
  // The write starts half a page before the end of the region and ends half a page after it.
  // Reading it back through f rather than the cache proves that both halves are visible to
  // ordinary file reads.
  ASSERT_TRUE(cache.Write(put.data(), put.size(), page + page / 2, nullptr));
  std::vector<uint8_t> plain(page);
  ASSERT_TRUE(f.Read(uint32_t(page), plain.data(), checked_value<uint64_t>(page + page / 2), nullptr));
  EXPECT_EQ(plain, put);
  // A cache built without a file must fail with an error code instead of dereferencing the null
  // pointer.
  MemoryMappedFileCache none(nullptr);
  int error = 0;
  uint64_t at = 0;
  EXPECT_FALSE(none.Append(1, "x", at, &error));
  EXPECT_EQ(error, 9);
}

TEST_F(EngineFiles, MappingCoversOnlyBytesOnDisk) {
  // Written bytes still sit in the stream's buffer when the mapping is asked for.
  bool opened = false;
  File f(P("buffered.bin"), opened, File::OpenReadWrite, nullptr);
  ASSERT_TRUE(opened);
  std::vector<uint8_t> data(300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 5 + 1);
  ASSERT_TRUE(f.Write(uint32_t(data.size()), data.data(), nullptr));
  MemoryMappedFileCache cache(&f);
  // The buffered bytes have to reach the file before its size is taken for the mapping, otherwise
  // there would be nothing to map.
  ASSERT_TRUE(cache.Map(0, 299));
  auto r = cache.FindRegion(0, 0);
  ASSERT_TRUE(r);
  // Widening to whole pages stops at the end of the file. Bytes beyond it in the last page are not
  // file content, so they must not count as part of the region.
  EXPECT_EQ(r->last, 299u);  // not the rest of the page
  std::vector<uint8_t> got(data.size());
  ASSERT_TRUE(cache.Read(got.data(), got.size(), 0, nullptr));
  EXPECT_EQ(got, data);
  EXPECT_TRUE(cache.Map(0, 299));
  EXPECT_EQ(cache.RegionCount(), 1u);
  // An empty file has nothing to map.
  File empty(P("empty.bin"), opened, File::OpenReadWrite, nullptr);
  MemoryMappedFileCache none(&empty);
  // Even the one-byte range 0 to 0 lies past the end here.
  EXPECT_FALSE(none.Map(0, 0));
}

// Makes each file with sox, lets sox decode it to raw floats, and requires the decoder to give
// exactly the same values. The noise source spreads samples over many different values, so errors
// in scaling or byte order show.
TEST_F(EngineFiles, DecodersReadSoxFilesLikeSox) {
  struct Row {
    const char* file;
    const char* args;
    bool aiff;
  };
  const Row rows[] = {{"a.wav", "-e unsigned -b 8", false}, {"b.wav", "-b 16", false},  {"c.wav", "-b 24", false},
                      {"d.wav", "-e floating-point -b 32", false}, {"e.aiff", "-b 24", true}, {"f.aifc", "-b 16 -t aifc", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    const std::string out = s_.Path(r.file);
    // With -n sox takes no input file and synth generates the signal: 0.2 s at 44100 Hz is 8820
    // frames.
    ASSERT_TRUE(DecodeTest::Run("sox -n -r 44100 -c 2 " + std::string(r.args) + " " + out + " synth 0.2 whitenoise vol 0.7"));
    ASSERT_TRUE(DecodeTest::Run("sox " + out + " -t raw -e floating-point -b 32 -L " + out + ".raw"));
    const std::vector<float> ref = DecodeTest::ReadFloats(out + ".raw");
    OpenResult result;
    std::unique_ptr<Decode::Decoder> d;
    if (r.aiff)
      d = std::make_unique<Decode::AIFF::Decoder>(String(out), result, std::vector<uint32_t>());
    else
      d = std::make_unique<Decode::WAV::Decoder>(String(out), result, std::vector<uint32_t>());
    ASSERT_EQ(result.code, 0) << result.message.CStr();
    // GetLength counts frames while ref counts single samples, hence the factor of two for stereo:
    // 8820 frames are 17640 floats.
    ASSERT_EQ(d->GetLength() * 2, ref.size());
    std::vector<float> got(ref.size());
    ASSERT_TRUE(d->Read(0, uint32_t(d->GetLength()), got.data(), nullptr));
    EXPECT_EQ(got, ref);
    // The double overload must agree with the float one. Ten stereo frames fill 20 values, so
    // index 19 is the last sample of the file.
    std::vector<double> tail(20);
    ASSERT_TRUE(d->Read(d->GetLength() - 10, 10, tail.data(), nullptr));
    EXPECT_EQ(tail[19], double(ref.back()));
    int error = 0;
    // Asks for ten frames where five remain. Both decoders refuse, but with different codes, and
    // callers that look at the code depend on which one they get.
    EXPECT_FALSE(d->Read(d->GetLength() - 5, 10, got.data(), &error));
    EXPECT_EQ(error, r.aiff ? Decode::ErrorBeyondData : Decode::ErrorIncompleteRead);
    // A request for zero frames succeeds even from a position past the end, because the count
    // matters before the position does.
    EXPECT_TRUE(d->Read(d->GetLength() + 100, 0, got.data(), nullptr));
    d->Close();
    EXPECT_FALSE(d->IsOpen());
    EXPECT_EQ(d->Reopen(String("")).code, 0);
    EXPECT_TRUE(d->IsOpen());
  }
}

TEST_F(EngineFiles, WavDecoderJoinsDataChunks) {
  Bytes b;
  b.Tag("RIFF").LE32(0).Tag("WAVE");
  // A 16-byte PCM format chunk: format 1, mono, 8000 Hz, 16000 bytes per second, 2 bytes per
  // frame, 16 bits per sample.
  b.Tag("fmt ").LE32(16).LE16(1).LE16(1).LE32(8000).LE32(16000).LE16(2).LE16(16);
  b.Tag("data").LE32(6).LE16(1).LE16(2).LE16(3);
  // Chunks are padded to an even length and the size field leaves the padding out: size 3, four
  // bytes stored. A parser that forgets the pad byte would miss the second data chunk.
  b.Tag("junk").LE32(3).Zeros(4);
  b.Tag("data").LE32(4).LE16(4).LE16(5);
  b.Tag("tail").LE32(8).Zeros(8);
  DecodeTest::WriteBytes(s_.Path("two.wav"), b.b);
  OpenResult result;
  Decode::WAV::Decoder d(P("two.wav"), result, {});
  ASSERT_EQ(result.code, 0) << result.message.CStr();
  // The two data chunks hold 6 + 4 bytes, which is five 2-byte frames. Nothing from junk or tail
  // may be counted.
  EXPECT_EQ(d.GetLength(), 5u);
  float f[4];
  // Frames 1 and 2 come from the first data chunk and 3 and 4 from the second, so this one read
  // crosses the join.
  ASSERT_TRUE(d.Read(1, 4, f, nullptr));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f[i], float(i + 2) / 32768.0f);
  int error = 0;
  // Starting exactly at the length has its own error code, distinct from a read that starts inside
  // the data and runs over its end.
  EXPECT_FALSE(d.Read(5, 1, f, &error));
  EXPECT_EQ(error, Decode::ErrorPositionPastEnd);
}

TEST_F(EngineFiles, AiffDecoderHeaderRulesAndSoundDataLimit) {
  // Builds a mono 16-bit file whose COMM frame count is given separately from the samples, so the
  // two can disagree. A null compression leaves the AIFC fields out.
  auto form = [](const char* kind, uint32_t frames, const char* compression, const std::vector<uint8_t>& samples, bool oddChunk) {
    Bytes comm;
    // The rate is an 80-bit extended float. Exponent 16383 + 15 scales the mantissa by 2^15, so
    // its top 16 bits, 0xAC44, read directly as 44100.
    comm.BE16(1).BE32(frames).BE16(16).BE16(16383 + 15).BE32(0xAC440000).BE32(0);  // 44100
    if (compression) comm.Tag(compression).U8(0).U8(0);
    Bytes b;
    b.Tag("FORM").BE32(0).Tag(kind).Tag("COMM").BE32(uint32_t(comm.b.size())).Raw(comm.b);
    // Three bytes plus one pad byte in front of SSND check that the chunk walk rounds odd sizes
    // up.
    if (oddChunk) b.Tag("odd ").BE32(3).Zeros(4);
    // The chunk size includes the offset and block size fields, 8 bytes in all, which come before
    // the samples.
    b.Tag("SSND").BE32(uint32_t(samples.size() + 8)).BE32(0).BE32(0).Raw(samples);
    return b.b;
  };
  DecodeTest::WriteBytes(s_.Path("odd.aiff"), form("AIFF", 1000, nullptr, {0, 1, 0, 2, 0, 3}, true));
  OpenResult result;
  Decode::AIFF::Decoder d(P("odd.aiff"), result, {});
  ASSERT_EQ(result.code, 0) << result.message.CStr();
  EXPECT_FLOAT_EQ(d.GetSampleRate(), 44100.0f);
  EXPECT_EQ(d.GetLength(), 3u);  // COMM claims 1000; the sound data holds 3
  float f[3];
  ASSERT_TRUE(d.Read(0, 3, f, nullptr));
  EXPECT_EQ(f[2], 3.0f / 32768.0f);
  DecodeTest::WriteBytes(s_.Path("twos.aifc"), form("AIFC", 1, "twos", {0, 0}, false));
  Decode::AIFF::Decoder t(P("twos.aifc"), result, {});
  EXPECT_EQ(result.code, 2);
  // The number is the four characters read as a big-endian integer: "twos" is 0x74776F73, or
  // 1953984371.
  EXPECT_EQ(result.message, "Bad compression type: 1953984371");
  Decode::AIFF::Decoder m(P("missing.aiff"), result, {});
  EXPECT_EQ(result.code, 1);
  // The same result object still held the compression message, so opening must also clear what an
  // earlier failure left.
  EXPECT_TRUE(result.message.IsEmpty());
}

TEST_F(EngineFiles, NoFileDecoderDeliversSilence) {
  OpenResult result;
  Decode::NoFile::Decoder d(2, 100, result, 48000.0f);
  EXPECT_EQ(result.code, 0);
  // Filled with ones so that a decoder which returns success without writing anything is caught.
  std::vector<float> f(20, 1.0f);
  ASSERT_TRUE(d.Read(90, 10, f.data(), nullptr));
  EXPECT_EQ(f, std::vector<float>(20, 0.0f));
  int error = 0;
  EXPECT_FALSE(d.Read(95, 10, f.data(), &error));
  EXPECT_EQ(error, Decode::ErrorIncompleteRead);
}

// Needs at + 3 to be inside b; the callers pass offsets within the 44-byte header.
uint32_t LE32At(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The header must be brought up to date by each Write, not just by Finish, so that an interrupted
// recording remains readable.
TEST_F(EngineFiles, WavWriterKeepsItsSizesValidWhileRecording) {
  Encode::WAV::Encoder::Settings s;
  s.channels = 2;
  s.bytesPerSample = 2;
  s.sampleRate = 44100;
  bool ok = false;
  Encode::WAV::Encoder e(s, P("rec.wav"), ok);
  ASSERT_TRUE(ok);
  std::vector<float> frames(2 * 500, 0.25f);
  // Full scale is asymmetric in 16 bits: 1.0 would scale to 32768 and must be clamped to 32767,
  // while -1.0 fits as -32768.
  frames[0] = 1.0f;
  frames[1] = -1.0f;
  // Rounded to the nearest step on either side of zero.
  frames[2] = 0.6f / 32768;
  frames[3] = -0.6f / 32768;
  ASSERT_TRUE(e.Write(500, frames.data()));
  // Not finished yet: the file on disk already describes the 500 frames.
  std::vector<uint8_t> mid = DecodeTest::ReadBytes(s_.Path("rec.wav"));
  // Offset 40 holds the data size, 500 frames of 4 bytes. Offset 4 holds the RIFF size, which is
  // the data plus the 36 header bytes that follow that field.
  EXPECT_EQ(LE32At(mid, 40), 2000u);
  EXPECT_EQ(LE32At(mid, 4), 2036u);
  Audio::Decode::WAV::Decoder reader(Util::FilePath(s_.Path("rec.wav").c_str()));
  reader.Sync();
  EXPECT_EQ(reader.GetLength(), 500u);
  int16_t first[4];
  uint32_t n = 0;
  reader.ReadInt16Interleaved(2, first, &n);
  EXPECT_EQ(first[0], 32767);
  EXPECT_EQ(first[1], -32768);
  EXPECT_EQ(first[2], 1);
  EXPECT_EQ(first[3], -1);
  reader.Close();
  // After the header has been rewritten, the next samples must still go to the end of the file.
  // The final size of 4044 bytes would be wrong if they landed on earlier ones.
  ASSERT_TRUE(e.Write(500, frames.data()));
  ASSERT_TRUE(e.Finish());
  const std::vector<uint8_t> done = DecodeTest::ReadBytes(s_.Path("rec.wav"));
  EXPECT_EQ(done.size(), 44u + 4000u);
  EXPECT_EQ(LE32At(done, 40), 4000u);
  EXPECT_EQ(LE32At(done, 4), 4036u);
}

TEST_F(EngineFiles, WavWriterSizedForABlockWritesLongerRunsInPieces) {
  // 16-bit output through a work buffer sized at opening for 4 frames: runs
  // of 1, 4 and 10 frames give the bytes an unsized writer gives.
  std::vector<float> ramp(2 * 15);
  // The values run from -15/16 to 14/16 in steps of 1/16. Each scales to a multiple of 2048, so
  // rounding cannot hide a difference.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = (float(i) - 15.0f) / 16.0f;
  std::vector<uint8_t> files[2];
  const uint32_t sizes[2] = {4, 0};
  for (int k = 0; k < 2; ++k) {
    Encode::WAV::Encoder::Settings s;
    s.channels = 2;
    s.bytesPerSample = 2;
    s.sampleRate = 8000;
    s.maxBlockFrames = sizes[k];
    bool ok = false;
    const std::string name = "piece" + std::to_string(k) + ".wav";
    Encode::WAV::Encoder e(s, P(name), ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(e.Write(1, ramp.data()));
    ASSERT_TRUE(e.Write(4, ramp.data() + 2));
    // Ten frames exceed the four-frame buffer, so they cannot be converted in one go. The float
    // offsets 2 and 10 continue after 1 and then 5 stereo frames.
    ASSERT_TRUE(e.Write(10, ramp.data() + 10));
    EXPECT_EQ(e.GetFramesWritten(), 15u);
    ASSERT_TRUE(e.Finish());
    files[k] = DecodeTest::ReadBytes(s_.Path(name));
  }
  ASSERT_EQ(files[0].size(), 44u + 60u);
  EXPECT_EQ(files[0], files[1]);
  EXPECT_EQ(LE32At(files[0], 40), 60u);
  // Comparing the two files alone would miss a mistake they share, so each sample is also checked
  // against its source value.
  for (size_t i = 0; i < ramp.size(); ++i)
    EXPECT_EQ(int16_t(files[0][44 + 2 * i] | files[0][45 + 2 * i] << 8), int16_t(ramp[i] * 32768.0f)) << i;
}

TEST_F(EngineFiles, WavWriterRefusesSizesPastFourGigabytes) {
  Encode::WAV::Encoder::Settings s;
  s.channels = 2;
  s.bytesPerSample = 4;
  s.sampleRate = 48000;
  s.isFloat = true;
  bool ok = false;
  Encode::WAV::Encoder e(s, P("big.wav"), ok);
  ASSERT_TRUE(ok);
  // Holds a single frame, so any attempt to convert the refused block would read far outside it.
  float tiny[2] = {0, 0};
  // 536870908 stereo float frames make a RIFF size of 2^32 + 4: refused before a byte is read.
  EXPECT_FALSE(e.Write(536870908u, tiny));
  EXPECT_EQ(e.GetFramesWritten(), 0u);
  // A refused block must leave the writer usable and its count unchanged.
  EXPECT_TRUE(e.Write(1, tiny));
  // isFloat is still set, and a 3-byte float sample is no valid format, so construction itself
  // reports failure through ok.
  s.bytesPerSample = 3;
  Encode::WAV::Encoder bad(s, P("bad.wav"), ok);
  EXPECT_FALSE(ok);
}

}  // namespace
