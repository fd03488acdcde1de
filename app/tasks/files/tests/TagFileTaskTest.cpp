/*
 * Runs the tagging task on real audio files encoded into a scratch folder and reads the results
 * back with ffprobe and ffmpeg, so the checks do not rest on the task's own view of the tags. A
 * test makes its files, fills a tag state, runs the task to its end through the fixture, then
 * compares probed tags, the digest of the decoded audio or the raw bytes. Where old tags matter,
 * ffmpeg writes them first. The shell must be able to find both tools; their error output is
 * discarded, so a failed read looks like an empty result.
 */
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/tests/ScratchFolder.h"
#include "app/tasks/files/TagFileTask.h"
#include "tests/support/ToneFile.h"

namespace {

using ScratchTest::ScratchFolder;
using Tags = std::map<std::string, std::string>;

// Single quotes keep the shell from splitting names with spaces, such as "Old no year.mp3". The
// path itself must hold no single quote.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Returns standard output only. A command that cannot start and one that prints nothing both give
// an empty string, so callers must test for emptiness where that matters.
std::string capture(const std::string& command) {
  std::string out;
  if (FILE* f = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    ::pclose(f);
  }
  return out;
}

// The container's tags as ffprobe reads them, keys in lower case.
Tags probeTags(const std::string& path) {
  Tags tags;
  const std::string out =
      capture("ffprobe -v error -show_entries format_tags -of default=noprint_wrappers=1 " + quoted(path));
  size_t at = 0;
  while (at < out.size()) {
    // The last line may lack a newline. Its end is then the output's size, and the step to end + 1
    // passes the size and ends the loop.
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    at = end + 1;
    if (line.compare(0, 4, "TAG:") != 0) continue;
    // The first '=' ends the key, so a value may contain more of them: "TAG:Title=a=b" has it at
    // 9, which gives the key "title" and the value "a=b".
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(4, eq - 4);
    // The cast comes first because std::tolower is undefined for negative values other than EOF,
    // which bytes above 127 become where char is signed.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    tags[key] = line.substr(eq + 1);
  }
  return tags;
}

// The decoded audio's digest: tagging must leave the audio as it was.
std::string audioDigest(const std::string& path) {
  // The hash covers decoded samples of the audio streams, not the file's bytes, so a tag that
  // makes the file longer leaves it equal.
  return capture("ffmpeg -v error -i " + quoted(path) + " -map 0:a -f md5 -");
}

// The marker lets a table of expected values state that a tag is absent, and keeps an absent tag
// apart from an empty one.
std::string tagOf(const Tags& tags, const std::string& key) {
  const auto it = tags.find(key);
  return it == tags.end() ? std::string("<none>") : it->second;
}

// Turns off, for the calling thread only, the privilege that lets the
// superuser write files whatever their permissions say.
bool dropFileOverrides() {
  // A pid of 0 means the calling thread. Version 3 of the interface spreads the capabilities over
  // two 32-bit words, hence two data elements.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  // The current sets are read first so that the call below changes nothing but the cleared bits.
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  // The quotient picks the word and the remainder the bit: CAP_DAC_OVERRIDE is 1, so it clears
  // mask 2 in word 0. Clearing a bit that is not set does nothing, so this also works for an
  // ordinary user.
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
    data[cap / 32].effective &= ~(1u << (cap % 32));
  return ::syscall(SYS_capset, &header, data) == 0;
}

// Opens without creating or truncating, so the probe leaves the file as it is. A missing file
// counts as not writable.
bool openableForWriting(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// GoogleTest builds a new fixture object for each test, so tests do not share a scratch folder
// object; loops within one test do.
struct TagFileTaskTest : ::testing::Test {
  ScratchFolder scratch;

  // Half a second of a 440 Hz tone at 128 kbit/s where it is compressed, in
  // the format of the name's extension.
  std::string make(const std::string& name) {
    const std::string path = scratch(name);
    tone_file::encode(path, 22050, 128);
    return path;
  }

  // A copy of a new file with tags put in by ffmpeg (its options), audio
  // untouched.
  std::string pretagged(const std::string& name, const std::string& metadata) {
    // ffmpeg cannot write over its own input, so the untagged source gets another name:
    // "plain-Old.mp3" for "Old.mp3". The -y option keeps ffmpeg from asking before it replaces a
    // file.
    const std::string plain = make("plain-" + name);
    const std::string path = scratch(name);
    EXPECT_EQ(
        std::system(("ffmpeg -v error -y -i " + quoted(plain) + " -map 0 -c copy " + metadata + " " + quoted(path)).c_str()),
        0);
    return path;
  }

  // The task has finished when this returns, and it works on the calling thread. The read-only
  // test relies on that: it calls this from the thread that gave up its privileges.
  static std::shared_ptr<Tasks::TagFileTask> run(const std::vector<std::string>& paths,
                                                 const AudioEngine::TavroFileTagState& tags) {
    std::vector<Util::FilePath> files;
    for (const std::string& p : paths) files.push_back(Util::FilePath(String(p)));
    auto task = std::make_shared<Tasks::TagFileTask>(files, tags);
    task->runNow();
    return task;
  }

  // The outcome alone is not enough: a task that succeeded must also have left no error message.
  // If there is one, it is printed.
  static void expectSucceeded(const Tasks::TagFileTask& task, const std::string& what) {
    EXPECT_EQ(task.getOutcome(), Tasks::Outcome::Succeeded) << what;
    EXPECT_FALSE(task.getErrorMessage().valid()) << what << ": " << task.getErrorMessage().value_or(String()).CStr();
  }
};

// With a single path the title comes from the state, where several paths take theirs from the file
// names.
TEST_F(TagFileTaskTest, OneFileGetsEveryGivenValueInEachFormatAndKeepsItsAudio) {
  AudioEngine::TavroFileTagState tags;
  tags.title = "Song";
  tags.artist = "The Band";
  tags.album = "Debut";
  tags.comment = "Mastered";
  tags.genre = "Rock";
  tags.trackNumber = 4u;
  tags.year = 2016u;
  for (const char* name : {"Master.mp3", "Master.m4a", "Master.wav", "Master.aiff"}) {
    const std::string path = make(name);
    const std::string before = audioDigest(path);
    // Without this check two failed decodes would give two empty digests and pass as unchanged
    // audio.
    ASSERT_FALSE(before.empty()) << name;
    const auto task = run({path}, tags);
    expectSucceeded(*task, name);
    const Tags read = probeTags(path);
    EXPECT_EQ(tagOf(read, "title"), "Song") << name;
    EXPECT_EQ(tagOf(read, "artist"), "The Band") << name;
    EXPECT_EQ(tagOf(read, "album"), "Debut") << name;
    EXPECT_EQ(tagOf(read, "comment"), "Mastered") << name;
    EXPECT_EQ(tagOf(read, "genre"), "Rock") << name;
    EXPECT_EQ(tagOf(read, "track"), "4") << name;
    EXPECT_EQ(tagOf(read, "date"), "2016") << name;
    EXPECT_EQ(audioDigest(path), before) << name << ": the audio changed";
  }
}

TEST_F(TagFileTaskTest, AnMp3IsSavedWithAnID3v23TagOnly) {
  // An ID3v2.4 tag and a trailing ID3v1 tag from elsewhere.
  const std::string path = pretagged("Old.mp3", "-metadata artist=Old -id3v2_version 4 -write_id3v1 1");
  AudioEngine::TavroFileTagState tags;
  tags.title = "Song";
  expectSucceeded(*run({path}, tags), "mp3");
  const std::string bytes = ScratchFolder::Slurp(path);
  // An ID3v1 tag is the file's last 128 bytes and begins with "TAG". The size check keeps the
  // subtraction below from wrapping around.
  ASSERT_GE(bytes.size(), 128u);
  // After "ID3" come the major version 3 and the revision 0. The explicit length 5 is needed
  // because the literal ends in a null byte, which would otherwise be lost.
  EXPECT_EQ(bytes.substr(0, 5), std::string("ID3\x03\x00", 5));
  EXPECT_NE(bytes.substr(bytes.size() - 128, 3), "TAG") << "other tag kinds are stripped";
  const Tags read = probeTags(path);
  EXPECT_EQ(tagOf(read, "title"), "Song");
  // The artist was only in the old tags, so its value must be carried over into the new one.
  EXPECT_EQ(tagOf(read, "artist"), "Old");
}

// With two or more files the title is each file's own name; the track number
// is the position with "all tracks", else the one given to every file.
TEST_F(TagFileTaskTest, SeveralFilesGetTheirOwnNamesAndTrackNumbers) {
  // The entries of tracks match the files by index. An unset trackNumber without allTracks must
  // leave no track tag.
  struct Case {
    const char* what;
    bool allTracks;
    checked_value<unsigned> trackNumber;
    std::vector<std::string> tracks;
  } cases[] = {
      {"all tracks, a number set", true, 7u, {"1", "2", "3"}},
      {"all tracks, no number", true, checked_value<unsigned>(), {"1", "2", "3"}},
      {"one number for all", false, 7u, {"7", "7", "7"}},
      {"no number", false, checked_value<unsigned>(), {"<none>", "<none>", "<none>"}},
  };
  for (const char* ext : {".mp3", ".m4a"}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + " " + ext;
      // The second name has a dot of its own: for "02 Song.final.mp3" only the last extension may
      // be cut from the title.
      const std::vector<std::string> names = {"01 Intro", "02 Song.final", "03 Outro"};
      std::vector<std::string> paths;
      // Each case encodes its files anew; otherwise track numbers from an earlier case would still
      // be there when "no number" expects none.
      for (const std::string& n : names) paths.push_back(make(n + ext));
      AudioEngine::TavroFileTagState tags;
      tags.title = "Ignored";
      tags.allTracks = c.allTracks;
      tags.trackNumber = c.trackNumber;
      expectSucceeded(*run(paths, tags), what);
      for (size_t i = 0; i < paths.size(); ++i) {
        const Tags read = probeTags(paths[i]);
        EXPECT_EQ(tagOf(read, "title"), names[i]) << what;
        EXPECT_EQ(tagOf(read, "track"), c.tracks[i]) << what << " file " << i + 1;
      }
    }
  }
}

// Empty or unset values leave what the file had; given ones replace it.
TEST_F(TagFileTaskTest, EmptyAndUnsetValuesKeepTheFilesOwnTags) {
  struct Case {
    const char* what;
    checked_value<unsigned> year;
    std::string date;
  } cases[] = {
      {"no year", checked_value<unsigned>(), "2001"},
      {"a year", 2016u, "2016"},
  };
  for (const char* ext : {".mp3", ".m4a"}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + " " + ext;
      // The case's name is part of the file name, so the two cases of one extension work on
      // different files.
      const std::string path = pretagged(
          std::string("Old ") + c.what + ext,
          "-metadata title=OldTitle -metadata artist=OldArtist -metadata album=OldAlbum -metadata date=2001 "
          "-metadata genre=Jazz");
      AudioEngine::TavroFileTagState tags;
      tags.album = "NewAlbum";
      tags.year = c.year;
      expectSucceeded(*run({path}, tags), what);
      const Tags read = probeTags(path);
      EXPECT_EQ(tagOf(read, "title"), "OldTitle") << what;
      EXPECT_EQ(tagOf(read, "artist"), "OldArtist") << what;
      EXPECT_EQ(tagOf(read, "genre"), "Jazz") << what;
      EXPECT_EQ(tagOf(read, "album"), "NewAlbum") << what;
      EXPECT_EQ(tagOf(read, "date"), c.date) << what;
    }
  }
}

