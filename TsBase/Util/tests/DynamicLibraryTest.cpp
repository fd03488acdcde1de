#include "TsBase/Util/DynamicLibrary.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TsBase/Util/tests/ScratchFolder.h"

using Util::Architecture;
using Util::DynamicLibrary;
using Util::FilePath;
using Util::FolderPath;
using ScratchTest::ScratchFolder;

namespace {

struct SystemLibrary {
  const char* file;
  const char* symbol;
};

// System libraries that this program does not load by itself.
std::vector<SystemLibrary> UnloadedLibraries() {
  std::vector<SystemLibrary> found;
  for (SystemLibrary lib : {SystemLibrary{"libbz2.so.1.0", "BZ2_bzlibVersion"},
                            SystemLibrary{"libexpat.so.1", "XML_ExpatVersion"},
                            SystemLibrary{"libogg.so.0", "ogg_sync_init"},
                            SystemLibrary{"libuuid.so.1", "uuid_generate"}}) {
    std::string path = std::string("/usr/lib/x86_64-linux-gnu/") + lib.file;
    if (access(path.c_str(), R_OK) != 0) continue;
    if (dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD)) continue;
    found.push_back(lib);
  }
  return found;
}

std::string Full(const SystemLibrary& lib) { return std::string("/usr/lib/x86_64-linux-gnu/") + lib.file; }

bool InProcess(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

std::string Words32(std::initializer_list<uint32_t> words, bool bigEndian) {
  std::string s;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) s += static_cast<char>(w >> (8 * (bigEndian ? 3 - i : i)));
  return s;
}

}  // namespace

TEST(DynamicLibrary, LoadsBindsAndUnloadsPlainLibraries) {
  std::vector<SystemLibrary> libs = UnloadedLibraries();
  if (libs.size() < 2) GTEST_SKIP() << "no unloaded system library to try";

  {
    DynamicLibrary lib{String(Full(libs[0]))};
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_EQ(lib.GetSymbol(String(libs[0].symbol)), nullptr);
    ASSERT_TRUE(lib.Load());
    EXPECT_TRUE(lib.Load());
    EXPECT_NE(lib.GetSymbol(String(libs[0].symbol)), nullptr);
    EXPECT_EQ(lib.GetSymbol(String("NoSuchEntryPoint")), nullptr);
    EXPECT_TRUE(lib.GetInfoString(String("CFBundleName")).IsNull());
    EXPECT_EQ(lib.GetArchitectures(), std::vector<Architecture>{Architecture::X86_64});
    lib.Unload();
    EXPECT_FALSE(lib.IsLoaded());
  }
  EXPECT_FALSE(InProcess(Full(libs[0])));

  {
    DynamicLibrary lib{FilePath(String(Full(libs[1])))};
    ASSERT_TRUE(lib.Load());
    lib.keepLoaded = true;
  }
  EXPECT_TRUE(InProcess(Full(libs[1])));

  DynamicLibrary empty{String()};
  EXPECT_FALSE(empty.Load());
  EXPECT_EQ(empty.GetSymbol(String("x")), nullptr);
  DynamicLibrary missing{String("/nonexistent/libnothing.so")};
  EXPECT_FALSE(missing.Load());
}

