/*
 * Creates temporary files in a scratch folder and checks their names, their location and the
 * errors raised when none can be made. The first test goes through the template-based function.
 * The second supplies its own path generator to CreateUniqueFile, which makes collisions and the
 * number of attempts predictable.
 */
#include "TsBase/Util/TemporaryFile.h"

#include <gtest/gtest.h>

#include <boost/function.hpp>
#include <cerrno>
#include <set>
#include <string>

#include "TsBase/Util/tests/ScratchFolder.h"

using Util::File;
using Util::FilePath;
using Util::FolderPath;
using FileIO = Util::Exception::FileIO;
using Flags = Util::File::OpenFlags;
using ScratchTest::ScratchFolder;

TEST(TemporaryFile, CreatesNewFilesFromTheTemplate) {
  ScratchFolder s;
  // Set before the first creation because the call further down without a folder is expected to
  // land in this root.
  s.SetEnv("TMPDIR", s.Root().c_str());
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    File f = Util::CreateTemporaryFile(Flags::Write, String("take_temp.wav"), FolderPath(String(s.Root())));
    ASSERT_TRUE(f.IsOpen());
    f.Write("x", 1);
    std::string raw = f.GetPath().GetRawString().StdString();
    // rfind with position 0 is a prefix test. The raw path keeps the doubled slash between folder
    // and name.
    EXPECT_EQ(raw.rfind(s.Root() + "//take_temp", 0), 0u) << raw;
    std::string name = f.GetPath().GetFileName().StdString();
    EXPECT_EQ(name.substr(name.size() - 4), ".wav");
    names.insert(name);
  }
  // A set drops duplicates, so 20 entries prove that all 20 names differed.
  EXPECT_EQ(names.size(), 20u);

  File plain = Util::CreateTemporaryFile(Flags::Write);
  std::string name = plain.GetPath().GetFileName().StdString();
  EXPECT_EQ(plain.GetPath().GetFolder(), FolderPath(String(s.Root())));
  EXPECT_EQ(name.substr(0, 3), "tmp");
  EXPECT_EQ(name.find('.'), std::string::npos) << name;
  for (char c : name.substr(3)) EXPECT_TRUE(isdigit(c)) << name;

  // A folder that does not exist fails at once with another error than EEXIST.
  try {
    // With a million attempts allowed, a retry on this error would show up as a long run.
    Util::CreateTemporaryFile(Flags::Write, String("x"), FolderPath(String(s("missing"))), 1000000u);
    FAIL();
  } catch (const FileIO& e) {
    EXPECT_EQ(e.Message(), String("Error creating a temporary file"));
    EXPECT_EQ(e.GetKind(), FileIO::OpenError);
    EXPECT_EQ(e.GetErrorNumber(), 0);
    EXPECT_EQ(e.File(), String("TsBase/Util/TemporaryFile"));
  }
}

TEST(TemporaryFile, TakenNamesAreSkippedAndKept) {
  ScratchFolder s;
  std::string taken = s.Put("taken", "precious");
  int calls = 0;
  boost::function<FilePath()> always = [&] {
    ++calls;
    return FilePath(String(taken));
  };
  for (unsigned max : {0u, 1u, 5u}) {
    calls = 0;
    try {
      // Truncate is passed on purpose: if the taken file were opened at all, its content would be
      // lost and the Slurp comparison below would fail.
      Util::CreateUniqueFile(Flags::Write | Flags::Truncate, max, always);
      FAIL() << max;
    } catch (const FileIO& e) {
      EXPECT_EQ(e.Message(), String("Could not open a temporary file"));
      EXPECT_EQ(e.GetKind(), FileIO::UnexpectedError);
      EXPECT_EQ(e.GetErrorNumber(), 1);
    }
    // A maximum of 0 never asks for a path and still ends in the same exception.
    EXPECT_EQ(calls, static_cast<int>(max));
  }
  EXPECT_EQ(ScratchFolder::Slurp(taken), "precious");

  // Unset maximum: still bounded.
  calls = 0;
  EXPECT_THROW(Util::CreateUniqueFile(Flags::Write, checked_value<unsigned>(), always), FileIO);
  EXPECT_EQ(calls, static_cast<int>(Util::kMaxUniqueFileAttempts));

  int next = 0;
  // The first call yields the taken path and the second a free one, so success comes on attempt
  // two of three.
  boost::function<FilePath()> second = [&] { return FilePath(String(next++ == 0 ? taken : s("fresh"))); };
  File f = Util::CreateUniqueFile(Flags::Write, 3u, second);
  EXPECT_EQ(f.GetPath(), FilePath(String(s("fresh"))));
  EXPECT_THROW(Util::CreateUniqueFile(Flags::Write, 3u, boost::function<FilePath()>()), boost::bad_function_call);
}
