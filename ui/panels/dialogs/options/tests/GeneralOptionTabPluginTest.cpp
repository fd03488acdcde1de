// The General tab in the plug-in builds, on probe instances made through the
// plug-in entry whose definitions answer the suite's and a single module's id.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "PluginCore/tests/PluginTestSupport.h"
#include "controller/Param.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/panels/dialogs/DelayCompensationDialog.h"
#include "ui/panels/dialogs/options/GeneralOptionTab.h"
#include "ui/panels/plugin-window/MainPluginWindow.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Dialog::OptionTab::General;

// Keeps the pointer and not a copy, so the id must outlive the definition; the string literals
// passed here do.
class NamedDefinition : public PluginTest::ProbeDefinition {
 public:
  explicit NamedDefinition(const char* id) : id_(id) {}
  String GetModuleID() const override { return String(id_); }

 private:
  const char* id_;
};

// Both factories are built on the first call, whichever is asked for, and are then shared by all
// tests of the program.
PluginTest::ProbePluginFactory& factoryFor(bool suite) {
  static PluginTest::ProbePluginFactory suiteFactory(std::unique_ptr<PluginDefinition>(new NamedDefinition("Tavro7")),
                                                      {String("DSP/AutomatableParamList.txt")});
  static PluginTest::ProbePluginFactory moduleFactory(
      std::unique_ptr<PluginDefinition>(new NamedDefinition("Tavro7EQ")), {String("DSP/AutomatableParamList.txt")});
  return suite ? suiteFactory : moduleFactory;
}
// The suite's id with this system's editor window.
class EditorFactory : public PluginTest::ProbePluginFactory {
 public:
  EditorFactory()
      : ProbePluginFactory(std::unique_ptr<PluginDefinition>(new NamedDefinition("Tavro7")),
                           {String("DSP/AutomatableParamList.txt")}) {}
  // These two overrides give instantiateUI a real MainPluginWindow, which the opacity test casts
  // the editor to.
  std::unique_ptr<PluginEditorCanvas> CreateEditorCanvas(Plugin& plugin) override {
    return UI::createPluginEditorCanvas(plugin);
  }
  std::unique_ptr<PluginEditor> CreateEditor(PluginEditorCanvas& canvas, void* parent, const int32_t position[2],
                                             Plugin& plugin, const PluginEditorNativeState& state) override {
    return UI::createPluginEditor<UI::MainPluginWindow>(canvas, parent, position, plugin, state);
  }
};
EditorFactory& editorFactory() {
  static EditorFactory factory;
  return factory;
}
// lookup is passed as a plain function and ignores its launch options, so the choice of factory
// travels through these globals. g_editor wins over g_suite, and both must be set before the
// create call.
bool g_suite = true;
bool g_editor = false;
PluginFactory* lookup(const PluginLaunchOptions&) {
  if (g_editor) return &editorFactory();
  return &factoryFor(g_suite);
}
// Sends one operation through the plug-in entry. The tests create an instance with operation 1 and
// end it with operation 7.
int32_t call(uint32_t op, uint32_t slot, PluginCore* core, void* block) {
  return PluginCoreDispatch(&lookup, kPluginInterfaceMagic, op, slot, core, block, 0);
}

