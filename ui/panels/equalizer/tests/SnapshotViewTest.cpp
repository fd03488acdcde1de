#include "ui/panels/equalizer/SnapshotView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/core/KeyCodes.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/product/TavroSliderGroup.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using eq_panel_test::FakeProductSet;

const char* const kButtons[] = {"Your Audio Record Button", "Reference Record Button", "Your Audio Stop Button",
                                "Reference Stop Button",    "Your Audio Clear Button", "Reference Clear Button",
                                "Pink Noise Button",        "6dB Guide Button",        "Reference Button"};

struct Receiver : Trackable {};

class SnapshotViewTest : public widget_test::WidgetFixture {
 protected:
  SnapshotViewTest() : product(canvas.get()) {}
  ~SnapshotViewTest() override { delete view; }

  Controller::MatchingEQController& matching() { return *product.matching(); }

  UI::TavroSnapshotView* makeView(bool withController = true) {
    auto* v = new UI::TavroSnapshotView(frame, root, String("SnapshotView"),
                                        withController ? product.matching() : nullptr,
                                        withController ? product.spectrumMeter() : nullptr);
    // The layout places the windows; here every button gets a box of its own.
    v->setBounds(0, 0, 400, 300);
    int x = 0;
    for (const char* name : kButtons) {
      v->findChild(String(name))->setBounds(x, 0, 40, 20);
      x += 44;
    }
    return v;
  }
  void make() { view = makeView(); }

  UI::TavroPushButton* button(const char* name) {
    return dynamic_cast<UI::TavroPushButton*>(view->findChild(String(name)));
  }
  UI::Window* window(const char* name) { return view->findChild(String(name)); }
  bool shown(const char* name) { return window(name)->isVisible(); }
  bool enabled(const char* name) { return window(name)->isEnabled(); }
  bool down(const char* name) { return button(name)->isPressed(); }
  void press(const char* name) { button(name)->click(); }
  // "Snapshot Guide %1 Enabled" and "Snapshot %1 Enabled" of the "Spectrum" group.
  Controller::BoolParam* guide(unsigned g) {
    return product.element("Spectrum")->GetBoolController(String("Snapshot Guide %1 Enabled").Arg(g));
  }
  Controller::BoolParam* snapshot(unsigned s) {
    return product.element("Spectrum")->GetBoolController(String("Snapshot %1 Enabled").Arg(s));
  }

  FakeProductSet product;
  UI::TavroSnapshotView* view = nullptr;
};

// Right after construction: the named windows are there for the layout,
// both stop buttons hidden, the target buttons sticky with "Reference
// Button" down, no live spectrum, the scales set, nothing marked dirty.
TEST_F(SnapshotViewTest, StartsWithTheReferenceAsTargetAndNoCapture) {
  make();
  for (const char* name : kButtons) ASSERT_TRUE(button(name)) << name;
  EXPECT_TRUE(dynamic_cast<UI::TavroSliderGroup*>(window("Smoothing Slider")));
  EXPECT_TRUE(dynamic_cast<UI::TavroSliderGroup*>(window("Amount Slider")));
  for (const char* name : {"Reference Capture Text", "Target Capture Text"}) {
    ASSERT_TRUE(dynamic_cast<UI::Bitmap*>(window(name))) << name;
    EXPECT_EQ(UI::Window::LayoutFactoryMade, window(name)->getDynamicLayout());
  }
  EXPECT_EQ(UI::Window::LayoutFactoryMade, view->getDynamicLayout());
  EXPECT_FALSE(shown("Your Audio Stop Button"));
  EXPECT_FALSE(shown("Reference Stop Button"));
  EXPECT_TRUE(shown("Your Audio Record Button"));
  for (const char* name : {"Pink Noise Button", "6dB Guide Button", "Reference Button"})
    EXPECT_EQ(UI::Button::MODE_STICKY, button(name)->getMode()) << name;
  EXPECT_TRUE(down("Reference Button"));
  EXPECT_FALSE(down("Pink Noise Button"));
  EXPECT_FALSE(down("6dB Guide Button"));
  for (UI::SnapshotSpectrum* s : {view->getTargetSpectrum(), view->getSourceSpectrum()}) {
    EXPECT_FALSE(s->metersEnabled);
    EXPECT_FALSE(s->getSecondarySpectrum()->metersEnabled);
    EXPECT_TRUE(s->fillSnapshots);
    EXPECT_EQ(matching().captureFlags[1], s->captureFlags[1]);
  }
  EXPECT_EQ(window("Target Spectrum"), view->getTargetSpectrum());
  EXPECT_EQ(window("Source Spectrum"), view->getSourceSpectrum());
  EXPECT_EQ(value_range<float>(20.0f, 20000.0f), view->getFreqScale()->getRange());
  EXPECT_EQ(UI::FreqScaleType::Log, view->getFreqScale()->scaleType);
  EXPECT_EQ(1u, view->getFreqScale()->laneCount);
  EXPECT_EQ(value_range<float>(-120.0f, 0.0f), view->getMagScale()->getRange());
  EXPECT_EQ(0, product.dirtyFlagWrites());
}

