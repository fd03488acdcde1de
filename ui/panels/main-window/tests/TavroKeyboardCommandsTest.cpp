// The suite main window's keys, end to end: a key press through the
// platform's key path, the keyboard handler, the window's commands and the
// "Global" element's parameters, on the suite's real DSP set.
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "app-frame/CommandManager.h"
#include "controller/Param.h"
#include "ui/cocoa/FrameView.h"
#include "ui/core/WindowFactory.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"
#include "ui/panels/main-window/TavroKeyboardHandler.h"
#include "ui/panels/main-window/TavroMainWindow.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroRegistry.h"
#include "ui/widgets/saffron/SaffronRegistry.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using Command::TavroKeyboardHandler;
using UI::TavroMainWindow;
using UI::Native::ScriptedEvent;

constexpr unsigned kShift = UI::Native::NativeShift, kCtrl = UI::Native::NativeCommand;
constexpr uint16_t kTab = 9, kF1 = 0xF704;

// The handler after the frame: it sees a key that nobody took and that was
// not passed on to the host.
class AfterProbe : public UI::KeyboardMessageHandler {
 public:
  // Only key downs are recorded, so the other messages of one press, such as the key-up, add no
  // entry. Returning false leaves the key untaken.
  bool handleKeyMessage(int, unsigned uKind, unsigned uKeyCode, signed char, unsigned, bool, bool&) override {
    if (uKind == UI::KeyDown) keys.push_back(uKeyCode);
    return false;
  }
  std::vector<unsigned> keys;
};

class KeyboardCommandsTest : public widget_test::HostedFixture {
 protected:
  // The window types are registered before the window is made, because layouts build their child
  // windows through the canvas's factory. The product set and the pulse timer also come first,
  // since the window's constructor takes them. The handler is made last, from a parameter that the
  // window looks up.
  KeyboardCommandsTest() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    useTestFonts();
    canvas->setPalette(new UI::TavroPalette());
    UI::WindowFactory& factory = *canvas->getWindowFactory();
    UI::registerSimpleWindowTypes(factory);
    UI::registerSaffronWindowTypes(factory);
    UI::registerTavroWindowTypes(factory);
    eq_panel_test::FakeProductOptions o;
    o.modules = {String("*")};
    o.suite = true;
    product.reset(new eq_panel_test::FakeProductSet(canvas.get(), o));
    pulse = eq_panel_test::makePulseOverlayTimer(frame);
    window = new TavroMainWindow(frame, root, "Tavro Main Window", &product->set(), nullptr, &history, &prefs,
                                 pulse.get(), nullptr);
    window->applyModuleLayouts();
    // The count is part of State, so a help request shows up as a change just as a switch does.
    // The connection is kept in a member so that a test can cut it and run the command without a
    // listener.
    helpConnection = window->helpClicked.connect(window, [this]() { ++helps; });
    // The tests and the handler share this one parameter: a support->set() in a test is the level
    // at which the handler treats the next key. It can be null, which is why each test asserts it
    // first.
    support = window->globalEnum("Global Keyboard Support");
    handler.reset(new TavroKeyboardHandler(host.get(), support));
    handler->keysIgnored.connect(handler.get(), [this]() { ++ignored; });
    host->setKeyHandlers(handler.get(), &after);
  }
  // The order matters. The host is detached first, so that it keeps no pointer to a handler about
  // to go. The window is deleted before the timer and the product set it was built on. Deleting it
  // is harmless when a test has already done so and set the pointer to null.
  ~KeyboardCommandsTest() override {
    host->setKeyHandlers(nullptr, nullptr);
    handler.reset();
    delete window;
    pulse.reset();
    product.reset();
  }


  // A missing element or parameter fails the test but still returns false, so the remaining checks
  // run instead of dereferencing null.
  bool value(const char* element, const char* param) {
    DSP::Element* e = product->element(element);
    Controller::BoolParam* p = e ? e->GetBoolController(String(param)) : nullptr;
    EXPECT_NE(p, nullptr) << element << " / " << param;
    return p && p->get();
  }
  // Reads one of the window's panel parameters. The fallback 99 lies outside the panel indexes, so
  // a missing parameter can't pass for a real page.
  unsigned panel(const char* name) {
    Controller::EnumParam* p = window->globalEnum(name);
    EXPECT_NE(p, nullptr) << name;
    return p ? p->get() : 99u;
  }

 public:
  // What the keys change: the switches, the two panel parameters, the shown
  // page and the help signal.
  struct State {
    bool bypass, ditherBypass, codecBypass, mono, swap;
    unsigned current, previous;
    bool shownIsCurrent;
    int helps;
    // Compares the nine fields one by one. A field added to State must be added here and to the
    // stream operator too, or a key that changes it by mistake would go unnoticed.
    bool operator==(const State& o) const {
      return bypass == o.bypass && ditherBypass == o.ditherBypass && codecBypass == o.codecBypass &&
             mono == o.mono && swap == o.swap && current == o.current && previous == o.previous &&
             shownIsCurrent == o.shownIsCurrent && helps == o.helps;
    }
  };
 protected:
  // Takes a snapshot of the parameters and the page together. The page counts as current only if
  // it is the very window that getPanel gives for the parameter's index; a null page is a mismatch
  // even when getPanel returns null as well.
  State state() {
    const unsigned current = panel("Currently Visible Panel");
    return State{value("Global", "Global Bypass"), value("Dither", "Bypass"), value("Codec Preview", "Bypass"),
                 value("ChannelOps", "Mono"), value("ChannelOps", "Switch L/R"), current,
                 panel("Previous Visible Panel"),
                 window->currentPanel != nullptr && window->currentPanel == window->getPanel(current), helps};
  }

  std::unique_ptr<eq_panel_test::FakeProductSet> product;
  eq_panel_test::RecordingHistoryWindow history;
  eq_panel_test::MemoryPreferences prefs;
  std::unique_ptr<UI::PulseOverlayTimer> pulse;
  // Owned by the fixture through a plain pointer: the destructor deletes it, and a test that
  // deletes it earlier must reset it to null.
  TavroMainWindow* window = nullptr;
  Controller::EnumParam* support = nullptr;
  std::unique_ptr<TavroKeyboardHandler> handler;
  AfterProbe after;
  SignalConnection helpConnection;
  int helps = 0;
  // Counts keysIgnored, which the key table expects once per press at level 0 and not at the other
  // levels.
  int ignored = 0;
};

