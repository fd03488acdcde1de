/*
 * Exercises a clip end to end against real files in a scratch folder: opening and its failures,
 * reading through edit list versions, consolidation into the temporary file, and swapping the
 * files underneath. The samples encode their own frame and channel, so a read from the wrong place
 * shows up as a wrong number. Most tests follow one path: describe and open a clip, edit its
 * versions, then read through a fresh reader and compare. Consolidation tests close the source
 * before reading, which proves that the audio now comes from the temporary file. The last test
 * drives the ring buffer alone, first on one thread and then across two.
 */
#include "Vodove/Clip.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "Vodove/tests/ClipTestSupport.h"

namespace {

using Vodove::Clip;
using Vodove::ClipOpenInfo;
using Vodove::EditList;

// googletest builds a new fixture for each test, so folders and errors are not shared between
// tests. Clips keep to the test bodies and so are destroyed before the error sink and the folder
// they were opened with.
struct ClipFixture : ::testing::Test {
  ClipTest::Scratch scratch;
  ErrorTrail errors{String("clip")};

  // An empty source name leaves the path and file kind unset, which is how the recording test
  // describes a clip without a source. Tests alter the filled record afterwards to produce their
  // special cases.
  void Describe(ClipOpenInfo& info, const std::string& source, int32_t id = 7) {
    info.errors = &errors;
    info.clipId = id;
    info.hasClipId = 1;
    info.tempFolder = ClipTest::Folder(scratch);
    if (!source.empty()) {
      info.sourcePath = ClipTest::File(scratch, source);
      info.fileKind = 2;
      info.fileKindValid = 1;
    }
  }
  // A failed open still returns a clip, since the constructor reports through the fixture's
  // errors; a test that depends on the open must look there. The id ends up in the temporary
  // file's name.
  std::unique_ptr<Clip> OpenWav(const std::string& name, uint32_t channels, uint64_t frames, int32_t id = 7) {
    EXPECT_TRUE(ClipTest::WriteWav(scratch.Path(name), channels, frames, ClipTest::FrameValue));
    ClipOpenInfo info;
    Describe(info, name, id);
    return std::unique_ptr<Clip>(new Clip(info));
  }
  size_t TempFiles() const {
    size_t n = 0;
    // rfind with position 0 can match only at the start, so this is a prefix test; the WAV files
    // in the same folder are not counted.
    for (const std::string& f : ClipTest::FilesIn(scratch.Root())) n += f.rfind("TsVodove.", 0) == 0;
    return n;
  }
};

TEST_F(ClipFixture, OpensAWavAndReadsItsFrames) {
  std::unique_ptr<Clip> clip = OpenWav("a.wav", 2, 5000);
  ASSERT_FALSE(errors.failed()) << errors.describe().CStr();
  EXPECT_EQ(clip->getNumChannels(), 2u);
  EXPECT_EQ(clip->getNumSamples(), 5000u);
  EXPECT_EQ(clip->getSourceKind(), 1);
  EXPECT_EQ(clip->getVersionLength(0), 5000u);
  std::unique_ptr<Vodove::EditListReader> r(clip->createReader(0));
  // Seeking to 4000 of 5000 frames leaves 1000, so the request for 2000 frames runs past the end.
  r->seek(4000);
  std::vector<float> out(2 * 2000, -1.0f);
  uint64_t got = 0;
  // Past the end: true with fewer frames than asked.
  ASSERT_TRUE(clip->ReadInterleaved(r.get(), 2000, out.data(), got, nullptr));
  EXPECT_EQ(got, 1000u);
  EXPECT_EQ(out[0], 4000.0f);
  EXPECT_EQ(out[1], 4000.25f);
  // Interleaved stereo: index 2 * 999 + 1 is channel 1 of the last frame delivered, source frame
  // 4000 + 999, hence 4999 plus 0.25 for the channel.
  EXPECT_EQ(out[2 * 999 + 1], 4999.25f);
}

// The inner scopes matter: the clip's destructor must have run before the folder is counted again.
TEST_F(ClipFixture, TempFileIsNamedFromTheIdAndRemovedUnlessKept) {
  {
    std::unique_ptr<Clip> clip = OpenWav("a.wav", 1, 10, 42);
    const String path = clip->getTempFilePath();
    const std::string name = std::string(Util::FilePath(path).GetFileName().CStr());
    EXPECT_EQ(name.rfind("TsVodove.42.", 0), 0u) << name;
    EXPECT_NE(name.find(".tmp"), std::string::npos) << name;
    EXPECT_EQ(TempFiles(), 1u);
  }
  EXPECT_EQ(TempFiles(), 0u);
  {
    std::unique_ptr<Clip> clip = OpenWav("a.wav", 1, 10, 43);
    clip->setKeepTempFile(1);
  }
  // The one file left belongs to id 43; the count of zero above shows that 42's was already gone.
  EXPECT_EQ(TempFiles(), 1u);
}

// Each case starts from a valid description and spoils one thing, so the failure seen can only
// come from that change.
TEST_F(ClipFixture, OpeningFailuresReachTheSink) {
  struct Case {
    const char* name;
    std::function<void(ClipOpenInfo&)> change;
    const char* text;
    int code;
  };
  ASSERT_TRUE(ClipTest::WriteWav(scratch.Path("a.wav"), 1, 10, ClipTest::FrameValue));
  // A hundred bytes of value 7 have no RIFF header, so no decoder can recognise them as WAV.
  DecodeTest::WriteBytes(scratch.Path("junk.wav"), std::vector<uint8_t>(100, 7));
  // A null text means that just the "Decode error: " prefix is compared. The code is the errno for
  // files that cannot be opened and 0 for decoding failures.
  const std::vector<Case> cases = {
      {"missing temp folder",
       [&](ClipOpenInfo& i) { i.tempFolder = Util::FolderPath(String((scratch.Root() + "/none/").c_str())); },
       "Opening temp file", ENOENT},
      {"missing data file", [&](ClipOpenInfo& i) { i.dataPath = ClipTest::File(scratch, "none.raw"); },
       "Opening data file", ENOENT},
      {"undecodable source", [&](ClipOpenInfo& i) { i.sourcePath = ClipTest::File(scratch, "junk.wav"); }, nullptr,
       0},
      {"unsupported kind", [&](ClipOpenInfo& i) { i.fileKind = 4; }, "Decode error: Unsupported file format", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A sink per case keeps an earlier failure from satisfying the checks of a later one.
    ErrorTrail sink{String()};
    ClipOpenInfo info;
    Describe(info, "a.wav");
    info.errors = &sink;
    c.change(info);
    Clip clip(info);
    // The constructor cannot return an error, so a refused clip shows as zero channels and a null
    // edit list; callers must check before using the list.
    EXPECT_EQ(clip.getNumChannels(), 0u);
    EXPECT_EQ(clip.getEditList(), nullptr);
    ASSERT_TRUE(sink.failed());
    if (c.text) EXPECT_STREQ(sink.failureText().CStr(), c.text);
    else EXPECT_EQ(std::string(sink.failureText().CStr()).rfind("Decode error: ", 0), 0u);
    EXPECT_EQ(sink.kind().get(), c.code);
  }
  EXPECT_EQ(TempFiles(), 0u);  // a refused clip takes its temporary file with it
}

TEST_F(ClipFixture, InconsistentDescriptionGivesAnEmptyClipSilently) {
  ASSERT_TRUE(ClipTest::WriteWav(scratch.Path("a.wav"), 1, 10, ClipTest::FrameValue));
  ClipOpenInfo info;
  Describe(info, "a.wav");
  // The WAV has one channel, so this contradicts the file. Unlike the failures above, the mismatch
  // leaves the sink untouched, and only the empty clip tells the caller.
  info.channels = 2u;
  Clip clip(info);
  EXPECT_EQ(clip.getEditList(), nullptr);
  EXPECT_EQ(clip.getNumChannels(), 0u);
  EXPECT_FALSE(errors.failed());
}

// With no source, the channel count, rate and length have to come from the description.
TEST_F(ClipFixture, RecordingClipReadsSilenceAndTempAudioInBothWidths) {
  ClipOpenInfo info;
  Describe(info, "");
  info.channels = 2u;
  info.sampleRate = 48000.0f;
  info.length = uint64_t(0);
  Clip clip(info);
  ASSERT_EQ(clip.getNumChannels(), 2u);
  EXPECT_EQ(clip.getSourceKind(), 2);
  const float block[6] = {1, 2, 3, 4, 5, 6};
  uint64_t offset = 0;
  // Append answers the byte offset at which the block landed; the edit below needs it to point at
  // the audio.
  ASSERT_TRUE(clip.getFile()->Append(sizeof(block), block, offset, nullptr));
  // The fields are start frame, frames replaced, byte offset in the temporary file and frames
  // inserted; true inserts silence. Four silent frames and then three recorded ones give 7 frames,
  // or 14 stereo samples, of which the first 8 are zero.
  clip.getEditList()->replaceRange(0, {0, 0, 0, 4}, true);
  clip.getEditList()->replaceRange(0, {4, 0, offset, 3}, false);
  std::unique_ptr<Vodove::EditListReader> r(clip.createReader(0));
  std::vector<double> out(14, -1.0);
  uint64_t got = 0;
  // The stored audio is float while the output is double, so this also covers the converting read.
  ASSERT_TRUE(clip.ReadInterleaved(r.get(), 7, out.data(), got, nullptr));
  EXPECT_EQ(got, 7u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], 0.0) << i;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[8 + i], double(i + 1)) << i;
}

