#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <memory>
#include <stdlib.h>
#include <string>
#include <thread>
#include <vector>

#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/LV2Plugin.h"
#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/PluginWindow/GenericPluginEditor.h"
#include "Vodove/PluginWindow/HostedPluginWindowController.h"
#include "tests/support/HeadlessHost.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/InstalledLV2Bundle.h"
#include "tests/support/LockCounter.h"
#include "tests/support/RecordingDrawContext.h"
#include "app-frame/AppLog.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/core/Frame.h"

namespace {

using UI::GenericEditorControl;
using UI::GenericPluginEditor;
using UI::HostedPluginWindowController;

const char* const kControls = "urn:tavro:test:lv2-controls";
const char* const kBrokenUI = "urn:tavro:test:lv2-broken-ui";
enum Row : size_t { kLevel, kFrequency, kBypass, kMode, kSteps, kApplied, kRows };

// LV2_PATH naming only the editor tests' bundles while it lives.
struct EditorLV2Path {
  EditorLV2Path() {
    if (const char* old = getenv("LV2_PATH")) saved = old;
    had = getenv("LV2_PATH") != nullptr;
    setenv("LV2_PATH", TAVRO_TEST_LV2_EDITOR_FOLDER, 1);
  }
  ~EditorLV2Path() {
    if (had)
      setenv("LV2_PATH", saved.c_str(), 1);
    else
      unsetenv("LV2_PATH");
  }
  std::string saved;
  bool had = false;
};

// Instantiates and releases at once, on the calling thread.
struct NowInstantiator : Vodove::PluginInstantiator {
  void requestInstantiation(Vodove::PluginInstantiatorHandler* h) override { h->instantiate(this); }
  void requestRelease(Vodove::PluginInstantiatorHandler* h) override { h->releasePlugin(); }
};

// A hosted LV2 plug-in of the test bundles in an element, and its editor
// window on a headless display.
class GenericEditorFixture : public ::testing::Test, protected headless_test::HostedCanvas {
 protected:
  GenericEditorFixture() : HostedCanvas(UI::DisplayInfo{1, 0, 0, 1440, 900}) {
    canvas.reset(new UI::Canvas("Generic Editor Test", 1, 1, "", "UI/Layout"));
    canvas->setKeyWindowTracking(false);
    openHost("Main", "Main", "Root", 300, 200, 1.0);
    element = std::make_unique<Vodove::PluginHost>(&elementHost, 2, nullptr, &instantiator, "Vendor", 48000.0f,
                                                   "Product");
  }
  ~GenericEditorFixture() override {
    controller.reset();
    element.reset();
  }
  void open(const char* uri) {
    element->setPluginID(Vodove::PluginID::makeLV2(uri), true);
    plugin = dynamic_cast<Vodove::LV2Plugin*>(element->getPlugin());
    ASSERT_NE(plugin, nullptr);
    controller = std::make_unique<HostedPluginWindowController>(element.get(), canvas.get(), nullptr);
    ASSERT_TRUE(controller->isOpen());
    editor = controller->getGenericEditor();
    ASSERT_NE(editor, nullptr);
  }
  UI::Native::HostWindow* window() { return controller->getHostWindow(); }
  // A press (and release) at a fraction of a row's control, from its left end.
  void pressAt(size_t row, float fraction, bool release = true) {
    const UI::Rect box = editor->controlRect(row);
    const UI::Point at(box.left + static_cast<int>(std::lround(fraction * static_cast<float>(box.width() - 1))),
                       (box.top + box.bottom) / 2);
    editor->onMouseLeftPress(at, 0);
    if (release) editor->onMouseLeftRelease(at, 0);
  }

