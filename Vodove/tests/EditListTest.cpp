/*
 * Pins down how an edit list maps the frames of a clip to stretches of the source file, a
 * temporary file or silence, and how readers follow it through edits. A test builds a list, edits
 * one of its versions, then either compares the resulting segments or walks them with a reader
 * that hands out runs of frames. Lists and the readers made from them work on shared state, so an
 * edit to the list is seen by readers created earlier. Positions and lengths are in frames, while
 * temporary-file offsets are in bytes.
 */
#include "Vodove/EditList.h"

#include <gtest/gtest.h>

#include <memory>

#include "TsBase/Util/CriticalSection.h"

namespace {

using Vodove::EditList;
using Vodove::EditListReader;
using Seg = EditList::Segment;

constexpr uint32_t kChannels = 2;
// Turns frames into temporary-file bytes: two channels of 4 bytes make 8, so frame 100 begins at
// byte 800.
constexpr uint64_t kFrameBytes = kChannels * 4;

struct EditListFixture : ::testing::Test {
  // Lists receive the address of this lock, so it belongs to the fixture, which outlasts the lists
  // and readers local to a test body.
  Atomic::CriticalSection lock{String("Vodove Clip test")};
  std::unique_ptr<EditList> MakeList(uint64_t length) {
    return std::unique_ptr<EditList>(new EditList(&lock, kChannels, length, 16, false, 44100.0f));
  }
  static void ExpectSegments(const EditList& list, unsigned version, const std::vector<Seg>& want) {
    const EditList::Version v = list.getVersion(version);
    // A size mismatch leaves the helper here, before the loop could index past the shorter vector.
    ASSERT_EQ(v.segments.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "segment " << i);
      EXPECT_EQ(v.segments[i].start, want[i].start);
      EXPECT_EQ(v.segments[i].length, want[i].length);
      EXPECT_EQ(v.segments[i].kind, want[i].kind);
      // Silence has no data behind it, so its offset is left out of the comparison.
      if (want[i].kind != EditList::Silence) { EXPECT_EQ(v.segments[i].offset, want[i].offset); }
    }
  }
};

TEST_F(EditListFixture, EmptyClipHasNoSegmentsAndReadsNothing) {
  auto list = MakeList(0);
  EXPECT_TRUE(list->getVersion(0).segments.empty());
  std::unique_ptr<EditListReader> r(list->createReader(0));
  int32_t kind = -1;
  uint64_t source = 0, offset = 0;
  EXPECT_EQ(r->next(100, kind, source, offset), 0u);
}

