/*
 * Checks UUID text, unique file names, system folders, process facts, help URLs and opening things
 * on the desktop, against the real Linux system. Tests that touch files or the environment work
 * through a ScratchFolder, which supplies paths and sets variables. Two tests go through other
 * processes: one starts this program again and reads the folder it reports from a note file, the
 * other puts a recording script in place of xdg-open and reads back its arguments. Both hand
 * results over in files, so leftovers from an earlier run must be removed before the next is read.
 */
#include "TsBase/Util/SystemInfo.h"

#include <gtest/gtest.h>
#include <link.h>
#include <sched.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TsBase/Util/tests/ScratchFolder.h"
#include "tests/support/ProgramCopy.h"

using Util::FilePath;
using Util::FolderPath;
using Util::UUID;
using ScratchTest::ScratchFolder;

namespace {

// Each byte equals its index, so a swapped or misplaced byte shows up in the text form.
UUID Counting() {
  uint8_t b[16];
  for (int i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(i);
  return UUID(b);
}

// Installs a stand-in "xdg-open" that records its arguments in a file.
class FakeOpener {
 public:
  explicit FakeOpener(ScratchFolder& s) : s_(s) {
    s.MakeFolder("bin");
    // Each argument is followed by a bar, so the number of arguments stays visible: a and "b c"
    // give a|b c|. The script writes to opened.part and renames it at the end, so Arguments()
    // can't read a half-written file.
    std::string script = s.Put("bin/xdg-open",
                               "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + s("opened.part") + "\"\nmv \"" +
                                   s("opened.part") + "\" \"" + s("opened") + "\"\n");
    chmod(script.c_str(), 0755);
    // The scratch bin comes first so that xdg-open is found there; the system folders stay because
    // the script itself calls mv.
    s.SetEnv("PATH", (s("bin") + ":/usr/bin:/bin").c_str());
  }
  // The arguments of the last run; waits for the detached opener to finish.
  std::string Arguments() {
    // Up to 2000 waits of 5 ms, about ten seconds, before giving up on the opener.
    for (int i = 0; i < 2000 && !ScratchFolder::Exists(s_("opened")); ++i) usleep(5000);
    std::string got = ScratchFolder::Slurp(s_("opened"));
    // Without this the next call would find the old file at once and return the arguments of the
    // previous run.
    unlink(s_("opened").c_str());
    return got;
  }

 private:
  ScratchFolder& s_;
};

}  // namespace

TEST(UUID, TextForms) {
  EXPECT_EQ(Util::UUIDToString(Counting()), String("00010203-0405-0607-0809-0A0B0C0D0E0F"));
  EXPECT_EQ(Util::UUIDToString(UUID()), String("00000000-0000-0000-0000-000000000000"));
  // counting marks the texts that must parse to Counting(); the others must give the nil UUID. Hex
  // digits may be in either case and the separators may be any of the characters tried here, but
  // 35 or 37 characters instead of 36, or a G among the digits, are refused.
  struct Case {
    const char* text;
    bool counting;
  } cases[] = {
      {"00010203-0405-0607-0809-0A0B0C0D0E0F", true},
      {"00010203-0405-0607-0809-0a0b0c0d0e0f", true},
      {"00010203x0405y0607z0809_0a0b0c0d0e0f", true},
      {"00010203-0405-0607-0809-0A0B0C0D0E0", false},
      {"00010203-0405-0607-0809-0A0B0C0D0E0F0", false},
      {"00010203-0405-0607-0809-0A0B0C0D0E0G", false},
      {"", false},
  };
  for (const Case& c : cases) {
    UUID u = Util::UUIDFromString(String(c.text));
    if (c.counting)
      EXPECT_EQ(u, Counting()) << c.text;
    else
      EXPECT_TRUE(u.IsNil()) << c.text;
  }
}

TEST(UUID, CreateGivesDistinctVersion4Identifiers) {
  std::set<UUID> seen;
  for (int i = 0; i < 100; ++i) {
    UUID u = UUID::Create();
    uint8_t b[16];
    u.GetBytes(b);
    // The high half of byte 6 carries the version, 4, and the top two bits of byte 8 must be 10,
    // so that byte lies between 0x80 and 0xBF.
    EXPECT_EQ(b[6] >> 4, 4);
    EXPECT_EQ(b[8] & 0xC0, 0x80);
    EXPECT_EQ(Util::UUIDFromString(Util::UUIDToString(u)), u);
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_TRUE(UUID() < Counting());
  EXPECT_FALSE(Counting() < UUID());
  EXPECT_NE(UUID(), Counting());
}

TEST(MakeUniqueFilePath, SkipsTakenNamesAndNeverRemovesThem) {
  ScratchFolder s;
  s.Put("take.wav", "one");
  s.Put("take 2.wav", "two");
  FilePath wanted(String(s("take.wav")));
  for (bool removeExisting : {false, true}) {
    // The third argument limits how many names are tried. take.wav and take 2.wav exist, so a
    // limit of 10 reaches take 3.wav, while a limit of 2 is used up by the taken names and gives
    // an empty path.
    EXPECT_EQ(Util::MakeUniqueFilePath(wanted, removeExisting, 10, false).GetPathString(), String(s("take 3.wav")));
    EXPECT_TRUE(Util::MakeUniqueFilePath(wanted, removeExisting, 2, false).IsEmpty());
    for (unsigned tries : {0u, 1u}) EXPECT_TRUE(Util::MakeUniqueFilePath(wanted, removeExisting, tries, false).IsEmpty());
  }
  EXPECT_EQ(ScratchFolder::Slurp(s("take.wav")), "one");
  EXPECT_EQ(ScratchFolder::Slurp(s("take 2.wav")), "two");
  // A name without an extension comes back with a trailing dot. The existing take.wav does not
  // clash with it, so one try is enough.
  EXPECT_EQ(Util::MakeUniqueFilePath(FilePath(String(s("take"))), false, 1, false).GetPathString(),
            String(s("take.")));
  // A percent sign followed by a digit must survive as plain text and not act as a placeholder.
  EXPECT_EQ(Util::MakeUniqueFilePath(FilePath(String(s("50%1.wav"))), false, 1, false).GetFileName(),
            String("50%1.wav"));

  std::string name = Util::MakeUniqueFilePath(wanted, true, 256, true).GetFileName().StdString();
  // The last argument asks for hex digits between the stem and the extension. take and .wav make
  // up 8 characters, so a longer name has at least one digit; the check must also stop the test,
  // because size() - 8 below would wrap around for a shorter name.
  ASSERT_GT(name.size(), 8u) << name;
  EXPECT_EQ(name.substr(0, 4), "take");
  EXPECT_EQ(name.substr(name.size() - 4), ".wav");
  for (char c : name.substr(4, name.size() - 8)) EXPECT_TRUE(isdigit(c) || (c >= 'A' && c <= 'F')) << name;
}

TEST(SystemFolders, FollowTheEnvironment) {
  ScratchFolder s;
  // The variables are pinned first so that the settings of the user running the tests can't leak
  // in; the first group of checks covers the defaults.
  s.SetEnv("HOME", s.Root().c_str());
  s.SetEnv("XDG_DATA_HOME", nullptr);
  s.SetEnv("XDG_CONFIG_HOME", nullptr);
  s.SetEnv("XDG_DATA_DIRS", nullptr);
  s.SetEnv("TMPDIR", nullptr);
  EXPECT_EQ(Util::GetHomeFolder().GetPathString(), String(s.Root() + "/"));
  EXPECT_EQ(Util::GetDocumentsFolder().GetPathString(), String(s("Documents/")));
  EXPECT_EQ(Util::GetDesktopFolder().GetPathString(), String(s("Desktop/")));
  EXPECT_EQ(Util::GetUserApplicationSupportFolder().GetPathString(), String(s(".local/share/")));
  EXPECT_EQ(Util::GetLocalApplicationSupportFolder().GetPathString(), String("/usr/local/share/"));
  EXPECT_EQ(Util::Path::GetTempFolder().GetPathString(), String("/tmp/"));
  EXPECT_EQ(Util::GetRootFolder().GetPathString(), String("/"));
  std::vector<FolderPath> fonts = Util::GetFontFolders();
  ASSERT_EQ(fonts.size(), 3u);
  EXPECT_EQ(fonts[2].GetPathString(), String(s(".local/share/fonts/")));

  // The same lookups now give different folders, so the file has to be read afresh and not
  // remembered from the calls above. $HOME is expanded, an absolute path is taken as it is, and
  // the last line, which lacks its closing quote, must not disturb the others.
  s.MakeFolder(".config");
  s.Put(".config/user-dirs.dirs",
        "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"/srv/docs\"\nXDG_MUSIC_DIR=\"$HOME\n");
  EXPECT_EQ(Util::GetDocumentsFolder().GetPathString(), String("/srv/docs/"));
  EXPECT_EQ(Util::GetDesktopFolder().GetPathString(), String(s("Schreibtisch/")));

  s.SetEnv("XDG_DATA_HOME", s("data").c_str());
  // Of several folders in the list, the first is the one used.
  s.SetEnv("XDG_DATA_DIRS", "/opt/share:/usr/share");
  s.SetEnv("TMPDIR", s("tmp").c_str());
  EXPECT_EQ(Util::GetUserApplicationSupportFolder().GetPathString(), String(s("data/")));
  EXPECT_EQ(Util::GetLocalApplicationSupportFolder().GetPathString(), String("/opt/share/"));
  EXPECT_EQ(Util::Path::GetTempFolder().GetPathString(), String(s("tmp/")));
  EXPECT_EQ(Util::GetFontFolders()[2].GetPathString(), String(s("data/fonts/")));
}

TEST(ProcessInformation, Facts) {
  EXPECT_EQ(Util::GetProcessID(), static_cast<int>(getpid()));
  EXPECT_GE(Util::GetProcessorCount(), 1u);
  EXPECT_FALSE(Util::GetProcessName().IsEmpty());
  EXPECT_EQ(Util::GetApplicationName(), Util::GetProcessName());
  EXPECT_TRUE(Util::GetApplicationVersion().IsNull());
  EXPECT_EQ(Util::GetCurrentArchitecture(), Util::Architecture::X86_64);
  EXPECT_EQ(Util::GetOSVersion(), 0);
  // Starting at -1 makes a number that was never filled in fail the check on major.
  int major = -1, minor = -1, patch = -1;
  ASSERT_TRUE(Util::GetOSVersionNumbers(major, minor, patch));
  EXPECT_GT(major, 0);
  struct utsname u;
  ASSERT_EQ(0, ::uname(&u));
  EXPECT_EQ(Util::GetOSVersionString(), String("Linux ") + String(u.release));
  // The dot matters: with major 6 the release must begin with "6.", so a release such as 61.2
  // would not pass.
  EXPECT_TRUE(std::string(u.release).rfind(std::to_string(major) + ".", 0) == 0) << u.release;

  // Filled with a non-null address beforehand, so the null found in frames[0] proves that the call
  // cleared it even though it reports 0 frames.
  void* frames[4] = {&major, &major, &major, &major};
  EXPECT_EQ(Util::CaptureStackTrace(4, frames), 0u);
  EXPECT_EQ(frames[0], nullptr);
  // The tag is put back afterwards, since later tests may run on this same thread.
  int64_t old = Util::GetThreadTag();
  Util::SetThreadTag(-1);
  EXPECT_EQ(Util::GetThreadTag(), -1);
  Util::SetThreadTag(old);

  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  // readlink does not terminate its result; the byte held back in the size above leaves room for
  // this zero.
  exe[n] = 0;
  EXPECT_EQ(Util::Path::GetModuleFolder().GetPathString(), FilePath(String(exe)).GetFolder().GetPathString());
}

namespace {

// Names the environment variable that carries the note's path to the started copy. Its absence
// tells ModuleFolderOfThisCopy that it was not started that way.
const char kModuleFolderNote[] = "TAVRO_MODULE_FOLDER_NOTE";

// This program started again as `argv` by `path`, with one case, which
// writes its module folder into a note; the folder, or what went wrong.
std::string ModuleFolderOfACopy(ScratchFolder& s, const char* path, std::vector<std::string> argv) {
  const std::string note = s("module-folder"), output = s("output");
  // Several calls share one scratch folder, so a note left by an earlier copy could pass for the
  // answer of one that failed.
  std::remove(note.c_str());
  // Limits the copy to the one reporting case; with the whole suite it would reach the starting
  // test again and launch further copies.
  argv.push_back("--gtest_filter=ProcessInformation.ModuleFolderOfThisCopy");
  // Inherited GTEST_ settings could change which tests the copy runs or how, and an old note entry
  // could compete with the one added below. rfind with position 0 tests for a prefix.
  std::vector<std::string> env = TestSupport::EnvironmentWithout([](const std::string& entry) {
    return entry.rfind("GTEST_", 0) == 0 || entry.rfind(kModuleFolderNote, 0) == 0;
  });
  env.push_back(std::string(kModuleFolderNote) + "=" + note);
  int error = 0;
  const int status = TestSupport::RunProgramCopy(path, argv, env, output, &error);
  // Failures are returned as text in place of the folder, so the caller's comparison fails and
  // prints the reason.
  if (status < 0) return std::string("not started: ") + std::strerror(error);
  std::string folder;
  std::getline(std::ifstream(note), folder);
  // The exit status alone is not enough: a skipped case also exits with 0, but it leaves no note
  // and thus an empty folder.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !folder.empty()) return folder;
  std::ostringstream text;
  text << std::ifstream(output).rdbuf();
  return "the copy failed (status " + std::to_string(status) + "):\n" + text.str();
}

// The loader this program was linked for (its PT_INTERP); empty if none.
std::string ProgramInterpreter() {
  std::string interpreter;
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* found) {
        // Segment addresses in the headers are relative to where the object was loaded, so
        // dlpi_addr has to be added before the interpreter's name can be read from memory.
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
          if (info->dlpi_phdr[i].p_type == PT_INTERP)
            *static_cast<std::string*>(found) = reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
        return 1;  // the first object is the program
      },
      &interpreter);
  return interpreter;
}

}  // namespace

