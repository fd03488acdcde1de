/*
 * Tests the options dialog as a whole: the pages a configuration gives, the snapshots behind
 * Cancel and Reset, the layout, and the commands that open and close it in a host window. The
 * first fixture builds a dialog on a plain frame over a fake product; a derived one adds a host
 * window and drives the dialog through the command manager. The dialog holds pointers to the
 * product set and the preferences and registers commands on the shared canvas, so an old dialog is
 * deleted before a new one is made and before the product goes. Parameters are handled through
 * small visitors, which lets the tests compare whole pages without knowing their kinds.
 */
#include "ui/panels/dialogs/options/OptionsDialog.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PluginCore/tests/PluginTestSupport.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "app-frame/CommandManager.h"
#include "controller/Param.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/WindowFactory.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"
#include "ui/panels/plugins/PluginCommands.h"
#include "ui/widgets/product/tests/ProductLook.h"
#include "ui/widgets/Tab.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/WindowStack.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/product/TavroRegistry.h"
#include "ui/widgets/saffron/SaffronRegistry.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Dialog::Option;
using UI::Dialog::OptionTab::ParamRef;

// A parameter's value as a double, whatever its kind.
double valueOf(const ParamRef& ref) {
  // The visitor needs one return type for all kinds of parameter, hence the conversion to double.
  return std::visit([](auto* p) { return static_cast<double>(p->get()); }, ref);
}

// Moves a parameter to another value inside its range.
void nudge(const ParamRef& ref) {
  std::visit(
      [](auto* p) {
        using T = std::decay_t<decltype(p->get())>;
        // A value at its maximum goes to the minimum, anything else goes to the maximum. A switch
        // at false becomes true, and a second call makes it false again; a number from the middle
        // goes to the maximum and then to the minimum, so two calls do not bring it back.
        const value_range<T> r = p->getRange();
        p->setInOneGesture(p->get() == r.max ? r.min : r.max);
      },
      ref);
}

// Uses the same conversion as valueOf(), so the two results can be compared exactly.
double defaultOf(const ParamRef& ref) {
  return std::visit([](auto* p) { return static_cast<double>(p->getDefault()); }, ref);
}

std::vector<std::string> tabNames(const Option& d) {
  std::vector<std::string> names;
  for (auto* tab : d.getTabs()) names.push_back(tab->tabName.StdString());
  return names;
}

// Holds one dialog at a time. Derived fixtures can switch off the widget registration or put the
// dialog into another frame.
class OptionsDialogTest : public widget_test::WidgetFixture {
 protected:
  // The choice is a constructor argument because the registration happens in this constructor,
  // where a virtual function would not yet reach a derived fixture.
  explicit OptionsDialogTest(bool registerWidgets = true) {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    useTestFonts();
    canvas->setPalette(new UI::TavroPalette());
    if (registerWidgets) widget_test::registerProductWindowTypes(*canvas);
    eq_panel_test::FakeProductOptions options;
    options.modules = {String("*")};
    options.suite = true;
    set = std::make_unique<eq_panel_test::FakeProductSet>(canvas.get(), options);
  }
  // The dialog was given a pointer to the product set, so it goes first. A test or derived fixture
  // that has deleted it already must leave the pointer null.
  ~OptionsDialogTest() override {
    delete dialog;
    set.reset();
  }

  // Replaces the current dialog, so pointers to the old one and its pages are dead after the call.
  // Without a frame of its own the dialog goes into the fixture's frame.
  Option* make(UI::Dialog::OptionsConfig config, int lastTab = 0, UI::Frame* in = nullptr) {
    delete dialog;
    // Written before the dialog exists, because the stored number decides which page it opens
    // with.
    prefs.SetInt(String("LastOptionTab"), lastTab);
    dialog = new Option(in ? in : frame, nullptr, &set->set(), &prefs, String("Version 7.1.0"), nullptr, nullptr,
                        config);
    dialog->init();
    return dialog;
  }

