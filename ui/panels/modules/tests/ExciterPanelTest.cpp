// The exciter panel on the suite set with its layout: windows and types,
// bindings, meter pages, main and aux processors, band enabling and
// selection, resets, operations and the focus order.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "controller/Param.h"
#include "dsp/modules/CrossoverLearning.h"
#include "dsp/modules/FilterCurveController.h"
#include "ui/core/ParamView.h"
#include "ui/core/UIClock.h"
#include "ui/panels/equalizer/DynamicMidSideLabel.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/ExciterPanel.h"
#include "ui/panels/modules/tests/ModulePageRig.h"
#include "ui/panels/multiband/CrossoverView.h"
#include "ui/panels/multiband/MultibandElementViewController.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/controls/RadioButton.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace {

using module_page_test::ModulePageRig;
using UI::Panel::Exciter;

// Names the layout file's page and the two containers that hold the controls of the main and the
// aux processor. The container names are also the first part of the window paths built below, so
// they must match the layout's spelling exactly.
const char* const kLayout = "Exciter Panel";
const char* const kMain = "Main Processing Container";
const char* const kAux = "Aux Processing Container";

// Builds a slider's window path from a path number, 0 for main and nonzero for aux, and a band
// number counted from 1. In the aux container the window name itself carries the "Aux: " prefix:
// (1, "Mix", 4) gives "Aux Processing Container/Aux: Mix Slider Band 4", while (0, "Amount", 2)
// gives "Main Processing Container/Amount Slider Band 2".
std::string bandSliderPath(unsigned path, const char* what, unsigned n) {
  return std::string(path ? kAux : kMain) + "/" + (path ? "Aux: " : "") + what + " Slider Band " + std::to_string(n);
}

// Fixture that opens the exciter panel on the rig's processing set and gives short access to the
// module's parameters and the panel's windows. Parameters can be set before open() and read after
// closePage(), because the module outlives the page; tests that loop over cases therefore put back
// the values the next case relies on.
class ExciterPanelTest : public ModulePageRig {
 protected:
  // As the main window makes it: band capacity 4, panel index 3.
  Exciter* make() {
    panel = makePanel<Exciter>(Exciter::kBandCapacity, Exciter::kPanelIndex);
    return panel;
  }
  // Makes the panel and, unless told otherwise, loads its layout. With false only what the
  // constructor makes is present, which separates the constructor's work from the layout's. The
  // load is checked with EXPECT because gtest's ASSERT macros need a function returning void.
  Exciter* open(bool withLayout = true) {
    make();
    if (withLayout) {
      EXPECT_TRUE(loadLayout(kLayout));
    }
    return panel;
  }
  DSP::Element* module() { return element("Exciter"); }
  Controller::EnumParam* moduleEnum(const char* name) { return module()->GetEnumController(String(name)); }
  Controller::BoolParam* moduleBool(const char* name) { return module()->GetBoolController(String(name)); }
  Controller::FloatParam* moduleFloat(const std::string& name) {
    return module()->GetFloatController(String(name.c_str()));
  }
  // Counts bands from 0, unlike slider(), which counts from 1: bypass(1) is "Band 1 Bypass" and
  // governs the sliders named "Band 2".
  Controller::BoolParam* bypass(unsigned index) {
    return moduleBool(("Band " + std::to_string(index) + " Bypass").c_str());
  }
  UI::MultiMeterView* meterView() { return panel->getMultiMeterView(); }
  // Finds a band slider by path and 1-based band number. Tests that use the result for more than a
  // comparison mostly check it for null first, so a changed layout name shows up as a failed
  // expectation.
  UI::SliderGroup* slider(unsigned path, const char* what, unsigned n) {
    return windowAs<UI::SliderGroup>(bandSliderPath(path, what, n));
  }

  // Set by make() and not cleared when a test closes the page, so a test must call open() or
  // make() again before it uses the pointer after closePage().
  Exciter* panel = nullptr;
};

// The main window's construction (band count 4, then panel index 3) through
// the rig; a panel index alone must not pass for the band count.
static_assert(!std::is_constructible<Exciter, UI::Frame*, UI::Window*, DSP::AutoDSPSet*, UI::HistoryWindow*,
                                     UI::PulseOverlayTimer*, Util::ConfigFile*, unsigned int>::value,
              "the exciter takes its band count before the panel index");

TEST_F(ExciterPanelTest, BuildsAndLoadsItsLayoutWithoutBindingFailures) {
  open();
  EXPECT_EQ(4u, panel->maxBands);
  EXPECT_EQ(3u, panel->panelIndex);
  // Four bands with an Amount and a Mix slider each on the main path make eight. The aux sliders
  // are kept in a list of their own, so resetAllToDefaults() does not reach them.
  EXPECT_EQ(8u, panel->floatControls.size());
  // Reports each logged binding failure as its own test failure, so the output names the key paths
  // concerned instead of giving a bare count.
  for (const String& line : UI::Panel::bindingFailures()) ADD_FAILURE() << line.StdString();
  EXPECT_TRUE(panel->isLayoutLoaded());
  ASSERT_NE(nullptr, panel->getBandController());
  EXPECT_EQ(4u, panel->getBandController()->GetMaxBands());
  EXPECT_EQ(3u, panel->getBandController()->cutoffParams.size()) << "three constraint key paths for four bands";
  draw();
}

