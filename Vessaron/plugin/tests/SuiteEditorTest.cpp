// The suite plug-in's editor in this process: the plug-in made through the
// core's entry, its editor opened by the entry on the headless platform.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "PluginCore/Plugin.h"
#include "PluginCore/PluginCore.h"
#include "PluginCore/Preset/PresetHubBase.h"
#include "TsBase/Util/ConfigFile.h"
#include "Vessaron/plugin/VessaronEditor.h"
#include "Vessaron/plugin/VessaronPlugin.h"
#include "Vessaron/plugin/VessaronPresetWindows.h"
#include "Vodove/Hosting/PluginManager.h"
#include "app-frame/CommandManager.h"
#include "controller/ParamMemory.h"
#include "dsp/chain/SuiteDSPSet.h"
#include "tests/support/ContextMenuClick.h"
#include "tests/support/DrawnTexts.h"
#include "tests/support/FramePicture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/IOPanelButtons.h"
#include "tests/support/LayoutFaults.h"
#include "tests/support/OptionTabEdits.h"
#include "tests/support/PageControls.h"
#include "tests/support/PluginCreationHooks.h"
#include "tests/support/PluginDriver.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/core/WindowAnimator.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/panels/equalizer/EqualizerPanel.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/multiband/BandEnableView.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/panels/history/TavroHistoryWindow.h"
#include "ui/panels/main-window/TavroMainWindow.h"
#include "ui/panels/modules/BaseView.h"
#include "ui/panels/modules/base/PanelBase.h"
#include "ui/panels/plugins/PluginOptionTab.h"
#include "ui/panels/presets/TavroPresetGroup.h"
#include "ui/views/curves/EQCurve.h"
#include "ui/views/meters/IOPanel.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/WindowStack.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/saffron/SaffronFreqRuler.h"
#include "ui/widgets/saffron/SaffronMagRuler.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"

namespace {

using SuitePlugin::VessaronEditorWindow;

// Owner object handed to connectCommand and optionsChanged.connect in the tests below. It holds no
// state of its own; the counts those tests read are captured by their lambdas.
struct Receiver : Trackable {};

// Its address is what Entry hands to PluginCoreDispatch on each call, so the dispatcher can reach
// the suite's factory. The launch options are ignored.
PluginFactory* suiteFactory(const PluginLaunchOptions&) { return SuitePlugin::getPluginFactory(); }

// Fresh data and configuration folders for one test: preferences and preset
// folders of one test meet no other's.
class PrivateFolders {
 public:
  // mkdtemp replaces the XXXXXX in place, which is why the pattern is a writable array and not a
  // string literal. If it fails, path stays empty, and the destructor then has no folder to
  // remove.
  PrivateFolders() {
    char pattern[] = "/tmp/tavro-suite-editor-XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
    // The old values are copied into strings before the setenv calls below, because a pointer
    // returned by getenv need not survive a later change to the environment.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"}) {
      const char* value = getenv(name);
      saved.emplace_back(name, value ? value : "");
    }
    // These have to be set before the plug-in is made, or it could look up the user's real
    // folders. The data and config folders are just names under path here; nothing in this
    // constructor creates them.
    setenv("XDG_DATA_HOME", (path + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (path + "/config").c_str(), 1);
    setenv("HOME", path.c_str(), 1);
  }
  // Puts the environment back first and then deletes the folder. The error_code overload keeps a
  // failed removal from throwing out of a destructor, and the empty check keeps a failed mkdtemp
  // from turning into a removal of an empty path.
  ~PrivateFolders() {
    for (const auto& entry : saved) setenv(entry.first.c_str(), entry.second.c_str(), 1);
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  // Root of the private folders, without a trailing slash. Tests may make folders of their own
  // under it, as the preset folder test does, and these go with it in the destructor.
  std::string path;

 private:
  // Name and former value of each variable the constructor overwrites, for the destructor to
  // restore.
  std::vector<std::pair<std::string, std::string>> saved;
};

// A plug-in driven through its entry in this process. Create and Destroy are called from this
// class's own constructor and destructor because virtual calls made there still reach the Entry
// override below; from the base class's constructor or destructor they would not.
class SuiteInstance : public TestSupport::PluginDriver {
 public:
  SuiteInstance() { Create("TsTavro7", 48000.0f); }
  ~SuiteInstance() override { Destroy(); }
  // Passes the driver's call on unchanged, adding the factory and the magic number the dispatcher
  // takes in front and a fixed 0 as the last argument.
  int32_t Entry(uint32_t op, uint32_t slot, PluginCore* instance, void* block) override {
    return PluginCoreDispatch(&suiteFactory, kPluginInterfaceMagic, op, slot, instance, block, 0);
  }
  // Valid between Create and Destroy. The result is a reference made from core without a check, so
  // a caller that may run without a core has to test it first, as Close does.
  Plugin& plugin() const { return *static_cast<Plugin*>(core); }
};

// Gives each test its own folders, plug-in instance and, through Open and Close, editor.
// Parameters and preferences belong to the instance, so they survive Close and a second Open
// within one test but do not carry over to the next test. Pointers taken from an editor, such as
// its panels and groups, are good only until Close.
class SuiteEditorTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so the environment already points at the
  // private folders when the instance is made here.
  SuiteEditorTest() : instance(new SuiteInstance()) {}
  // The editor goes first, then the plug-in, and the folders last, as a member destroyed after
  // this body. What the plug-in still writes while it goes down can therefore land in the private
  // folder and be deleted with it.
  ~SuiteEditorTest() override {
    Close();
    instance.reset();
  }

  // Sends operation 28 with sub-operation 0 and no parent window, then returns the editor the
  // plug-in now holds, or null if there is none of the expected type. The check is an EXPECT
  // because an ASSERT cannot be used in a function that returns a value; callers assert on the
  // pointer instead.
  VessaronEditorWindow* Open() {
    PluginUIRequest r{};
    r.subOperation = 0;
    r.parentView = nullptr;
    EXPECT_EQ(instance->Call(28, 1, &r), kPluginDone);
    return editor();
  }
  // Sends the same operation with sub-operation 1. It returns early without an instance, a core or
  // an open editor, so a test may close the editor itself and the fixture's destructor may call
  // this again. The result of the call is not checked here; tests that care look for a null
  // editor() afterwards.
  void Close() {
    if (!instance || !instance->core || !instance->plugin().GetEditor()) return;
    PluginUIRequest r{};
    r.subOperation = 1;
    instance->Call(28, 1, &r);
  }
  // Null both when no editor is open and when the open one is of another type.
  VessaronEditorWindow* editor() const { return dynamic_cast<VessaronEditorWindow*>(instance->plugin().GetEditor()); }
  // The instance's own store, usable with or without an open editor. Tests write to it before Open
  // to set up what the editor finds at its start.
  Util::ConfigFile& preferences() const { return instance->plugin().GetPreferences(); }
  // The element that holds the suite-wide parameters, such as the bypass and the visible panel. It
  // comes from the plug-in's transform and not from the editor, so it can be read after Close as
  // well.
  DSP::Element* global() const {
    auto* transform = dynamic_cast<DSP::Transform*>(instance->plugin().GetTransform());
    return transform->getSuiteDSPSet()->GetElementPointer(String("Global"));
  }
  // A press and release at the middle of a window, through the frame.
  static bool click(UI::Window* window) {
    // The press is given to the frame, not to the window, so the frame decides who receives it and
    // a window lying on top would take it. The middle is an integer: edges 10 and 19 give 14. The
    // result tells whether the press was handled; the release is sent either way, so no button is
    // left held down.
    const UI::Rect r = window->getFrameRect();
    const UI::Point p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    UI::Frame* frame = window->getFrame();
    const bool down = frame->handleMouseEvent(UI::MouseLeftDown, p, 0, 0);
    frame->handleMouseEvent(UI::MouseLeftUp, p, 0, 0);
    return down;
  }
  // The windows a press at the middle of a window meets, outermost first, in
  // the frame's order: the topmost visible, enabled window holding the point
  // at each level.
  static std::vector<UI::Window*> pressPath(UI::Window* window) {
    // Uses the same middle point as click, so the path describes the press that click would make
    // on this window.
    const UI::Rect r = window->getFrameRect();
    const UI::Point p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    UI::Frame* frame = window->getFrame();
    // Tells whether a press could land on a window. The focus indicator is passed over along with
    // hidden and disabled windows, so that it does not hide the control it surrounds. The right
    // and bottom edges count as inside, since a Rect holds its last pixel.
    const auto holds = [&p, frame](UI::Window* w) {
      if (!w || w == frame->getFocusIndicatorWindow() || !w->isVisible() || !w->isEnabled()) return false;
      const UI::Rect f = w->getFrameRect();
      return p.x >= f.left && p.x <= f.right && p.y >= f.top && p.y <= f.bottom;
    };
    std::vector<UI::Window*> path;
    const std::vector<UI::Window*>& top = frame->getTopLevelWindows();
    // Later windows lie on top, so the list is read from its end, and the loop stops at the first
    // window that holds the point.
    for (auto it = top.rbegin(); it != top.rend() && path.empty(); ++it)
      if (holds(*it)) path.push_back(*it);
    // Goes down one level per round and ends at the innermost window that holds the point. If no
    // top-level window held it, the path is empty and the loop does not start.
    while (!path.empty()) {
      UI::Window* next = nullptr;
      // Counts down from the last child, the topmost. The test comes before the decrement takes
      // effect in the body, so 3 children give indexes 2, 1, 0, and a window without children
      // gives none, with no wrap below zero.
      for (unsigned i = path.back()->getChildCount(); i-- > 0 && !next;)
        if (holds(path.back()->getChild(i))) next = path.back()->getChild(i);
      if (!next) break;
      path.push_back(next);
    }
    return path;
  }
  // The editor's frame drawn as the host window draws it, at a backing scale.
  static golden::Pixels paint(UI::Frame* frame, float scale) {
    // A frame without a valid background colour is painted on opaque black.
    const checked_value<unsigned int> background = frame->getBackgroundColor();
    return golden::paintFrame(frame, frame->getSize(), scale, background.valid() ? background.get() : 0xFF000000u);
  }

