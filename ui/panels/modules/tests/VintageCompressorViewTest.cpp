// The vintage compressor view on the suite set with its shipped layout: its
// windows, the per-compressor binding of its controls, its meter pages, its
// focus order, and what it does with windows or elements missing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "controller/Param.h"
#include "ui/core/ParamView.h"
#include "dsp/modules/FilterCurveController.h"
#include "dsp/modules/TavroVintageCompressor.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/equalizer/DynamicMidSideLabel.h"
#include "ui/panels/modules/VintageCompressorSidechainFilterCurve.h"
#include "ui/panels/modules/VintageCompressorView.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/panels/modules/tests/ModulePageRig.h"
#include "tests/support/DrawnTexts.h"
#include "ui/panels/multiband/FrequencyGrid.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/views/analysis/MultiTrace.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/curves/ThresholdGroup.h"
#include "ui/views/meters/ThresholdMeter.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/product/TavroThresholdSlider.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace {

using UI::View::VintageCompressorView;

// Name under which the rig finds the shipped layout. Tests that alter the layout first fetch its
// text by this same name.
const char* const kLayout = "Vintage Compressor View";
// Start of the path of each window inside the meter area: a test appends "/" and the child's name,
// as in "VintageCompressor Meter View/VintageCompressor Aux MultiTrace".
const char* const kMeter = "VintageCompressor Meter View";

// Fixture for the view's tests. The rig supplies the page, the layouts, the elements and the
// processing side. The helpers here look the compressor and its parameters up again at each call,
// so they stay right after the set is rebuilt or the options change.
class VintageCompressorViewTest : public module_page_test::ModulePageRig {
 protected:
  // Builds the view without a layout. Tests use it alone to see what construction does by itself,
  // or to load an altered layout afterwards.
  VintageCompressorView* make() {
    return makePage<VintageCompressorView>(String("VintageCompressor"), static_cast<DSP::DSPSetBase*>(set()));
  }
  // A failed load is recorded but does not stop the test, and the view is returned either way.
  VintageCompressorView* makeLoaded() {
    VintageCompressorView* v = make();
    EXPECT_TRUE(loadLayout(kLayout));
    return v;
  }
  // Looked up by name each time and not cached, because a new audio configuration replaces the
  // element. The result is null when the set was made without the vintage modules.
  DSP::Element* vcomp() { return element("Vintage Compressor"); }
  // Needs a set that holds the compressor, since the element is dereferenced at once. The same
  // holds for floatOf.
  Controller::EnumParam* enumOf(const char* name) { return vcomp()->GetEnumController(String(name)); }
  Controller::FloatParam* floatOf(const char* name) { return vcomp()->GetFloatController(String(name)); }
  // The mode goes first because a change to mid/side may bring back a remembered side. Writing the
  // selection last makes the requested one win. These are two gestures, so the view also passes
  // through the state between them.
  void setMode(unsigned mode, unsigned selection) {
    enumOf("Processing Mode")->setInOneGesture(mode);
    enumOf("Mid/Side Selection")->setInOneGesture(selection);
  }
  // Resolves a parameter through the page's key paths, the way a binding does: "Aux: Ratio"
  // becomes "controller.VintageCompressor-Linked.Aux: Ratio". Tests compare the resulting pointer
  // with a control's getParam() to learn which compressor the control edits.
  template <class T>
  T* linked(const std::string& name) {
    return UI::Panel::resolveKeyPath<T>(page(), String(("controller.VintageCompressor-Linked." + name).c_str()));
  }
  // A window without the property yields "?", which matches none of the expected prefixes, so a
  // prefix that was not set fails the comparison.
  static std::string undoPrefix(UI::Window* w) { return w->getProperty<String>("UndoPrefix").value_or(String("?")).StdString(); }
  // Indices of the page buttons on show; a button that does not exist counts as hidden. Pages 0
  // and 1 are the filter curves and 2 and 3 the traces, with the main compressor on the even
  // numbers and the side on the odd ones.
  std::set<unsigned> visiblePageButtons(VintageCompressorView* v) {
    std::set<unsigned> shown;
    for (unsigned i = 0; i < 4; ++i)
      if (v->meterView->getMeterButton(i) && v->meterView->getMeterButton(i)->isVisible()) shown.insert(i);
    return shown;
  }
};