  eq_panel_test::MemoryPreferences prefs;
  std::unique_ptr<eq_panel_test::FakeProductSet> set;
  Option* dialog = nullptr;
};

// Configuration 0 has all eight pages, and 1, 2, 7, 8 and 9 add one module page to the basic
// three. 4, 5 and 6 have the basic pages with the fill control hidden. Numbers outside the known
// range, here 10 and the largest 32-bit value, act like 3.
TEST_F(OptionsDialogTest, EachConfigurationBuildsExactlyItsTabs) {
  using Names = std::vector<std::string>;
  struct Case {
    unsigned config;
    Names tabs;
    bool fillShown;
  };
  const Names basic{"General", "Spectrum", "I/O"};
  const Case cases[] = {
      {0, {"General", "Spectrum", "Equalizer", "Dynamics", "Imager", "Dynamic EQ", "Exciter", "I/O"}, true},
      {1, {"General", "Spectrum", "Equalizer", "I/O"}, true},
      {2, {"General", "Spectrum", "Dynamics", "I/O"}, true},
      {3, basic, true},
      {4, basic, false},
      {5, basic, false},
      {6, basic, false},
      {7, {"General", "Spectrum", "Imager", "I/O"}, true},
      {8, {"General", "Spectrum", "Dynamic EQ", "I/O"}, true},
      {9, {"General", "Spectrum", "Exciter", "I/O"}, true},
      {10, basic, true},
      {0xFFFFFFFFu, basic, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    Option* d = make(c.config);
    EXPECT_EQ(tabNames(*d), c.tabs);
    // The loop below indexes headers and pages by the expected names, so the lengths must agree
    // first.
    ASSERT_EQ(d->getTabHeaders().size(), c.tabs.size());
    for (size_t i = 0; i < c.tabs.size(); ++i) {
      EXPECT_EQ(d->getTabHeaders()[i]->getCaption().StdString(), c.tabs[i]);
      EXPECT_EQ(d->getTabs()[i]->getDynamicLayout(), UI::Window::LayoutCodeMadeNoGeometry);
      EXPECT_EQ(d->getTabHeaders()[i]->getDynamicLayout(), UI::Window::LayoutCodeMadeNoGeometry);
    }
    EXPECT_EQ(d->getTabs()[0]->helpId, 1u);
    // Spectrum is page 1 in each configuration of the table. The control has to exist even where
    // it is hidden; being absent is a separate case, tested at the end.
    UI::Window* fill = d->getTabs()[1]->findChild(String("Fill Spectrum"));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->isVisible(), c.fillShown);
  }
}

// The last tab the user chose opens again while the configuration has it.
TEST_F(OptionsDialogTest, LastOptionTabBeyondTheTabsOpensTheFirst) {
  struct Case {
    unsigned config;
    int stored;
    unsigned current;
  };
  // Configuration 1 has four pages, so 3 is the last valid index and 7 falls back to 0.
  // Configuration 3 has three pages, so 3 is already one too far and 2 still holds. Configuration
  // 0 has eight, so 7 stays.
  for (const Case& c : {Case{1, 7, 0}, Case{1, 3, 3}, Case{3, 3, 0}, Case{3, 2, 2}, Case{0, 7, 7}}) {
    SCOPED_TRACE(testing::Message() << c.config << " / " << c.stored);
    Option* d = make(c.config, c.stored);
    EXPECT_EQ(d->getCurrentTab(), c.current);
    // The index, the page shown by the stack and the selected header are separate pieces of state
    // that must name the same page.
    EXPECT_EQ(d->getTabStack()->getCurrentWindow(), d->getTabs()[c.current]);
    EXPECT_TRUE(d->getTabHeaders()[c.current]->isSelected());
  }
}

// Every parameter of every tab, in tab order.
std::vector<ParamRef> allParams(const Option& d) {
  std::vector<ParamRef> all;
  for (auto* tab : d.getTabs())
    for (const ParamRef& ref : tab->getParams()) all.push_back(ref);
  return all;
}