  // Must stay declared before instance: the order of these two members decides that the folders
  // exist before the plug-in and outlive it.
  PrivateFolders folders;
  std::unique_ptr<SuiteInstance> instance;
};

}  // namespace

// The editor's widgets of the common kinds that the product styles: its own
// focus indicator and scroll bars; other kinds stay the framework's.
TEST_F(SuiteEditorTest, TheEditorMakesTheProductsFocusIndicatorAndScrollBars) {
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  TestSupport::expectPluginCreationHooks(e->getFrame());
}

// Follows one editor from opening to reopening. The bypass turned on early and the panel chosen
// late are both read back from the second editor's lifetime, which shows that the plug-in keeps
// them and not the window. The frame, panel and path locals belong to the first editor and may not
// be used after Close; e is assigned again for the second.
TEST_F(SuiteEditorTest, OpensAtItsDescriptorSizePaintsTakesClicksAndReopensOnItsPanel) {
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  UI::Frame* frame = e->getFrame();
  const PluginDefinition& d = instance->plugin().GetPluginDefinition();
  EXPECT_EQ(frame->getSize().width, int(d.GetEditorWidth()));
  EXPECT_EQ(frame->getSize().height, int(d.GetEditorHeight()));
  UI::TavroMainWindow* panel = e->getMainWindow();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(frame->getRootWindow(), panel);

  const golden::Pixels pixels = paint(frame, 1.0f);
  ASSERT_EQ(pixels.width, int(d.GetEditorWidth()));
  // Counts distinct colours over the whole picture. A frame filled with nothing but its background
  // would give one, far below the bound of 50.
  std::set<uint32_t> colours(pixels.argb.begin(), pixels.argb.end());
  EXPECT_GT(colours.size(), 50u) << "the panel drew next to nothing";

  Controller::BoolParam* bypass = global()->GetBoolController(String("Global Bypass"));
  ASSERT_NE(bypass, nullptr);
  // The bypass has to start off, because the click below is expected to turn it on, and a switch
  // that was already on would be toggled the other way.
  ASSERT_FALSE(bypass->get());
  ASSERT_NE(panel->bypassButton, nullptr);
  EXPECT_TRUE(click(panel->bypassButton));
  EXPECT_TRUE(bypass->get());

  ASSERT_FALSE(frame->getTabOrder().empty());
  // The first tab stop serves as a sample control of the page shown, so the test does not depend
  // on a particular control's name.
  UI::Window* first = frame->getTabOrder().front();
  // A press at its centre reaches the control through the page stack, not a
  // window beside or over it.
  const std::vector<UI::Window*> path = pressPath(first);
  // The names along the path, outermost first, for the failure messages: they show which window
  // took the press instead.
  std::string met;
  for (UI::Window* w : path) met += " > " + w->getName().StdString();
  EXPECT_NE(std::find(path.begin(), path.end(), first), path.end()) << first->getName().CStr() << ":" << met;
  EXPECT_TRUE(std::any_of(path.begin(), path.end(),
                          [](UI::Window* w) { return w->getName() == String("Panel Window Stack"); }))
      << first->getName().CStr() << ":" << met;
  // Taken just before the click, after the bypass has changed, so the comparison below sees what
  // this click changes and not the bypass button's new state.
  const golden::Pixels before = paint(frame, 1.0f);
  EXPECT_TRUE(click(first)) << first->getName().CStr();
  EXPECT_NE(paint(frame, 1.0f).argb, before.argb) << "a click on " << first->getName().CStr() << " showed nothing";

  // A module of the chain other than the one shown first.
  ASSERT_NE(panel->chainController, nullptr);
  // The panel is chosen from the chain's own order, second place, and needs at least two modules
  // there.
  const std::vector<String> chain = panel->chainController->getOrderedElements(DSP::kUIThread);
  ASSERT_GE(chain.size(), 2u);
  const unsigned shown = UI::TavroMainWindow::getPanelIndex(chain[1]).get();
  panel->setVisiblePanel(shown);
  ASSERT_EQ(panel->currentVisiblePanel().get(), shown);
  // The plug-in must drop its editor pointer here. Without that check the second Open could hand
  // back the old window, and the remembered panel would prove nothing.
  Close();
  ASSERT_EQ(editor(), nullptr);
  e = Open();
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->getMainWindow(), nullptr);
  EXPECT_EQ(e->getMainWindow()->currentVisiblePanel().get(), shown);
  // The index and the window are checked separately, so a page recorded as visible but not made
  // current would be found.
  EXPECT_EQ(e->getMainWindow()->currentPanel, e->getMainWindow()->getPanel(shown));
  EXPECT_TRUE(global()->GetBoolController(String("Global Bypass"))->get());
}

// The global preset manager opens with the editor exactly when the preset
// window's "show at startup" switch is on (off until the user turns it on),
// at the first opening of a profile as at every later one.
TEST_F(SuiteEditorTest, EveryOpeningFollowsTheShowAtStartupSwitch) {
  // A null entry means that the key is removed, which tests the default and not a stored false.
  // The removal matters although the folders are fresh, since the cases share one instance.
  const struct {
    const char* stored;
    bool shown;
  } cases[] = {{nullptr, false}, {"false", false}, {"true", true}};
  for (const auto& c : cases) {
    if (c.stored)
      preferences().SetBool(String("PresetShowAtStartup"), std::string(c.stored) == "true");
    else
      preferences().RemoveKey(String("PresetShowAtStartup"));
    // Each case opens twice. The second opening finds what the first one left behind, so a Close
    // that stored the manager's state over the switch would show here.
    for (int opening = 1; opening <= 2; ++opening) {
      VessaronEditorWindow* e = Open();
      ASSERT_NE(e, nullptr);
      UI::TavroPresetGroup* group = e->getGlobalPresetGroup();
      ASSERT_NE(group, nullptr);
      UI::TavroMainWindow* panel = e->getMainWindow();
      ASSERT_NE(panel, nullptr);
      const std::string what =
          std::string(c.stored ? c.stored : "nothing") + " stored, opening " + std::to_string(opening);
      EXPECT_EQ(group->isShowAtStartup(), c.shown) << what;
      // The stored switch, the window itself and the two controls that show its state are compared
      // one by one: a visible manager with an unpressed button would be a mismatch the first two
      // checks miss.
      EXPECT_EQ(group->isPresetWindowVisible(), c.shown) << what;
      EXPECT_EQ(panel->presetsButton->isPressed(), c.shown) << what;
      EXPECT_EQ(panel->presetReadout->isPressed(), c.shown) << what;
      Close();
      ASSERT_EQ(editor(), nullptr);
    }
  }
}

TEST_F(SuiteEditorTest, EveryModuleHasAPresetManagerAtTheSharedPlace) {
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->getGlobalPresetGroup(), nullptr);
  EXPECT_EQ(e->getGlobalPresetGroup()->getWindowTitle(), String("Tavro 7 Preset Manager"));
  EXPECT_EQ(e->getGlobalPresetGroup()->getGeometryKey(), String("PresetManagerGeometry"));
  // The order is that of the module index used by getModulePresetGroup, getModulePresetHub and
  // vessaronModuleRow. Other tests rely on the same numbers: 0 is Dynamics, 2 the Equalizer, 3 the
  // Post Equalizer, 5 the Exciter and 9 the Vintage EQ.
  const char* const elements[] = {"Dynamics",      "Dynamic EQ", "Equalizer",       "Post Equalizer",
                                  "Stereo Imager", "Exciter",    "Maximizer",       "Vintage Limiter",
                                  "Vintage Tape",  "Vintage EQ", "Vintage Compressor"};
  ASSERT_EQ(e->getModulePresetCount(), 11u);
  auto* transform = dynamic_cast<DSP::Transform*>(instance->plugin().GetTransform());
  for (unsigned i = 0; i < 11; ++i) {
    SCOPED_TRACE(elements[i]);
    UI::VessaronModulePresetGroup* group = e->getModulePresetGroup(i);
    ASSERT_NE(group, nullptr);
    // The element's name takes the place of %1, so index 1 gives "Tavro 7 Dynamic EQ Preset
    // Manager".
    EXPECT_EQ(group->getWindowTitle(), String("Tavro 7 %1 Preset Manager").Arg(String(elements[i])));
    EXPECT_EQ(group->getHostWindowName(), String("Module PresetTool HostWindow"));
    // The place keys are the same for the whole list, so the module managers share one remembered
    // place, apart from the global manager's "PresetManagerGeometry".
    EXPECT_EQ(group->getGeometryKey(), String("ModulePresetManagerGeometry"));
    EXPECT_EQ(group->getPositionXKey(), String("ModulePresetManagerX"));
    EXPECT_EQ(group->getPositionYKey(), String("ModulePresetManagerY"));
    // The cast brings the module's hub to the base type the group returns, so both sides compare
    // as the same kind of pointer.
    EXPECT_EQ(group->getPresetHub(), static_cast<Preset::PresetHubBase*>(transform->getModulePresetHub(i)));
    EXPECT_EQ(group->getLabelImage(), String(UI::vessaronModuleRow(i).labelImage));
    // The window is made on demand. This has to be checked before ensureWindows, which makes it.
    EXPECT_EQ(group->getModulePresetWindow(), nullptr) << "made before the manager was first shown";
    group->ensureWindows();
    ASSERT_NE(group->getModulePresetWindow(), nullptr);
    EXPECT_EQ(group->getModulePresetWindow()->getDefaultSize(), UI::Size(400, 420));
    // Making the windows must not count as opening them: the module's switch is still off.
    EXPECT_FALSE(e->getModulePresetVisibility(i)->get());
  }
  // The switches are the canvas's "ShowModulePresetBrowser" map while the editor lives.
  UI::Canvas& canvas = e->getCanvas();
  // The value is kept in a named local because the pointer form of any_cast points into it. That
  // form gives null for a value of another type and does not throw, so the type has to match the
  // one bound exactly, hence the assertion before use.
  const boost::any bound = canvas.valueForKey(String("ShowModulePresetBrowser"));
  auto* const* map = boost::any_cast<Controller::KeyValueCoding*>(&bound);
  ASSERT_TRUE(map && *map);
  const boost::any vintageEq = (*map)->getValueForKey(String("Vintage EQ"));
  auto* const* param = boost::any_cast<Controller::BoolParam*>(&vintageEq);
  ASSERT_TRUE(param);
  // The map must hand out the editor's own switch object, not a copy with the same state. Index 9
  // is the Vintage EQ in the list above.
  EXPECT_EQ(*param, static_cast<Controller::BoolParam*>(e->getModulePresetVisibility(9)));
  for (const char* key : {"meter", "controller"}) EXPECT_FALSE(canvas.valueForKey(String(key)).empty()) << key;
  // The canvas is asked again after the editor is gone, so it has to outlive the editor. A key
  // still answered would lead to objects that belonged to the closed editor.
  Close();
  for (const char* key : {"meter", "controller", "ShowModulePresetBrowser"})
    EXPECT_TRUE(canvas.valueForKey(String(key)).empty()) << key << " outlived the editor";
}