struct CancelAfter : Util::TaskHost {
  int left;
  std::vector<float> progress;
  explicit CancelAfter(int n) : left(n) {}
  // Answers true to cancel. With n = 1 the first call compares 1 <= 0 and goes on, the second
  // compares 0 <= 0 and cancels.
  bool checkpoint() override { return left-- <= 0; }
  bool* getCancelFlag() override { return nullptr; }
  void setProgress(float p) override { progress.push_back(p); }
  void setProgressDetail(float) override {}
  void setStatusText(const char*) override {}
};

TEST_F(ClipFixture, ConsolidateMovesEverythingIntoTheTempFile) {
  std::unique_ptr<Clip> clip = OpenWav("a.wav", 2, 20000);
  // Cancelled after the first chunk: nothing changes.
  CancelAfter cancel(1);
  bool cancelled = false;
  EXPECT_FALSE(clip->consolidate(&cancel, cancelled, nullptr));
  EXPECT_TRUE(cancelled);
  // The version is switched over only on success, so a cancelled run leaves the segments on the
  // source and the clip readable.
  EXPECT_EQ(clip->getEditList()->getVersion(0).segments[0].kind, EditList::Source);
  EXPECT_FALSE(clip->isConsolidated());

  CancelAfter never(1000);
  cancelled = false;
  ASSERT_TRUE(clip->consolidate(&never, cancelled, nullptr));
  EXPECT_FALSE(cancelled);
  EXPECT_TRUE(clip->isConsolidated());
  ASSERT_EQ(never.progress.size(), 3u);  // 8192 + 8192 + 3616 frames
  // The second report gives the frames finished before the second chunk: 8192 of 20000, or 0.4096.
  EXPECT_FLOAT_EQ(never.progress[1], 8192.0f / 20000.0f);
  const EditList::Version v = clip->getEditList()->getVersion(0);
  ASSERT_EQ(v.segments.size(), 1u);
  EXPECT_EQ(v.segments[0].kind, EditList::TempFile);
  // The source is no longer needed.
  clip->closeSource();
  EXPECT_FALSE(clip->isSourceOpen());
  std::unique_ptr<Vodove::EditListReader> r(clip->createReader(0));
  // Frame 19990 lies in the short third chunk, which starts at 16384, so a misplaced last write
  // would be noticed.
  r->seek(19990);
  std::vector<float> out(20);
  uint64_t got = 0;
  ASSERT_TRUE(clip->ReadInterleaved(r.get(), 10, out.data(), got, nullptr));
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(out[0], 19990.0f);
  EXPECT_EQ(out[19], 19999.25f);
  const uint64_t size = clip->getFile()->GetSize();
  // Consolidating again must succeed without appending another copy, hence the unchanged size. A
  // null task host is accepted too.
  EXPECT_TRUE(clip->consolidate(nullptr, cancelled, nullptr));
  EXPECT_EQ(clip->getFile()->GetSize(), size);
}