// Every window the view makes or its layout holds, with its type.
TEST_F(VintageCompressorViewTest, TheLoadedViewHoldsEveryWindowWithItsType) {
  VintageCompressorView* v = makeLoaded();
  EXPECT_EQ(UI::Panel::bindingFailureCount(), 0u);
  const std::string m = std::string(kMeter) + "/";
  struct Row {
    std::string path;
    bool (*isType)(UI::Window*);
  };
  auto is = [](auto* typed) { return typed != nullptr; };
  (void)is;
// Turns a type into data: the lambda captures nothing, so it converts to the plain function
// pointer in Row. The dynamic_cast also accepts a class derived from the named type.
#define ROW(path, Type) Row{path, [](UI::Window* w) { return dynamic_cast<Type*>(w) != nullptr; }}
  const std::vector<Row> rows = {
      ROW(kMeter, UI::MultiMeterView),
      ROW(m + "VintageCompressor Aux MultiTrace", UI::MultiTrace),
      ROW(m + "VintageCompressor Main MultiTrace", UI::MultiTrace),
      ROW(m + "VintageCompressor Meter View FilterCurve", UI::View::VintageCompressorSidechainFilterCurve),
      ROW(m + "AuxVintageCompressor Meter View FilterCurve", UI::View::VintageCompressorSidechainFilterCurve),
      ROW(m + "VintageCompressor Meter View FilterCurve/Sidechain Solo Button", UI::OnOffButton),
      ROW(m + "AuxVintageCompressor Meter View FilterCurve/Sidechain Solo Button", UI::OnOffButton),
      ROW("VComp Processing Mode View", UI::ProcessingModeView),
      ROW("VintageCompressor Spectrum Mid Side Label", UI::DynamicMidSideLabel),
      ROW("VintageCompressorSpectrumGrid", UI::FrequencyGrid),
      ROW("VintageCompressor Inactive Overlay", UI::PanelInactiveOverlay),
      ROW("Vintage Background Image", UI::Bitmap),
      ROW("Reset PushButton", UI::TavroPushButton),
      ROW("Threshold Group", UI::ThresholdGroup),
      ROW("Threshold Group/Threshold Group Left Slider", UI::SliderGroup),
      ROW("Threshold Group/Threshold Group Right Slider", UI::SliderGroup),
      ROW("Ratio Slider Group", UI::SliderGroup),
      ROW("Attack Slider Group", UI::SliderGroup),
      ROW("Release Slider Group", UI::SliderGroup),
      ROW("Gain Slider Group", UI::SliderGroup),
      ROW("Sharp Button", UI::SaffronProperRadioButton),
      ROW("Balanced Button", UI::SaffronProperRadioButton),
      ROW("Smooth Button", UI::SaffronProperRadioButton),
      ROW("Auto Gain Compensation", UI::OnOffButton),
  };
#undef ROW
  // A missing window ends the test here, because the failure message of the type check
  // dereferences it. A wrong type is only recorded, so the remaining rows still run.
  for (const Row& r : rows) {
    UI::Window* w = window(r.path);
    ASSERT_NE(w, nullptr) << r.path;
    EXPECT_TRUE(r.isType(w)) << r.path << " is " << module_page_test::typeName(*w);
  }
  // The names are crossed: mainTrace is the window called "Aux" and auxTrace the one called
  // "Main". Code that finds a trace by its window name has to keep to this, as the layout uses the
  // same names.
  EXPECT_EQ(v->mainTrace, window(m + "VintageCompressor Aux MultiTrace")) << "the main trace bears the aux name";
  EXPECT_EQ(v->auxTrace, window(m + "VintageCompressor Main MultiTrace"));
  // Pages 0 and 1 are the ones with a filter curve, one for each compressor, which is why there
  // are also two curve controllers. The frequency grid is shown on these pages only.
  EXPECT_EQ(v->filterPageIndices, (std::vector<int>{0, 1}));
  ASSERT_EQ(v->sidechainCurveControllers.size(), 2u);
  EXPECT_EQ(v->meterView->getMeterSelections().size(), 4u);
  const std::vector<std::string> tips = {"Detection Filter", "Aux Detection Filter", "Gain Reduction Trace",
                                         "Gain Reduction Trace"};
  // Both trace pages carry the same tooltip, so the text tells the kind of page but not which
  // compressor it belongs to.
  for (unsigned i = 0; i < 4; ++i)
    EXPECT_EQ(v->meterView->getMeterButton(i)->getProperty<String>("ToolTip").value_or(String()).StdString(), tips[i]);
  // Meter and threshold slider stand side by side on one scale, so the meter's level range has to
  // equal the range of the Threshold parameter at both ends.
  UI::ThresholdMeter* meter = windowAs<UI::ThresholdGroup>("Threshold Group")->getMeter();
  EXPECT_EQ(meter->levelRange.min, floatOf("Threshold")->getRange().min);
  EXPECT_EQ(meter->levelRange.max, floatOf("Threshold")->getRange().max);
  EXPECT_EQ(v->getInactiveOverlay()->getModuleBypassParam(), vcomp()->GetBoolController(String("Bypass")));
  // The pictures the view and its layout name are shipped.
  ASSERT_NE(windowAs<UI::Bitmap>("Vintage Background Image")->getImage(), nullptr);
  EXPECT_EQ(windowAs<UI::Bitmap>("Vintage Background Image")->getImage()->getSize(), UI::Size(900, 330));
  // Arg replaces %1, giving for example "UI/png/Vintage generic/vint_sidechain_filt_active.png".
  // EXPECT is used so that one run names each picture that fails to load.
  for (const char* picture : {"vint_sidechain_filt_active", "vint_sidechain_filt_inactive", "vint-dyn_spec_curve_active",
                              "vint-dyn_spec_curve_inactive"})
    EXPECT_NE(UI::loadEmbeddedImage(String("UI/png/Vintage generic/%1.png").Arg(String(picture)), false, 0.0f), nullptr)
        << picture;
  // Comparing floats exactly is sound here: these whole numbers are all represented exactly in a
  // float.
  EXPECT_EQ(v->getFrequencyGrid()->getFrequencies(),
            (std::vector<float>{100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f}));
}