class GeneralOptionTabPluginTest : public widget_test::WidgetFixture {
 protected:
  GeneralOptionTabPluginTest() {
    PluginTest::UsePrivatePreferences();
    eq_panel_test::FakeProductOptions options;
    options.modules = {String("*")};
    options.suite = true;
    product.reset(new eq_panel_test::FakeProductSet(canvas.get(), options));
    global = dynamic_cast<DSP::ElementDispatcher*>(product->element("Global"));
  }
  // Teardown runs from user to used: the window tree with a tab still in it, then the plug-in,
  // then the product set that owns the Global element. g_editor is reset so that the next test
  // gets the probe factories again; g_suite needs no reset, as makePlugin sets it each time.
  ~GeneralOptionTabPluginTest() override {
    delete root;
    root = nullptr;
    if (core) call(7, 1, core, nullptr);
    product.reset();
    g_editor = false;
  }
  // The entry writes the new instance to core through instanceOut. A failed create is recorded by
  // EXPECT without stopping the test, so callers that need the plug-in assert on the result. An
  // earlier instance must be ended first, because core holds just one.
  Plugin* makePlugin(bool suite) {
    g_suite = suite;
    std::memset(&create, 0, sizeof create);
    create.hostCallback = &PluginTest::HostRecorder::Callback;
    create.hostContext = uint64_t(uintptr_t(&host));
    create.launchOptions.hostFormat = kHostFormatVST3;
    create.instanceOut = &core;
    create.sampleRate = 48000.0f;
    create.channelConfig = 1;
    EXPECT_EQ(kPluginDone, call(1, 1, nullptr, &create));
    return static_cast<Plugin*>(core);
  }
  UI::Window* child(const char* name) const { return tab->findChild(String(name)); }

  std::unique_ptr<eq_panel_test::FakeProductSet> product;
  DSP::ElementDispatcher* global = nullptr;
  eq_panel_test::MemoryPreferences preferences{"com.tessaly.general-tab-plugin-test"};
  PluginTest::HostRecorder host;
  PluginCreateBlock create;
  PluginCore* core = nullptr;
  General* tab = nullptr;
};

TEST_F(GeneralOptionTabPluginTest, EachBuildShowsItsControls) {
  struct Build {
    bool suite;
    bool modulePresetShown;
  };
  for (const Build& b : {Build{true, true}, Build{false, false}}) {
    SCOPED_TRACE(b.suite ? "suite" : "single module");
    Plugin* plugin = makePlugin(b.suite);
    ASSERT_TRUE(plugin);
    tab = new General(frame, root, global, &preferences, plugin);
    for (const char* name : {"Opacity Slider", "Keyboard Support ComboBox", "Host Title",
                             "Delay Compensation Dialog Button", "Buffer Size Dialog Button",
                             "Host Sync Viewer Dialog Button", "FPS Slider", "Enabled Analytics CheckBox"})
      EXPECT_TRUE(child(name)->isVisible()) << name;
    EXPECT_FALSE(child("Enable Low Latency CheckBox")->isVisible());
    EXPECT_EQ(b.modulePresetShown, child("Module Preset Manager Checkbox")->isVisible());
    EXPECT_TRUE(tab->getDelayCompensationDialog());
    EXPECT_TRUE(tab->getBufferSizeDialog());
    EXPECT_TRUE(tab->getHostSyncDialog());
    // Having no parent, the dialog is not part of the tab's window tree.
    EXPECT_EQ(nullptr, tab->getDelayCompensationDialog()->getParent());
    const UI::Rect keyboard = child("Keyboard Support ComboBox")->getRect();
    EXPECT_EQ(UI::Point(573, 98), UI::Point(keyboard.left, keyboard.top));
    // The tab goes before the plug-in it points to. Clearing core afterwards keeps the fixture's
    // destructor from ending the same instance twice.
    delete tab;
    tab = nullptr;
    call(7, 1, core, nullptr);
    core = nullptr;
  }
}