// Keeps the order of the references, so two results for the same list can be compared entry by
// entry.
std::vector<double> valuesOf(const std::vector<ParamRef>& refs) {
  std::vector<double> values;
  for (const ParamRef& ref : refs) values.push_back(valueOf(ref));
  return values;
}

// Cancel puts both edited tabs back to their values when the window was
// shown, not when it was made; Reset touches only the current tab; OK keeps
// every edit. No tab drops its snapshot on the way.
TEST_F(OptionsDialogTest, CancelRestoresBothEditedTabsAndResetOnlyTheCurrentOne) {
  // Configuration 0 is needed here because it has both Spectrum at index 1 and Equalizer at index
  // 2.
  Option* d = make(0);
  // The counter is shared by all pages of the program, so the test compares it with its value at
  // the start and not with 0.
  const unsigned dropped = UI::Dialog::OptionTab::Base::getDroppedSnapshotCount();
  const std::vector<ParamRef> all = allParams(*d);
  // at() throws if the page is missing, where plain indexing would read past the end.
  const auto spectrumParams = d->getTabs().at(1)->getParams();
  const auto equalizerParams = d->getTabs().at(2)->getParams();
  ASSERT_FALSE(spectrumParams.empty());
  ASSERT_FALSE(equalizerParams.empty());
  const ParamRef spectrum = spectrumParams.front();
  const ParamRef equalizer = equalizerParams.front();
  // Values at show time differ from those at construction.
  nudge(spectrum);
  nudge(equalizer);
  // The values Cancel must return to. They are taken after the two nudges and before the window is
  // shown.
  const std::vector<double> shown = valuesOf(all);

  d->showTab(checked_value<unsigned int>(1u));
  ASSERT_TRUE(d->isVisible());
  for (const ParamRef& ref : spectrumParams) nudge(ref);
  // Changes the page while the dialog is open. The edits on Spectrum have to stay covered by its
  // snapshot although it is no longer the current page.
  d->selectTab(2);
  for (const ParamRef& ref : equalizerParams) nudge(ref);
  // Makes sure that the edits changed something; otherwise the comparison after Cancel would hold
  // without any restoring.
  ASSERT_NE(valuesOf(all), shown);
  d->getCancelButton()->click();
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(valuesOf(all), shown);

  // Reset on Spectrum leaves the equalizer alone.
  d->showTab(checked_value<unsigned int>(1u));
  // Read during the second showing, as the value that a Reset on the other page must not touch.
  const double equalizerShown = valueOf(equalizer);
  ASSERT_NE(valueOf(spectrum), defaultOf(spectrum)) << "the nudge left the default";
  d->getResetButton()->click();
  EXPECT_EQ(valueOf(spectrum), defaultOf(spectrum));
  EXPECT_EQ(valueOf(equalizer), equalizerShown);

  // OK after edits on two tabs keeps both.
  nudge(equalizer);
  // Holds the Spectrum page after its Reset together with the new equalizer value, so OK has to
  // keep a change on either page.
  const std::vector<double> edited = valuesOf(all);
  d->getOkButton()->click();
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(valuesOf(all), edited);
  EXPECT_EQ(UI::Dialog::OptionTab::Base::getDroppedSnapshotCount(), dropped);
}