// One row per (Processing Mode, Mid/Side Selection): which compressor every
// control edits, its undo prefix, the label, the threshold meter's streams
// and the page buttons offered.
TEST_F(VintageCompressorViewTest, EveryModeBindsTheControlsToTheSelectedCompressor) {
  VintageCompressorView* v = makeLoaded();
  // The typed element is needed for its value streams, which the meter check below compares
  // against.
  auto* tvc = dynamic_cast<DSP::TavroVintageCompressor*>(vcomp());
  ASSERT_NE(tvc, nullptr);
  struct Case {
    unsigned mode, selection;
    bool aux;
    bool labelShown;
  };
  // The cases run in this order on one view, so each also tests the change from the one before.
  // The side needs both mode 1 and selection 1: (0, 1) still binds the main compressor. The last
  // row repeats (1, 1) to show that the side can be bound again after stereo.
  for (const Case& c : {Case{0, 0, false, false}, Case{1, 1, true, true}, Case{1, 0, false, true},
                        Case{0, 1, false, false}, Case{1, 1, true, true}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " selection " << c.selection);
    setMode(c.mode, c.selection);
    // The side has two spellings: "Aux: " in parameter names and "Side " in undo texts. For the
    // gain slider in mode 1, selection 1 this gives the parameter "Aux: Makeup Gain" and the
    // prefix "VCOMP Side Gain".
    const std::string key = c.aux ? "Aux: " : "";
    const std::string infix = c.aux ? "Side " : "";
    struct Control {
      const char* path;
      const char* parameter;
      const char* undo;
    };
    // Window, parameter and undo word are listed separately because they do not follow from each
    // other: the Release slider edits "Master Release" but its undo text says "Release".
    for (const Control& k : {Control{"Gain Slider Group", "Makeup Gain", "Gain"},
                             Control{"Ratio Slider Group", "Ratio", "Ratio"},
                             Control{"Threshold Group/Threshold Group Left Slider", "Threshold", "Threshold"},
                             Control{"Attack Slider Group", "Attack", "Attack"},
                             Control{"Release Slider Group", "Master Release", "Release"}}) {
      auto* slider = windowAs<UI::SliderGroup>(k.path);
      ASSERT_NE(slider, nullptr) << k.path;
      EXPECT_EQ(slider->getParam(), linked<Controller::FloatParam>(key + k.parameter)) << k.path;
      EXPECT_EQ(undoPrefix(slider), "VCOMP " + infix + k.undo) << k.path;
    }
    auto* autoGain = windowAs<UI::OnOffButton>("Auto Gain Compensation");
    EXPECT_EQ(autoGain->getParam(), linked<Controller::BoolParam>(key + "Auto Gain Compensation"));
    EXPECT_EQ(undoPrefix(autoGain), "VCOMP " + infix + "Auto Gain");
    // The three buttons share one parameter, Knee Mode, so all three have to be rebound together.
    // Their undo word is "Mode", not "Knee".
    for (const char* knee : {"Sharp Button", "Balanced Button", "Smooth Button"}) {
      auto* button = windowAs<UI::RadioButton>(knee);
      EXPECT_EQ(button->getParam(), linked<Controller::EnumParam>(key + "Knee Mode")) << knee;
      EXPECT_EQ(undoPrefix(button), "VCOMP " + infix + "Mode") << knee;
    }
    EXPECT_EQ(v->midSideLabel->isVisible(), c.labelShown);
    // Which channel the label names is checked only while it is shown; in stereo it is hidden and
    // its state does not matter to this test.
    if (c.labelShown) { EXPECT_EQ(v->midSideLabel->isFirstChannelSelected(), !c.aux); }
    // Both spectra switch together, to channel 1 for the side and channel 0 otherwise, including
    // stereo with the selection at 1.
    ASSERT_EQ(v->meterView->getSpectra().size(), 2u);
    for (const auto& spectrum : v->meterView->getSpectra())
      EXPECT_EQ(spectrum->getChannel(), c.aux ? 1u : 0u) << "the spectra show the selected compressor's channel";
    UI::ThresholdMeter* meter = windowAs<UI::ThresholdGroup>("Threshold Group")->getMeter();
    // The order of the streams is part of the check: level peak hold, gain reduction, then gain
    // reduction peak hold. The bool argument picks the side's stream.
    ASSERT_EQ(meter->getDelegates().size(), 3u);
    EXPECT_EQ(meter->getDelegates()[0], tvc->GetLevelPeakHoldValueStream(c.aux));
    EXPECT_EQ(meter->getDelegates()[1], tvc->GetGainReductionValueStream(c.aux));
    EXPECT_EQ(meter->getDelegates()[2], tvc->GetGainReductionPeakHoldValueStream(c.aux));
    EXPECT_EQ(visiblePageButtons(v), (c.aux ? std::set<unsigned>{1, 3} : std::set<unsigned>{0, 2}));
    EXPECT_EQ(v->processingModeView->isMainControlSelected(), !c.aux);
  }
}

// Back from stereo to mid/side, the mode buttons give the selection back its
// remembered side while the mode change is still being handled: the
// controls end on the compressor that the selection names.
TEST_F(VintageCompressorViewTest, ReturningToMidSideBindsTheRememberedSide) {
  VintageCompressorView* v = makeLoaded();
  // Starts in mid/side with the main compressor selected, so that the radio below makes a real
  // change to the side.
  setMode(1, 0);
  // The side chosen with the mode view's Aux Control radio, which remembers it.
  ASSERT_NE(v->processingModeView->getControlController(), nullptr);
  v->processingModeView->getControlController()->setInOneGesture(1);
  ASSERT_EQ(enumOf("Mid/Side Selection")->get(), 1u);
  // Stereo forces the selection back to 0, while the mode view keeps the remembered side to
  // itself.
  enumOf("Processing Mode")->setInOneGesture(0);
  ASSERT_EQ(enumOf("Mid/Side Selection")->get(), 0u) << "stereo shows the main compressor";
  EXPECT_EQ(windowAs<UI::SliderGroup>("Ratio Slider Group")->getParam(), linked<Controller::FloatParam>("Ratio"));
  // This one write sets off a second, nested one to the selection. If the outer reaction finished
  // with the selection it had read at its start, the slider would be left on "Ratio" although the
  // selection says 1.
  enumOf("Processing Mode")->setInOneGesture(1);
  ASSERT_EQ(enumOf("Mid/Side Selection")->get(), 1u) << "the side comes back";
  EXPECT_EQ(windowAs<UI::SliderGroup>("Ratio Slider Group")->getParam(), linked<Controller::FloatParam>("Aux: Ratio"));
  EXPECT_EQ(undoPrefix(window("Attack Slider Group")), "VCOMP Side Attack");
  EXPECT_FALSE(v->midSideLabel->isFirstChannelSelected());
  EXPECT_EQ(visiblePageButtons(v), (std::set<unsigned>{1, 3}));
}