TEST_F(SuiteEditorTest, AtMostOneModulePresetManagerIsOpen) {
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  // Reads the window's real visibility; the switch is checked separately, since the two could
  // disagree.
  auto open = [e](unsigned i) { return e->getModulePresetGroup(i)->isPresetWindowVisible(); };
  e->getModulePresetVisibility(0)->setInOneGesture(true);
  ASSERT_TRUE(open(0));
  // Opening module 5 has to do two things to module 0: hide its window and turn its switch off. A
  // switch left on would no longer match its window.
  e->getModulePresetVisibility(5)->setInOneGesture(true);
  EXPECT_TRUE(open(5));
  EXPECT_FALSE(open(0));
  EXPECT_FALSE(e->getModulePresetVisibility(0)->get());
  // The manager's own close turns its switch off.
  e->getModulePresetGroup(5)->closed();
  EXPECT_FALSE(e->getModulePresetVisibility(5)->get());
  EXPECT_FALSE(open(5));
  // A switch past the list does nothing.
  e->onModuleVisibilityChanged(11, true);
  for (unsigned i = 0; i < 11; ++i) EXPECT_FALSE(open(i)) << i;
}

TEST_F(SuiteEditorTest, AnOpenModulePresetManagerFollowsThePanelShown) {
  // One move from the dynamics panel to another. The follow field is the preference, dynamicsOpen
  // tells whether module 0's manager is open beforehand, and the last two fields are the expected
  // visibility of managers 0 and 5 after the move.
  struct Case {
    const char* what;
    bool follow;
    bool dynamicsOpen;
    const char* panel;  // element name of the panel shown, or "Dither"
    bool dynamicsAfter, exciterAfter;
  } cases[] = {
      {"follows to the exciter", true, true, "Exciter", false, true},
      {"a panel without a manager closes all", true, true, "Dither", false, false},
      {"none open, none opens", true, false, "Exciter", false, false},
      {"switched off, nothing moves", false, true, "Exciter", true, false},
  };
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  Controller::EnumParam* shown = global()->GetEnumController(String("Currently Visible Panel"));
  const unsigned dynamicsPanel = UI::TavroMainWindow::getPanelIndex(String("Dynamics")).get();
  // In the first case manager 0 is open and the Exciter is shown, so 0 closes and 5 opens in its
  // place. In the last case the preference is off, so 0 stays open over the Exciter's panel and 5
  // stays shut.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // From the dynamics panel with every manager closed.
    preferences().SetBool(String("ModulePresetWindowFollowsSelectedModule"), true);
    // The panel goes back before the managers are closed. With following on, this move may itself
    // carry an open manager to another module, and the loop after it then closes whichever one is
    // left.
    UI::TavroMainWindow::setInOneChange(shown, dynamicsPanel);
    for (unsigned i = 0; i < 11; ++i) e->getModulePresetVisibility(i)->setInOneGesture(false);
    UI::Native::processPendingEvents();  // the closed panels' deferred closes
    // The case's own preference is stored after the reset and before its manager opens, so the
    // reset runs the same way for each case.
    preferences().SetBool(String("ModulePresetWindowFollowsSelectedModule"), c.follow);
    if (c.dynamicsOpen) e->getModulePresetVisibility(0)->setInOneGesture(true);
    // Dither has a panel, so the index is valid, but it is not in the list of modules with a
    // manager. That is what makes the second case close manager 0 and open nothing.
    const checked_value<unsigned> index = UI::TavroMainWindow::getPanelIndex(String(c.panel));
    ASSERT_TRUE(index.valid());
    // The panel is changed through the parameter and not by a call to setVisiblePanel, so the test
    // covers the way from a parameter change to the managers.
    UI::TavroMainWindow::setInOneChange(shown, index.get());
    EXPECT_EQ(e->getModulePresetGroup(0)->isPresetWindowVisible(), c.dynamicsAfter);
    EXPECT_EQ(e->getModulePresetGroup(5)->isPresetWindowVisible(), c.exciterAfter);
    EXPECT_EQ(e->getModulePresetVisibility(5)->get(), c.exciterAfter);
  }
}

TEST_F(SuiteEditorTest, EachModuleKeepsItsPresetFolderUnderItsKey) {
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  // Modules 0 to 3 are enough here: 2 and 3 are the two equalizers and 0 is a module whose folder
  // is left alone. Their windows must be made first, as getModulePresetWindow gives null until
  // then.
  for (unsigned i = 0; i < 4; ++i) e->getModulePresetGroup(i)->ensureWindows();
  UI::VessaronModulePresetWindow* eq = e->getModulePresetGroup(2)->getModulePresetWindow();
  ASSERT_NE(eq, nullptr);
  Plugin& plugin = instance->plugin();
  // The default is worked out from the plug-in and the module index without an open window. The
  // two equalizers share it.
  const String eqDefault = UI::VessaronModulePresetWindow::defaultFolder(plugin, 2);
  EXPECT_TRUE(eqDefault.EndsWith(String("Tessaly/Tavro 7/EQ Presets/"))) << eqDefault.CStr();
  EXPECT_EQ(UI::VessaronModulePresetWindow::defaultFolder(plugin, 3), eqDefault);

  // Lies under the test's private folder. It has to exist, because a stored folder that is missing
  // is answered with the default, as the end of this test shows.
  const std::string chosen = folders.path + "/My EQ";
  std::filesystem::create_directories(chosen);
  eq->setPresetFolder(String(chosen.c_str()));
  // The preference keeps the folder as it was given, without a trailing slash, while
  // getPresetFolder returns it with one.
  EXPECT_EQ(preferences().GetString(String("EQ/PresetFolder"), String()), String(chosen.c_str()));
  Close();

  // The folder is read back from a new editor, so it must have come from the preferences and not
  // from the window that set it.
  e = Open();
  ASSERT_NE(e, nullptr);
  for (unsigned i = 0; i < 4; ++i) e->getModulePresetGroup(i)->ensureWindows();
  EXPECT_EQ(e->getModulePresetGroup(2)->getModulePresetWindow()->getPresetFolder(), String((chosen + "/").c_str()));
  EXPECT_EQ(e->getModulePresetGroup(0)->getModulePresetWindow()->getPresetFolder(),
            UI::VessaronModulePresetWindow::defaultFolder(plugin, 0));
  // The post equalizer reads its own key and falls back on the equalizer's folder.
  EXPECT_EQ(e->getModulePresetGroup(3)->getModulePresetWindow()->getPresetFolder(), eqDefault);
  // Written straight into the preferences while the window exists. The next line expects the new
  // folder at once, so getPresetFolder may not keep the value it found when the window was made.
  preferences().SetString(String("EQ2/PresetFolder"), String(chosen.c_str()));
  EXPECT_EQ(e->getModulePresetGroup(3)->getModulePresetWindow()->getPresetFolder(), String((chosen + "/").c_str()));
  // A stored folder that is gone gives the default again.
  std::filesystem::remove_all(chosen);
  // The key still names the removed folder. What changes the answer is the folder's absence, not a
  // cleared preference.
  EXPECT_EQ(e->getModulePresetGroup(2)->getModulePresetWindow()->getPresetFolder(), eqDefault);
}