// What the constructor makes and what the layout provides, with types.
TEST_F(ExciterPanelTest, EveryListedWindowExistsWithItsType) {
  open();
  const std::pair<const char*, const char*> made[] = {
      {"Solo OnOffButton", "UI::SaffronProperOnOffButton"},
      {"Exciter Multi Meter View", "UI::MultiMeterView"},
      {"Exciter Multi Meter View/Exciter Crossover View", "UI::CrossoverView"},
      {"Exciter Multi Meter View/Exciter Multi Meter View Spectrum 0", "UI::SpectrumUI"},
      {"Exciter Multi Meter View/Exciter Multi Meter View Difference Spectrum 1", "UI::DifferenceSpectrum"},
      {"Exciter Multi Meter View/AuxExciter Multi Meter View Difference Spectrum 2", "UI::DifferenceSpectrum"},
      {"Exciter Inactive Overlay", "UI::PanelInactiveOverlay"},
      {"Exciter Spectrum Mid Side Label", "UI::DynamicMidSideLabel"},
      {"Exciter Processing Mode View", "UI::ProcessingModeView"},
      {"Reset PushButton", "UI::TavroPushButton"},
  };
  std::map<std::string, std::string> types;
  // Collects path and type of the page's windows. A listed window that is missing makes operator[]
  // insert an empty type below, so the comparison fails with the window's path and the loop goes
  // on.
  for (const auto& w : pageWindows()) types[w.first] = w.second;
  for (const auto& w : made) EXPECT_EQ(w.second, types[w.first]) << w.first;
  EXPECT_FALSE(window("Solo OnOffButton")->isVisible());

  for (unsigned path = 0; path < 2; ++path) {
    const std::string c = path ? kAux : kMain;
    // The prefix recurs at every level inside the aux container, on the mode view and again on its
    // buttons, as in "Aux Processing Container/Aux: Exciter Mode View/Aux: Tape Mode Button".
    const std::string prefix = path ? "Aux: " : "";
    for (unsigned n = 1; n <= 4; ++n)
      for (const char* what : {"Amount", "Mix"}) EXPECT_NE(nullptr, slider(path, what, n)) << c << what << n;
    for (const char* mode : {"Warm", "Retro", "Tape", "Tube", "Triode", "Dual Triode"})
      EXPECT_NE(nullptr, windowAs<UI::RadioButton>(c + "/" + prefix + "Exciter Mode View/" + prefix + mode +
                                                   " Mode Button"))
          << c << mode;
    for (const char* o : {"Oversample Off Button", "Oversample On Button"})
      EXPECT_NE(nullptr, windowAs<UI::RadioButton>(c + "/" + prefix + o)) << c << o;
  }
  // The panel's lists hold the layout's sliders.
  for (unsigned b = 0; b < 4; ++b) {
    // bandSlider() takes a band index from 0 and a flag that picks Mix over Amount. The aux list
    // is flat with the two kinds interleaved, Amount at 2b and Mix at 2b + 1, so band 3 (b = 2)
    // sits at positions 4 and 5.
    EXPECT_EQ(slider(0, "Amount", b + 1), panel->bandSlider(0, b, false));
    EXPECT_EQ(slider(0, "Mix", b + 1), panel->bandSlider(0, b, true));
    EXPECT_EQ(slider(1, "Amount", b + 1), panel->getAuxBandSliders()[2 * b]);
    EXPECT_EQ(slider(1, "Mix", b + 1), panel->getAuxBandSliders()[2 * b + 1]);
  }
}

// Every control that the layout binds moves its parameter on the
// processing side after one block; the panel-bound oversample buttons too.
TEST_F(ExciterPanelTest, EveryBoundControlReachesTheProcessingSide) {
  open();
  unsigned checked = 0;
  for (const module_page_test::LayoutBinding& b :
       module_page_test::layoutBindings(module_page_test::layoutText(kLayout))) {
    // The layout binds other properties too; only controller key paths name a parameter that can
    // be followed to the processing side.
    if (b.property != "Controller Key Path") continue;
    SCOPED_TRACE(b.window + " -> " + b.keyPath);
    UI::Window* w = window(b.window);
    ASSERT_NE(nullptr, w);
    // Keeps what follows the second dot, so "A.B.Band 1 Mix" gives "Band 1 Mix". With fewer than
    // two dots the inner search returns npos, npos + 1 wraps to 0, and the whole key path is used
    // as the name.
    const std::string name = b.keyPath.substr(b.keyPath.find('.', b.keyPath.find('.') + 1) + 1);
    DSP::ParamValue expected;
    if (auto* f = dynamic_cast<UI::ParamView<float>*>(w)) {
      ASSERT_FALSE(f->hasDefaultController());
      Controller::FloatParam* p = f->getParam();
      const value_range<float> r = p->getRange();
      // The target is the top of the range, or the bottom if the parameter already stands at the
      // top. The value therefore has to change, and a binding that does nothing cannot pass by
      // finding its old value.
      const float target = p->get() == r.max ? r.min : r.max;
      p->setInOneGesture(target);
      expected = DSP::ParamValue(target);
    } else if (auto* e = dynamic_cast<UI::ParamView<unsigned int>*>(w)) {
      ASSERT_FALSE(e->hasDefaultController());
      Controller::EnumParam* p = e->getParam();
      // Steps to the next value and wraps from the highest to the lowest, so the target stays in
      // range and differs from the current value.
      const unsigned target = p->get() == p->getRange().max ? p->getRange().min : p->get() + 1;
      p->setInOneGesture(target);
      expected = DSP::ParamValue(target);
    } else if (auto* o = dynamic_cast<UI::ParamView<bool>*>(w)) {
      ASSERT_FALSE(o->hasDefaultController());
      Controller::BoolParam* p = o->getParam();
      const bool target = !p->get();
      p->setInOneGesture(target);
      expected = DSP::ParamValue(target);
    } else {
      ADD_FAILURE() << "not a parameter view";
      continue;
    }
    runBlock("Exciter");
    const auto value = processingValue("Exciter", name.c_str());
    ASSERT_TRUE(value.has_value()) << name;
    if (const float* f = boost::get<float>(&expected)) {
      ASSERT_NE(nullptr, boost::get<float>(&*value)) << name;
      // The tolerance grows with the value because the parameter may be rounded on its way: about
      // 0.00001 around zero and about 0.2 at 20000.
      EXPECT_NEAR(*f, *boost::get<float>(&*value), 1e-5f * (1.0f + std::fabs(*f))) << name;
    } else {
      EXPECT_EQ(expected, *value) << name;
    }
    ++checked;
  }
  // Sixteen sliders (four bands, two kinds, two paths) and twelve mode buttons (six modes, two
  // paths) must have been checked. Without this bound an empty list of bindings would let the loop
  // pass unnoticed.
  EXPECT_GE(checked, 16u + 12u);

  // The oversample buttons show the bool as off 0 and on 1, on their own path.
  for (unsigned path = 0; path < 2; ++path) {
    const std::string prefix = path ? "Aux: " : "";
    const std::string c = std::string(path ? kAux : kMain) + "/" + prefix;
    auto* on = windowAs<UI::RadioButton>(c + "Oversample On Button");
    auto* off = windowAs<UI::RadioButton>(c + "Oversample Off Button");
    ASSERT_TRUE(on && off);
    ASSERT_TRUE(on->isBound() && off->isBound());
    // Selects through the button's own number, as a press would, so the test also shows that the
    // number stands for the right state of the bool parameter.
    on->getParam()->setInOneGesture(on->getButtonNumber());
    runBlock("Exciter");
    EXPECT_EQ(DSP::ParamValue(true), *processingValue("Exciter", (prefix + "Oversample").c_str())) << path;
    EXPECT_TRUE(on->isSelected());
    EXPECT_FALSE(off->isSelected());
    // On the first pass this is the parameter just switched on. On the second pass the main one
    // was already switched off, so it must still read false while the aux one is on; a shared
    // binding would show true here.
    EXPECT_EQ(DSP::ParamValue(path == 0), *processingValue("Exciter", "Oversample")) << "main follows its own";
    off->getParam()->setInOneGesture(off->getButtonNumber());
    runBlock("Exciter");
    EXPECT_EQ(DSP::ParamValue(false), *processingValue("Exciter", (prefix + "Oversample").c_str())) << path;
  }
}

