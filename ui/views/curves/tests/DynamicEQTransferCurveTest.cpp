/*
 * Checks the transfer curve view of a dynamic equaliser against the real module: parameters are
 * set on the module, reach the view through a controller for the current band, and the view's
 * pixel positions are converted back to decibels for comparison. The fixture publishes that
 * controller under the name Band, and the view is bound to it by property strings. Further tests
 * cover the images and colour of a band, axis limits, pointer input, rebinding and the level
 * marker. Several of them bind to the Dyn names of the base fixture instead, where writes and
 * connections can be counted.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "DynamicsCurveTestSupport.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/DynEqController.h"
#include "dsp/modules/DynEqLevelDetector.h"
#include "dsp/modules/DynEqMeterDelegates.h"
#include "dsp/modules/DynamicEQ.h"
#include "tests/support/TestElementHost.h"
#include "ui/core/Frame.h"
#include "ui/views/curves/DynamicEQTransferCurve.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/Text.h"

namespace {

using DSP::Shared::DynamicEQ::DynamicEQ;

// The inner element of the module: main and aux processors attached as 0 and 1.
class Processors : public DSP::ElementDispatcher {
 public:
  // The dispatcher is handed pointers to elements that the fixture owns as members; the order of
  // attachment fixes their indices.
  Processors(DSP::ElementHost* host, float fs, DSP::ElementImpl* main, DSP::ElementImpl* aux)
      : ElementDispatcher(host, String("Dynamic EQ"), DSP::kChannelConfigStereo, 0, 0, fs, 1) {
    finishParamRegistration();
    AttachElement(main);
    AttachElement(aux);
  }
};

class DynamicEQTransferCurveTest : public dynamics_test::CurveFixture {
 protected:
  // The body fills the selection map before the band controller is built on it. Default member
  // initialisers have already run by then, so mode and wideIndex are ready to be pointed at.
  DynamicEQTransferCurveTest()
      : host(String("Host"), 512),
        main(&host, 44100.0f, DSP::kChannelConfigStereo, 6),
        aux(&host, 44100.0f, DSP::kChannelConfigStereo, 6),
        processors(&host, 44100.0f, &main, &aux) {
    selection[String("ui_selected_mode")] = static_cast<Controller::EnumParam*>(&mode);
    // The parameters of main are entered under their own names; those of aux are not in the map.
    for (const auto& entry : main.GetParamMap()) {
      const String& name = entry.first;
      // The alternative held by the map entry tells which typed getter fits: 0 is a float, 1 a
      // bool, and the rest are treated as enums.
      switch (entry.second.which()) {
        case 0: selection[name] = main.GetFloatController(name); break;
        case 1: selection[name] = main.GetBoolController(name); break;
        default: selection[name] = main.GetEnumController(name); break;
      }
    }
    currentBand.reset(new Controller::DynamicEQController::CurrentBandController(&processors, &selection));
    canvas->registerKeyValueObject("Band", static_cast<Controller::KeyValueCoding*>(currentBand.get()));
    // Reached by the tests as "Dyn.index", as an alternative to the index of the band controller.
    map[String("index")] = static_cast<UI::DynamicEQTransferCurve::BandIndexParam*>(&wideIndex);
  }
  // Views are bound to parameters that are members of this class, and members are destroyed before
  // the base class destructor runs. Root therefore goes first, while the parameters still exist,
  // and is nulled because the base destructor still follows.
  ~DynamicEQTransferCurveTest() override {
    delete root;
    root = nullptr;
  }

  // A 201 x 201 curve at (10, 10) bound to the current band.
  UI::DynamicEQTransferCurve* make(bool bind = true) {
    // With bind false no controller property is set, so a test can choose its own bindings or
    // leave some out.
    auto* c = new UI::DynamicEQTransferCurve(frame, root, String("Transfer Curve"));
    c->setBounds(10, 10, 201, 201);
    if (bind) {
      const char* const bindings[][2] = {{"Threshold Controller", "Band.threshold"},
                                         {"Gain Controller", "Band.gain"},
                                         {"Static Gain Controller", "Band.static gain"},
                                         {"Knee Controller", "Band.knee"},
                                         {"Expansion Mode Controller", "Band.expansion_mode"},
                                         {"Current Band Index Controller", "Band.index"}};
      for (const auto& b : bindings) c->setProperty<String>(String(b[0]), String(b[1]));
    }
    c->OnLayoutLoaded();
    return c;
  }
  // Bands are numbered from 1 in the parameter names but from 0 in the index parameter: setBand(3,
  // ...) belongs to index 2. Values go to main, not to aux.
  void setBand(unsigned band, float threshold, float gain, float staticGain, float knee, bool expansion) {
    main.GetFloatController(String("Band %1 Threshold").Arg(band))->set(threshold);
    main.GetFloatController(String("Band %1 Gain").Arg(band))->set(gain);
    main.GetFloatController(String("Band %1 Static Gain").Arg(band))->set(staticGain);
    main.GetFloatController(String("Band %1 Soft Knee").Arg(band))->set(knee);
    main.GetBoolController(String("Band %1 Expansion Mode").Arg(band))->set(expansion);
  }
  static float outputDb(UI::DynamicEQTransferCurve* c, size_t k) { return c->pixelToOutput(0, 201, c->curveY[k]); }
  static float inputDb(UI::DynamicEQTransferCurve* c, size_t k) {
    // Two samples lie left of the view, so sample k belongs to column k - 2. Over -128 to 0 dB a
    // column is 128 / 200 = 0.64 dB: sample 2 is -128 dB and sample 202 is 0 dB.
    return c->pixelToInput(0, 201, static_cast<float>(k) - 2.0f);
  }

  // Declaration order matters: the host must exist before the modules, and the modules before the
  // dispatcher that attaches them. Destruction runs the other way round.
  TestSupport::TestElementHost host;
  DynamicEQ main, aux;
  Processors processors;
  Controller::EnumParamMemory mode{0u, std::vector<String>{String("Main"), String("Aux")}};
  Controller::KeyValueCodingMap selection;
  std::unique_ptr<Controller::DynamicEQController::CurrentBandController> currentBand;
  // Starts unset and accepts 0 to 9, which lets a test go past the last band that has properties.
  Controller::CheckedUintParamMemory wideIndex{checked_value<unsigned int>(), value_range<unsigned int>(0, 9)};
};

TEST_F(DynamicEQTransferCurveTest, CurveIsTheSelectedBandsStaticGain) {
  setBand(1, -30.0f, -6.0f, 0.0f, 5.0f, false);
  UI::DynamicEQTransferCurve* c = make();
  ASSERT_NE(c->thresholdParam, nullptr);
  for (size_t k = 0; k < c->curveY.size(); ++k) {
    const float x = inputDb(c, k);
    // The module's own gain function is the reference; it returns decibels to be added to the
    // input level.
    const float y = x + DSP::Shared::DynamicEQ::computeStaticGain(false, -30.0f, -6.0f, 0.0f, 5.0f, x);
    ASSERT_NEAR(outputDb(c, k), y, 1e-3) << "sample " << k;
  }
  // Hard knee: no gain below the threshold, then a line to -6 dB at 0 dBFS.
  main.GetFloatController(String("Band 1 Soft Knee"))->set(0.0f);
  const size_t at15 = 2 + 176;  // column 176 of -128 .. 0 is -15.36 dB
  // The gain falls by 6 dB over the 30 dB from threshold to full scale. At -15.36 dB that is 14.64
  // * -0.2 = -2.928 dB, so the output is about -18.29 dB.
  EXPECT_NEAR(outputDb(c, at15), inputDb(c, at15) - 0.2f * (inputDb(c, at15) + 30.0f), 1e-3)
      << "gain -0.2 dB per dB above -30";
  // Column 50 is -96 dB, well below the threshold, so output equals input.
  EXPECT_NEAR(outputDb(c, 2 + 50), inputDb(c, 2 + 50), 1e-3);
  const auto joint = std::make_pair(c->pixelToInput(0, 201, c->jointX[0]), c->pixelToOutput(0, 201, c->jointY[0]));
  EXPECT_NEAR(joint.first, -30.0f, 1e-3);
  EXPECT_NEAR(joint.second, -30.0f, 1e-3);
  // Above 0 dBFS the gain of 0 dBFS holds: slope 1 beyond the right edge.
  const size_t last = c->curveY.size() - 1;
  // The last sample lies beyond column 200 and so has an input above 0 dB.
  EXPECT_NEAR(outputDb(c, last) - inputDb(c, last), -6.0f, 1e-3);

  // Another band selected: the keys follow it.
  setBand(3, -60.0f, 6.0f, 0.0f, 0.0f, true);
  // Index 2 selects band 3. No property is set again, so the redraw must come from the index
  // change alone.
  currentBand->index().set(checked_value<unsigned int>(2u));
  EXPECT_NEAR(c->pixelToInput(0, 201, c->jointX[0]), -60.0f, 1e-3);
  // Column 20 is -115.2 dB, below the threshold of -60 dB, and the static gain is 0 dB there.
  EXPECT_NEAR(outputDb(c, 2 + 20), inputDb(c, 2 + 20), 1e-3) << "expansion: the static gain below";
}

TEST_F(DynamicEQTransferCurveTest, UnboundCurveLiesAtZeroDecibels) {
  UI::DynamicEQTransferCurve* c = make(false);
  // One controller out of the set is not enough to draw a curve; gain, knee and the others are
  // still missing.
  c->setProperty<String>(String("Threshold Controller"), String("Band.threshold"));
  // Pixel 0 is the top edge, which stands for 0 dB; the joint rests in the top right corner.
  for (float y : c->curveY) ASSERT_EQ(y, 0.0f);
  EXPECT_EQ(c->jointX[0], 200.0f);
  EXPECT_EQ(c->jointY[0], 0.0f);
  // This path leads to a parameter of another type. The earlier threshold pointer must not survive
  // the failed binding.
  c->setProperty<String>(String("Threshold Controller"), String("Dyn.mode"));
  EXPECT_EQ(c->thresholdParam, nullptr) << "another type stores null";
}

TEST_F(DynamicEQTransferCurveTest, BandIndexPicksColourAndImages) {
  UI::DynamicEQTransferCurve* c = make();
  const String small("UI/png/Panel/Dynamics/DynamicsCurve/dyn_small_node_disabled.png");
  c->setProperty<unsigned int>(String("Band 2 Color"), 0xFF112233u);
  c->setProperty<String>(String("Band 2 Joint Default Image"), small);
  c->setProperty<String>(String("Band 2 Node Left Knee Handle"), String("left.png"));
  c->setProperty<String>(String("Band 2 Node Selected Image"), String("selected.png"));
  currentBand->index().set(checked_value<unsigned int>(1u));
  // The top byte is masked off, so the check covers the colour channels and leaves the alpha open.
  EXPECT_EQ(c->fillColor & 0x00FFFFFFu, 0x112233u);
  EXPECT_EQ(c->jointImage.StdString(), small.StdString());
  EXPECT_EQ(c->leftKneeImage.StdString(), "left.png");
  EXPECT_EQ(c->getSelectedJointImage(0).StdString(), "selected.png");
  EXPECT_EQ(c->getAvailableJointImage(0).StdString(), "") << "band 2 gave none";
  EXPECT_EQ(c->getJointWindow(0)->getWidth(), 7);

  // Six bands only: a seventh finds no properties.
  c->setProperty<String>(String("Current Band Index Controller"), String("Dyn.index"));
  // Index 6 asks for "Band 7" properties. The colour and images of band 2 must be cleared, not
  // carried over.
  wideIndex.set(checked_value<unsigned int>(6u));
  EXPECT_EQ(c->fillColor, 0u);
  EXPECT_TRUE(c->jointImage.IsEmpty());
  EXPECT_TRUE(c->rightKneeImage.IsEmpty());
  // Unset: colour and images stay, the hover images fall back to the defaults.
  c->setProperty<String>(String("Band 2 Joint Default Image"), String("kept.png"));
  wideIndex.set(checked_value<unsigned int>());
  EXPECT_TRUE(c->jointImage.IsEmpty());
  // The expected name is read from the property itself, so the check does not depend on the
  // default file name.
  EXPECT_EQ(c->getSelectedJointImage(0).StdString(),
            c->getProperty<String>(String("Default Node Selected Image")).value_or(String()).StdString());
}

TEST_F(DynamicEQTransferCurveTest, AxisPropertiesAreClampedAndKeepTheLevelTexts) {
  UI::DynamicEQTransferCurve* c = make();
  int changes = 0;
  c->zoomLevelChanged.connect([&](unsigned) { ++changes; });
  struct Case {
    const char* property;
    float value;
    float UI::DynamicEQTransferCurve::*field;
    float expected;
  };
  // The cases run in order on one curve, and each builds on the limits left by those before it.
  // The minimum of -10 becomes -20 because the previous case lowered the maximum to -20.
  const Case cases[] = {
      {"Axis: Horizontal Min [dB]", -200.0f, &UI::DynamicEQTransferCurve::inputMin, -128.0f},
      {"Axis: Horizontal Max [dB]", 6.0f, &UI::DynamicEQTransferCurve::inputMax, 0.0f},
      {"Axis: Horizontal Max [dB]", -20.0f, &UI::DynamicEQTransferCurve::inputMax, -20.0f},
      {"Axis: Horizontal Min [dB]", -10.0f, &UI::DynamicEQTransferCurve::inputMin, -20.0f},  // above the maximum
      {"Axis: Vertical Min [dB]", -300.0f, &UI::DynamicEQTransferCurve::outputMin, -128.0f},
      {"Axis: Vertical Max [dB]", 12.0f, &UI::DynamicEQTransferCurve::outputMax, 0.0f},
      {"Axis: Vertical Max [dB]", -140.0f, &UI::DynamicEQTransferCurve::outputMax, -128.0f},  // below the minimum
  };
  for (const Case& k : cases) {
    c->setProperty<float>(String(k.property), k.value);
    EXPECT_EQ(c->*k.field, k.expected) << k.property << " " << k.value;
  }
  // One signal per property set, including those where clamping gives back the value already held,
  // such as 6 dB on an axis ending at 0.
  EXPECT_EQ(changes, 7);
  EXPECT_EQ(c->getInputMin(4), -20.0f) << "every level has the same axes";
  EXPECT_EQ(c->zoomLevel, 0u);
  c->setScaleTextsShown(true);
  EXPECT_TRUE(c->horizontalScaleTexts[0][0]->isVisible());
  // The label still reads -128 although the axis now starts at -20.
  EXPECT_EQ(c->horizontalScaleTexts[0][0]->getText().StdString(), "-128");

  // Minimum raised to the maximum: a zero span, which divides by nothing.
  setBand(1, -30.0f, -6.0f, 0.0f, 5.0f, false);
  // The maximum is raised first, since a minimum of 10 would otherwise be clamped to the old
  // maximum of -20 instead of 0. The vertical axis is still -128 to -128 from the table, so both
  // axes have a zero span here.
  c->setProperty<float>(String("Axis: Horizontal Max [dB]"), 0.0f);
  c->setProperty<float>(String("Axis: Horizontal Min [dB]"), 10.0f);
  ASSERT_EQ(c->inputMin, c->inputMax);
  for (float y : c->curveY) ASSERT_TRUE(std::isfinite(y));
  EXPECT_EQ(c->jointX[0], 0.0f);
  EXPECT_TRUE(std::isfinite(c->jointY[0]));

  // The marker keeps its column whatever level is asked for.
  c->setProperty<float>(String("Axis: Horizontal Max [dB]"), 0.0f);
  c->setProperty<float>(String("Axis: Horizontal Min [dB]"), -64.0f);
  // The column is written directly, without a level stream, so any recalculation from the zoom
  // level would show as a changed value.
  c->levelMarkerX = 120;
  c->selectZoomLevel(3u);
  EXPECT_EQ(c->levelMarkerX, 120);
  EXPECT_EQ(c->zoomLevel, 0u);
}

TEST_F(DynamicEQTransferCurveTest, PointerInputIsTakenAndChangesNothing) {
  UI::DynamicEQTransferCurve* c = make(false);
  // These bindings lead to the base fixture's parameters, whose writes are counted by
  // band.writes() below.
  for (const auto& b : {std::make_pair("Threshold Controller", "Dyn.compThreshold"),
                        std::make_pair("Gain Controller", "Dyn.gain"), std::make_pair("Knee Controller", "Dyn.compKnee"),
                        std::make_pair("Static Gain Controller", "Dyn.limThreshold")})
    c->setProperty<String>(String(b.first), String(b.second));
  // The rectangle is relative to the curve. Its centre is used as it is for the wheel call, while
  // the mouse events add the curve's origin of (10, 10).
  const UI::Rect r = c->jointWindows[0]->getRect();
  const UI::Point j((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  struct Case {
    unsigned type;
    bool handled;
  };
  // The left press, move and release form a complete drag on the joint, so a curve that allowed
  // dragging would write a parameter or hold the capture.
  for (const Case k : {Case{UI::MouseLeftDown, true}, Case{UI::MouseMove, true}, Case{UI::MouseLeftUp, true},
                       Case{UI::MouseRightDown, true}, Case{UI::MouseRightUp, true},
                       Case{UI::MouseLeftDoubleClick, false}, Case{UI::MouseRightDoubleClick, false}})
    EXPECT_EQ(mouse(k.type, 10 + j.x, 10 + j.y), k.handled) << k.type;
  EXPECT_TRUE(c->onMouseWheel(j, 120, 0));
  EXPECT_EQ(band.writes(), 0u);
  EXPECT_FALSE(c->hovering);
  EXPECT_FALSE(c->curveDragEnabled);
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
}

TEST_F(DynamicEQTransferCurveTest, RebindingReplacesTheOldConnection) {
  UI::DynamicEQTransferCurve* c = make(false);
  // Counted before the first binding, so connections that do not come from this curve drop out of
  // the comparison.
  const size_t before = band.gain.connections();
  for (int n = 0; n < 3; ++n) c->setProperty<String>(String("Gain Controller"), String("Dyn.gain"));
  EXPECT_EQ(band.gain.connections(), before + 1);
  // Moving to another parameter must release the old one as well as connect the new one; deleting
  // the curve then has to release that too.
  c->setProperty<String>(String("Gain Controller"), String("Dyn.other"));
  EXPECT_EQ(band.gain.connections(), before);
  delete c;
  EXPECT_EQ(other.connections(), 0u);
}

TEST_F(DynamicEQTransferCurveTest, LevelMarkerRidesTheDetectedLevelStream) {
  UI::DynamicEQTransferCurve* c = make();
  Controller::DynamicEQMeterDelegate meters(&main, String("Dynamic EQ Meter Delegate"));
  DSP::Meter::MeterResultDelegate<DSP::Meter::SingleValueResult>* level = meters.levelStream(0);
  EXPECT_EQ(c->getResultDelegate(), nullptr) << "the styled curves start without a delegate";
  c->setResultDelegate(level);
  EXPECT_EQ(level->GetSubscriberCount(), 1);
  c->setResultDelegate(level);
  EXPECT_EQ(level->GetSubscriberCount(), 1) << "a second subscription replaces the first";
  EXPECT_EQ(c->getMeterName().StdString(), "Level");

  std::vector<float> unity(50, 1.0f), quiet(50, 0.0f);
  // Runs the UI update of main, the module both meter delegates are created on; marker positions
  // are checked after a pump.
  auto pump = [&]() {
    main.UpdateUI();
    main.UpdateUI();
  };
  pump();
  // A linear level of 1.0 is 0 dB, the maximum of the input axis. The zeros sent later have no
  // finite decibel value and must end at column 0.
  meters.onDetectedLevel(0, unity.data(), 50);
  pump();
  EXPECT_EQ(c->levelMarkerX, 200) << "0 dB: the right end";
  meters.onDetectedLevel(0, quiet.data(), 50);
  pump();
  EXPECT_EQ(c->levelMarkerX, 0);

  c->setResultDelegate(nullptr);
  EXPECT_EQ(level->GetSubscriberCount(), 0);
  // If the view were still subscribed, this full-scale level would move the marker back to 200.
  meters.onDetectedLevel(0, unity.data(), 50);
  pump();
  EXPECT_EQ(c->levelMarkerX, 0) << "no delegate, no results";

  // The view outlives its delegate, and a delegate outlives its view.
  {
    // Destroyed at the closing brace while the view still refers to its stream; the view must then
    // report null, not a dangling pointer.
    Controller::DynamicEQMeterDelegate shortLived(&main, String("Short"));
    c->setResultDelegate(shortLived.levelStream(1));
  }
  EXPECT_EQ(c->getResultDelegate(), nullptr);
  c->setResultDelegate(level);
  // The delegate is still alive here, so its subscriber count can show that the view unsubscribed
  // on destruction.
  delete c;
  EXPECT_EQ(level->GetSubscriberCount(), 0);
}

}  // namespace