TEST_F(SuiteEditorTest, TheOptionsDialogHasThePluginTabOnlyWithAManagerAndItsHelpRunsFileHelp) {
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->getOptionsDialog(), nullptr);
  // The editor's own dialog here has eight tabs; the second dialog below is given a plug-in
  // manager and has a ninth.
  EXPECT_EQ(e->getOptionsDialog()->getNumTabs(), 8u);

  unsigned helps = 0;
  Command::CommandManager* commands = e->getCanvas().getCommandManager();
  ASSERT_NE(commands, nullptr);
  Receiver receiver;
  // The handler counts the requests and returns true to report the command as handled. It refers
  // to a local of this test, so it must be unregistered before the test ends.
  commands->connectCommand(String("File.Help"), String("Help"), &receiver, [&helps]() {
    ++helps;
    return true;
  });

  // Declared before the host window and the dialog that is given its address, so it is still there
  // when both are gone.
  Vodove::PluginManager manager(&preferences(), nullptr);
  std::unique_ptr<UI::Native::HostWindow> host(
      UI::Native::createHostWindow(&e->getCanvas(), String("Second Options Host Window")));
  // Built beside the editor's own dialog with the same preferences and plug-in. The differences
  // that matter here are the manager and the separate host window, which leave the first dialog
  // untouched.
  auto* withManager = new UI::Dialog::VessaronOption(host->getFrame(), nullptr, nullptr, &preferences(), String("7"),
                                                     &instance->plugin(), &manager, 0);
  withManager->init();
  ASSERT_EQ(withManager->getNumTabs(), 9u);
  // The added tab comes last, at index 8, so the places of the eight others do not depend on the
  // manager.
  EXPECT_NE(dynamic_cast<UI::Dialog::OptionTab::PluginTab*>(withManager->getTab(8)), nullptr);
  // One help request per tab. The count of nine shows that the request runs "File.Help" from the
  // plug-in tab as well as from the others.
  for (unsigned tab = 0; tab < 9; ++tab) withManager->helpRequested(tab);
  EXPECT_EQ(helps, 9u);
  // The dialog was made in the host window's frame, so it is deleted before host goes out of scope
  // at the end of the test.
  delete withManager;
  commands->unregisterCommand(String("File.Help"));
}

TEST_F(SuiteEditorTest, RefreshIntervalFollowsGlobalFps) {
  // The interval is 1000 / fps rounded to whole milliseconds: 30 gives 33, 24 gives 42 (41.67) and
  // 60 gives 17 (16.67). It is held between 17 and 200, so 100 fps gives 17 and not 10, and 2 fps
  // gives 200 and not 500. An fps of 0 also gives 200, without a division by zero.
  struct Case {
    float fps;
    unsigned ms;
  } cases[] = {{2, 200}, {0, 200}, {30, 33}, {60, 17}, {100, 17}, {24, 42}};
  // Checks the calculation alone first, so a failure in the second loop points at the way the
  // value travels and not at the arithmetic.
  for (const Case& c : cases) EXPECT_EQ(VessaronEditorWindow::refreshIntervalForFps(c.fps), c.ms) << c.fps;

  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  Controller::FloatParam* fps = global()->GetFloatController(String("Global FPS"));
  ASSERT_NE(fps, nullptr);
  for (const Case& c : cases) {
    // The change has to reach both the editor's interval and the timer of its host window. The
    // editor's number alone would look right even if the timer kept running at the old rate.
    UI::TavroMainWindow::setInOneChange(fps, c.fps);
    EXPECT_EQ(e->getRefreshInterval(), c.ms) << c.fps;
    ASSERT_TRUE(e->getHostWindow()->getIdleInterval().valid());
    EXPECT_EQ(e->getHostWindow()->getIdleInterval().get(), c.ms) << "the timer runs at the old rate, fps " << c.fps;
  }
}

// With no preset chosen the readout keeps the default text, with no "*" in
// front of it or of "<Default>", however often a change is reported.
TEST_F(SuiteEditorTest, ThePresetReadoutKeepsTheDefaultTextUnmarkedWhenNoPresetIsChosen) {
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  UI::Text* readout = e->getPresetReadout();
  ASSERT_NE(readout, nullptr);
  EXPECT_EQ(readout->getText(), String("Click an arrow to load a preset"));
  // Reported twice, because a mark put on at each report would show as a second "*" even if the
  // first were hidden by other means.
  e->getGlobalPresetGroup()->modifiedChanged(true);
  e->getGlobalPresetGroup()->modifiedChanged(true);
  EXPECT_EQ(readout->getText(), String("Click an arrow to load a preset"));
  // Taking the mark away must not cut a character off a text that did not have one.
  e->getGlobalPresetGroup()->modifiedChanged(false);
  EXPECT_EQ(readout->getText(), String("Click an arrow to load a preset"));
}

TEST_F(SuiteEditorTest, ClosingWhileTheOptionsDialogIsShownKeepsItsEditsAsOKDoes) {
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  e->getMainWindow()->optionsButton->click();
  UI::Dialog::VessaronOption* options = e->getOptionsDialog();
  ASSERT_TRUE(e->getOptionsHostWindow()->isVisible());
  // Counts the dialog's change signal. Exactly one is expected from the close: none would mean
  // that the edit was not taken over, and two that it was reported twice.
  unsigned changes = 0;
  Receiver receiver;
  options->optionsChanged.connect(&receiver, [&changes]() { ++changes; });
  // Gives a handle to the parameter it changed, or an empty one if the dialog had none to edit.
  // The handle is read again after Close, so it must not depend on the dialog still being there.
  const auto edited = TestSupport::editFirstOptionParam(*options);
  ASSERT_TRUE(edited);
  // Read after the edit, so this is the edited value, and finding it again after Close shows that
  // the edit was kept and not put back.
  const double value = TestSupport::optionParamValue(*edited);
  Close();
  EXPECT_EQ(changes, 1u) << "the edit was left neither kept nor put back";
  EXPECT_EQ(TestSupport::optionParamValue(*edited), value);
}

// A whole-suite preset load that waits for the idle step when the editor
// closes is finished or dropped with it: the chain is not left behind the
// preset change bypass.
TEST_F(SuiteEditorTest, ClosingTheEditorLeavesNoPresetLoadPending) {
  ASSERT_NE(Open(), nullptr);
  // A block of audio is processed before the load, so that the plug-in counts as running. Per the
  // message below, that is what makes the load wait.
  TestSupport::PluginAudio audio = TestSupport::Noise(2, 512, 3);
  instance->Process(audio, 0);
  auto* transform = dynamic_cast<DSP::Transform*>(instance->plugin().GetTransform());
  ASSERT_NE(transform, nullptr);
  Preset::PresetHubBase* hub = transform->getPresetHub();
  ASSERT_NE(hub, nullptr);
  hub->loadPreset(nullptr, Preset::PresetData());
  // Both conditions must hold before Close. If the load had finished at once, the two checks at
  // the end would pass without testing anything.
  ASSERT_TRUE(hub->isPending());
  ASSERT_TRUE(transform->getPresetChangingBypass()) << "the host processes: the load waits behind it";
  Close();
  // The pending mark and the bypass are checked separately, since a dropped load that left the
  // bypass on would keep the chain behind it.
  EXPECT_FALSE(hub->isPending());
  EXPECT_FALSE(transform->getPresetChangingBypass());
}

// A right click on the input/output panel opens the frame's shared context
// menu; its "I/O Options" opens the options window.
TEST_F(SuiteEditorTest, TheSharedContextMenuServesTheWidgetsRightClicks) {
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  UI::Window* io = e->getMainWindow()->ioPanel;
  ASSERT_NE(io, nullptr);
  // The entry is found by its text, so this string has to follow the menu's caption. The assertion
  // covers both the menu opening and the entry being in it.
  ASSERT_TRUE(TestSupport::PickFromContextMenu(e->getFrame(), io, "I/O Options"));
  EXPECT_TRUE(e->getOptionsHostWindow()->isVisible());
}

TEST_F(SuiteEditorTest, AStoredPresetManagerPlaceOffTheScreenOpensOnIt) {
  // One display at 0, 0 with 1920 by 1000 pixels, so the last column is 1919 and the last row 999,
  // the bounds used below.
  UI::HeadlessDisplaySource screen({UI::DisplayInfo{1, 0, 0, 1920, 1000}});
  // The source is a local object, so the previous one is put back at the end of the test, after
  // the editor that may ask for it has closed.
  UI::DisplaySource* previous = UI::setDisplaySource(&screen);
  // Rect takes left, right, top, bottom: this is 400 by 420 pixels, the managers' default size,
  // wholly beyond the display. It is stored under the key the module managers share, before the
  // editor opens.
  preferences().SetString(String("ModulePresetManagerGeometry"), UI::Rect::toString(UI::Rect(5000, 5399, 4000, 4419)));
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  e->getModulePresetVisibility(2)->setInOneGesture(true);
  ASSERT_TRUE(e->getModulePresetGroup(2)->isPresetWindowVisible());
  const UI::Rect r = e->getModulePresetGroup(2)->getHostWindow()->getFrameRect();
  EXPECT_GE(r.left, 0);
  EXPECT_LE(r.right, 1919);
  EXPECT_GE(r.top, 0);
  EXPECT_LE(r.bottom, 999);
  Close();
  UI::setDisplaySource(previous);
}