// The icon follows from the caption: four known captions have their own, and "Apply" stands for a
// caption without one and gets none.
TEST_F(OptionsDialogTest, ButtonsTakeTheirIconByCaption) {
  Option* d = make(3);
  struct Case {
    UI::PushButton* button;
    const char* name;
    UI::ButtonOption option;
    const char* caption;
  };
  for (const Case& c : {Case{d->getOkButton(), "OK Button", UI::ButtonOptionCheck, "OK"},
                        Case{d->getCancelButton(), "Cancel Button", UI::ButtonOptionCross, "Cancel"},
                        Case{d->getResetButton(), "Reset Button", UI::ButtonOptionReset, "Reset"},
                        Case{d->getHelpButton(), "Help Button", UI::ButtonOptionHelp, "Help"}}) {
    SCOPED_TRACE(c.name);
    // The cast checks that the dialog makes buttons of the product's own type, which is also the
    // type that has the icon option.
    auto* button = dynamic_cast<UI::TavroPushButton*>(c.button);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getName().StdString(), c.name);
    EXPECT_EQ(button->getButtonOption(), c.option);
    EXPECT_EQ(button->getCaptionText().StdString(), c.caption);
  }
  UI::PushButton* other = d->createButton(frame, d, String("Apply Button"), String("Apply"));
  EXPECT_EQ(static_cast<UI::TavroPushButton*>(other)->getButtonOption(), UI::ButtonOptionNone);
  EXPECT_EQ(other->getCaptionText(), String("Apply"));
}

// Headers sit in a row at y 2, 25 high, each one pixel right of the last;
// every page takes the stack's size, which the layout gives.
TEST_F(OptionsDialogTest, LaysOutHeadersAndPagesAndTakesThePaletteColours) {
  Option* d = make(0);
  // Gives the dialog its nominal size, so that the positions checked below are those of the layout
  // and not of construction.
  d->setBounds(0, 0, Option::kContentWidth, Option::kContentHeight);
  EXPECT_EQ(d->getTabStack()->getRect(), UI::Rect(5, 684, 38, 409));
  // Runs along the row: the first header must start at 0, the next one at the right edge of its
  // neighbour plus 1.
  int x = 0;
  for (UI::Tab* header : d->getTabHeaders()) {
    EXPECT_EQ(header->getRect().left, x);
    EXPECT_EQ(header->getRect().top, 2);
    EXPECT_EQ(header->getHeight(), 25);
    x = header->getRect().right + 1;
  }
  for (auto* tab : d->getTabs()) {
    EXPECT_EQ(tab->getWidth(), d->getTabStack()->getWidth());
    EXPECT_EQ(tab->getHeight(), d->getTabStack()->getHeight());
  }
  // The fallback 1 keeps a missing palette entry from looking like a colour of 0.
  const unsigned foreground = canvas->getPaletteColor(String("DialogForegroundColor")).value_or(1u);
  const unsigned background = canvas->getPaletteColor(String("DialogBackgroundColor")).value_or(1u);
  EXPECT_EQ(d->getBorderBox()->getColor(), foreground);
  EXPECT_EQ(d->getCaptionText()->getColor(), foreground);
  // The palette colour is taken with its top byte filled, so 0x00112233 would become 0xFF112233.
  // The box's own alpha is a separate value and stays 0.
  EXPECT_EQ(d->getInteriorBox()->getColor(), background | 0xFF000000u);
  EXPECT_EQ(d->getInteriorBox()->getOwnAlpha(), 0);
  EXPECT_FALSE(d->getCaptionLine()->isVisible());
  EXPECT_EQ(d->getVersionTextWindow()->getColor(), canvas->getPaletteColor(String("LabelTextColor")).value_or(1u));
  EXPECT_EQ(d->getVersionTextWindow()->getText(), String("Version 7.1.0"));
  ASSERT_NE(d->lightBackground, nullptr);
  ASSERT_NE(d->selectedBackground, nullptr);
}

