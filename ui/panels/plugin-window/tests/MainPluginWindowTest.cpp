/*
 * Exercises the plug-in's editor window through the core's dispatch call and through direct calls
 * on the plug-in, with a headless platform in place of a real display. The fixture creates one
 * core for each test, and a factory supplies an editor whose hooks write lines to a shared
 * journal, which the tests compare with the expected order. Host windows, timers and posted editor
 * events move on only when pending platform events are processed, so a test pumps before it checks
 * anything deferred. Several tests change the configuration from a worker thread, which leaves the
 * editor stale until the plug-in's idle routine rebuilds it. Pointers to an editor, its frame or
 * its child windows end with such a rebuild and have to be fetched again.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PluginCore/tests/PluginTestSupport.h"
#include "TsBase/Util/ConfigFile.h"
#include "app-frame/Analytics.h"
#include "devtools/ConsoleCommand.h"
#include "devtools/TestAutomation.h"
#include "tests/support/AutomationClient.h"
#include "dsp/chain/DSPSet.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/InlineEditor.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/SimpleTimer.h"
#include "ui/core/Window.h"
#include "ui/panels/plugin-window/MainPluginWindow.h"

using UI::Native::HeadlessWindowPeer;
using UI::Native::PlatformHostWindow;
using UI::Native::ScriptedEvent;

namespace {

// The log is one function-local static shared by the whole process, so lines from an earlier test
// or from opening the editor stay until someone clears it. Hooks may write from a worker thread;
// the tests join that thread before they read.
std::vector<std::string>& journal() {
  static std::vector<std::string> log;
  return log;
}

// A build's window that notes every hook the base calls.
class NotingWindow : public UI::MainPluginWindow {
 public:
  // The signals are connected in the constructor because opening raises the first of them before
  // the caller gets the window back. The handlers capture nothing, so they do not depend on this
  // object's lifetime.
  NotingWindow(UI::Canvas& canvas, UI::Native::NativeView* parent, const int32_t* position, Plugin& plugin,
               const std::shared_ptr<UI::MainPluginWindowNativeState>& state)
      : MainPluginWindow(canvas, parent, position, plugin, state) {
    initialised().connect([] { journal().push_back("initialised"); });
    consoleCommandReceived().connect([](String line) { journal().push_back("unknown '" + std::string(line.CStr()) + "'"); });
    presetCommandRequested().connect([](unsigned op, bool flag) {
      journal().push_back("preset " + std::to_string(op) + (flag ? " 1" : " 0"));
    });
  }
  // The flag is held by a shared pointer so that a test can still read it once the window is
  // destroyed. It is null unless a test has set it.
  ~NotingWindow() override {
    if (gone) *gone = true;
  }
  void onInit() override { journal().push_back("init"); }
  void refresh() override { journal().push_back("refresh"); }
  // The depth counter shows whether one idle run starts inside another: two nested runs would
  // leave maxDepth at 2, while separate runs leave it at 1.
  void onIdle() override {
    ++idles;
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    if (pumpInsideIdle) {
      // As a modal loop inside the tick would: the timer falls due again.
      std::this_thread::sleep_for(std::chrono::milliseconds(45));
      // The 45 ms sleep is longer than the 33 ms idle interval, so the timer is due again when the
      // events are processed here, with the outer run still on the stack.
      UI::Native::processPendingEvents();
    }
    --depth;
  }
  void willRestoreState() override { journal().push_back("will restore"); }
  void didRestoreState() override { journal().push_back("did restore"); }
  // The line holds the value, the flag and the calling thread: a started state with the flag off,
  // told on the UI thread, reads "changed 10 ui".
  void onProcessingStateChanged(bool value, bool flag) override {
    journal().push_back(std::string("changed ") + (value ? "1" : "0") + (flag ? "1" : "0") +
                        (std::this_thread::get_id() == uiThread ? " ui" : " other"));
  }
  void onProcessingStateChanging(bool value) override {
    journal().push_back(std::string("changing ") + (value ? "1" : "0") +
                        (std::this_thread::get_id() == uiThread ? " ui" : " other"));
  }
  // The answer 99 is deliberately not zero, so a test can see that handleCustomEvent returns 0
  // rather than this value.
  unsigned long onCustomEvent(unsigned subEvent, uint64_t data) override {
    journal().push_back("custom " + std::to_string(subEvent) + " " + std::to_string(data));
    return 99;
  }
  // Stage 0 comes before the frame sees the key and stage 1 after it. Returning false leaves the
  // key unhandled here, so only passOn decides whether the second stage is reached.
  bool onKeyMessage(int stage, unsigned kind, unsigned key, signed char, unsigned modifiers, bool,
                    bool& passOn) override {
    journal().push_back("key " + std::to_string(stage) + " " + std::to_string(kind) + " " + std::to_string(key) +
                        " " + std::to_string(modifiers));
    passOn = passKeys;
    return false;
  }
  void onHelpUnavailable(const String& text) override { journal().push_back("help unavailable '" + std::string(text.CStr()) + "'"); }
  // The line is written before the base runs the command, so "console" stands in the journal ahead
  // of the "unknown" or "preset" line that the base's signals add.
  void executeConsoleCommand(const String& command) override {
    journal().push_back("console '" + std::string(command.CStr()) + "'");
    MainPluginWindow::executeConsoleCommand(command);
  }

  int idles = 0;
  int depth = 0;
  std::shared_ptr<bool> gone;  // set when this window ends
  int maxDepth = 0;
  bool pumpInsideIdle = false;
  bool passKeys = false;
  // Taken when the window is constructed, so the thread that opens the editor counts as the UI
  // thread in the journal.
  std::thread::id uiThread = std::this_thread::get_id();
};

// The probe with this system's usual editor: fixed at its default size.
class FixedSizeDefinition : public PluginTest::ProbeDefinition {
 public:
  // Minimum and maximum are both derived from the default size, so all limits follow if that size
  // changes. The tests expect 1000 by 600.
  checked_value<uint32_t> GetMinEditorWidth() const override { return checked_value<uint32_t>(GetEditorWidth()); }
  checked_value<uint32_t> GetMaxEditorWidth() const override { return checked_value<uint32_t>(GetEditorWidth()); }
  checked_value<uint32_t> GetMinEditorHeight() const override { return checked_value<uint32_t>(GetEditorHeight()); }
  checked_value<uint32_t> GetMaxEditorHeight() const override { return checked_value<uint32_t>(GetEditorHeight()); }
  bool GetAnalyticsEnabled() const override { return true; }
  // The analytics test opens a configuration file under this same name to set the user's consent,
  // so the two strings have to stay equal.
  checked_value<String> GetAnalyticsBundle() const override {
    return checked_value<String>(String("com.tessaly.plugin-window-test.Analytics"));
  }
};

// Counts what the core asks for. A rebuild calls CreateEditor again but keeps the canvas, so the
// two counters tell a rebuilt editor from a wholly new setup.
class EditorFactory : public PluginTest::ProbePluginFactory {
 public:
  EditorFactory()
      : ProbePluginFactory(std::unique_ptr<PluginDefinition>(new FixedSizeDefinition()),
                           {String("DSP/AutomatableParamList.txt")}) {}
  std::unique_ptr<PluginEditorCanvas> CreateEditorCanvas(Plugin& plugin) override {
    ++canvases;
    return UI::createPluginEditorCanvas(plugin);
  }
  std::unique_ptr<PluginEditor> CreateEditor(PluginEditorCanvas& canvas, void* parent, const int32_t position[2],
                                             Plugin& plugin, const PluginEditorNativeState& state) override {
    ++editors;
    return UI::createPluginEditor<NotingWindow>(canvas, parent, position, plugin, state);
  }
  int canvases = 0;
  int editors = 0;
};

const PluginDefinition& definitionOfProbe();

// One factory serves the whole process, so its counters add up across tests. A test therefore
// notes a counter first and compares with that value, not with zero.
EditorFactory& editorFactory() {
  static EditorFactory factory;
  return factory;
}

const PluginDefinition& definitionOfProbe() { return editorFactory().GetDefinition(); }

PluginFactory* EditorLookup(const PluginLaunchOptions&) { return &editorFactory(); }

// Sends one operation to the core. In these tests 20 takes a processing state request, 22 an audio
// block, 28 an editor request, 29 a key event, 30 a mouse event and 39 a property request. Slot 1
// is used for calls from the UI side and slot 0 for calls from the processing thread.
int32_t Call(uint32_t op, uint32_t slot, PluginCore* core, void* block) {
  return PluginCoreDispatch(&EditorLookup, kPluginInterfaceMagic, op, slot, core, block, 0);
}

// Several rounds are run so that work posted while one round is handled can still be handled in a
// later one.
void pump() {
  for (int i = 0; i < 4; ++i) UI::Native::processPendingEvents();
}

class MainPluginWindowTest : public ::testing::Test {
 protected:
  // The headless platform and the private preferences are set up before the core exists, so that
  // creating it already uses them. The block is zeroed first, which leaves every field not
  // assigned here at zero. The core's address is returned through instanceOut into the member.
  MainPluginWindowTest() {
    UI::Native::getHeadlessPlatform();
    PluginTest::UsePrivatePreferences();
    std::memset(&create, 0, sizeof create);
    create.hostCallback = &PluginTest::HostRecorder::Callback;
    create.hostContext = uint64_t(uintptr_t(&host));
    create.launchOptions.hostFormat = kHostFormatVST3;
    create.instanceOut = &core;
    create.sampleRate = 48000.0f;
    create.channelConfig = 1;
    EXPECT_EQ(Call(1, 1, nullptr, &create), kPluginDone);
    // Cleared last, so that neither an earlier test's teardown nor the creation of this core shows
    // up in the test's journal.
    journal().clear();
  }
  // Ends the core first and then pumps, because a closed editor's host window goes only when
  // events are processed. Without the pump it could still be counted by the next test.
  ~MainPluginWindowTest() override {
    if (core) Call(7, 1, core, nullptr);
    pump();
  }

  Plugin& plugin() { return *static_cast<Plugin*>(core); }
  // The cast holds because the factory builds no other editor type. The result is null while no
  // editor is open, and it changes with every rebuild, so a stored pointer must not be used after
  // one.
  NotingWindow* window() { return static_cast<NotingWindow*>(plugin().GetEditor()); }
  // A null parent gives the editor a top-level window of its own; any other value embeds it at x,
  // y. hostValue is kept by the window and survives a rebuild.
  bool open(void* parent, int x = 0, int y = 0, uint32_t hostValue = 0) {
    return plugin().instantiateUI(parent, x, y, 0, hostValue, false, false);
  }
  // Returns null when the host window is null, is not a platform window or has a peer of another
  // kind, since a pointer dynamic_cast yields null in each case.
  static HeadlessWindowPeer* peerOf(UI::Native::HostWindow* host) {
    auto* platformHost = dynamic_cast<PlatformHostWindow*>(host);
    return platformHost ? dynamic_cast<HeadlessWindowPeer*>(platformHost->getPeer()) : nullptr;
  }

  PluginTest::HostRecorder host;
  PluginCreateBlock create;
  PluginCore* core = nullptr;
  // An arbitrary id standing for the host's window. The tests only hand it over and compare it,
  // and never read through it.
  void* const hostParent = reinterpret_cast<void*>(uintptr_t(0x4a00007));
};

// Notes its destruction, to see which frame went.
class DeathNote : public UI::Window {
 public:
  // Created with new and not deleted by the test: the frame it is built on destroys it. The flag
  // has to outlive that frame.
  DeathNote(UI::Frame* frame, bool* gone) : Window(frame, nullptr, String("Death Note")), gone_(gone) {}
  ~DeathNote() override { *gone_ = true; }

 private:
  bool* gone_;
};

// Takes presses and keys.
class TakerWindow : public UI::Window {
 public:
  // The corner at 100, 100 is what a press is measured from: a click at 110, 120 in the frame is
  // recorded as 10, 20.
  explicit TakerWindow(UI::Frame* frame) : Window(frame, nullptr, String("Taker")) { setBounds(100, 100, 50, 50); }
  bool onMouseLeftPress(const UI::Point& p, unsigned) override {
    presses.push_back(p);
    return true;
  }
  // Returning true marks the key as taken, which the host sees as handled set to 1.
  bool onKeyDown(unsigned key, unsigned, bool) override {
    keys.push_back(key);
    return true;
  }
  std::vector<UI::Point> presses;
  std::vector<unsigned> keys;
};

}  // namespace

TEST_F(MainPluginWindowTest, TheHostsEditorRequestsReachTheOpenEditor) {
  ASSERT_TRUE(open(hostParent, 0, 0));
  NotingWindow* w = window();
  auto* taker = new TakerWindow(w->getFrame());
  // Forwarded keys go to the focused window, so without this the taker would record none.
  w->getFrame()->setFocus(taker);
  HeadlessWindowPeer* peer = peerOf(w->getHostWindow());

  PluginUIRequest r{};
  r.subOperation = 8;
  r.x = 30;
  r.y = 40;
  ASSERT_EQ(Call(28, 1, core, &r), kPluginDone);
  int32_t x = 0, y = 0;
  w->getFrameOrigin(x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(30, 40));
  EXPECT_EQ(peer->getGeometry().left, 30) << "the child window moved inside the host's window";
  EXPECT_EQ(peer->getGeometry().top, 40);
  EXPECT_EQ(peer->getGeometry().width(), 1000);

  // The request is reused, so x and y still hold 30 and 40 from the move while the size is set.
  r.subOperation = 9;
  r.width = 1000;
  r.height = 600;
  ASSERT_EQ(Call(28, 1, core, &r), kPluginDone);
  // Rect takes left, right, top and bottom with inclusive edges: 30 + 1000 - 1 = 1029 and 40 + 600
  // - 1 = 639.
  EXPECT_EQ(peer->getGeometry(), UI::Rect(30, 1029, 40, 639)) << "the corner stays";

  // Painting comes first so that the dirty area found afterwards is the one that sub-operation 4
  // marks, not what was left from opening or sizing.
  w->getFrame()->paint(true);
  r.subOperation = 4;
  ASSERT_EQ(Call(28, 1, core, &r), kPluginDone);
  const std::vector<UI::Rect> dirty = w->getFrame()->getDirtyRects();
  ASSERT_FALSE(dirty.empty());
  EXPECT_EQ(dirty.front(), UI::Rect(0, 999, 0, 599));

  r.subOperation = 5;
  ASSERT_EQ(Call(28, 1, core, &r), kPluginDone);
  EXPECT_EQ(r.answer, 1u);

  PluginMouseEvent mouse{};
  mouse.x = 110;
  mouse.y = 120;
  mouse.type = UI::MouseLeftDown;
  ASSERT_EQ(Call(30, 1, core, &mouse), kPluginDone);
  EXPECT_EQ(mouse.handled, 1);
  ASSERT_EQ(taker->presses.size(), 1u);
  EXPECT_EQ(taker->presses[0], UI::Point(10, 20));

  PluginKeyEvent key{};
  key.values[0] = UI::KeyDown;
  key.values[1] = 'B';
  key.values[2] = 'B';
  ASSERT_EQ(Call(29, 1, core, &key), kPluginDone);
  EXPECT_EQ(key.handled, 1);
  EXPECT_EQ(taker->keys, (std::vector<unsigned>{'B'}));
}

TEST_F(MainPluginWindowTest, OpeningEmbedsOneFixedSizeWindowInTheHostsParentAndRunsTheHooksInOrder) {
  // The list of live windows belongs to the process, so the test compares with the count taken
  // before opening.
  const size_t before = PlatformHostWindow::liveHostWindows().size();
  ASSERT_TRUE(open(hostParent, 12, 34, 77));
  NotingWindow* w = window();
  ASSERT_NE(w, nullptr);
  // All three hooks have run by the time open returns; no pump is needed for this first refresh.
  EXPECT_EQ(journal(), (std::vector<std::string>{"init", "initialised", "refresh"}));
  EXPECT_EQ(PlatformHostWindow::liveHostWindows().size(), before + 1);

  UI::Native::HostWindow* hw = w->getHostWindow();
  ASSERT_NE(hw, nullptr);
  HeadlessWindowPeer* peer = peerOf(hw);
  ASSERT_NE(peer, nullptr);
  EXPECT_TRUE(peer->isEmbedded());
  EXPECT_FALSE(hw->hasOwnWindow());
  EXPECT_EQ(hw->getFrame(), w->getFrame());
  EXPECT_EQ(w->getFrame()->getSize(), UI::Size(1000, 600));
  EXPECT_EQ(w->getParentView(), hostParent) << "a rebuild hands the host's id back";
  EXPECT_EQ(hw->getMinWidth().get(), 1000);
  EXPECT_EQ(hw->getMaxWidth().get(), 1000);
  EXPECT_EQ(hw->getMinHeight().get(), 600);
  EXPECT_EQ(hw->getMaxHeight().get(), 600);
  EXPECT_TRUE(w->getFrame()->isDrawEnabled());
  ASSERT_TRUE(hw->getIdleInterval().valid());
  EXPECT_EQ(hw->getIdleInterval().get(), 33u);
  EXPECT_TRUE(hw->hasIdleCallback());
  EXPECT_EQ(hw->getKeyHandlerBefore(), w);
  EXPECT_EQ(hw->getKeyHandlerAfter(), w);
  EXPECT_EQ(w->getHostValue(), 77u);
  EXPECT_EQ(plugin().GetEditorNativeView(), uint64_t(uintptr_t(hw->getNativeView())));
  EXPECT_EQ(w->getCanvas().getKeyFallbackFrame(), w->getFrame());
  int32_t x = 0, y = 0;
  w->getFrameOrigin(x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(12, 34));

  // A second request while open is refused with status 7.
  PluginUIRequest request{};
  request.subOperation = 0;
  request.parentView = hostParent;
  EXPECT_EQ(Call(28, 1, core, &request), 7);
  EXPECT_EQ(window(), w);

  plugin().CloseEditor(true);
  EXPECT_EQ(window(), nullptr);
  EXPECT_EQ(plugin().GetEditorNativeView(), 0u);
  // Closing clears the editor pointer and the native view at once, but the host window itself is
  // released only while events are processed.
  pump();
  EXPECT_EQ(PlatformHostWindow::liveHostWindows().size(), before) << "closing lets the host window go";

  // The editor requests answer their closed values.
  request.subOperation = 5;
  // Set to 0 beforehand so that the 1 below shows that the closed editor's answer was really
  // written.
  request.answer = 0;
  EXPECT_EQ(Call(28, 1, core, &request), kPluginDone);
  EXPECT_EQ(request.answer, 1u);
  PluginKeyEvent key{};
  // Starts at a value that is neither true nor false, so the 0 below proves that the field is
  // written even with no editor open.
  key.handled = 7;
  plugin().ForwardKeyEvent(key);
  EXPECT_EQ(key.handled, 0);
}

TEST_F(MainPluginWindowTest, WithoutAParentTheEditorIsAFixedSizeTopLevelWindowOfItsOwn) {
  ASSERT_TRUE(open(nullptr, 40, 50));
  UI::Native::HostWindow* hw = window()->getHostWindow();
  ASSERT_NE(hw, nullptr);
  HeadlessWindowPeer* peer = peerOf(hw);
  ASSERT_NE(peer, nullptr);
  EXPECT_FALSE(peer->isEmbedded());
  EXPECT_TRUE(hw->hasOwnWindow());
  EXPECT_TRUE(hw->getStyle().closable);
  EXPECT_TRUE(hw->getStyle().minimizable);
  EXPECT_FALSE(hw->getStyle().borderless);
  // Both limits equal the editor's size, which is what keeps a closable and minimizable window
  // from being resized.
  EXPECT_EQ(peer->getMinimumSize(), UI::Size(1000, 600));
  EXPECT_EQ(peer->getMaximumSize(), UI::Size(1000, 600));
  EXPECT_EQ(hw->getContentRect().width(), 1000);
  EXPECT_EQ(hw->getContentRect().height(), 600);
  EXPECT_EQ(window()->getParentView(), nullptr);
}

TEST_F(MainPluginWindowTest, ARebuildKeepsTheNativeWindowAndReplacesTheFrame) {
  ASSERT_TRUE(open(hostParent, 5, 6, 42));
  NotingWindow* first = window();
  UI::Native::HostWindow* hw = first->getHostWindow();
  const unsigned long handle = peerOf(hw)->getHandle();
  bool firstFrameGone = false;
  // Placed in the first editor's frame, so the flag turns true exactly when that frame is
  // destroyed with its children.
  new DeathNote(first->getFrame(), &firstFrameGone);
  const size_t windows = PlatformHostWindow::liveHostWindows().size();
  const int canvases = editorFactory().canvases;

  // Destroys the first editor, so only hw, handle and the counts noted above may be used from here
  // on.
  plugin().ReopenEditor();
  NotingWindow* second = window();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(firstFrameGone);
  EXPECT_EQ(second->getHostWindow(), hw);
  EXPECT_EQ(peerOf(hw)->getHandle(), handle);
  EXPECT_EQ(hw->getFrame(), second->getFrame());
  EXPECT_EQ(PlatformHostWindow::liveHostWindows().size(), windows) << "no second native window";
  // The host value, parent and position are checked because the caller gave them only to the first
  // open; the rebuild has to carry them over itself.
  EXPECT_EQ(second->getHostValue(), 42u);
  EXPECT_EQ(second->getParentView(), hostParent);
  int32_t x = 0, y = 0;
  second->getFrameOrigin(x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(5, 6));
  EXPECT_EQ(editorFactory().canvases, canvases) << "the canvas lives until the instance ends";
}

// A state that another editor library's windows left with the core.
struct ForeignWindowState : PluginEditorWindowState {};

TEST_F(MainPluginWindowTest, TheCoreHoldsTheWindowStateOpaquelyAndOnlyThisLibrarysStateNamesAWindow) {
  ASSERT_TRUE(open(hostParent));
  const PluginEditorNativeState kept = window()->getNativeState();
  ASSERT_NE(UI::windowStateOf(kept), nullptr);
  // The state shares ownership of the host window, which is how a rebuilt editor can take over the
  // same native window.
  EXPECT_EQ(UI::windowStateOf(kept)->hostWindow.get(), window()->getHostWindow());
  // A state of another type and an empty state both yield null, so a caller has to check the
  // result before using it.
  EXPECT_EQ(UI::windowStateOf(std::make_shared<ForeignWindowState>()), nullptr);
  EXPECT_EQ(UI::windowStateOf(PluginEditorNativeState()), nullptr);
}

TEST_F(MainPluginWindowTest, AConfigurationChangeRebuildsTheEditorAtOnceOnTheUIThreadAndLaterFromAnother) {
  ASSERT_TRUE(open(hostParent));
  ASSERT_EQ(Call(5, 1, core, nullptr), kPluginDone);  // initialize: the idle routine runs from now on
  // An editor's end tells its rebuild (a new one may take its address).
  std::shared_ptr<bool> gone;
  // Every call makes a fresh flag, because the flag of an editor that has already ended stays true
  // and could not report the next one.
  const auto watchEditor = [&]() {
    gone = std::make_shared<bool>(false);
    window()->gone = gone;
  };
  watchEditor();
  UI::Native::HostWindow* hw = window()->getHostWindow();
  // Called on the thread that opened the editor, so the rebuild is complete when the call returns
  // and no idle run is needed.
  plugin().SetAudioConfiguration(1, 1, 44100.0f);
  EXPECT_TRUE(*gone);
  ASSERT_NE(window(), nullptr);
  EXPECT_EQ(window()->getHostWindow(), hw);
  EXPECT_FALSE(plugin().IsEditorStale());

  // Off the UI thread the editor stays until the next idle run.
  watchEditor();
  NotingWindow* second = window();
  PluginTest::ProbeElement& probe =
      static_cast<PluginTest::ProbeElement&>(*plugin().GetDSPSet().GetElement(String("Probe")));
  probe.GetFloatController(String("Gain"))->set(2.5f);
  // The new gain is applied before the configuration changes, so that it belongs to the state
  // carried over to the rebuilt elements.
  plugin().GetDSPSet().ApplyPendingChanges();
  // From a worker thread the call only marks the editor stale; joining at once makes the checks
  // below see its finished effect.
  std::thread worker([this] { plugin().SetAudioConfiguration(0, 1, 96000.0f); });
  worker.join();
  EXPECT_FALSE(*gone);
  EXPECT_EQ(window(), second);
  EXPECT_TRUE(plugin().IsEditorStale());
  // The clock stands at 100000 ms, so that staleness and not a too recent idle run is what the
  // next tick is checked for.
  second->setClockForTesting([] { return 100000u; });
  second->idleTick();
  EXPECT_EQ(second->idles, 0) << "a stale editor does not run its idle";

  // Rebuilds the editor, so second must not be used after this line. The probe is looked up again
  // below for the same reason: its element has been replaced.
  plugin().RunIdle();
  EXPECT_FALSE(plugin().IsEditorStale());
  EXPECT_TRUE(*gone);
  ASSERT_NE(window(), nullptr);
  EXPECT_EQ(window()->getHostWindow(), hw);
  PluginTest::ProbeElement& after =
      static_cast<PluginTest::ProbeElement&>(*plugin().GetDSPSet().GetElement(String("Probe")));
  EXPECT_FLOAT_EQ(after.GetFloatController(String("Gain"))->get(), 2.5f) << "the deferred state was restored";
}

// Notes when the probe element that the editor shows is destroyed.
class MortalProbe : public PluginTest::ProbeElement {
 public:
  // gone_ is declared before index_ and so is already set when index_ reads the size. The size is
  // taken before push_back, giving the first element index 0 and the second index 1.
  MortalProbe(DSP::ElementHost* host, DSP::ChannelConfig config, float rate,
              std::shared_ptr<std::vector<bool>> gone)
      : ProbeElement(host, config, rate), gone_(std::move(gone)), index_(gone_->size()) {
    gone_->push_back(false);
  }
  ~MortalProbe() override { (*gone_)[index_] = true; }

 private:
  std::shared_ptr<std::vector<bool>> gone_;  // elements outlive the test's body
  size_t index_;
};

TEST_F(MainPluginWindowTest, AStaleEditorsElementsOutliveTheRebuildUntilTheEditorIsRebuilt) {
  // The probe cannot change its configuration in place: each change builds
  // the element anew.
  auto goneList = std::make_shared<std::vector<bool>>();
  const std::vector<bool>& gone = *goneList;
  ASSERT_TRUE(open(hostParent));
  ASSERT_EQ(Call(5, 1, core, nullptr), kPluginDone);
  auto* transform = dynamic_cast<PluginTest::ProbeTransform*>(plugin().GetTransform());
  ASSERT_NE(transform, nullptr);
  // The list is captured by value, so each element shares its ownership and can still write its
  // flag when it is destroyed after the test body has returned.
  transform->SetBuildersForTesting({[goneList](DSP::ElementHost& host, DSP::ChannelConfig config, float rate) {
    return std::unique_ptr<DSP::ElementDispatcher>(new MortalProbe(&host, config, rate, goneList));
  }});
  plugin().SetAudioConfiguration(1, 1, 44100.0f);  // UI thread: rebuilt at once, on a mortal probe
  // Only elements made by the new builder are counted. The ordinary probe from before the change
  // has no entry, so one false entry means one living mortal probe.
  ASSERT_EQ(gone, (std::vector<bool>{false}));
  // A plain pointer to the element the open editor shows. It stays valid only until the editor is
  // rebuilt, and the test last reads through it before RunIdle.
  DSP::ElementDispatcher* shown = plugin().GetDSPSet().GetElement(String("Probe"));

  std::thread worker([this] { plugin().SetAudioConfiguration(0, 1, 96000.0f); });
  worker.join();
  ASSERT_TRUE(plugin().IsEditorStale());
  // The worker's change has built a second element, yet the first must live on, because the stale
  // editor still refers to it.
  ASSERT_EQ(gone.size(), 2u);
  EXPECT_FALSE(gone[0]) << "the open editor still shows the first element";
  EXPECT_NE(plugin().GetDSPSet().GetElement(String("Probe")), shown);
  EXPECT_FLOAT_EQ(shown->GetFloatController(String("Gain"))->get(), 1.0f) << "and may read it";

  plugin().RunIdle();
  EXPECT_FALSE(plugin().IsEditorStale());
  // After the rebuild nothing shows the first element any more, so its flag turns true while the
  // second one stays in use.
  EXPECT_EQ(gone, (std::vector<bool>{true, false})) << "released once the editor shows the new one";
}

TEST_F(MainPluginWindowTest, AStaleEditorTakesNoForwardedInputUntilItIsRebuilt) {
  ASSERT_TRUE(open(hostParent));
  ASSERT_EQ(Call(5, 1, core, nullptr), kPluginDone);
  auto* stale = new TakerWindow(window()->getFrame());
  window()->getFrame()->setFocus(stale);
  std::thread worker([this] { plugin().SetAudioConfiguration(0, 1, 96000.0f); });
  worker.join();
  ASSERT_TRUE(plugin().IsEditorStale());

  PluginMouseEvent mouse{};
  mouse.x = 110;
  mouse.y = 120;
  mouse.type = UI::MouseLeftDown;
  PluginKeyEvent key{};
  key.values[0] = UI::KeyDown;
  key.values[1] = 'B';
  key.values[2] = 'B';
  ASSERT_EQ(Call(30, 1, core, &mouse), kPluginDone);
  ASSERT_EQ(Call(29, 1, core, &key), kPluginDone);
  // The calls succeed although nothing took the events: the result tells that the operation ran,
  // and handled tells whether the editor used the event.
  EXPECT_EQ(mouse.handled, 0);
  EXPECT_EQ(key.handled, 0) << "the host keeps what the stale editor may not act on";
  EXPECT_TRUE(stale->presses.empty());
  EXPECT_TRUE(stale->keys.empty());
  std::vector<uint8_t> state(size_t(plugin().GetStateSize()), 0);
  ASSERT_TRUE(plugin().WriteState(state.size(), state.data()));
  journal().clear();
  ASSERT_TRUE(plugin().RestoreState(state.size(), state.data(), definitionOfProbe().GetStateVersion()));
  // The restore succeeds, but a stale editor gets no notice of it, as it may not touch elements
  // that are due for replacement.
  EXPECT_EQ(std::count(journal().begin(), journal().end(), std::string("will restore")), 0);

  plugin().RunIdle();
  ASSERT_FALSE(plugin().IsEditorStale());
  // The first taker went with the old frame, so a new one is needed. The event structures are used
  // again, and their handled fields change from 0 to 1.
  auto* live = new TakerWindow(window()->getFrame());
  window()->getFrame()->setFocus(live);
  ASSERT_EQ(Call(30, 1, core, &mouse), kPluginDone);
  ASSERT_EQ(Call(29, 1, core, &key), kPluginDone);
  EXPECT_EQ(mouse.handled, 1);
  EXPECT_EQ(key.handled, 1);
  EXPECT_EQ(live->presses.size(), 1u);
}

TEST_F(MainPluginWindowTest, AnEditorTheHostClosedWhileStaleIsNotOpenedAgainButTheStateIsRestored) {
  ASSERT_TRUE(open(hostParent));
  ASSERT_EQ(Call(5, 1, core, nullptr), kPluginDone);
  plugin().GetDSPSet().GetElement(String("Probe"))->GetFloatController(String("Gain"))->set(3.0f);
  plugin().GetDSPSet().ApplyPendingChanges();
  std::thread worker([this] { plugin().SetAudioConfiguration(0, 1, 96000.0f); });
  worker.join();
  ASSERT_TRUE(plugin().IsEditorStale());
  // Noted while the editor is still open and stale, so that any editor created by the later idle
  // run would raise the count.
  const int editors = editorFactory().editors;
  plugin().CloseEditor(true);
  // With the editor closed, the idle run still has to restore the deferred state and clear the
  // stale mark; the gain of 3 checked below shows that it did.
  plugin().RunIdle();
  EXPECT_FALSE(plugin().IsEditorStale());
  EXPECT_EQ(window(), nullptr);
  EXPECT_EQ(editorFactory().editors, editors) << "no editor behind the host's back";
  EXPECT_FLOAT_EQ(plugin().GetDSPSet().GetElement(String("Probe"))->GetFloatController(String("Gain"))->get(), 3.0f);
}

TEST_F(MainPluginWindowTest, WhileTheUIThreadHoldsTheUISectionTheProcessingThreadPostsWithoutWaiting) {
  ASSERT_TRUE(open(hostParent));
  journal().clear();
  Atomic::CriticalSection* ui = plugin().GetThreadController().GetUISection().get();
  // The section stays locked until the worker has been joined. If operation 20 waited for it, the
  // join would never return, so reaching Unlock is itself part of the check.
  ui->Lock();
  std::thread processing([this] {
    PluginProcessingStateRequest request{};
    request.started = 1;
    request.quiet = 1;
    Call(20, 0, core, &request);
  });
  processing.join();
  ui->Unlock();
  EXPECT_TRUE(journal().empty()) << "the editor is not touched off its thread while the UI side holds it";
  pump();
  // Only the posted notice arrives. With the section free the same call also tells the editor
  // directly, which would add a "changing" line from the other thread.
  EXPECT_EQ(journal(), (std::vector<std::string>{"changed 10 ui"}));
}

TEST_F(MainPluginWindowTest, WithTheEditorOpenAudioBlocksAroundAProcessingStateNoticeAllocateNothing) {
  // The notice goes through the platform queue, which allocates: it is the
  // processing-state operation's, never an audio block's.
  ASSERT_TRUE(open(hostParent));
  ASSERT_EQ(Call(5, 1, core, nullptr), kPluginDone);
  journal().clear();
  // 99 marks "nothing measured yet". A count other than zero replaces it inside the loop; if every
  // round gives zero, the last measurement replaces it after the loop.
  unsigned blockAllocations = 99;
  std::thread processing([&] {
    PluginTest::Audio audio(2, 256);
    PluginTransportInfo transport{};
    PluginProcessBlock block{};
    block.frames = 256;
    block.channels = audio.get();
    block.transport = &transport;
    Call(22, 0, core, &block);  // the first block settles what it needs
    PluginProcessingStateRequest request{};
    request.quiet = 1;
    PluginTest::AllocationCounter::Begin();
    for (uint32_t started : {1u, 0u, 1u}) {
      for (int b = 0; b < 8; ++b) Call(22, 0, core, &block);
      request.started = started;
      // Counting stops before operation 20 and starts again after it, so allocations made for
      // posting the notice are not charged to the audio blocks.
      const unsigned before = PluginTest::AllocationCounter::End();
      Call(20, 0, core, &request);
      PluginTest::AllocationCounter::Begin();
      if (before != 0) blockAllocations = before;
    }
    for (int b = 0; b < 8; ++b) Call(22, 0, core, &block);
    const unsigned after = PluginTest::AllocationCounter::End();
    if (blockAllocations == 99) blockAllocations = after;
  });
  processing.join();
  EXPECT_EQ(blockAllocations, 0u);
  pump();
  // The loop sends started as 1, 0 and 1, which gives two "changed 10" lines and one "changed 00".
  // They are counted rather than compared as a list because other hooks may have written in
  // between.
  EXPECT_EQ(std::count(journal().begin(), journal().end(), std::string("changed 10 ui")), 2);
  EXPECT_EQ(std::count(journal().begin(), journal().end(), std::string("changed 00 ui")), 1);
}

TEST_F(MainPluginWindowTest, TheHostWindowsIdleTimerDrivesTheTickAndSkipsAFiringInsideOne) {
  ASSERT_TRUE(open(hostParent));
  NotingWindow* w = window();
  w->pumpInsideIdle = true;
  // The bound of 200 rounds ends the loop if the timer never fires, so a broken timer fails the
  // check below instead of hanging the test.
  for (int i = 0; i < 200 && w->idles < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    UI::Native::processPendingEvents();
  }
  EXPECT_GE(w->idles, 3);
  // Each idle run processed events with the timer due again, so a depth of 1 means that the inner
  // firing was skipped.
  EXPECT_EQ(w->maxDepth, 1);
}

TEST_F(MainPluginWindowTest, RestoringAStateTellsTheEditorBeforeAndAfter) {
  ASSERT_TRUE(open(hostParent));
  std::vector<uint8_t> state(size_t(plugin().GetStateSize()), 0);
  ASSERT_TRUE(plugin().WriteState(state.size(), state.data()));
  journal().clear();
  ASSERT_TRUE(plugin().RestoreState(state.size(), state.data(), definitionOfProbe().GetStateVersion()));
  EXPECT_EQ(journal(), (std::vector<std::string>{"will restore", "did restore"}));
  pump();
  // The refresh after a restore is posted and not called directly, so it is missing from the
  // journal until the pump.
  EXPECT_EQ(journal(), (std::vector<std::string>{"will restore", "did restore", "refresh"}));
}

TEST_F(MainPluginWindowTest, TheHostsIdlePumpRunsTheEditorsLoopAlsoAfterItClosed) {
  ASSERT_EQ(Call(5, 1, core, nullptr), kPluginDone);
  ASSERT_TRUE(open(hostParent));
  PluginPropertyRequest idle{kPluginPropertyIdlePump, 0, nullptr};
  journal().clear();
  plugin().RequestEditorRefresh();
  // The request alone has to run the posted refresh; the test does not call pump here, so that
  // nothing else could deliver it.
  ASSERT_EQ(Call(39, 1, core, &idle), kPluginDone);
  EXPECT_EQ(journal(), (std::vector<std::string>{"refresh"})) << "the posted refresh ran inside the host's pump";

  const size_t before = PlatformHostWindow::liveHostWindows().size();
  plugin().CloseEditor(true);
  // The core has no editor now, yet the host's requests must still process events, or the closed
  // editor's window would stay. The count taken before included that window, hence the minus one.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Call(39, 1, core, &idle), kPluginDone);
  EXPECT_EQ(PlatformHostWindow::liveHostWindows().size(), before - 1) << "the closed editor's window went";
}

TEST_F(MainPluginWindowTest, OnIdleRunsAtMostEvery33MsAcrossTheClocksWrap) {
  ASSERT_TRUE(open(hostParent));
  NotingWindow* w = window();
  uint32_t now = 0;
  w->setClockForTesting([&now] { return now; });
  // idles is a running total, not a count for the step. Elapsed time is the unsigned difference,
  // which stays right across the wrap: from 0xFFFFFFD0 to 0x11 is 48 + 17 = 65 ms. Comparing with
  // last + 33 would go wrong: 0xFFFFFFF0 + 33 wraps to 0x11, and 0xFFFFFFF5 would look late after
  // only 5 ms.
  struct Step {
    uint32_t at;
    int idles;
  } steps[] = {
      {1000, 1},         // the first tick after construction
      {1020, 1},         // 20 ms later: not yet
      {1032, 1},         // 32 ms
      {1033, 2},         // 33 ms
      {0xFFFFFFD0u, 3},  // far ahead, 48 ms before the wrap
      {0xFFFFFFE0u, 3},  // 16 ms later
      {0x00000011u, 4},  // 65 ms later, across the wrap
      {0x00000020u, 4},  // 15 ms
      {0x00000032u, 5},  // 33 ms
      {0xFFFFFFF0u, 6},  // far ahead, 16 ms before the wrap
      {0xFFFFFFF5u, 6},  // 5 ms later: the sum last + 33 has wrapped, the difference has not
      {0x00000010u, 6},  // 32 ms later, across the wrap
      {0x00000011u, 7},  // 33 ms later, across the wrap
  };
  for (const Step& s : steps) {
    now = s.at;
    w->idleTick();
    EXPECT_EQ(w->idles, s.idles) << std::hex << s.at;
  }
  // Only a tick that runs the idle hook moves this time; the refused ticks in between leave it
  // alone, or the interval would start over each time.
  EXPECT_EQ(w->getLastIdleMs(), 0x11u);
}

TEST_F(MainPluginWindowTest, PostedSubEventsArriveThroughTheQueueAndEachAnswersZero) {
  ASSERT_TRUE(open(hostParent));
  NotingWindow* w = window();
  journal().clear();

  // Two refresh requests before the editor handled the first post one.
  plugin().RequestEditorRefresh();
  // The pending mark set by the first request folds the second one into it, so one refresh
  // arrives. Handling it clears the mark and lets later requests post again.
  plugin().RequestEditorRefresh();
  EXPECT_TRUE(plugin().IsEditorRefreshPending());
  EXPECT_TRUE(journal().empty()) << "posting never runs the handler at once";
  pump();
  EXPECT_EQ(journal(), (std::vector<std::string>{"refresh"}));
  EXPECT_FALSE(plugin().IsEditorRefreshPending());

  journal().clear();
  EXPECT_TRUE(plugin().PostEditorEvent(kEditorEventProcessingState, 1));
  EXPECT_TRUE(plugin().PostEditorEvent(kEditorEventProcessingState, 0));
  // Sub-event 7 is not one the base handles itself, so it goes to onCustomEvent with its data
  // intact: 0x123456789ABC is 20015998343868.
  EXPECT_TRUE(plugin().PostEditorEvent(7, 0x123456789ABCull));
  pump();
  EXPECT_EQ(journal(), (std::vector<std::string>{"changed 10 ui", "changed 00 ui", "custom 7 20015998343868"}));

  // What the event word cannot carry is handed back.
  EXPECT_FALSE(plugin().PostEditorEvent(7, uint64_t(1) << 60));
  EXPECT_FALSE(plugin().PostEditorEvent(256, 0));

  uint64_t word = 0;
  ASSERT_TRUE(PackEditorEvent(kEditorEventProcessingState, 1, word));
  EXPECT_EQ(w->handleCustomEvent(kPluginEditorEventId, word), 0u);
  ASSERT_TRUE(PackEditorEvent(9, 5, word));
  EXPECT_EQ(w->handleCustomEvent(kPluginEditorEventId, word), 0u) << "the build's answer is not passed on";

  plugin().CloseEditor(true);
  EXPECT_FALSE(plugin().PostEditorEvent(kEditorEventProcessingState, 1)) << "no editor: the data comes back";
}

TEST_F(MainPluginWindowTest, TheProcessingThreadsStateReachesTheEditorOnTheUIThread) {
  ASSERT_TRUE(open(hostParent));
  journal().clear();
  std::thread processing([this] {
    PluginProcessingStateRequest request{};
    request.started = 1;
    request.quiet = 1;
    Call(20, 0, core, &request);
  });
  processing.join();
  // The "changing" line is written directly on the processing thread before the call returns,
  // while "changed" waits in the queue for the UI thread.
  EXPECT_EQ(journal(), (std::vector<std::string>{"changing 1 other"}));
  pump();
  EXPECT_EQ(journal(), (std::vector<std::string>{"changing 1 other", "changed 10 ui"}));

  // On the UI slot the editor is told at once, with the "not quiet" flag.
  journal().clear();
  PluginProcessingStateRequest request{};
  request.started = 0;
  request.quiet = 1;
  Call(20, 1, core, &request);
  EXPECT_EQ(journal(), (std::vector<std::string>{"changed 00 ui"}));
}

TEST_F(MainPluginWindowTest, OpacityReachesOnlyAWindowOfOurOwnAndOnlyWhenItChanges) {
  struct Case {
    float percent;
    // The percentage is held to 100, scaled to 255 and rounded: 10 gives 25.5 and so 26, 50 gives
    // 127.5 and so 128, 0.19 gives 0.48 and so 0, and 0.2 gives 0.51 and so 1. Negative values and
    // NaN count as fully opaque.
    unsigned alpha;
  } cases[] = {{100, 255}, {150, 255}, {10, 26}, {0, 0}, {50, 128}, {-5, 255}, {NAN, 255}, {0.19f, 0}, {0.2f, 1}};
  for (const Case& c : cases) EXPECT_EQ(UI::MainPluginWindow::alphaForPercent(c.percent), c.alpha) << c.percent;

  ASSERT_TRUE(open(nullptr));
  NotingWindow* w = window();
  HeadlessWindowPeer* peer = peerOf(w->getHostWindow());
  w->setOpacity(10);
  // An alpha of 26 is about 0.1, which is below the smallest opacity shown. The window still
  // reports 26, so the floor affects only what reaches the platform.
  EXPECT_FLOAT_EQ(peer->getOpacity(), 0.2f) << "26 shows as the floor of 0.2";
  EXPECT_EQ(w->getOpacity(), 26);
  // Changes the peer without the window's knowledge, so that a repeated call to the platform would
  // show up by overwriting the 0.7.
  peer->setOpacity(0.7f);
  w->setOpacity(10);
  EXPECT_FLOAT_EQ(peer->getOpacity(), 0.7f) << "the same alpha again reaches the platform no more";
  w->setOpacity(100);
  EXPECT_FLOAT_EQ(peer->getOpacity(), 1.0f);
  plugin().CloseEditor(true);

  ASSERT_TRUE(open(hostParent));
  peer = peerOf(window()->getHostWindow());
  window()->setOpacity(10);
  EXPECT_FLOAT_EQ(peer->getOpacity(), 1.0f) << "the host's window is not ours to fade";
}

TEST_F(MainPluginWindowTest, KeysGoThroughTheWindowBeforeAndAfterTheFrameAndAPassOnStopsThem) {
  ASSERT_TRUE(open(hostParent));
  NotingWindow* w = window();
  auto* view = dynamic_cast<PlatformHostWindow*>(w->getHostWindow())->getFrameView();
  ASSERT_NE(view, nullptr);
  UI::Native::NativeKeyEvent e;
  e.hasCharacter = true;
  e.character = 'r';
  e.modifiers = UI::Native::NativeCommand;
  journal().clear();
  view->keyDown(e);
  ASSERT_EQ(journal().size(), 2u);
  // The line reads stage 0, kind 0, key 82 and modifiers 32: the lower-case 'r' arrives as the key
  // code of 'R'.
  EXPECT_EQ(journal()[0], "key 0 0 82 32") << "Ctrl, read as Command, arrives as 0x20";
  EXPECT_EQ(journal()[1], "key 1 0 82 32");

  journal().clear();
  w->passKeys = true;
  EXPECT_FALSE(view->keyDown(e)) << "a passed-on key is left for the host";
  // With passOn set at stage 0 the key never comes to stage 1, so only one line is written.
  EXPECT_EQ(journal(), (std::vector<std::string>{"key 0 0 82 32"}));
}

TEST_F(MainPluginWindowTest, TheConsolePromptIsAOneLineFieldOverTheFrame) {
  ASSERT_TRUE(open(nullptr));
  NotingWindow* w = window();
  auto& platform = UI::Native::getHeadlessPlatform();
  // Queues a press and a release for one character. Only printable characters carry text; carriage
  // return and escape are told by their character code alone.
  auto type = [&](unsigned short c) {
    for (ScriptedEvent::Kind kind : {ScriptedEvent::KeyDown, ScriptedEvent::KeyUp}) {
      ScriptedEvent e;
      e.kind = kind;
      e.target = w->getHostWindow();
      e.key.hasCharacter = true;
      e.key.character = c;
      if (c >= 32 && c < 127) {
        const char t[2] = {char(c), 0};
        e.key.text = t;
      }
      platform.queue(std::move(e));
    }
  };
  platform.setKeyView(w->getHostWindow()->getNativeView());
  struct Case {
    const char* typed;
    // 13 is carriage return and commits the line; 27 is escape and drops it, so the third case
    // expects an empty journal.
    unsigned short end;
    std::vector<std::string> expected;
  } cases[] = {
      {"hello there", 13, {"console 'hello there'", "unknown 'hello there'"}},
      {"preset status", 13, {"console 'preset status'", "preset 0 1"}},
      {"quit", 27, {}},
  };
  for (const Case& c : cases) {
    journal().clear();
    for (const char* p = c.typed; *p; ++p) type(static_cast<unsigned short>(*p));
    type(c.end);
    // The prompt returns only when it has ended, and it takes its keys from the script. The whole
    // input therefore has to be queued before this call.
    w->openConsolePrompt();
    EXPECT_EQ(journal(), c.expected) << c.typed;
    // Drops events that the prompt left unread, such as the release of the closing key, so that
    // they do not reach the next case.
    platform.clearScript();
  }

  // The frame's gesture opens it: Ctrl (read as Command), Shift and Alt with a
  // double-click in the top-left corner.
  journal().clear();
  // The text is queued before the click for the same reason as above: delivering the click opens
  // the prompt and returns once it has ended.
  for (const char* p = "gesture"; *p; ++p) type(static_cast<unsigned short>(*p));
  type(13);
  platform.setModifiers(0x40);
  ScriptedEvent click;
  click.kind = ScriptedEvent::LeftDown;
  click.target = w->getHostWindow();
  click.mouse.x = 0;
  click.mouse.y = 0;
  click.mouse.clickCount = 2;
  click.mouse.modifiers = UI::Native::NativeCommand | UI::Native::NativeShift | UI::Native::NativeOption;
  platform.deliver(click);
  // Puts the modifier state back, as the platform object is not made anew for this test and would
  // carry it into later input.
  platform.setModifiers(0);
  EXPECT_EQ(journal(), (std::vector<std::string>{"console 'gesture'", "unknown 'gesture'"}));
  platform.clearScript();
}

// A full set with no elements, standing behind the probe's set.
class StandInFullSet : public DSP::DSPSetBase {
 public:
  // The set has no behaviour of its own, since the test only compares its address with what the
  // window hands the console.
  void SetAudioConfiguration(float, DSP::ChannelConfig) override {}
  void Idle() override {}
  void FlushParamChanges() override {}
  std::shared_ptr<DSP::Element> GetElement(const String&) override { return nullptr; }
  DSP::ElementMap& GetElements() override { return elements; }
  DSP::ElementMap elements;
};

// A plug-in's set that only shows another set's elements hands the console
// the full set behind it, so the parameter commands reach the elements.
TEST_F(MainPluginWindowTest, TheConsoleGetsTheFullSetBehindThePluginsSet) {
  ASSERT_TRUE(open(hostParent));
  ConsoleCommand::Delegate& delegate = *window();
  EXPECT_EQ(delegate.getDSPSet(), nullptr) << "the probe's own set is no full set";
  StandInFullSet full;
  static_cast<PluginTest::ProbeDSPSet&>(plugin().GetDSPSet()).underlying = &full;
  EXPECT_EQ(delegate.getDSPSet(), &full);
  // Unhooked before full goes out of scope. The core and its set live until the fixture's
  // destructor and would otherwise keep a pointer to a dead object.
  static_cast<PluginTest::ProbeDSPSet&>(plugin().GetDSPSet()).underlying = nullptr;
}

TEST_F(MainPluginWindowTest, GetPluginInfoIsAnsweredAndOtherRequestsWriteNothing) {
  // Opted in: opening the editor starts the responder under the plug-in's name.
  test_support::AutomationSession automation(nullptr);
  ASSERT_TRUE(open(hostParent));
  ASSERT_TRUE(TestAutomation::isRunning());
  // The cast picks the target base of the window, so that two pointers of the same type are
  // compared.
  ASSERT_EQ(TestAutomation::getMainPluginWindow(), static_cast<TestAutomation::PluginMainWindowTarget*>(window()));
  EXPECT_NE(TestAutomation::getCanvas(), nullptr);
  EXPECT_EQ(automation.application(), "PLG:ProbePlugin");

  TestAutomation::Response info;
  EXPECT_TRUE(window()->handleAutomationRequest(String("GetPluginInfo"), nullptr, info));
  EXPECT_EQ(info.getUInt("BuildNumber"), 1299u);
  EXPECT_EQ(info.getUInt("VersionNumber"), 7000u);
  EXPECT_EQ(info.getString("ShortName"), "com.tessaly.probe");
  EXPECT_EQ(info.getString("FullName"), definitionOfProbe().GetFullName().StdString());
  EXPECT_NE(info.find("DSP seconds", TestAutomation::Response::Kind::Float), nullptr);
  EXPECT_NE(info.find("UI seconds", TestAutomation::Response::Kind::Float), nullptr);

  TestAutomation::Response other;
  // A request that the window does not know returns false and leaves the response empty, so the
  // caller can tell it from an answered one.
  EXPECT_FALSE(window()->handleAutomationRequest(String("GetPluginState"), nullptr, other));
  EXPECT_TRUE(other.getValues().empty());

  // Through the server, with the request table's own results.
  const Json::Value reply = automation.call("getPluginInfo");
  EXPECT_EQ(reply["result"]["CodeModDate"].asInt(), 20130823);
  EXPECT_EQ(reply["result"]["BuildNumber"].asUInt(), 1299u);

  // Closing withdraws the window as automation target, so the responder holds no pointer to a
  // destroyed editor.
  plugin().CloseEditor(true);
  EXPECT_EQ(TestAutomation::getMainPluginWindow(), nullptr);
}

TEST_F(MainPluginWindowTest, HelpWithoutTopicsDoesNothingAndAMissingHelpFileIsReported) {
  ASSERT_TRUE(open(hostParent));
  NotingWindow* w = window();
  journal().clear();
  // With no topics set the request is dropped silently. Once the topics are known, the same number
  // is reported through onHelpUnavailable, as no help file is found.
  w->showHelp(2);
  EXPECT_TRUE(journal().empty());
  static const Util::HelpTopic topics[] = {{1, "one.html"}, {2, "two.html"}};
  w->setHelpTopics(2, topics);
  w->showHelp(2);
  EXPECT_EQ(journal(), (std::vector<std::string>{"help unavailable ''"}));
  EXPECT_FALSE(plugin().ShowHelp());
}

TEST_F(MainPluginWindowTest, VersionTextsNameThisSystemAndTheBugReportItsBuild) {
  ASSERT_TRUE(open(hostParent));
  NotingWindow* w = window();
  const std::string text = w->getVersionString().CStr();
  // rfind with position 0 matches only at the start, so this checks the prefix. The part after the
  // last dot is left open.
  EXPECT_EQ(text.rfind("com.tessaly.probe Advanced v7.0.1299.", 0), 0u) << text;
  EXPECT_NE(text.find("Linux"), std::string::npos) << text;
  EXPECT_NE(text.find(UI::processorText().CStr()), std::string::npos) << text;
  EXPECT_FALSE(UI::processorText().IsEmpty());
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  std::map<String, String> report;
  w->addBugReportFields(report);
  EXPECT_EQ(report[String("build")], String("1299"));
  EXPECT_EQ(report[String("format")], String("VST3"));
  EXPECT_EQ(report[String("version")], String("7.0"));
}

TEST_F(MainPluginWindowTest, TheEditorsFrameKeepsItsDefaultColoursSoUncolouredTextShows) {
  // The product colour table reads 0 throughout; written over the frame's
  // defaults it would give every label without a colour of its own an
  // invisible default text colour.
  ASSERT_TRUE(open(hostParent));
  UI::Frame* frame = window()->getCurrentFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->getDefaultTextColor(), 0xFFFFFFFFu);
  EXPECT_EQ(frame->getDefaultWindowColor(), 0u);
}

TEST_F(MainPluginWindowTest, AnObjectNamedDspOnTheCanvasIsLeftInPlace) {
  ASSERT_TRUE(open(hostParent));
  UI::Canvas& canvas = window()->getCanvas();
  // The canvas outlives the editor, so the reference stays usable after this call and the next
  // editor gets the same canvas.
  plugin().CloseEditor(true);
  int marker = 0;
  // The name has to be free before the marker can take it, because opening the first editor may
  // have registered an object of its own.
  canvas.unregisterKeyValueObject(String("dsp"));
  canvas.registerKeyValueObject(String("dsp"), &marker);
  ASSERT_TRUE(open(hostParent));
  // any_cast throws if the stored type is not int*, so a replaced object fails the test even
  // before the addresses are compared.
  EXPECT_EQ(boost::any_cast<int*>(canvas.valueForKey(String("dsp"))), &marker);
  // Removed before the marker goes out of scope, since the canvas lives until the fixture ends the
  // core.
  canvas.unregisterKeyValueObject(String("dsp"));
}

// "Enable Analytics" raised in the editor (the General tab does) switches the
// plug-in's usage reports; switching on needs the user's consent in the
// analytics store. A closed editor leaves no handler behind.
TEST_F(MainPluginWindowTest, EnableAnalyticsSwitchesTheUsageReportsWhileTheEditorIsOpen) {
  Util::ConfigFile store(String("com.tessaly.plugin-window-test.Analytics"));
  // The stored value may outlast a run, so consent is set to a known state before the editor opens
  // and reads it.
  store.SetBool(String("EnableAnalytics"), false);
  ASSERT_TRUE(open(hostParent));
  UI::Canvas& canvas = window()->getCanvas();
  ASSERT_NE(window()->getUsageSender(), nullptr);
  EXPECT_FALSE(window()->getUsageSender()->IsEnabled()) << "off without consent";

  struct Step {
    bool consent;
    bool command;
    bool enabled;
  } steps[] = {{false, true, false}, {true, true, true}, {true, false, false}, {true, true, true}, {false, false, false}};
  for (const Step& step : steps) {
    store.SetBool(String("EnableAnalytics"), step.consent);
    EXPECT_TRUE(canvas.executeCommand(Command::EnableAnalyticsCommand(step.command)))
        << "handled: consent " << step.consent << ", command " << step.command;
    EXPECT_EQ(window()->getUsageSender()->IsEnabled(), step.enabled)
        << "consent " << step.consent << ", command " << step.command;
  }

  plugin().CloseEditor(true);
  pump();
  ASSERT_EQ(window(), nullptr);
  // The canvas is still there after the close, so a handler left registered would be found here
  // and would act on a destroyed editor.
  EXPECT_FALSE(canvas.executeCommand(Command::EnableAnalyticsCommand(true))) << "no handler once the editor closed";
  // Leaves the store without consent, as the fourth step had set it to true at one point and the
  // fixture does not reset it.
  store.SetBool(String("EnableAnalytics"), false);
}
