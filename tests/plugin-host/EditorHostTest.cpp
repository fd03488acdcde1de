// The suite plug-in's editor in our host, through PluginCoreCallback only.
// With a display (TAVRO_EDITOR_ON_DISPLAY set, under xvfb-run) the editor
// embeds into a window the host makes; otherwise the plug-in's platform
// layer runs headless.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HostSupport.h"
#include "devtools/AutomationWire.h"
#include "tests/support/HeapCounter.h"

#ifdef TAVRO_HOST_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

using namespace HostTest;
using TestSupport::HeapCounter;

namespace {

using Clock = std::chrono::steady_clock;

// The host's own window for the editor, when there is a display.
class ParentWindow {
 public:
  ParentWindow() {
#ifdef TAVRO_HOST_X11
    // The test programs run headless; the display run (ctest's
    // PluginHost_EditorOnDisplay, under xvfb-run) asks for the display.
    if (!std::getenv("DISPLAY") || !std::getenv("TAVRO_EDITOR_ON_DISPLAY")) return;
    unsetenv("TAVRO_PLATFORM");
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1200, 800, 0, 0, 0);
    XMapWindow(display_, window_);
    XSync(display_, False);
#endif
  }
  ~ParentWindow() {
#ifdef TAVRO_HOST_X11
    if (display_) {
      XDestroyWindow(display_, window_);
      XCloseDisplay(display_);
    }
#endif
  }
  bool isX11() const { return display_ != nullptr; }
  // The id as a host hands it to a plug-in; a made-up one when headless.
  void* id() const { return display_ ? reinterpret_cast<void*>(uintptr_t(window_)) : reinterpret_cast<void*>(0x5a5a); }
  std::vector<unsigned long> children() const {
    std::vector<unsigned long> out;
#ifdef TAVRO_HOST_X11
    if (!display_) return out;
    XSync(display_, False);
    ::Window root = 0, parent = 0, *list = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, window_, &root, &parent, &list, &count)) {
      for (unsigned i = 0; i < count; ++i) out.push_back(list[i]);
      if (list) XFree(list);
    }
#endif
    return out;
  }
#ifdef TAVRO_HOST_X11
  Display* display() const { return display_; }
#endif

 private:
#ifdef TAVRO_HOST_X11
  Display* display_ = nullptr;
  ::Window window_ = 0;
#else
  void* display_ = nullptr;
#endif
};

class EditorHostTest : public ::testing::Test {
 protected:
  EditorHostTest() : instance(Load("TsTavro7")) {}
  ~EditorHostTest() override { Close(); }

  bool Open() { return Open(instance); }
  bool Open(Instance& which) {
    PluginUIRequest r{};
    r.subOperation = 0;
    r.parentView = parent.id();
    return which.Call(28, 1, &r) == kPluginDone;
  }
  void Close() {
    PluginUIRequest r{};
    r.subOperation = 1;
    instance.Call(28, 1, &r);
  }
  uint64_t NativeView() {
    PluginUIRequest r{};
    r.subOperation = 6;
    EXPECT_EQ(instance.Call(28, 1, &r), kPluginDone);
    return r.nativeView;
  }
  // The response's lines as a map; empty when the plug-in refused.
  std::map<std::string, std::string> Automation(const char* request) { return Automation(instance, request); }
  std::map<std::string, std::string> Automation(Instance& which, const char* request) {
    char reply[4096] = {};
    TestAutomation::HostAutomationBlock block{request, reply, sizeof reply, 0};
    PluginPropertyRequest p{TestAutomation::kHostMessageAutomationRequest, sizeof block, &block};
    std::map<std::string, std::string> values;
    if (which.Call(39, 1, &p) != kPluginDone) return values;
    std::istringstream lines(reply);
    for (std::string line; std::getline(lines, line);) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
  }
  unsigned Number(const std::map<std::string, std::string>& values, const char* key) {
    auto it = values.find(key);
    EXPECT_NE(it, values.end()) << key;
    return it == values.end() ? 0u : unsigned(std::stoul(it->second));
  }
  // Pumps the editor as a host's UI loop does, every few ms, for that long;
  // answers the number of pumps.
  unsigned PumpFor(std::chrono::milliseconds span) {
    unsigned pumps = 0;
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
      instance.Pump();
      ++pumps;
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    return pumps;
  }