// The data file's audio moves into the temporary file after the source's,
// and both kinds of segment point at the right bytes there afterwards.
TEST_F(ClipFixture, ConsolidateRebasesDataFileSegments) {
  std::vector<uint8_t> raw(4 * 6);
  const float data[6] = {-1, -2, -3, -4, -5, -6};  // three stereo frames
  std::memcpy(raw.data(), data, sizeof(data));
  DecodeTest::WriteBytes(scratch.Path("take.raw"), raw);
  ASSERT_TRUE(ClipTest::WriteWav(scratch.Path("a.wav"), 2, 100, ClipTest::FrameValue));
  ClipOpenInfo info;
  Describe(info, "a.wav");
  info.dataPath = ClipTest::File(scratch, "take.raw");
  Clip clip(info);
  ASSERT_FALSE(errors.failed()) << errors.describe().CStr();
  EditList::Version v = clip.getEditList()->getVersion(0);
  // The fields are start frame, frame count, kind and offset. The offset counts frames for the
  // source but bytes for the data file: 8 bytes skip one stereo float frame, so reading begins at
  // -3.
  v.segments = {{0, 2, EditList::Source, 50}, {2, 2, EditList::DataFile, 8}};  // data frames 1 and 2
  v.length = 4;
  EditList::Version original = clip.getEditList()->getVersion(0);
  // The untouched version stays at index 0 and the mixed one becomes index 1, which is the one
  // read below.
  clip.getEditList()->assignVersions({original, v}, checked_value<unsigned>(0));
  bool cancelled = false;
  ASSERT_TRUE(clip.consolidate(nullptr, cancelled, nullptr));
  clip.closeSource();
  std::unique_ptr<Vodove::EditListReader> r(clip.createReader(1));
  std::vector<float> out(8);
  uint64_t got = 0;
  ASSERT_TRUE(clip.ReadInterleaved(r.get(), 4, out.data(), got, nullptr));
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(out, (std::vector<float>{50, 50.25f, 51, 51.25f, -3, -4, -5, -6}));
  for (const EditList::Segment& s : clip.getEditList()->getVersion(1).segments) EXPECT_EQ(s.kind, EditList::TempFile);
}