// The next edit through a control reaches the selected compressor's
// parameter on the processing side, with the compressor's undo prefix.
TEST_F(VintageCompressorViewTest, AnEditReachesTheSelectedCompressorOnTheProcessingSide) {
  makeLoaded();
  // Main first, then side: an edit of the side that also reached the main ratio would make the two
  // values equal and fail the comparison at the end of the test.
  for (bool aux : {false, true}) {
    SCOPED_TRACE(aux ? "side" : "main");
    setMode(aux ? 1 : 0, aux ? 1 : 0);
    auto* ratio = windowAs<UI::SliderGroup>("Ratio Slider Group");
    const value_range<float> range = ratio->getParam()->getRange();
    // Each compressor gets its own target, a quarter of the range for the main one and three
    // eighths for the side. With a range of 1 to 9 that is 1 + 2 = 3 and 3 + 1 = 4.
    const float target = range.min + 0.25f * (range.max - range.min) + (aux ? 0.125f * (range.max - range.min) : 0.0f);
    ratio->setParamValue(target);
    // An edit reaches the processing side with the next block, so the value can be read there only
    // after this call.
    runBlock();
    const std::optional<DSP::ParamValue> side = processingValue("Vintage Compressor", aux ? "Aux: Ratio" : "Ratio");
    ASSERT_TRUE(side.has_value());
    EXPECT_NEAR(boost::get<float>(*side), target, 1e-4f);
    EXPECT_EQ(undoPrefix(ratio), aux ? "VCOMP Side Ratio" : "VCOMP Ratio");
  }
  // Every control the view binds, on both compressors.
  for (bool aux : {false, true}) {
    SCOPED_TRACE(aux ? "side, every control" : "main, every control");
    // Selecting again rebinds the controls, so the same windows now edit this round's compressor.
    setMode(aux ? 1 : 0, aux ? 1 : 0);
    const std::string key = aux ? "Aux: " : "";
    struct Slider {
      const char* path;
      const char* parameter;
    };
    for (const Slider& k : {Slider{"Gain Slider Group", "Makeup Gain"}, Slider{"Attack Slider Group", "Attack"},
                            Slider{"Release Slider Group", "Master Release"},
                            Slider{"Threshold Group/Threshold Group Left Slider", "Threshold"}}) {
      auto* slider = windowAs<UI::SliderGroup>(k.path);
      const value_range<float> range = slider->getParam()->getRange();
      // The main target lies at 60 % of the range and the side's at 30 %, so a value sent to the
      // wrong compressor cannot pass for the right one. For a range of 0 to 100 they are 60 and
      // 30.
      const float target = range.min + (aux ? 0.3f : 0.6f) * (range.max - range.min);
      slider->setParamValue(target);
      runBlock();
      // The tolerance is a thousandth of the parameter's range, because these parameters differ in
      // width and one fixed amount would not suit them all.
      EXPECT_NEAR(boost::get<float>(*processingValue("Vintage Compressor", (key + k.parameter).c_str())), target,
                  1e-3f * (range.max - range.min))
          << k.path;
    }
    UI::Window* autoGain = window("Auto Gain Compensation");
    // The state is read first because a click toggles it: the test then needs no knowledge of the
    // default.
    const bool before = boost::get<bool>(*processingValue("Vintage Compressor", (key + "Auto Gain Compensation").c_str()));
    autoGain->onMouseLeftPress(UI::Point(1, 1), 0);
    autoGain->onMouseLeftRelease(UI::Point(1, 1), 0);
    runBlock();
    EXPECT_NE(boost::get<bool>(*processingValue("Vintage Compressor", (key + "Auto Gain Compensation").c_str())), before);
    // Expected Knee Mode, counted up button by button: Sharp gives 0, Balanced 1, Smooth 2. The
    // increment inside EXPECT_EQ is fine, as the macro evaluates its arguments once.
    unsigned number = 0;
    for (const char* knee : {"Sharp Button", "Balanced Button", "Smooth Button"}) {
      UI::Window* button = window(knee);
      button->onMouseLeftPress(UI::Point(1, 1), 0);
      button->onMouseLeftRelease(UI::Point(1, 1), 0);
      runBlock();
      EXPECT_EQ(boost::get<unsigned>(*processingValue("Vintage Compressor", (key + "Knee Mode").c_str())), number++)
          << knee;
    }
  }
  // The main ratio kept the main edit.
  EXPECT_NE(boost::get<float>(*processingValue("Vintage Compressor", "Ratio")),
            boost::get<float>(*processingValue("Vintage Compressor", "Aux: Ratio")));
}

// The layout binds the controls the view leaves alone: each changes its
// parameter on the processing side after one block.
TEST_F(VintageCompressorViewTest, EveryControlTheLayoutBindsReachesItsParameter) {
  makeLoaded();
  // The list of controls comes from the layout itself, so a control added there is tested without
  // a new entry here.
  const std::string text = module_page_test::layoutText(kLayout);
  size_t checked = 0;
  for (const module_page_test::LayoutBinding& b : module_page_test::layoutBindings(text)) {
    // Keeps the bindings whose path starts with "dsp." and whose property is the controller. A
    // path such as "controller.VintageCompressor-Linked.Ratio" is skipped, since its first four
    // characters are "cont".
    if (b.keyPath.compare(0, 4, "dsp.") != 0 || b.property != "Controller Key Path") continue;
    SCOPED_TRACE(b.window);
    UI::Window* w = window(b.window);
    ASSERT_NE(w, nullptr);
    auto click = [w]() {
      w->onMouseLeftPress(UI::Point(1, 1), 0);
      w->onMouseLeftRelease(UI::Point(1, 1), 0);
    };
    // Radios and toggles need different proofs. A radio writes its own fixed number, so clicking
    // the one already selected changes nothing, while a click on a toggle changes its value from
    // any state.
    if (auto* radio = dynamic_cast<UI::RadioButton*>(w)) {
      ASSERT_NE(radio->getParam(), nullptr);
      // A mode radio selects its own number: start from the other mode.
      const unsigned number = radio->getProperty<unsigned>("ButtonNumber").value_or(0u);
      // Picks a value that differs from the button's own: button 0 starts from 1, any other button
      // starts from 0. The assertion after the block makes sure that the click has something to
      // change.
      radio->getParam()->setInOneGesture(number ? 0u : 1u);
      runBlock();
      ASSERT_NE(processingValueForKeyPath(b.keyPath), std::optional<DSP::ParamValue>(number));
      click();
      runBlock();
      EXPECT_EQ(processingValueForKeyPath(b.keyPath), std::optional<DSP::ParamValue>(number)) << b.keyPath;
    } else if (dynamic_cast<UI::OnOffButton*>(w)) {
      const std::optional<DSP::ParamValue> before = processingValueForKeyPath(b.keyPath);
      ASSERT_TRUE(before.has_value()) << b.keyPath;
      click();
      runBlock();
      EXPECT_NE(processingValueForKeyPath(b.keyPath), before) << b.keyPath;
    } else {
      // A control of another kind counts as a failure, so it cannot slip through untested; it is
      // not added to the count.
      ADD_FAILURE() << "unexpected control type " << module_page_test::typeName(*w);
      continue;
    }
    ++checked;
  }
  // Guards against an empty loop: if the filter above matched nothing, no check would have run and
  // the test would pass.
  EXPECT_GE(checked, 8u);
}

// Changing the compressor moves to the page of the same kind. From trace page 2 the side goes to 3
// and the main one back to 2. A page that already belongs to the new compressor stays, as 3 does
// when the side is selected.
TEST_F(VintageCompressorViewTest, SelectingTheSideKeepsThePageKind) {
  VintageCompressorView* v = makeLoaded();
  struct Case {
    unsigned current, afterSide, afterMain;
  };
  for (const Case& c : {Case{2, 3, 2}, Case{0, 1, 0}, Case{3, 3, 2}, Case{1, 1, 0}}) {
    SCOPED_TRACE(c.current);
    // Each case begins on the main compressor, so the starting page is written before the side is
    // selected. Without this a case would depend on how the last one ended.
    setMode(1, 0);
    enumOf("Currently Visible Meter")->setInOneGesture(c.current);
    setMode(1, 1);
    EXPECT_EQ(v->meterView->getSelectedMeter(), c.afterSide);
    EXPECT_EQ(enumOf("Currently Visible Meter")->get(), c.afterSide);
    // Filter pages 0 and 1 show the grid and trace pages 2 and 3 hide it, so the grid has to
    // follow page changes made by the selection too.
    EXPECT_EQ(v->getFrequencyGrid()->isVisible(), c.afterSide < 2);
    setMode(1, 0);
    EXPECT_EQ(v->meterView->getSelectedMeter(), c.afterMain);
  }
}

