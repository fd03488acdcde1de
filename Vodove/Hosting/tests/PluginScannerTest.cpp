/*
 * Runs the real PluginScanner over small folder trees and checks which plug-ins it lists, with
 * what name, path, identifier and group. TempTree builds a tree for one test and deletes it at the
 * end; Names and Named then pick the results apart. The VST tests need just empty-looking bundles
 * and files, while the LV2 tests use Turtle descriptions, either written on the spot or from the
 * prepared test folder. Where the default LV2 folders matter, LV2_PATH is set for the length of a
 * block, and the scan must run inside it.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Vodove/Hosting/LV2Plugin.h"
#include "Vodove/Hosting/PluginScanner.h"
#include "Vodove/Hosting/tests/HostingTestSupport.h"

using Vodove::PluginID;
using Vodove::PluginScanner;

namespace {

// A folder tree under the temporary folder, removed at the end.
class TempTree {
 public:
  TempTree() {
    std::string pattern = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/tavro-scan-XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable, zero-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    root_ = mkdtemp(buffer.data());
  }
  ~TempTree() { std::system(("rm -rf '" + root_ + "'").c_str()); }
  const std::string& root() const { return root_; }
  // Makes the parent folders first. The path needs at least one slash, since without one the whole
  // name would be created as a folder.
  void file(const std::string& relative) {
    folder(relative.substr(0, relative.rfind('/')));
    std::ofstream(root_ + "/" + relative) << "x";
  }
  // Creates each level in turn: "lv2/a.lv2" makes lv2, then lv2/a.lv2. The result of mkdir is
  // ignored, so levels left by an earlier call are simply reused.
  void folder(const std::string& relative) {
    std::string path = root_;
    size_t from = 0;
    while (from <= relative.size()) {
      size_t slash = relative.find('/', from);
      if (slash == std::string::npos) slash = relative.size();
      path += "/" + relative.substr(from, slash - from);
      mkdir(path.c_str(), 0700);
      from = slash + 1;
    }
  }

 private:
  std::string root_;
};

std::vector<std::string> Names(const std::vector<PluginScanner::FoundPlugin>& found) {
  std::vector<std::string> names;
  for (const auto& f : found) names.push_back(f.name.StdString());
  return names;
}

// Gives the first find with that name, or null. The pointer leads into the vector and is valid
// only while that vector is left unchanged.
const PluginScanner::FoundPlugin* Named(const std::vector<PluginScanner::FoundPlugin>& found, const char* name) {
  for (const auto& f : found)
    if (f.name == String(name)) return &f;
  return nullptr;
}

TEST(PluginScanner, FindsBundlesAndLibrariesInAFolderAndItsSubfolders) {
  TempTree tree;
  tree.file("vst/Vendor/A.vst/Contents/Info.plist");
  tree.file("vst/Deep/Sub/B.vst/Contents/Info.plist");  // two levels down: not found
  tree.file("vst/X.component/Contents/Info.plist");     // any extension
  tree.file("vst/J.vst/Contents/Info.json");            // the info file of bundles here
  tree.file("vst/plain.so");
  tree.file("vst/Vendor/inner.so");
  tree.file("vst/Deep/Sub/deep.so");  // two levels down: not found
  tree.file("vst/readme.txt");
  tree.folder("vst/Empty.vst/Contents");  // no info file: walked as a folder
  tree.file("vst2/Late.vst/Contents/Info.plist");

  PluginScanner scanner;
  std::vector<PluginScanner::FoundPlugin> found;
  found.push_back({});  // appended to, not replaced
  scanner.scanVST(found, {Util::FolderPath(tree.root() + "/vst"), Util::FolderPath(tree.root() + "/missing"),
                          Util::FolderPath(tree.root() + "/vst2")});

  // The blank entry put in beforehand, five finds from vst and one from vst2. The missing folder
  // between them adds nothing and does not stop the scan.
  ASSERT_EQ(found.size(), 7u);
  std::vector<std::string> names = Names(found);
  // Removes the blank entry at the front. Late is then taken off the back, where list order puts
  // it, and the remaining five are sorted because their order depends on the file system.
  names.erase(names.begin());
  // Entries of one folder come in the file system's order; folders in list order.
  EXPECT_EQ(names.back(), "Late");
  names.pop_back();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "J", "X", "inner", "plain"}));

  const auto* a = Named(found, "A");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->path.GetPathString(), String(tree.root() + "/vst/Vendor/A.vst"));
  EXPECT_EQ(a->id.kind, PluginID::VST);
  // The scan does not learn the unique id, so a VST find is identified by its path with 0 in that
  // place.
  EXPECT_EQ(a->id.vstUniqueID, 0u);
  EXPECT_EQ(a->id, PluginID::makeVST(String(tree.root() + "/vst/Vendor/A.vst"), 0));
  const auto* plain = Named(found, "plain");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->path.GetPathString(), String(tree.root() + "/vst/plain.so"));
  EXPECT_EQ(plain->id.vstPath.GetPathString(), String(tree.root() + "/vst/plain.so"));
}

TEST(PluginScanner, NoFolderNoFindAndNoOtherKinds) {
  PluginScanner scanner;
  std::vector<PluginScanner::FoundPlugin> found;
  scanner.scanVST(found, {Util::FolderPath("/nonexistent/tavro/vst")});
  // An empty list means no VST folders at all, unlike scanLV2, which then turns to its default
  // folders.
  scanner.scanVST(found, {});
  scanner.scanDX(found);
  // Starts at a value other than 0, so the check below shows that scanAU wrote the seed.
  uint32_t seed = 77;
  scanner.scanAU(found, seed);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(seed, 0u);
}

// The test bundles: found from their Turtle files, their libraries never loaded.
TEST(PluginScanner, ListsLV2BundlesWithoutLoadingThem) {
  TempTree tree;
  tree.file("lv2/broken.lv2/plugin.ttl");  // no manifest: not a bundle
  PluginScanner scanner;
  std::vector<PluginScanner::FoundPlugin> found;
  scanner.scanLV2(found, {Util::FolderPath(TAVRO_TEST_LV2_FOLDER), Util::FolderPath(tree.root() + "/lv2")});

  // Both come from the prepared folder; broken.lv2 has a Turtle file but no manifest.ttl and is
  // passed over.
  ASSERT_EQ(found.size(), 2u);
  const auto* gain = Named(found, "Tavro Test Gain");
  const auto* instrument = Named(found, "Tavro Test Instrument");
  ASSERT_TRUE(gain && instrument);
  EXPECT_EQ(gain->id, PluginID::makeLV2("urn:tavro:test:lv2-gain"));
  EXPECT_EQ(gain->id.ToString(), String("LV2: urn:tavro:test:lv2-gain"));
  EXPECT_EQ(instrument->id.lv2URI, String("urn:tavro:test:lv2-instrument"));
  EXPECT_EQ(gain->path.GetPathString(), String(TAVRO_TEST_LV2_GAIN_LIBRARY));
  EXPECT_EQ(instrument->path.GetPathString(), String(TAVRO_TEST_LV2_INSTRUMENT_LIBRARY));
  for (const char* library : {TAVRO_TEST_LV2_GAIN_LIBRARY, TAVRO_TEST_LV2_INSTRUMENT_LIBRARY}) {
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so null shows that
    // it was not loaded. A handle that does come back counts as a new reference and has to be
    // closed.
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_EQ(handle, nullptr) << library << " was loaded by the scan";
    if (handle) dlclose(handle);
  }
}

// A description that names no library is listed without a path and never
// taken as a file name.
TEST(PluginScanner, AnLV2DescriptionWithoutALibrary) {
  TempTree tree;
  tree.folder("lv2/nobinary.lv2");
  std::ofstream(tree.root() + "/lv2/nobinary.lv2/manifest.ttl")
      << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
         "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
         "<urn:tavro:test:no-binary> a lv2:Plugin ; doap:name \"No Binary\" .\n";
  PluginScanner scanner;
  std::vector<PluginScanner::FoundPlugin> found;
  scanner.scanLV2(found, {Util::FolderPath(tree.root() + "/lv2")});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].id.lv2URI, String("urn:tavro:test:no-binary"));
  EXPECT_TRUE(found[0].path.IsEmpty());

  // Nor does the loader take it for a file: it fails to load.
  {
    // The plug-in is given just a URI, so the folder that describes it must be on the path before
    // the constructor runs.
    Vodove::Test::ScopedEnv lv2Path("LV2_PATH", tree.root() + "/lv2");
    // A trial load goes as far as instantiating.
    Vodove::LV2Plugin plugin(String("urn:tavro:test:no-binary"), DSP::kChannelConfigStereo, true, 48000.0f);
    EXPECT_FALSE(plugin.isLoaded());
    EXPECT_EQ(plugin.getFailureStage(), uint32_t(Vodove::LV2Plugin::kFailed));
    EXPECT_TRUE(plugin.getLibraryPath().IsEmpty());
  }
}

// Each LV2 plug-in comes with the group the plug-in list shows it in: its
// class, else its author, else its project.
TEST(PluginScanner, AnLV2PluginsGroupIsItsClassThenItsAuthorOrProject) {
  TempTree tree;
  // The bundle text serves as folder name, end of the URI and plug-in name. The description is
  // inserted after the URI in the manifest. The rows vary the position of lv2:Plugin among the
  // classes and add an unknown class, neither of which may change the group.
  struct Case {
    const char* bundle;
    const char* description;
    const char* group;
  } cases[] = {
      {"comp", "a lv2:Plugin, lv2:CompressorPlugin", "Compressor"},
      {"eq", "a lv2:ParaEQPlugin, lv2:Plugin", "Parametric EQ"},
      {"midi", "a lv2:Plugin, lv2:MIDIPlugin, <urn:tavro:test:class:Other>", "MIDI"},
      {"author", "a lv2:Plugin ; doap:maintainer [ foaf:name \"Some Author\" ]", "Some Author"},
      {"project", "a lv2:Plugin ; lv2:project <urn:tavro:test:a-project>", "Some Project"},
      {"none", "a lv2:Plugin", ""},
  };
  for (const Case& c : cases) {
    const std::string folder = tree.root() + "/lv2/" + c.bundle + ".lv2";
    tree.folder(std::string("lv2/") + c.bundle + ".lv2");
    // For "comp" the last line reads: <urn:tavro:test:comp> a lv2:Plugin, lv2:CompressorPlugin ;
    // doap:name "comp" . The project is named in every manifest, but only the "project" row refers
    // to it.
    std::ofstream(folder + "/manifest.ttl")
        << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
           "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
           "<urn:tavro:test:a-project> doap:name \"Some Project\" .\n"
           "<urn:tavro:test:"
        << c.bundle << "> " << c.description << " ; doap:name \"" << c.bundle << "\" .\n";
  }
  PluginScanner scanner;
  std::vector<PluginScanner::FoundPlugin> found;
  scanner.scanLV2(found, {Util::FolderPath(tree.root() + "/lv2")});
  // One find per row also shows that the project, which has a name but is no plug-in, is not
  // listed.
  ASSERT_EQ(found.size(), sizeof cases / sizeof cases[0]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle);
    const auto* plugin = Named(found, c.bundle);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->group.StdString(), std::string(c.group));
  }
}

TEST(PluginScanner, LV2DefaultFoldersComeFromTheLV2Path) {
  std::vector<Util::FolderPath> folders;
  std::vector<PluginScanner::FoundPlugin> found;
  {
    // The variable holds folders separated by colons. The first does not exist; it still counts as
    // a default folder but contributes no finds.
    Vodove::Test::ScopedEnv lv2Path("LV2_PATH", std::string("/nonexistent/tavro:") + TAVRO_TEST_LV2_FOLDER);
    folders = PluginScanner::DefaultLV2Folders();
    PluginScanner scanner;
    // The empty list is what makes the scanner use the defaults, so this call has to stay inside
    // the block.
    scanner.scanLV2(found, {});
  }

  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[1], Util::FolderPath(TAVRO_TEST_LV2_FOLDER));
  EXPECT_EQ(found.size(), 2u);
}

// A test never lists the machine's plug-ins: its default LV2 folders are an
// empty folder of its own, whatever is installed in the usual places.
TEST(PluginScanner, ATestsDefaultLV2FoldersAreItsOwnAndEmpty) {
  const std::vector<Util::FolderPath> folders = PluginScanner::DefaultLV2Folders();
  // Without this check an empty list would skip the loop below and the test would prove nothing
  // about the folders.
  ASSERT_FALSE(folders.empty());
  for (const Util::FolderPath& folder : folders) {
    const std::string text = folder.GetPathString().StdString();
    EXPECT_EQ(text.find("/usr/"), std::string::npos) << text;
    EXPECT_EQ(text.find("/.lv2"), std::string::npos) << text;
  }
  PluginScanner scanner;
  std::vector<PluginScanner::FoundPlugin> found;
  scanner.scanLV2(found, {});
  // The message is built only when the check fails, that is, when there is at least one find, so
  // front() is not reached on an empty vector.
  EXPECT_TRUE(found.empty()) << found.size() << " plug-ins, the first " << found.front().id.lv2URI.StdString();
}

}  // namespace