// Edits of a 1000-frame source clip.
TEST_F(EditListFixture, ReplaceRangeCases) {
  struct Case {
    const char* name;
    // In order: first frame, frames removed, byte offset of the new audio, frames put in. {100,
    // 100, 4096, 50} on 1000 frames gives 1000 - 100 + 50 = 950.
    EditList::Edit edit;
    bool silence;
    uint64_t length;
    std::vector<Seg> segments;
  };
  const std::vector<Case> cases = {
      {"append at the end", {1000, 0, 0, 50}, false, 1050,
       {{0, 1000, EditList::Source, 0}, {1000, 50, EditList::TempFile, 0}}},
      {"reaching beyond the end changes nothing", {990, 20, 0, 5}, false, 1000, {{0, 1000, EditList::Source, 0}}},
      {"starting beyond the end changes nothing", {1001, 0, 0, 5}, false, 1000, {{0, 1000, EditList::Source, 0}}},
      {"replace [100, 200) by 50 frames shifts the rest by -50", {100, 100, 4096, 50}, false, 950,
       {{0, 100, EditList::Source, 0}, {100, 50, EditList::TempFile, 4096}, {150, 800, EditList::Source, 200}}},
      {"insert 30 frames of silence at 500", {500, 0, 0, 30}, true, 1030,
       {{0, 500, EditList::Source, 0}, {500, 30, EditList::Silence, 0}, {530, 500, EditList::Source, 500}}},
      {"remove [0, 10)", {0, 10, 0, 0}, false, 990, {{0, 990, EditList::Source, 10}}},
      {"replace everything", {0, 1000, 64, 10}, false, 10, {{0, 10, EditList::TempFile, 64}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = MakeList(1000);
    list->replaceRange(0, c.edit, c.silence);
    EXPECT_EQ(list->getLength(0), c.length);
    ExpectSegments(*list, 0, c.segments);
    EXPECT_TRUE(EditList::isContiguous(list->getVersion(0).segments));
  }
}

TEST_F(EditListFixture, ContiguousAppendsMergeButSilenceNeverDoes) {
  auto list = MakeList(0);
  list->replaceRange(0, {0, 0, 0, 100}, false);
  // The first 100 frames end at byte 800, which is exactly this edit's offset, so the two appends
  // become one segment of 200 frames.
  list->replaceRange(0, {100, 0, 100 * kFrameBytes, 100}, false);
  ExpectSegments(*list, 0, {{0, 200, EditList::TempFile, 0}});
  // Not contiguous in the file: a new segment.
  list->replaceRange(0, {200, 0, 300 * kFrameBytes, 10}, false);
  // Silence after a temporary-file segment whose end matches the offset.
  list->replaceRange(0, {210, 0, 310 * kFrameBytes, 10}, true);
  ExpectSegments(*list, 0,
                 {{0, 200, EditList::TempFile, 0}, {200, 10, EditList::TempFile, 300 * kFrameBytes},
                  {210, 10, EditList::Silence, 0}});
  EXPECT_EQ(list->getLength(0), 220u);
}

TEST_F(EditListFixture, ReaderWalksSegmentsWithSourceFramesAndFileOffsets) {
  auto list = MakeList(1000);
  list->replaceRange(0, {100, 100, 4096, 50}, false);
  std::unique_ptr<EditListReader> r(list->createReader(0));
  // Frame 90 lies in the first segment, which ends at 100. A read stops at a segment boundary even
  // when more is asked for, so a caller has to loop.
  r->seek(90);
  int32_t kind = -1;
  uint64_t source = 0, offset = 0;
  EXPECT_EQ(r->next(1000, kind, source, offset), 10u);  // rest of the first segment
  EXPECT_EQ(kind, EditList::Source);
  EXPECT_EQ(source, 90u);
  EXPECT_EQ(r->next(20, kind, source, offset), 20u);  // inside the temp segment
  EXPECT_EQ(kind, EditList::TempFile);
  EXPECT_EQ(offset, 4096u);
  // The 20 frames just read leave 30 of the segment's 50, and the offset moves on by 20 * 8 = 160
  // bytes to 4256.
  EXPECT_EQ(r->next(1000, kind, source, offset), 30u);
  EXPECT_EQ(offset, 4096u + 20 * kFrameBytes);
  EXPECT_EQ(r->next(5, kind, source, offset), 5u);
  EXPECT_EQ(kind, EditList::Source);
  EXPECT_EQ(source, 200u);  // [150, 950) comes from source frame 200 on
  // The edited list is 950 frames long, so 949 is its last frame.
  r->seek(949);
  EXPECT_EQ(r->next(10, kind, source, offset), 1u);
  EXPECT_EQ(r->next(10, kind, source, offset), 0u);  // past the last segment
}

TEST_F(EditListFixture, ReadersFindTheirSegmentAgainAfterAnEdit) {
  auto list = MakeList(1000);
  std::unique_ptr<EditListReader> inside(list->createReader(0));
  std::unique_ptr<EditListReader> late(list->createReader(0));
  inside->seek(150);
  late->seek(900);
  // Both readers were placed before this edit. It splits the single segment in three, so frame 150
  // now falls in segment 1 instead of 0.
  list->replaceRange(0, {100, 100, 0, 100}, false);
  ASSERT_TRUE(inside->getSegmentIndex().valid());
  EXPECT_EQ(inside->getSegmentIndex().get(), 1u);
  int32_t kind = -1;
  uint64_t source = 0, offset = 0;
  EXPECT_EQ(inside->next(10, kind, source, offset), 10u);
  EXPECT_EQ(kind, EditList::TempFile);
  // Frame 150 is 50 frames into the new segment, hence byte 400.
  EXPECT_EQ(offset, 50 * kFrameBytes);
  // Removing [500, 1000) leaves the reader at 900 past the new end.
  list->replaceRange(0, {500, 500, 0, 0}, false);
  EXPECT_FALSE(late->getSegmentIndex().valid());
  EXPECT_EQ(late->next(10, kind, source, offset), 0u);
}

TEST_F(EditListFixture, VersionsCopySelectAndRebase) {
  auto list = MakeList(1000);
  // The target comes first, the origin second. Copying to index 3 of a one-version list also
  // creates versions 1 and 2.
  list->copyVersion(3, 0);
  ASSERT_EQ(list->getNumVersions(), 4u);
  EXPECT_EQ(list->getLength(1), 0u);  // intermediate empty versions
  EXPECT_EQ(list->getSampleRate(2), 0.0f);
  EXPECT_EQ(list->getLength(3), 1000u);
  // Appending to the copy must leave version 0 at 1000 frames.
  list->replaceRange(3, {1000, 0, 0, 10}, false);
  EXPECT_EQ(list->getLength(0), 1000u);

  std::unique_ptr<EditListReader> r(list->createReader(0));
  r->setVersion(checked_value<unsigned>(4));  // == count: version 0, not the last
  EXPECT_EQ(r->getVersionIndex(), 0u);
  // An invalid value selects the last version, unlike an index that is too large, which falls back
  // to version 0.
  r->setVersion(checked_value<unsigned>());
  EXPECT_EQ(r->getVersionIndex(), 3u);
  r->setVersion(checked_value<unsigned>(1));
  // Version 1 is empty, so the reader has no segment to stand in.
  EXPECT_FALSE(r->getSegmentIndex().valid());

  std::unique_ptr<EditListReader> copy(r->clone());
  EXPECT_EQ(copy->getVersionIndex(), 1u);

  // The source segment turns into a temporary-file segment at byte 1000, while the appended one
  // stays at byte 0. The two do not adjoin in the file and remain separate.
  list->rebaseToTempFile(checked_value<uint64_t>(1000), checked_value<uint64_t>(0));
  ExpectSegments(*list, 3, {{0, 1000, EditList::TempFile, 1000}, {1000, 10, EditList::TempFile, 0}});
}

TEST_F(EditListFixture, AssignVersionsMovesReaders) {
  auto list = MakeList(1000);
  std::unique_ptr<EditListReader> r(list->createReader(0));
  r->seek(500);
  EditList::Version a;
  a.length = 10;
  a.segments.push_back({0, 10, EditList::TempFile, 0});
  EditList::Version b = a;
  b.length = 20;
  b.segments[0].length = 20;
  // Replaces the whole set of versions. The reader is moved to the given version and back to frame
  // 0, as its old position 500 lies beyond either new length.
  list->assignVersions({a, b}, checked_value<unsigned>(1));
  EXPECT_EQ(list->getNumVersions(), 2u);
  EXPECT_EQ(r->getVersionIndex(), 1u);
  EXPECT_EQ(r->getPosition(), 0u);
  // An empty set is ignored, so the list keeps its two versions.
  list->assignVersions({}, checked_value<unsigned>(0));
  EXPECT_EQ(list->getNumVersions(), 2u);
}

TEST_F(EditListFixture, ReaderOutlivingItsListIsHarmless) {
  auto list = MakeList(100);
  std::unique_ptr<EditListReader> r(list->createReader(0));
  // The reader is still alive here and must report no frames rather than use the destroyed list.
  list.reset();
  int32_t kind = 0;
  uint64_t s = 0, o = 0;
  EXPECT_EQ(r->next(10, kind, s, o), 0u);
}

}  // namespace