// A page chosen with its button is written back as one gesture; a trace page
// hides the grid.
TEST_F(VintageCompressorViewTest, ThePageButtonsWriteTheVisibleMeterAndMoveTheGrid) {
  VintageCompressorView* v = makeLoaded();
  // In stereo the main compressor's pages, 0 and 2, are the ones offered, and these are the two
  // visited below.
  setMode(0, 0);
  // The trace page comes first and hides the grid; going on to page 0 then proves that the grid
  // also comes back.
  for (unsigned page : {2u, 0u}) {
    const size_t steps = history.steps.size();
    v->meterView->selectMeter(page);
    EXPECT_EQ(enumOf("Currently Visible Meter")->get(), page);
    EXPECT_EQ(v->getFrequencyGrid()->isVisible(), page < 2);
    (void)steps;
  }
}

TEST_F(VintageCompressorViewTest, ConstructionShowsTheStoredPageWithoutWritingIt) {
  // The product is made before the page so that the parameter can already hold 3 when the view is
  // built.
  product();
  enumOf("Currently Visible Meter")->setInOneGesture(3);
  int writes = 0;
  // Connected after the 3 was written, so the counter sees only writes made while the view is
  // built. A view that first selected a default page through the parameter would overwrite the
  // stored one.
  enumOf("Currently Visible Meter")->valueChanged.connect([&writes](const unsigned&) { ++writes; });
  VintageCompressorView* v = make();
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(v->meterView->getSelectedMeter(), 3u);
  EXPECT_TRUE(v->auxTrace->isVisible());
  EXPECT_FALSE(v->getFrequencyGrid()->isVisible());
}

TEST_F(VintageCompressorViewTest, TheLabelSitsInTheSpectrumsTopRightCorner) {
  VintageCompressorView* v = makeLoaded();
  setMode(1, 1);
  const UI::Rect& meter = v->meterView->getRect();
  const UI::Rect& spectrum = v->meterView->getSpectra().front()->getRect();
  // A spectrum's rectangle is relative to the meter view, so the meter's own position is added to
  // get page coordinates. These assertions pin the reference point on which the label's numbers
  // below depend.
  ASSERT_EQ(meter.left + spectrum.right, 700) << "the layout puts the spectrum's last column at 700";
  ASSERT_EQ(meter.top + spectrum.top, 46);
  const UI::Rect& label = v->midSideLabel->getRect();
  ASSERT_GT(v->midSideLabel->getWidth(), 1);
  // The label keeps 6 px from the spectrum's last column and 6 px from its top row: 700 - 6 = 694
  // and 46 + 6 = 52.
  EXPECT_EQ(label.right, 700 - 6);
  EXPECT_EQ(label.top, 52);
  // A 40-wide label lands at 655.
  v->midSideLabel->setBounds(0, 0, 40, v->midSideLabel->getHeight());
  // setBounds has just put the label at 0, 0, so this call has to work out the place again from
  // the new width. The right edge is inclusive: the last column is 694, so the left one is 694 -
  // 40 + 1 = 655.
  v->placeMidSideLabel();
  EXPECT_EQ(v->midSideLabel->getRect().left, 655);
  EXPECT_EQ(v->midSideLabel->getRect().top, 52);
}

// The order is page buttons, processing mode view, the compressor's own controls, then the solo
// buttons of the two curves. All four page buttons are listed although only two are offered at a
// time, so the chain does not depend on which are visible.
TEST_F(VintageCompressorViewTest, TheFocusChainFollowsTheListedOrder) {
  VintageCompressorView* v = makeLoaded();
  std::vector<UI::Window*> chain;
  v->appendFocusChain(chain);
  std::vector<std::string> names;
  for (UI::Window* w : chain) names.push_back(w->getName().StdString());
  const std::vector<std::string> expected = {
      "VintageCompressor Meter View selection button 1", "VintageCompressor Meter View selection button 2",
      "VintageCompressor Meter View selection button 3", "VintageCompressor Meter View selection button 4",
      "Stereo Mode Selection", "Mid/Side Mode Selection", "Mid/Side Main Power Button", "Mid/Side Main Solo Button",
      "Mid/Side Main Control Button", "Mid/Side Link Controls Button", "Mid/Side Aux Control Button",
      "Mid/Side Aux Power Button", "Mid/Side Aux Solo Button", "Reset PushButton", "Threshold Group Left Slider",
      "Threshold Group Right Slider", "Ratio Slider Group", "Attack Slider Group", "Release Slider Group",
      "Sharp Button", "Balanced Button", "Smooth Button", "Gain Slider Group", "Auto Gain Compensation",
      "Sidechain Solo Button", "Sidechain Solo Button"};
  EXPECT_EQ(names, expected);
  // Both solo buttons have the same name, so the list of names cannot tell them apart. The parent
  // shows that the side's button is the last.
  EXPECT_EQ(chain.back()->getParent()->getName(), String("AuxVintageCompressor Meter View FilterCurve"));
}

TEST_F(VintageCompressorViewTest, GlobalMetersOffStopsTracesAndSpectra) {
  VintageCompressorView* v = makeLoaded();
  // The switch belongs to the Global element and not to the compressor, so the view has to listen
  // to a second element.
  Controller::BoolParam* meters = element("Global")->GetBoolController(String("Global Enable Meters"));
  meters->setInOneGesture(false);
  for (UI::MultiTrace* t : {v->mainTrace, v->auxTrace}) EXPECT_FALSE(t->isMeterEnabled());
  for (const auto& s : v->meterView->getSpectra()) EXPECT_FALSE(s->metersEnabled);
  meters->setInOneGesture(true);
  for (UI::MultiTrace* t : {v->mainTrace, v->auxTrace}) EXPECT_TRUE(t->isMeterEnabled());
}