// Per processing mode and selection, the container shown, the
// filter page buttons, the spectrum channel, the label's picture and place,
// and where the next edit goes.
TEST_F(ExciterPanelTest, MainAndAuxFollowModeAndSelection) {
  struct Row {
    unsigned mode, selection;
    bool aux;
    unsigned channel;
  };
  // The aux processor is shown in modes 1 and 2 when the second selection is active, and mode 0
  // ignores the selection. The spectrum channel is stricter and moves to 1 only in mode 1, so the
  // last row shows the aux controls with channel 0.
  const Row rows[] = {{0, 0, false, 0}, {0, 1, false, 0}, {1, 0, false, 0},
                      {1, 1, true, 1},  {2, 0, false, 0}, {2, 1, true, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << row.mode << " selection " << row.selection);
    // Both parameters are set before the page opens, so these rows test the state the panel builds
    // up from stored values. The next test covers changes made while the page is open.
    moduleEnum("Processing Mode")->setInOneGesture(row.mode);
    moduleEnum("Mid/Side Selection")->setInOneGesture(row.selection);
    open();
    EXPECT_EQ(!row.aux, window(kMain)->isVisible());
    EXPECT_EQ(row.aux, window(kAux)->isVisible());
    UI::MultiMeterView* meters = meterView();
    // Page 0 is the crossover page and belongs to neither processor, so its button stays. Pages 1
    // and 2 are the main and the aux filter, and exactly one of their buttons is visible.
    EXPECT_TRUE(meters->getMeterButton(0)->isVisible());
    EXPECT_EQ(!row.aux, meters->getMeterButton(1)->isVisible());
    EXPECT_EQ(row.aux, meters->getMeterButton(2)->isVisible());
    ASSERT_EQ(3u, meters->getSpectra().size());
    for (const auto& spectrum : meters->getSpectra()) EXPECT_EQ(row.channel, spectrum->getChannel());
    UI::DynamicMidSideLabel* label = panel->getMidSideLabel();
    EXPECT_EQ(row.mode != 0, label->isVisible());
    if (row.mode != 0) {
      EXPECT_EQ(!row.aux, label->isFirstChannelSelected());
      const UI::Rect& m = meters->getRect();
      // The label is set against the meter view's right edge with a gap of 5 and 22 below its top.
      // The width is read from the label because it may differ with the picture shown.
      EXPECT_EQ(m.right - label->getWidth() - 5, label->getRect().left);
      EXPECT_EQ(m.top + 22, label->getRect().top);
    }
    UI::SliderGroup* amount = slider(row.aux ? 1 : 0, "Amount", 1);
    ASSERT_NE(nullptr, amount);
    EXPECT_EQ(row.aux ? "EXC Aux Band 1 Amount" : "EXC Band 1 Amount",
              amount->getProperty<String>("UndoPrefix").value_or(String("")).StdString());
    amount->getParam()->setInOneGesture(7.5f);
    runBlock("Exciter");
    // The edit must arrive at the processor whose controls are on show, and the other one must
    // keep its zero. That second check catches a slider bound to the wrong path.
    EXPECT_FLOAT_EQ(7.5f, boost::get<float>(*processingValue("Exciter", row.aux ? "Aux: Band 1 Amount" : "Band 1 Amount")));
    EXPECT_FLOAT_EQ(0.0f, boost::get<float>(*processingValue("Exciter", row.aux ? "Band 1 Amount" : "Aux: Band 1 Amount")));
    closePage();
    // The module keeps its values after the page closes. Without this the 7.5 of one row would
    // still be there when the next row expects zero on the path it does not edit.
    moduleFloat("Band 1 Amount")->setInOneGesture(0.0f);
    moduleFloat("Aux: Band 1 Amount")->setInOneGesture(0.0f);
  }
}

