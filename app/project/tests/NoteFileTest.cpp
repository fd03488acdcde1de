#include "app/project/NoteFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TsBase/Util/FileFaults.h"
#include "TsBase/Util/tests/ScratchFolder.h"

using ScratchTest::ScratchFolder;
using TavroApp::NoteFile;

// A start sweeping the notes just as a run makes its note (between the
// making and the lock) does not leave the run without one: the note is made
// again, held, and the sweep never takes it. A sweep that takes every note
// made fails the making in words, with no note left.
TEST(NoteFile, ANoteSweptBeforeItIsLockedIsMadeAgain) {
  for (const bool everyTime : {false, true}) {
    SCOPED_TRACE(everyTime ? "every note taken" : "one note taken");
    ScratchFolder s;
    const std::string folder = s("notes");
    auto sweep = [&folder]() {
      return NoteFile::sweep(folder, "open-",
                             [](const std::string&, std::vector<std::string>&) { return NoteFile::Verdict::Remove; });
    };
    NoteFile note;
    unsigned made = 0, swept = 0;
    bool held = false;
    {
      Util::FileFaults::ScopedMade during([&](const std::string&) {
        if (made++ == 0 || everyTime) swept += sweep();
      });
      held = note.make(folder, "open-");
    }
    EXPECT_EQ(everyTime ? made : 1u, swept) << "no sweep came between the making and the lock";
    if (everyTime) {
      EXPECT_FALSE(held);
      EXPECT_NE(std::string::npos, note.failure().find("another program took each one made")) << note.failure();
      EXPECT_TRUE(ScratchFolder::Entries(folder).empty());
      continue;
    }
    ASSERT_TRUE(held) << note.failure();
    EXPECT_EQ(2u, made) << "the note was not made again";
    ASSERT_TRUE(note.append({"/a/path"}));
    EXPECT_EQ(0u, sweep()) << "a sweep took the note a running program holds";
    EXPECT_EQ("/a/path\n", ScratchFolder::Slurp(note.path()));
    EXPECT_EQ(1u, ScratchFolder::Entries(folder).size());
  }
}

// A note carries any path: lines with line feeds and backslashes read back
// as written, also after a sweep rewrote the note and when a later append
// brings the first line feed. A note of plain lines has the form every
// earlier note had, and such a note reads as before.
TEST(NoteFile, LinesReadBackAsWrittenAndPlainNotesKeepTheirForm) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> appends;
    const char* plainText;  // the file of a plain note; null when escaped
  };
  const Case cases[] = {
      {"plain paths", {{"/a/Mix/Mix.tvn", "/a/Mix/Mix (unsaved edits).tvn", "12 3.4"}},
       "/a/Mix/Mix.tvn\n/a/Mix/Mix (unsaved edits).tvn\n12 3.4\n"},
      {"a backslash and the letters \\n in a plain path", {{"/a/b\\nc\\\\d", ""}}, "/a/b\\nc\\\\d\n\n"},
      {"a line feed", {{"/a/Mi\nx/Mi\nx.tvn", "/a/Mi\nx/Mi\nx (unsaved edits).tvn", "1 2.3"}}, nullptr},
      {"line feeds, backslashes and empty lines", {{"\n", "\\n\n\\", "", "/x\\\n"}}, nullptr},
      {"the escaped mark as the first line", {{"%escaped", "/a"}}, nullptr},
      {"the escaped mark after the first line", {{"/a", "%escaped"}}, "/a\n%escaped\n"},
      {"the first line feed in a later append", {{"/a/b\\c"}, {"/d/e\nf"}, {"/g"}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder s;
    const std::string folder = s("notes");
    std::vector<std::string> all;
    std::string path;
    {
      NoteFile note;
      ASSERT_TRUE(note.make(folder, "edits-")) << note.failure();
      for (const std::vector<std::string>& lines : c.appends) {
        ASSERT_TRUE(note.append(lines)) << note.failure();
        all.insert(all.end(), lines.begin(), lines.end());
      }
      path = note.path();
    }
    const std::string text = ScratchFolder::Slurp(path);
    if (c.plainText) {
      EXPECT_EQ(c.plainText, text);
    }
    EXPECT_EQ(all, NoteFile::linesOf(text)) << text;
    for (const NoteFile::Verdict verdict : {NoteFile::Verdict::Keep, NoteFile::Verdict::Rewrite}) {
      std::vector<std::string> read;
      EXPECT_EQ(1u, NoteFile::sweep(folder, "edits-", [&](const std::string&, std::vector<std::string>& lines) {
        read = lines;
        return verdict;
      }));
      EXPECT_EQ(all, read);
    }
    EXPECT_EQ(text, ScratchFolder::Slurp(path)) << "a rewrite of the same lines changed the note";
  }

  // A NUL cannot be read back: the call is refused, nothing written.
  ScratchFolder s;
  NoteFile note;
  ASSERT_TRUE(note.make(s("notes"), "edits-"));
  EXPECT_FALSE(note.append({"/a", std::string("/b\0c", 4)}));
  EXPECT_NE(std::string::npos, note.failure().find("NUL")) << note.failure();
  EXPECT_EQ("", ScratchFolder::Slurp(note.path()));
}
