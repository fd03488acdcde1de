/*
 * Checks the set of tracks: how it names new sessions, makes their folders, finds split-stereo
 * partners and closes tracks. Closing a track that has a clip takes two steps: the track lets go
 * of the clip at once, while its session folder waits until the engine confirms the removal. The
 * tests therefore look at the disk right after the request and again after pumping the engine
 * until no removal is pending. TMPDIR points to the fixture's scratch folder, so session folders
 * made by the set land there too.
 */
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/Dir.h"
#include "Vodove/Clip.h"
#include "app/clips/ClipController.h"
#include "app/clips/ClipSet.h"
#include "app/clips/SessionFolder.h"
#include "app/clips/TavroClipController.h"
#include "app/clips/tests/ClipsTestSupport.h"

namespace {

using Controller::ClipController;
using Controller::ClipSet;
using Controller::TavroClipSet;

class ClipSetTest : public ClipsTest::Fixture {
 protected:
  // A track of the set named by its (made) session folder, with or without
  // an engine clip.
  ClipSet::Track AddTrack(ClipSet& set, const std::string& folderName, bool withClip = false) {
    // create also accepts an existing folder, so two tracks of one test may share a name.
    auto folder = std::make_shared<Model::SessionFolder>(Folder(folderName + ".tssession"));
    EXPECT_TRUE(folder->create());
    ClipSet::Track track = set.createClipController(folder);
    // The clip decides how closing goes: with one the folder waits for the engine, without one it
    // is deleted at once.
    if (withClip) track->openEmptyClip(AddClip("", 2, 0));
    set.addClipController(track);
    return track;
  }
};

TEST_F(ClipSetTest, UntitledNamesTakeTheFirstFreeNumber) {
  struct Case {
    std::vector<std::string> taken;
    const char* want;
  };
  // A gap is filled before counting on: "Untitled" and "Untitled 3" leave 2 free, and "Untitled 2"
  // alone leaves the bare name free. Case matters, so "untitled" does not take "Untitled".
  const std::vector<Case> cases = {
      {{}, "Untitled"},
      {{"Untitled", "Untitled 3"}, "Untitled 2"},
      {{"Untitled 2"}, "Untitled"},
      {{"Untitled", "Untitled 2"}, "Untitled 3"},
      {{"untitled"}, "Untitled"},
  };
  for (const Case& c : cases) {
    TavroClipSet set(engine.get(), &master);
    for (const std::string& name : c.taken) {
      auto track = std::make_shared<ClipController>();
      // These folders have a path but are not made on disk, so the names taken here come from the
      // set's tracks.
      track->setSessionFolder(std::make_shared<Model::SessionFolder>(Folder(name + ".tssession")));
      set.addClipController(track);
    }
    EXPECT_EQ(set.getUntitledName(), String(c.want)) << c.taken.size();
  }
}

TEST_F(ClipSetTest, SessionFoldersAreNumberedInTheTemporaryFolder) {
  TavroClipSet set(engine.get(), &master);
  // Made directly on disk with no track in the set, so the number 2 below must come from finding
  // the entry there.
  ASSERT_EQ(::mkdir(Path("Untitled.tssession").c_str(), 0700), 0);
  // A value that is not set asks for the untitled name.
  const Util::FolderPath made = set.createSessionFolder(checked_value<String>());
  EXPECT_EQ(made, Folder("Untitled 2.tssession"));
  struct stat st;
  // lstat does not follow links, so the mode read is that of the entry itself.
  ASSERT_EQ(::lstat(Path("Untitled 2.tssession").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(set.createSessionFolder(String("n")), Folder("n.tssession"));
  // The call before has already made "n.tssession", so the same name now gets a number.
  EXPECT_EQ(set.createSessionFolder(String("n")), Folder("n 2.tssession"));
}

TEST_F(ClipSetTest, SplitStereoPairsAreFoundByNameAndFormat) {
  TavroClipSet set(engine.get(), &master);
  ASSERT_TRUE(Wav("song.L.wav", 1, 500));
  ASSERT_TRUE(Wav("song.R.wav", 1, 500));
  ASSERT_TRUE(Wav("take.1.wav", 1, 500));
  ASSERT_TRUE(Wav("take.2.wav", 1, 500));
  // The two suffixes differ in case and still make a pair.
  ASSERT_TRUE(Wav("low.l.wav", 1, 500));
  ASSERT_TRUE(Wav("low.R.wav", 1, 500));
  // Here the channel letter is itself the extension, with nothing after it.
  ASSERT_TRUE(Wav("bare.L", 1, 500));
  ASSERT_TRUE(Wav("bare.R", 1, 500));
  // The next three pairs match by name but differ in one property each: the channel count, the
  // length by a single frame, and the sample rate.
  ASSERT_TRUE(Wav("wide.L.wav", 1, 500));
  ASSERT_TRUE(Wav("wide.R.wav", 2, 500));
  ASSERT_TRUE(Wav("long.L.wav", 1, 500));
  ASSERT_TRUE(Wav("long.R.wav", 1, 501));
  ASSERT_TRUE(Wav("rate.L.wav", 1, 500, 44100));
  ASSERT_TRUE(Wav("rate.R.wav", 1, 500, 48000));
  ASSERT_TRUE(Wav("alone.L.wav", 1, 500));
  ASSERT_TRUE(Wav("plain.wav", 1, 500));
  // Not a WAV at all, though its name fits; the readable right file is the one asked about.
  DecodeTest::WriteBytes(Path("junk.L.wav"), std::vector<uint8_t>(64, 7));
  ASSERT_TRUE(Wav("junk.R.wav", 1, 500));

  struct Case {
    const char* asked;
    const char* left;   // null: no pair
    const char* right;
  };
  // Pairs are asked from the left and from the right, and both must come out left first.
  const std::vector<Case> cases = {
      {"song.L.wav", "song.L.wav", "song.R.wav"}, {"song.R.wav", "song.L.wav", "song.R.wav"},
      {"take.1.wav", "take.1.wav", "take.2.wav"}, {"take.2.wav", "take.1.wav", "take.2.wav"},
      {"low.l.wav", "low.l.wav", "low.R.wav"},    {"bare.R", "bare.L", "bare.R"},
      {"wide.L.wav", nullptr, nullptr},           {"long.L.wav", nullptr, nullptr},
      {"rate.R.wav", nullptr, nullptr},           {"alone.L.wav", nullptr, nullptr},
      {"plain.wav", nullptr, nullptr},            {"junk.R.wav", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Both arguments are written on success: asking with "song.R.wav" changes path to "song.L.wav"
    // and puts the right file in partner.
    Util::FilePath path = File(c.asked);
    // A marker value: if no pair is found it must still be here, and path must still be the file
    // asked about.
    Util::FilePath partner = File("untouched");
    const bool found = set.findSplitStereoPair(path, partner);
    EXPECT_EQ(found, c.left != nullptr) << c.asked;
    EXPECT_EQ(path, File(c.left ? c.left : c.asked)) << c.asked;
    EXPECT_EQ(partner, File(c.right ? c.right : "untouched")) << c.asked;
  }
}

TEST_F(ClipSetTest, ClosingAllSignalsEachRemovalAndTheEndOnce) {
  TavroClipSet set(engine.get(), &master);
  std::vector<std::string> log;
  set.removedSignal.connect([&log](ClipSet::Track) { log.push_back("removed"); });
  set.changedSignal.connect([&log] { log.push_back("changed"); });
  set.allClosedSignal.connect([&log] { log.push_back("all"); });
  // Closing an empty set still announces the end, so a caller waiting for that signal is not left
  // hanging.
  set.closeAll();
  EXPECT_EQ(log, (std::vector<std::string>{"all"}));

  log.clear();
  AddTrack(set, "a", true);
  AddTrack(set, "b", false);
  AddTrack(set, "c", true);
  // Drops whatever adding the tracks logged, leaving the signals of the closing alone.
  log.clear();
  set.closeAll();
  // The track without a clip signals just like the others, and the end comes after the last
  // removal.
  EXPECT_EQ(log, (std::vector<std::string>{"removed", "changed", "removed", "changed", "removed", "changed", "all"}));
  EXPECT_TRUE(set.getClipControllers().empty());
}

TEST_F(ClipSetTest, ClosingAllButOneKeepsThatOneAndANullKeepsAll) {
  TavroClipSet set(engine.get(), &master);
  ClipSet::Track a = AddTrack(set, "a", true);
  AddTrack(set, "b", true);
  set.closeAllExcept(nullptr);
  EXPECT_EQ(set.getClipControllers().size(), 2u);
  set.closeAllExcept(a);
  EXPECT_EQ(set.getClipControllers(), (std::set<ClipSet::Track>{a}));
}

// A closed track with a clip waits for the engine; its folder goes with the
// engine's confirmation unless it is kept. Without a clip it goes at once.
TEST_F(ClipSetTest, SessionFoldersGoWhenTheEngineHasRemovedTheClip) {
  TavroClipSet set(engine.get(), &master);
  ClipSet::Track plain = AddTrack(set, "plain", true);
  ClipSet::Track kept = AddTrack(set, "kept", true);
  ClipSet::Track bare = AddTrack(set, "bare", false);
  // Set before the close request, so that the flag already holds when the engine confirms.
  kept->setKeepsSessionFolder(true);
  int closed = 0;
  plain->closedSignal.connect([&closed] { ++closed; });

  plain->requestClose();
  EXPECT_EQ(closed, 1);
  // The track has let go of its clip although the engine's confirmation is still pending.
  EXPECT_EQ(plain->getClip(), nullptr);
  EXPECT_EQ(set.getPendingRemovalCount(), 1u);
  EXPECT_TRUE(ClipsTest::Exists(Path("plain.tssession"))) << "the engine may still read inside it";
  kept->requestClose();
  bare->requestClose();
  EXPECT_FALSE(ClipsTest::Exists(Path("bare.tssession")));
  // These are plain and kept: a kept folder still waits for the engine, while bare had no clip to
  // wait for.
  EXPECT_EQ(set.getPendingRemovalCount(), 2u);

  // Each round polls the engine and its pipes, which is how the confirmation arrives.
  ASSERT_TRUE(PumpUntil([&] { return set.getPendingRemovalCount() == 0; }));
  EXPECT_FALSE(ClipsTest::Exists(Path("plain.tssession")));
  EXPECT_TRUE(ClipsTest::Exists(Path("kept.tssession")));
  set.onClipRemoved(123456);  // not pending: ignored
  EXPECT_EQ(set.getPendingRemovalCount(), 0u);
}

// A track asked twice to close (a second click, closeAll after a close) is
// closed once: the second request must neither delete the folder the
// engine still reads from or the track keeps, nor announce the end again.
TEST_F(ClipSetTest, ASecondCloseRequestChangesNothing) {
  // Run for both settings, since a repeated request could do harm in either: deleting a folder too
  // early or deleting one that is to stay.
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    TavroClipSet set(engine.get(), &master);
    const std::string name = keep ? "twice-kept" : "twice";
    ClipSet::Track track = AddTrack(set, name, true);
    track->setKeepsSessionFolder(keep);
    int all = 0;
    set.allClosedSignal.connect([&all] { ++all; });
    track->requestClose();
    track->requestClose();
    set.closeAll();
    EXPECT_EQ(all, 2) << "once for the close, once for closeAll of an empty set";
    EXPECT_TRUE(ClipsTest::Exists(Path(name + ".tssession"))) << "the engine may still read inside it";
    // Still 1, so the repeated request did not queue the clip a second time.
    EXPECT_EQ(set.getPendingRemovalCount(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return set.getPendingRemovalCount() == 0; }));
    EXPECT_EQ(ClipsTest::Exists(Path(name + ".tssession")), keep);
  }
}

// A failed opening leaves its track outside the set; a late close request
// for it must not delete the folder a newer track of that name now uses.
TEST_F(ClipSetTest, ACloseRequestForATrackOutsideTheSetIsIgnored) {
  TavroClipSet set(engine.get(), &master);
  ClipSet::Track stale = AddTrack(set, "n", false);
  // Takes the track out of the set without a close request; its folder stays on disk for the next
  // track.
  set.removeClipController(stale);
  ClipSet::Track fresh = AddTrack(set, "n", true);
  stale->requestClose();
  // remove empties and deletes the data folder first, so looking at Data would also reveal a
  // removal that stopped halfway.
  EXPECT_TRUE(ClipsTest::Exists(Path("n.tssession/Data")));
  EXPECT_EQ(set.getClipControllers(), (std::set<ClipSet::Track>{fresh}));
}

TEST_F(ClipSetTest, DestroyingTheSetFinishesPendingRemovals) {
  std::weak_ptr<ClipController> weak;
  {
    TavroClipSet set(engine.get(), &master);
    ClipSet::Track track = AddTrack(set, "gone", true);
    weak = track;
    track->requestClose();
    // Drops the test's own reference, so that what keeps the track alive now is the pending
    // removal.
    track.reset();
    ASSERT_EQ(set.getPendingRemovalCount(), 1u);
    EXPECT_FALSE(weak.expired()) << "the pending removal holds the track";
  }
  // Nothing is pumped after the block: the set's destructor has to finish the removal by itself,
  // folder included.
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(ClipsTest::Exists(Path("gone.tssession")));
}

TEST_F(ClipSetTest, AFailedRecoveryKeepsTheFolderUnderANewName) {
  TavroClipSet set(engine.get(), &master);
  auto recovering = std::make_shared<Model::SessionFolder>(Folder("r.tssession"));
  ASSERT_TRUE(recovering->create());
  // The marker lies inside the data folder, so it shows below that the contents moved along with
  // the name.
  ASSERT_TRUE(recovering->setRecovering(true));
  set.markRecoveryFailed(recovering);
  EXPECT_FALSE(ClipsTest::Exists(Path("r.tssession")));
  // The suffix follows the extension, so the name no longer ends in ".tssession"; the marker is
  // still inside.
  EXPECT_TRUE(ClipsTest::Exists(Path("r.tssession-recoveryfailed/Data/Recovering")));
}

}  // namespace