// Set while the page is open, as a preset, an undo step or a host sets them,
// the mode and the selection switch the controls shown, each in turn.
TEST_F(ExciterPanelTest, MainAndAuxFollowModeAndSelectionSetWhileOpen) {
  open();
  struct Row {
    unsigned mode, selection;
    bool aux;
  };
  // The order covers switches caused by one parameter alone: from {1, 1} to {0, 1} the mode hides
  // the aux controls, from {0, 1} to {2, 1} it brings them back, and from {2, 1} to {2, 0} the
  // selection hides them. The last step changes both.
  const Row rows[] = {{1, 1, true}, {0, 1, false}, {2, 1, true}, {2, 0, false},
                      {1, 0, false}, {1, 1, true}, {0, 0, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << row.mode << " selection " << row.selection);
    // Written to the element on the UI thread and not through a view or a gesture, so the panel
    // can learn of the change only by listening to the parameters. The two writes pass through an
    // intermediate state, and the checks come after the second.
    module()->SetParamValue(DSP::kUIThread, String("Processing Mode"), DSP::ParamValue(row.mode));
    module()->SetParamValue(DSP::kUIThread, String("Mid/Side Selection"), DSP::ParamValue(row.selection));
    EXPECT_EQ(!row.aux, window(kMain)->isVisible());
    EXPECT_EQ(row.aux, window(kAux)->isVisible());
    EXPECT_EQ(!row.aux, meterView()->getMeterButton(1)->isVisible()) << "the main filter page";
    EXPECT_EQ(row.aux, meterView()->getMeterButton(2)->isVisible()) << "the aux filter page";
    if (row.mode != 0) { EXPECT_EQ(!row.aux, panel->getMidSideLabel()->isFirstChannelSelected()); }
  }
}

TEST_F(ExciterPanelTest, ChoosingTheMainProcessorMovesOnlyAnAuxFilterPageSelection) {
  moduleEnum("Processing Mode")->setInOneGesture(1u);
  moduleEnum("Mid/Side Selection")->setInOneGesture(1u);
  open();
  ASSERT_TRUE(panel->getAuxFilterPage().valid());
  meterView()->selectMeter(panel->getAuxFilterPage().get());
  EXPECT_EQ(2u, moduleEnum("Currently Visible Meter")->get());
  // Raises the signal of the mode view's main control button. The aux filter page is current and
  // about to lose its button, so the panel has to move the selection from page 2 to page 1 instead
  // of leaving a hidden page selected.
  panel->getProcessingModeView()->mainControlSelected();
  EXPECT_EQ(1u, meterView()->getSelectedMeter());
  EXPECT_EQ(1u, moduleEnum("Currently Visible Meter")->get()) << "a user's page change is written back";
  EXPECT_FALSE(meterView()->getMeterButton(2)->isVisible());
  EXPECT_TRUE(meterView()->getMeterButton(1)->isVisible());
  EXPECT_TRUE(window(kMain)->isVisible());
  EXPECT_FALSE(window(kAux)->isVisible());
  // With the crossover page current the page stays.
  meterView()->selectMeter(0);
  // The crossover page serves both processors, so switching to aux swaps the filter page buttons
  // but leaves page 0 selected.
  panel->getProcessingModeView()->auxControlSelected();
  EXPECT_EQ(0u, meterView()->getSelectedMeter());
  EXPECT_TRUE(meterView()->getMeterButton(2)->isVisible());
}

TEST_F(ExciterPanelTest, TheStoredPageOpensWithoutBeingWrittenBack) {
  moduleEnum("Currently Visible Meter")->setInOneGesture(2u);
  unsigned writes = 0;
  // Connected after the value is stored and before the page opens, so the counter sees only writes
  // made by opening. A write there would turn merely looking at the page into a parameter change.
  moduleEnum("Currently Visible Meter")->valueChanged.connect([&](const unsigned&) { ++writes; });
  open(false);
  EXPECT_EQ(3u, meterView()->getMeterSelections().size());
  EXPECT_EQ(2u, meterView()->getSelectedMeter());
  EXPECT_EQ(0u, writes);
}

TEST_F(ExciterPanelTest, BeforeTheLayoutTheControlButtonsChangeNothingButTheModeStillPlacesTheLabel) {
  open(false);
  // Stands in under the aux container's name while no layout is loaded. If the handler looked up
  // and showed containers at this stage, the hidden probe would become visible.
  UI::Window* probe = new UI::Window(frame, panel, String(kAux));
  probe->hide();
  panel->getProcessingModeView()->auxControlSelected();
  EXPECT_FALSE(probe->isVisible());
  EXPECT_TRUE(meterView()->getMeterButton(1)->isVisible());
  UI::DynamicMidSideLabel* label = panel->getMidSideLabel();
  EXPECT_FALSE(label->isVisible()) << "Stereo hides the label";
  // Placing the label depends only on the meter view and the label, both made by the constructor,
  // so a mode change takes effect even without the layout.
  panel->getProcessingModeView()->modeChanged(1u);
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(meterView()->getRect().top + 22, label->getRect().top);
}

TEST_F(ExciterPanelTest, LabelBesideAMeterViewIsPlacedFromItsRightEdgeAndTop) {
  open();
  // Rectangles include their last pixel, so a left of 60 and a width of 641 end at 60 + 641 - 1 =
  // 700. With a label 40 wide and a gap of 5 the left edge becomes 700 - 40 - 5 = 655, and the top
  // is 120 + 22 = 142.
  meterView()->setBounds(60, 120, 641, 85);  // right edge 700, top 120
  UI::DynamicMidSideLabel* label = panel->getMidSideLabel();
  for (const char* picture : {"Mid Label Image", "Side Label Image", "Left Label Image", "Right Label Image"})
    label->setProperty<String>(picture, String(""));
  label->setBounds(0, 0, 40, 15);
  panel->getProcessingModeView()->modeChanged(1u);
  EXPECT_EQ(655, label->getRect().left);
  EXPECT_EQ(142, label->getRect().top);
}