// A source capture: record, then stop. The windows follow the button, then
// the controller's answer; each button marks the session once, after the
// controller has acted.
TEST_F(SnapshotViewTest, SourceCaptureFollowsTheButtonsAndTheController) {
  make();
  Receiver probe;
  std::vector<bool> capturingAtDirty;
  canvas->getCommandManager()->connectCommand(String(FakeProductSet::kDirtyFlagCommand), String(""), &probe, [&]() {
    capturingAtDirty.push_back(matching().captureFlags[0]->get());
    return true;
  });
  DSP::Meter::Snapshot::SnapshotCurve curve;
  curve.frequencies = {30.0f, 300.0f, 3000.0f};
  curve.magnitudes = {-40.0f, -30.0f, -50.0f};
  product.snapshotMeter()->SetSnapshot(0, curve);

  press("Your Audio Record Button");
  EXPECT_FALSE(shown("Your Audio Record Button"));
  EXPECT_TRUE(shown("Your Audio Stop Button"));
  EXPECT_FALSE(shown("Target Capture Text"));
  EXPECT_TRUE(view->getSourceSpectrum()->metersEnabled);
  EXPECT_FALSE(view->getTargetSpectrum()->metersEnabled);
  EXPECT_FALSE(enabled("Your Audio Clear Button"));
  EXPECT_TRUE(enabled("Reference Clear Button"));
  EXPECT_TRUE(matching().captureFlags[0]->get());
  EXPECT_EQ(1, product.dirtyFlagWrites());

  press("Your Audio Stop Button");
  EXPECT_FALSE(matching().captureFlags[0]->get());
  EXPECT_TRUE(shown("Your Audio Record Button"));
  EXPECT_FALSE(shown("Your Audio Stop Button"));
  EXPECT_FALSE(shown("Target Capture Text"));
  EXPECT_FALSE(view->getSourceSpectrum()->metersEnabled);
  EXPECT_TRUE(enabled("Your Audio Clear Button"));
  // The stop stored the capture over the earlier curve, and the source
  // spectrum shows what was stored.
  const DSP::Meter::Snapshot::SnapshotCurve stored = product.snapshotMeter()->GetSnapshot(0);
  EXPECT_NE(curve.frequencies, stored.frequencies);
  EXPECT_EQ(stored.frequencies, view->getSourceSpectrum()->snapshotFreqs[0]);
  EXPECT_EQ(stored.magnitudes, view->getSourceSpectrum()->snapshotMags[0]);
  EXPECT_TRUE(view->getTargetSpectrum()->snapshotFreqs[1].empty());
  EXPECT_FALSE(matching().isSourceEmpty());
  EXPECT_EQ(2, product.dirtyFlagWrites());

  press("Your Audio Clear Button");
  EXPECT_TRUE(matching().isSourceEmpty());
  EXPECT_TRUE(shown("Target Capture Text"));
  EXPECT_EQ(3, product.dirtyFlagWrites());
  EXPECT_EQ((std::vector<bool>{true, false, false}), capturingAtDirty);
}