// The history and options tool windows keep their places in the plug-in's
// preferences; a stored place off the screen comes back on it.
TEST_F(SuiteEditorTest, TheToolWindowsOpenAtTheirStoredPlacesBroughtOntoTheScreen) {
  UI::HeadlessDisplaySource screen({UI::DisplayInfo{1, 0, 0, 1920, 1000}});
  UI::DisplaySource* previous = UI::setDisplaySource(&screen);
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  // Each of these functions both opens and closes its window, so calling it twice in a case leaves
  // the window hidden for the next one.
  const std::function<void()> toggleHistory = [e]() { e->getHistoryWindow()->toggleToolWindow(); };
  const std::function<void()> toggleOptions = [e]() { e->getMainWindow()->optionsButton->click(); };
  // The stored rectangles come in pairs of equal size for each window: the history's is 400 by 500
  // and the options' 800 by 600. Within a pair just the position differs, so the outcome depends
  // on the place and not on the size.
  struct Case {
    const char* what;
    UI::Native::HostWindow* host;
    const std::function<void()>& toggle;
    UI::Rect stored;
    bool keptAsStored;
  } cases[] = {
      {"history, on the screen", e->getHistoryHostWindow(), toggleHistory, UI::Rect(300, 699, 200, 699), true},
      {"history, off the screen", e->getHistoryHostWindow(), toggleHistory, UI::Rect(5000, 5399, 4000, 4499), false},
      {"options, on the screen", e->getOptionsHostWindow(), toggleOptions, UI::Rect(300, 1099, 200, 799), true},
      {"options, off the screen", e->getOptionsHostWindow(), toggleOptions, UI::Rect(5000, 5799, 4000, 4599), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.host, nullptr);
    // Written while the host window already exists and is hidden. The place must therefore be read
    // when the window is shown, not when it is made.
    preferences().SetString(UI::Native::HostWindow::geometryKey(c.host->getName(), "Geometry"),
                            UI::Rect::toString(c.stored));
    c.toggle();
    ASSERT_TRUE(c.host->isVisible());
    const UI::Rect r = c.host->getFrameRect();
    // A place on the screen must be kept exactly, so that bringing windows onto the screen does
    // not move those already there. Left and top are compared; the size is left to the window.
    if (c.keptAsStored) {
      EXPECT_EQ(r.left, c.stored.left);
      EXPECT_EQ(r.top, c.stored.top);
    }
    // Holds for both kinds of case. For a place off the screen it is the whole demand: the window
    // may come back anywhere on the display.
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 1919 && r.bottom <= 999)
        << r.left << ".." << r.right << " x " << r.top << ".." << r.bottom;
    c.toggle();
    UI::Native::processPendingEvents();  // a deferred close
    EXPECT_FALSE(c.host->isVisible());
  }
  Close();
  UI::setDisplaySource(previous);
}

namespace {

// Copies a rectangle row by row, the order in which argb is filled. The values are pixels of the
// painted picture, so callers multiply by the backing scale first, and the rectangle has to lie
// inside the picture, since no bounds are checked here.
golden::Pixels crop(const golden::Pixels& all, int left, int top, int width, int height) {
  golden::Pixels out;
  out.width = width;
  out.height = height;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) out.argb.push_back(all.at(x, y));
  return out;
}

}  // namespace

// The global controls' corner of the main window (bypass, auto gain, mono,
// swap, the preset row's start) at backing scales 1 and 2.
TEST_F(SuiteEditorTest, TheMainWindowsCornerMatchesItsReferenceAtScales1And2) {
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  // Each scale has its own reference picture, named by its number, since text and lines painted at
  // scale 2 are not an enlarged copy of scale 1.
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const golden::Pixels all = paint(e->getFrame(), float(scale));
    // Makes sure that the scale took effect before anything is cropped; otherwise the corner would
    // cover a different part of the window.
    ASSERT_EQ(all.width, e->getFrame()->getSize().width * scale);
    // 400 by 100 units of the window: 400 by 100 pixels at scale 1 and 800 by 200 at scale 2.
    const golden::Pixels corner = crop(all, 0, 0, 400 * scale, 100 * scale);
    EXPECT_TRUE(golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/suite_main_window_corner_" +
                                          std::to_string(scale) + "x.png",
                                      TAVRO_GOLDEN_OUTPUT_DIR, corner, 2));
  }
}

// The suite panel is drawn for a larger window than the editor's fixed size;
// the editor's layout must bring every control the panel shows inside it.
TEST_F(SuiteEditorTest, EveryControlOfThePanelLiesInsideTheEditorAndTheEdgeButtonsTakeClicks) {
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  UI::Frame* frame = e->getFrame();
  UI::TavroMainWindow* panel = e->getMainWindow();
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(panel->ditherCodecPreviewContainer, nullptr);
  const UI::Size size = frame->getSize();
  // Name and edges of a window for the failure messages, left to right and then top to bottom.
  const auto describe = [](UI::Window* w) {
    const UI::Rect r = w->getFrameRect();
    return w->getName().StdString() + " at " + std::to_string(r.left) + ".." + std::to_string(r.right) + " x " +
           std::to_string(r.top) + ".." + std::to_string(r.bottom);
  };
  // Takes the visible direct children of the main panel and of the dither and codec container.
  // Deeper windows are not collected, so the readout is added by itself below.
  std::vector<UI::Window*> shown;
  for (UI::Window* parent : {static_cast<UI::Window*>(panel), panel->ditherCodecPreviewContainer})
    for (UI::Window* child : parent->getChildren())
      if (child->isVisible()) shown.push_back(child);
  shown.push_back(e->getPresetReadout());
  // Without this bound, an empty or nearly empty list would let the loop below pass without
  // checking much.
  ASSERT_GT(shown.size(), 20u);
  for (UI::Window* w : shown) {
    const UI::Rect r = w->getFrameRect();
    // Right and bottom are compared with < because they name the last pixel: in an editor 900 wide
    // the largest allowed right edge is 899.
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right < size.width && r.bottom < size.height)
        << describe(w) << " is cut off by the " << size.width << " x " << size.height << " editor";
  }

  // The readout sits in its frame and covers none of the row's buttons.
  UI::Window* readoutFrame = panel->findChild(String("Preset Readout Frame"));
  ASSERT_NE(readoutFrame, nullptr);
  const UI::Rect readout = e->getPresetReadout()->getFrameRect();
  // The intersection equals the readout exactly when the readout lies wholly inside its frame.
  EXPECT_EQ(UI::Rect::intersect(readout, readoutFrame->getFrameRect()), readout) << describe(e->getPresetReadout());
  for (UI::Window* w : panel->getChildren()) {
    // The readout's own frame holds it, so an overlap there is wanted. The "Global Frame" is
    // skipped too, as the test is about the row's buttons and not about what surrounds them.
    if (!w->isVisible() || w == readoutFrame || w->getName() == String("Global Frame")) continue;
    EXPECT_TRUE(UI::Rect::intersect(readout, w->getFrameRect()).isEmpty())
        << "the readout covers " << describe(w);
  }

  struct Case {
    UI::Window* button;
    unsigned panelShown;
  } cases[] = {{panel->codecPreviewButton, UI::TavroMainWindow::kCodecPreviewPanel},
               {panel->ditherPanelButton, UI::TavroMainWindow::kDitherPanel}};
  for (const Case& c : cases) {
    ASSERT_NE(c.button, nullptr);
    SCOPED_TRACE(describe(c.button));
    // The click goes through the frame, so a button that is covered would not change the panel.
    // That the button lies inside the editor, checked above, does not show this.
    EXPECT_TRUE(click(c.button));
    EXPECT_EQ(panel->currentVisiblePanel().get(), c.panelShown);
  }
}

// "P" opens the whole-suite preset manager, as "H" the history and "O" the
// options; the preset commands go with the editor.
TEST_F(SuiteEditorTest, TheToolKeysOpenTheirWindowsAndThePresetCommandsGoWithTheEditor) {
  // The preset manager starts closed, so that "P" is seen to open it.
  preferences().SetBool(String("PresetShowAtStartup"), false);
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  // The key numbers are the ASCII codes of the capital letters P, H and O, and the character
  // beside each is the typed small letter. The functions look at the open editor, so they may not
  // be called after Close.
  struct Case {
    unsigned key;
    char character;
    std::function<bool()> shown;
  } cases[] = {
      {80, 'p', [e]() { return e->getGlobalPresetGroup()->isPresetWindowVisible(); }},
      {72, 'h', [e]() { return e->getHistoryHostWindow()->isVisible(); }},
      {79, 'o', [e]() { return e->getOptionsHostWindow()->isVisible(); }},
  };
  Controller::EnumParam* support = global()->GetEnumController(String("Global Keyboard Support"));
  ASSERT_NE(support, nullptr);
  UI::TavroMainWindow::setInOneChange(support, 2u);  // every key bound
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.character));
    // Each window has to be hidden before its key is sent, or its being shown afterwards would say
    // nothing about the key.
    ASSERT_FALSE(c.shown());
    // Filled in by onKeyMessage. It starts as false for each key, so no case sees the answer of
    // the one before.
    bool passOn = false;
    EXPECT_TRUE(e->onKeyMessage(0, UI::KeyDown, c.key, c.character, 0, false, passOn));
    EXPECT_TRUE(c.shown());
  }
  // Fetched while the editor is open, because e cannot be asked after Close. The commands are then
  // tried on the same manager.
  Command::CommandManager* commands = e->getCanvas().getCommandManager();
  ASSERT_NE(commands, nullptr);
  Close();
  // A false result means that no handler took the command. A handler left behind would belong to
  // the closed editor.
  for (const char* id : {"File.Preset Browser", "Presets.Next Preset", "Presets.Previous Preset"})
    EXPECT_FALSE(commands->invokeCommand(String(id), nullptr)) << id << " outlived the editor";
}