// Version 0 recorded over (a take that began before the clip, then a punch-in):
// its timeline no longer matches the source's frames, and every version
// must still read what it read before consolidation.
TEST_F(ClipFixture, ConsolidateKeepsEveryVersionsAudioAfterVersion0WasEdited) {
  std::unique_ptr<Clip> clip = OpenWav("a.wav", 2, 9000);
  EditList& list = *clip->getEditList();
  // The destination comes first: version 1 becomes a copy of version 0, taken before the edits
  // below.
  list.copyVersion(1, 0);  // the untouched source
  const float take[4] = {-1, -2, -3, -4};
  uint64_t offset = 0;
  ASSERT_TRUE(clip->getFile()->Append(sizeof(take), take, offset, nullptr));
  list.replaceRange(0, {0, 0, 0, 1000}, true);          // 1000 frames of silence first
  // The inserted silence shifts the source by 1000, so timeline frame 3000 holds source frame
  // 2000. Version 0 is now 10000 frames long, and version 2, without the silence, is 9000.
  list.replaceRange(0, {3000, 2, offset, 2}, false);    // two recorded frames over source frames 2000, 2001
  list.copyVersion(2, 0);
  list.replaceRange(2, {0, 1000, 0, 0}, false);         // version 2: the edit without the silence

  // Makes a new reader per call, so nothing read before consolidation carries over. The -9 fill
  // makes samples that were never written stand out.
  auto readAll = [&](unsigned version) {
    std::unique_ptr<Vodove::EditListReader> r(clip->createReader(version));
    const uint64_t frames = clip->getVersionLength(version);
    std::vector<float> out(size_t(frames * 2), -9.0f);
    uint64_t got = 0;
    EXPECT_TRUE(clip->ReadInterleaved(r.get(), frames, out.data(), got, nullptr));
    EXPECT_EQ(got, frames);
    return out;
  };
  std::vector<std::vector<float>> before;
  for (unsigned v = 0; v < 3; ++v) before.push_back(readAll(v));
  // Guards the baseline itself: version 1 must still read the plain source, or the comparison
  // below would prove nothing.
  ASSERT_EQ(before[1][2 * 5000], 5000.0f);

  bool cancelled = false;
  ASSERT_TRUE(clip->consolidate(nullptr, cancelled, nullptr));
  clip->closeSource();
  for (unsigned v = 0; v < 3; ++v) {
    SCOPED_TRACE(v);
    const std::vector<float> after = readAll(v);
    ASSERT_EQ(after.size(), before[v].size());
    size_t wrong = 0;
    // Mismatches are counted rather than expected one by one, so a broken version gives one
    // failure instead of thousands.
    for (size_t i = 0; i < after.size(); ++i) wrong += after[i] != before[v][i];
    EXPECT_EQ(wrong, 0u);
  }
}

