/*
 * Checks on a real file system how session folders are made, reopened, marked for recovery and
 * removed, then checks the private-folder functions and the names derived from source files. The
 * path under test runs from createUniqueFolder, which picks a free name and makes the folder,
 * through create, which adds its Data folder, and setRecovering, which puts a marker in there, to
 * remove, which takes it all away. Links, plain files and missing parents are set in the way on
 * purpose. Return values are checked together with what is on disk, because a refusal must also
 * leave a link's target untouched.
 */
#include "app/clips/SessionFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "TsBase/Util/File.h"
#include "TsBase/Util/tests/ScratchFolder.h"
#include "app/clips/SourceFiles.h"

namespace {

using Model::SessionFolder;
using ScratchTest::ScratchFolder;

Util::FolderPath folderAt(const std::string& path) { return Util::FolderPath(String(path)); }

mode_t modeOf(const std::string& path) {
  struct stat st;
  // lstat reports on a link itself, not on its target. The mask drops the file type and keeps the
  // permission bits, so a folder's 040700 becomes 0700. A missing entry gives 0, which can't pass
  // a comparison with 0700.
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Session folders go in $TMPDIR: each test points it at its own scratch folder.
struct SessionFolderTest : ::testing::Test {
  // GoogleTest builds a new fixture object for each TEST_F, so a name such as "n" is unused again
  // at the start of every test.
  ScratchFolder scratch;
  SessionFolderTest() { scratch.SetEnv("TMPDIR", scratch.Root().c_str()); }
};

// The first folder gets the bare name and numbering starts at 2, after a space and before the
// extension. The call makes the folder as well as choosing its path, which is why the second call
// finds "n" taken.
TEST_F(SessionFolderTest, SameNamedTracksGetTheNameThenTheNameWithTwoInTheTemporaryFolder) {
  const Util::FolderPath first = SessionFolder::createUniqueFolder("n");
  const Util::FolderPath second = SessionFolder::createUniqueFolder("n");
  EXPECT_EQ(first, folderAt(scratch("n.tssession")));
  EXPECT_EQ(second, folderAt(scratch("n 2.tssession")));
  for (const char* name : {"n.tssession", "n 2.tssession"}) {
    EXPECT_TRUE(ScratchFolder::IsFolder(scratch(name))) << name;
    EXPECT_EQ(modeOf(scratch(name)), 0700u) << name << ": only its owner may look inside";
  }
  // The name is read back from the path: the extension goes, but the number stays as part of the
  // name.
  EXPECT_EQ(SessionFolder(second).getName(), String("n 2"));
}

// A name too long for one entry with its number and extension is cut at a
// character's end, and the extension follows the cut name.
TEST_F(SessionFolderTest, ALongNameIsCutAtACharactersEndBeforeItsExtension) {
  std::string name, cut;
  // Each character is two bytes in UTF-8, so the wanted name has 400 bytes. The expected cut keeps
  // 119 characters, or 238 bytes; with the ten bytes of ".tssession" that makes 248, below the
  // usual limit of 255 bytes for one entry. A cut after an odd number of bytes would leave half a
  // character.
  for (int i = 0; i < 200; ++i) name += "\xC3\xA9";
  for (int i = 0; i < 119; ++i) cut += "\xC3\xA9";
  const Util::FolderPath made = SessionFolder::createUniqueFolder(String(name));
  EXPECT_EQ(made, folderAt(scratch(cut + ".tssession")));
  EXPECT_TRUE(ScratchFolder::IsFolder(scratch(cut + ".tssession")));
  // System calls stop at a NUL, so one left in the path would not show on disk; the whole string
  // is searched for it instead.
  EXPECT_EQ(std::string::npos, made.GetPathString().StdString().find('\0'));
}

TEST_F(SessionFolderTest, AnEntryInTheWayIsNeverReusedOrFollowed) {
  // A link planted under the wanted name points at someone else's folder.
  const std::string victim = scratch.MakeFolder("victim");
  // The link leads to a real folder, so a check that followed links would take "n.tssession" for a
  // usable session folder. With the link on the first name and a file on the second, "n 3" is the
  // first free one.
  ASSERT_EQ(::symlink(victim.c_str(), scratch("n.tssession").c_str()), 0);
  scratch.Put("n 2.tssession", "a file");
  const Util::FolderPath made = SessionFolder::createUniqueFolder("n");
  EXPECT_EQ(made, folderAt(scratch("n 3.tssession")));
  SessionFolder planted(folderAt(scratch("n.tssession")));
  EXPECT_FALSE(planted.create()) << "a link in the folder's place is refused";
  // The return value alone doesn't prove the refusal: a Data folder inside the victim would show
  // that create had gone through the link first.
  EXPECT_FALSE(ScratchFolder::Exists(victim + "/Data"));
  EXPECT_FALSE(SessionFolder(folderAt(scratch("n 2.tssession"))).create()) << "a file in the folder's place";
}

TEST_F(SessionFolderTest, RemovingNeverDeletesThroughALink) {
  const std::string victim = scratch.MakeFolder("victim");
  scratch.Put("victim/keep.txt", "precious");
  ASSERT_EQ(::symlink(victim.c_str(), scratch("s.tssession").c_str()), 0);
  // When the session folder's own path is a link, remove fails outright, and the file behind the
  // link must survive.
  EXPECT_FALSE(SessionFolder(folderAt(scratch("s.tssession"))).remove());
  EXPECT_EQ(ScratchFolder::Slurp(victim + "/keep.txt"), "precious");

  // A link inside the data folder goes itself; what it points at stays.
  SessionFolder session(SessionFolder::createUniqueFolder("t"));
  ASSERT_TRUE(session.create());
  const std::string data = session.getDataFolder().GetPathString().StdString();
  ASSERT_EQ(::symlink(victim.c_str(), (data + "/link").c_str()), 0);
  // A check that follows links reports this one as absent. If remove skipped it, the data folder
  // would not be empty and could not be deleted.
  ASSERT_EQ(::symlink(scratch("gone").c_str(), (data + "/dangling").c_str()), 0);
  // Dot files must be listed too; one left behind would keep the session folder from being
  // deleted.
  scratch.Put("t.tssession/.hidden", "x");
  EXPECT_TRUE(session.remove());
  EXPECT_FALSE(ScratchFolder::Exists(scratch("t.tssession")));
  EXPECT_EQ(ScratchFolder::Slurp(victim + "/keep.txt"), "precious");
}

TEST_F(SessionFolderTest, CreateMakesTheDataFolderAndAcceptsWhatIsAlreadyThere) {
  SessionFolder session(SessionFolder::createUniqueFolder("song"));
  // createUniqueFolder has already made the outer folder, so exists must be judging by the Data
  // folder inside it.
  EXPECT_FALSE(session.exists()) << "no data folder yet";
  EXPECT_TRUE(session.create());
  EXPECT_TRUE(session.exists());
  EXPECT_EQ(modeOf(scratch("song.tssession/Data")), 0700u);
  // The state file lies beside the Data folder, not in it.
  EXPECT_EQ(session.getStateFilePath(), Util::FilePath(String(scratch("song.tssession/SessionState"))));
  EXPECT_EQ(session.getDataFolder(), folderAt(scratch("song.tssession/Data")));

  ::rmdir(scratch("song.tssession/Data").c_str());
  EXPECT_TRUE(session.create()) << "an existing folder is accepted";
  EXPECT_TRUE(session.exists()) << "and its missing data folder added";
}

TEST_F(SessionFolderTest, TheRecoveryMarkerIsAnEmptyFileInTheDataFolder) {
  SessionFolder session(SessionFolder::createUniqueFolder("song"));
  EXPECT_FALSE(session.isRecovering());
  // create has not been called here, so setRecovering has to make the Data folder itself before it
  // can place the marker.
  EXPECT_TRUE(session.setRecovering(true)) << "makes the missing data folder first";
  EXPECT_TRUE(session.isRecovering());
  EXPECT_EQ(session.getRecoveryMarkerPath(), Util::FilePath(String(scratch("song.tssession/Data/Recovering"))));
  EXPECT_EQ(ScratchFolder::Slurp(scratch("song.tssession/Data/Recovering")), "");
  // Setting and clearing can both be repeated: a marker already there, or already gone, counts as
  // success.
  EXPECT_TRUE(session.setRecovering(true)) << "twice is fine";
  EXPECT_TRUE(session.setRecovering(false));
  EXPECT_FALSE(session.isRecovering());
  EXPECT_FALSE(ScratchFolder::Exists(scratch("song.tssession/Data/Recovering")));
  EXPECT_TRUE(session.setRecovering(false)) << "no marker to delete";
}

TEST_F(SessionFolderTest, RemoveDeletesBothLevelsAndStopsAtWhatItCannotDelete) {
  SessionFolder session(SessionFolder::createUniqueFolder("song"));
  ASSERT_TRUE(session.create());
  ASSERT_TRUE(session.setRecovering(true));
  // One file at each level: the session folder can only go once its own files and the emptied Data
  // folder are gone.
  scratch.Put("song.tssession/SessionState", "state");
  scratch.Put("song.tssession/Data/clip.dat", "audio");
  EXPECT_TRUE(session.remove());
  EXPECT_FALSE(ScratchFolder::Exists(scratch("song.tssession")));
  EXPECT_TRUE(session.remove()) << "a folder already gone is removed";

  SessionFolder deep(SessionFolder::createUniqueFolder("deep"));
  ASSERT_TRUE(deep.create());
  // remove doesn't descend below Data. A sub-folder with something in it can't be deleted, so the
  // call reports failure and the inner file stays.
  scratch.MakeFolder("deep.tssession/Data/sub");
  scratch.Put("deep.tssession/Data/sub/inner", "x");
  EXPECT_FALSE(deep.remove()) << "one level only: a full sub-folder stops it";
  EXPECT_TRUE(ScratchFolder::Exists(scratch("deep.tssession/Data/sub/inner")));
}

TEST(SessionFolderEmpty, AnEmptyPathFailsAndAnswersEmptyPaths) {
  // With no path, every action has to fail and every derived path stay empty; otherwise "Data" or
  // "SessionState" could turn into a relative path in the working folder.
  SessionFolder none;
  EXPECT_FALSE(none.remove());
  EXPECT_FALSE(none.create());
  EXPECT_FALSE(none.exists());
  EXPECT_FALSE(none.isRecovering());
  EXPECT_FALSE(none.setRecovering(true));
  EXPECT_TRUE(none.getStateFilePath().IsEmpty());
  EXPECT_TRUE(none.getDataFolder().IsEmpty());
  EXPECT_EQ(SessionFolder::getExtension(), String("tssession"));
}

TEST(SessionFolderPlace, WithoutAnAbsoluteTmpdirTheFoldersGoInTmp) {
  ScratchFolder scratch;
  // The three values stand for unset, empty and relative. The cast gives the braced list a single
  // element type, which a bare nullptr beside string literals would prevent.
  for (const char* tmpdir : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    scratch.SetEnv("TMPDIR", tmpdir);
    // These folders land in the shared /tmp, so the process id keeps runs going on at the same
    // time apart.
    String name = String("tasks-place-%1").Arg(static_cast<int>(::getpid()));
    const Util::FolderPath made = SessionFolder::createUniqueFolder(name);
    EXPECT_EQ(made.GetParentFolder(), Util::FolderPath(String("/tmp"))) << (tmpdir ? tmpdir : "(unset)");
    EXPECT_TRUE(SessionFolder(made).remove());
  }
}

// CreatePrivateFolder has three outcomes: true for a folder it made, false for a fitting one
// already there, and a FileIO exception for anything else, including a link to a folder it would
// accept directly.
TEST(PrivateFolder, AFolderOfOurOwnIsAcceptedAndAnythingElseRefused) {
  ScratchFolder scratch;
  EXPECT_TRUE(Model::CreatePrivateFolder(folderAt(scratch("a"))));
  EXPECT_EQ(modeOf(scratch("a")), 0700u);
  EXPECT_FALSE(Model::CreatePrivateFolder(folderAt(scratch("a")))) << "already there";
  ASSERT_EQ(::symlink(scratch("a").c_str(), scratch("link").c_str()), 0);
  EXPECT_THROW(Model::CreatePrivateFolder(folderAt(scratch("link"))), Util::Exception::FileIO);
  scratch.Put("file", "x");
  EXPECT_THROW(Model::CreatePrivateFolder(folderAt(scratch("file"))), Util::Exception::FileIO);
  // Missing parents are not created; only the last part of the path is.
  EXPECT_THROW(Model::CreatePrivateFolder(folderAt(scratch("missing/below"))), Util::Exception::FileIO);

  String reason;
  EXPECT_EQ(Model::CreateUniquePrivateFolder(folderAt(scratch("Untitled Tavro Project")), 10),
            folderAt(scratch("Untitled Tavro Project")));
  EXPECT_EQ(Model::CreateUniquePrivateFolder(folderAt(scratch("Untitled Tavro Project")), 10),
            folderAt(scratch("Untitled Tavro Project 2")));
  // The limit counts the names tried, the bare one included. With a limit of 2, both the bare name
  // and "2" are taken by now, so the result is an empty path with a reason, not an exception.
  EXPECT_TRUE(Model::CreateUniquePrivateFolder(folderAt(scratch("Untitled Tavro Project")), 2, &reason).IsEmpty());
  EXPECT_FALSE(reason.IsEmpty());
  EXPECT_TRUE(Model::CreateUniquePrivateFolder(folderAt(scratch("missing/x")), 10, &reason).IsEmpty());
}

TEST(SourceFiles, DisplayAndBaseNames) {
  using Controller::SourceFiles;
  auto files = [](std::initializer_list<const char*> paths) {
    std::vector<Util::FilePath> list;
    for (const char* p : paths) list.emplace_back(String(p));
    return list;
  };
  // kind is the number of files expected: 1 for a single file, 2 for a pair. The display name
  // needs the count to match, while the base name makes do with the first file: one file under
  // kind 2 shows "<Invalid File>" but still gives "bass". No files, or an unknown kind such as 0
  // or 7, gives "Audio". For a pair the ".L" goes as well as the extension; "my.song.aiff" loses
  // only its last part.
  struct Case {
    SourceFiles sources;
    const char* display;
    const char* base;
    const char* baseWithExtension;
  } cases[] = {
      {{files({"/a/drums.L.wav", "/a/drums.R.wav"}), 2}, "drums.L.wav / drums.R.wav", "drums", "drums.wav"},
      {{files({"/a/song.wav"}), 1}, "song.wav", "song", "song.wav"},
      {{files({"/a/my.song.aiff"}), 1}, "my.song.aiff", "my.song", "my.song.aiff"},
      {{files({"/a/pair"}), 2}, "<Invalid File>", "pair", "pair"},
      {{files({"/a/bass.wav"}), 2}, "<Invalid File>", "bass", "bass.wav"},
      {{files({}), 2}, "<Invalid File>", "Audio", "Audio"},
      {{files({}), 1}, "<Invalid File>", "Audio", "Audio"},
      {{files({"/a/song.wav"}), 0}, "<Invalid File>", "Audio", "Audio"},
      {{files({"/a/song.wav"}), 7}, "<Invalid File>", "Audio", "Audio"},
  };
  for (const Case& c : cases) {
    // Several cases share the display text "<Invalid File>", so the kind is added to help tell
    // them apart in a failure message.
    const std::string what = std::string(c.display) + " kind " + std::to_string(c.sources.kind);
    EXPECT_EQ(SourceFiles::getDisplayName(c.sources), String(c.display)) << what;
    EXPECT_EQ(SourceFiles::getBaseName(c.sources, false), String(c.base)) << what;
    EXPECT_EQ(SourceFiles::getBaseName(c.sources, true), String(c.baseWithExtension)) << what;
  }
}

}  // namespace