  ParentWindow parent;
  Instance instance;
};

// The processing thread: noise blocks until told to stop; counts the heap
// calls it made.
class AudioThread {
 public:
  explicit AudioThread(Instance& instance) : instance_(instance), thread_([this] { Loop(); }) {}
  ~AudioThread() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  unsigned blocks() const { return blocks_; }
  unsigned heapCalls() const { return heapCalls_; }

 private:
  void Loop() {
    Audio audio = Noise(512, 7);
    std::vector<float*> channels{audio[0].data(), audio[1].data()};
    while (!stop_) {
      PluginProcessBlock b{};
      b.frames = 512;
      b.channels = channels.data();
      b.transport = instance_.blockTransport;
      HeapCounter::Begin();
      const int32_t status = instance_.Call(22, 0, &b);
      heapCalls_ += HeapCounter::End();
      if (status != kPluginDone) failed_ = true;
      ++blocks_;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(failed_) << "a block was refused";
  }

  Instance& instance_;
  std::atomic<bool> stop_{false};
  std::atomic<unsigned> blocks_{0};
  std::atomic<unsigned> heapCalls_{0};
  bool failed_ = false;
  std::thread thread_;
};

TEST_F(EditorHostTest, TheEditorOpensOneChildWindowAndARecreationKeepsIt) {
  ASSERT_NE(instance.core, nullptr);
  ASSERT_TRUE(Open());
  instance.Pump();
  const uint64_t view = NativeView();
  EXPECT_NE(view, 0u);
  EXPECT_NE(view, uint64_t(uintptr_t(parent.id())));
  std::vector<unsigned long> children = parent.children();
  if (parent.isX11()) {
    ASSERT_EQ(children.size(), 1u);
  }
  auto shown = Automation("GetEditorIdle");
  EXPECT_EQ(Number(shown, "Main Window"), 1u);
  const unsigned made = Number(shown, "Editors Made");
  EXPECT_GE(made, 1u);

  // A new sample rate rebuilds the editor (one new editor window) on the
  // same native window.
  instance.SetRate(44100.0f);
  PumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(NativeView(), view);
  EXPECT_EQ(parent.children(), children);
  const auto rebuilt = Automation("GetEditorIdle");
  EXPECT_EQ(Number(rebuilt, "Main Window"), 1u);
  EXPECT_EQ(Number(rebuilt, "Editors Made"), made + 1) << "the configuration change made no new editor";

  Close();
  EXPECT_EQ(NativeView(), 0u);
  // The native window goes at the host's next idle pump.
  instance.Pump();
  EXPECT_TRUE(parent.children().empty());
}

// The suite main window's options button reaches the editor's options tool
// window: a first press opens it on a tab, a second closes it.
TEST_F(EditorHostTest, TheOptionsButtonOpensAndClosesTheOptionsWindow) {
  ASSERT_NE(instance.core, nullptr);
  ASSERT_TRUE(Open());
  instance.Pump();
  EXPECT_EQ(Number(Automation("GetEditorIdle"), "Options Window"), 0u);

  const auto opened = Automation("PressOptionsButton");
  EXPECT_EQ(Number(opened, "Options Window"), 1u);
  EXPECT_LT(Number(opened, "Options Tab"), 8u);
  instance.Pump();
  EXPECT_EQ(Number(Automation("GetEditorIdle"), "Options Window"), 1u);

  Automation("PressOptionsButton");
  PumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(Number(Automation("GetEditorIdle"), "Options Window"), 0u);
  Close();
  instance.Pump();
}

TEST_F(EditorHostTest, WhileAudioRunsEachTickPumpsTheSetAndOnIdleRunsAtMostEvery33ms) {
  ASSERT_NE(instance.core, nullptr);
  ASSERT_TRUE(Open());
  AudioThread audio(instance);
  const auto before = Automation("GetEditorIdle");
  const auto start = Clock::now();
  const unsigned pumps = PumpFor(std::chrono::milliseconds(700));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  const auto after = Automation("GetEditorIdle");
  audio.Stop();

  const unsigned calls = Number(after, "Idle Calls") - Number(before, "Idle Calls");
  EXPECT_GE(calls, 5u) << "over " << elapsed << " ms";
  EXPECT_LE(calls, unsigned(elapsed / 33) + 1) << "over " << elapsed << " ms";
  EXPECT_GE(Number(after, "Shortest Idle Interval"), 33u);
  // The host's pumps run the set, and so does every editor tick (at least
  // one for each onIdle).
  EXPECT_GE(Number(after, "DSP Set Idles") - Number(before, "DSP Set Idles"), pumps + calls);
  EXPECT_GT(audio.blocks(), 20u);
  EXPECT_EQ(audio.heapCalls(), 0u);
}

TEST_F(EditorHostTest, GetPluginInfoAnswersWithTheDefinitionsValues) {
  ASSERT_NE(instance.core, nullptr);
  EXPECT_TRUE(Automation("GetPluginInfo").empty()) << "no editor, no answer";
  ASSERT_TRUE(Open());
  const auto info = Automation("GetPluginInfo");
  EXPECT_EQ(info.at("Handled"), "1");
  EXPECT_EQ(info.at("FullName"), "Tessaly Tavro 7");
  EXPECT_EQ(info.at("ShortName"), "Tavro7");
  EXPECT_EQ(Number(info, "BuildNumber"), 1299u);
  EXPECT_EQ(Number(info, "VersionNumber"), 7000u);
  EXPECT_TRUE(info.count("DSP seconds"));
  EXPECT_TRUE(info.count("UI seconds"));
  const auto unknown = Automation("NoSuchRequest");
  EXPECT_EQ(unknown.at("Handled"), "0");
  EXPECT_EQ(unknown.size(), 1u);
}

// A host without a display still gets the editor painted on request, at
// the scale it asks; a scale it cannot use paints at 1.
TEST_F(EditorHostTest, TheEditorPaintsIntoMemoryAtTheAskedScale) {
  ASSERT_NE(instance.core, nullptr);
  ASSERT_TRUE(Open());
  instance.Pump();
  const auto once = Automation("Paint 1");
  ASSERT_EQ(once.at("Handled"), "1");
  const unsigned width = Number(once, "Paint Width"), height = Number(once, "Paint Height");
  EXPECT_GE(width, 400u);
  EXPECT_GE(height, 300u);
  EXPECT_GT(Number(once, "Lit Pixels"), width * height / 10) << "the frame painted next to nothing";
  const auto twice = Automation("Paint 2");
  EXPECT_EQ(Number(twice, "Paint Width"), 2 * width);
  EXPECT_EQ(Number(twice, "Paint Height"), 2 * height);
  for (const char* unusable : {"Paint nan", "Paint inf", "Paint 1e30", "Paint 0", "Paint -2"}) {
    SCOPED_TRACE(unusable);
    const auto fallback = Automation(unusable);
    EXPECT_EQ(Number(fallback, "Paint Width"), width);
    EXPECT_EQ(Number(fallback, "Paint Height"), height);
  }
}

TEST_F(EditorHostTest, ClosingAndReopeningWhileAudioRunsIsClean) {
  ASSERT_NE(instance.core, nullptr);
  AudioThread audio(instance);
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(Open());
    PumpFor(std::chrono::milliseconds(60));
    Close();
    PumpFor(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(Open());
  PumpFor(std::chrono::milliseconds(40));
  audio.Stop();
  Close();
  EXPECT_EQ(audio.heapCalls(), 0u);
  EXPECT_GT(audio.blocks(), 10u);
}

#ifdef TAVRO_HOST_X11
// The pixels of a rectangle of a window, as 32-bit values.
std::vector<unsigned long> Pixels(Display* d, ::Window w, int x, int y, int width, int height) {
  std::vector<unsigned long> out;
  XSync(d, False);
  XImage* image = XGetImage(d, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image) return out;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) out.push_back(XGetPixel(image, i, j));
  XDestroyImage(image);
  return out;
}

// A real Ctrl+Shift+Alt double click at the editor's (0, 0) opens the console
// prompt over the frame's top (drawn at 25..175 x 0..20); Escape closes it.
TEST_F(EditorHostTest, ACtrlShiftAltDoubleClickAtTheCornerOpensTheConsolePrompt) {
  if (!parent.isX11()) GTEST_SKIP() << "needs a display (xvfb-run)";
  ASSERT_NE(instance.core, nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  Display* d = parent.display();
  if (!XTestQueryExtension(d, &event, &error, &major, &minor)) GTEST_SKIP() << "no XTEST";
  ASSERT_TRUE(Open());
  PumpFor(std::chrono::milliseconds(150));
  const std::vector<unsigned long> children = parent.children();
  ASSERT_EQ(children.size(), 1u);
  const ::Window editor = children[0];
  const auto before = Pixels(d, editor, 25, 0, 150, 20);

  // A second connection plays the user: it waits for the prompt, then
  // presses Escape. The host's thread meanwhile pumps the editor, which runs
  // the prompt's loop until then.
  std::atomic<bool> promptSeen{false};
  std::atomic<bool> done{false};
  std::thread user([&] {
    Display* u = XOpenDisplay(nullptr);
    if (!u) return;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline && !done) {
      if (Pixels(u, editor, 25, 0, 150, 20) != before) {
        promptSeen = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const KeyCode escape = XKeysymToKeycode(u, XK_Escape);
    XTestFakeKeyEvent(u, escape, True, 0);
    XTestFakeKeyEvent(u, escape, False, 0);
    XSync(u, False);
    XCloseDisplay(u);
  });

  int screenX = 0, screenY = 0;
  ::Window ignored;
  XTranslateCoordinates(d, editor, DefaultRootWindow(d), 0, 0, &screenX, &screenY, &ignored);
  const KeyCode keys[] = {XKeysymToKeycode(d, XK_Control_L), XKeysymToKeycode(d, XK_Shift_L),
                          XKeysymToKeycode(d, XK_Alt_L)};
  XTestFakeMotionEvent(d, -1, screenX, screenY, 0);
  for (KeyCode k : keys) XTestFakeKeyEvent(d, k, True, 0);
  for (int click = 0; click < 2; ++click) {
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
  }
  for (KeyCode k : keys) XTestFakeKeyEvent(d, k, False, 0);
  XSync(d, False);
  PumpFor(std::chrono::milliseconds(300));
  done = true;
  user.join();
  EXPECT_TRUE(promptSeen) << "the prompt never appeared over the frame's top";
  PumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(Pixels(d, editor, 25, 0, 150, 20), before) << "the prompt stayed after Escape";
  // The gesture itself opened it, once.
  EXPECT_EQ(Number(Automation("GetEditorIdle"), "Console Prompts"), 1u);
}
#endif

}  // namespace

// ---- The diagnostic dialogs ------------------------------------------------------------------

namespace {

int32_t ProcessFrames(Instance& instance, uint32_t frames, const PluginTransportInfo* transport) {
  static Audio audio = Noise(4096, 11);
  std::vector<float*> channels{audio[0].data(), audio[1].data()};
  PluginProcessBlock b{};
  b.frames = frames;
  b.channels = channels.data();
  b.transport = transport;
  return instance.Call(22, 0, &b);
}

}  // namespace

// A capture over 25 blocks of mixed sizes, processed on their own thread
// while the host's UI loop pumps the editor and reads the dialog, lists the
// first 19 in order; Copy then puts each size with a line end on the
// pasteboard.
TEST_F(EditorHostTest, TheBufferSizeViewerListsTheFirst19BlocksAndCopiesThem) {
  ASSERT_NE(instance.core, nullptr);
  ASSERT_TRUE(Open());
  instance.Pump();
  auto state = Automation("DiagnosticDialogs Open");
  ASSERT_EQ(state["Handled"], "1");
  EXPECT_EQ(state["Capture Caption"], "Start");
  Automation("DiagnosticDialogs Click BufferSize:Clear Button");
  state = Automation("DiagnosticDialogs Click BufferSize:Start/Stop Button");
  EXPECT_EQ(state["Capture Caption"], "Stop");

  const uint32_t kSizes[25] = {512, 256, 1024, 64, 2048, 128, 480, 441, 32, 4096, 1,   17,  300,
                               999, 512, 256, 333, 700, 90,   91,  92,  93,  94,   95,  96};
  std::string first19;
  for (unsigned k = 0; k < 19; ++k) first19 += (k ? "," : "") + std::to_string(kSizes[k]);
  // After the 25 the processing goes on (the log is full) until the UI side
  // has had its 20 rounds.
  std::atomic<bool> done{false};
  std::atomic<bool> uiDone{false};
  std::atomic<unsigned> refused{0};
  std::thread processing([&]() {
    for (uint32_t frames : kSizes)
      if (ProcessFrames(instance, frames, nullptr) != kPluginDone) ++refused;
    done = true;
    while (!uiDone)
      if (ProcessFrames(instance, 128, nullptr) != kPluginDone) ++refused;
  });
  // Meanwhile the UI side refreshes and reads the list, without pumping: an
  // idle pump may hold the processing section, and a block that finds it
  // held is skipped, not processed, so not recorded. Once the 25 are in,
  // the delay dialog freezes and unfreezes the reported delay, which the
  // processing side reads when it recomputes its latency.
  unsigned reads = 0, rounds = 0;
  while (!done) {
    Automation("DiagnosticDialogs");
    ++reads;
  }
  // Nothing has pumped yet: no block may have found the section held.
  EXPECT_EQ(Automation("DiagnosticDialogs")["Skipped Blocks"], "0");
  for (; rounds < 20; ++rounds) {
    instance.Pump();
    Automation(rounds % 2 ? "DiagnosticDialogs Click DelayCompensation:Unfreeze Button"
                          : "DiagnosticDialogs Click DelayCompensation:Freeze Button");
  }
  uiDone = true;
  processing.join();
  instance.Pump();
  Automation("DiagnosticDialogs Click DelayCompensation:Unfreeze Button");
  state = Automation("DiagnosticDialogs");
  EXPECT_EQ(state["Frozen Delay"], "4294967295");
  EXPECT_EQ(refused, 0u);
  EXPECT_EQ(state["Buffer Sizes"], first19) << reads << " reads while processing";
  EXPECT_EQ(state["Capturing"], "1");

  Automation("DiagnosticDialogs Click BufferSize:Clear Button");
  EXPECT_EQ(ProcessFrames(instance, 512, nullptr), kPluginDone);
  EXPECT_EQ(ProcessFrames(instance, 256, nullptr), kPluginDone);
  instance.Pump();
  state = Automation("DiagnosticDialogs");
  EXPECT_EQ(state["Buffer Sizes"], "512,256");
  state = Automation("DiagnosticDialogs Click BufferSize:Copy Button");
  EXPECT_EQ(state["Pasteboard"], "512\\r\\n256\\r\\n");

  state = Automation("DiagnosticDialogs Click BufferSize:Close Button");
  EXPECT_EQ(state["Capturing"], "0") << "the Close button ends the capture";
  EXPECT_EQ(state["Capture Caption"], "Start");
}

// Freeze keeps the delay the host sees for the next instance; Unfreeze
// stores 0xFFFFFFFF, and the instance after that reads it as not frozen.
TEST_F(EditorHostTest, TheDelayDialogsFreezeCarriesToTheNextInstance) {
  ASSERT_NE(instance.core, nullptr);
  ASSERT_TRUE(Open());
  instance.Pump();
  const uint32_t latency = instance.Latency();
  char expected[64];
  std::snprintf(expected, sizeof expected, "%u samples (%.1f ms)", latency, double(float(latency) * 1000.0f / 48000.0f));
  Automation("DiagnosticDialogs Open");
  instance.Pump();
  auto state = Automation("DiagnosticDialogs");
  ASSERT_EQ(state["Delay Enabled"], "1");
  // A run stopped half-way may have left the preference frozen.
  if (state["Unfreeze Enabled"] == "1") {
    state = Automation("DiagnosticDialogs Click DelayCompensation:Unfreeze Button");
    instance.Pump();
    state = Automation("DiagnosticDialogs");
  }
  EXPECT_EQ(state["Delay Readout"], expected);
  state = Automation("DiagnosticDialogs Click DelayCompensation:Freeze Button");
  EXPECT_EQ(state["Frozen Delay"], std::to_string(latency));
  EXPECT_EQ(state["Stored Frozen Delay"], std::to_string(latency));
  EXPECT_EQ(state["Unfreeze Enabled"], "1");
  Close();
  instance.Pump();

  {
    Instance next(Load("TsTavro7"));
    ASSERT_NE(next.core, nullptr);
    ASSERT_TRUE(Open(next));
    next.Pump();
    state = Automation(next, "DiagnosticDialogs Open");
    next.Pump();
    state = Automation(next, "DiagnosticDialogs");
    EXPECT_EQ(state["Frozen Delay"], std::to_string(latency));
    EXPECT_EQ(state["Freeze Enabled"], "0");
    EXPECT_EQ(state["Unfreeze Enabled"], "1");
    EXPECT_EQ(state["Delay Readout"], expected);
    state = Automation(next, "DiagnosticDialogs Click DelayCompensation:Unfreeze Button");
    EXPECT_EQ(state["Stored Frozen Delay"], "4294967295");
    PluginUIRequest r{};
    r.subOperation = 1;
    next.Call(28, 1, &r);
    next.Pump();
  }
  Instance third(Load("TsTavro7"));
  ASSERT_NE(third.core, nullptr);
  ASSERT_TRUE(Open(third));
  third.Pump();
  state = Automation(third, "DiagnosticDialogs Open");
  EXPECT_EQ(state["Frozen Delay"], "4294967295");
  EXPECT_EQ(state["Freeze Enabled"], "1");
  EXPECT_EQ(state["Unfreeze Enabled"], "0");
  PluginUIRequest r{};
  r.subOperation = 1;
  third.Call(28, 1, &r);
  third.Pump();
}

// The host sync viewer shows the record of the last processed block.
TEST_F(EditorHostTest, TheHostSyncViewerShowsTheLastBlocksTime) {
  ASSERT_NE(instance.core, nullptr);
  ASSERT_TRUE(Open());
  instance.Pump();
  auto state = Automation("DiagnosticDialogs Open");
  instance.Pump();
  state = Automation("DiagnosticDialogs");
  EXPECT_EQ(state["Sync 1"], "Transport state: Unknown") << "no block yet";
  EXPECT_EQ(state["Sync 10"], "Position (samples):");
  EXPECT_EQ(state["Sync 10 Alpha"], "120");

  struct Case {
    double tempo;
    double position;
    const char* line;
    const char* text;
  };
  const Case cases[] = {
      {0.0, 1234.5, "Sync 10", "Position (samples): 1235"},
      {0.0, -2.5, "Sync 10", "Position (samples): -3"},
      {120.0, 1000.0, "Sync 5", "Samples to next beat: 23000.0"},
      {120.0, 1000.0, "Sync 0", "Tempo: 120.000"},
  };
  for (const Case& c : cases) {
    PluginTransportInfo t{};
    t.tempo = c.tempo;
    t.state = 2;
    t.samplePosition = c.position;
    t.samplePositionValid = 1;
    ASSERT_EQ(ProcessFrames(instance, 256, &t), kPluginDone);
    instance.Pump();
    state = Automation("DiagnosticDialogs");
    EXPECT_EQ(state[c.line], c.text);
    EXPECT_EQ(state[std::string(c.line) + " Alpha"], "255") << c.text;
    EXPECT_EQ(state["Sync 1"], "Transport state: Playing");
  }
}
