// The dynamics panel on the suite set with its layout: windows and types,
// bindings, the meter view's pages, main and aux paths, band enabling, band
// navigation, reset and the focus order.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "controller/Param.h"
#include "controller/ParamAdapters.h"
#include "dsp/modules/Dynamics.h"
#include "ui/panels/equalizer/DynamicMidSideLabel.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/DynamicsPanel.h"
#include "ui/panels/modules/tests/ModulePageRig.h"
#include "tests/support/DrawnTexts.h"
#include "ui/panels/multiband/CrossoverView.h"
#include "ui/panels/multiband/MultibandElementViewController.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/views/analysis/MultiTrace.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/analysis/WaveformView.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/views/curves/DynamicsCurve.h"
#include "ui/views/curves/FilterCurve.h"
#include "ui/views/curves/ThresholdGroup.h"
#include "ui/views/curves/ThresholdSlider.h"
#include "ui/views/curves/ThresholdSliderGroup.h"
#include "ui/views/meters/ThresholdMeter.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronScrubText.h"
#include "ui/widgets/sliders/ScrubText.h"
#include "ui/widgets/sliders/Slider.h"
#include "ui/widgets/sliders/SliderGroup.h"
#include "ui/core/ParamView.h"

namespace {

using module_page_test::ModulePageRig;
using UI::Panel::Dynamics;

// Drives the dynamics page through its parameters, its signals and simulated mouse input, then
// checks the windows, the stored parameters and the processing side. A test usually opens the
// panel, finds windows by slash-separated path, writes a parameter with setInOneGesture and reads
// what the panel did in response. Where the processing side matters, a block has to run first,
// because that is what carries a written value across. Module parameters belong to the product and
// outlive a closed page, so a test can prepare them before opening, and loops that reopen the page
// put them back. The second fixture adds helpers that look at the controls of one band on both
// paths.
const char* const kLayout = "Dynamics Panel";

// Keeps the panel under test and gives short access to the "Dynamics" element's parameters. The
// element exists before any panel does, so a test may write parameters first and then call open()
// to see the state the panel starts in.
class DynamicsPanelTest : public ModulePageRig {
 protected:
  // Builds the panel, then loads the layout onto it. Passing false stops after construction, which
  // leaves just the windows the panel makes in code. The layout check is an EXPECT because gtest's
  // ASSERT macros can't be used in a function that returns a value.
  Dynamics* open(bool withLayout = true) {
    panel = makePanel<Dynamics>(Dynamics::kPanelIndex);
    if (withLayout) {
      EXPECT_TRUE(loadLayout(kLayout));
    }
    return panel;
  }
  DSP::Element* module() { return element("Dynamics"); }
  // Indices and names count differently, which matters in every test below: "Active Band" holds 0
  // for the first band, while "Band 1 Gain" names the first band's gain. The bypass names count
  // from zero again, so "Band 1 Bypass" belongs to the second band. The prefix "Aux: " selects the
  // aux path's copy of a parameter.
  Controller::EnumParam* moduleEnum(const char* name) { return module()->GetEnumController(String(name)); }
  Controller::BoolParam* moduleBool(const char* name) { return module()->GetBoolController(String(name)); }
  Controller::FloatParam* moduleFloat(const char* name) { return module()->GetFloatController(String(name)); }
  UI::MultiMeterView* meterView() { return panel->getMultiMeterView(); }

  // Set by open() or directly by tests that call makePanel themselves. It isn't cleared by
  // closePage(), so after closing a page it must not be used until a new panel has been assigned.
  Dynamics* panel = nullptr;
};

TEST_F(DynamicsPanelTest, BuildsAndLoadsItsLayoutWithoutBindingFailures) {
  open();
  // Reports every logged binding failure as a test failure with its own text, so a broken key path
  // is named instead of showing up as a bare count.
  for (const String& line : UI::Panel::bindingFailures()) ADD_FAILURE() << line.StdString();
  EXPECT_TRUE(panel->isLayoutLoaded());
  ASSERT_NE(nullptr, panel->getBandController());
  EXPECT_EQ(4u, panel->getBandController()->GetMaxBands());
  draw();
}

// Every readout of a band names its unit, on the single band view right
// after the slider's number and on the all bands view after the scrubbed
// value; the output gain too.
TEST_F(DynamicsPanelTest, EveryReadoutShowsItsUnit) {
  open();
  // The strings are compared exactly, including the leading space that separates the unit from the
  // number. "%" has no such space.
  const std::pair<const char*, const char*> units[] = {
      {"Lim Ratio", " : 1"},  {"Lim Attack", " ms"},   {"Lim Release", " ms"},  {"Lim Soft Knee", " dB"},
      {"Comp Ratio", " : 1"}, {"Comp Attack", " ms"},  {"Comp Release", " ms"}, {"Comp Soft Knee", " dB"},
      {"Gain", " dB"},      {"Mix", "%"}};
  // The containers count bands from zero and the controls inside them from one, so "Band 0
  // Container" holds the "Single Band 1" controls.
  const std::string single = "Main Processing Container/Single Band View/Band 0 Container/Single Band 1 ";
  draw();
  for (const auto& u : units) {
    SCOPED_TRACE(u.first);
    auto* group = dynamic_cast<UI::SliderGroup*>(window(single + u.first));
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->getSlider(), nullptr);
    const UI::Text* readout = group->getSlider()->getReadout();
    ASSERT_NE(readout, nullptr);
    // The group's texts are its parent's children.
    auto* unit = dynamic_cast<UI::Text*>(window(single + u.first + " Unit Label"));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->getText().StdString(), u.second);
    EXPECT_TRUE(unit->isVisible());
    // Where the number and the unit are drawn: the unit after the number's
    // last glyph, not over it.
    std::optional<UI::Rect> number, after;
    // Both boxes stay empty unless the matching window drew text, so the check after the loop also
    // catches a readout or unit that exists and is visible but draws nothing.
    for (const TestSupport::DrawnText& t : TestSupport::drawnTexts(page())) {
      if (t.window == readout) number = t.box;
      if (t.window == unit) after = t.box;
    }
    ASSERT_TRUE(number && after);
    // Strictly greater, so a unit that starts in the very column where the number ends already
    // counts as overlapping.
    EXPECT_GT(after->left, number->right) << TestSupport::describe(readout->getText().StdString(), *number) << ", "
                                          << TestSupport::describe(u.second, *after);
  }
  // The switch to the other view happens on the open page, so this also covers units that appear
  // after a view change and not just at construction.
  moduleBool("Show All Bands")->setInOneGesture(true);
  draw();
  const std::string all = "Main Processing Container/All Bands Container/";
  for (const auto& u : units) {
    if (std::string(u.first).find("Soft Knee") != std::string::npos) continue;  // not on the all bands view
    SCOPED_TRACE(std::string("all bands ") + u.first);
    auto* scrub = dynamic_cast<UI::SaffronScrubText*>(window(all + "All Bands 1 " + u.first));
    ASSERT_NE(scrub, nullptr);
    ASSERT_NE(scrub->getUnitsLabel(), nullptr);
    EXPECT_EQ(scrub->getUnitsLabel()->getText().StdString(), u.second);
    EXPECT_TRUE(scrub->getUnitsLabel()->isVisible());
  }
  auto* output = dynamic_cast<UI::SaffronScrubText*>(window(all + "Global Gain"));
  ASSERT_NE(output, nullptr);
  ASSERT_NE(output->getUnitsLabel(), nullptr);
  EXPECT_EQ(output->getUnitsLabel()->getText().StdString(), " dB");
}