// There is no old date to keep here, so the key itself must be missing; counting keys also catches
// a date written as empty or zero.
TEST_F(TagFileTaskTest, NoYearWritesNoDateIntoAnUntaggedFile) {
  for (const char* name : {"Plain.mp3", "Plain.m4a"}) {
    const std::string path = make(name);
    AudioEngine::TavroFileTagState tags;
    tags.title = "Song";
    expectSucceeded(*run({path}, tags), name);
    const Tags read = probeTags(path);
    EXPECT_EQ(tagOf(read, "title"), "Song") << name;
    EXPECT_EQ(read.count("date"), 0u) << name;
    EXPECT_EQ(read.count("track"), 0u) << name;
    EXPECT_EQ(read.count("artist"), 0u) << name;
  }
}

// The second of three files cannot be written: the others are tagged, the
// second stays as it was, and the task ends cancelled with its message.
TEST_F(TagFileTaskTest, AReadOnlyFileIsReportedAndTheOthersAreStillTagged) {
  for (const char* ext : {".mp3", ".m4a"}) {
    const std::vector<std::string> paths = {make(std::string("One") + ext), make(std::string("Two") + ext),
                                            make(std::string("Three") + ext)};
    // Mode 0444 removes write permission for everyone, but the superuser could still write until
    // the worker drops its capabilities.
    ASSERT_EQ(::chmod(paths[1].c_str(), 0444), 0);
    const std::string secondBefore = ScratchFolder::Slurp(paths[1]);
    AudioEngine::TavroFileTagState tags;
    tags.allTracks = true;
    tags.artist = "The Band";
    std::shared_ptr<Tasks::TagFileTask> task;
    // A thread of its own, so that the superuser's override is given up
    // there alone.
    std::thread worker([&] {
      // A failed ASSERT leaves only this lambda. The task pointer then stays null, and the check
      // after the join stops the test.
      ASSERT_TRUE(dropFileOverrides());
      ASSERT_FALSE(openableForWriting(paths[1])) << "the second file must be read-only for the task";
      // The first file must still be writable, or the test would not tell one refused file from a
      // thread that can write nothing.
      ASSERT_TRUE(openableForWriting(paths[0]));
      task = run(paths, tags);
    });
    // The join must come before task is read, since the worker assigns it through a captured
    // reference.
    worker.join();
    ASSERT_TRUE(task) << ext;
    EXPECT_EQ(task->getOutcome(), Tasks::Outcome::Cancelled) << ext;
    EXPECT_TRUE(task->isCancelled()) << ext;
    EXPECT_EQ(task->getErrorMessage().value_or(String()), String("Failed to tag file %1").Arg(String(paths[1])))
        << ext;
    EXPECT_EQ(task->getErrorTitle().value_or(String()), String("Error")) << ext;
    EXPECT_EQ(ScratchFolder::Slurp(paths[1]), secondBefore) << ext << ": the read-only file changed";
    const Tags first = probeTags(paths[0]), third = probeTags(paths[2]);
    EXPECT_EQ(tagOf(first, "title"), "One") << ext;
    EXPECT_EQ(tagOf(first, "track"), "1") << ext;
    EXPECT_EQ(tagOf(first, "artist"), "The Band") << ext;
    EXPECT_EQ(tagOf(third, "title"), "Three") << ext;
    // The refused file keeps its place in the count, so the third file gets 3 and not 2.
    EXPECT_EQ(tagOf(third, "track"), "3") << ext;
    EXPECT_EQ(tagOf(third, "artist"), "The Band") << ext;
  }
}

