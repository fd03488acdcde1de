/*
 * Joins a fake product set, in-memory preferences and a throwaway folder into a preset factory and
 * hub, and puts a test window on top. savePreset writes the live parameters to the folder, while
 * edit, liveValue and editableParam change and read those same parameters. TestPresetWindow
 * supplies plain widgets and a ScriptedExplorer, whose members hold the answers a test sets
 * beforehand and the reports it reads afterwards.
 */
#pragma once

// A preset manager over the suite's real DSP set: the product's preset file
// factory, a whole-chain hub, a temporary preset folder, and a window and
// explorer whose questions, renames and reports are scripted and recorded.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PluginCore/Preset/PresetDSPOperations.h"
#include "PluginCore/Preset/PresetFile.h"
#include "PluginCore/Preset/SuitePresetHubs.h"
#include "controller/ParamConfigFile.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"
#include "ui/panels/presets/PresetExplorerView.h"
#include "ui/panels/presets/PresetWindowBase.h"
#include "ui/panels/presets/TavroPresetExplorerView.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/controls/RadioButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace preset_test {

inline String S(const char* t) { return String(t); }
inline String S(const std::string& t) { return String(t.c_str()); }

// mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and not a
// pointer to a literal.
struct TempFolder {
  std::string path;
  TempFolder() {
    char pattern[] = "/tmp/tavro-presets-XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
  }
  ~TempFolder() {
    // The error_code overloads keep the destructor from throwing on file system errors. Owner
    // rights are restored first because refuseWrites leaves a folder at 0555, and entries cannot
    // be removed from a directory without write permission.
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path, ignored);
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
};

// Creates missing parent folders and replaces existing content. The stream is a temporary, so the
// text is flushed and the file closed when the statement ends.
inline void writeText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

// Copies the characters unformatted, so spaces and line ends survive. A file that cannot be opened
// reads as empty text.
inline std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder that refuses new files: no write permission and, for a user the
// permission does not stop (root), the temporary names of the files to be
// written taken by folders.
inline void refuseWrites(const std::string& folder, const std::vector<std::string>& names) {
  // Has to come before the chmod, while the folder still takes entries. For "A.xml" it makes a
  // directory "A.xml.tmp~", which not even root can open for writing as a file.
  for (const std::string& n : names) std::filesystem::create_directories(folder + "/" + n + ".tmp~");
  ::chmod(folder.c_str(), 0555);
}

// Records what the explorer would ask and report; renames answer `renameTo`.
template <typename Base>
class ScriptedExplorer : public Base {
 public:
  using Base::Base;
  std::vector<String> failures;
  unsigned renamesAsked = 0;
  String renameTo;
  bool answer = true;

 protected:
  // An empty renameTo plays the user cancelling: text stays untouched and false is returned.
  // renamesAsked counts those cases too.
  bool editRowName(unsigned, String& text) override {
    ++renamesAsked;
    if (renameTo.IsEmpty()) return false;
    text = renameTo;
    return true;
  }
  // Gives the same answer to whichever question is asked, so a test sets answer before the action
  // that asks.
  bool ask(typename Base::Question, const String&) override { return answer; }
  void reportFailure(const String& text) override { failures.push_back(text); }
};

using Explorer = ScriptedExplorer<UI::PresetExplorerViewBase>;
using TavroExplorer = ScriptedExplorer<UI::TavroPresetExplorerView>;

class TestPresetWindow : public UI::PresetWindowBase {
 public:
  TestPresetWindow(UI::Frame* frame, UI::Window* parent, Util::ConfigFile* config, Preset::PresetHubBase* hub,
                   std::string folder)
      : PresetWindowBase(frame, parent, config, 7, hub), folder_(std::move(folder)) {}
  UI::Window* createPushButton(UI::Frame* f, UI::Window* p, const String& name, const String& caption) override {
    return new UI::PushButton(f, p, name, checked_value<String>(caption), checked_value<String>());
  }
  UI::Window* createCheckBox(UI::Frame* f, UI::Window* p, const String& name, const String& label,
                             Controller::BoolParamConfigFile* param) override {
    return new UI::CheckBox(f, p, name, label, param);
  }
  UI::Window* createRadioButton(UI::Frame* f, UI::Window* p, const String& name, const String& caption) override {
    return new UI::RadioButton(f, p, name, caption);
  }
  UI::Window* createEditBox(UI::Frame* f, UI::Window* p, const String& name, const String& text) override {
    return new UI::Edit(f, p, name, text);
  }
  UI::PresetExplorerViewBase* createPresetExplorer(UI::Frame* f, UI::Window* p, const String& name,
                                                   Util::ConfigFile* config, const String& folder,
                                                   Preset::PresetFileFactoryBase* factory) override {
    // Kept as the scripted type so that tests can reach its script and records. explorer is null
    // until the base class calls this.
    explorer = new Explorer(f, p, name, config, folder, factory, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return explorer;
  }
  // Adds the closing slash that folder_ is held without: after setPresetFolder("/p/x") this
  // returns "/p/x/".
  String getPresetFolder() override { return S(folder_ + "/"); }
  void setPresetFolder(const String& folder) override { folder_ = folder.StdString(); }

  Explorer* explorer = nullptr;
  std::vector<std::pair<String, String>> reported;

 protected:
  void reportSaveFailure(const String& path, const String& reason) override {
    reported.emplace_back(path, reason);
  }

 private:
  std::string folder_;
};

// The suite's set, its preset factory and hub over a fresh preset folder.
class PresetRig : public widget_test::WidgetFixture {
 protected:
  // folder.file only composes the path of Default.xml; nothing is written there by the
  // constructor. suiteOptions and categories are static, so they can be called while the members
  // are still being built.
  PresetRig()
      : set(canvas.get(), suiteOptions()),
        dsp(set.set().GetPresetDSPInterface()),
        factory(dsp, set.set().GetPresetMetadata(), Preset::PresetScope{}, &prefs),
        hub(&factory, dsp, categories(), Util::FilePath(S(folder.file("Default.xml")))) {
    root->setBounds(0, 0, 800, 400);
  }