// The pages' layouts and controllers name the suite's parameters by "dsp"
// key paths; while the editor is open its canvas resolves them to parameters
// that drive the suite's own elements.
TEST_F(SuiteEditorTest, TheCanvasResolvesTheSuitesParametersByTheirKeyPaths) {
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  auto* transform = dynamic_cast<DSP::Transform*>(instance->plugin().GetTransform());
  DSP::DSPSet* set = transform->getSuiteDSPSet();
  UI::Canvas& canvas = e->getCanvas();
  // Builds paths such as "dsp.Gain Input.Input Lock". The names keep their spaces and slashes; the
  // dots separate the steps.
  const auto resolve = [&canvas](const char* element, const char* parameter) {
    return canvas.getValueForKeyPath(String("dsp.%1.%2").Arg(String(element)).Arg(String(parameter)));
  };
  // Each written through its key path, then read from the element.
  const struct {
    const char* element;
    const char* parameter;
  } switches[] = {{"ChannelOps", "Mono"}, {"ChannelOps", "Switch L/R"}, {"Gain Input", "Input Lock"}};
  for (const auto& c : switches) {
    SCOPED_TRACE(c.parameter);
    // The parameter is fetched from the element as well as through the path. The value is written
    // through one and read through the other, so the test proves a working connection and does not
    // ask for the same object.
    Controller::BoolParam* own = set->GetElementPointer(String(c.element))->GetBoolController(String(c.parameter));
    ASSERT_NE(own, nullptr);
    // Kept in a local because bound points into it.
    const boost::any value = resolve(c.element, c.parameter);
    auto* const* bound = boost::any_cast<Controller::BoolParam*>(&value);
    ASSERT_TRUE(bound && *bound) << "the key path does not resolve";
    // The opposite of the present state is written, whatever the default is, so the check cannot
    // pass on an unchanged value.
    const bool before = own->get();
    (*bound)->setInOneGesture(!before);
    EXPECT_EQ(own->get(), !before);
  }
  {
    Controller::EnumParam* own = set->GetElementPointer(String("Equalizer"))->GetEnumController(String("EQ Mode"));
    ASSERT_NE(own, nullptr);
    const boost::any value = resolve("Equalizer", "EQ Mode");
    auto* const* bound = boost::any_cast<Controller::EnumParam*>(&value);
    ASSERT_TRUE(bound && *bound) << "EQ Mode does not resolve";
    // Switches between 0 and 1: a mode of 0 becomes 1 and another one becomes 0, so the value
    // written differs from the one before.
    const unsigned before = own->get();
    (*bound)->setInOneGesture(before == 0 ? 1u : 0u);
    EXPECT_EQ(own->get(), before == 0 ? 1u : 0u);
  }
  // The global row's channel switches are bound through their layout's key paths.
  UI::TavroMainWindow* panel = e->getMainWindow();
  ASSERT_NE(panel, nullptr);
  // Here the layouts did the binding. A button without a parameter would still be drawn, so the
  // missing link has to be looked for directly.
  for (UI::SaffronProperOnOffButton* button : {panel->monoButton, panel->lrSwapButton}) {
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->getParam(), nullptr) << button->getName().CStr() << " is bound to nothing";
  }
  Close();
  EXPECT_TRUE(canvas.valueForKey(String("dsp")).empty()) << "dsp outlived the editor";
}

// The default chain opens on the equalizer page, which draws the response
// curve over its grid between the frequency and level rulers.
TEST_F(SuiteEditorTest, TheEqualizerPageDrawsItsCurveGridAndRulers) {
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  UI::TavroMainWindow* panel = e->getMainWindow();
  ASSERT_NE(panel, nullptr);
  // No panel is chosen in this test: the page comes from the chain's default, and the reference
  // pictures further down depend on it.
  ASSERT_EQ(panel->currentVisiblePanel().get(), unsigned(UI::TavroMainWindow::kEqualizerPanel));
  auto* page = dynamic_cast<UI::Panel::Equalizer*>(panel->getPanel(UI::TavroMainWindow::kEqualizerPanel));
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(panel->currentPanel, page);
  UI::EQCurve* curve = page->curves[0];
  ASSERT_NE(curve, nullptr) << "the main channel's curve was not made";
  // The parent is checked too, because a curve whose own flag is on is still not drawn inside a
  // hidden window.
  ASSERT_TRUE(curve->isVisible() && curve->getParent()->isVisible());
  const UI::Rect area = curve->getFrameRect();
  // Lower bounds on the size, so that the shares of width and height counted below mean something.
  ASSERT_GT(area.width(), 400);
  ASSERT_GT(area.height(), 100);
  ASSERT_NE(page->freqRuler, nullptr);
  ASSERT_NE(page->magnitudeRuler, nullptr);
  // A ruler as long as the curve's area can have its marks in line with the grid. A different
  // length would shift them against it.
  EXPECT_EQ(page->freqRuler->getWidth(), area.width());
  EXPECT_EQ(page->magnitudeRuler->getHeight(), area.height());

  const golden::Pixels pixels = paint(e->getFrame(), 1.0f);
  ASSERT_LT(area.right, pixels.width);
  ASSERT_LT(area.bottom, pixels.height);
  // Lit means any colour but black; the mask leaves out the alpha byte, so opaque black does not
  // count.
  const auto lit = [&pixels](int x, int y) { return (pixels.at(x, y) & 0x00FFFFFFu) != 0; };
  // The flat response: one row lit over nearly the whole width.
  int widestRow = 0;
  // Finds the row with the most lit pixels and does not assume where the response line lies. With
  // an area 600 pixels wide the bound is 570, which leaves room for gaps at the ends.
  for (int y = area.top; y <= area.bottom; ++y) {
    int n = 0;
    for (int x = area.left; x <= area.right; ++x) n += lit(x, y);
    widestRow = std::max(widestRow, n);
  }
  EXPECT_GE(widestRow, area.width() * 95 / 100) << "no response line";
  // The frequency grid: columns lit over most of the height.
  int gridColumns = 0;
  // Counts the columns lit over at least eight tenths of the height: 160 of 200 rows, for example.
  // The comparison adds 1 or 0, so each such column counts once, and a line two pixels wide counts
  // twice.
  for (int x = area.left; x <= area.right; ++x) {
    int n = 0;
    for (int y = area.top; y <= area.bottom; ++y) n += lit(x, y);
    gridColumns += n >= area.height() * 8 / 10;
  }
  EXPECT_GE(gridColumns, 8) << "no frequency grid";

  // The curve's top left corner with both rulers, at backing scales 1 and 2.
  const UI::Rect ruler = page->freqRuler->getFrameRect();
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const golden::Pixels all = paint(e->getFrame(), float(scale));
    const golden::Pixels corner = crop(all, 0, ruler.top * scale, 240 * scale, 140 * scale);
    EXPECT_TRUE(golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/suite_equalizer_curve_corner_" +
                                          std::to_string(scale) + "x.png",
                                      TAVRO_GOLDEN_OUTPUT_DIR, corner, 2));
  }
}

namespace {

// The windows under `window` that hold no window of their own: what a
// page draws and takes clicks on, readouts and scrub texts included.
void collectLeaves(UI::Window* window, std::vector<UI::Window*>& out) {
  // Goes down depth first and appends to out without clearing it, so a caller can add to a list it
  // already has. A window without children adds nothing for itself, and hidden windows are
  // included.
  for (UI::Window* child : window->getChildren()) {
    if (child->getChildren().empty())
      out.push_back(child);
    else
      collectLeaves(child, out);
  }
}

// True when the two share at least one pixel. Neighbours such as 0..99 and 100..199 lie side by
// side and do not overlap.
bool overlaps(const UI::Rect& a, const UI::Rect& b) { return !UI::Rect::intersect(a, b).isEmpty(); }

}  // namespace

// Every control a page of the suite shows lies wholly inside the panel stack:
// a press beyond the stack reaches no window of the page, and the
// input/output column beside it would cover what lies under it.
TEST_F(SuiteEditorTest, ShowsEachControlOfEachPageInsideThePanelStack) {
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  UI::TavroMainWindow* panel = e->getMainWindow();
  ASSERT_NE(panel, nullptr);
  UI::WindowStack* stack = panel->panelStack;
  ASSERT_NE(stack, nullptr);
  const UI::Rect area = stack->getFrameRect();
  // Nothing shown lies over the stack: what the main window draws after it,
  // and the frame's windows drawn after the main window.
  std::vector<UI::Window*> above;
  const std::vector<UI::Window*>& siblings = panel->getChildren();
  const auto stackAt = std::find(siblings.begin(), siblings.end(), stack);
  ASSERT_NE(stackAt, siblings.end());
  // Children are drawn in list order, so those after the stack are painted over it. The stack
  // itself is left out by the + 1.
  above.insert(above.end(), stackAt + 1, siblings.end());
  const std::vector<UI::Window*>& top = e->getFrame()->getTopLevelWindows();
  const auto panelAt = std::find(top.begin(), top.end(), static_cast<UI::Window*>(panel));
  ASSERT_NE(panelAt, top.end());
  above.insert(above.end(), panelAt + 1, top.end());
  for (UI::Window* other : above) {
    // A hidden window covers nothing. It may lie over the stack as long as it is not shown.
    if (!other->isVisible()) continue;
    EXPECT_FALSE(overlaps(other->getFrameRect(), area))
        << TestSupport::describe(other->getName().StdString(), other->getFrameRect()) << " lies over the stack "
        << UI::Rect::toString(area).StdString();
  }

  unsigned checked = 0, pages = 0;
  // The codec preview panel has the highest index, so the loop includes it. The pages are shown
  // one after another because the stack has one current window at a time.
  for (unsigned index = 0; index <= UI::TavroMainWindow::kCodecPreviewPanel; ++index) {
    panel->setVisiblePanel(index);
    UI::Window* shown = stack->getCurrentWindow();
    ASSERT_NE(shown, nullptr) << index;
    ASSERT_EQ(shown, panel->getPanel(index)) << index;
    const std::vector<UI::Window*> controls = TestSupport::pageControls(shown);
    // Adds one for a page that has controls. A page without controls is not a fault in itself; the
    // bounds after the loop keep the test from passing on a helper that finds none.
    pages += !controls.empty();
    for (const std::string& fault : TestSupport::controlsOutside(controls, shown, area, &checked)) ADD_FAILURE() << fault;
  }
  EXPECT_GE(pages, 12u) << "pages with controls";
  EXPECT_GT(checked, 200u);
}

