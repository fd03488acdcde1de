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
