/*
 * Drives a complete Dynamic EQ panel over a fake product set and checks both directions: what the
 * panel shows after a parameter changes, and which parameters change after a click, a zoom or a
 * reset. The fixture owns the set and the panel, and its helpers reach parameters either by key
 * path or by name on the module, and windows by their layout names. Values that matter at
 * construction must be set after the set is made and before the panel is, so some tests do these
 * steps by hand instead of calling build. Band indices count from 0, while the names in key paths,
 * undo steps and windows count from 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "controller/KeyValueCoding.h"
#include "dsp/modules/DynEqController.h"
#include "ui/panels/equalizer/DynamicEQPanel.h"
#include "ui/panels/equalizer/DynamicMidSideLabel.h"
#include "ui/panels/equalizer/tests/DynamicEQPanelTestSupport.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/curves/DynamicEQTransferCurve.h"
#include "ui/views/curves/EQCurve.h"
#include "ui/views/curves/ThresholdGroup.h"
#include "ui/views/meters/ThresholdMeter.h"
#include "ui/widgets/saffron/SaffronFreqRuler.h"
#include "ui/widgets/saffron/SaffronMagRuler.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"

namespace {

using eq_panel_test::FakeProductOptions;
using eq_panel_test::FakeProductSet;
using BandIndexParam = UI::Panel::DynamicEQ::BandIndexParam;

// Gives a test a Trackable to name as the receiver of its signal connections. The connected
// lambdas capture the test's locals by reference, so the receiver is a local of the same test.
struct Receiver : Trackable {};

class DynamicEQPanel : public dyneq_test::PanelCanvas {
 protected:
  // The panel subscribes to the set's spectrum meter and drops its claims when it is deleted, so
  // the set must still exist at that point.
  ~DynamicEQPanel() override {
    delete panel;
    panel = nullptr;
    product.reset();
  }

  // Stops before the layout, so that a test can still set parameters or look at the panel without
  // its layout windows.
  void build(FakeProductOptions options = FakeProductOptions()) {
    product.reset(new FakeProductSet(canvas.get(), std::move(options)));
    makePanel(&product->set());
  }
  // A failed load ends this helper but not the test that called it, because a fatal assertion
  // returns just from the function it stands in.
  void buildAndLoad(FakeProductOptions options = FakeProductOptions()) {
    build(std::move(options));
    ASSERT_TRUE(loadLayout(dyneq_test::shippedLayout()));
  }

  // T is the interface the value is published under, such as Controller::EnumParam, and the path
  // is resolved from the root window.
  template <typename T>
  T* path(const char* keyPath) {
    return UI::Panel::resolveKeyPath<T>(root, String(keyPath));
  }
  // Holds a band from 0 to 5 or no valid value at all; index 2 belongs to the streams and undo
  // steps named band 3.
  BandIndexParam* bandIndex() { return path<BandIndexParam>("controller.dyneq.current_band.index"); }
  // 0 stands for the main channel and 1 for the aux channel, whichever pair the processing mode
  // makes of them.
  Controller::EnumParam* shown() {
    return path<Controller::EnumParam>("controller.DynamicEQ-AuxSelection.ui_selected_mode");
  }
  // Reaches the module's own parameter by name, past the key paths, as a preset or an undo would
  // change it under the panel.
  Controller::EnumParam* moduleEnum(const char* name) {
    return product->element("Dynamic EQ")->GetEnumController(String(name));
  }
  Controller::FloatParam* moduleFloat(const String& name) {
    return product->element("Dynamic EQ")->GetFloatController(name);
  }
  // Looks under the panel, or under the named group when a parent is given. A missing group gives
  // null, just as a missing child does.
  UI::Window* child(const char* name, const char* parent = nullptr) {
    UI::Window* p = parent ? panel->findChild(String(parent)) : panel;
    return p ? p->findChild(String(name)) : nullptr;
  }
  // A window without the property gives "?" and a missing window gives "(none)", so a failure
  // message tells the two apart.
  std::string undoPrefix(UI::Window* w) {
    return w ? w->getProperty<String>("UndoPrefix").value_or(String("?")).StdString() : std::string("(none)");
  }
  UI::ThresholdMeter* thresholdMeter() {
    return dynamic_cast<UI::ThresholdMeter*>(child("Threshold Slider Meter", "Threshold Slider"));
  }
  // Keeps the order of the children and skips those that are not radio buttons, such as the
  // labels. Callers rely on that order when they take the first entry for Peaking.
  std::vector<UI::SaffronProperRadioButton*> shapeButtons() {
    std::vector<UI::SaffronProperRadioButton*> buttons;
    for (UI::Window* w : child("Filter Shape")->getChildren())
      if (auto* b = dynamic_cast<UI::SaffronProperRadioButton*>(w)) buttons.push_back(b);
    return buttons;
  }

  std::unique_ptr<FakeProductSet> product;
};

// Construction makes the windows only code makes, under their names, and
// binds everything the complete set offers: nothing is logged as missing.
TEST_F(DynamicEQPanel, ConstructionMakesTheCodeWindowsAndBindsTheCurrentBand) {
  // Done by hand instead of through build, because the index must already be invalid when the
  // panel's constructor reads it.
  product.reset(new FakeProductSet(canvas.get()));
  bandIndex()->set(checked_value<unsigned int>());
  makePanel(&product->set());
  EXPECT_EQ(panel->getCurrentBand(), 0u) << "an invalid index at construction means band 1";
  EXPECT_EQ(panel->getName().StdString(), "Panel DynamicEQ");

  struct Named {
    const char* name;
    UI::Window* expected;
  };
  const Named named[] = {{"EQ Curve", panel->getCurve()},
                         {"EQ Spectrum", panel->getSpectrum()},
                         {"Freq Ruler", panel->getFreqRuler()},
                         {"Magnitude Ruler", panel->getMagnitudeRuler()},
                         {"Spectrum Magnitude Ruler", panel->getSpectrumMagnitudeRuler()},
                         {"Dynamic EQ Spectrum Mid Side Label", panel->getMidSideLabel()},
                         {"Inactive Overlay", panel->inactiveOverlay},
                         {"Solo OnOffButton", panel->soloButton}};
  // Finding the very same window by name shows that it is a child of the panel, that it has the
  // right name and that no other window is found first.
  for (const Named& n : named) {
    EXPECT_NE(n.expected, nullptr) << n.name;
    EXPECT_EQ(child(n.name), n.expected) << n.name;
  }
  EXPECT_FALSE(panel->soloButton->isVisible());
  EXPECT_EQ(panel->getSpectrum()->getMeter(), product->spectrumMeter());
  EXPECT_GE(product->spectrumMeter()->GetSubscriberCount(0), 1);
  EXPECT_TRUE(product->spectrumMeter()->isEnabled());
  EXPECT_EQ(panel->getCurve()->getOptionsMenuText().StdString(), "Dynamic EQ Options");
  EXPECT_EQ(undoPrefix(panel->getCurve()), "DYN EQ");
  EXPECT_EQ(panel->getCurve()->getBandCount(), 6u);
  EXPECT_EQ(panel->getCurve()->targetLineThickness, 1) << "guide lines through the selected node";
  EXPECT_EQ(panel->getFreqScale()->scaleType, UI::FreqScaleType::ExtendedLog);
  EXPECT_EQ(panel->getCurveMagScale()->getRange(), value_range<float>(-9.0f, 5.4f));
  EXPECT_EQ(panel->getPhaseScale()->getName().StdString(), "EQ Curve Phase Scale");
  EXPECT_EQ(panel->getDelayScale()->getName().StdString(), "EQ Curve Delay Scale");
  // The streamed text is evaluated just when the comparison fails, and then the list has at least
  // one entry, so front() is not called on an empty list.
  EXPECT_EQ(UI::Panel::bindingFailureCount(), 0u) << UI::Panel::bindingFailures().front().StdString();

  // This is the panel's own loading from the resources; the other tests pass the layout text to
  // the fixture's loadLayout.
  ASSERT_TRUE(panel->loadLayout()) << "the layout file of the product's resources";
  EXPECT_EQ(UI::Panel::bindingFailureCount(), 0u) << UI::Panel::bindingFailures().front().StdString();
  EXPECT_TRUE(child("Band Enable View") && child("Transfer Curve") &&
              child("Threshold Slider Meter", "Threshold Slider"));
  EXPECT_EQ(undoPrefix(panel), "DYN EQ");
  EXPECT_FLOAT_EQ(panel->getAudioCanvas()->getSampleRate(), 44100.0f) << "the dynamic EQ element's rate";
  panel->onSampleRateChanged(96000.0f);
  EXPECT_FLOAT_EQ(panel->getAudioCanvas()->getSampleRate(), 96000.0f);
  // Deleted here rather than in the destructor, so that the meter's subscriber count can be read
  // afterwards.
  delete panel;
  panel = nullptr;
  EXPECT_EQ(product->spectrumMeter()->GetSubscriberCount(0), 0) << "the panel's claims end with it";
}

// The rulers sit around the curve as the layout places it, the spectrum
// takes the curve's rectangle, and the label stays at the curve's top right
// through every mode and channel change.
TEST_F(DynamicEQPanel, LayoutPlacesTheRulersSpectrumAndLabelAroundTheCurve) {
  product.reset(new FakeProductSet(canvas.get()));
  // Both enums are set before the panel exists, so the first check on the label covers its opening
  // state and not its reaction to a change.
  moduleEnum("Processing Mode")->set(1u);
  moduleEnum("Mid/Side Selection")->set(1u);
  makePanel(&product->set());
  EXPECT_FALSE(panel->getMidSideLabel()->isFirstChannelSelected()) << "Mid/Side Selection 1 shows Side";
  shown()->set(1u);
  ASSERT_TRUE(loadLayout(dyneq_test::shippedLayout()));
  EXPECT_FALSE(panel->getMidSideLabel()->isFirstChannelSelected()) << "the view shows the aux channel";
  const UI::Rect curve = panel->getCurve()->getRect();
  EXPECT_EQ(panel->getSpectrum()->getRect(), curve);
  const UI::Rect spectrumRuler = panel->getSpectrumMagnitudeRuler()->getRect();
  EXPECT_EQ(spectrumRuler.left, curve.left - 2);
  EXPECT_EQ(spectrumRuler.top, curve.top);
  EXPECT_EQ(spectrumRuler.bottom, curve.bottom);
  const UI::Rect magnitude = panel->getMagnitudeRuler()->getRect();
  // The ruler's last pixel is one short of the curve's: with curve.right at 409 and a width of 30,
  // it covers 379 to 408.
  EXPECT_EQ(magnitude.left, curve.right - panel->getMagnitudeRuler()->getWidth());
  EXPECT_EQ(magnitude.bottom, curve.bottom);
  const UI::Rect freq = panel->getFreqRuler()->getRect();
  EXPECT_EQ(freq.left, curve.left);
  EXPECT_EQ(freq.right, curve.right);
  EXPECT_EQ(freq.top, 0);
  // A rectangle includes its right and bottom edges, hence the added 1: from 10 to 409 there are
  // 400 pixels.
  EXPECT_EQ(panel->getFreqScale()->getLength(), curve.right - curve.left + 1);
  UI::ThresholdMeter* meter = thresholdMeter();
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(meter->getProperty<unsigned int>("Meter Background Color").value_or(0u), 0x1EFFFFFFu);
  EXPECT_EQ(meter->getProperty<unsigned int>("Boost Color").value_or(0u), 0xFF91CEFAu);
  EXPECT_EQ(meter->getProperty<unsigned int>("Reduction Color").value_or(0u), 0xFFF34040u);
  // The fallback is true, so a slider on which the layout did not set the property fails here as
  // well.
  for (const char* slider : {"Threshold Slider Left Slider", "Threshold Slider Right Slider"})
    EXPECT_FALSE(child(slider, "Threshold Slider")->getProperty<bool>("Ticks Visible").value_or(true)) << slider;
  EXPECT_EQ(panel->getCurveMagScale()->getLength(), curve.bottom - curve.top + 1);

  UI::DynamicMidSideLabel* label = panel->getMidSideLabel();
  auto* view = dynamic_cast<UI::ProcessingModeView*>(child("Processing Mode View"));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(label->getProcessingMode(), 1u);
  // This system's own placement: at the curve's top right, left of the gain
  // ruler; over the ruler, the label hid its top number.
  const auto expectPlaced = [&](const char* step) {
    // A collapsed label could meet the position checks below without being readable, so its width
    // is checked first.
    EXPECT_GT(label->getWidth(), 1) << step;
    ASSERT_GT(magnitude.width(), 1) << step;
    EXPECT_EQ(magnitude.right, curve.right - 1) << step;
    // With the ruler starting at 379, the label ends at 373 and five free pixels lie between them.
    EXPECT_EQ(label->getRect().right, magnitude.left - 6) << step;
    EXPECT_TRUE(UI::Rect::intersect(label->getRect(), magnitude).isEmpty()) << step;
    EXPECT_EQ(label->getRect().top, curve.top + 6) << step;
  };
  expectPlaced("after the layout");
  // The label comes directly after the ruler among the panel's children.
  EXPECT_EQ(label->getIndexInParent(), panel->getMagnitudeRuler()->getIndexInParent() + 1);
  // The view's signals are called directly, as its buttons would, so no module parameter is
  // written by this test from here on.
  view->modeChanged(2u);
  EXPECT_EQ(label->getProcessingMode(), 2u);
  view->mainControlSelected();
  EXPECT_TRUE(label->isFirstChannelSelected());
  expectPlaced("left");
  view->auxControlSelected();
  EXPECT_FALSE(label->isFirstChannelSelected());
  expectPlaced("right");
  view->modeChanged(0u);
  // Stereo has no second channel to name, so the label is hidden and its place is not checked.
  EXPECT_FALSE(label->isVisible());
}

// The spectrum shows the channel the panel edits: mid or side, left or
// right; in stereo always channel 0. The processing mode alone moves nothing.
TEST_F(DynamicEQPanel, SpectrumFollowsTheShownChannelInEachMode) {
  product.reset(new FakeProductSet(canvas.get()));
  // Mode and channel are set before construction, so channel 3 must come from the panel's first
  // binding and not from a change handler.
  moduleEnum("Processing Mode")->set(2u);
  shown()->set(1u);
  makePanel(&product->set());
  EXPECT_EQ(panel->getSpectrum()->getChannel(), 3u) << "opened with the right channel shown";
  shown()->set(0u);
  EXPECT_EQ(panel->getSpectrum()->getChannel(), 2u);
  struct Case {
    unsigned mode, shownChannel, spectrumChannel;
  };
  // Mode 0 gives channel 0, mode 1 gives 0 or 1, and mode 2 gives 2 or 3. Each row flips the shown
  // channel of the row before it, because the spectrum's channel is worked out on that change; a
  // row that kept the channel would still see the old mode's result.
  const Case cases[] = {{1, 1, 1}, {1, 0, 0}, {2, 1, 3}, {2, 0, 2}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}};
  for (const Case& c : cases) {
    moduleEnum("Processing Mode")->set(c.mode);
    shown()->set(c.shownChannel);
    EXPECT_EQ(panel->getSpectrum()->getChannel(), c.spectrumChannel) << c.mode << "/" << c.shownChannel;
  }
  // The last row left the spectrum on channel 1. Mode 2 with the aux channel shown would mean 3,
  // but without a channel change it stays at 1.
  moduleEnum("Processing Mode")->set(2u);
  EXPECT_EQ(panel->getSpectrum()->getChannel(), 1u);
  EXPECT_GE(product->spectrumMeter()->GetSubscriberCount(1), 1);
}

// A node click makes its band current once: the curve's own handler is
// blocked while it writes, the band handler selects the same node, and an
// empty selection keeps the band.
TEST_F(DynamicEQPanel, ClickingABandNodeMakesItTheCurrentBandOnce) {
  build();
  // The nodes are spread from 60 Hz to 12960 Hz, with band 3 at 1620 Hz, so that a click at one
  // node's position does not meet another.
  for (unsigned b = 1; b <= 6; ++b) moduleFloat(String("Band %1 Frequency").Arg(b))->set(60.0f * float(b * b * b));
  ASSERT_TRUE(loadLayout(dyneq_test::shippedLayout()));
  UI::EQCurve* curve = panel->getCurve();
  curve->syncPointsWithBands();
  int changes = 0;
  Receiver counter;
  // Connected after the layout and the sync, so the count covers the click alone.
  bandIndex()->valueChanged.connect(&counter, [&](const checked_value<unsigned int>&) { ++changes; });
  const checked_value<unsigned int> point = curve->findPointIndexForBand(2);
  ASSERT_TRUE(point.valid());
  const UI::Point at = curve->getPoint(point.get())->position;
  // Press and release at the same point select the node without dragging it. The capture is
  // cleared by hand so that it does not carry over to the next click.
  curve->onMouseLeftPress(at, 0);
  curve->onMouseLeftRelease(at, 0);
  frame->clearMouseCapture();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(bandIndex()->get(), checked_value<unsigned int>(2u));
  EXPECT_EQ(panel->getCurrentBand(), 2u);
  // The selection is a point index, not a band index, so bands are translated through
  // findPointIndexForBand before the two are compared.
  EXPECT_EQ(curve->getSelection(), point);

  bandIndex()->set(checked_value<unsigned int>(4u));
  EXPECT_EQ(curve->getSelection(), curve->findPointIndexForBand(4));
  // An invalid index clears the curve's selection; the panel's own band is not touched by this
  // check.
  bandIndex()->set(checked_value<unsigned int>());
  EXPECT_FALSE(curve->getSelection().valid());
  // Band 5 is made current again and the counter is cleared, so that a write caused by the click
  // on the empty spot would show.
  bandIndex()->set(checked_value<unsigned int>(4u));
  changes = 0;
  // Three pixels in from the top right corner, away from the nodes.
  const UI::Point empty(curve->getWidth() - 3, 3);
  curve->onMouseLeftPress(empty, 0);
  curve->onMouseLeftRelease(empty, 0);
  frame->clearMouseCapture();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(panel->getCurrentBand(), 4u);
}

// The band controls name their meter streams, undo steps and colour after
// the current band and the shown channel; the meter subscribes to the very
// delegates the controller publishes under those names.
TEST_F(DynamicEQPanel, BandControlsFollowTheBandAndTheShownChannel) {
  buildAndLoad();
  bandIndex()->set(checked_value<unsigned int>(2u));
  struct Case {
    unsigned shownChannel;
    const char* prefix;
    const char* channel;
  };
  // The main channel adds nothing to the undo names, while the aux channel adds " S/R" between the
  // panel's name and the band.
  const Case cases[] = {{0, "controller.dyneq.meters.main.band3", ""},
                        {1, "controller.dyneq.meters.aux.band3", " S/R"}};
  for (const Case& c : cases) {
    shown()->set(c.shownChannel);
    const std::string prefix = c.prefix, s = c.channel;
    UI::ThresholdMeter* meter = thresholdMeter();
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->getProperty<String>("Gain Reduction Result Delegate").value_or(String()).StdString(),
              prefix + ".applied_gain");
    EXPECT_EQ(meter->getProperty<String>("Readout Result Delegate").value_or(String()).StdString(),
              prefix + ".applied_gain_peak_hold");
    EXPECT_EQ(meter->getProperty<String>("Level Result Delegate").value_or(String()).StdString(),
              prefix + ".detected_level");
    using Stream = UI::ThresholdMeter::ValueStream;
    // Compares pointers: the meter must hold the same stream object that the key path resolves to,
    // not another one with equal values.
    EXPECT_EQ(meter->getNamedDelegate(String("Gain Reduction")), path<Stream>((prefix + ".applied_gain").c_str()));
    EXPECT_EQ(meter->getNamedDelegate(String("Level")), path<Stream>((prefix + ".detected_level").c_str()));
    EXPECT_NE(meter->getNamedDelegate(String("Readout")), nullptr);
    // Each stream in its own entry, followed once: a batch is handled once.
    EXPECT_EQ(meter->getDelegates(),
              (std::vector<Stream*>{meter->getNamedDelegate(String("Level")),
                                    meter->getNamedDelegate(String("Gain Reduction")),
                                    meter->getNamedDelegate(String("Readout"))}));
    // On the second pass this also shows that the three streams of the main channel were let go;
    // otherwise the count would be 6.
    EXPECT_EQ(meter->getSubscriptionCount(), 3u);
    EXPECT_EQ(child("Transfer Curve")->getProperty<String>("Level Result Delegate").value_or(String()).StdString(),
              prefix + ".detected_level");
    // The colour belongs to the band, so it is the same on both passes.
    EXPECT_EQ(meter->getProperty<unsigned int>("Level Color").value_or(0u), 0xFF4EE0F1u) << "Band3DynEQColor";

    // On the second pass this reads "DYN EQ S/R Band 3 Q".
    EXPECT_EQ(undoPrefix(child("Q Scrub Text")), "DYN EQ" + s + " Band 3 Q");
    EXPECT_EQ(undoPrefix(child("Gain Scrub Text")), "DYN EQ" + s + " Band 3 Gain");
    EXPECT_EQ(undoPrefix(child("Frequency Scrub Text")), "DYN EQ" + s + " Band 3 Frequency");
    EXPECT_EQ(undoPrefix(child("Static Gain Scrub Text")), "DYN EQ" + s + " Band 3 Offset");
    EXPECT_EQ(undoPrefix(child("Expansion Mode Button")), "DYN EQ" + s + " Band 3 Inverse Mode");
    EXPECT_EQ(undoPrefix(child("Attack Scrub Text", "Attack/Release View")), "DYN EQ" + s + " Band 3 Attack");
    EXPECT_EQ(undoPrefix(child("Release Scrub Text", "Attack/Release View")), "DYN EQ" + s + " Band 3 Release");
    EXPECT_EQ(undoPrefix(child("Auto Attack/Release Button", "Attack/Release View")),
              "DYN EQ" + s + " Band 3 Auto Scale");
    EXPECT_EQ(undoPrefix(child("Threshold Slider Left Slider", "Threshold Slider")),
              "DYN EQ" + s + " Band 3 Threshold");
    EXPECT_EQ(undoPrefix(child("Transfer Curve")), "DYN EQ" + s + " Band 3");
    // The curve's own prefix ends with the channel and names no band, unlike those of the band
    // controls.
    EXPECT_EQ(undoPrefix(panel->getCurve()), "DYN EQ" + s);
    const std::vector<UI::SaffronProperRadioButton*> buttons = shapeButtons();
    // Fatal, because the first entry is read after the loop.
    ASSERT_EQ(buttons.size(), 9u);
    for (UI::SaffronProperRadioButton* b : buttons) {
      EXPECT_EQ(undoPrefix(b), "DYN EQ" + s + " Band 3 Filter Shape");
      // The selected shape takes the band's colour and the other eight take the disabled colour,
      // so a band change has to recolour the buttons as well as rename them.
      const checked_value<unsigned int> colour = b->isSelected()
                                                     ? panel->getPaletteColor(String("Band3DynEQColor"))
                                                     : panel->getPaletteColor(String("DisabledButtonColor"));
      EXPECT_EQ(b->getColorOverlay(), colour) << b->getName().StdString();
    }
    EXPECT_TRUE(buttons[0]->isSelected()) << "Peaking";
  }
  // The aux channel is still shown from the last pass, so a change of band alone must keep " S/R"
  // in the name.
  bandIndex()->set(checked_value<unsigned int>(5u));
  EXPECT_EQ(undoPrefix(child("Q Scrub Text")), "DYN EQ S/R Band 6 Q");
  EXPECT_EQ(thresholdMeter()->getProperty<unsigned int>("Level Color").value_or(0u), 0xFFEE7777u);
}

// A shape without Q swaps the Q readout for its disabled text, and back.
TEST_F(DynamicEQPanel, ShapesWithoutQShowTheDisabledQText) {
  buildAndLoad();
  // The path goes through current_band, so the shape is written to the band that the panel is
  // showing.
  Controller::EnumParam* shape = path<Controller::EnumParam>("controller.dyneq.current_band.shape");
  UI::Window* q = child("Q Scrub Text");
  UI::Window* disabled = child("Q Disabled Text");
  struct Case {
    unsigned shape;
    bool hasQ;
  };
  // Shapes 3, 4, 7 and 8 have no Q. The run 3, 4, 8 also moves between such shapes, where the
  // disabled text must stay and not toggle.
  const Case cases[] = {{7, false}, {0, true}, {3, false}, {4, false}, {8, false}, {5, true}, {1, true}};
  for (const Case& c : cases) {
    shape->setInOneGesture(c.shape);
    EXPECT_EQ(q->isVisible(), c.hasQ) << c.shape;
    EXPECT_EQ(q->isEnabled(), c.hasQ) << c.shape;
    EXPECT_EQ(disabled->isVisible(), !c.hasQ) << c.shape;
    // The disabled text is swapped by visibility alone; its enabled state stays true even while it
    // is hidden.
    EXPECT_TRUE(disabled->isEnabled()) << c.shape;
    // Exactly the button whose number equals the shape may be selected. The fallback of 99 matches
    // no shape, so a button without a number must be unselected.
    for (UI::SaffronProperRadioButton* b : shapeButtons())
      EXPECT_EQ(b->isSelected(), b->getProperty<unsigned int>("ButtonNumber").value_or(99u) == c.shape);
  }
}

// Disabling the current band in the shown channel disables its controls;
// after a switch to another band the old band's switch no longer reaches
// them.
TEST_F(DynamicEQPanel, TheBandEnableSwitchEnablesTheBandControls) {
  buildAndLoad();
  bandIndex()->set(checked_value<unsigned int>(2u));
  // Each pair is a control and the group to search for it, with null for the panel itself. The
  // shape buttons and the automatic switch are left to the lambda below, since they change in more
  // than their enabled state.
  const char* const controls[][2] = {{"Q Scrub Text", nullptr},
                                     {"Gain Scrub Text", nullptr},
                                     {"Frequency Scrub Text", nullptr},
                                     {"Static Gain Scrub Text", nullptr},
                                     {"Expansion Mode Button", nullptr},
                                     {"Filter Shape", nullptr},
                                     {"Transfer Curve", nullptr},
                                     {"Attack Scrub Text", "Attack/Release View"},
                                     {"Release Scrub Text", "Attack/Release View"},
                                     {"Attack Label", "Attack/Release View"},
                                     {"Release Label", "Attack/Release View"},
                                     {"Threshold Slider Left Slider", "Threshold Slider"},
                                     {"Threshold Slider Meter", "Threshold Slider"}};
  UI::Window* automatic = child("Auto Attack/Release Button", "Attack/Release View");
  UI::Window* automaticOff = child("Auto Attack/Release Disabled", "Attack/Release View");
  const auto expectEnabled = [&](bool on, const char* step) {
    for (const auto& c : controls) EXPECT_EQ(child(c[0], c[1])->isEnabled(), on) << c[0] << ", " << step;
    for (UI::SaffronProperRadioButton* b : shapeButtons()) {
      EXPECT_EQ(b->isEnabled(), on) << step;
      // A disabled shape button is also dimmed, from 255 to 200.
      EXPECT_EQ(b->getOwnAlpha(), on ? 255 : 200) << step;
    }
    EXPECT_EQ(automatic->isVisible(), on) << step;
    EXPECT_EQ(automatic->isEnabled(), on) << step;
    EXPECT_EQ(automaticOff->isVisible(), !on) << step;
    EXPECT_FALSE(automaticOff->isEnabled()) << step;
  };
  Controller::BoolParam* band3 = path<Controller::BoolParam>("controller.DynamicEQ-AuxSelection.Band 3 Enable");
  expectEnabled(true, "enabled");
  band3->setInOneGesture(false);
  expectEnabled(false, "band 3 off");
  band3->setInOneGesture(true);
  expectEnabled(true, "band 3 on again");
  // Band 4 becomes current while band 3 is still on, so switching band 3 off afterwards would
  // reach the controls only through a connection left over from before.
  bandIndex()->set(checked_value<unsigned int>(3u));
  band3->setInOneGesture(false);
  expectEnabled(true, "band 3 off while band 4 is current");
  // Shows that the new band's switch was connected, not merely that the old one was dropped.
  path<Controller::BoolParam>("controller.DynamicEQ-AuxSelection.Band 4 Enable")->setInOneGesture(false);
  expectEnabled(false, "band 4 off");
}

// The scales follow their zoom parameters (presets, undo) and write zooms
// back, the frequency type included.
TEST_F(DynamicEQPanel, ScalesFollowTheModulesZoomParameters) {
  buildAndLoad();
  // Minimum and maximum are separate parameters, so the scale follows two changes and shows -12 to
  // 12 once both have arrived.
  moduleFloat(String("Curve Magnitude Min"))->set(-12.0f);
  moduleFloat(String("Curve Magnitude Max"))->set(12.0f);
  EXPECT_EQ(panel->getCurveMagScale()->getRange(), value_range<float>(-12.0f, 12.0f));
  moduleFloat(String("Ruler Frequency Min"))->set(100.0f);
  EXPECT_FLOAT_EQ(panel->getFreqScale()->getRange().min, 100.0f);
  moduleFloat(String("Spectrum Magnitude Min"))->set(-90.0f);
  EXPECT_FLOAT_EQ(panel->getSpectrumMagScale()->getRange().min, -90.0f);

  // The other direction: a zoom made on the scale itself must reach both parameters.
  panel->getCurveMagScale()->setRange(value_range<float>(-6.0f, 6.0f), false, true);
  EXPECT_FLOAT_EQ(moduleFloat(String("Curve Magnitude Min"))->get(), -6.0f);
  EXPECT_FLOAT_EQ(moduleFloat(String("Curve Magnitude Max"))->get(), 6.0f);
  // The minimum was raised to 100 above, so a return to 20 shows that the full zoom was written
  // back.
  panel->getFreqScale()->zoomOutFull();
  EXPECT_FLOAT_EQ(moduleFloat(String("Ruler Frequency Min"))->get(), 20.0f);
}

// The curve's menu entries ask for options pages 1 and 5; the reset returns
// the module to its defaults under the panel's undo name.
TEST_F(DynamicEQPanel, OptionsPagesAndReset) {
  build();
  std::vector<unsigned> pages;
  Receiver counter;
  panel->optionsRequested.connect(&counter, [&](unsigned page) { pages.push_back(page); });
  // The curve's signals are called directly, in place of opening its menu; the spectrum entry asks
  // for page 1 and the EQ entry for page 5.
  panel->getCurve()->spectrumOptionsSignal();
  panel->getCurve()->eqOptionsSignal();
  EXPECT_EQ(pages, (std::vector<unsigned>{1u, 5u}));

  // The first reset runs before the layout has given the panel its undo prefix, so its step begins
  // with a bare space.
  panel->resetToDefaults();
  ASSERT_TRUE(loadLayout(dyneq_test::shippedLayout()));
  // Moves one band parameter and one mode away from their defaults, so that the second reset has
  // something to undo.
  moduleFloat(String("Band 2 Gain"))->set(6.0f);
  moduleEnum("Processing Mode")->set(2u);
  panel->resetToDefaults();
  EXPECT_FLOAT_EQ(moduleFloat(String("Band 2 Gain"))->get(), 0.0f);
  EXPECT_EQ(moduleEnum("Processing Mode")->get(), 0u);
  // Fatal, because both entries are read by index below. Each reset must leave one step, however
  // many parameters it changes.
  ASSERT_EQ(history.steps.size(), 2u);
  EXPECT_EQ(history.steps[0].StdString(), " Module Reset") << "no undo prefix before the layout";
  EXPECT_EQ(history.steps[1].StdString(), "DYN EQ Module Reset");
  EXPECT_FALSE(panel->isBypassed());
  EXPECT_FALSE(panel->isSoloMuted());
  std::vector<UI::Window*> header;
  panel->appendHeaderButtons(header);
  EXPECT_TRUE(header.empty());
}

// The focus order: the processing mode view's buttons, the reset button,
// the band enable buttons as many as "Num Bands" says, the filter mode
// buttons, the shape buttons, the readouts, the threshold, expansion and the
// attack/release controls.
TEST_F(DynamicEQPanel, FocusChainListsTheBandEnableButtonsByNumBands) {
  build();
  const std::string layout = dyneq_test::shippedLayout();
  ASSERT_TRUE(loadLayout(layout));
  std::vector<UI::Window*> chain;
  panel->appendFocusChain(chain);
  std::vector<std::string> names;
  for (UI::Window* w : chain) names.push_back(w->getName().StdString());
  // Gives the position of a name in the chain, or the chain's size when it is missing, which the
  // check on the reset button rules out.
  const auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  const long reset = at("Reset PushButton"), analog = at("Analog Mode Button");
  ASSERT_LT(reset, long(names.size()));
  // Six band buttons lie between the two: with the reset button at 4 they take 5 to 10, and the
  // analog button is at 11.
  ASSERT_EQ(analog, reset + 7);
  for (int b = 1; b <= 6; ++b) EXPECT_EQ(names[reset + b], "Band " + std::to_string(b) + " Enable Button");
  EXPECT_EQ(names.front(), "Stereo Mode Selection");
  EXPECT_EQ(names[analog + 1], "Digital Mode Button");
  EXPECT_EQ(names[analog + 2], "Peaking Shape Button");
  // Nine shape buttons run from analog + 2 to analog + 10, and the Q readout follows at once.
  EXPECT_EQ(names[analog + 10], "Low Pass Shape Button");
  EXPECT_EQ(names[analog + 11], "Q Scrub Text") << "the shape buttons' labels take no focus";
  const std::vector<std::string> tail = {"Q Scrub Text",
                                         "Gain Scrub Text",
                                         "Frequency Scrub Text",
                                         "Static Gain Scrub Text",
                                         "Threshold Slider Left Slider",
                                         "Expansion Mode Button",
                                         "Auto Attack/Release Button",
                                         "Attack Scrub Text",
                                         "Release Scrub Text"};
  // Compares the last nine names, so an extra window at the end of the chain fails as well as a
  // missing one.
  EXPECT_EQ(std::vector<std::string>(names.end() - tail.size(), names.end()), tail);

  // The second panel is built over the same set with a changed layout, so the difference in its
  // chain comes from the layout.
  delete panel;
  const std::string numBands = "<Property Name=\"Num Bands\" Type=\"UInt\" Value=\"6\"/>";
  std::string withoutCount = layout;
  // The text must match the layout exactly, and erasing at npos would throw, so the test stops
  // here if it is not found.
  ASSERT_NE(withoutCount.find(numBands), std::string::npos);
  withoutCount.erase(withoutCount.find(numBands), numBands.size());
  makePanel(&product->set());
  ASSERT_TRUE(loadLayout(withoutCount));
  // appendFocusChain adds to what it is given, and the old entries point into the deleted panel.
  chain.clear();
  panel->appendFocusChain(chain);
  // Without the count no enable button joins the chain, even though the layout still has their
  // view.
  for (UI::Window* w : chain) EXPECT_EQ(w->getName().StdString().find("Enable Button"), std::string::npos);
}

}  // namespace