// Started by the case below; skipped when run on its own.
TEST(ProcessInformation, ModuleFolderOfThisCopy) {
  const char* note = std::getenv(kModuleFolderNote);
  if (!note) GTEST_SKIP() << "started by AProgramFindsItsOwnFolderHoweverItWasStarted";
  // The temporary stream is closed at the end of this statement, so the note is complete before
  // the process exits.
  std::ofstream(note) << Util::Path::GetModuleFolder().GetPathString().StdString() << "\n";
}

// The name a program was started by is relative to a folder it may have
// left (the test programs move to their own), and a program started through
// the loader is the loader to the kernel: neither hides the program's folder.
TEST(ProcessInformation, AProgramFindsItsOwnFolderHoweverItWasStarted) {
  ScratchFolder s;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string loader = ProgramInterpreter();
  ASSERT_FALSE(loader.empty()) << "the test program names no loader";
  // The program itself, and a link to it in a folder whose name holds
  // spaces (a maps line's name runs to its end).
  const std::filesystem::path odd = std::filesystem::path(s("a folder  of links")) / self.filename();
  std::filesystem::create_directories(odd.parent_path());
  std::error_code error;
  // A symbolic link would not do: the kernel resolves it, and /proc/self/exe would name the
  // original folder. A hard link can't cross file systems, hence the copy as a fallback, which
  // also resets error when it succeeds.
  std::filesystem::create_hard_link(self, odd, error);
  if (error) std::filesystem::copy_file(self, odd, error);
  ASSERT_FALSE(error) << error.message();
  for (const std::filesystem::path& program : {self, odd}) {
    const std::string folder = program.parent_path().string() + "/";
    // argv[0] points to a folder that isn't the program's, so an answer derived from it would be
    // wrong.
    EXPECT_EQ(ModuleFolderOfACopy(s, program.c_str(), {"./elsewhere/" + program.filename().string()}), folder);
    // Here the loader is what gets executed and the program is just its argument, so
    // /proc/self/exe names the loader and the folder must be found another way.
    EXPECT_EQ(ModuleFolderOfACopy(s, loader.c_str(), {loader, program.string()}), folder);
  }
}