// Lets a failed comparison print both states by field name. It is a free function, so State has to
// be declared in a public section of the fixture.
std::ostream& operator<<(std::ostream& out, const KeyboardCommandsTest::State& s) {
  return out << "{bypass " << s.bypass << ", dither bypass " << s.ditherBypass << ", codec bypass " << s.codecBypass
             << ", mono " << s.mono << ", swap " << s.swap << ", panel " << s.current << " (previous " << s.previous
             << "), shown " << s.shownIsCurrent << ", helps " << s.helps << "}";
}

TEST_F(KeyboardCommandsTest, TheWindowRegistersItsNineCommands) {
  ASSERT_NE(support, nullptr) << "the window has no \"Global Keyboard Support\"";
  const std::vector<String> expected = {"Audio.Show Dither",
                                        "Audio.Bypass Dither",
                                        "Audio.Bypass",
                                        "Audio.Auto Match Effective Gain",
                                        "Audio.Sum to Mono",
                                        "Audio.Left/Right Swap",
                                        "File.Help",
                                        "Audio.Show Codec Preview",
                                        "Audio.Bypass Codec Preview"};
  // Checked with ASSERT because the loop below indexes the window's list by the expected size.
  ASSERT_EQ(TavroMainWindow::keyboardCommandIds().size(), expected.size());
  Command::CommandManager& commands = *canvas->getCommandManager();
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(TavroMainWindow::keyboardCommandIds()[i], expected[i]);
    EXPECT_TRUE(commands.getAllCommands().count(expected[i])) << expected[i].StdString();
  }
  // The description's name is the id without its "Audio." category.
  EXPECT_EQ(commands.getCommandDescription("Audio.Left/Right Swap").name, String("Left/Right Swap"));
  // The window's destructor must take its commands back; a command left registered would still act
  // on a deleted window.
  delete window;
  window = nullptr;
  for (const String& id : expected) EXPECT_FALSE(commands.getAllCommands().count(id)) << id.StdString();
  // A key after the window is gone finds no command and changes nothing.
  support->set(2);
  pressKey('b');
  EXPECT_FALSE(value("Global", "Global Bypass"));
}