// The input/output panel beside the stack: each of its windows inside the
// panel (which clips them), inside the editor and off the stack; each text
// whole and none drawn over another.
TEST_F(SuiteEditorTest, KeepsTheInputOutputPanelWholeAndItsTextsApart) {
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  UI::TavroMainWindow* panel = e->getMainWindow();
  ASSERT_NE(panel, nullptr);
  UI::WindowStack* stack = panel->panelStack;
  UI::IOPanel* io = panel->ioPanel;
  ASSERT_NE(stack, nullptr);
  ASSERT_NE(io, nullptr);
  const UI::Size size = e->getFrame()->getSize();
  // Rect takes left, right, top, bottom and holds its last pixel, hence the - 1.
  const UI::Rect editor(0, size.width - 1, 0, size.height - 1);
  const UI::Rect area = stack->getFrameRect();
  const UI::Rect column = io->getFrameRect();
  // The panel itself must lie in the editor first. Its windows could be whole inside it and still
  // be cut off along with it.
  EXPECT_EQ(UI::Rect::intersect(column, editor), column) << TestSupport::describe("the panel", column);
  EXPECT_FALSE(overlaps(column, area)) << TestSupport::describe("the panel", column) << " lies on the stack";

  const TestSupport::IOPanelFaults found = TestSupport::ioPanelFaults(io, editor, area);
  // The helper reports what it looked at as well as what it found, so an empty list of faults
  // counts only together with these lower bounds.
  EXPECT_GT(found.windows, 20u);
  EXPECT_GE(found.texts, 10u) << "labels, scale marks and gain readouts";
  for (const std::string& fault : found.faults) ADD_FAILURE() << fault;
}

// Both equalizer pages in each processing mode and each view (the main view
// with and without the matching panel, all bands, full): every label, radio
// caption and button caption whole inside its windows and the panel stack,
// none drawn over another, and every control shown inside the stack.
TEST_F(SuiteEditorTest, TheEqualizerPagesKeepEachTextWholeAndApartInEveryProcessingModeAndView) {
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  UI::TavroMainWindow* panel = e->getMainWindow();
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(panel->panelStack, nullptr);
  // Takes over the frame's animator, so that runUntilIdle can bring moving views to rest before
  // they are measured. It is a local of the test and goes before the fixture closes the editor
  // whose animator it uses.
  UI::SteppedAnimatorClock clock(*e->getFrame()->getAnimator(), 1000);
  for (unsigned index : {unsigned(UI::TavroMainWindow::kEqualizerPanel),
                         unsigned(UI::TavroMainWindow::kPostEqualizerPanel)}) {
    panel->setVisiblePanel(index);
    auto* page = dynamic_cast<UI::Panel::Equalizer*>(panel->getPanel(index));
    ASSERT_NE(page, nullptr) << index;
    ASSERT_TRUE(page->isVisible()) << index;
    Controller::EnumParam* mode =
        page->element() ? page->element()->GetEnumController(String("Processing Mode")) : nullptr;
    ASSERT_NE(mode, nullptr) << index;
    Controller::EnumParam* view = page->element()->GetEnumController(String("Active View"));
    Controller::BoolParam* matching = page->element()->GetBoolController(String("Show Matching Panel"));
    ASSERT_TRUE(view && matching) << index;
    // One view of the page: the value of "Active View", whether the matching panel is on, and a
    // name for the trace.
    struct View {
      unsigned view;
      bool matching;
      const char* name;
    };
    // Four views in three modes on two pages make 24 states.
    for (const View& v : {View{0, false, "main view"}, View{0, true, "main view with the matching panel"},
                          View{1, false, "all bands view"}, View{2, false, "full view"}})
    for (unsigned m = 0; m < 3; ++m) {
      SCOPED_TRACE(page->getName().StdString() + ", " + v.name + ", processing mode " + std::to_string(m));
      // All three parameters are written in each round, because they keep the values of the round
      // before.
      mode->setInOneGesture(m);
      view->setInOneGesture(v.view);
      matching->setInOneGesture(v.matching);
      clock.runUntilIdle();
      UI::Window* snapshot = UI::Panel::findChildWindow(page, String("SnapshotView"));
      ASSERT_NE(snapshot, nullptr);
      // Makes sure that the page really took on the state asked for. Otherwise the faults would be
      // sought in the same view again and again.
      EXPECT_EQ(TestSupport::shownUpTo(snapshot, page), v.matching) << "the page follows the parameters";
      for (const char* container : {"Main View Container", "All Bands View Container"}) {
        // The view containers are looked up inside the main channel's container, so that one of
        // the same name elsewhere on the page is not taken by mistake.
        UI::Window* channel = UI::Panel::findChildWindow(page, String("Main Processing Container"));
        UI::Window* shown = channel ? UI::Panel::findChildWindow(channel, String(container)) : nullptr;
        ASSERT_NE(shown, nullptr) << container;
        // The first letter tells the two names apart: "Main View Container" is shown in view 0 and
        // "All Bands View Container" in view 1. In view 2, the full view, both have to be hidden.
        EXPECT_EQ(TestSupport::shownUpTo(shown, page), v.view == (container[0] == 'M' ? 0u : 1u)) << container;
      }
      EXPECT_GE(TestSupport::drawnTexts(panel->panelStack).size(), 3u) << "the mode radios' captions at least";
      for (const std::string& fault : TestSupport::textFaults(*e->getFrame(), panel->panelStack))
        ADD_FAILURE() << fault;
      // The split modes show their channels' switches, the views their
      // readouts: inside the stack too.
      const UI::Rect area = panel->panelStack->getFrameRect();
      std::vector<UI::Window*> controls = TestSupport::pageControls(page);
      collectLeaves(page, controls);
      // The band strips are added whole, as neither the control search nor the leaves need contain
      // the strip window itself.
      for (UI::Window* strip : page->bandEnableViews) controls.push_back(strip);
      for (const std::string& fault : TestSupport::controlsOutside(controls, page, area)) ADD_FAILURE() << fault;
    }
  }
}

