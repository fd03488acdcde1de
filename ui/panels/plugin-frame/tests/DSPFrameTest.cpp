/*
 * Checks DSPFrame and the PluginWindow mixin against a probe plug-in, on a headless platform. The
 * fixture builds canvas, plug-in, owner and frame in that order and attaches a native view, so
 * mouse events can be sent straight to the frame. A Recorder widget covering the frame shows which
 * events got past the console gesture, and the Owner counts the prompts. Other tests build their
 * own canvas to cover a host window, a plain frame, and a frame without plug-in or owner.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "PluginCore/tests/PluginTestSupport.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "ui/cocoa/FrameView.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"
#include "ui/panels/plugin-frame/DSPFrame.h"
#include "ui/panels/plugin-frame/PluginWindow.h"

namespace {

using UI::Point;

struct Owner : UI::DSPFrameOwner {
  void openConsolePrompt() override { ++prompts; }
  int prompts = 0;
};

// A top-level window over the whole frame that records what reaches it.
class Recorder : public UI::Window, public UI::PluginWindow {
 public:
  // The bounds match the 200 x 100 frame, so an event inside the frame that is not filtered lands
  // here.
  Recorder(UI::Frame* frame) : Window(frame, nullptr, "Recorder"), PluginWindow(this) { setBounds(0, 0, 200, 100); }
  bool onMouseLeftPress(const Point&, unsigned) override { return record(); }
  bool onMouseLeftDoubleClick(const Point&, unsigned) override { return record(); }
  bool onMouseRightPress(const Point&, unsigned) override { return record(); }
  bool onMouseRightDoubleClick(const Point&, unsigned) override { return record(); }
  int events = 0;

 private:
  // Returns true so that the event counts as handled by this window.
  bool record() {
    ++events;
    return true;
  }
};

// Sets what the platform reports as held at present, which is separate from the modifiers carried
// by an event.
void setModifiers(unsigned bits) { UI::Native::getHeadlessPlatform().setModifiers(bits); }

// A probe plug-in instance and an editor frame made from it.
class DSPFrameTest : public ::testing::Test {
 protected:
  // The frame takes the addresses of the plug-in and the owner, so both members are declared, and
  // therefore constructed, before it.
  DSPFrameTest()
      : canvas(new UI::Canvas("Plug-in Frame Test", 1, 1, "", "UI/Layout")),
        instance("", 44100.0f, 1),
        frame(new UI::DSPFrame(canvas.get(), Point(0, 0), &instance.plugin(), String("Editor"),
                               UI::Rect(0, 199, 0, 99), &owner)) {
    canvas->setKeyWindowTracking(false);
    frame->attachNativeView(&view, nullptr);
    setModifiers(0);
  }
  // The native view is detached and the frame deleted first, while the canvas and the plug-in they
  // refer to still exist. The modifiers belong to the shared platform and are reset for the next
  // test.
  ~DSPFrameTest() override {
    setModifiers(0);
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
    canvas.reset();
  }

  std::unique_ptr<UI::Canvas> canvas;
  PluginTest::Instance instance;
  Owner owner;
  UI::DSPFrame* frame;
  UI::Native::NativeView view{nullptr};
};

TEST_F(DSPFrameTest, TheFrameCarriesThePluginsContextAsItWasWhenItWasMade) {
  ASSERT_NE(instance.core, nullptr);
  EXPECT_EQ(frame->plugin, &instance.plugin());
  EXPECT_EQ(frame->dspSet, &instance.plugin().GetDSPSet());
  EXPECT_EQ(frame->configFile, &instance.plugin().GetPreferences());
  EXPECT_EQ(frame->ownerWindow, &owner);
  EXPECT_EQ(frame->getName(), String("Editor"));
  EXPECT_FLOAT_EQ(frame->sampleRate, 44100.0f);
  EXPECT_EQ(frame->channelLayout, 1);
  // Layout 1 was passed to the instance and comes out as two channels.
  EXPECT_EQ(frame->channelCount, 2);

  // A later configuration change leaves the frame's copies alone.
  instance.plugin().SetAudioConfiguration(0, 0, 96000.0f);
  EXPECT_FLOAT_EQ(frame->sampleRate, 44100.0f);
  EXPECT_EQ(frame->channelCount, 2);
}

TEST_F(DSPFrameTest, ElementLookupsAnswerTheElementsOwnControllers) {
  ASSERT_NE(instance.core, nullptr);
  Controller::ControllerSet* set = instance.probe().GetControllerSet();
  Controller::FloatParam* gain = frame->GetElementFloatController(String("Probe"), String("Gain"));
  ASSERT_NE(gain, nullptr);
  EXPECT_EQ(gain, set->getFloatController(String("Gain")));
  EXPECT_EQ(frame->GetElementBoolController(String("Probe"), String("Active")),
            set->getBoolController(String("Active")));
  EXPECT_EQ(frame->GetElementEnumController(String("Probe"), String("Mode")), set->getEnumController(String("Mode")));
  // Asked twice, the same controller.
  EXPECT_EQ(frame->GetElementFloatController(String("Probe"), String("Gain")), gain);
  // Written through the frame's pointer and read back through the probe's own set, which shows
  // that both reach one parameter.
  gain->set(2.5f);
  EXPECT_FLOAT_EQ(instance.probe().GetControllerSet()->getFloatController(String("Gain"))->get(), 2.5f);

  EXPECT_EQ(frame->GetElementFloatController(String("Nothing"), String("Gain")), nullptr);
  EXPECT_EQ(frame->GetElementBoolController(String("Nothing"), String("Active")), nullptr);
  EXPECT_EQ(frame->GetElementEnumController(String("Nothing"), String("Mode")), nullptr);
  // An unknown parameter of a known element is the element's own answer.
  EXPECT_EQ(frame->GetElementFloatController(String("Probe"), String("Missing")),
            set->getFloatController(String("Missing")));
}

TEST_F(DSPFrameTest, KeyPathsAnswerOnlyAPointerOfExactlyTheAskedType) {
  ASSERT_NE(instance.core, nullptr);
  Controller::ControllerSet* set = instance.probe().GetControllerSet();
  Controller::FloatParam* gain = set->getFloatController(String("Gain"));
  Controller::BoolParam* active = set->getBoolController(String("Active"));
  Controller::EnumParam* mode = set->getEnumController(String("Mode"));
  Controller::FloatParamMemory derived(String("dB"), 0.0f, value_range<float>(-1.0f, 1.0f));
  Controller::KeyValueCodingMap inner;
  inner[String("Gain")] = gain;
  inner[String("Active")] = active;
  inner[String("Mode")] = mode;
  // Stored as a FloatParamMemory*. Although the class derives from FloatParam, the pointer type in
  // the any differs, so the lookup must refuse it, as it must the const pointer below.
  inner[String("Derived")] = &derived;
  inner[String("Const")] = static_cast<const Controller::FloatParam*>(gain);
  // The type matches here and the value is null, so the answer is null by way of a successful
  // cast.
  inner[String("Null")] = static_cast<Controller::FloatParam*>(nullptr);
  Controller::KeyValueCodingMap outer;
  // The cast to the interface pointer fixes the type the any holds; a bare &inner would store a
  // KeyValueCodingMap*. The same goes for the outer map.
  outer[String("Probe")] = static_cast<Controller::KeyValueCoding*>(&inner);
  // "probes.Probe.Gain" now goes from the canvas to the outer map, then to the inner map, then to
  // the gain pointer.
  canvas->registerKeyValueObject(String("probes"), static_cast<Controller::KeyValueCoding*>(&outer));

  EXPECT_EQ(frame->getFloatController(String("probes.Probe.Gain")), gain);
  EXPECT_EQ(frame->getBoolController(String("probes.Probe.Active")), active);
  EXPECT_EQ(frame->getEnumController(String("probes.Probe.Mode")), mode);

  // Covers wrong types, a name missing at each of the three levels, paths that stop at a map, and
  // the empty path.
  for (const char* path : {"probes.Probe.Active", "probes.Probe.Mode", "probes.Probe.Derived", "probes.Probe.Const",
                           "probes.Probe.Null", "probes.Probe.Missing", "probes.Other.Gain", "nothing.Probe.Gain",
                           "probes.Probe", "probes", ""}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(frame->getFloatController(String(path)), nullptr);
  }
  EXPECT_EQ(frame->getBoolController(String("probes.Probe.Gain")), nullptr);
  EXPECT_EQ(frame->getEnumController(String("probes.Probe.Active")), nullptr);

  // Through the frame's controller-set side as a widget reaches it.
  Controller::ControllerSet& asSet = *frame;
  EXPECT_EQ(asSet.getFloatController(String("probes.Probe.Gain")), gain);
  // The maps are locals and the canvas outlives them, so the name must be withdrawn before the
  // test returns. The same path then answers null.
  canvas->unregisterKeyValueObject(String("probes"));
  EXPECT_EQ(frame->getFloatController(String("probes.Probe.Gain")), nullptr);
}

// The console gesture: a Command-Shift-Option double click in the frame's
// top-left 20 x 20 pixels. Everything else reaches the windows. Option is
// the event's own (the platform's present state says the opposite).
TEST_F(DSPFrameTest, OnlyTheConsoleGestureOpensThePromptAndEverythingElseReachesTheWindows) {
  Recorder* recorder = new Recorder(frame);
  const unsigned all = UI::EventFlagCommand | UI::EventFlagShift;
  // Kept apart from the other flags because each case decides on its own whether the event carries
  // Option.
  const unsigned option = UI::Native::kMouseFlagOption;
  struct Case {
    const char* what;
    unsigned type;
    Point at;
    unsigned flags;
    bool option;
    bool opens;
  };
  // The points sit on both sides of the limit: 19 is still inside and 20 is outside, and a
  // negative value on either axis must not pass as small.
  const Case cases[] = {
      {"left double click at the corner", UI::MouseLeftDoubleClick, Point(0, 0), all, true, true},
      {"right double click at (19, 19)", UI::MouseRightDoubleClick, Point(19, 19), all, true, true},
      {"with Control as well", UI::MouseLeftDoubleClick, Point(3, 4), all | UI::EventFlagControl, true, true},
      {"x just outside", UI::MouseLeftDoubleClick, Point(20, 5), all, true, false},
      {"y just outside", UI::MouseLeftDoubleClick, Point(5, 20), all, true, false},
      {"negative y", UI::MouseLeftDoubleClick, Point(5, -1), all, true, false},
      {"negative x", UI::MouseLeftDoubleClick, Point(-1, 5), all, true, false},
      {"without Option", UI::MouseLeftDoubleClick, Point(0, 0), all, false, false},
      {"without Shift", UI::MouseLeftDoubleClick, Point(0, 0), UI::EventFlagCommand, true, false},
      {"without Command", UI::MouseLeftDoubleClick, Point(0, 0), UI::EventFlagShift, true, false},
      {"a single click", UI::MouseLeftDown, Point(0, 0), all, true, false},
      {"a right press", UI::MouseRightDown, Point(0, 0), all, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    owner.prompts = 0;
    recorder->events = 0;
    // Set against the event on purpose. In the "without Option" case the platform reports 0x40
    // while the event lacks the flag, and the prompt must stay shut.
    setModifiers(c.option ? 0u : 0x40u);
    const bool handled = frame->handleMouseEvent(c.type, c.at, c.flags | (c.option ? option : 0u), 0);
    EXPECT_EQ(owner.prompts, c.opens ? 1 : 0);
    // The recorder starts at (0, 0), so a click at (-1, 5) opens no prompt and reaches no window
    // either, while one at (20, 5) is recorded once.
    const bool inside = c.at.x >= 0 && c.at.y >= 0;
    EXPECT_EQ(recorder->events, !c.opens && inside ? 1 : 0);
    if (c.opens) { EXPECT_TRUE(handled); }
  }
  delete recorder;
}

// Through the native view as a platform delivers a click: Ctrl (read as
// Command), Shift and Alt come from the event's modifiers, whatever the
// platform reports afterwards.
TEST(DSPFrameOnAHostWindowTest, TheGestureReadsOptionFromTheNativeEvent) {
  std::unique_ptr<UI::Canvas> canvas(new UI::Canvas("Plug-in Frame Test", 1, 1, "", "UI/Layout"));
  canvas->setKeyWindowTracking(false);
  PluginTest::Instance instance("", 44100.0f, 1);
  ASSERT_NE(instance.core, nullptr);
  Owner owner;
  UI::Native::PlatformHostWindow host(canvas.get(), String("Editor Host"), nullptr, nullptr);
  host.open(nullptr, nullptr, String("Editor"), UI::Rect(1000, 1199, 500, 599), false, true,
            UI::Native::HostWindowStyle(), false);
  // The host window owns the frame from here on.
  auto* frame = new UI::DSPFrame(canvas.get(), Point(0, 0), &instance.plugin(), String("Editor"),
                                 UI::Rect(0, 199, 0, 99), &owner);
  host.setFrame(frame);
  ASSERT_NE(host.getFrameView(), nullptr);
  Recorder* recorder = new Recorder(frame);
  // The host owns the frame and the frame's teardown takes the recorder along, so this test
  // deletes neither by hand.
  recorder->setDeleteWithParent(true);

  const unsigned ctrlShift = UI::Native::NativeCommand | UI::Native::NativeShift;
  struct Case {
    const char* what;
    unsigned eventModifiers;
    // What the platform reports while the click is delivered. It differs from the event in the
    // first and third cases, so only code that reads the event gets both right.
    unsigned platformNow;
    bool opens;
  };
  const Case cases[] = {
      {"Alt held in the event only", ctrlShift | UI::Native::NativeOption, 0u, true},
      {"Alt held in both", ctrlShift | UI::Native::NativeOption, 0x40u, true},
      {"Alt pressed after the click", ctrlShift, 0x40u, false},
      {"no Alt", ctrlShift, 0u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    owner.prompts = 0;
    recorder->events = 0;
    setModifiers(c.platformNow);
    UI::Native::NativeMouseEvent click;
    // The press is delivered through mouseDown(); the count of 2 is what makes it a double click.
    click.clickCount = 2;
    click.modifiers = c.eventModifiers;
    host.getFrameView()->mouseDown(click);
    EXPECT_EQ(owner.prompts, c.opens ? 1 : 0);
    // Every click goes to exactly one side: either the prompt opens or the recorder sees it.
    EXPECT_EQ(recorder->events, c.opens ? 0 : 1);
  }
  setModifiers(0);
  // Closed while the canvas, the plug-in and the owner are still alive, as the frame refers to all
  // three.
  host.close();
}

TEST_F(DSPFrameTest, TheMixinReachesTheContextOfItsDSPFrame) {
  ASSERT_NE(instance.core, nullptr);
  Recorder* widget = new Recorder(frame);
  // The counter is process-wide and other tests may have raised it, so only the difference from
  // this snapshot means anything.
  const size_t misses = UI::PluginWindow::missingFrameCount();
  EXPECT_EQ(widget->getDSPFrame(), frame);
  EXPECT_EQ(widget->getPlugin(), &instance.plugin());
  EXPECT_EQ(widget->getDSPSet(), &instance.plugin().GetDSPSet());
  EXPECT_EQ(widget->getConfigFile(), &instance.plugin().GetPreferences());
  EXPECT_FLOAT_EQ(widget->getSampleRate(), 44100.0f);
  EXPECT_EQ(widget->getChannelConfig(), 1);
  EXPECT_EQ(widget->getNumChannels(), 2);
  // None of the calls above missed, so the count has not moved.
  EXPECT_EQ(UI::PluginWindow::missingFrameCount(), misses);
  delete widget;
}

TEST(PluginWindowTest, OutsideADSPFrameEveryAnswerIsNoneAndCounted) {
  std::unique_ptr<UI::Canvas> canvas(new UI::Canvas("Plug-in Frame Test", 1, 1, "", "UI/Layout"));
  std::unique_ptr<UI::Frame> plain(new UI::Frame(canvas.get(), Point(0, 0), UI::Rect(0, 99, 0, 99)));
  // A plain frame that holds other data where a DSP frame keeps its context.
  std::unique_ptr<Recorder> widget(new Recorder(plain.get()));
  const size_t misses = UI::PluginWindow::missingFrameCount();
  EXPECT_EQ(widget->getDSPFrame(), nullptr);
  EXPECT_EQ(widget->getPlugin(), nullptr);
  EXPECT_EQ(widget->getDSPSet(), nullptr);
  EXPECT_EQ(widget->getConfigFile(), nullptr);
  EXPECT_EQ(widget->getSampleRate(), 0.0f);
  EXPECT_EQ(widget->getChannelConfig(), 0);
  EXPECT_EQ(widget->getNumChannels(), 0);
  // Six getters asked for a value and each counted one miss. The direct getDSPFrame() call does
  // not count, or this would be 7.
  EXPECT_EQ(UI::PluginWindow::missingFrameCount(), misses + 6);

  // A mixin without a window takes the same path: getDSPFrame() gives null, and the one
  // getPlugin() call brings the total to 7.
  const UI::PluginWindow windowless(nullptr);
  EXPECT_EQ(windowless.getDSPFrame(), nullptr);
  EXPECT_EQ(windowless.getPlugin(), nullptr);
  EXPECT_EQ(UI::PluginWindow::missingFrameCount(), misses + 7);
  widget.reset();
}

TEST(DSPFrameWithoutPluginTest, TheChannelCountFollowsTheLayout) {
  std::unique_ptr<UI::Canvas> canvas(new UI::Canvas("Plug-in Frame Test", 1, 1, "", "UI/Layout"));
  PluginTest::ProbeDSPSet set;
  struct Case {
    int32_t layout;
    int32_t channels;
  };
  // Layouts 1 and 2 both give two channels and layout 32 gives 24, so the count has to be derived
  // from the layout and cannot stand in for it.
  for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{2, 2}, Case{11, 3}, Case{32, 24}}) {
    SCOPED_TRACE(c.layout);
    UI::DSPFrame frame(canvas.get(), Point(0, 0), String("Editor"), UI::Rect(0, 99, 0, 99), &set, 96000.0f, c.layout,
                       nullptr);
    EXPECT_EQ(frame.plugin, nullptr);
    EXPECT_EQ(frame.dspSet, &set);
    EXPECT_EQ(frame.ownerWindow, nullptr);
    EXPECT_FLOAT_EQ(frame.sampleRate, 96000.0f);
    EXPECT_EQ(frame.channelLayout, c.layout);
    EXPECT_EQ(frame.channelCount, c.channels);
    // A set is present here, yet the lookup by element name still has nothing to give and answers
    // null.
    EXPECT_EQ(frame.GetElementFloatController(String("Probe"), String("Gain")), nullptr);
  }
}

TEST(DSPFrameWithoutPluginTest, TheGestureWithoutOwnerReachesTheWindows) {
  std::unique_ptr<UI::Canvas> canvas(new UI::Canvas("Plug-in Frame Test", 1, 1, "", "UI/Layout"));
  canvas->setKeyWindowTracking(false);
  UI::DSPFrame frame(canvas.get(), Point(0, 0), String("Editor"), UI::Rect(0, 199, 0, 99), nullptr, 44100.0f, 1,
                     nullptr);
  UI::Native::NativeView view{nullptr};
  frame.attachNativeView(&view, nullptr);
  Recorder* recorder = new Recorder(&frame);
  // Option is set both in the platform and in the event, so every condition of the gesture holds
  // and only the missing owner keeps the prompt shut.
  setModifiers(0x40);
  frame.handleMouseEvent(UI::MouseLeftDoubleClick, Point(0, 0),
                         UI::EventFlagCommand | UI::EventFlagShift | UI::Native::kMouseFlagOption, 0);
  setModifiers(0);
  EXPECT_EQ(recorder->events, 1);
  // This frame was given no DSP set, so the element lookup ends at its first check.
  EXPECT_EQ(frame.GetElementBoolController(String("Probe"), String("Active")), nullptr);
  delete recorder;
  // The view is declared after the frame and so is destroyed before it; detaching keeps the frame
  // from holding a view that is gone.
  frame.attachNativeView(nullptr, nullptr);
}

}  // namespace