  EditorLV2Path lv2Path;
  Vodove::ElementHostImpl elementHost;
  NowInstantiator instantiator;
  std::unique_ptr<Vodove::PluginHost> element;
  Vodove::LV2Plugin* plugin = nullptr;
  std::unique_ptr<HostedPluginWindowController> controller;
  GenericPluginEditor* editor = nullptr;
};

// One row per control port, each of its kind, in a window of the editor's
// size; each row moves its own port and no other; a port changed from
// outside (a preset, an output written by a block) shows at the next idle
// step.
TEST_F(GenericEditorFixture, EachRowShowsMovesItsPortAndFollowsChangesFromOutside) {
  char folder[] = "/tmp/generic-editor-log-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string logPath = std::string(folder) + "/log.txt";
  ASSERT_TRUE(AppLog::openAt(logPath, false));
  ASSERT_NO_FATAL_FAILURE(open(kControls));
  EXPECT_FALSE(controller->showsOwnUI());
  // Why the generic editor shows, with the controller and in the log.
  EXPECT_EQ(controller->getFallbackReason(), String("the plug-in has no UI that embeds in an X11 window"));
  std::stringstream logged;
  logged << std::ifstream(logPath).rdbuf();
  EXPECT_NE(logged.str().find("Tavro Test Controls: the plug-in has no UI that embeds in an X11 window; the generic "
                              "editor shows"),
            std::string::npos)
      << logged.str();
  EXPECT_EQ(window()->getFrame()->getRootWindow(), editor);
  EXPECT_EQ(window()->getContentRect().width(), 420);
  EXPECT_EQ(window()->getContentRect().height(), 40 + 28 * static_cast<int>(kRows));

  struct Shown {
    const char* name;
    GenericEditorControl::Kind kind;
    const char* text;
  };
  const Shown shown[kRows] = {{"Level", GenericEditorControl::Slider, "0.00 dB"},
                              {"Frequency", GenericEditorControl::Slider, "1000 Hz"},
                              {"Bypass", GenericEditorControl::Toggle, "Off"},
                              {"Mode", GenericEditorControl::Choice, "Soft"},
                              {"Steps", GenericEditorControl::Slider, "2"},
                              {"Applied", GenericEditorControl::ReadOut, "0.00 dB"}};
  ASSERT_EQ(editor->getControls().size(), size_t(kRows));
  for (size_t i = 0; i < kRows; ++i) {
    SCOPED_TRACE(shown[i].name);
    EXPECT_EQ(editor->getControls()[i].name, String(shown[i].name));
    EXPECT_EQ(editor->getControls()[i].kind, shown[i].kind);
    EXPECT_EQ(editor->valueText(i), String(shown[i].text));
  }

  // Port index of each row: the rows are the control ports in order.
  struct Move {
    size_t row;
    float fraction;  // where the press lands on the control
    float port;      // the port's value after it
    const char* text;
  };
  const float logMiddle = 20.0f * std::pow(1000.0f, 90.0f / 179.0f);
  const Move moves[] = {
      {kLevel, 0.0f, -24.0f, "-24.00 dB"},
      {kLevel, 1.0f, 12.0f, "12.00 dB"},
      {kFrequency, 90.0f / 179.0f, logMiddle, "644.8 Hz"},
      {kFrequency, 1.0f, 20000.0f, "20000 Hz"},
      {kBypass, 0.5f, 1.0f, "On"},
      {kBypass, 0.5f, 0.0f, "Off"},
      {kMode, 0.5f, 1.0f, "Firm"},
      {kMode, 0.5f, 2.0f, "Hard"},
      {kMode, 0.5f, 0.0f, "Soft"},
      {kSteps, 0.5f, 4.0f, "4"},
      {kApplied, 0.9f, 0.0f, "0.00 dB"},
  };
  std::vector<float> expected(kRows);
  for (size_t i = 0; i < kRows; ++i) expected[i] = plugin->getPortValue(static_cast<uint32_t>(i));
  for (const Move& m : moves) {
    SCOPED_TRACE(testing::Message() << shown[m.row].name << " at " << m.fraction);
    plugin->clearChanged();
    pressAt(m.row, m.fraction);
    expected[m.row] = m.port;
    for (size_t i = 0; i < kRows; ++i)
      EXPECT_NEAR(plugin->getPortValue(static_cast<uint32_t>(i)), expected[i], 1e-3f * std::fabs(expected[i]) + 1e-6f)
          << "port " << i;
    EXPECT_EQ(editor->valueText(m.row), String(m.text));
    // The element learns that its plug-in changed, so that the project does.
    EXPECT_EQ(plugin->hasChanged(), m.row != kApplied);
  }

  // A drag follows the pointer and ends where it is released.
  const UI::Rect level = editor->controlRect(kLevel);
  const int middle = (level.top + level.bottom) / 2;
  editor->onMouseLeftPress(UI::Point(level.left, middle), 0);
  editor->onMouseMove(UI::Point(level.left + 179 / 2 + 1, middle), 0);
  EXPECT_NEAR(plugin->getPortValue(kLevel), -24.0f + 36.0f * 90.0f / 179.0f, 1e-3f);
  editor->onMouseLeftRelease(UI::Point(level.right + 40, middle), 0);
  EXPECT_EQ(plugin->getPortValue(kLevel), 12.0f);
  editor->onMouseMove(UI::Point(level.left, middle), 0);
  EXPECT_EQ(plugin->getPortValue(kLevel), 12.0f) << "a move after the release still drags";

  // From outside: a preset (the plug-in's state restored), then a block
  // that writes the output.
  std::vector<uint8_t> preset;
  plugin->setPortValue(kLevel, -6.0f);
  plugin->setPortValue(kMode, 2.0f);
  plugin->setPortValue(kBypass, 1.0f);
  plugin->saveState(1, preset);
  plugin->setPortValue(kLevel, 3.0f);
  plugin->setPortValue(kMode, 0.0f);
  plugin->setPortValue(kBypass, 0.0f);
  controller->idleEditor();
  EXPECT_EQ(editor->valueText(kLevel), String("3.00 dB"));
  ASSERT_TRUE(plugin->restoreState(1, static_cast<uint32_t>(preset.size()), preset.data()));
  EXPECT_EQ(editor->valueText(kLevel), String("3.00 dB")) << "shown before the idle step";
  controller->idleEditor();
  EXPECT_EQ(editor->valueText(kLevel), String("-6.00 dB"));
  EXPECT_EQ(editor->valueText(kMode), String("Hard"));
  EXPECT_EQ(editor->valueText(kBypass), String("On"));
  plugin->setPortValue(kBypass, 0.0f);
  std::vector<float> left(64, 0.25f), right(64, 0.25f);
  float* channels[2] = {left.data(), right.data()};
  element->processAudio(64, channels);
  controller->idleEditor();
  EXPECT_EQ(editor->valueText(kApplied), String("-6.00 dB"));
}

// The slider's scale: linear, or logarithmic where the port says so and
// its range allows; integers land on whole numbers; the ends hold whatever
// comes in.
TEST(GenericPluginEditorScale, PositionsAndValuesRoundTrip) {
  GenericEditorControl linear;
  linear.minimum = -24.0f;
  linear.maximum = 12.0f;
  GenericEditorControl log = linear;
  log.minimum = 20.0f;
  log.maximum = 20000.0f;
  log.logarithmic = true;
  GenericEditorControl logFromZero = log;
  logFromZero.minimum = 0.0f;  // no logarithm of 0: linear
  GenericEditorControl whole = linear;
  whole.integer = true;
  GenericEditorControl empty = linear;
  empty.maximum = empty.minimum;
  struct Case {
    const GenericEditorControl* control;
    float value, position;
  };
  const Case cases[] = {{&linear, -24.0f, 0.0f},     {&linear, -6.0f, 0.5f},   {&linear, 12.0f, 1.0f},
                        {&log, 20.0f, 0.0f},         {&log, 632.4555f, 0.5f},  {&log, 20000.0f, 1.0f},
                        {&logFromZero, 10000.0f, 0.5f}, {&whole, -6.0f, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value);
    EXPECT_NEAR(GenericPluginEditor::toPosition(*c.control, c.value), c.position, 1e-5f);
    EXPECT_NEAR(GenericPluginEditor::fromPosition(*c.control, c.position), c.value, 1e-3f);
  }
  EXPECT_EQ(GenericPluginEditor::fromPosition(whole, 0.51f), -6.0f);
  EXPECT_EQ(GenericPluginEditor::fromPosition(whole, 0.52f), -5.0f);
  for (float odd : {NAN, INFINITY, -INFINITY, 1e30f, -1e30f}) {
    SCOPED_TRACE(odd);
    for (const GenericEditorControl* c : {&linear, &log, &whole, &empty}) {
      const float p = GenericPluginEditor::toPosition(*c, odd);
      EXPECT_TRUE(p >= 0.0f && p <= 1.0f);
      const float v = GenericPluginEditor::fromPosition(*c, odd);
      EXPECT_TRUE(v >= c->minimum && v <= c->maximum);
    }
  }
}

// A gain factor reads in decibels, as plug-in editors show it; anything
// that is no positive number stays clear of a logarithm.
TEST(GenericPluginEditorText, AGainFactorReadsInDecibels) {
  GenericEditorControl gain;
  gain.unit = String("G");
  gain.decibels = true;
  gain.minimum = 0.001f;
  gain.maximum = 1000.0f;
  struct Case {
    float value;
    const char* text;
  } const cases[] = {{13.9366f, "22.88 dB"}, {1.0f, "0.00 dB"},  {0.001f, "-60.00 dB"}, {1000.0f, "60.00 dB"},
                     {0.0f, "-inf dB"},    {-1.0f, "-"},       {NAN, "-"},            {INFINITY, "-"}};
  for (const Case& c : cases) EXPECT_EQ(GenericPluginEditor::formatValue(gain, c.value).StdString(), c.text) << c.value;
  gain.decibels = false;
  EXPECT_EQ(GenericPluginEditor::formatValue(gain, 13.9366f).StdString(), "13.94 G");
}

// A UI that cannot be made (its library is missing) leaves the generic
// editor in the window and the reason with the controller.
TEST_F(GenericEditorFixture, AUIWithoutItsLibraryFallsBackToTheGenericEditor) {
  ASSERT_NO_FATAL_FAILURE(open(kBrokenUI));
  EXPECT_FALSE(plugin->getEmbeddableUI().IsEmpty());
  EXPECT_FALSE(controller->showsOwnUI());
  EXPECT_FALSE(plugin->isEmbeddedUIOpen());
  EXPECT_NE(controller->getFallbackReason().StdString().find("tavro-test-broken-ui-ui.so is missing"),
            std::string::npos)
      << controller->getFallbackReason().StdString();
  EXPECT_EQ(window()->getFrame()->getRootWindow(), editor);
  EXPECT_EQ(editor->getControls().size(), size_t(kRows));
  pressAt(kBypass, 0.5f);
  EXPECT_EQ(plugin->getPortValue(kBypass), 1.0f);
}

// A plug-in without any control port (only audio ports) gets one row that
// says so, not an empty box.
TEST_F(GenericEditorFixture, APluginWithoutControlsSaysSo) {
  setenv("LV2_PATH", TAVRO_TEST_LV2_SIDECHAIN_FOLDER, 1);
  ASSERT_NO_FATAL_FAILURE(open("urn:tavro:test:lv2-sidechain"));
  EXPECT_TRUE(editor->getControls().empty());
  EXPECT_EQ(window()->getContentRect().width(), int(GenericPluginEditor::kWidth));
  EXPECT_EQ(window()->getContentRect().height(), int(2 * GenericPluginEditor::kMargin + GenericPluginEditor::kRowHeight));
  draw_test::RecordingDrawContext dc;
  editor->draw(dc);
  bool said = false;
  for (const auto& text : dc.texts)
    said = said || (text.text == GenericPluginEditor::kNoControlsText && text.at.x > 0 &&
                    text.at.y >= GenericPluginEditor::kMargin &&
                    text.at.y < GenericPluginEditor::kMargin + GenericPluginEditor::kRowHeight);
  EXPECT_TRUE(said) << "the editor does not say that the plug-in has no controls";
}

// The window opens once: a second show brings the same window forward;
// closing it ends the editor and keeps the plug-in; it opens again.
TEST_F(GenericEditorFixture, TheWindowOpensOnceAndClosingKeepsThePlugin) {
  ASSERT_NO_FATAL_FAILURE(open(kControls));
  UI::Native::NativeView* view = window()->getNativeView();
  controller->show();
  EXPECT_EQ(window()->getNativeView(), view);
  EXPECT_EQ(controller->getGenericEditor(), editor);
  auto& native = dynamic_cast<UI::Native::PlatformHostWindow&>(*window());
  if (native.windowShouldClose()) native.windowWillClose();
  EXPECT_FALSE(controller->isOpen());
  EXPECT_EQ(controller->getGenericEditor(), nullptr);
  EXPECT_EQ(window()->getFrame()->getRootWindow(), nullptr);
  EXPECT_FALSE(plugin->isEditorOpen());
  EXPECT_EQ(element->getPlugin(), plugin);
  controller->idleEditor();  // nothing to refresh, nothing reached
  controller->show();
  EXPECT_TRUE(controller->isOpen());
  ASSERT_NE(controller->getGenericEditor(), nullptr);
  EXPECT_TRUE(plugin->isEditorOpen());
}

// A control moved in the editor is one step named after the plug-in, the
// control and its value: a click makes one, a drag one at its release.
TEST_F(GenericEditorFixture, AMovedControlIsOneUndoStepNamedAfterThePluginAndThePort) {
  ASSERT_NO_FATAL_FAILURE(open(kControls));
  std::vector<std::string> steps;
  controller->undoStep.connect([&steps](String text) { steps.push_back(text.StdString()); });
  pressAt(kBypass, 0.5f);
  pressAt(kMode, 0.5f);
  const UI::Rect level = editor->controlRect(kLevel);
  const int middle = (level.top + level.bottom) / 2;
  editor->onMouseLeftPress(UI::Point(level.left, middle), 0);
  for (int x = level.left; x <= level.right; x += 20) editor->onMouseMove(UI::Point(x, middle), 0);
  EXPECT_EQ(steps.size(), 2u) << "a step before the drag ends";
  editor->onMouseLeftRelease(UI::Point(level.right, middle), 0);
  pressAt(kApplied, 0.5f);  // a read-out: nothing moves
  const std::vector<std::string> expected = {"Tavro Test Controls Bypass: On", "Tavro Test Controls Mode: Firm",
                                             "Tavro Test Controls Level: 12.00 dB"};
  EXPECT_EQ(steps, expected);
}

// The processing thread renders the plug-in while the editor's controls
// move and its idle step runs: the values cross without a lock or a heap
// call there.
TEST_F(GenericEditorFixture, MovingControlsNeverReachTheAudioThreadsHeapOrLocks) {
  ASSERT_NO_FATAL_FAILURE(open(kControls));
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  unsigned heap = 1;
  TestSupport::LockCounts locks;
  float lastApplied = 0.0f;
  std::thread audio([&] {
    std::vector<float> left(256, 0.1f), right(256, 0.1f);
    float* channels[2] = {left.data(), right.data()};
    TestSupport::HeapCounter::Begin();
    TestSupport::LockCounter::Begin();
    while (!stop.load() || blocks.load() < 50) {
      element->processAudio(256, channels);
      blocks.fetch_add(1);
    }
    // One block after the stop: it takes the last value moved in.
    element->processAudio(256, channels);
    locks = TestSupport::LockCounter::End();
    heap = TestSupport::HeapCounter::End();
    lastApplied = plugin->getPortValue(kApplied);
  });
  const UI::Rect level = editor->controlRect(kLevel);
  const int middle = (level.top + level.bottom) / 2;
  for (int i = 0; i < 200; ++i) {
    editor->onMouseLeftPress(UI::Point(level.left, middle), 0);
    editor->onMouseMove(UI::Point(level.left + i % 180, middle), 0);
    editor->onMouseLeftRelease(UI::Point(level.right, middle), 0);
    pressAt(kMode, 0.5f);
    controller->idleEditor();
  }
  stop.store(true);
  audio.join();
  EXPECT_EQ(heap, 0u);
  EXPECT_EQ(locks.blocking, 0u);
  EXPECT_GE(blocks.load(), 50);
  // The last value moved in reached the blocks.
  EXPECT_EQ(lastApplied, 12.0f);
  // The editor writes only values of the ports' ranges.
  EXPECT_EQ(plugin->getHeldWrites(), 0u);
}

}  // namespace