// The windows the panel and its layout must provide, with their types.
TEST_F(DynamicsPanelTest, EveryListedWindowExistsWithItsType) {
  open();
  // Paths are relative to the page, with a slash between parent and child. The meter view owns the
  // crossover view, both filter curves and the traces, which is why those carry its name as a
  // prefix.
  const std::pair<const char*, const char*> made[] = {
      {"Dynamics panel meter view", "UI::MultiMeterView"},
      {"Dynamics panel meter view/Dynamics Crossover View", "UI::CrossoverView"},
      {"Dynamics panel meter view/Dynamics panel meter view FilterCurve", "UI::Panel::DynamicsSidechainFilterCurve"},
      {"Dynamics panel meter view/AuxDynamics panel meter view FilterCurve", "UI::Panel::DynamicsSidechainFilterCurve"},
      {"Dynamics panel meter view/Dynamics Gain Reduction MultiTrace (Band 3)", "UI::MultiTrace"},
      {"Dynamics Processing Mode View", "UI::ProcessingModeView"},
      {"Dynamics Spectrum Mid Side Label", "UI::DynamicMidSideLabel"},
      {"Dynamics Inactive Overlay", "UI::PanelInactiveOverlay"},
      {"Show All Bands Button", "UI::TavroPushButton"},
      {"Show Single Band Button", "UI::TavroPushButton"},
      {"Single Band Left Nav Arrow", "UI::TavroPushButton"},
      {"Single Band Right Nav Arrow", "UI::TavroPushButton"},
      {"Solo OnOffButton", "UI::SaffronProperOnOffButton"},
  };
  std::map<std::string, std::string> types;
  for (const auto& w : pageWindows()) types[w.first] = w.second;
  // A path that isn't on the page makes operator[] insert an empty type, so a missing window fails
  // here as a mismatch that prints its path, and the loop goes on to the next one.
  for (const auto& w : made) EXPECT_EQ(w.second, types[w.first]) << w.first;

  // The layout table, on both paths and for every band.
  for (const char* container : {"Main Processing Container", "Aux Processing Container"}) {
    const std::string c = container;
    EXPECT_NE(nullptr, windowAs<UI::OnOffButton>(c + "/PDR Button")) << c;
    for (const char* name : {"Single Band View/Detection Method View", "Single Band View/Detection Method View Disabled",
                             "All Bands Container"})
      EXPECT_NE(nullptr, window(c + "/" + name)) << c << " " << name;
    for (int n = 1; n <= 4; ++n) {
      // For n = 1 on the main path, band becomes "Main Processing Container/Single Band View/Band
      // 0 Container/" and single adds "Single Band 1 " to it. The trailing space lets a control's
      // name be appended directly.
      const std::string band = c + "/Single Band View/Band " + std::to_string(n - 1) + " Container/";
      const std::string single = band + "Single Band " + std::to_string(n) + " ";
      const std::string all = c + "/All Bands Container/All Bands " + std::to_string(n) + " ";
      EXPECT_NE(nullptr, windowAs<UI::ThresholdGroup>(single + "Threshold Group")) << single;
      EXPECT_NE(nullptr, windowAs<UI::ThresholdGroup>(all + "Threshold Group")) << all;
      EXPECT_NE(nullptr, windowAs<UI::DynamicsCurve>(band + "Band " + std::to_string(n) + " Dynamics Curve")) << band;
      for (const char* side : {"Left", "Right"}) {
        // A group's sliders repeat the group's own name. Cutting single after its last slash gives
        // "Single Band 1 ", so the path ends in "Single Band 1 Threshold Group/Single Band 1
        // Threshold Group Left Slider".
        EXPECT_NE(nullptr, windowAs<UI::SliderGroup>(single + "Threshold Group/" + single.substr(single.rfind('/') + 1) +
                                                     "Threshold Group " + side + " Slider"));
        EXPECT_NE(nullptr, windowAs<UI::SliderGroup>(all + "Threshold Group/" + all.substr(all.rfind('/') + 1) +
                                                     "Threshold Group " + side + " Slider"));
      }
      for (const char* what : {"Lim Ratio", "Comp Ratio", "Lim Attack", "Comp Attack", "Lim Release", "Comp Release",
                               "Lim Soft Knee", "Comp Soft Knee", "Gain", "Mix"})
        EXPECT_NE(nullptr, windowAs<UI::SliderGroup>(single + what)) << single << what;
      // The all bands view uses scrub texts where the single band view has slider groups, and it
      // has no soft knee controls, so this list is two shorter than the one above.
      for (const char* what : {"Lim Ratio", "Comp Ratio", "Lim Attack", "Comp Attack", "Lim Release", "Comp Release",
                               "Gain", "Mix"})
        EXPECT_NE(nullptr, windowAs<UI::ScrubText>(all + what)) << all << what;
    }
  }
  // Both curves contain a button strip with identical child names; only the parent curve in the
  // path tells the main strip from the aux one.
  for (const char* curve : {"Dynamics panel meter view FilterCurve", "AuxDynamics panel meter view FilterCurve"})
    for (const char* name : {"Sidechain Slope", "Sidechain Slope Label", "Ramp Amount", "Ramp Amount Label"})
      EXPECT_NE(nullptr, window(std::string("Dynamics panel meter view/") + curve +
                                "/Sidechain Filter Buttons Background/" + name))
          << curve << " " << name;
}

// Each band's meters and transfer curve show its own path's processor.
TEST_F(DynamicsPanelTest, BandMetersAndCurvesAreSetUpForTheirPathAndBand) {
  open();
  // Path 0 is the main path and 1 the aux path, here and in the panel's tables, which are indexed
  // first by path and then by band from zero.
  for (unsigned path = 0; path < 2; ++path)
    for (unsigned i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << "path " << path << " band " << i + 1);
      // The fallback is 0 here and 1 where the meter and curve colours are read. If the palette
      // entry and the property were both absent, the values would still differ, so the comparison
      // can't pass on two missing colours.
      const unsigned colour = panel->getPaletteColor(String("Band%1Color").Arg(i + 1)).value_or(0u);
      UI::ThresholdGroup* single = panel->getSingleBandThresholdGroups()[path][i];
      UI::ThresholdGroup* all = panel->getAllBandsThresholdGroups()[path][i];
      ASSERT_TRUE(single && all);
      for (UI::ThresholdGroup* g : {single, all}) {
        // The meter must span exactly the threshold parameter's range, otherwise a level drawn in
        // the meter would not line up with the slider thumb beside it.
        const value_range<float> range = g->getLeftGroup()->getParam()->getRange();
        EXPECT_EQ(range.min, g->getMeter()->levelRange.min);
        EXPECT_EQ(range.max, g->getMeter()->levelRange.max);
        EXPECT_EQ(colour, g->getMeter()->getProperty<unsigned int>("Level Color").value_or(1u));
      }
      // The all bands view shows one decimal and the single band view two. The fallback of 0
      // matches neither, so an unset property fails.
      EXPECT_EQ(1u, all->getMeter()->getProperty<unsigned int>("Readout Number of Decimals").value_or(0u));
      EXPECT_EQ(2u, single->getMeter()->getProperty<unsigned int>("Readout Number of Decimals").value_or(0u));
      const std::shared_ptr<UI::DynamicsCurve>& curve = panel->getBandDynamicsCurves()[path][i];
      ASSERT_NE(nullptr, curve);
      // The four curves of a path share one processor, so mixing up the paths would draw the other
      // path's settings even though the band is right.
      EXPECT_EQ(panel->getProcessor(path), curve->dynamicsElement);
      EXPECT_EQ(colour, curve->getProperty<unsigned int>("Curve Fill Color").value_or(1u));
    }
}