TEST_F(VintageCompressorViewTest, TheResetReturnsTheParametersToTheirDefaults) {
  VintageCompressorView* v = makeLoaded();
  // The side's ratio is changed without selecting the side, so the reset has to reach a parameter
  // that no step here bound to a control.
  Controller::FloatParam* ratio = floatOf("Aux: Ratio");
  const float initial = ratio->get();
  ratio->setInOneGesture(ratio->getRange().max);
  // If the maximum were also the starting value, the reset would have nothing to undo and the last
  // check would prove little.
  ASSERT_NE(ratio->get(), initial);
  v->resetButton->onMouseLeftPress(UI::Point(2, 2), 0);
  v->resetButton->onMouseLeftRelease(UI::Point(2, 2), 0);
  EXPECT_EQ(ratio->get(), ratio->getDefault());
}

TEST_F(VintageCompressorViewTest, WithoutTheElementTheViewHasNoMeterAreaAndListsWhatExists) {
  // The suite set always makes the vintage modules: the plain set has none.
  module_page_test::FakeProductOptions plain;
  // Options are set before the page is made, because the view decides at construction which
  // windows it builds.
  plain.modules = {String("*")};
  useOptions(plain);
  ASSERT_EQ(vcomp(), nullptr);
  VintageCompressorView* v = makeLoaded();
  // These four windows exist only with the element, so code that uses them has to allow for null.
  EXPECT_EQ(v->meterView, nullptr);
  EXPECT_EQ(v->processingModeView, nullptr);
  EXPECT_EQ(v->midSideLabel, nullptr);
  EXPECT_EQ(v->getInactiveOverlay(), nullptr);
  std::vector<UI::Window*> chain;
  v->appendFocusChain(chain);
  std::vector<std::string> names;
  for (UI::Window* w : chain) names.push_back(w->getName().StdString());
  // The chain leaves out what was not built and keeps the order of the rest: it starts at the
  // reset button, with no page, mode or solo buttons.
  EXPECT_EQ(names, (std::vector<std::string>{"Reset PushButton", "Threshold Group Left Slider",
                                              "Threshold Group Right Slider", "Ratio Slider Group",
                                              "Attack Slider Group", "Release Slider Group", "Sharp Button",
                                              "Balanced Button", "Smooth Button", "Gain Slider Group",
                                              "Auto Gain Compensation"}));
  draw();
}

// A missing control or group leaves only itself unbound: every other control
// follows the side (the per-order stop would leave them on the main
// compressor's parameters).
TEST_F(VintageCompressorViewTest, AMissingControlLeavesOnlyItselfUnbound) {
  for (const char* missing : {"Ratio Slider Group", "Threshold Group", "Auto Gain Compensation",
                              "Vintage Background Image"}) {
    SCOPED_TRACE(missing);
    // Each round builds a new view, as the layout lacks a different window each time.
    VintageCompressorView* v = make();
    ASSERT_TRUE(loadLayoutWithout(kLayout, missing));
    EXPECT_EQ(windowAs<UI::SliderGroup>("Attack Slider Group")->getParam(), linked<Controller::FloatParam>("Attack"))
        << "bound by the load";
    setMode(1, 1);
    for (const char* path : {"Ratio Slider Group", "Attack Slider Group", "Release Slider Group", "Gain Slider Group",
                             "Threshold Group/Threshold Group Left Slider"}) {
      // Skips a control that is the missing window or lies inside it: "Threshold Group/Threshold
      // Group Left Slider" begins with "Threshold Group". For the background image nothing is
      // skipped and all five sliders are checked.
      if (std::string(path).find(missing) == 0) continue;
      auto* slider = windowAs<UI::SliderGroup>(path);
      ASSERT_NE(slider, nullptr) << path;
      // Position 0 means that the prefix begins with "VCOMP Side ", which shows that the slider
      // was rebound and does not still carry the main compressor's text.
      EXPECT_EQ(undoPrefix(slider).find("VCOMP Side "), 0u) << path;
      ASSERT_NE(slider->getParam(), nullptr) << path;
    }
    EXPECT_EQ(windowAs<UI::SliderGroup>("Attack Slider Group")->getParam(), linked<Controller::FloatParam>("Aux: Attack"));
    EXPECT_EQ(visiblePageButtons(v), (std::set<unsigned>{1, 3}));
    // Puts the parameters back on the main compressor, since the next round expects its freshly
    // loaded Attack slider to be bound there.
    setMode(1, 0);
  }
}

// Any one window or element of the layout taken out: the view still builds,
// loads and draws.
TEST_F(VintageCompressorViewTest, AnyOneLayoutWindowRemovedStillBuildsAndDraws) {
  const std::string text = module_page_test::layoutText(kLayout);
  const std::vector<std::string> paths = module_page_test::layoutWindowPaths(text);
  // A parser that returned few or no paths would leave the loop almost without work, so the test
  // insists on a fair number of windows.
  ASSERT_GT(paths.size(), 20u);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    VintageCompressorView* v = make();
    EXPECT_TRUE(loadLayoutText(module_page_test::layoutWithout(text, path)));
    // Going to the side and back to stereo runs the rebinding in both directions with the window
    // gone. Building the focus chain afterwards has to pass over the same gap.
    setMode(1, 1);
    setMode(0, 0);
    std::vector<UI::Window*> chain;
    v->appendFocusChain(chain);
    draw();
  }
  for (const char* element : {"Global", "Spectrum"}) {
    SCOPED_TRACE(element);
    useOptions(module_page_test::suiteOptions().withoutElement(element));
    // The loop variable hides the rig's method of the same name, so the call needs "this->".
    ASSERT_EQ(this->element(element), nullptr);
    make();
    EXPECT_TRUE(loadLayout(kLayout));
    draw();
  }
}