namespace {

// The Debian LSP compressor in the generic editor: its makeup gain, a
// factor of a unit of its own labelled "gain", moved is a step in decibels,
// as its own editor shows it, and its row reads the same.
TEST_F(GenericEditorFixture, ALSPCompressorsGainMovedIsAStepInDecibels) {
  const TestSupport::InstalledLV2Bundle lsp("/usr/lib/lv2/lsp-plugins.lv2", "compressor_stereo.ttl");
  if (!lsp.ready()) GTEST_SKIP() << "the LSP compressor is not installed: run scripts/install-deps";
  element->setPluginID(Vodove::PluginID::makeLV2("http://lsp-plug.in/plugins/lv2/compressor_stereo"), true);
  plugin = dynamic_cast<Vodove::LV2Plugin*>(element->getPlugin());
  ASSERT_NE(plugin, nullptr);
  if (void* library = dlopen(plugin->getLibraryPath().CStr(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
    dlclose(library);
  controller = std::make_unique<HostedPluginWindowController>(element.get(), canvas.get(), nullptr);
  editor = controller->getGenericEditor();
  ASSERT_NE(editor, nullptr);
  size_t row = 0;
  uint32_t port = 0;
  const std::vector<Vodove::LV2Plugin::ControlPort> ports = plugin->getControlPorts();
  while (row < ports.size() && ports[row].symbol != String("mk")) ++row;
  ASSERT_LT(row, ports.size()) << "no makeup gain";
  port = ports[row].index;
  std::vector<std::string> steps;
  controller->undoStep.connect([&steps](String text) { steps.push_back(text.StdString()); });
  pressAt(row, 0.75f);
  ASSERT_EQ(steps.size(), 1u);
  const float gain = plugin->getPortValue(port);
  ASSERT_GT(gain, 1.0f);
  const std::string prefix = plugin->getName().StdString() + " Makeup gain: ";
  ASSERT_EQ(steps[0].rfind(prefix, 0), 0u) << steps[0];
  double db = 0.0;
  char unit[8] = {};
  ASSERT_EQ(std::sscanf(steps[0].c_str() + prefix.size(), "%lf %7s", &db, unit), 2) << steps[0];
  EXPECT_STREQ(unit, "dB") << steps[0];
  EXPECT_NEAR(db, 20.0 * std::log10(double(gain)), 0.006) << steps[0];
  EXPECT_EQ(editor->valueText(row).StdString(), steps[0].substr(prefix.size()));
  controller.reset();
  element.reset();
}

}  // namespace