TEST_F(ExciterPanelTest, SpectrumChannelFollowsTheSelectionOnlyInMidSide) {
  for (unsigned mode : {0u, 1u, 2u}) {
    SCOPED_TRACE(mode);
    moduleEnum("Processing Mode")->setInOneGesture(mode);
    moduleEnum("Mid/Side Selection")->setInOneGesture(0u);
    open();
    // The selection changes after opening, so the spectra have to follow the parameter live; in
    // modes 0 and 2 the same change must leave them on channel 0.
    moduleEnum("Mid/Side Selection")->setInOneGesture(1u);
    for (const auto& spectrum : meterView()->getSpectra()) EXPECT_EQ(mode == 1 ? 1u : 0u, spectrum->getChannel());
    closePage();
  }
  // A change of mode with the side selected moves the spectra as well.
  moduleEnum("Processing Mode")->setInOneGesture(0u);
  // The selection still stands at 1 from the loop above. Only the mode changes from here on,
  // taking the channel from 0 to 1 and back to 0.
  open();
  moduleEnum("Processing Mode")->setInOneGesture(1u);
  for (const auto& spectrum : meterView()->getSpectra()) EXPECT_EQ(1u, spectrum->getChannel());
  moduleEnum("Processing Mode")->setInOneGesture(2u);
  for (const auto& spectrum : meterView()->getSpectra()) EXPECT_EQ(0u, spectrum->getChannel());
}

TEST_F(ExciterPanelTest, CrossoverViewRequestsAndUndoPrefix) {
  open();
  std::vector<unsigned> tabs;
  panel->optionsRequested.connect([&](unsigned t) { tabs.push_back(t); });
  panel->getCrossoverView()->crossoverOptionsRequested();
  panel->getCrossoverView()->optionsRequested(1u);
  // The crossover view's own options request is turned into tab 6, while a request that already
  // names a tab is passed on with its number unchanged.
  EXPECT_EQ((std::vector<unsigned>{6u, 1u}), tabs);
  EXPECT_EQ("EXC ", panel->getProperty<String>("Crossover Undo Prefix").value_or(String("")).StdString());
}

TEST_F(ExciterPanelTest, PostFilterCurvesDescribeEachProcessorsOwnFilter) {
  open(false);
  ASSERT_EQ(2u, panel->getPostFilterCurveControllers().size());
  // Only the aux filter is moved from its defaults. If both curve controllers read the same
  // processor, their coefficients would come out equal and the final comparison would fail.
  moduleFloat("Aux: Post-Filter Frequency")->setInOneGesture(2000.0f);
  moduleFloat("Aux: Post-Filter Gain")->setInOneGesture(-12.0f);
  // The descriptions come from the processors, which take over the new settings when a block runs.
  runBlock("Exciter");
  std::vector<std::vector<double>> coefficients;
  for (Controller::FilterCurveController* c : panel->getPostFilterCurveControllers()) {
    const Controller::FilterCurveDescription d = c->getBandController(0)->getFilterDescription();
    ASSERT_TRUE(d.iir.valid) << "the processor of each path is found";
    coefficients.push_back(d.iir.coefficients);
  }
  EXPECT_NE(coefficients[0], coefficients[1]);
}

// With two of four bands in use the sliders of bands 3 and 4 are
// disabled on both paths; a bypass disables exactly its band's sliders; a
// bypass change beyond the count leaves the band disabled.
TEST_F(ExciterPanelTest, BandCountAndBypassDecideWhichSlidersAreEnabled) {
  // Checks all sixteen sliders against one flag per band. Both kinds and both paths of a band
  // share the flag, so a band that is only half disabled fails as well.
  const auto expectBands = [&](const std::vector<bool>& enabled, const char* when) {
    for (unsigned path = 0; path < 2; ++path)
      for (unsigned n = 1; n <= 4; ++n)
        for (const char* what : {"Amount", "Mix"}) {
          UI::SliderGroup* s = slider(path, what, n);
          ASSERT_NE(nullptr, s);
          EXPECT_EQ(enabled[n - 1], s->isEnabled()) << when << ": " << bandSliderPath(path, what, n);
        }
  };
  moduleEnum("Num Bands")->setInOneGesture(2u);
  open();
  ASSERT_EQ(2u, panel->getBandController()->GetNumBands());
  expectBands({true, true, false, false}, "two bands");
  bypass(1)->setInOneGesture(true);
  expectBands({true, false, false, false}, "band 2 bypassed");
  bypass(1)->setInOneGesture(false);
  expectBands({true, true, false, false}, "band 2 back");
  // Band 3 lies beyond the count of two. Taking its bypass off must not enable its sliders, so a
  // bypass change has to be weighed against the band count and not applied directly.
  bypass(2)->setInOneGesture(true);
  bypass(2)->setInOneGesture(false);
  expectBands({true, true, false, false}, "band 3 bypass toggled beyond the count");
  // Set while band 4 is out of use. When the count rises to four, bands 3 and 4 come into use
  // together, and only band 3 may be enabled because the earlier bypass still counts.
  bypass(3)->setInOneGesture(true);
  moduleEnum("Num Bands")->setInOneGesture(4u);
  expectBands({true, true, true, false}, "four bands, band 4 bypassed");
}

TEST_F(ExciterPanelTest, TouchingASliderSelectsItsBand) {
  moduleEnum("Num Bands")->setInOneGesture(4u);
  open();
  auto* controller = panel->getBandController().get();
  EXPECT_EQ(0u, controller->GetSelectedBand());
  unsigned selections = 0;
  controller->bandSelected.connect([&](unsigned) { ++selections; });
  // Setting the value on the slider itself counts as a touch. Slider numbers start at 1 and the
  // controller's bands at 0, so slider 3 selects band 2, from the aux path as well as from the
  // main one.
  slider(1, "Mix", 3)->setValue(40.0f);
  EXPECT_EQ(2u, controller->GetSelectedBand());
  slider(0, "Amount", 2)->setValue(3.0f);
  EXPECT_EQ(1u, controller->GetSelectedBand());
  EXPECT_EQ(2u, selections);
  // A parameter change from elsewhere is no touch.
  moduleFloat("Band 4 Amount")->setInOneGesture(2.0f);
  // The parameter of band 4 moved, but the selection stays on the last band touched, so automation
  // or a preset cannot pull it away from the user.
  EXPECT_EQ(1u, controller->GetSelectedBand());
}