// In its own host window, as the owners make it: "FIle.Options" opens the
// window on General, a second one closes it; "Launch Options Dialog" opens
// the tab it names.
class OptionsToolWindowTest : public OptionsDialogTest {
 protected:
  // The host window brings a frame of its own, and build() puts the dialog into that one instead
  // of the fixture's.
  OptionsToolWindowTest() {
    host.reset(UI::Native::createHostWindow(canvas.get(), String(Option::kHostWindowName)));
    hostFrame = host->getFrame();
  }
  // The host window is a member of this class and is gone before the base destructor runs, so the
  // dialog has to be deleted here, while its host still exists. The null pointer then makes the
  // delete in the base class do nothing.
  ~OptionsToolWindowTest() override {
    delete dialog;
    dialog = nullptr;
    // Lets the window system deliver what the deletion left in its queue while the host window is
    // still there.
    UI::Native::processPendingEvents();
  }
  // Wires the dialog up in the order its commands need: the listener is connected first so that it
  // misses no change, and the host window is set before any command is raised, because a launch
  // without one is not handled.
  Option* build(unsigned lastTab) {
    Option* d = make(0, static_cast<int>(lastTab), hostFrame);
    d->getVisibilityChangedSignal().connect([this](bool shown) { visibility.push_back(shown); });
    d->setHostWindow(host.get(), nullptr);
    hostFrame->setRootWindow(d);
    hostFrame->setDrawEnabled(true);
    return d;
  }
  bool raise(const Command::CommandInvocation& invocation) { return canvas->executeCommand(invocation); }

  std::unique_ptr<UI::Native::HostWindow> host;
  UI::Frame* hostFrame = nullptr;
  std::vector<bool> visibility;
};

// The stored page is 3, yet the menu command must open page 0; only the launch command chooses a
// page by number.
TEST_F(OptionsToolWindowTest, MenuCommandTogglesTheWindowOnTheGeneralTab) {
  Option* d = build(3);
  EXPECT_EQ(canvas->getCommandManager()->getCommandDescription(String("FIle.Options")).name, String("Options"));

  EXPECT_TRUE(canvas->executeCommand(String("FIle.Options"), nullptr));
  EXPECT_TRUE(host->isVisible());
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->getCurrentTab(), 0u);
  EXPECT_EQ(host->getTitle(), String("Tavro 7 Options"));
  // back() on an empty vector is undefined, so an empty list has to stop the test here.
  ASSERT_FALSE(visibility.empty());
  EXPECT_TRUE(visibility.back());

  EXPECT_TRUE(canvas->executeCommand(String("FIle.Options"), nullptr));
  EXPECT_FALSE(d->isVisible());
  // The dialog itself is hidden at once, but the host window is checked only after its pending
  // events have been processed.
  UI::Native::processPendingEvents();
  EXPECT_FALSE(host->isVisible());
  ASSERT_FALSE(visibility.empty());
  EXPECT_FALSE(visibility.back());

  // Opened again on the tab that the command names.
  EXPECT_TRUE(raise(Command::LaunchOptionsCommand(nullptr, 5)));
  EXPECT_TRUE(host->isVisible());
  EXPECT_EQ(d->getCurrentTab(), 5u);
  // The page opened by the command also becomes the remembered one; the fallback 0 could not pass
  // for 5.
  EXPECT_EQ(prefs.GetInt(String("LastOptionTab"), 0), 5);
}

// With a plug-in the title is its display name and " Options".
TEST_F(OptionsDialogTest, WindowTitleNamesThePluginOrTheProduct) {
  EXPECT_EQ(make(3)->windowTitle(), String("Tavro 7 Options"));
  PluginLaunchOptions options{};
  // Declared before the dialog that points to it, and therefore still alive until the dialog is
  // deleted at the end of the test.
  Plugin plugin(*PluginTest::ProbeFactory(options), &PluginTest::HostRecorder::Callback, 0, String(), options, 1, 44100.0f, false, false);
  delete dialog;
  dialog = new Option(frame, nullptr, &set->set(), &prefs, String("7.1"), &plugin, nullptr, 3);
  dialog->init();
  EXPECT_EQ(dialog->windowTitle(), plugin.GetPluginDefinition().GetDisplayName() + String(" Options"));
  // Checks the literal text as well, so the test does not rest only on the same call that the
  // title may be built from.
  EXPECT_EQ(dialog->windowTitle(), String("Probe Plug-in With A Long Product Name That Runs On Options"));
  // Has to happen here and not in the fixture, because the plug-in is a local object and ends with
  // this function.
  delete dialog;
  dialog = nullptr;
}