// The issue's key table, as a script from one state to the next: each step
// presses one key (or releases one) at a support level and names what it
// must change.
TEST_F(KeyboardCommandsTest, TheKeyTable) {
  ASSERT_NE(support, nullptr) << "the window has no \"Global Keyboard Support\"";
  // A known starting page, since the two Ctrl+R steps name the page they leave and return to.
  window->setVisiblePanel(TavroMainWindow::kDynamicsPanel);
  support->set(2);
  State s = state();
  ASSERT_EQ(s.current, TavroMainWindow::kDynamicsPanel);
  ASSERT_TRUE(s.shownIsCurrent);
  ASSERT_FALSE(s.bypass);

  struct Step {
    const char* what;
    unsigned level;
    uint16_t character;
    unsigned modifiers;
    std::function<void(State&)> change;  // null: nothing changes
    // True if the host gets the key. False claims nothing about the handler after the frame:
    // Shift+B and Ctrl+B run no command and may well arrive there.
    bool passedOn;
  };
  // The order of the steps is part of the test, because each starts from the state the one before
  // it left. B, for example, turns the bypass on in the first step and off in the second.
  const std::vector<Step> steps = {
      {"B toggles Global Bypass on", 2, 'b', 0, [](State& x) { x.bypass = true; }, false},
      {"B toggles it off again", 2, 'b', 0, [](State& x) { x.bypass = false; }, false},
      {"Ctrl+R shows Codec Preview", 2, 'r', kCtrl,
       [](State& x) {
         // Both panel parameters change on the way in. On the way back only the current one does,
         // so the previous panel stays Dynamics and equals the current one afterwards.
         x.previous = TavroMainWindow::kDynamicsPanel;
         x.current = TavroMainWindow::kCodecPreviewPanel;
       },
       false},
      {"a second Ctrl+R returns", 2, 'r', kCtrl, [](State& x) { x.current = TavroMainWindow::kDynamicsPanel; },
       false},
      {"Shift+B does nothing", 2, 'B', kShift, nullptr, false},
      {"Ctrl+B does nothing", 2, 'b', kCtrl, nullptr, false},
      {"R toggles the codec preview's bypass", 2, 'r', 0, [](State& x) { x.codecBypass = !x.codecBypass; }, false},
      {"D toggles the dither's bypass", 2, 'd', 0, [](State& x) { x.ditherBypass = !x.ditherBypass; }, false},
      {"M sums to mono", 2, 'm', 0, [](State& x) { x.mono = true; }, false},
      {"F swaps left and right", 2, 'f', 0, [](State& x) { x.swap = true; }, false},
      {"F1 asks for help", 2, kF1, 0, [](State& x) { ++x.helps; }, false},
      {"B at Minimal reaches the host", 1, 'b', 0, nullptr, true},
      {"Ctrl+R at Minimal reaches the host", 1, 'r', kCtrl, nullptr, true},
      {"B at None reaches the host", 0, 'b', 0, nullptr, true},
      {"Ctrl+R at None reaches the host", 0, 'r', kCtrl, nullptr, true},
      {"Tab at None reaches the host", 0, kTab, 0, nullptr, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    support->set(step.level);
    after.keys.clear();
    ignored = 0;
    // The expected state is the last one with only this step's change applied, so a key that also
    // touches something else fails the comparison.
    State expected = s;
    if (step.change) step.change(expected);
    pressKey(step.character, step.modifiers);
    // The state as measured, not as expected, becomes the next starting point, so one wrong step
    // doesn't make the later ones fail with it.
    s = state();
    EXPECT_EQ(s, expected);
    EXPECT_TRUE(s.shownIsCurrent) << "the shown page follows the parameter";
    if (step.passedOn) { EXPECT_TRUE(after.keys.empty()) << "the key was passed on"; }
    // Being passed on and being ignored differ: B at level 1 reaches the host without the signal,
    // while B at level 0 also raises it once.
    EXPECT_EQ(ignored, step.level == 0 ? 1 : 0);
  }

  // A key-up runs nothing, at any level.
  support->set(2);
  deliverKey(ScriptedEvent::KeyUp, 'b', 0);
  deliverKey(ScriptedEvent::KeyUp, 'r', kCtrl);
  EXPECT_EQ(state(), s);
}

TEST_F(KeyboardCommandsTest, TabAtMinimalMovesTheFocusAndBReachesTheHost) {
  ASSERT_NE(support, nullptr) << "the window has no \"Global Keyboard Support\"";
  std::vector<UI::Window*> order;
  window->appendFocusOrder(order);
  // With fewer than two windows the second Tab below would have nowhere else to go.
  ASSERT_GE(order.size(), 2u) << "the window gives a Tab order";
  frame->setTabOrder(order);
  support->set(1);
  pressKey(kTab);
  UI::Window* focused = frame->getFocusWindow();
  ASSERT_NE(focused, nullptr) << "Tab gave the focus to a window";
  pressKey(kTab);
  EXPECT_NE(frame->getFocusWindow(), focused) << "a second Tab moved it on";
  const bool bypass = value("Global", "Global Bypass");
  after.keys.clear();
  pressKey('b');
  // The two checks belong together: the unchanged switch shows that no command ran, and the empty
  // probe that the key did not simply fall through the frame.
  EXPECT_EQ(value("Global", "Global Bypass"), bypass);
  EXPECT_TRUE(after.keys.empty());
}

// Traced through: Codec Preview is shown from the Equalizer, then Dither records panel 14, Codec
// Preview, as the previous one, and the second Show Dither returns there. The window's buttons are
// tested to behave differently: clicked in turn, they keep the panel from before Dither.
TEST_F(KeyboardCommandsTest, ShowDitherFromCodecPreviewRecordsCodecPreview) {
  ASSERT_NE(support, nullptr) << "the window has no \"Global Keyboard Support\"";
  Command::CommandManager& commands = *canvas->getCommandManager();
  window->setVisiblePanel(TavroMainWindow::kEqualizerPanel);
  ASSERT_TRUE(commands.invokeCommand("Audio.Show Codec Preview", nullptr));
  ASSERT_TRUE(commands.invokeCommand("Audio.Show Dither", nullptr));
  EXPECT_EQ(panel("Currently Visible Panel"), TavroMainWindow::kDitherPanel);
  EXPECT_EQ(panel("Previous Visible Panel"), TavroMainWindow::kCodecPreviewPanel);
  ASSERT_TRUE(commands.invokeCommand("Audio.Show Dither", nullptr));
  EXPECT_EQ(panel("Currently Visible Panel"), TavroMainWindow::kCodecPreviewPanel);
  EXPECT_TRUE(state().shownIsCurrent);
}

TEST_F(KeyboardCommandsTest, GTogglesTheAutoGainLinkAndHelpNeedsNoListener) {
  ASSERT_NE(support, nullptr) << "the window has no \"Global Keyboard Support\"";
  Controller::BoolParam* link = window->autoGainLinkedParam();
  ASSERT_NE(link, nullptr);
  support->set(2);
  // The starting value is read, not assumed; two presses must bring it back.
  const bool before = link->get();
  pressKey('g');
  EXPECT_EQ(link->get(), !before);
  pressKey('g');
  EXPECT_EQ(link->get(), before);

  helpConnection.disconnect();
  // The command still answers true with nobody connected to the window's help signal.
  EXPECT_TRUE(canvas->getCommandManager()->invokeCommand("File.Help", nullptr));
}

}  // namespace