// Every control that the layout binds moves its parameter on the
// processing side after one block.
TEST_F(DynamicsPanelTest, EveryBoundControlReachesTheProcessingSide) {
  open();
  unsigned checked = 0;
  for (const module_page_test::LayoutBinding& b : module_page_test::layoutBindings(module_page_test::layoutText(kLayout))) {
    // The layout can bind other properties as well; just the key path that gives a control its
    // parameter is of interest here.
    if (b.property != "Controller Key Path") continue;
    SCOPED_TRACE(b.window + " -> " + b.keyPath);
    UI::Window* w = window(b.window);
    ASSERT_NE(nullptr, w);
    // The module parameter the path names.
    std::string name = b.keyPath.substr(b.keyPath.find('.', b.keyPath.find('.') + 1) + 1);
    DSP::ParamValue expected;
    if (auto* f = dynamic_cast<UI::ParamView<float>*>(w)) {
      // A view still on its default controller would accept the write below without touching the
      // module, so this has to be ruled out before anything is written.
      ASSERT_FALSE(f->hasDefaultController());
      Controller::FloatParam* p = f->getParam();
      const value_range<float> r = p->getRange();
      // Picks the end of the range the parameter is not at. Writing the current value would prove
      // nothing, since the processing side might have held it all along.
      const float target = p->get() == r.max ? r.min : r.max;
      p->setInOneGesture(target);
      expected = DSP::ParamValue(target);
    } else if (auto* e = dynamic_cast<UI::ParamView<unsigned int>*>(w)) {
      ASSERT_FALSE(e->hasDefaultController());
      Controller::EnumParam* p = e->getParam();
      // Steps to the next choice and wraps at the top: with a range of 0 to 3, a value of 1 goes
      // to 2 and a value of 3 goes back to 0.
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
    runBlock("Dynamics");
    // The name is what follows the second dot of the key path, so a further dot inside a parameter
    // name stays part of it.
    const auto value = processingValue("Dynamics", name.c_str());
    ASSERT_TRUE(value.has_value()) << name;
    if (const float* f = boost::get<float>(&expected)) {
      ASSERT_NE(nullptr, boost::get<float>(&*value)) << name;
      // The tolerance grows with the value: for a target of 30 it is 1e-5 * 31, about 0.0003. Enum
      // and bool values take the other branch and must match exactly.
      EXPECT_NEAR(*f, *boost::get<float>(&*value), 1e-5f * (1.0f + std::fabs(*f))) << name;
    } else {
      EXPECT_EQ(expected, *value) << name;
    }
    ++checked;
  }
  // Keeps the test from passing on an empty or shortened binding list, where the loop would have
  // little or nothing to check.
  EXPECT_GT(checked, 200u);
}

// The main and aux paths, per processing mode and selection: the container
// shown, the side-chain page buttons, the spectrum channel, the label's
// picture and place, and where the next edit goes.
TEST_F(DynamicsPanelTest, MainAndAuxPathsFollowModeAndSelection) {
  struct Row {
    unsigned mode, selection;
    bool aux;
    unsigned channel;
    const char* picture;  // null: label hidden
  };
  // In mode 0 the selection has no effect. In mode 1 the aux selection moves the spectra to
  // channel 1, while in mode 2 it switches the container but leaves them on channel 0.
  const Row rows[] = {
      {0, 0, false, 0, nullptr}, {0, 1, false, 0, nullptr}, {1, 0, false, 0, "mid"},
      {1, 1, true, 1, "side"},   {2, 0, false, 0, "left"},  {2, 1, true, 0, "right"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << row.mode << " selection " << row.selection);
    // Passing through mode 0 gives each row the same starting point, whatever the row before left
    // behind. The panel is opened after the three writes, so this checks the state it builds from
    // stored values rather than its reaction to a change.
    moduleEnum("Processing Mode")->setInOneGesture(0u);
    moduleEnum("Mid/Side Selection")->setInOneGesture(row.selection);
    moduleEnum("Processing Mode")->setInOneGesture(row.mode);
    open();
    EXPECT_EQ(!row.aux, window("Main Processing Container")->isVisible());
    EXPECT_EQ(row.aux, window("Aux Processing Container")->isVisible());
    UI::MultiMeterView* meters = meterView();
    // Page 1 is the main path's detection filter and page 2 the aux path's. Exactly one of the two
    // buttons may show, matching the container.
    EXPECT_EQ(!row.aux, meters->getMeterButton(1)->isVisible());
    EXPECT_EQ(row.aux, meters->getMeterButton(2)->isVisible());
    for (const auto& spectrum : meters->getSpectra()) EXPECT_EQ(row.channel, spectrum->getChannel());
    UI::DynamicMidSideLabel* label = panel->getMidSideLabel();
    EXPECT_EQ(row.picture != nullptr, label->isVisible());
    if (row.picture) {
      EXPECT_EQ(row.selection == 0, label->isFirstChannelSelected());
      const UI::Rect& m = meters->getRect();
      // The label sits 5 pixels in from the meter view's right edge and 22 below its top, so both
      // expected values follow from the view's current rectangle.
      EXPECT_EQ(m.right - label->getWidth() - 5, label->getRect().left);
      EXPECT_EQ(m.top + 22, label->getRect().top);
    }
    // The next edit of the shown single-band gain goes to that path.
    const std::string shown = row.aux ? "Aux Processing Container" : "Main Processing Container";
    auto* gain = windowAs<UI::SliderGroup>(shown + "/Single Band View/Band 0 Container/Single Band 1 Gain");
    ASSERT_NE(nullptr, gain);
    gain->getParam()->setInOneGesture(6.0f);
    EXPECT_FLOAT_EQ(6.0f, moduleFloat(row.aux ? "Aux: Band 1 Gain" : "Band 1 Gain")->get());
    // The untouched path must still read 0, which holds only because both gains are put back to 0
    // at the end of every row.
    EXPECT_FLOAT_EQ(0.0f, moduleFloat(row.aux ? "Band 1 Gain" : "Aux: Band 1 Gain")->get());
    // The page is closed before the gains are restored, so the restoring writes reach the
    // parameters without a panel reacting to them.
    closePage();
    moduleFloat("Band 1 Gain")->setInOneGesture(0.0f);
    moduleFloat("Aux: Band 1 Gain")->setInOneGesture(0.0f);
  }
}

// The user's road: Mid/Side, then the aux control button.
TEST_F(DynamicsPanelTest, PressingTheAuxControlButtonSwitchesContainerPageAndChannel) {
  open();
  // Puts the main filter page in front first. Without it there would be no filter page to follow
  // the selection, and the check on the aux page below would have nothing to show.
  meterView()->selectMeter(panel->getSidechainPage(0));
  moduleEnum("Processing Mode")->setInOneGesture(1u);
  EXPECT_TRUE(window("Main Processing Container")->isVisible());
  auto* aux = windowAs<UI::Button>("Dynamics Processing Mode View/Mid/Side Aux Control Button");
  ASSERT_NE(nullptr, aux);
  // Emits the button's signal directly instead of sending mouse events, so the test depends on the
  // connected handlers and not on where the button lies.
  aux->clicked();
  EXPECT_EQ(1u, moduleEnum("Mid/Side Selection")->get());
  EXPECT_FALSE(window("Main Processing Container")->isVisible());
  EXPECT_TRUE(window("Aux Processing Container")->isVisible());
  EXPECT_EQ(panel->getSidechainPage(1), meterView()->getSelectedMeter()) << "the aux filter page follows";
  EXPECT_FALSE(meterView()->getMeterButton(panel->getSidechainPage(0))->isVisible());
  // The automatic page change has to be stored like one made by the user, or reopening the panel
  // would bring back the other path's page.
  EXPECT_EQ(panel->getSidechainPage(1), moduleEnum("Currently Visible Meter")->get());
  for (const auto& spectrum : meterView()->getSpectra()) EXPECT_EQ(1u, spectrum->getChannel());
  EXPECT_FALSE(panel->getMidSideLabel()->isFirstChannelSelected());
  // Left/Right keeps the spectra on channel 0 whatever the selection.
  moduleEnum("Processing Mode")->setInOneGesture(2u);
  for (const auto& spectrum : meterView()->getSpectra()) EXPECT_EQ(0u, spectrum->getChannel());
}

TEST_F(DynamicsPanelTest, MidSideLabelBesideAMeterViewIsPlacedFromItsRightEdgeAndTop) {
  open();
  moduleEnum("Processing Mode")->setInOneGesture(1u);
  // Rectangles have an inclusive right edge: 60 + 641 - 1 = 700.
  meterView()->setBounds(60, 30, 641, 85);  // right edge 700, top 30
  UI::DynamicMidSideLabel* label = panel->getMidSideLabel();
  // Without pictures the label keeps the size it is given.
  for (const char* picture : {"Mid Label Image", "Side Label Image", "Left Label Image", "Right Label Image"})
    label->setProperty<String>(picture, String(""));
  label->setBounds(0, 0, 40, 15);
  // The mode parameter already holds 1, so writing it again might not signal a change. Emitting
  // the signal by hand makes the panel place the label anew with the bounds set above.
  panel->getProcessingModeView()->modeChanged(1u);
  // 700 - 40 - 5 = 655 for the left edge, and 30 + 22 = 52 for the top.
  EXPECT_EQ(655, label->getRect().left);
  EXPECT_EQ(52, label->getRect().top);
}

TEST_F(DynamicsPanelTest, SpectraOpenOnTheEditedChannel) {
  moduleEnum("Mid/Side Selection")->setInOneGesture(1u);
  moduleEnum("Processing Mode")->setInOneGesture(1u);
  open(false);
  // The exact count is asserted first because the loop below would pass without checking anything
  // if there were no spectra.
  ASSERT_EQ(3u, meterView()->getSpectra().size());
  for (const auto& spectrum : meterView()->getSpectra()) EXPECT_EQ(1u, spectrum->getChannel());
}

TEST_F(DynamicsPanelTest, ProcessingModeSignalsBeforeTheLayoutChangeNothing) {
  moduleEnum("Processing Mode")->setInOneGesture(1u);
  open(false);
  // A stand-alone window carrying the name of the layout's aux container, made as the panel's
  // child. A handler that searched by name before the layout had loaded would find this one and
  // show it.
  UI::Window* probe = new UI::Window(frame, panel, String("Aux Processing Container"));
  probe->hide();
  // With mode 1 stored, this signal would switch to the aux path on a loaded page. Here the probe
  // must stay hidden and the main filter page's button must stay visible.
  panel->getProcessingModeView()->auxControlSelected();
  EXPECT_FALSE(probe->isVisible());
  EXPECT_TRUE(meterView()->getMeterButton(panel->getSidechainPage(0))->isVisible());
}

// The meter view: seven pages, one trace button, tilt and slope rules, the
// trace rule and the stored page.
TEST_F(DynamicsPanelTest, MeterViewPagesAndTheirRules) {
  // Both filter modes are written before the panel exists, with a different one per path, so the
  // first checks show that each strip is set up from its own path's value.
  moduleEnum("Aux: Sidechain Filter Mode")->setInOneGesture(6u);
  moduleEnum("Sidechain Filter Mode")->setInOneGesture(1u);
  open();
  UI::MultiMeterView* meters = meterView();
  // One crossover page, two detection filter pages and four gain reduction traces. The trace of
  // band index b is page 3 + b.
  ASSERT_EQ(7u, meters->getMeterSelections().size());
  const char* tips[] = {"Crossover View", "Detection Filter", "Aux Detection Filter", "Gain Reduction Trace",
                        "Gain Reduction Trace", "Gain Reduction Trace", "Gain Reduction Trace"};
  for (unsigned i = 0; i < 7; ++i)
    EXPECT_EQ(String(tips[i]), meters->getMeterButton(i)->getProperty<String>("ToolTip").value_or(String())) << i;
  // Four trace pages share one visible button, that of the active band, which is the first one
  // here.
  for (unsigned b = 0; b < 4; ++b) EXPECT_EQ(b == 0, meters->getMeterButton(3 + b)->isVisible()) << b;

  // Finds a control in the button strip of the given path's filter curve; any path other than 0
  // means the aux curve.
  const auto strip = [&](unsigned path, const char* name) {
    return window(std::string("Dynamics panel meter view/") +
                  (path ? "AuxDynamics panel meter view FilterCurve" : "Dynamics panel meter view FilterCurve") +
                  "/Sidechain Filter Buttons Background/" + name);
  };
  // Main: Highpass shows the slope; aux: Tilt shows the ramp.
  EXPECT_TRUE(strip(0, "Sidechain Slope")->isVisible());
  EXPECT_FALSE(strip(0, "Ramp Amount")->isVisible());
  EXPECT_FALSE(strip(1, "Sidechain Slope Label")->isVisible());
  EXPECT_TRUE(strip(1, "Ramp Amount Label")->isVisible());
  // Later changes follow the processor's own mode; mode 5 shows the slope.
  panel->getProcessor(1)->GetEnumController(String("Sidechain Filter Mode"))->setInOneGesture(5u);
  EXPECT_TRUE(strip(1, "Sidechain Slope")->isVisible());
  EXPECT_FALSE(strip(1, "Ramp Amount")->isVisible());
  panel->getProcessor(0)->GetEnumController(String("Sidechain Filter Mode"))->setInOneGesture(6u);
  EXPECT_FALSE(strip(0, "Sidechain Slope")->isVisible());
  EXPECT_TRUE(strip(0, "Ramp Amount")->isVisible());

  // A page chosen by its button is stored.
  meters->selectMeter(4);
  EXPECT_EQ(4u, moduleEnum("Currently Visible Meter")->get());
  // The trace rule with the crossover page current: no trace shown, only
  // the new band's button.
  meters->selectMeter(0);
  moduleEnum("Active Band")->setInOneGesture(2u);
  for (unsigned b = 0; b < 4; ++b) {
    EXPECT_FALSE(panel->getGainReductionTraces()[b]->isVisible()) << b;
    // For active band 2 the visible button is number 5. The current page stays 0, so changing the
    // band swaps the button without pulling the user away from the crossover page.
    EXPECT_EQ(b == 2, meters->getMeterButton(3 + b)->isVisible()) << b;
  }
  EXPECT_EQ(0u, meters->getSelectedMeter());
  // The processor's value counts from one: active band index 2 arrives as 3. It is read on the UI
  // thread's side, so no block has to run first.
  EXPECT_EQ(DSP::ParamValue(3u), panel->getProcessor(0)->GetParamValue(DSP::kUIThread, String("Meter Process Band")));
}

TEST_F(DynamicsPanelTest, TheStoredMeterPageOpensAndANamelessOneIsIgnored) {
  moduleEnum("Currently Visible Meter")->setInOneGesture(3u);
  open();
  // Page 3 is the first band's trace. It can open because that band is the active one.
  EXPECT_EQ(3u, meterView()->getSelectedMeter());
  closePage();
  // The aux filter page gives way to the main one while the main path is edited.
  moduleEnum("Currently Visible Meter")->setInOneGesture(2u);
  open();
  EXPECT_EQ(1u, meterView()->getSelectedMeter());
  // The replacement is written back as well, so the parameter doesn't keep pointing at a page
  // whose button is hidden.
  EXPECT_EQ(1u, moduleEnum("Currently Visible Meter")->get());
}

TEST_F(DynamicsPanelTest, PdrButtonsWritePdrOrDigitalOnTheirPath) {
  module()->GetEnumController(String("Mode"))->setInOneGesture(0u);  // Vintage
  // The aux mode is remembered instead of assumed, so the test shows that the main button leaves
  // it alone whatever its default is.
  const unsigned auxBefore = module()->GetEnumController(String("Aux: Mode"))->get();
  open();
  auto* main = windowAs<UI::OnOffButton>("Main Processing Container/PDR Button");
  auto* aux = windowAs<UI::OnOffButton>("Aux Processing Container/PDR Button");
  ASSERT_NE(nullptr, main);
  ASSERT_NE(nullptr, aux);
  EXPECT_FALSE(main->getParam()->get()) << "Vintage shows off";
  main->getParam()->setInOneGesture(true);
  // The mode parameter has three choices and the button two states: on writes 2, off writes 1, and
  // both 0 and 1 are shown as off. A press and release therefore doesn't restore a mode of 0.
  EXPECT_EQ(2u, module()->GetEnumController(String("Mode"))->get());
  EXPECT_EQ(auxBefore, module()->GetEnumController(String("Aux: Mode"))->get());
  main->getParam()->setInOneGesture(false);
  EXPECT_EQ(1u, module()->GetEnumController(String("Mode"))->get()) << "released: Digital, not back to Vintage";
  aux->getParam()->setInOneGesture(true);
  EXPECT_EQ(2u, module()->GetEnumController(String("Aux: Mode"))->get());
  // A second layout load replaces the adapters; the buttons stay bound.
  ASSERT_TRUE(loadLayout(kLayout));
  // Compares addresses, not values: a button still holding the adapter of the first load could
  // show the same state and yet be bound to the wrong object.
  EXPECT_EQ(panel->getPdrButtonAdapter(0), windowAs<UI::OnOffButton>("Main Processing Container/PDR Button")->getParam());
}

TEST_F(DynamicsPanelTest, SampleRateSetsEachTraceSpanAndTheSpectra) {
  open();
  // The history length has to be set before the rate changes, because the span in samples is
  // worked out from both: 2 s at 48000 Hz gives 96000 samples, viewed as 0 to 95999.
  for (UI::MultiTrace* trace : panel->getGainReductionTraces()) trace->getWaveformView()->historySeconds = 2.0f;
  panel->onSampleRateChanged(48000.0f);
  ASSERT_EQ(4u, panel->getGainReductionTraces().size());
  for (UI::MultiTrace* trace : panel->getGainReductionTraces()) {
    // A trace has two time scales, its own and that of its waveform view, and they must agree. The
    // cast to the base type gives both list entries the same pointer type, which the braced list
    // needs.
    for (const UI::TimeScale* t : {&trace->getWaveformView()->getTimeScale(), static_cast<const UI::TimeScale*>(&trace->getTimeScale())}) {
      EXPECT_EQ(96000u, t->length);
      EXPECT_EQ(UI::TimeScale::SampleRange(0, 95999), t->view);
    }
    EXPECT_FLOAT_EQ(48000.0f, trace->getSampleRate());
  }
}

TEST_F(DynamicsPanelTest, BypassAndSoloQueriesAndTheHeaderButtons) {
  open();
  moduleBool("Bypass")->setInOneGesture(true);
  panel->setBypass(false);
  EXPECT_TRUE(moduleBool("Bypass")->get()) << "setBypass changes nothing";
  // The queries answer false even with the module's bypass on, so they can't be used to read the
  // module's state. In contrast to setBypass, setSoloMute does write its parameter.
  EXPECT_FALSE(panel->isBypassed());
  EXPECT_FALSE(panel->isSoloMuted());
  panel->setSoloMute(true);
  EXPECT_TRUE(moduleBool("Solo Mute")->get());
  std::vector<UI::Window*> header;
  panel->appendHeaderButtons(header);
  EXPECT_TRUE(header.empty());
  EXPECT_FALSE(window("Solo OnOffButton")->isVisible());
}

TEST_F(DynamicsPanelTest, DrawsSixDividerLinesOfItsOwnInTheSingleBandViewAndTwoInTheAllBandsView) {
  open();
  draw();
  EXPECT_EQ(6u, panel->getDrawnDividerLines());
  moduleBool("Show All Bands")->setInOneGesture(true);
  draw();
  // A result of 2 after an earlier 6 shows that the count belongs to the latest draw and does not
  // add up, so a draw is needed before each reading.
  EXPECT_EQ(2u, panel->getDrawnDividerLines());
}

TEST_F(DynamicsPanelTest, CrossoverUndoPrefixIsStyledAndFollowsItsProperty) {
  open();
  EXPECT_EQ(String("DYN "), panel->getCrossoverView()->getUndoPrefix());
  // Changing the property on the open panel must reach the crossover view at once, without a new
  // layout load.
  panel->setProperty<String>("Crossover Undo Prefix", String("MB "));
  EXPECT_EQ(String("MB "), panel->getCrossoverView()->getUndoPrefix());
}

TEST_F(DynamicsPanelTest, CrossoverViewRequestsBecomeOptionsRequests) {
  open();
  std::vector<unsigned> tabs;
  panel->optionsRequested.connect(panel, [&tabs](unsigned tab) { tabs.push_back(tab); });
  // A tab number coming from the view is passed on unchanged, while the crossover request, which
  // carries no number, becomes tab 3.
  panel->getCrossoverView()->optionsRequested(1u);
  panel->getCrossoverView()->crossoverOptionsRequested();
  EXPECT_EQ((std::vector<unsigned>{1u, 3u}), tabs);
}

TEST_F(DynamicsPanelTest, DoubleClickingABandLeavesTheAllBandsViewOnThatBand) {
  moduleBool("Show All Bands")->setInOneGesture(true);
  open();
  panel->getCrossoverView()->bandDoubleClicked(2u);
  EXPECT_EQ(2u, moduleEnum("Active Band")->get());
  EXPECT_FALSE(moduleBool("Show All Bands")->get());
  // The signal and the parameter use index 2, while getActiveBand counts from one and returns 3
  // for the same band.
  EXPECT_EQ(3u, panel->getActiveBand());
  EXPECT_FALSE(panel->isShowingAllBands());
}

TEST_F(DynamicsPanelTest, ShowButtonsRaiseTheDirtyFlagAndWriteOnlyAChange) {
  open();
  const int before = product().dirtyFlagWrites();
  windowAs<UI::Button>("Show Single Band Button")->clicked();
  EXPECT_FALSE(moduleBool("Show All Bands")->get());
  // The single band view was already showing, so the parameter didn't change, yet the flag is
  // raised. The same is checked again below with the all bands button.
  EXPECT_GT(product().dirtyFlagWrites(), before);
  windowAs<UI::Button>("Show All Bands Button")->clicked();
  EXPECT_TRUE(moduleBool("Show All Bands")->get());
  EXPECT_TRUE(panel->isShowingAllBands());
  EXPECT_FALSE(window("Show All Bands Button")->isEnabled()) << "disabled while all bands show";
  EXPECT_TRUE(window("Show Single Band Button")->isEnabled());
  const int mid = product().dirtyFlagWrites();
  // Emitting the signal reaches the handler even though the button is now disabled. A handler that
  // toggled instead of setting would turn the view back off here.
  windowAs<UI::Button>("Show All Bands Button")->clicked();
  EXPECT_TRUE(moduleBool("Show All Bands")->get());
  EXPECT_GT(product().dirtyFlagWrites(), mid);
}

// Band enabling: with two of four bands every control of bands 3 and 4 is
// off on both paths; a bypass disables exactly its band's controls.
class DynamicsBandsTest : public DynamicsPanelTest {
 protected:
  // Collects the controls that have to follow one band's enabled state on one path, 25 in total: 3
  // fixed paths, 4 sliders, 16 controls from the two views and 2 soft knees. Here n counts from
  // one, as in the window names.
  std::vector<UI::Window*> bandControls(unsigned path, unsigned n) {
    const std::string c = path ? "Aux Processing Container" : "Main Processing Container";
    const std::string nb = std::to_string(n);
    const std::string band = c + "/Single Band View/Band " + std::to_string(n - 1) + " Container/";
    const std::string all = c + "/All Bands Container/";
    std::vector<std::string> paths = {band + "Single Band " + nb + " Threshold Group",
                                      band + "Band " + nb + " Dynamics Curve",
                                      all + "All Bands " + nb + " Threshold Group/All Bands " + nb + " Threshold Group Meter"};
    for (const char* side : {"Left", "Right"}) {
      paths.push_back(band + "Single Band " + nb + " Threshold Group/Single Band " + nb + " Threshold Group " + side + " Slider");
      paths.push_back(all + "All Bands " + nb + " Threshold Group/All Bands " + nb + " Threshold Group " + side + " Slider");
    }
    for (const char* what : {"Lim Ratio", "Comp Ratio", "Lim Attack", "Comp Attack", "Lim Release", "Comp Release",
                             "Gain", "Mix"}) {
      paths.push_back(band + "Single Band " + nb + " " + what);
      paths.push_back(all + "All Bands " + nb + " " + what);
    }
    paths.push_back(band + "Single Band " + nb + " Lim Soft Knee");
    paths.push_back(band + "Single Band " + nb + " Comp Soft Knee");
    std::vector<UI::Window*> out;
    for (const std::string& p : paths) {
      UI::Window* w = window(p);
      // A window that can't be found is reported and left out, so callers can use the returned
      // pointers without checking them.
      EXPECT_NE(nullptr, w) << p;
      if (w) out.push_back(w);
    }
    return out;
  }
  // Expects the same state on both paths, since band count and bypass are shared by main and aux.
  // The flags are indexed from zero, so enabled[0] stands for the band with n = 1. The text in
  // when names the step that failed.
  void expectBands(const std::vector<bool>& enabled, const char* when) {
    for (unsigned path = 0; path < 2; ++path)
      for (unsigned n = 1; n <= 4; ++n)
        for (UI::Window* w : bandControls(path, n))
          EXPECT_EQ(enabled[n - 1], w->isEnabled()) << when << ": path " << path << " " << w->getName().StdString();
  }
  void setBands(unsigned n) { moduleEnum("Num Bands")->setInOneGesture(n); }
  // Takes the band's index from zero, exactly as the parameter names have it: bypass(1) is "Band 1
  // Bypass" and acts on the second band.
  Controller::BoolParam* bypass(unsigned index) { return moduleBool(("Band " + std::to_string(index) + " Bypass").c_str()); }
};

TEST_F(DynamicsBandsTest, BandCountAndBypassDecideWhichBandControlsAreEnabled) {
  setBands(4);
  open();
  expectBands({true, true, true, true}, "four bands");
  setBands(2);
  expectBands({true, true, false, false}, "two bands");
  bypass(1)->setInOneGesture(true);  // band 2
  expectBands({true, false, false, false}, "band 2 bypassed");
  bypass(1)->setInOneGesture(false);
  expectBands({true, true, false, false}, "band 2 back");
  // A bypass change of a band beyond the count leaves it disabled.
  bypass(2)->setInOneGesture(true);
  // Lifting a bypass normally enables the band's controls again. With two bands in use, index 2
  // lies beyond the count, so the count must win.
  bypass(2)->setInOneGesture(false);
  expectBands({true, true, false, false}, "band 3 bypass toggled with two bands");
  setBands(4);
  expectBands({true, true, true, true}, "four again");
}

TEST_F(DynamicsBandsTest, DetectionMethodViewsFollowTheActiveBandsBypass) {
  setBands(4);
  open();
  UI::Window* view = window("Main Processing Container/Single Band View/Detection Method View");
  UI::Window* disabled = window("Main Processing Container/Single Band View/Detection Method View Disabled");
  // Two windows take turns in the same role: the normal view gives way to its disabled twin while
  // the active band is bypassed. The twin must not take input even while it is visible.
  bypass(0)->setInOneGesture(true);
  EXPECT_FALSE(view->isVisible());
  EXPECT_FALSE(view->isEnabled());
  EXPECT_TRUE(disabled->isVisible());
  EXPECT_FALSE(disabled->isEnabled());
  // Another band's bypass changes nothing of it while band 1 is active.
  bypass(2)->setInOneGesture(true);
  // Releasing the bypass of the third band must not bring the normal view back, because the first
  // band is still active and still bypassed.
  bypass(2)->setInOneGesture(false);
  EXPECT_FALSE(view->isVisible());
  EXPECT_TRUE(disabled->isVisible());
  bypass(0)->setInOneGesture(false);
  EXPECT_TRUE(view->isVisible());
  EXPECT_TRUE(view->isEnabled());
  EXPECT_FALSE(disabled->isVisible());
}

TEST_F(DynamicsBandsTest, TouchingAnAllBandsControlSelectsItsBand) {
  setBands(4);
  open();
  auto* left = windowAs<UI::SliderGroup>(
      "Main Processing Container/All Bands Container/All Bands 3 Threshold Group/All Bands 3 Threshold Group Left Slider");
  ASSERT_NE(nullptr, left);
  // For a slider the start of the interaction is enough to select its band, before any value
  // changes. The scrub text below selects its band when the user changes the value.
  left->interactionStarted();
  EXPECT_EQ(2u, moduleEnum("Active Band")->get());
  EXPECT_EQ(3u, panel->getActiveBand());
  auto* mix = windowAs<UI::ScrubText>("Main Processing Container/All Bands Container/All Bands 4 Mix");
  ASSERT_NE(nullptr, mix);
  mix->valueChangedByUser();
  EXPECT_EQ(3u, moduleEnum("Active Band")->get());
}

TEST_F(DynamicsBandsTest, NavigationArrowsAndTheSingleBandButtonFollowBandAndView) {
  setBands(4);
  open();
  auto* left = windowAs<UI::TavroPushButton>("Single Band Left Nav Arrow");
  auto* right = windowAs<UI::TavroPushButton>("Single Band Right Nav Arrow");
  auto* single = windowAs<UI::TavroPushButton>("Show Single Band Button");
  EXPECT_FALSE(left->isEnabled());
  EXPECT_TRUE(right->isEnabled());
  EXPECT_TRUE(left->isVisible());
  // The arrow is disabled, but emitting its signal still runs the handler, so this checks the
  // handler's own lower limit and not just the button's state. The upper end is tested the same
  // way below.
  left->clicked();
  EXPECT_EQ(0u, moduleEnum("Active Band")->get()) << "nothing before the first band";
  // Two steps take the index from 0 to 2. The button picture then carries the number 3, since the
  // image names count bands from one.
  right->clicked();
  right->clicked();
  EXPECT_EQ(2u, moduleEnum("Active Band")->get());
  EXPECT_EQ(String("UI/png/Panel/Dynamics/dyn_band_3_button_inactive.png"),
            single->getProperty<String>("Bits Normal").value_or(String()));
  EXPECT_EQ(String("UI/png/Panel/Dynamics/dyn_band_3_button_active.png"),
            single->getProperty<String>("Bits Disabled").value_or(String()));
  EXPECT_FALSE(single->isEnabled()) << "usable only while all bands show";
  right->clicked();
  right->clicked();
  EXPECT_EQ(3u, moduleEnum("Active Band")->get()) << "nothing after the last band";
  EXPECT_FALSE(right->isEnabled());
  left->clicked();
  EXPECT_EQ(2u, moduleEnum("Active Band")->get());
  moduleBool("Show All Bands")->setInOneGesture(true);
  EXPECT_FALSE(left->isVisible());
  EXPECT_FALSE(right->isVisible());
  EXPECT_TRUE(single->isEnabled());
  moduleBool("Show All Bands")->setInOneGesture(false);
  // With a single band there is nothing to step through, so the arrows hide even though the single
  // band view is showing.
  setBands(1);
  EXPECT_FALSE(left->isVisible());
  EXPECT_FALSE(right->isVisible());
}

TEST_F(DynamicsBandsTest, RemovingBandsKeepsTheActiveBandBelowTheCount) {
  setBands(4);
  open();
  moduleEnum("Active Band")->setInOneGesture(3u);
  setBands(3);
  // Index 3 no longer exists with three bands, so the selection moves to the last remaining one,
  // index 2.
  EXPECT_EQ(2u, moduleEnum("Active Band")->get());
  moduleEnum("Active Band")->setInOneGesture(2u);
  setBands(1);
  // Going from three bands to one must end at index 0. Lowering the index by just one would leave
  // 1, which is outside the new count.
  EXPECT_EQ(0u, moduleEnum("Active Band")->get()) << "a drop by two bands lands below the new count";
  EXPECT_EQ(1u, panel->getActiveBand());
}

TEST_F(DynamicsBandsTest, ResetKeepsTheBandAndTheViewAndAddsOneStep) {
  setBands(4);
  open();
  moduleEnum("Active Band")->setInOneGesture(2u);
  moduleBool("Show All Bands")->setInOneGesture(true);
  // One value on each path is moved off its default, so a reset that covered just the main path
  // would be noticed.
  moduleFloat("Band 2 Comp Ratio")->setInOneGesture(4.0f);
  moduleFloat("Aux: Band 1 Gain")->setInOneGesture(3.0f);
  // The setup above may have added steps of its own. Clearing them here means that whatever is
  // found afterwards came from the reset.
  history.steps.clear();
  panel->resetToDefaults();
  EXPECT_FLOAT_EQ(moduleFloat("Band 2 Comp Ratio")->getDefault(), moduleFloat("Band 2 Comp Ratio")->get());
  EXPECT_FLOAT_EQ(moduleFloat("Aux: Band 1 Gain")->getDefault(), moduleFloat("Aux: Band 1 Gain")->get());
  EXPECT_EQ(2u, panel->getBandController()->GetSelectedBand());
  EXPECT_EQ(2u, moduleEnum("Active Band")->get());
  EXPECT_TRUE(moduleBool("Show All Bands")->get());
  ASSERT_EQ(1u, history.steps.size());
  EXPECT_EQ(String("DYN Module Reset"), history.steps[0]);
}

TEST_F(DynamicsBandsTest, CrossoverConstraintsAreHandedToTheBandController) {
  open();
  const auto& params = panel->getBandController()->cutoffParams;
  // Four bands meet at three crossovers. The pointers are compared in order, so a swapped pair of
  // constraints fails too.
  ASSERT_EQ(3u, params.size());
  for (unsigned i = 0; i < 3; ++i)
    EXPECT_EQ(UI::Panel::resolveKeyPath<Controller::FloatParam>(
                  panel, String("controller.Dynamics Crossover Constraint.Param %1").Arg(i)),
              params[i]);
}

TEST_F(DynamicsBandsTest, CopyAndPasteTargetTheAuxPathOnlyInMidSideWithTheAuxSelected) {
  setBands(4);
  struct Row {
    unsigned mode, selection;
    bool aux;
  };
  // The second row is the telling one: in Left/Right mode the aux selection does show the aux
  // container, yet copy and paste still work on the main path.
  for (const Row& row : {Row{1, 1, true}, Row{2, 1, false}, Row{1, 0, false}}) {
    SCOPED_TRACE(testing::Message() << "mode " << row.mode << " selection " << row.selection);
    moduleEnum("Mid/Side Selection")->setInOneGesture(row.selection);
    moduleEnum("Processing Mode")->setInOneGesture(row.mode);
    open();
    const char* source = row.aux ? "Aux: Band 1 Comp Ratio" : "Band 1 Comp Ratio";
    const char* target = row.aux ? "Aux: Band 3 Comp Ratio" : "Band 3 Comp Ratio";
    const char* other = row.aux ? "Band 3 Comp Ratio" : "Aux: Band 3 Comp Ratio";
    moduleFloat(source)->setInOneGesture(7.0f);
    // Both paths' first bands get the same ratio, so the value alone can't reveal which path was
    // copied. The target and the untouched other path are checked separately for that.
    moduleFloat("Band 1 Comp Ratio")->setInOneGesture(7.0f);
    moduleFloat("Aux: Band 1 Comp Ratio")->setInOneGesture(7.0f);
    panel->getCrossoverView()->bandCopyRequested(0u);
    // Changing the source after the copy shows that a paste uses the values taken at copy time:
    // the target must get 7, not 1.
    moduleFloat(source)->setInOneGesture(1.0f);
    panel->getCrossoverView()->bandPasteRequested(0u, 2u);
    EXPECT_FLOAT_EQ(7.0f, moduleFloat(target)->get());
    EXPECT_FLOAT_EQ(moduleFloat(other)->getDefault(), moduleFloat(other)->get());
    closePage();
    // The page is gone at this point, so the pointer is cleared before the ratios are put back for
    // the next row.
    panel = nullptr;
    for (const char* name : {"Band 1 Comp Ratio", "Aux: Band 1 Comp Ratio", "Band 3 Comp Ratio", "Aux: Band 3 Comp Ratio"})
      moduleFloat(name)->setInOneGesture(moduleFloat(name)->getDefault());
  }
}

TEST_F(DynamicsBandsTest, ResetMetersClearsEveryBandAlsoBeyondTheCount) {
  setBands(2);
  open();
  // Runs blocks so that the meters have something to forget. With two bands in use, the reset must
  // still cover the windows of the third and fourth.
  for (int i = 0; i < 20; ++i) runBlock("Dynamics");
  panel->resetMeters();
  for (UI::MultiTrace* trace : panel->getGainReductionTraces()) EXPECT_TRUE(trace->getHistory().empty());
  for (const auto* table : {&panel->getSingleBandThresholdGroups(), &panel->getAllBandsThresholdGroups()}) {
    ASSERT_EQ(2u, table->size());
    for (const auto& row : *table) {
      ASSERT_EQ(4u, row.size());
      for (UI::ThresholdGroup* g : row) {
        ASSERT_NE(nullptr, g);
        // A readout that was never created counts as cleared, just like one that is hidden.
        EXPECT_FALSE(g->getMeter()->getReadoutText() && g->getMeter()->getReadoutText()->isVisible());
      }
    }
  }
}

// The keyboard focus order: the panel's list, main container before the aux
// one (hidden or not), both before the band navigation.
TEST_F(DynamicsPanelTest, FocusOrderFollowsThePanelsList) {
  open();
  std::vector<UI::Window*> chain;
  panel->appendFocusChain(chain);
  std::vector<std::string> names;
  for (UI::Window* w : chain) names.push_back(w->getName().StdString());
  std::vector<UI::Window*> crossover;
  // The crossover view is asked for its own entries, so this test fixes where they go in the
  // panel's order without repeating how the view arranges them.
  panel->getCrossoverView()->appendFocusChain(crossover);

  // The page buttons come in the order crossover, gain reduction trace, detection filter, which is
  // not the order of their page numbers. On opening, these are the ones shown: main path, first
  // band.
  std::vector<std::string> expected = {"Dynamics panel meter view selection button 1",
                                       "Dynamics panel meter view selection button 4",
                                       "Dynamics panel meter view selection button 2"};
  for (UI::Window* w : crossover) expected.push_back(w->getName().StdString());
  for (int v = 0; v <= 6; ++v) expected.push_back("Sidechain Filter Mode " + std::to_string(v) + " Button");
  for (const char* n : {"Sidechain Slope", "Ramp Amount", "Sidechain Solo Button", "Stereo Mode Selection",
                        "Mid/Side Mode Selection", "Mid/Side Main Power Button", "Mid/Side Main Solo Button",
                        "Mid/Side Main Control Button", "Mid/Side Link Controls Button", "Mid/Side Aux Control Button",
                        "Mid/Side Aux Power Button", "Mid/Side Aux Solo Button", "Reset PushButton"})
    expected.push_back(n);
  // The same names appear twice, first for the main container and then for the aux one, and for
  // each path the all bands controls come before the single band ones.
  for (int path = 0; path < 2; ++path) {
    for (int n = 1; n <= 4; ++n) {
      const std::string a = "All Bands " + std::to_string(n) + " ";
      expected.push_back(a + "Threshold Group Left Slider");
      expected.push_back(a + "Threshold Group Right Slider");
      for (const char* w : {"Gain", "Lim Ratio", "Lim Attack", "Lim Release", "Comp Ratio", "Comp Attack",
                            "Comp Release", "Mix"})
        expected.push_back(a + w);
    }
    for (int n = 1; n <= 4; ++n) {
      const std::string b = "Single Band " + std::to_string(n) + " ";
      expected.push_back(b + "Threshold Group Left Slider");
      expected.push_back(b + "Threshold Group Right Slider");
    }
    for (const char* w : {"Peak Button", "Envelope Button", "RMS Button"}) expected.push_back(w);
    for (int n = 1; n <= 4; ++n)
      for (const char* w : {"Lim Ratio", "Lim Attack", "Lim Release", "Lim Soft Knee", "Comp Ratio", "Comp Attack",
                            "Comp Release", "Comp Soft Knee", "Mix"})
        expected.push_back("Single Band " + std::to_string(n) + " " + w);
  }
  for (const char* n : {"Single Band Left Nav Arrow", "Show Single Band Button", "Single Band Right Nav Arrow",
                        "Show All Bands Button", "Link Bands Button"})
    expected.push_back(n);
  // The gains are kept out of the band lists above and follow the navigation buttons, again once
  // per path.
  for (int path = 0; path < 2; ++path) {
    expected.push_back("Global Gain");
    for (int n = 1; n <= 4; ++n) expected.push_back("Single Band " + std::to_string(n) + " Gain");
    expected.push_back("PDR Button");
    expected.push_back("Auto Gain Compensation");
  }
  EXPECT_EQ(expected, names);
  // The aux container's entries are its own windows.
  UI::Window* aux = window("Aux Processing Container");
  // The two paths use identical names, so the comparison above can't tell them apart. Walking up
  // the parents counts the entries that really lie in the aux container, stopping at the first
  // match so each is counted once.
  size_t auxEntries = 0;
  for (UI::Window* w : chain)
    for (UI::Window* p = w; p; p = p->getParent())
      if (p == aux) {
        ++auxEntries;
        break;
      }
  // The sum is 94: 3 detection buttons, 4 * 10 all bands controls, 4 * 2 threshold sliders, 4 * 9
  // single band controls, and 7 for the output gain, four band gains, PDR and auto gain.
  EXPECT_EQ(3u + 40u + 8u + 36u + 7u, auxEntries);
}

// The robustness run: with any one listed window of the layout, or one
// element the panel looks up, missing, the page still builds, binds and draws.
// A second load reuses the transfer curves and traces of the first; the
// page then draws and follows its parameters (ASan sees a freed one).
TEST_F(DynamicsPanelTest, LoadingTheLayoutTwiceKeepsThePageWhole) {
  open();
  ASSERT_TRUE(loadLayout(kLayout));
  // These writes come after the second load on purpose: they make the panel's handlers reach the
  // curves and containers that are in place now.
  moduleFloat("Band 1 Comp Ratio")->setInOneGesture(4.0f);
  moduleEnum("Num Bands")->setInOneGesture(2u);
  moduleEnum("Processing Mode")->setInOneGesture(1u);
  panel->updateMeters();
  EXPECT_GT(draw().width, 0);
  EXPECT_TRUE(window("Main Processing Container/Single Band View/Band 0 Container/Band 1 Dynamics Curve")->isVisible());
}

TEST_F(DynamicsPanelTest, BuildsAndDrawsWithAnyOneListedWindowMissing) {
  const char* const removed[] = {
      "Main Processing Container",
      "Aux Processing Container",
      "Main Processing Container/Single Band View",
      "Main Processing Container/All Bands Container",
      "Main Processing Container/PDR Button",
      "Aux Processing Container/Single Band View/Band 2 Container",
      "Main Processing Container/Single Band View/Detection Method View",
      "Main Processing Container/Single Band View/Detection Method View Disabled",
      "Main Processing Container/Single Band View/Band 0 Container/Single Band 1 Threshold Group",
      "Main Processing Container/Single Band View/Band 0 Container/Band 1 Dynamics Curve",
      "Main Processing Container/Single Band View/Band 1 Container/Single Band 2 Comp Ratio",
      "Main Processing Container/All Bands Container/All Bands 3 Threshold Group",
      "Main Processing Container/All Bands Container/All Bands 4 Mix",
      "Dynamics panel meter view/Dynamics panel meter view FilterCurve/Sidechain Filter Buttons Background",
      "Dynamics panel meter view/AuxDynamics panel meter view FilterCurve/Sidechain Filter Buttons Background/Ramp Amount",
      "Link Bands Button",
  };
  // Windows the panel makes itself, deleted before the layout comes.
  const char* const madeInCode[] = {"Dynamics panel meter view", "Dynamics panel meter view/Dynamics Crossover View",
                                    "Dynamics panel meter view/Dynamics Gain Reduction MultiTrace (Band 1)",
                                    "Dynamics Processing Mode View", "Dynamics Spectrum Mid Side Label",
                                    "Show Single Band Button", "Single Band Left Nav Arrow",
                                    "Dynamics Inactive Overlay"};
  for (const char* path : madeInCode) {
    SCOPED_TRACE(path);
    panel = makePanel<Dynamics>(Dynamics::kPanelIndex);
    // Deleting the window between construction and layout load means the panel has to notice the
    // loss itself, both while binding the layout and in the calls that follow.
    delete window(path);
    ASSERT_TRUE(loadLayout(kLayout));
    moduleEnum("Processing Mode")->setInOneGesture(1u);
    moduleEnum("Mid/Side Selection")->setInOneGesture(1u);
    moduleEnum("Active Band")->setInOneGesture(2u);
    // Cutting the count to two while index 2 is active also forces a new selection, so the
    // handlers for band count and active band both run without the deleted window.
    moduleEnum("Num Bands")->setInOneGesture(2u);
    std::vector<UI::Window*> chain;
    panel->appendFocusChain(chain);
    panel->onSampleRateChanged(48000.0f);
    panel->resetMeters();
    panel->resetToDefaults();
    draw();
    closePage();
    // The count outlives the page. Without this the next round would start with two bands, and the
    // later cut to two would change nothing.
    moduleEnum("Num Bands")->setInOneGesture(4u);
  }
  for (const char* path : removed) {
    SCOPED_TRACE(path);
    panel = makePanel<Dynamics>(Dynamics::kPanelIndex);
    ASSERT_TRUE(loadLayoutWithout(kLayout, path));
    EXPECT_EQ(nullptr, window(path));
    moduleEnum("Processing Mode")->setInOneGesture(1u);
    moduleEnum("Mid/Side Selection")->setInOneGesture(1u);
    moduleEnum("Num Bands")->setInOneGesture(2u);
    // This bypasses the second band, and the next write makes that band active. Together they run
    // the swap of the detection method views, two of which are among the windows left out.
    moduleBool("Band 1 Bypass")->setInOneGesture(true);
    moduleEnum("Active Band")->setInOneGesture(1u);
    std::vector<UI::Window*> chain;
    panel->appendFocusChain(chain);
    panel->updateMeters();
    panel->resetMeters();
    panel->resetToDefaults();
    draw();
    closePage();
    moduleEnum("Num Bands")->setInOneGesture(4u);
  }
}

TEST_F(DynamicsPanelTest, BuildsAndDrawsWithoutAnElementItLooksUp) {
  struct Case {
    const char* element;
    const char* child;
  };
  for (const Case& c : {Case{"Crossover Learn", nullptr}, Case{"Spectrum", nullptr}, Case{"Dynamics", nullptr},
                        Case{"Dynamics", "Dynamics"}, Case{"Spectrum", "Spectrum"}}) {
    SCOPED_TRACE(std::string(c.element) + "/" + (c.child ? c.child : ""));
    auto options = module_page_test::suiteOptions();
    // The options object is changed in place. A null child removes the whole element, otherwise
    // the element stays and loses just the named child.
    if (c.child)
      options.withoutChild(c.element, c.child);
    else
      options.withoutElement(c.element);
    // The product has to be replaced before the panel is built, because the panel looks its
    // elements up from then on.
    useOptions(options);
    panel = makePanel<Dynamics>(Dynamics::kPanelIndex);
    ASSERT_TRUE(loadLayout(kLayout));
    std::vector<UI::Window*> chain;
    panel->appendFocusChain(chain);
    panel->updateMeters();
    panel->resetMeters();
    panel->onSampleRateChanged(48000.0f);
    panel->resetToDefaults();
    draw();
    // Running without the element is not enough; the failed lookups must be logged as well. The
    // log is cleared at the end of each case, so one case's entries can't satisfy the next.
    EXPECT_GT(UI::Panel::bindingFailureCount(), 0u) << "the gap is logged";
    closePage();
    UI::Panel::clearBindingFailures();
  }
}

// Crossover learning driven by the meter tick ends after six seconds of
// audio and leaves the learned cutoffs applied.
TEST_F(DynamicsBandsTest, CrossoverLearningByTheMeterTickEndsAfterSixSecondsWithTheLearnedCutoffs) {
  setBands(4);
  open();
  auto controller = panel->getBandController();
  int stopped = 0;
  controller->learningStopped.connect(panel, [&stopped]() { ++stopped; });
  const std::vector<float> before = controller->GetCutoffs();
  controller->EnableLearning();
  ASSERT_TRUE(controller->IsLearningEnabled());
  const unsigned frames = 2048;
  unsigned processed = 0;
  std::vector<float> learned;
  // Learning ends by itself, driven by the audio and the meter ticks. The limit of ten seconds,
  // 441000 frames, turns a learning that never ends into a failed check instead of an endless
  // loop.
  while (stopped == 0 && processed < 10u * 44100u) {
    runBlock("Crossover Learn", frames);
    processed += frames;
    panel->updateMeters();
    // Takes the cutoffs only while learning is still on, so learned holds the state from the last
    // tick before the end. Comparing it with the final cutoffs shows that stopping did not put the
    // old ones back.
    if (stopped == 0) learned = controller->GetCutoffs();
  }
  EXPECT_EQ(1, stopped);
  EXPECT_GE(processed, 6u * 44100u);
  // Six seconds are 264600 frames, first passed after 130 blocks of 2048 (266240). The margin of
  // four blocks allows up to 133 blocks.
  EXPECT_LT(processed, 6u * 44100u + 4u * frames);
  EXPECT_FALSE(controller->IsLearningEnabled());
  EXPECT_NE(before, learned) << "the cutoffs followed the learning";
  EXPECT_EQ(learned, controller->GetCutoffs()) << "and stay where it left them";
  panel->updateMeters();
  EXPECT_EQ(1, stopped) << "a tick after the end does nothing";
}

}  // namespace