// The single click resets the whole element, the double click only
// the main band sliders.
TEST_F(ExciterPanelTest, ResetAndHardReset) {
  open();
  moduleFloat("Band 1 Amount")->setInOneGesture(5.0f);
  moduleFloat("Band 2 Mix")->setInOneGesture(20.0f);
  moduleFloat("Aux: Band 1 Amount")->setInOneGesture(6.0f);
  moduleFloat("Post-Filter Frequency")->setInOneGesture(3000.0f);
  // Drops any steps recorded by the edits above, so the counts below belong to the resets alone.
  history.steps.clear();
  panel->resetAllToDefaults();
  EXPECT_EQ(0.0f, moduleFloat("Band 1 Amount")->get());
  EXPECT_EQ(100.0f, moduleFloat("Band 2 Mix")->get());
  EXPECT_EQ(6.0f, moduleFloat("Aux: Band 1 Amount")->get()) << "aux sliders are not registered";
  EXPECT_EQ(3000.0f, moduleFloat("Post-Filter Frequency")->get());
  ASSERT_EQ(1u, history.steps.size());
  EXPECT_EQ("EXC Module Hard Reset", history.steps.back().StdString());

  // Runs on what the hard reset left behind: the aux amount of 6 and the filter frequency of 3000
  // go back to defaults only now, which shows the wider reach of this reset.
  panel->resetToDefaults();
  EXPECT_EQ(0.0f, moduleFloat("Aux: Band 1 Amount")->get());
  EXPECT_EQ(20000.0f, moduleFloat("Post-Filter Frequency")->get());
  ASSERT_EQ(2u, history.steps.size());
  EXPECT_EQ("EXC Module Reset", history.steps.back().StdString());
}