// Uses make() instead of build(), which leaves out setHostWindow(). The launch command is tried
// both with its own type and as a plain invocation of the same name, and both must report that
// nothing handled them.
TEST_F(OptionsToolWindowTest, LaunchBeforeTheHostWindowIsSetIsNotHandled) {
  Option* d = make(0, 0, hostFrame);
  EXPECT_FALSE(raise(Command::LaunchOptionsCommand(nullptr, 1)));
  EXPECT_FALSE(raise(Command::CommandInvocation(String(Option::kLaunchCommand))));
  EXPECT_FALSE(d->isVisible());
}

TEST_F(OptionsToolWindowTest, DestructionUnregistersBothCommands) {
  build(0);
  // This is a copy of the command table, so it has to be fetched again after the deletion to show
  // the change.
  auto commands = canvas->getCommandManager()->getAllCommands();
  EXPECT_EQ(commands.count(String("Launch Options Dialog")), 1u);
  EXPECT_EQ(commands.count(String("FIle.Options")), 1u);
  delete dialog;
  dialog = nullptr;
  commands = canvas->getCommandManager()->getAllCommands();
  EXPECT_EQ(commands.count(String("Launch Options Dialog")), 0u);
  EXPECT_EQ(commands.count(String("FIle.Options")), 0u);
}

// The user's close button keeps the edits and ends the showing, so that the
// next open takes new snapshots: a Cancel then goes back to the values kept,
// not to those of the first showing.
TEST_F(OptionsToolWindowTest, CloseButtonKeepsTheEditsAndTheNextOpenSnapshotsAgain) {
  Option* d = build(0);
  const auto params = d->getTabs().at(1)->getParams();
  ASSERT_FALSE(params.empty());
  const ParamRef edited = params.front();
  ASSERT_TRUE(raise(Command::LaunchOptionsCommand(nullptr, 1)));
  // Suppose the parameter is a switch that starts at false. This makes it true, the value to keep;
  // the nudge in the second showing makes it false, and Cancel must give true. With the snapshot
  // of the first showing it would give false.
  nudge(edited);
  const double kept = valueOf(edited);

  // Follows the order of a click on the close button: the window is first asked whether it may
  // close and is then closed.
  ASSERT_TRUE(host->requestClose());
  host->close();
  UI::Native::processPendingEvents();
  EXPECT_FALSE(host->isVisible());
  EXPECT_FALSE(d->isVisible());
  ASSERT_FALSE(visibility.empty());
  EXPECT_FALSE(visibility.back());
  EXPECT_EQ(valueOf(edited), kept);

  ASSERT_TRUE(raise(Command::LaunchOptionsCommand(nullptr, 1)));
  EXPECT_TRUE(d->isVisible());
  nudge(edited);
  ASSERT_NE(valueOf(edited), kept);
  d->getCancelButton()->click();
  EXPECT_EQ(valueOf(edited), kept);
}

// A page added after the product's own, counting the show and hide hooks.
class HookTab : public UI::Dialog::OptionTab::Base {
 public:
  // The page has no geometry, focus chain or parameters of its own, so the hook counters are all
  // it contributes.
  HookTab(UI::Frame* frame, UI::Window* parent) : Base(frame, parent, String("Hooks"), 0, 0, 0, 0, 0, 0) {}
  void appendFocusChain(std::vector<UI::Window*>&) override {}
  ParamList getParams() override { return {}; }
  void onDialogShowStarted() override { ++showStarted; }
  void onDialogHideStarted() override { ++hideStarted; }
  void onDialogHidden() override { ++hidden; }
  int showStarted = 0;
  int hideStarted = 0;
  int hidden = 0;
};

