/*
 * Tests PresetFile on real files in the folder of a Rig, which also supplies the plug-in and its
 * DSP set. The tests set parameters or write documents by hand, let PresetFile read or save, and
 * then look at the bytes, the parsed XML or the object's state. Asked stands in for the overwrite
 * dialogue. Some tests change state outside the rig and put it back: the process's file size
 * limit, a folder's permissions and the "PresetFolder" preference. The last one deletes and
 * recreates the default preset folder under the user's documents.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tinyxml.h>

#include <csignal>
#include <dirent.h>
#include <set>
#include <vector>

#include "PluginCore/Plugin.h"
#include "PluginCore/Preset/PresetDSPOperations.h"
#include "PresetRig.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/SystemInfo.h"

using PresetRig::Rig;
using Preset::VarnelPlugin::PresetFile;
using Util::FilePath;

namespace {

// Records each overwrite question and gives a scripted answer. The lambda holds this and reads
// answer when asked, so a test can switch it between saves, but the object must stay in place
// while the file may still ask.
struct Asked {
  std::vector<std::pair<std::string, std::string>> questions;
  bool answer = false;
  PresetFile::Question question() {
    return [this](const String& title, const String& text) {
      questions.emplace_back(title.CStr(), text.CStr());
      return answer;
    };
  }
};

// The element and parameter ids of a category, as a set, so the order in the file does not matter.
// A null category gives an empty set. Both attributes must be present, since a std::string cannot
// be made from null.
std::set<std::pair<std::string, std::string>> ParamsOf(const TiXmlElement* category) {
  std::set<std::pair<std::string, std::string>> out;
  for (const TiXmlElement* p = category ? category->FirstChildElement("Param") : nullptr; p;
       p = p->NextSiblingElement("Param"))
    out.emplace(p->Attribute("ElementID"), p->Attribute("ParamID"));
  return out;
}

// Skips names starting with a dot, which covers the "." and ".." entries. A folder that cannot be
// opened gives an empty list.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    ::closedir(d);
  }
  return out;
}

// A file of current values, written to path.
void WriteCurrent(Rig&, PresetFile& file, const std::string& path) {
  // The DSP set's present values must be captured first, because saveAs writes the data it is
  // handed. Passing false keeps a modification stamp out of the file.
  file.setData(Preset::capturePresetData(*file.getDSPInterface()));
  file.saveAs(FilePath(path.c_str()), file.getData(), false);
}

}  // namespace

// Three changed parameters and the never-kept ones: only the three are
// written, in the declared document form.
TEST(VarnelPresetFile, WritesOnlyChangedCoveredParametersInTheDocumentForm) {
  Rig rig;
  // The category is not the same as the element: "Orientation" lies in the element "State" but is
  // expected under the category "Meters" below.
  PresetRig::Set(rig.set(), "Global", "Level Type", 1);
  PresetRig::Set(rig.set(), "Global", "Vectorscope Mode", 2);
  PresetRig::Set(rig.set(), "State", "Orientation", 1);
  // From here on, three values a preset must leave out although they were changed.
  PresetRig::Set(rig.set(), "Global", "Global Dirty Flag", 1);
  PresetRig::Set(rig.set(), "State", "Plane 2 Is Visible", 1);
  PresetRig::Set(rig.set(), "Global", "Global Opacity", 50);
  PresetFile file(rig.plugin());
  // The test rests on this: with verbose set, writeXml would pass the parameters of a disabled
  // category through.
  ASSERT_FALSE(file.verbose);
  WriteCurrent(rig, file, rig.path("Three.xml"));

  TiXmlDocument doc;
  // The returned pointer alone does not decide; a null one still passes if the document reports no
  // error.
  ASSERT_TRUE(doc.Parse(PresetRig::ReadAll(rig.path("Three.xml")).c_str()) || !doc.Error());
  const TiXmlDeclaration* decl = doc.FirstChild()->ToDeclaration();
  ASSERT_NE(decl, nullptr);
  EXPECT_STREQ(decl->Version(), "1.0");
  EXPECT_STREQ(decl->Standalone(), "yes");
  // TinyXML gives empty text, not null, for an encoding the declaration leaves out.
  EXPECT_STREQ(decl->Encoding(), "");
  const TiXmlElement* root = doc.RootElement();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->Value(), "Ormelin");
  std::vector<std::pair<std::string, std::string>> attributes;
  for (const TiXmlAttribute* a = root->FirstAttribute(); a; a = a->Next()) attributes.emplace_back(a->Name(), a->Value());
  // Further attributes may follow, but these three must come first and in this order.
  ASSERT_GE(attributes.size(), 3u);
  EXPECT_EQ(attributes[0], std::make_pair(std::string("PresetVer"), std::string("1")));
  // The version 1040 and the build 438 come from the rig's plug-in definition.
  EXPECT_EQ(attributes[1], std::make_pair(std::string("PluginVer"), std::string("1040")));
  EXPECT_EQ(attributes[2], std::make_pair(std::string("PluginBuild"), std::string("438")));
  std::vector<std::string> children;
  for (const TiXmlElement* c = root->FirstChildElement(); c; c = c->NextSiblingElement()) children.push_back(c->Value());
  EXPECT_EQ(children, (std::vector<std::string>{"Global", "Meters"}));
  EXPECT_STREQ(root->FirstChildElement("Global")->Attribute("Enabled"), "1");
  EXPECT_EQ(ParamsOf(root->FirstChildElement("Global")),
            (std::set<std::pair<std::string, std::string>>{{"Global", "Level Type"}, {"Global", "Vectorscope Mode"}}));
  EXPECT_EQ(ParamsOf(root->FirstChildElement("Meters")),
            (std::set<std::pair<std::string, std::string>>{{"State", "Orientation"}}));
  // Raw bytes of the two state elements must not slip in beside the parameters. A category without
  // "ExtraBytes" passes.
  for (const char* category : {"Global", "Meters"})
    for (const TiXmlElement* x = root->FirstChildElement(category)->FirstChildElement("ExtraBytes"); x;
         x = x->NextSiblingElement("ExtraBytes")) {
      EXPECT_STRNE(x->Attribute("ElementID"), "State");
      EXPECT_STRNE(x->Attribute("ElementID"), "Preset State");
    }

  // A disabled category keeps its element, without parameters.
  Preset::PresetData data = file.getData();
  // data is a copy, so the file object sees the disabled category only through saveAs.
  data.categories[String("Global")] = false;
  file.saveAs(FilePath(rig.path("NoGlobal.xml").c_str()), data, false);
  TiXmlDocument second;
  second.Parse(PresetRig::ReadAll(rig.path("NoGlobal.xml")).c_str());
  const TiXmlElement* global = second.RootElement()->FirstChildElement("Global");
  ASSERT_NE(global, nullptr);
  EXPECT_STREQ(global->Attribute("Enabled"), "0");
  EXPECT_TRUE(ParamsOf(global).empty());
  // "Orientation" is still there: disabling one category leaves the other's parameters alone.
  EXPECT_EQ(ParamsOf(second.RootElement()->FirstChildElement("Meters")).size(), 1u);
}

// Written and read back, a preset restores every covered parameter (also
// those left out at their defaults) and leaves preference-kept ones alone.
TEST(VarnelPresetFile, RoundTripRestoresCoveredParametersOnly) {
  Rig rig;
  PresetRig::Set(rig.set(), "Global", "Level Type", 1);
  PresetRig::Set(rig.set(), "State", "Orientation", 1);
  PresetRig::Set(rig.set(), "State", "Spectrogram X Translation", 0.25);
  PresetFile writer(rig.plugin());
  WriteCurrent(rig, writer, rig.path("Trip.xml"));
  // Captured while the set still holds the written values, for the full comparison at the end.
  const Preset::PresetData before = Preset::capturePresetData(*writer.getDSPInterface());

  // Moves the values away from what was written, so that finding them again proves they came from
  // the file.
  PresetRig::Set(rig.set(), "Global", "Level Type", 0);
  PresetRig::Set(rig.set(), "State", "Orientation", 0);
  PresetRig::Set(rig.set(), "State", "Spectrogram X Translation", -0.5);
  PresetRig::Set(rig.set(), "Global", "Level Pause", 1);  // at its default in the file
  // Opacity is not part of a preset, so this 40 must survive the load.
  PresetRig::Set(rig.set(), "Global", "Global Opacity", 40);

  PresetFile reader(rig.plugin());
  reader.readFile(FilePath(rig.path("Trip.xml").c_str()));
  EXPECT_TRUE(reader.isOwnFile());
  EXPECT_EQ(reader.getName(), String("Trip"));
  Preset::applyPresetData(*reader.getDSPInterface(), reader.getData(), reader.getData().categories);
  EXPECT_EQ(PresetRig::Get(rig.set(), "Global", "Level Type"), 1.0);
  EXPECT_EQ(PresetRig::Get(rig.set(), "State", "Orientation"), 1.0);
  // Compared with a tolerance, since the fraction has been through text and back.
  EXPECT_NEAR(PresetRig::Get(rig.set(), "State", "Spectrogram X Translation"), 0.25, 1e-6);
  // The file has no entry for this parameter, so applying the preset must reset it from 1 to its
  // default 0.
  EXPECT_EQ(PresetRig::Get(rig.set(), "Global", "Level Pause"), 0.0);
  EXPECT_EQ(PresetRig::Get(rig.set(), "Global", "Global Opacity"), 40.0);
  const Preset::PresetData after = Preset::capturePresetData(*reader.getDSPInterface());
  // Covers the parameters not checked one by one above.
  EXPECT_TRUE(Preset::arePresetDataEqual(*reader.getDSPInterface(), before, after, false));
}

// Reading checks the preset version, then the plug-in version, then the
// root's name; both categories must be there; a non-XML file is a file fault.
TEST(VarnelPresetFile, ReadingChecksVersionsInOrder) {
  Rig rig;
  struct Case {
    const char* root;
    const char* presetVer;
    const char* pluginVer;
    bool withMeters;
    const char* error;  // null: read
    // The expected isOwnFile. It follows the root's name even when the read throws, so a file with
    // a refused version still counts as the plug-in's own.
    bool own;
  };
  // The first row has both versions wrong and expects the preset version's message, which shows
  // the order of the tests. The others bracket the accepted range around the plug-in's 1040: 999
  // and 1041 fail, 1000 and 1040 pass. The "Tavro7App" row has good versions, so the root's name
  // is what fails.
  const Case cases[] = {
      {"Ormelin", "2", "999", true, "Invalid params version, 2", true},
      {"Ormelin", "1", "999", true, "Invalid plugin version, 999", true},
      {"Ormelin", "1", "1041", true, "Invalid plugin version, 1041", true},
      {"Ormelin", "1", "1000", true, nullptr, true},
      {"Ormelin", "1", "1040", true, nullptr, true},
      {"Tavro7App", "1", "1040", true, "Invalid preset file type, Tavro7App", false},
      {"Ormelin", "1", "1040", false, "Missing category: Meters", true},
  };
  for (const Case& c : cases) {
    const std::string path = rig.path("Case.xml");
    PresetRig::WriteAll(path, PresetRig::Document(c.root, c.presetVer, c.pluginVer, c.withMeters));
    PresetFile file(rig.plugin());
    // Stays empty when nothing is thrown, which is how a row without an expected error is matched.
    std::string error;
    try {
      file.readFile(FilePath(path.c_str()));
    } catch (const Preset::Exception::Parse& e) {
      error = e.Message().CStr();
    }
    EXPECT_EQ(error, c.error ? c.error : "") << c.root << " " << c.presetVer << " " << c.pluginVer;
    EXPECT_EQ(file.isOwnFile(), c.own) << c.root;
  }

  PresetRig::WriteAll(rig.path("Junk.xml"), "this is <not XML");
  PresetFile junk(rig.plugin());
  try {
    // Must raise the file fault, not the Parse fault caught above: readFile finds the XML error
    // before the preset checks are reached.
    junk.readFile(FilePath(rig.path("Junk.xml").c_str()));
    ADD_FAILURE() << "read a non-XML file";
  } catch (const Util::Exception::FileIO& e) {
    EXPECT_EQ(e.GetKind(), Util::Exception::FileIO::UnexpectedError);
  }
  EXPECT_EQ(PresetFile::getCategoryName(0), String("Global"));
  EXPECT_EQ(PresetFile::getCategoryName(1), String("Meters"));
  EXPECT_EQ(PresetFile::getCategoryName(2), String("Unknown"));
  EXPECT_FALSE(PresetFile::isCategory(String("Unknown")));
}

// Another product's preset is overwritten only after a yes; a non-XML target
// is never touched; the plug-in's own files and new paths need no question.
TEST(VarnelPresetFile, AsksBeforeOverwritingAnotherProductsPreset) {
  Rig rig;
  const std::string mix = rig.path("Mix.xml");
  // Version 7000 would be refused on reading, but overwriting looks at the root's name alone.
  const std::string foreign = PresetRig::Document("Tavro7App", "1", "7000");
  PresetRig::WriteAll(mix, foreign);
  Asked asked;
  PresetFile file(rig.plugin());
  file.askOverwrite = asked.question();

  // answer is still false. A declined question makes saveAs return without an exception, so the
  // proof is the unchanged file.
  file.saveAs(FilePath(mix.c_str()), file.getData(), false);
  ASSERT_EQ(asked.questions.size(), 1u);
  EXPECT_EQ(asked.questions[0].first, "Overwrite File?");
  EXPECT_EQ(asked.questions[0].second, "Are you sure you want to overwrite the Tavro7App preset Mix");
  EXPECT_EQ(PresetRig::ReadAll(mix), foreign);

  // Unscripted, without a window server, the question answers no.
  PresetFile unscripted(rig.plugin());
  unscripted.saveAs(FilePath(mix.c_str()), unscripted.getData(), false);
  EXPECT_EQ(PresetRig::ReadAll(mix), foreign);

  // The same lambda now says yes, and the question count grows to 2 because the root on disk is
  // still the other product's.
  asked.answer = true;
  file.saveAs(FilePath(mix.c_str()), file.getData(), false);
  EXPECT_EQ(asked.questions.size(), 2u);
  EXPECT_NE(PresetRig::ReadAll(mix).find("<Ormelin"), std::string::npos);

  // Now our own: no question.
  file.saveAs(FilePath(mix.c_str()), file.getData(), false);
  // A path with no file yet is allowed before a root name is looked for.
  file.saveAs(FilePath(rig.path("New.xml").c_str()), file.getData(), false);
  EXPECT_EQ(asked.questions.size(), 2u);

  // The root cannot be read, so mayOverwrite throws before asking. The question count stays at 2
  // although the scripted answer would be yes.
  PresetRig::WriteAll(rig.path("Junk.xml"), "plain text");
  try {
    file.saveAs(FilePath(rig.path("Junk.xml").c_str()), file.getData(), false);
    ADD_FAILURE() << "wrote over a non-XML file";
  } catch (const Util::Exception::FileIO& e) {
    EXPECT_EQ(e.GetKind(), Util::Exception::FileIO::UnexpectedError);
  }
  EXPECT_EQ(PresetRig::ReadAll(rig.path("Junk.xml")), "plain text");
  EXPECT_EQ(asked.questions.size(), 2u);
}

// save looks at the file on disk: a foreign preset that replaced one of ours
// since it was read is asked about.
TEST(VarnelPresetFile, SaveAsksAboutAForeignFileThatReplacedItsOwn) {
  Rig rig;
  const std::string path = rig.path("Ours.xml");
  PresetFile writer(rig.plugin());
  WriteCurrent(rig, writer, path);
  PresetFile file(rig.plugin());
  file.readFile(FilePath(path.c_str()));
  Asked asked;
  file.askOverwrite = asked.question();
  // The root on disk is the plug-in's own, so this save goes through without a question.
  file.save(false);
  EXPECT_TRUE(asked.questions.empty());

  const std::string foreign = PresetRig::Document("Tavro7App", "1", "7000");
  // Swapped behind the object's back: its presetType still says own, so a question can arise only
  // from a fresh look at the disk.
  PresetRig::WriteAll(path, foreign);
  file.save(false);
  ASSERT_EQ(asked.questions.size(), 1u);
  EXPECT_EQ(asked.questions[0].second, "Are you sure you want to overwrite the Tavro7App preset Ours");
  EXPECT_EQ(PresetRig::ReadAll(path), foreign);
}

// A write that fails midway (the file size limit stands in for a full disk)
// or into a read-only folder leaves the old file byte-identical, no
// temporary file behind, is reported, and leaves the object as it was.
TEST(VarnelPresetFile, AFailedWriteLeavesTheOldFileWhole) {
  Rig rig;
  const std::string path = rig.path("Keep.xml");
  PresetFile file(rig.plugin());
  WriteCurrent(rig, file, path);
  const std::string old = PresetRig::ReadAll(path);
  ASSERT_FALSE(old.empty());

  // Makes the new data differ from the old, so that a missing rollback would show in the
  // comparison with before.
  PresetRig::Set(rig.set(), "Global", "Level Type", 1);
  Preset::PresetData changed = Preset::capturePresetData(*file.getDSPInterface());
  file.verbose = true;  // far larger than the limit below
  const Preset::PresetData before = file.getData();

  // The state expected after each failure: the old bytes, no second file in the folder, and the
  // object's path, data and attributes as before.
  auto expectUnchanged = [&](const char* how) {
    EXPECT_EQ(PresetRig::ReadAll(path), old) << how;
    EXPECT_EQ(FilesIn(rig.folder), std::vector<std::string>{"Keep.xml"}) << how;
    EXPECT_EQ(file.getPath().GetPathString(), String(path.c_str())) << how;
    EXPECT_TRUE(Preset::arePresetDataEqual(*file.getDSPInterface(), before, file.getData(), false)) << how;
    // The failing saves ask for a modification stamp, so empty text here shows that none stayed in
    // the object.
    EXPECT_EQ(file.getAttribute(String("LastModified")), String("")) << how;
  };

  {
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // fails with an error that PresetFile can report.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowers the soft limit alone; an ordinary process may raise it again up to the unchanged hard
    // limit.
    small.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool thrown = false;
    try {
      file.saveAs(FilePath(path.c_str()), changed, true);
    } catch (const Util::Exception::FileIO&) {
      thrown = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Put back after the limit, so no write meets the small limit with the signal active.
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(thrown);
    expectUnchanged("size limit");
  }

  // Permission bits do not hold back the superuser, so the write would succeed and the check would
  // fail.
  if (::geteuid() != 0) {
    // Without write permission no new file can be created in the folder. Keep.xml itself stays
    // writable, so the failure shows that saving goes through a temporary file beside it.
    ASSERT_EQ(::chmod(rig.folder.c_str(), 0555), 0);
    bool thrown = false;
    try {
      file.saveAs(FilePath(path.c_str()), changed, true);
    } catch (const Util::Exception::FileIO&) {
      thrown = true;
    }
    ::chmod(rig.folder.c_str(), 0755);
    EXPECT_TRUE(thrown);
    expectUnchanged("read-only folder");
  }
}

// The preference names the folder only while it exists; otherwise the
// default under the user's documents, without the trailing slash.
TEST(VarnelPresetFile, ResolvesThePresetFolder) {
  Rig rig;
  Util::ConfigFile& prefs = rig.plugin()->GetPreferences();
  // A value left in the preferences would be used in place of the default.
  prefs.RemoveKey(String("PresetFolder"));
  String docs = Util::GetDocumentsFolder().GetPathString();
  // Joins the path in the same way as getPresetFolder, so the texts can be compared exactly.
  if (!docs.EndsWith(String("/"))) docs += String("/");
  const std::string fallback = std::string(docs.CStr()) + "Tessaly/Ormelin/Presets";
  // The first check needs the folder to be absent: the default then comes back without a trailing
  // slash, and after the mkdir below with one.
  std::system(("rm -rf '" + fallback + "'").c_str());

  EXPECT_EQ(std::string(PresetFile::getPresetFolder(rig.plugin()).CStr()), fallback);
  std::system(("mkdir -p '" + fallback + "'").c_str());
  EXPECT_EQ(std::string(PresetFile::getPresetFolder(rig.plugin()).CStr()), fallback + "/");
  std::system(("rm -rf '" + fallback + "'").c_str());

  const std::string mine = rig.path("Mine");
  std::system(("mkdir -p '" + mine + "'").c_str());
  PresetFile::setPresetFolder(rig.plugin(), String(mine.c_str()));
  // Stored exactly as given; the slash in the next check is added by getPresetFolder.
  EXPECT_EQ(std::string(prefs.GetString(String("PresetFolder"), String()).CStr()), mine);
  EXPECT_EQ(std::string(PresetFile::getPresetFolder(rig.plugin()).CStr()), mine + "/");
  // The preference still names the folder, but with the folder gone the default must be returned
  // again.
  std::system(("rm -rf '" + mine + "'").c_str());
  EXPECT_EQ(std::string(PresetFile::getPresetFolder(rig.plugin()).CStr()), fallback);
  // Leaves no preference behind that names a deleted folder.
  prefs.RemoveKey(String("PresetFolder"));
}