// The reset button through the frame: a click resets the element, a double
// click only the main band sliders, each with one undo step.
TEST_F(ExciterPanelTest, ClickAndDoubleClickOnTheResetButton) {
  struct Case {
    const char* name;
    bool doubleClick;
    float band1Amount, auxBand1Amount, postFilter;
    const char* step;
  };
  const Case cases[] = {
      {"click", false, 0.0f, 0.0f, 20000.0f, "EXC Module Reset"},
      {"double click", true, 0.0f, 6.0f, 3000.0f, "EXC Module Hard Reset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UI::ManualUIClock clock;
    open();
    UI::Window* reset = panel->resetButton;
    ASSERT_TRUE(reset && reset->isShowing());
    // The pointer events go through the frame, so the centre of the button is converted from its
    // own coordinates to the frame's.
    const UI::Point at = reset->localToFrame(UI::Point(reset->getWidth() / 2, reset->getHeight() / 2));
    moduleFloat("Band 1 Amount")->setInOneGesture(5.0f);
    moduleFloat("Aux: Band 1 Amount")->setInOneGesture(6.0f);
    moduleFloat("Post-Filter Frequency")->setInOneGesture(3000.0f);
    history.steps.clear();

    EXPECT_TRUE(mouse(UI::MouseLeftDown, at.x, at.y));
    EXPECT_TRUE(mouse(UI::MouseLeftUp, at.x, at.y));
    // Lets 120 units pass between the clicks, as a quick double click would, and runs the idle
    // handler in between. The first click must not reset anything yet: in the double click case
    // the aux amount has to end at 6, and a full reset would already have cleared it.
    clock.advance(120);
    frame->onIdle();
    if (c.doubleClick) {
      EXPECT_TRUE(mouse(UI::MouseLeftDoubleClick, at.x, at.y));
      EXPECT_TRUE(mouse(UI::MouseLeftUp, at.x, at.y));
    }
    // Waits long enough for a single click to be settled as one. After a double click the same
    // wait shows that no late single reset follows, since there must be exactly one undo step.
    clock.advance(1000);
    frame->onIdle();

    EXPECT_EQ(c.band1Amount, moduleFloat("Band 1 Amount")->get());
    EXPECT_EQ(c.auxBand1Amount, moduleFloat("Aux: Band 1 Amount")->get());
    EXPECT_EQ(c.postFilter, moduleFloat("Post-Filter Frequency")->get());
    ASSERT_EQ(1u, history.steps.size());
    EXPECT_EQ(c.step, history.steps.back().StdString());
    closePage();
  }
}

TEST_F(ExciterPanelTest, ResetTextsWithoutAnUndoPrefixStartWithTheBlank) {
  // The prefix in the step texts is supplied with the layout, so without it only the fixed part is
  // left, including its leading blank.
  open(false);
  panel->resetToDefaults();
  panel->resetAllToDefaults();
  ASSERT_EQ(2u, history.steps.size());
  EXPECT_EQ(" Module Reset", history.steps[0].StdString());
  EXPECT_EQ(" Module Hard Reset", history.steps[1].StdString());
}

TEST_F(ExciterPanelTest, BypassSoloAndControlLabels) {
  open();
  panel->setBypass(true);
  ASSERT_EQ(1u, history.steps.size());
  EXPECT_EQ("EXC Bypass: On", history.steps.back().StdString());
  // Setting bypass on the panel records the step, yet the module's own "Bypass" parameter is
  // expected to stay false.
  EXPECT_FALSE(moduleBool("Bypass")->get());
  panel->setBypass(false);
  EXPECT_EQ("EXC Bypass: Off", history.steps.back().StdString());
  EXPECT_FALSE(panel->isBypassed());
  EXPECT_FALSE(panel->isSoloMuted());

  panel->setSoloMute(true);
  EXPECT_TRUE(moduleBool("Solo Mute")->get());
  EXPECT_EQ(2u, history.steps.size()) << "no step for solo";
  panel->setSoloMute(false);
  EXPECT_FALSE(moduleBool("Solo Mute")->get());

  String label, unit;
  // With eight controls in the panel's list, 6 and 7 are the last two indices. The label carries
  // the module prefix and the kind but no band number.
  panel->getControlLabel(6, label, unit);
  EXPECT_EQ("EXC Amount", label.StdString());
  EXPECT_EQ("%", unit.StdString());
  panel->getControlLabel(7, label, unit);
  EXPECT_EQ("EXC Mix", label.StdString());
  EXPECT_EQ("%", unit.StdString());
}

TEST_F(ExciterPanelTest, CopyAndPasteActOnTheAuxBandsOnlyInMidSideWithTheSideSelected) {
  struct Row {
    unsigned mode, selection;
    bool aux;
  };
  // Mode 2 with the second selection shows the aux controls but still copies the main bands, so
  // the target of copy and paste cannot be taken from the container that is visible.
  for (const Row& row : {Row{0, 1, false}, Row{1, 0, false}, Row{1, 1, true}, Row{2, 1, false}}) {
    SCOPED_TRACE(testing::Message() << "mode " << row.mode << " selection " << row.selection);
    moduleEnum("Num Bands")->setInOneGesture(4u);
    moduleEnum("Processing Mode")->setInOneGesture(row.mode);
    moduleEnum("Mid/Side Selection")->setInOneGesture(row.selection);
    open();
    moduleFloat("Band 1 Amount")->setInOneGesture(4.0f);
    moduleFloat("Aux: Band 1 Amount")->setInOneGesture(9.0f);
    panel->getCrossoverView()->bandCopyRequested(0u);
    // Bands are counted from 0 here, so index 2 is the band whose parameters are named "Band 3".
    // The source values 4 and 9 differ, which tells the paths apart; the path not copied must stay
    // at 0.
    panel->getCrossoverView()->bandPasteRequested(0u, 2u);
    EXPECT_FLOAT_EQ(row.aux ? 0.0f : 4.0f, moduleFloat("Band 3 Amount")->get());
    EXPECT_FLOAT_EQ(row.aux ? 9.0f : 0.0f, moduleFloat("Aux: Band 3 Amount")->get());
    closePage();
    // Clears source and target on both paths, since a pasted value left in band 3 would spoil the
    // next row's check for zero.
    for (const char* name : {"Band 1 Amount", "Aux: Band 1 Amount", "Band 3 Amount", "Aux: Band 3 Amount"})
      moduleFloat(name)->setInOneGesture(0.0f);
  }
}

TEST_F(ExciterPanelTest, SampleRateAndMeterReset) {
  open();
  panel->onSampleRateChanged(96000.0f);
  ASSERT_EQ(3u, meterView()->getSpectra().size());
  for (const auto& spectrum : meterView()->getSpectra()) EXPECT_EQ(96000.0f, spectrum->sampleRate);
  runBlock("Exciter");
  panel->resetMeters();
  panel->updateMeters();
  draw();
}

TEST_F(ExciterPanelTest, FocusOrderFollowsThePanelsList) {
  open();
  std::vector<UI::Window*> expected;
  // appendFocusChain() adds to the vector it is given, so the expected order is put together in
  // the same sequence the panel uses, starting with three windows from the meter view.
  meterView()->appendFocusChain(expected);
  ASSERT_EQ(3u, expected.size());
  panel->getCrossoverView()->appendFocusChain(expected);
  const std::string modeView = "Exciter Processing Mode View/";
  for (const char* name : {"Stereo Mode Selection", "Mid/Side Mode Selection", "Mid/Side Main Power Button",
                           "Mid/Side Main Solo Button", "Mid/Side Main Control Button", "Mid/Side Link Controls Button",
                           "Mid/Side Aux Control Button", "Mid/Side Aux Power Button", "Mid/Side Aux Solo Button"})
    expected.push_back(window(modeView + name));
  expected.push_back(window("Reset PushButton"));
  // Both containers contribute their buttons, although just one of them is shown at a time; the
  // list does not depend on visibility.
  for (unsigned path = 0; path < 2; ++path) {
    const std::string prefix = path ? "Aux: " : "";
    const std::string c = std::string(path ? kAux : kMain) + "/";
    for (const char* mode : {"Warm", "Retro", "Tape", "Tube", "Triode", "Dual Triode"})
      expected.push_back(window(c + prefix + "Exciter Mode View/" + prefix + mode + " Mode Button"));
    expected.push_back(window(c + prefix + "Oversample Off Button"));
    expected.push_back(window(c + prefix + "Oversample On Button"));
  }
  for (unsigned n = 1; n <= 4; ++n)
    for (unsigned path = 0; path < 2; ++path)
      for (const char* what : {"Amount", "Mix"}) expected.push_back(slider(path, what, n));
  // Checked before the comparison, because a null on both sides would compare equal and hide a
  // missing window.
  for (UI::Window* w : expected) ASSERT_NE(nullptr, w);

  std::vector<UI::Window*> chain;
  panel->appendFocusChain(chain);
  EXPECT_EQ(expected, chain);
  // The list ends with sixteen sliders, per band main amount, main mix, aux amount, aux mix.
  ASSERT_GE(chain.size(), 16u);
  EXPECT_EQ(slider(0, "Amount", 1), chain[chain.size() - 16]);
  EXPECT_EQ(slider(1, "Mix", 4), chain.back());
}

// With any one listed window or element removed the page still
// builds, works and draws.
TEST_F(ExciterPanelTest, BuildsAndDrawsWithAnyOneListedWindowMissing) {
  const char* const removed[] = {
      "Main Processing Container",
      "Aux Processing Container",
      "Main Processing Container/Amount Slider Band 2",
      "Aux Processing Container/Aux: Mix Slider Band 4",
      "Main Processing Container/Exciter Mode View",
      "Aux Processing Container/Aux: Exciter Mode View/Aux: Tape Mode Button",
      "Main Processing Container/Oversample On Button",
      "Exciter Processing Mode View",
      "Exciter Multi Meter View",
      "Reset PushButton",
  };
  for (const char* path : removed) {
    SCOPED_TRACE(path);
    // The panel is made first and the reduced layout loaded by hand, since open() always loads the
    // full one.
    make();
    ASSERT_TRUE(loadLayoutWithout(kLayout, path));
    // Changing the mode, selection, band count and bypass after loading sends the panel's handlers
    // through the window that is gone. Switching to aux and then back to main touches both
    // containers.
    moduleEnum("Processing Mode")->setInOneGesture(1u);
    moduleEnum("Mid/Side Selection")->setInOneGesture(1u);
    moduleEnum("Num Bands")->setInOneGesture(2u);
    bypass(1)->setInOneGesture(true);
    panel->getProcessingModeView()->mainControlSelected();
    std::vector<UI::Window*> chain;
    panel->appendFocusChain(chain);
    // A missing window has to be left out of the chain; a null entry would be dereferenced by
    // whoever walks the focus order.
    for (UI::Window* w : chain) EXPECT_NE(nullptr, w);
    panel->updateMeters();
    panel->resetMeters();
    panel->resetAllToDefaults();
    panel->resetToDefaults();
    draw();
    closePage();
  }
}

TEST_F(ExciterPanelTest, BuildsAndDrawsWithoutAnElementItLooksUp) {
  struct Case {
    const char* element;
    const char* child;
    bool bandController;
    bool filterPages;
  };
  // A null child removes the whole element, otherwise just that child. Without the spectrum or the
  // exciter itself there is no band controller; without one of the exciter's two spectra the
  // controller remains but only the crossover page does; without the learner all three pages
  // remain.
  for (const Case& c : {Case{"Spectrum", nullptr, false, false}, Case{"Spectrum", "Spectrum", false, false},
                        Case{"Exciter", nullptr, false, false}, Case{"Exciter", "Exciter", false, false},
                        Case{"Exciter", "PreExciterSpectrum", true, false},
                        Case{"Exciter", "PostExciterSpectrum", true, false}, Case{"Crossover Learn", nullptr, true, true}}) {
    SCOPED_TRACE(std::string(c.element) + "/" + (c.child ? c.child : ""));
    auto options = module_page_test::suiteOptions();
    if (c.child)
      options.withoutChild(c.element, c.child);
    else
      options.withoutElement(c.element);
    // The options have to be in place before make(), because the panel looks up its elements while
    // it is being built.
    useOptions(options);
    make();
    ASSERT_TRUE(loadLayout(kLayout));
    EXPECT_EQ(c.bandController, panel->getBandController() != nullptr);
    if (c.bandController) {
      EXPECT_EQ(c.filterPages ? 3u : 1u, meterView()->getMeterSelections().size());
    }
    EXPECT_EQ(c.filterPages, panel->getMainFilterPage().valid());
    std::vector<UI::Window*> chain;
    panel->appendFocusChain(chain);
    // The control buttons are worked even when there is no filter page to switch to, so the
    // handlers must cope with both pages being absent.
    panel->getProcessingModeView()->auxControlSelected();
    panel->getProcessingModeView()->mainControlSelected();
    panel->updateMeters();
    panel->resetMeters();
    panel->onSampleRateChanged(48000.0f);
    panel->resetToDefaults();
    panel->resetAllToDefaults();
    draw();
    EXPECT_GT(UI::Panel::bindingFailureCount(), 0u) << "the gap is logged";
    closePage();
    // The failure log outlasts the page. It is emptied so that the next case has to log its own
    // gap to pass.
    UI::Panel::clearBindingFailures();
  }
}

}  // namespace