// Files that cannot be tagged at all each report their own message; the last
// stays, and the good file between them is tagged.
TEST_F(TagFileTaskTest, EachUntaggableFileReportsItselfAndTheLastMessageStays) {
  // Three kinds of failure: text under an audio extension, a folder named like a file, and a path
  // that is never created.
  const std::string notAudio = scratch.Put("Notes.mp3", "not audio at all");
  const std::string folder = scratch.MakeFolder("Folder.m4a");
  const std::string good = make("Good.mp3");
  const std::string missing = scratch("Missing.m4a");
  // The good file is in the middle, so it is reached after one failure and followed by another.
  // The expected message names the last path.
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    std::string reported;
  } cases[] = {
      {"missing last", {notAudio, good, missing}, missing},
      {"folder last", {missing, good, folder}, folder},
      {"not audio last", {folder, good, notAudio}, notAudio},
  };
  for (const Case& c : cases) {
    AudioEngine::TavroFileTagState tags;
    tags.allTracks = true;
    const auto task = run(c.paths, tags);
    EXPECT_EQ(task->getOutcome(), Tasks::Outcome::Cancelled) << c.what;
    EXPECT_EQ(task->getErrorMessage().value_or(String()), String("Failed to tag file %1").Arg(String(c.reported)))
        << c.what;
    EXPECT_EQ(tagOf(probeTags(good), "title"), "Good") << c.what;
    // A failed attempt must neither alter the file it was given nor create one that was missing.
    EXPECT_EQ(ScratchFolder::Slurp(notAudio), "not audio at all") << c.what;
    EXPECT_FALSE(ScratchFolder::Exists(missing)) << c.what;
  }
}

}  // namespace