TEST_F(ClipFixture, SwitchingToADataFileLeavesAFilelessDecoder) {
  std::unique_ptr<Clip> clip = OpenWav("a.wav", 2, 100);
  DecodeTest::WriteBytes(scratch.Path("take.raw"), std::vector<uint8_t>(32, 0));
  int error = 0;
  EXPECT_FALSE(clip->switchToDataFile(Util::FilePath(), error));  // no data file yet
  ASSERT_TRUE(clip->switchToDataFile(ClipTest::File(scratch, "take.raw"), error));
  EXPECT_EQ(clip->getSourceKind(), 3);
  // The channel count outlives the switch although no decoded frames remain, since raw data
  // carries no format of its own.
  EXPECT_EQ(clip->getNumChannels(), 2u);
  EXPECT_EQ(clip->getNumSamples(), 0u);
  // The source segments now point at nothing: consolidation refuses.
  bool cancelled = false;
  EXPECT_FALSE(clip->consolidate(nullptr, cancelled, nullptr));
  EXPECT_EQ(clip->getEditList()->getVersion(0).segments[0].kind, EditList::Source);
  // Putting the WAV back restores the source kind and length, so the switch can be undone.
  const Vodove::Decode::OpenResult back = clip->replaceSource(ClipTest::File(scratch, "a.wav"), 2);
  EXPECT_EQ(back.code, 0);
  EXPECT_EQ(clip->getSourceKind(), 1);
  EXPECT_EQ(clip->getNumSamples(), 100u);
}

TEST_F(ClipFixture, ReplaceAndAdoptTempFilesCheckSizes) {
  std::unique_ptr<Clip> clip = OpenWav("a.wav", 1, 100);
  const float four[4] = {1, 2, 3, 4};
  uint64_t offset = 0;
  ASSERT_TRUE(clip->getFile()->Append(sizeof(four), four, offset, nullptr));
  const String old = clip->getTempFilePath();

  DecodeTest::WriteBytes(scratch.Path("other.tmp"), std::vector<uint8_t>(8, 0));
  // The current temporary file holds four floats, 16 bytes. An 8-byte replacement is refused and
  // the old path stays; one of exactly 16 bytes is accepted.
  EXPECT_FALSE(clip->replaceTempFile(ClipTest::File(scratch, "other.tmp")));
  EXPECT_EQ(clip->getTempFilePath(), old);
  DecodeTest::WriteBytes(scratch.Path("same.tmp"), std::vector<uint8_t>(16, 0));
  EXPECT_TRUE(clip->replaceTempFile(ClipTest::File(scratch, "same.tmp")));
  EXPECT_TRUE(Vodove::File::Exists(old));  // closed, not deleted

  EditList::Version v;
  v.length = 3;
  // Three mono float frames from byte 4 end at 4 + 3 * 4 = 16, so the 8-byte file is too short and
  // the 16-byte one just fits.
  v.segments.push_back({0, 3, EditList::TempFile, 4});  // needs bytes 4..16
  EXPECT_FALSE(clip->adoptTempFile(ClipTest::File(scratch, "other.tmp"), {v}, checked_value<unsigned>(0)));
  DecodeTest::WriteBytes(scratch.Path("big.tmp"), std::vector<uint8_t>(16, 0));
  const String replaced = clip->getTempFilePath();
  ASSERT_TRUE(clip->adoptTempFile(ClipTest::File(scratch, "big.tmp"), {v}, checked_value<unsigned>(0)));
  EXPECT_EQ(clip->getVersionLength(0), 3u);
  EXPECT_FALSE(Vodove::File::Exists(replaced));  // the adopted file's predecessor is deleted
}