TEST(DynamicLibrary, Bundles) {
  std::vector<SystemLibrary> libs = UnloadedLibraries();
  if (libs.empty()) GTEST_SKIP() << "no unloaded system library to try";
  ScratchFolder s;
  s.MakeFolder("Meter.bundle");
  s.MakeFolder("Meter.bundle/Contents");
  s.MakeFolder("Meter.bundle/Contents/Linux");
  s.Put("Meter.bundle/Contents/Info.json", "{\"CFBundleName\": \"Meter\", \"CFBundleVersion\": 7}");
  ASSERT_EQ(symlink(Full(libs[0]).c_str(), s("Meter.bundle/Contents/Linux/Meter.so").c_str()), 0);

  DynamicLibrary bundle{FolderPath(String(s("Meter.bundle")))};
  EXPECT_TRUE(bundle.GetInfoString(String("CFBundleName")).IsNull());
  EXPECT_TRUE(bundle.GetArchitectures().empty());
  ASSERT_TRUE(bundle.Load());
  EXPECT_EQ(bundle.GetInfoString(String("CFBundleName")), String("Meter"));
  EXPECT_TRUE(bundle.GetInfoString(String("CFBundleVersion")).IsNull());  // not a string
  EXPECT_EQ(bundle.GetArchitectures(), std::vector<Architecture>{Architecture::X86_64});
  EXPECT_NE(bundle.GetSymbol(String(libs[0].symbol)), nullptr);
  bundle.Unload();
  EXPECT_FALSE(bundle.IsLoaded());

  // An executable name that leaves the bundle is refused; bad info is ignored.
  s.MakeFolder("Evil.bundle");
  s.MakeFolder("Evil.bundle/Contents");
  s.Put("Evil.bundle/Contents/Info.json", "{\"CFBundleExecutable\": \"../../x\"}");
  EXPECT_FALSE(DynamicLibrary(FolderPath(String(s("Evil.bundle")))).Load());
  s.MakeFolder("Broken.bundle");
  s.MakeFolder("Broken.bundle/Contents");
  s.Put("Broken.bundle/Contents/Info.json", "{\"CFBundleName\": ");
  DynamicLibrary broken{FolderPath(String(s("Broken.bundle")))};
  ASSERT_TRUE(broken.Load());
  EXPECT_TRUE(broken.GetInfoString(String("CFBundleName")).IsNull());
  EXPECT_EQ(broken.GetSymbol(String("anything")), nullptr);
  EXPECT_FALSE(DynamicLibrary(FolderPath(String(s("None.bundle")))).Load());
}

TEST(DynamicLibrary, ReadsArchitecturesFromHeaders) {
  ScratchFolder s;
  const uint32_t fat = 0xCAFEBABE, x64 = 0x01000007, i386 = 7;
  std::string fatTwo = Words32({fat, 2}, true) + Words32({i386, 3, 0, 0, 0}, true) + Words32({x64, 3, 0, 0, 0}, true);
  std::string fatMany = Words32({fat, 20}, true) + std::string(20 * 20, '\0');
  std::string fatShort = Words32({fat, 2}, true) + Words32({i386, 3, 0, 0, 0}, true);
  std::string thin64 = Words32({0xFEEDFACF, x64, 3, 0, 0, 0, 0, 0}, false);
  std::string thinPPC = Words32({0xFEEDFACE, 18, 0, 0, 0, 0, 0}, true);
  std::string thinCut = Words32({0xFEEDFACF, x64}, false);
  std::string elf = std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(11, '\0') + std::string("\x3e\x00", 2);
  std::string elfPPC = std::string("\x7f" "ELF\x01\x02\x01", 7) + std::string(11, '\0') + std::string("\x00\x14", 2);
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Architecture> expected;
  } cases[] = {
      {"fat two", fatTwo, {Architecture::I386, Architecture::X86_64}},
      {"fat twenty", fatMany, {}},
      {"fat cut", fatShort, {}},
      {"thin 64", thin64, {Architecture::X86_64}},
      {"thin ppc", thinPPC, {Architecture::PPC}},
      {"thin cut", thinCut, {}},
      {"elf x86-64", elf, {Architecture::X86_64}},
      {"elf ppc", elfPPC, {Architecture::PPC}},
      {"three bytes", "\xca\xfe\xba", {}},
      {"text", "hello world", {}},
  };
  for (const Case& c : cases) {
    std::string path = s.Put(c.name, c.bytes);
    EXPECT_EQ(DynamicLibrary::ReadArchitectures(FilePath(String(path))), c.expected) << c.name;
  }
  EXPECT_TRUE(DynamicLibrary::ReadArchitectures(FilePath(String(s("missing")))).empty());
}