// During a reference capture the guide buttons and the reference clear
// button are disabled until the controller reports the new target.
TEST_F(SnapshotViewTest, ReferenceCaptureDisablesTheGuidesUntilTheTargetArrives) {
  make();
  press("Reference Record Button");
  EXPECT_FALSE(shown("Reference Record Button"));
  EXPECT_TRUE(shown("Reference Stop Button"));
  EXPECT_FALSE(shown("Reference Capture Text"));
  EXPECT_TRUE(view->getTargetSpectrum()->metersEnabled);
  for (const char* name : {"Pink Noise Button", "6dB Guide Button", "Reference Clear Button"})
    EXPECT_FALSE(enabled(name)) << name;
  EXPECT_TRUE(matching().captureFlags[1]->get());
  // Something else announcing the source changes nothing on the target side.
  matching().snapshotUpdated(0u);
  EXPECT_FALSE(enabled("Pink Noise Button"));

  press("Reference Stop Button");
  for (const char* name : {"Pink Noise Button", "6dB Guide Button", "Reference Clear Button"})
    EXPECT_TRUE(enabled(name)) << name;
  EXPECT_TRUE(shown("Reference Record Button"));
  EXPECT_FALSE(shown("Reference Stop Button"));
  EXPECT_FALSE(view->getTargetSpectrum()->metersEnabled);
  EXPECT_FALSE(matching().isTargetEmpty());
  EXPECT_EQ(2, product.dirtyFlagWrites());
  // Indices beyond the two snapshots are ignored.
  matching().snapshotUpdated(4u);
  matching().snapshotCleared(4u);
  EXPECT_FALSE(shown("Reference Capture Text"));
}

// The target buttons, one press after another: which button is down, the
// guide switches, whether the reference can be captured, the reference hint,
// and the dirty marks. A press on a button that is down does nothing, an
// Option-click only clicks, and the activation key selects as a press does,
// so a button put down from the keyboard never leaves two buttons down.
TEST_F(SnapshotViewTest, TargetButtonsChooseTheTarget) {
  make();
  snapshot(1)->setInOneGesture(true);  // a reference exists, so its hint stays hidden
  view->updateTargetButtons(matching().isAnyGuideEnabled(), matching().isPinkNoiseGuideEnabled() ? 1 : 0);
  enum How { Mouse, Option, Key };
  struct Step {
    const char* press;
    How how;
    const char* down;  // "6", "p" or "r"
    bool g0, g1;
    bool referenceCapture;
    int dirty;
  };
  const Step steps[] = {
      {"Reference Button", Mouse, "r", false, false, true, 0},  // already down: nothing
      {"Pink Noise Button", Mouse, "p", false, true, false, 1},
      {"6dB Guide Button", Mouse, "6", true, false, false, 2},
      {"6dB Guide Button", Mouse, "6", true, false, false, 2},
      {"Pink Noise Button", Option, "6", true, false, false, 2},  // a click, no target
      {"Reference Button", Mouse, "r", false, false, true, 3},
      {"6dB Guide Button", Mouse, "6", true, false, false, 4},
      {"Reference Button", Mouse, "r", false, false, true, 5},
      {"Pink Noise Button", Key, "p", false, true, false, 6},
      {"Pink Noise Button", Key, "p", false, true, false, 6},  // already down: nothing
      {"6dB Guide Button", Mouse, "6", true, false, false, 7},
      {"Reference Button", Key, "r", false, false, true, 8},
      {"Pink Noise Button", Mouse, "p", false, true, false, 9},
  };
  int step = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(step++) + " " + s.press);
    if (s.how == Key) {
      button(s.press)->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false);
      button(s.press)->onKeyUp(UI::KEY_NUMPAD_ENTER, 0);
    } else {
      setModifierKeys(s.how == Option ? 0x40 : 0);
      press(s.press);
      setModifierKeys(0);
    }
    const std::string d = s.down;
    EXPECT_EQ(d == "6", down("6dB Guide Button"));
    EXPECT_EQ(d == "p", down("Pink Noise Button"));
    EXPECT_EQ(d == "r", down("Reference Button"));
    EXPECT_EQ(s.g0, guide(0)->get());
    EXPECT_EQ(s.g1, guide(1)->get());
    for (const char* name : {"Reference Record Button", "Reference Stop Button", "Reference Clear Button"})
      EXPECT_EQ(s.referenceCapture, enabled(name)) << name;
    EXPECT_FALSE(shown("Reference Capture Text"));
    EXPECT_EQ(s.dirty, product.dirtyFlagWrites());
  }
  // The guide curves went to their slots of the target spectrum.
  EXPECT_EQ(product.snapshotMeter()->GetGuide(0).frequencies, view->getTargetSpectrum()->guideFreqs[0]);
  EXPECT_EQ(product.snapshotMeter()->GetGuide(1).magnitudes, view->getTargetSpectrum()->guideMags[1]);

  // Without a reference snapshot, going back to the reference shows its hint.
  press("Pink Noise Button");
  snapshot(1)->setInOneGesture(false);
  press("Reference Button");
  EXPECT_TRUE(shown("Reference Capture Text"));
}