class HookOption : public Option {
 public:
  using Option::Option;
  // The product's pages are created first, so that the extra page gets the next free index; with
  // configuration 3 that is 3. A virtual call from the base constructor would not reach this
  // override, so the pages have to be created later, in init().
  void createOptionTabs() override {
    Option::createOptionTabs();
    hooks = new HookTab(m_pFrame, this);
    addTab(hooks, getNumTabs());
  }
  HookTab* hooks = nullptr;
};

// Every road that closes the window tells the current page once that the
// hiding starts and once that it ended.
TEST_F(OptionsToolWindowTest, EveryWayOfClosingReachesTheCurrentPagesHideHooks) {
  enum Road { Ok, Cancel, MenuCommandAgain, CloseButton };
  const std::pair<Road, const char*> roads[] = {
      {Ok, "OK"}, {Cancel, "Cancel"}, {MenuCommandAgain, "menu command again"}, {CloseButton, "close button"}};
  for (const auto& [road, name] : roads) {
    SCOPED_TRACE(name);
    // The previous round's dialog must be gone before the new one registers the same commands on
    // the canvas.
    delete dialog;
    prefs.SetInt(String("LastOptionTab"), 3);
    // Built by hand because make() creates a plain Option. The steps are otherwise those of
    // build(), without the visibility listener.
    auto* d = new HookOption(hostFrame, nullptr, &set->set(), &prefs, String("7.1"), nullptr, nullptr, 3);
    dialog = d;
    d->init();
    d->setHostWindow(host.get(), nullptr);
    hostFrame->setRootWindow(d);
    // The hooks are counted on the current page, so the test means something only if the extra
    // page is the one that is open.
    ASSERT_EQ(d->getCurrentTab(), 3u);
    ASSERT_TRUE(raise(Command::LaunchOptionsCommand(nullptr, 3)));
    ASSERT_TRUE(d->isVisible());
    switch (road) {
      case Ok:
        d->getOkButton()->click();
        break;
      case Cancel:
        d->getCancelButton()->click();
        break;
      case MenuCommandAgain:
        canvas->executeCommand(String("FIle.Options"), nullptr);
        break;
      case CloseButton:
        host->requestClose();
        host->close();
        break;
    }
    // Processed before the counters are read, so that a road that finishes closing through the
    // event queue has reached its end.
    UI::Native::processPendingEvents();
    EXPECT_FALSE(host->isVisible());
    // Exactly 1 catches both a road that skips a hook and one that hides the window twice. The
    // dialog is new in each round, so the counters start at 0.
    EXPECT_EQ(d->hooks->showStarted, 1);
    EXPECT_EQ(d->hooks->hideStarted, 1);
    EXPECT_EQ(d->hooks->hidden, 1);
    // Takes the dialog out of the frame before it is deleted, either at the start of the next
    // round or by the fixture, so that the frame keeps no pointer to it.
    hostFrame->setRootWindow(nullptr);
  }
}

// Without the layout's widget types the Spectrum page has no fill control:
// the configurations that hide it still build their I/O page and the menu
// command.
class OptionsDialogBareTest : public OptionsDialogTest {
 protected:
  // Passes false, so the canvas knows none of the product's widget types when the layout is read.
  OptionsDialogBareTest() : OptionsDialogTest(false) {}
};

TEST_F(OptionsDialogBareTest, MissingFillControlStillBuildsTheRest) {
  for (unsigned config : {4u, 5u, 6u}) {
    SCOPED_TRACE(config);
    Option* d = make(config);
    // Confirms the condition under test: if the control were there, the rest would only repeat the
    // test of the configurations.
    ASSERT_EQ(d->getTabs()[1]->findChild(String("Fill Spectrum")), nullptr);
    EXPECT_EQ(tabNames(*d), (std::vector<std::string>{"General", "Spectrum", "I/O"}));
    // Finding the menu command registered shows that the building went on past the missing control
    // to its end.
    EXPECT_EQ(canvas->getCommandManager()->getAllCommands().count(String("FIle.Options")), 1u);
  }
}

}  // namespace