namespace {

// Crossover learning driven by the meter tick ends after six
// seconds of audio and leaves the learned cutoffs in the exciter.
TEST_F(ExciterPanelTest, LearningDrivenByTheMeterTickEndsAfterSixSecondsWithTheLearnedCutoffs) {
  // Two bands have a single crossover between them, which is why exactly one learned cutoff is
  // expected at the end.
  moduleEnum("Num Bands")->setInOneGesture(2u);
  open();
  UIControllers::MultibandElementViewController* controller = panel->getBandController().get();
  auto* learner = dynamic_cast<DSP::CrossoverAdaptation::CrossoverAdaptation*>(element("Crossover Learn/Crossover Learn"));
  ASSERT_NE(nullptr, learner);
  unsigned stops = 0;
  controller->learningStopped.connect([&]() { ++stops; });
  controller->EnableLearning();
  ASSERT_TRUE(controller->IsLearningEnabled());
  const float rate = 44100.0f;
  const unsigned frames = 2048;
  double seconds = 0, stoppedAt = 0;
  std::vector<float> learned;
  // One block of 2048 frames at 44100 Hz lasts about 46 ms, so six seconds are passed after 130
  // blocks, at about 6.04 s. The limit of 9 s ends the loop if learning never stops, and otherwise
  // leaves time for a second stop signal to show up.
  while (seconds < 9.0) {
    runBlock("Crossover Learn", frames);
    seconds += frames / rate;
    std::vector<float> now;
    learner->GetLearnedCutoffs(now);
    // Keeps the newest cutoffs until learning stops. They are read before the meter tick, because
    // that tick can end the learning, and an empty answer does not overwrite an earlier one.
    if (!stops && !now.empty()) learned = now;
    panel->updateMeters();
    // Zero means not stopped yet, which is unambiguous because at least one block has been counted
    // by then. Only the first moment is kept.
    if (stops && !stoppedAt) stoppedAt = seconds;
  }
  EXPECT_EQ(1u, stops);
  EXPECT_FALSE(controller->IsLearningEnabled());
  EXPECT_GT(stoppedAt, 6.0);
  EXPECT_LT(stoppedAt, 7.0);
  ASSERT_EQ(1u, learned.size());
  // The controller must hold the very values the learner gave last, and the parameter must match
  // too, so the result is stored in the module and not just displayed.
  EXPECT_EQ(learned, controller->GetCutoffs());
  EXPECT_FLOAT_EQ(learned[0], moduleFloat("Crossover Cutoff 1")->get());
  EXPECT_NE(1000.0f, learned[0]) << "the cutoff moved from its default";
}

}  // namespace