// A guide switched elsewhere (a preset, undo) reaches the controller and,
// through its answer, the buttons; the source hint follows the source.
TEST_F(SnapshotViewTest, GuideSwitchedElsewhereReachesTheControllerAndTheButtons) {
  make();
  std::vector<std::pair<unsigned, bool>> changes;
  matching().guideChanged.connect([&](unsigned g, bool on) { changes.push_back({g, on}); });
  guide(1)->setInOneGesture(true);
  EXPECT_TRUE(down("Pink Noise Button"));
  EXPECT_FALSE(down("Reference Button"));
  EXPECT_FALSE(enabled("Reference Record Button"));
  EXPECT_TRUE(shown("Target Capture Text"));
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(std::make_pair(1u, true), changes.back());

  guide(0)->setInOneGesture(true);
  EXPECT_TRUE(down("6dB Guide Button"));
  EXPECT_FALSE(down("Pink Noise Button"));
  EXPECT_FALSE(guide(1)->get());

  changes.clear();
  guide(0)->setInOneGesture(false);
  EXPECT_TRUE(down("Reference Button"));
  EXPECT_TRUE(enabled("Reference Record Button"));
  EXPECT_TRUE(shown("Reference Capture Text"));
  EXPECT_EQ((std::vector<std::pair<unsigned, bool>>{{0u, false}}), changes);
  EXPECT_EQ(0, product.dirtyFlagWrites());
}

size_t slots(Controller::BoolParam* p) { return p->valueChanged.getSignal().num_slots(); }

// Views come and go with each editor opening: none leaves a connection
// behind, so a guide change later sends what it sends with one view.
TEST_F(SnapshotViewTest, ViewsLeaveNoConnectionsBehind) {
  Controller::MatchingEQController& c = matching();
  int sends = 0;
  c.addMatchingReceiver([&](const std::vector<float>&, const std::vector<float>&, const std::vector<float>&,
                            const std::vector<float>&) { ++sends; });
  auto counts = [&]() {
    return std::vector<size_t>{slots(guide(0)),
                               slots(guide(1)),
                               slots(snapshot(0)),
                               slots(c.captureFlags[0].get()),
                               c.snapshotUpdated.getSignal().num_slots(),
                               c.snapshotCleared.getSignal().num_slots(),
                               c.guideChanged.getSignal().num_slots(),
                               c.aboutToBeDestroyed.getSignal().num_slots()};
  };
  const std::vector<size_t> before = counts();
  auto toggle = [&]() {
    sends = 0;
    guide(1)->setInOneGesture(true);
    guide(1)->setInOneGesture(false);
    return sends;
  };
  make();
  const int withOne = toggle();
  EXPECT_GT(withOne, 0);
  delete view;
  view = nullptr;
  EXPECT_EQ(before, counts());
  for (int i = 0; i < 10; ++i) delete makeView();
  EXPECT_EQ(before, counts());
  make();
  EXPECT_EQ(withOne, toggle());
}

// A controller that goes first is forgotten: the view's buttons and the
// guide switches no longer reach it, and the view is destroyed cleanly.
TEST_F(SnapshotViewTest, ControllerThatGoesFirstIsForgotten) {
  make();
  ASSERT_EQ(product.matching(), view->getController());
  product.set().matchingEQController.reset();
  EXPECT_EQ(nullptr, view->getController());
  guide(1)->setInOneGesture(true);
  for (const char* name : kButtons) press(name);
  view->updateTargetButtons(true, 0);
  view->onSnapshotUpdated(0);
  view->onGuideChanged(1, true);
  EXPECT_EQ(0, product.dirtyFlagWrites());
  delete view;
  view = nullptr;
}

// Without a matching controller the view still builds its windows.
TEST_F(SnapshotViewTest, BuildsWithoutAController) {
  view = makeView(false);
  for (const char* name : kButtons) EXPECT_TRUE(button(name)) << name;
  for (const char* name : kButtons) press(name);
  EXPECT_TRUE(shown("Your Audio Record Button"));
  EXPECT_FALSE(guide(1)->get());
  EXPECT_EQ(0, product.dirtyFlagWrites());
}

}  // namespace