TEST_F(ClipFixture, RealtimeBuffersNeedAnId) {
  std::unique_ptr<Clip> clip = OpenWav("a.wav", 2, 10, 9);
  Vodove::ClipRealtimeBuffers* rt = clip->getRealtimeBuffers();
  ASSERT_NE(rt, nullptr);
  // The buffers are made once and the same object is handed out afterwards.
  EXPECT_EQ(rt, clip->getRealtimeBuffers());
  EXPECT_STREQ(rt->ring->getName().CStr(), "Clip 9 Realtime Process Buffers");
  ASSERT_EQ(rt->ring->getCount(), 5u);
  const Vodove::ClipRealtimeBlock& b = rt->ring->at(4);
  EXPECT_EQ(b.samples.size(), 200000u);
  ASSERT_EQ(b.channels.size(), 2u);
  // The samples lie channel after channel in one array: 200000 is 2 channels of 100000, and
  // channel 1 starts right after channel 0.
  EXPECT_EQ(b.channels[1] - b.channels[0], 100000);
  // A start above the end is an empty range, so a block not yet filled cannot pass for one that
  // holds audio.
  EXPECT_GT(b.start, b.end);

  ClipOpenInfo info;
  Describe(info, "a.wav");
  // The flag decides, not the number: clipId is still 7 here, yet no buffers are made.
  info.hasClipId = 0;
  Clip anonymous(info);
  EXPECT_EQ(anonymous.getRealtimeBuffers(), nullptr);
}

// Four entries hold three values. When full, writeEntry gives null and publish answers false; when
// empty, release answers false.
TEST(BufferRing, HoldsOneLessThanItsEntriesAndKeepsOrderAcrossThreads) {
  Vodove::BufferRing<uint64_t> ring(String("ring"), 4);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(ring.writeEntry(), nullptr);
    EXPECT_TRUE(ring.publish());
  }
  EXPECT_TRUE(ring.isFull());
  EXPECT_EQ(ring.writeEntry(), nullptr);
  EXPECT_FALSE(ring.publish());
  ring.releaseAll();
  EXPECT_TRUE(ring.isEmpty());
  EXPECT_FALSE(ring.release());

  constexpr uint64_t kCount = 200000;
  std::thread producer([&] {
    // The loop has no increment of its own: n advances only once an entry was free, so a full ring
    // makes the producer retry the same value.
    for (uint64_t n = 0; n < kCount;) {
      if (uint64_t* e = ring.writeEntry()) {
        *e = n++;
        ring.publish();
      }
    }
  });
  uint64_t expected = 0, outOfOrder = 0;
  while (expected < kCount) {
    if (const uint64_t* e = ring.readEntry()) {
      outOfOrder += *e != expected;
      // Resuming from the value read makes one gap count once instead of marking everything after
      // it. The entry must be read before release, which lets the producer reuse it.
      expected = *e + 1;
      ring.release();
    }
  }
  producer.join();
  EXPECT_EQ(outOfOrder, 0u);
}

}  // namespace