  static eq_panel_test::FakeProductOptions suiteOptions() {
    eq_panel_test::FakeProductOptions o;
    o.modules = {String("*")};
    o.suite = true;
    return o;
  }
  static std::vector<String> categories() {
    std::vector<String> c{S("Global"), S("Meters")};
    for (const char* m : Preset::kModuleCategories) c.push_back(S(m));
    return c;
  }

  // A preset of the live settings with a name, written to the folder.
  std::string savePreset(const std::string& relative, const std::vector<std::pair<const char*, std::string>>& attrs = {}) {
    // The parameters are captured at the time of the call, so edit them first to save other
    // values. The full path is returned, ready for selectFile or readText.
    auto file = factory.createPresetFile();
    Preset::PresetData data = Preset::capturePresetData(*dsp);
    for (const auto& a : attrs) file->setAttribute(S(a.first), S(a.second));
    const std::string path = folder.file(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    file->saveAs(Util::FilePath(S(path)), data, false);
    return path;
  }

  // The form is stored before the window is built, and init comes before showing. The caller owns
  // the window and must let it go before the rig, whose preferences and hub it uses.
  std::unique_ptr<TestPresetWindow> makeWindow(bool attached = true) {
    prefs.SetBool(S("PresetAttached"), attached);
    auto w = std::make_unique<TestPresetWindow>(frame, root, &prefs, &hub, folder.path);
    w->init();
    w->showPresetWindow();
    return w;
  }

  // The live value of a parameter that presets store, as text.
  std::string liveValue(const Preset::ParamKey& key) {
    const Preset::PresetData live = Preset::capturePresetData(*dsp);
    // r points into the local snapshot, so the value is turned into text before returning. at()
    // throws for a key that presets do not store.
    const Preset::ParamRecord& r = live.params.at(key);
    // The cases follow the order of the variant's types; if that order changes, boost::get throws
    // here and in edit.
    switch (r.which()) {
      case 0: return std::to_string(boost::get<Preset::FloatParamRecord>(r).value);
      case 1: return boost::get<Preset::BoolParamRecord>(r).value ? "true" : "false";
      default: return std::to_string(boost::get<Preset::UIntParamRecord>(r).value);
    }
  }
  // Moves the parameter to another value, as a control would.
  bool edit(const Preset::ParamKey& key) {
    Preset::PresetData live = Preset::capturePresetData(*dsp);
    Preset::ParamRecord& r = live.params.at(key);
    const std::string before = liveValue(key);
    if (r.which() == 0) {
      auto& f = boost::get<Preset::FloatParamRecord>(r);
      // Halving and adding 0.125 turns 1 into 0.625 and 0 into 0.125. A value of 0.25 maps to
      // itself, and edit then returns false.
      f.handle.SetValue(DSP::kUIThread, f.value * 0.5f + 0.125f, DSP::ParamValueSource());
    } else if (r.which() == 1) {
      auto& b = boost::get<Preset::BoolParamRecord>(r);
      b.handle.SetValue(DSP::kUIThread, !b.value, DSP::ParamValueSource());
    } else {
      auto& u = boost::get<Preset::UIntParamRecord>(r);
      u.handle.SetValue(DSP::kUIThread, u.value + 1, DSP::ParamValueSource());
      // At the top of a range the step up may not take, so a step down is tried: from 3, first 4,
      // then 2. The test for u.value > 0 keeps an unsigned 0 from wrapping round.
      if (liveValue(key) == before && u.value > 0) u.handle.SetValue(DSP::kUIThread, u.value - 1, DSP::ParamValueSource());
    }
    // Read back from the live set, since a parameter may refuse or limit what was written.
    return liveValue(key) != before;
  }
  // A parameter that presets store and that takes another value (set back).
  Preset::ParamKey editableParam() {
    const Preset::PresetData live = Preset::capturePresetData(*dsp);
    for (const auto& p : live.params) {
      const std::string before = liveValue(p.first);
      if (!edit(p.first)) continue;
      // live was captured before the first edit, so applying it undoes the change. A parameter
      // that does not come back to its old text is passed over; if none qualifies, the result is a
      // default key.
      Preset::applyPresetData(*dsp, live);
      if (liveValue(p.first) == before) return p.first;
    }
    return Preset::ParamKey();
  }

  // Members are built in this order and destroyed in reverse: the factory needs prefs and dsp, and
  // the hub needs the factory, dsp and the folder's path. dsp is borrowed from set, so set must
  // stay above it.
  eq_panel_test::MemoryPreferences prefs;
  TempFolder folder;
  eq_panel_test::FakeProductSet set;
  Preset::OstrelPresetDSPSetInterface* dsp;
  Preset::PresetFileFactory factory;
  Preset::TavroPresetHub hub;
};

}  // namespace preset_test