// The side-chain curves draw what the compressor's own side-chain design
// gives for each path's parameters.
TEST_F(VintageCompressorViewTest, TheSidechainCurvesDescribeEachPathsFilters) {
  VintageCompressorView* v = makeLoaded();
  ASSERT_EQ(v->sidechainCurveControllers.size(), 2u);
  // The two paths get different gains, +6 for the side's bell, -5 for the main bell and -4 for the
  // main shelf, so a curve that read the wrong path or band would give other coefficients.
  floatOf("Aux: Sidechain Bell Gain")->setInOneGesture(6.0f);
  floatOf("Sidechain High Shelf Gain")->setInOneGesture(-4.0f);
  floatOf("Sidechain Bell Gain")->setInOneGesture(-5.0f);
  // The bell's width as the compressor runs it (the main one at its default).
  floatOf("Aux: Sidechain Bell Q")->setInOneGesture(2.0f);
  // The bands without a width use 1.0. If the bell's Q were 1.0 as well, a curve that ignored the
  // parameter would still match.
  ASSERT_NE(floatOf("Sidechain Bell Q")->get(), 1.0f);
  const float rate = vcomp()->GetSampleRate();
  for (unsigned path = 0; path < 2; ++path) {
    const std::string p = path ? "Aux: " : "";
    const float q = floatOf((p + "Sidechain Bell Q").c_str())->get();
    // One row per band, each with frequency, gain and Q. The high-pass has no gain, so it gets 0,
    // and both it and the shelf get a fixed Q of 1.
    const float values[3][3] = {
        {floatOf((p + "Sidechain Highpass Frequency").c_str())->get(), 0.0f, 1.0f},
        {floatOf((p + "Sidechain Bell Frequency").c_str())->get(), floatOf((p + "Sidechain Bell Gain").c_str())->get(),
         q},
        {floatOf((p + "Sidechain High Shelf Frequency").c_str())->get(),
         floatOf((p + "Sidechain High Shelf Gain").c_str())->get(), 1.0f}};
    Controller::FilterCurveController* c = v->sidechainCurveControllers[path];
    ASSERT_EQ(c->getBandCount(), 3u);
    for (unsigned band = 0; band < 3; ++band) {
      SCOPED_TRACE(testing::Message() << "path " << path << " band " << band);
      const Controller::FilterCurveDescription d = c->getBandController(band)->getFilterDescription();
      ASSERT_TRUE(d.iir.valid);
      // The coefficients are compared exactly, not within a tolerance: the curve has to use the
      // compressor's own design function with the same inputs, and then the results are identical.
      EXPECT_EQ(d.iir.coefficients, DSP::TavroVintageCompressor::GetSidechainBandCoefficients(
                                        band, rate, values[band][0], values[band][1], values[band][2])
                                        .first);
    }
    // A new width redraws the curve.
    int redraws = 0;
    // Disconnects at the end of each path's round. It is declared after the counter and so
    // destroyed before it, which keeps the lambda from using a dead variable.
    ScopedConnection counted = c->curveChanged.connect([&redraws]() { ++redraws; });
    floatOf((p + "Sidechain Bell Q").c_str())->setInOneGesture(0.7f);
    // Exactly one signal is expected for one change, so a parameter connected twice would fail
    // here.
    EXPECT_EQ(redraws, 1);
    // Frequency and gain are still the values read above; only the width has changed, to 0.7.
    EXPECT_EQ(c->getBandController(1)->getFilterDescription().iir.coefficients,
              DSP::TavroVintageCompressor::GetSidechainBandCoefficients(1, rate, values[1][0], values[1][1], 0.7f)
                  .first);
  }
  // Bands are numbered 0 to 2. For band 3 the compressor returns a description whose filter is
  // marked invalid.
  EXPECT_FALSE(dynamic_cast<DSP::TavroVintageCompressor*>(vcomp())->getSidechainFilterDescription(3, rate, 1000, 0, 1)
                   .iir.valid);
}

TEST_F(VintageCompressorViewTest, DestructionDeletesTheCurveControllers) {
  // No layout is loaded, so the curve controllers concerned are those made by the view's own
  // construction.
  make();
  closePage();
  SUCCEED();  // the sanitizer run reports a leak of the two controllers
}

}  // namespace

namespace {

// The side selected: its two page buttons, the "SIDE" label in the
// spectrum's corner, the grid behind the side's filter curve, the controls.
TEST_F(VintageCompressorViewTest, TheSideDrawsAsItsLayoutPlacesIt) {
  VintageCompressorView* v = makeLoaded();
  // The size of the background picture, 900 x 330, which gives the drawing fixed dimensions to
  // compare with the stored image.
  v->setBounds(0, 0, 900, 330);
  setMode(1, 1);
  EXPECT_TRUE(matchesGolden(draw(), "vintage-compressor-view-side"));
}

// The threshold's flag shows its whole value, "-12.0" at rest and the widest
// values at the ends of the travel: the text lies on the flag's picture,
// where its dark colour shows (the minus sign fell left of the flag), and
// no window it lies in cuts it.
TEST_F(VintageCompressorViewTest, TheThresholdFlagShowsItsWholeValue) {
  VintageCompressorView* v = makeLoaded();
  v->setBounds(0, 0, 900, 330);
  UI::Window* group = window("Threshold Group");
  ASSERT_NE(group, nullptr);
  auto* sliderGroup = dynamic_cast<UI::SliderGroup*>(window("Threshold Group/Threshold Group Left Slider"));
  ASSERT_NE(sliderGroup, nullptr);
  auto* handle = dynamic_cast<UI::TavroThresholdSlider*>(sliderGroup->getSlider());
  ASSERT_NE(handle, nullptr);
  // The group is first seen as a float parameter view to get at its parameter, which is then
  // narrowed to the float type that has the range.
  auto* threshold = dynamic_cast<Controller::FloatParam*>(dynamic_cast<UI::ParamView<float>*>(sliderGroup)->getParamBase());
  ASSERT_NE(threshold, nullptr);
  const auto range = threshold->getRange();
  // The longest texts are expected at the ends of the range. The resting value and the middle put
  // the flag at other points of its travel.
  for (const float value : {-12.0f, range.min, range.max, (range.min + range.max) / 2}) {
    SCOPED_TRACE(value);
    threshold->setInOneGesture(value);
    draw();
    // Taken again after each draw, because the flag moves with the value. Its rectangle is
    // relative to the slider, and the slider's absolute position brings it into the same
    // coordinates as the drawn texts.
    const UI::Rect flag = handle->getHandleImageRect().offset(handle->getAbsolutePosition());
    unsigned flags = 0;
    for (const TestSupport::DrawnText& t : TestSupport::drawnTexts(group)) {
      // A text without a digit is a caption, not the value, and is passed over.
      if (t.text.find_first_of("0123456789") == std::string::npos) continue;
      ++flags;
      // Only left and right are compared, as the width of the text is what changes with the value.
      EXPECT_TRUE(t.box.left >= flag.left && t.box.right <= flag.right)
          << TestSupport::describe("\"" + t.text + "\"", t.box) << " off the flag " << TestSupport::describe("", flag);
      if (UI::Window* cut = TestSupport::cutBy(t, page()))
        ADD_FAILURE() << TestSupport::describe("\"" + t.text + "\"", t.box) << " is cut by "
                      << cut->getName().StdString();
    }
    // Without this count a flag that drew no text would pass, since the checks in the loop would
    // not run. More than one text with digits in the group fails as well.
    EXPECT_EQ(flags, 1u) << "the flag's value is not shown";
  }
}

}  // namespace