namespace {

// A band's compressor and limiter flags, dragged with the mouse on the
// threshold sliders and on the transfer curve of the page: the compressor's
// threshold never lies above the limiter's, a drag towards the other flag
// pushes it along, and a drag away from it leaves it where it is.
TEST_F(DynamicsPanelTest, DraggedThresholdFlagsPushEachOtherAlongAndNeverCross) {
  open();
  draw();
  Controller::FloatParam* comp = moduleFloat("Band 1 Comp Threshold");
  Controller::FloatParam* lim = moduleFloat("Band 1 Lim Threshold");
  ASSERT_TRUE(comp && lim);
  // First index is the main path, second the first band. The curve is taken from the same place,
  // so slider and node work on the same two parameters.
  UI::ThresholdGroup* group = panel->getSingleBandThresholdGroups()[0][0];
  UI::DynamicsCurve* curve = panel->getBandDynamicsCurves()[0][0].get();
  ASSERT_TRUE(group && curve && group->getLeftGroup() && group->getRightGroup());
  // The drags are sent as mouse events at frame positions, so both windows have to be on screen to
  // receive them.
  ASSERT_TRUE(group->isShowing() && curve->isShowing());
  enum Flag { CompSlider, LimSlider, CompNode, LimNode };
  // Sliders are dragged vertically, with a negative dy raising the value, and curve nodes
  // horizontally, with a positive dx raising it. A travel of 20 stays short of the other flag; one
  // of 300 is meant to go past it.
  struct Case {
    const char* name;
    Flag flag;
    int dx, dy;  // pointer travel
    bool otherMoves;
  } cases[] = {
      {"compressor slider lowered", CompSlider, 0, 20, false},
      {"compressor slider raised past the limiter", CompSlider, 0, -300, true},
      {"limiter slider lowered towards the compressor", LimSlider, 0, 20, false},
      {"limiter slider lowered past the compressor", LimSlider, 0, 300, true},
      {"compressor node lowered", CompNode, -20, 0, false},
      {"compressor node raised past the limiter", CompNode, 300, 0, true},
      {"limiter node lowered past the compressor", LimNode, -300, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts both thresholds back before each drag, since the one before may have moved either.
    // Compressor cases start at -10 and 0, limiter cases at -10 and -4.
    comp->setInOneGesture(-10.0f);
    lim->setInOneGesture(0.0f);
    if (c.flag == LimSlider || c.flag == LimNode) lim->setInOneGesture(-4.0f);
    const bool dragsComp = c.flag == CompSlider || c.flag == CompNode;
    Controller::FloatParam* dragged = dragsComp ? comp : lim;
    Controller::FloatParam* other = dragsComp ? lim : comp;
    const float draggedBefore = dragged->get(), otherBefore = other->get();
    UI::Point at;
    if (c.flag == CompSlider || c.flag == LimSlider) {
      // The group's left slider is the compressor's threshold and the right one the limiter's. On
      // the curve the matching joints are numbers 1 and 2.
      UI::ThresholdSlider* s = (c.flag == CompSlider ? group->getLeftGroup() : group->getRightGroup())->getThresholdSlider();
      const UI::Rect thumb = s->getThumbRect();
      // The middle of the thumb is converted to frame coordinates, which is what the mouse helper
      // takes. It is worked out anew for each case because the thumb moves with the value.
      at = s->localToFrame(UI::Point((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2));
    } else {
      UI::Window* joint = curve->getJointWindow(c.flag == CompNode ? 1u : 2u);
      ASSERT_NE(joint, nullptr);
      at = joint->localToFrame(UI::Point(joint->getWidth() / 2, joint->getHeight() / 2));
    }
    // If nothing took the press, the moves after it would do nothing and the later checks would
    // mislead, so the test stops here.
    ASSERT_TRUE(mouse(UI::MouseLeftDown, at.x, at.y));
    // Goes halfway first and then the full way, so the drag is seen as a movement in steps and the
    // pushing has to hold along the way too.
    mouse(UI::MouseMove, at.x + c.dx / 2, at.y + c.dy / 2);
    mouse(UI::MouseMove, at.x + c.dx, at.y + c.dy);
    mouse(UI::MouseLeftUp, at.x + c.dx, at.y + c.dy);
    EXPECT_NE(dragged->get(), draggedBefore) << "the drag moved its flag";
    EXPECT_EQ(dragged->get() > draggedBefore, c.dy < 0 || c.dx > 0);
    EXPECT_LE(comp->get(), lim->get()) << "the compressor never lies above the limiter";
    // A pushed flag ends exactly at the dragged one's value, so the two are equal and not merely
    // in the right order.
    const float otherExpected = c.otherMoves ? dragged->get() : otherBefore;
    EXPECT_FLOAT_EQ(other->get(), otherExpected) << (c.otherMoves ? "pushed along, not past" : "left where it was");
    // A parameter still marked as grabbed would mean a gesture was begun without being ended,
    // including one begun on the flag that was only pushed.
    EXPECT_FALSE(comp->grabbed || lim->grabbed) << "every gesture ended";
  }
}

}  // namespace