// Every shown child of the tab, the labels and readout texts the controls
// place beside themselves included, lies inside the tab and keeps clear of
// every other one.
TEST_F(GeneralOptionTabPluginTest, NoTwoShownControlsOverlapInAnyBuild) {
  enum class Form { Application, Suite, SingleModule };
  struct Build {
    Form form;
    const char* what;
  };
  for (const Build& b : {Build{Form::Application, "application"}, Build{Form::Suite, "suite plug-in"},
                         Build{Form::SingleModule, "single-module plug-in"}}) {
    SCOPED_TRACE(b.what);
    Plugin* plugin = b.form == Form::Application ? nullptr : makePlugin(b.form == Form::Suite);
    if (b.form != Form::Application) { ASSERT_TRUE(plugin); }
    tab = new General(frame, root, global, &preferences, plugin);
    std::vector<UI::Window*> shown;
    // Hidden children and those with an empty rectangle take up no room, so they may lie anywhere.
    for (UI::Window* w : tab->getChildren())
      if (w->isVisible() && !w->getRect().isEmpty()) shown.push_back(w);
    // Guards the checks below, which would pass without testing anything if hardly any child were
    // shown.
    EXPECT_GE(shown.size(), 10u);
    const UI::Rect inside(0, tab->getWidth() - 1, 0, tab->getHeight() - 1);
    // A rectangle equals its intersection with the tab only if it lies wholly inside; one reaching
    // a pixel past the right edge would come back narrower and fail.
    for (UI::Window* w : shown)
      EXPECT_EQ(w->getRect(), UI::Rect::intersect(w->getRect(), inside)) << w->getName().StdString() << " leaves the tab";
    // Starting j after i compares each pair once and no window with itself: 10 shown children make
    // 45 pairs.
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j) {
        const UI::Rect a = shown[i]->getRect(), c = shown[j]->getRect();
        EXPECT_TRUE(UI::Rect::intersect(a, c).isEmpty())
            << shown[i]->getName().StdString() << " " << UI::Rect::toString(a).StdString() << " overlaps "
            << shown[j]->getName().StdString() << " " << UI::Rect::toString(c).StdString();
      }
    delete tab;
    tab = nullptr;
    // The application form made no plug-in, so there is no instance to end.
    if (core) call(7, 1, core, nullptr);
    core = nullptr;
  }
}

TEST_F(GeneralOptionTabPluginTest, AResetOfTheHiddenLowLatencyBoxReachesThePlugin) {
  Plugin* plugin = makePlugin(true);
  tab = new General(frame, root, global, &preferences, plugin);
  Controller::BoolParam* lowLatency = global->GetBoolController(String("Global Enable Low Latency Buffers"));
  // Counted after the tab is built, so values reported during construction stay out of the sum.
  const size_t before = host.Of(kHostValue).size();
  lowLatency->set(true);
  tab->resetToDefaults();
  EXPECT_FALSE(lowLatency->get());
  const auto calls = host.Of(kHostValue);
  // One call comes from set(true) and one from the reset back to false. The box is hidden in this
  // build, yet its parameter is still reset and the host still told.
  ASSERT_EQ(before + 2, calls.size());
  EXPECT_EQ(1u, calls[before].slot);
  EXPECT_EQ(1u, calls[before + 1].slot);
}

TEST_F(GeneralOptionTabPluginTest, OpeningTheTabPushesTheStoredOpacityToTheMainWindow) {
  // Must precede makePlugin, whose create call is what consults lookup.
  g_editor = true;
  Plugin* plugin = makePlugin(true);
  ASSERT_TRUE(plugin);
  ASSERT_TRUE(plugin->instantiateUI(reinterpret_cast<void*>(uintptr_t(0x4a00007)), 0, 0, 0, 0, false, false));
  auto* main = dynamic_cast<UI::MainPluginWindow*>(plugin->GetEditor());
  ASSERT_TRUE(main);
  ASSERT_EQ(255u, main->getOpacity());
  Controller::FloatParam* opacity = global->GetFloatController(String("Global Opacity"));
  opacity->set(50.0f);
  // Setting the parameter alone leaves the window at 255, because no tab has yet been built to
  // link the two.
  EXPECT_EQ(255u, main->getOpacity());

  tab = new General(frame, root, global, &preferences, plugin);
  // Percent is scaled to a byte: 50 gives 127.5, rounded to 128. Construction alone must push it,
  // as no parameter changes after the tab exists.
  EXPECT_EQ(128u, main->getOpacity()) << "before the user touches anything";
  // Later changes follow, also after the tab has gone.
  opacity->set(100.0f);
  EXPECT_EQ(255u, main->getOpacity());
  delete tab;
  tab = nullptr;
  // With the tab deleted, 20 percent still arrives as 51, so the link must not depend on the tab's
  // lifetime.
  opacity->set(20.0f);
  EXPECT_EQ(51u, main->getOpacity());
}

}  // namespace