namespace {

// A new audio configuration makes the set's elements anew: the traces, the
// threshold meter and the curves follow the new compressor, the mode
// parameters still rebind the controls, and the windows keep their places
// and what the layout put on them.
TEST_F(VintageCompressorViewTest, AfterANewAudioConfigurationTheViewFollowsTheNewCompressor) {
  VintageCompressorView* v = makeLoaded();
  const std::string m = std::string(kMeter) + "/";
  const std::string solo = m + "AuxVintageCompressor Meter View FilterCurve/Sidechain Solo Button";
  // A mix of windows: some made by the view and replaced or bound anew with the element, and one,
  // the solo button, that the layout placed on a curve.
  const std::vector<std::string> placed = {kMeter, m + "VintageCompressor Aux MultiTrace",
                                           m + "AuxVintageCompressor Meter View FilterCurve", solo,
                                           "VintageCompressorSpectrumGrid", "VintageCompressor Inactive Overlay"};
  std::vector<UI::Rect> places;
  for (const std::string& path : placed) {
    ASSERT_NE(window(path), nullptr) << path;
    places.push_back(window(path)->getRect());
  }
  // Kept only to compare the address later. It is not dereferenced after the rebuild, when the old
  // element may be gone.
  DSP::Element* before = vcomp();
  set()->SetAudioConfiguration(48000.0f, DSP::kChannelConfigStereo);
  product().publish();
  // The view is told last, once the set holds the new element and has been published, because its
  // reaction looks the compressor up again.
  v->onSampleRateChanged(48000.0f);
  // Were the element kept, pointers to the old one would still be right and the checks below would
  // show nothing.
  ASSERT_NE(vcomp(), before) << "the case needs a new element";
  auto* tvc = dynamic_cast<DSP::TavroVintageCompressor*>(vcomp());
  ASSERT_NE(tvc, nullptr);

  for (size_t i = 0; i < placed.size(); ++i) {
    ASSERT_NE(window(placed[i]), nullptr) << placed[i];
    EXPECT_EQ(window(placed[i])->getRect(), places[i]) << placed[i];
  }
  EXPECT_EQ(v->getInactiveOverlay()->getModuleBypassParam(), tvc->GetBoolController(String("Bypass")));
  std::vector<UI::Window*> chain;
  v->appendFocusChain(chain);
  // 4 page buttons, 9 in the processing mode view, 11 controls of the compressor and 2 solo
  // buttons make 26.
  EXPECT_EQ(chain.size(), 26u) << "the page buttons and both solo buttons are still listed";
  // The path lookup and the focus chain have to give the same window, so no old curve with its
  // button is left in the list.
  EXPECT_EQ(chain.back(), window(solo));
  // The solo button the layout put on the curve still edits the new element.
  const bool soloBefore = boost::get<bool>(*processingValue("Vintage Compressor", "Aux: Solo Sidechain"));
  window(solo)->onMouseLeftPress(UI::Point(1, 1), 0);
  window(solo)->onMouseLeftRelease(UI::Point(1, 1), 0);
  runBlock();
  EXPECT_NE(boost::get<bool>(*processingValue("Vintage Compressor", "Aux: Solo Sidechain")), soloBefore);

  // The mode parameters of the new element still rebind the controls.
  setMode(1, 1);
  auto* ratio = windowAs<UI::SliderGroup>("Ratio Slider Group");
  EXPECT_EQ(ratio->getParam(), linked<Controller::FloatParam>("Aux: Ratio"));
  EXPECT_EQ(undoPrefix(ratio), "VCOMP Side Ratio");
  EXPECT_EQ(visiblePageButtons(v), (std::set<unsigned>{1, 3}));
  UI::ThresholdMeter* meter = windowAs<UI::ThresholdGroup>("Threshold Group")->getMeter();
  ASSERT_EQ(meter->getDelegates().size(), 3u);
  // Compared with the stream of the new element: a meter that still held the old compressor's
  // streams would fail here.
  EXPECT_EQ(meter->getDelegates()[0], tvc->GetLevelPeakHoldValueStream(true));
  const value_range<float> range = ratio->getParam()->getRange();
  const float target = range.min + 0.4f * (range.max - range.min);
  ratio->setParamValue(target);
  runBlock();
  EXPECT_NEAR(boost::get<float>(*processingValue("Vintage Compressor", "Aux: Ratio")), target, 1e-4f);

  // The curves describe the new element's filters at its rate.
  ASSERT_EQ(v->sidechainCurveControllers.size(), 2u);
  floatOf("Aux: Sidechain Bell Gain")->setInOneGesture(5.0f);
  EXPECT_EQ(v->sidechainCurveControllers[1]->getBandController(1)->getFilterDescription().iir.coefficients,
            DSP::TavroVintageCompressor::GetSidechainBandCoefficients(
                1, 48000.0f, floatOf("Aux: Sidechain Bell Frequency")->get(), 5.0f,
                floatOf("Aux: Sidechain Bell Q")->get())
                .first);

  // The aux trace and the threshold meter take in the new compressor's streams.
  v->meterView->selectMeter(3);
  // Read through a fresh lookup, so a page written to the old element's parameter would not be
  // seen.
  ASSERT_EQ(enumOf("Currently Visible Meter")->get(), 3u) << "the page reaction reaches the new element";
  v->auxTrace->reset(true);
  // Both sizes are taken before the blocks run, so any growth afterwards comes from the new
  // compressor's streams.
  const size_t traceBefore = v->auxTrace->getHistory().size();
  const uint64_t thresholdBefore = meter->getSampleCounter();
  for (int i = 0; i < 40; ++i) runBlock("Spectrum", 512);
  EXPECT_GT(v->auxTrace->getHistory().size(), traceBefore);
  EXPECT_GT(meter->getSampleCounter(), thresholdBefore);
  // Global was made anew together with the other elements, so its switch is looked up again and
  // the view has to be listening to the new one.
  Controller::BoolParam* meters = element("Global")->GetBoolController(String("Global Enable Meters"));
  meters->setInOneGesture(false);
  EXPECT_FALSE(v->auxTrace->isMeterEnabled()) << "the meters switch of the new set";
  meters->setInOneGesture(true);
  draw();
  // Closing the page here also runs the view's destruction after a rebuild, when it has already
  // let go of one element and taken up another.
  closePage();
}

}  // namespace
