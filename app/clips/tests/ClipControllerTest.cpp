/*
 * Checks the life of a single track, from a fresh record through opening, activating and getting
 * ready to closing and removing its folder. Clips come from the fixture's engine, which has no
 * device, and the source files are small WAVs in its scratch folder. Signal handlers count calls
 * or record what the track still holds at that moment, which pins the order of steps inside the
 * track as well as the end result.
 */
#include <memory>
#include <vector>

#include "Vodove/Clip.h"
#include "app/clips/ClipController.h"
#include "app/clips/SessionFolder.h"
#include "app/clips/TavroClipController.h"
#include "app/clips/tests/ClipsTestSupport.h"

namespace {

using Controller::ClipController;
using Controller::SourceFiles;
using Controller::TavroClipController;
using Info = TavroClipController::TavroClipInfo;

class ClipControllerTest : public ClipsTest::Fixture {
 protected:
  // Just builds the path, so the file need not exist; kind 1 has to be set by hand because adding
  // to the list does not change it.
  SourceFiles One(const std::string& name) {
    SourceFiles files;
    files.files.push_back(File(name));
    files.kind = 1;
    return files;
  }
};

// Uses plain TEST without the fixture: a track can be made and queried with no engine running.
TEST(TavroClipInfo, AFreshRecordHasEveryRangeUnsetAndThePlayHeadAtZero) {
  TavroClipController track{Info()};
  const Info& info = track.clipInfo;
  // The ranges start at 1 and end at 0, and isSet needs an end not below the start.
  EXPECT_FALSE(info.selection.isSet());
  EXPECT_FALSE(info.croppedSamples.isSet());
  EXPECT_FALSE(info.amplitudeRange.isSet());
  EXPECT_FALSE(info.timeRange.isSet());
  EXPECT_EQ(info.playHeadPos, checked_value<uint64_t>(uint64_t(0)));
  EXPECT_EQ(info.selectedModule, checked_value<unsigned>(0u));
  EXPECT_FALSE(info.clipTrackNumber.valid());
  EXPECT_FALSE(info.originalFilePath.valid());
  EXPECT_TRUE(info.uiState.isNull());
  EXPECT_FALSE(track.resamplePending);
  EXPECT_FALSE(track.isActive());
  EXPECT_FALSE(track.isReady());
  EXPECT_TRUE(track.getFirstSourceFile().IsEmpty());
  EXPECT_TRUE(track.getOriginalFilePath().IsEmpty());
  EXPECT_FALSE(track.getSampleRate().valid());
  EXPECT_FALSE(track.getLengthInSamples().valid());
  EXPECT_EQ(track.getChannelCount(), 0u);
  ASSERT_TRUE(track.getSessionFolder()) << "every track starts with a placeholder folder";
  EXPECT_TRUE(track.getSessionFolder()->getPath().IsEmpty());
}

TEST_F(ClipControllerTest, TheActiveFlagChangesOnlyWithAClipAndSignalsOnlyRealChanges) {
  ASSERT_TRUE(Wav("a.wav", 2, 100));
  ClipController track;
  int changes = 0;
  track.activeChangedSignal.connect([&changes] { ++changes; });
  // Tried before a clip is there, so that a flag stored early would show up after open below.
  track.setActive(true);
  EXPECT_FALSE(track.isActive());
  EXPECT_EQ(changes, 0) << "no clip, nothing to activate";

  std::shared_ptr<Vodove::Clip> clip = AddClip("a.wav");
  ASSERT_TRUE(clip);
  track.open(clip, One("a.wav"), Util::FilePath());
  EXPECT_FALSE(track.isActive());
  track.setActive(true);
  EXPECT_TRUE(track.isActive());
  EXPECT_EQ(changes, 1);
  // The same value again must leave the count at 1; a handler may rely on a signal meaning a real
  // change.
  track.setActive(true);
  EXPECT_EQ(changes, 1);
  track.setActive(false);
  EXPECT_FALSE(track.isActive());
  EXPECT_EQ(changes, 2);
}

TEST_F(ClipControllerTest, OpenTakesANewClipOnlyAndCloseSignalsBeforeClearing) {
  ASSERT_TRUE(Wav("a.wav", 2, 100));
  ASSERT_TRUE(Wav("b.wav", 1, 50));
  ClipController track;
  std::shared_ptr<Vodove::Clip> clip = AddClip("a.wav");
  ASSERT_TRUE(clip);
  // The sources and path given here are valid, so the checks below show that the null clip alone
  // stops the whole call.
  track.open(nullptr, One("a.wav"), File("x.wav"));
  EXPECT_EQ(track.getClip(), nullptr);
  EXPECT_TRUE(track.getSourceFiles().files.empty()) << "a null clip is ignored whole";

  EXPECT_FALSE(track.getEditListIndex().valid());
  track.open(clip, One("a.wav"), File("decoded.wav"));
  EXPECT_EQ(track.getEditListIndex(), checked_value<unsigned>(0u));
  track.setActive(true);
  // The same clip comes with b.wav as its source, so a call that overwrote the sources would be
  // seen in the next check.
  track.open(clip, One("b.wav"), Util::FilePath());
  EXPECT_EQ(track.getSourceFiles().files.front(), File("a.wav")) << "the held clip again changes nothing";
  EXPECT_TRUE(track.isActive());
  // Ready, the keep flag and the group are set now to show further down that close leaves them
  // alone.
  track.markReady();
  track.setKeepsSessionFolder(true);
  track.clipGroup = 3u;

  // Starts as null, so the comparison after close fails if the handler runs once the clip is
  // already gone, or not at all.
  Vodove::Clip* seenClip = nullptr;
  Util::FilePath seenPath;
  int closed = 0;
  track.closedSignal.connect([&] {
    ++closed;
    seenClip = track.getClip();
    seenPath = track.getFilePath();
  });
  track.close();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(seenClip, clip.get());
  EXPECT_EQ(seenPath, File("decoded.wav"));
  EXPECT_EQ(track.getClip(), nullptr);
  EXPECT_TRUE(track.getSourceFiles().files.empty());
  EXPECT_EQ(track.getSourceFiles().kind, 0u);
  EXPECT_TRUE(track.getFilePath().IsEmpty());
  EXPECT_FALSE(track.isActive());
  EXPECT_FALSE(track.getSampleRate().valid());
  EXPECT_FALSE(track.getEditListIndex().valid());
  EXPECT_TRUE(track.isReady()) << "ready is never cleared";
  EXPECT_TRUE(track.keepsSessionFolder());
  EXPECT_EQ(track.clipGroup, checked_value<unsigned>(3u));
  track.close();
  EXPECT_EQ(closed, 1) << "closing without a clip does nothing";
}

TEST_F(ClipControllerTest, AnEmptyClipIsAdoptedOnlyWhenItHasNoFile) {
  ASSERT_TRUE(Wav("a.wav", 2, 100));
  ClipController fileTrack, emptyTrack;
  std::shared_ptr<Vodove::Clip> fileClip = AddClip("a.wav");
  // The empty name makes the fixture ask for a new clip without a file, here with 2 channels and
  // length 0.
  std::shared_ptr<Vodove::Clip> emptyClip = AddClip("", 2, 0);
  ASSERT_TRUE(fileClip);
  ASSERT_TRUE(emptyClip);
  // Refused because the clip reads a file; the track stays without a clip.
  fileTrack.openEmptyClip(fileClip);
  EXPECT_EQ(fileTrack.getClip(), nullptr);
  emptyTrack.openEmptyClip(emptyClip);
  EXPECT_EQ(emptyTrack.getClip(), emptyClip.get());
  EXPECT_EQ(emptyTrack.getSourceFiles().kind, 0u);
  // The rate comes from the clip itself: AddClip asks for 48000 when no file is named.
  EXPECT_EQ(emptyTrack.getSampleRate().value_or(0), 48000.0f);
}

// The crop is kept when it lies inside the clip, else it becomes the whole
// clip; a clip without length leaves it unset.
TEST_F(ClipControllerTest, ReadyClampsTheCropToTheClip) {
  ASSERT_TRUE(Wav("k.wav", 1, 1000));
  struct Case {
    uint64_t start, end;
    uint64_t wantStart, wantEnd;
  };
  // The clip has 1000 samples, so 999 is the last valid end. {0, 0} and {999, 999} are crops of
  // one sample and stay; {1, 0} is the unset default and {500, 20} is reversed, and both become
  // {0, 999}.
  const std::vector<Case> cases = {
      {10, 999, 10, 999}, {10, 1000, 0, 999}, {1, 0, 0, 999}, {0, 0, 0, 0}, {500, 20, 0, 999}, {999, 999, 999, 999},
  };
  for (const Case& c : cases) {
    TavroClipController track{Info()};
    // Set before markReady, since the ready signal is what runs the check.
    track.clipInfo.croppedSamples = {c.start, c.end};
    std::shared_ptr<Vodove::Clip> clip = AddClip("k.wav");
    ASSERT_TRUE(clip);
    track.open(clip, One("k.wav"), Util::FilePath());
    track.markReady();
    EXPECT_EQ(track.clipInfo.croppedSamples.start, c.wantStart) << c.start << "," << c.end;
    EXPECT_EQ(track.clipInfo.croppedSamples.end, c.wantEnd) << c.start << "," << c.end;
  }

  TavroClipController noClip{Info()};
  // {0, 10} counts as set, so finding it unset with start 1 proves that it was put back to the
  // default.
  noClip.clipInfo.croppedSamples = {0, 10};
  noClip.markReady();
  EXPECT_FALSE(noClip.clipInfo.croppedSamples.isSet());
  EXPECT_EQ(noClip.clipInfo.croppedSamples.start, 1u);

  // This track has a clip, but of length 0, which takes the same way out as a missing length.
  TavroClipController empty{Info()};
  empty.clipInfo.croppedSamples = {0, 10};
  std::shared_ptr<Vodove::Clip> emptyClip = AddClip("", 2, 0);
  ASSERT_TRUE(emptyClip);
  empty.openEmptyClip(emptyClip);
  empty.markReady();
  EXPECT_FALSE(empty.clipInfo.croppedSamples.isSet());
}

TEST_F(ClipControllerTest, TheNameComesFromTheSourceFilesElseFromTheSessionFolder) {
  ClipController track;
  // The folder is never made on disk: the name is taken from its path.
  track.setSessionFolder(std::make_shared<Model::SessionFolder>(Folder("Untitled 2.tssession")));
  EXPECT_EQ(track.getDisplayName(), String("Untitled 2"));

  SourceFiles pair;
  // The left file comes first by convention, and getFirstSourceFile returns that one.
  pair.files = {File("take.L.wav"), File("take.R.wav")};
  pair.kind = 2;
  track.setSourceFiles(pair, Util::FilePath());
  EXPECT_EQ(track.getDisplayName(), String("take.L.wav / take.R.wav"));

  TavroClipController tavro{Info()};
  tavro.setSourceFiles(pair, Util::FilePath());
  EXPECT_EQ(tavro.getFirstSourceFile(), File("take.L.wav"));
  // The setter returns the stored path, so this checks what was kept and not merely what was
  // passed.
  EXPECT_EQ(tavro.setOriginalFilePath(File("orig.wav")), File("orig.wav"));
  EXPECT_TRUE(tavro.clipInfo.originalFilePath.valid());
}

TEST_F(ClipControllerTest, RemovingTheSessionFolderReportsTheFoldersOwnResult) {
  ClipController placeholder;
  EXPECT_FALSE(placeholder.removeSessionFolder()) << "an empty path cannot be removed";

  ClipController track;
  auto folder = std::make_shared<Model::SessionFolder>(Folder("t.tssession"));
  // Made on disk first, with its data folder, so that the removal has real entries to delete.
  ASSERT_TRUE(folder->create());
  track.setSessionFolder(folder);
  EXPECT_TRUE(track.removeSessionFolder());
  EXPECT_FALSE(ClipsTest::Exists(Path("t.tssession")));
}

}  // namespace