// The equalizer page's own switches reach its element: the view switches
// move the band strip and show their views, the matching button opens the
// matching panel, a split mode's aux control switch shows the aux channel,
// and a zoom stored in the element moves the curve's scale.
TEST_F(SuiteEditorTest, TheEqualizerPagesSwitchesDriveItsViewsChannelsAndZoom) {
  // The list of failures does not belong to one editor, so it is emptied before Open. What it
  // holds further down then comes from this editor's pages.
  UI::Panel::clearBindingFailures();
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  UI::TavroMainWindow* panel = e->getMainWindow();
  ASSERT_NE(panel, nullptr);
  UI::SteppedAnimatorClock clock(*e->getFrame()->getAnimator(), 1000);
  panel->setVisiblePanel(UI::TavroMainWindow::kEqualizerPanel);
  auto* page = dynamic_cast<UI::Panel::Equalizer*>(panel->getPanel(UI::TavroMainWindow::kEqualizerPanel));
  ASSERT_NE(page, nullptr);
  DSP::Element* eq = page->element();
  ASSERT_NE(eq, nullptr);
  // Every switch and zoom the page binds is a parameter of its element.
  for (const String& failure : UI::Panel::bindingFailures()) ADD_FAILURE() << failure.StdString();
  for (const char* name : {"Active View", "Mid/Side Selection", "Left/Right Selection"})
    ASSERT_NE(eq->GetEnumController(String(name)), nullptr) << name;
  for (const char* name : {"Show Matching Panel"}) ASSERT_NE(eq->GetBoolController(String(name)), nullptr) << name;
  for (const char* name : {"Curve Magnitude Min", "Curve Magnitude Max"})
    ASSERT_NE(eq->GetFloatController(String(name)), nullptr) << name;
  // Follows a path of names, each looked up inside the window found before it. A name that is
  // missing gives null, and the rest of the path is skipped.
  const auto window = [page](std::initializer_list<const char*> path) {
    UI::Window* w = page;
    for (const char* name : path) w = w ? UI::Panel::findChildWindow(w, String(name)) : nullptr;
    return w;
  };
  // Clicks a window as a user could, so one that is missing or hidden is a failure and not a
  // silent miss. It returns an AssertionResult so that ASSERT_TRUE prints the last name of the
  // path. The result of the click is not used; callers check what the click changed.
  const auto press = [&](std::initializer_list<const char*> path) {
    UI::Window* w = window(path);
    if (!w) return ::testing::AssertionFailure() << *(path.end() - 1) << " not found";
    if (!TestSupport::shownUpTo(w, page)) return ::testing::AssertionFailure() << *(path.end() - 1) << " not shown";
    click(w);
    clock.runUntilIdle();
    return ::testing::AssertionSuccess();
  };

  // The container is null where the view has none to check, as in the full view.
  struct ViewCase {
    const char* button;
    unsigned view;
    int stripTop;
    const char* container;
  };
  // The main view comes last, because the matching button pressed after the loop sits in its
  // container and press refuses a window that is not shown.
  for (const ViewCase& c : {ViewCase{"Show Full View Button", 2, 361, nullptr},
                            ViewCase{"Show All Bands View Button", 1, 291, "All Bands View Container"},
                            ViewCase{"Show Main View Button", 0, 259, "Main View Container"}}) {
    SCOPED_TRACE(c.button);
    ASSERT_TRUE(press({c.button}));
    EXPECT_EQ(eq->GetEnumController(String("Active View"))->get(), c.view);
    // The strip moves with the view, so its top edge shows that the page was laid out again and
    // not just that the parameter changed.
    EXPECT_EQ(page->bandEnableViews[0]->getRect().top, c.stripTop);
    if (c.container) { EXPECT_TRUE(TestSupport::shownUpTo(window({"Main Processing Container", c.container}), page)); }
  }

  ASSERT_TRUE(press({"Main Processing Container", "Main View Container", "Matching Button"}));
  EXPECT_TRUE(eq->GetBoolController(String("Show Matching Panel"))->get());
  EXPECT_TRUE(TestSupport::shownUpTo(window({"SnapshotView"}), page));
  // Choosing the analog mode is expected to close the matching panel again.
  ASSERT_TRUE(press({"Main Processing Container", "Main View Container", "Analog Mode Button"}));
  EXPECT_FALSE(eq->GetBoolController(String("Show Matching Panel"))->get());

  for (const char* mode : {"Mid/Side", "Left/Right"}) {
    SCOPED_TRACE(mode);
    const std::string prefix = mode;
    // The mode is chosen first, since its aux control button has to be shown before it can be
    // pressed. The joined names are temporary strings that last until press has returned.
    ASSERT_TRUE(press({"Equalizer Processing Mode View", (prefix + " Mode Selection").c_str()}));
    ASSERT_TRUE(press({"Equalizer Processing Mode View", (prefix + " Aux Control Button").c_str()}));
    // The selection has a parameter for each mode, "Mid/Side Selection" and "Left/Right
    // Selection": 1 is the aux channel and 0 the main one.
    EXPECT_EQ(eq->GetEnumController(String((prefix + " Selection").c_str()))->get(), 1u);
    EXPECT_TRUE(TestSupport::shownUpTo(page->auxProcessingContainer, page));
    EXPECT_FALSE(TestSupport::shownUpTo(page->mainProcessingContainer, page));
    // Going back to the main channel tests the other direction and leaves the page in the same
    // state for the second mode.
    ASSERT_TRUE(press({"Equalizer Processing Mode View", (prefix + " Main Control Button").c_str()}));
    EXPECT_EQ(eq->GetEnumController(String((prefix + " Selection").c_str()))->get(), 0u);
    EXPECT_TRUE(TestSupport::shownUpTo(page->mainProcessingContainer, page));
  }

  ASSERT_NE(page->curveMagScale, nullptr);
  // The two ends are separate parameters, so both are written before the scale is read. -12 and 12
  // are exact as floats, so the range can be compared for equality.
  eq->GetFloatController(String("Curve Magnitude Min"))->setInOneGesture(-12.0f);
  eq->GetFloatController(String("Curve Magnitude Max"))->setInOneGesture(12.0f);
  clock.runUntilIdle();
  EXPECT_EQ(page->curveMagScale->getRange(), value_range<float>(-12.0f, 12.0f));
}

// The switches whose layouts give them a caption show it (a caption given
// under a property the button does not have is lost, and the button is a
// blank box).
TEST_F(SuiteEditorTest, TheCaptionedSwitchesShowTheirCaptions) {
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  UI::TavroMainWindow* panel = e->getMainWindow();
  ASSERT_NE(panel, nullptr);
  UI::SteppedAnimatorClock clock(*e->getFrame()->getAnimator(), 1000);
  // Gathers the texts drawn in the whole frame when it is called, so it has to run after the page
  // has come to rest. A set is enough, since the test asks whether a caption is there and not how
  // often.
  const auto shown = [&]() {
    std::set<std::string> texts;
    for (const TestSupport::DrawnText& t : TestSupport::everyDrawnText(*e->getFrame())) texts.insert(t.text);
    return texts;
  };
  struct Case {
    unsigned page;
    bool matching;
    std::vector<std::string> captions;
  };
  // The equalizer page comes twice, without and with the matching panel, because "Record", "Clear"
  // and the others of the second list are looked for with that panel open.
  const Case cases[] = {
      {UI::TavroMainWindow::kEqualizerPanel, false, {"Match", "Surgical"}},
      {UI::TavroMainWindow::kEqualizerPanel, true, {"Match", "Record", "Clear", "Reference", "6 dB", "Pink"}},
      {UI::TavroMainWindow::kDynamicsPanel, false, {"PDR", "Auto Gain", "Link Bands"}}};
  for (const Case& c : cases) {
    panel->setVisiblePanel(c.page);
    // Just the equalizer has a matching panel. For the dynamics page the cast gives null and the
    // matching field is not used.
    if (auto* eq = dynamic_cast<UI::Panel::Equalizer*>(panel->getPanel(c.page)))
      eq->element()->GetBoolController(String("Show Matching Panel"))->setInOneGesture(c.matching);
    clock.runUntilIdle();
    const std::set<std::string> texts = shown();
    for (const std::string& caption : c.captions)
      EXPECT_TRUE(texts.count(caption)) << "page " << c.page << (c.matching ? " with the matching panel" : "")
                                        << ": no \"" << caption << "\"";
  }
}

// Each page of the suite's stack, at rest, with every slider at either end
// of its range and split into mid and side with the side's controls shown:
// every shown window placed, inside its parent and the editor, clear of its
// siblings, and no slider painting over a caption.
TEST_F(SuiteEditorTest, PlacesEveryShownWindowOfEachPageInItsParentAndClearOfItsSiblings) {
  VessaronEditorWindow* e = Open();
  ASSERT_NE(e, nullptr);
  UI::TavroMainWindow* panel = e->getMainWindow();
  ASSERT_NE(panel, nullptr);
  UI::WindowStack* stack = panel->panelStack;
  ASSERT_NE(stack, nullptr);
  UI::Frame* frame = e->getFrame();
  const UI::Size size = frame->getSize();
  const UI::Rect editor(0, size.width - 1, 0, size.height - 1);
  constexpr unsigned kPages = UI::TavroMainWindow::kCodecPreviewPanel + 1;
  // Shows the pages one after another in their present state and reports each fault with the state
  // and page in its trace. An ASSERT that fails in here ends this walk and not the whole test.
  const auto walk = [&](const char* state) {
    for (unsigned index = 0; index < kPages; ++index) {
      SCOPED_TRACE(std::string(state) + ", page " + std::to_string(index));
      panel->setVisiblePanel(index);
      ASSERT_EQ(stack->getCurrentWindow(), panel->getPanel(index));
      // As the host shows it: a filter curve shows its landmark labels only
      // until its first paint.
      paint(frame, 1.0f);
      // Runs after the paint, so what is measured is the page as it stays on the screen and not as
      // it is for a single frame.
      for (const std::string& fault : TestSupport::layoutFaults(stack, editor)) ADD_FAILURE() << fault;
    }
  };
  walk("at rest");
  // The sliders of the whole stack are set before the walk begins, including those of pages not
  // shown. The two ends are tried because a thumb or value text reaches furthest out there.
  for (bool toMaximum : {false, true}) {
    for (unsigned index = 0; index < kPages; ++index) TestSupport::setEverySlider(panel->getPanel(index), toMaximum);
    walk(toMaximum ? "every slider at its maximum" : "every slider at its minimum");
  }
  // Every module that splits into mid and side, split, with the side's
  // controls chosen as a user does.
  auto* transform = dynamic_cast<DSP::Transform*>(instance->plugin().GetTransform());
  ASSERT_NE(transform, nullptr);
  unsigned split = 0, sides = 0;
  for (unsigned index = 0; index < kPages; ++index) {
    const checked_value<String> name = UI::TavroMainWindow::getPanelName(index);
    // A page without a valid name or element, or whose element has no "Processing Mode", cannot be
    // split and is passed over.
    DSP::Element* element = name.valid() ? transform->getSuiteDSPSet()->GetElementPointer(name.get()) : nullptr;
    Controller::EnumParam* mode = element ? element->GetEnumController(String("Processing Mode")) : nullptr;
    if (!mode) continue;
    mode->setInOneGesture(1u);
    ++split;
    // The page is shown before its button is looked for and clicked, as it would be for a user.
    panel->setVisiblePanel(index);
    // The cast gives null both for a missing window and for one that is not a button. Neither adds
    // to sides, so the comparison after the loop finds a page that splits but offers no way to its
    // side controls.
    if (auto* side = dynamic_cast<UI::Button*>(
            TestSupport::findWindow(panel->getPanel(index), "Mid/Side Aux Control Button"))) {
      side->click();
      ++sides;
    }
  }
  // Guards the comparison below, which would also hold with both counts at zero.
  EXPECT_GT(split, 0u);
  EXPECT_EQ(sides, split) << "a side's control button on each page that splits";
  // The sliders still stand at their maximum from the last round above, so this walk joins the
  // split layout with that state.
  walk("mid and side, the side's controls shown");
}