TEST(HelpPages, URLText) {
  // Topic 7 appears twice and the first entry wins, so Later is never used. Titles are lowercased;
  // a plain one becomes ?page=pages/compressor, while one starting with # is appended directly as
  // an anchor. An unknown or unset topic, a count of 0 or a null table gives the bare file URL.
  const Util::HelpTopic table[] = {{7, "Compressor"}, {9, "#Anchor"}, {7, "Later"}};
  FilePath help(String("/opt/My Help/index.html"));
  struct Case {
    checked_value<int> topic;
    unsigned count;
    const char* url;
  } cases[] = {
      {7, 3, "file:///opt/My Help/index.html?page=pages/compressor"},
      {9, 3, "file:///opt/My Help/index.html#anchor"},
      {8, 3, "file:///opt/My Help/index.html"},
      {checked_value<int>(), 3, "file:///opt/My Help/index.html"},
      {7, 0, "file:///opt/My Help/index.html"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Util::MakeHelpPageURL(help, c.topic, c.count, table), String(c.url)) << c.url;
  EXPECT_EQ(Util::MakeHelpPageURL(help, 7, 3, nullptr), String("file:///opt/My Help/index.html"));
}

TEST(Desktop, OpensThroughTheOpenerWithoutAShell) {
  ScratchFolder s;
  FakeOpener opener(s);
  const Util::HelpTopic table[] = {{1, "Compressor"}};
  ASSERT_TRUE(Util::OpenHelpPage(nullptr, FilePath(String("/opt/My Help/i.html")), 1, 1, table));
  // The space that MakeHelpPageURL leaves as it is arrives as %20, so the encoding happens on the
  // way to the opener.
  EXPECT_EQ(opener.Arguments(), "file:///opt/My%20Help/i.html?page=pages/compressor|");

  // Shell syntax reaches the opener as one plain argument.
  ASSERT_TRUE(Util::OpenURL(String("http://x/$(touch pwned);`id`"), false));
  EXPECT_EQ(opener.Arguments(), "http://x/$(touch%20pwned);`id`|");
  // A relative name, because a shell running the touch would have created the file in the current
  // folder.
  EXPECT_FALSE(ScratchFolder::Exists("pwned"));

  ASSERT_TRUE(Util::OpenURL(String("/a b/c#d"), true));
  EXPECT_EQ(opener.Arguments(), "file:///a%20b/c%23d|");

  // For a file the opener receives the containing folder, here s("some/").
  Util::RevealInFileBrowser(String(s("some/file.wav")));
  EXPECT_EQ(opener.Arguments(), s("some/") + "|");

  EXPECT_FALSE(Util::OpenURL(String(""), false));
  // The opener would read a leading dash as an option, so such text is refused before anything is
  // started.
  EXPECT_FALSE(Util::OpenURL(String("--help"), false));
  // Replaces the PATH set by FakeOpener with a folder that has no xdg-open, so a missing opener
  // must be reported as false.
  s.SetEnv("PATH", s("nowhere").c_str());
  EXPECT_FALSE(Util::OpenURL(String("http://x/"), false));
}
