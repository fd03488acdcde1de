// The vintage EQ view on the suite set with its layout: windows, bindings
// on the processing side, main and aux paths, focus order, robustness and
// the response curve.
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/SuiteDSPSet.h"
#include "dsp/element/ElementDispatcherControllerSet.h"
#include "dsp/modules/PassiveEQResponseCurve.h"
#include "dsp/modules/TavroVintageEQ.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/equalizer/DynamicMidSideLabel.h"
#include "ui/panels/modules/VintageEQCurve.h"
#include "ui/panels/modules/VintageEQView.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/panels/modules/tests/ModulePageRig.h"
#include "ui/panels/multiband/FrequencyGrid.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/product/FrequencySelectionGroup.h"
#include "ui/widgets/product/RadiobuttonGroup.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/product/TavroSliderGroup.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace {

using UI::View::VintageEQView;

// The one layout name all the tests load from, whole or with windows cut out by loadLayoutWithout
// and layoutWithout.
const char* const kLayout = "Vintage EQ View";

// Parallel to kGroupParams by index: window kGroups[i] edits parameter kGroupParams[i]. An entry
// added, removed or moved here needs the same change there, and the loops that run to 6 need the
// new count.
const char* const kGroups[] = {"EQP Low Frequency Selection Group", "EQP High Boost Frequency Selection Group",
                               "EQP High Atten Frequency Selection Group", "MEQ Low Frequency Selection Group",
                               "MEQ Mid Frequency Selection Group", "MEQ High Frequency Selection Group"};
// Main channel names. The aux channel's parameter is the same name with "Aux: " in front, so "MEQ
// Mid Frequency" pairs with "Aux: MEQ Mid Frequency".
const char* const kGroupParams[] = {"EQP Low Frequency", "EQP High Boost Frequency", "EQP High Atten Frequency",
                                    "MEQ Low Frequency", "MEQ Mid Frequency", "MEQ High Frequency"};
// Parallel to kSliderParams by index. The position counts too: AMissingSliderLeavesTheOthersBound
// skips index 1 because that is the slider it cuts from the layout.
const char* const kSliders[] = {"Low Boost Slider", "Low Cut Slider",       "High Boost Slider", "High Q Slider",
                                "High Cut Slider",  "Low-Mid Boost Slider", "Mid Cut Slider",    "High-Mid Boost Slider"};
// The window and parameter names differ, so the pairing rests on the order alone: "Low Cut Slider"
// at index 1 edits "EQP Low Atten", and "Low-Mid Boost Slider" at index 5 edits "MEQ Low Boost".
const char* const kSliderParams[] = {"EQP Low Boost",  "EQP Low Atten", "EQP High Boost", "EQP High Boost Q",
                                     "EQP High Atten", "MEQ Low Boost", "MEQ Mid Cut",    "MEQ High Boost"};

// The rig supplies the product, the set, the page and the layout loading; this fixture adds short
// cuts to the vintage module. Edits go through the controllers, while dspFloat and dspEnum read
// the processing side, so a test has to run a block between an edit and such a read.
class VintageEQViewTest : public module_page_test::ModulePageRig {
 protected:
  // Makes the view on whatever set exists at the call, so product options and hand-added elements
  // must be in place first. With withLayout false the page is left without its layout, for tests
  // that load an altered one.
  VintageEQView* open(bool withLayout = true) {
    auto* view = makePage<VintageEQView>(String("VintageEQ"), static_cast<DSP::DSPSetBase*>(set()));
    if (withLayout) { EXPECT_TRUE(loadLayout(kLayout)); }
    return view;
  }
  // Looked up again at each call and not kept, because a change of sample rate replaces the
  // module. It is null when the set has no such element, and the helpers below use the result
  // unchecked, so they need a set that has one.
  DSP::TavroVintageEQ* module() { return dynamic_cast<DSP::TavroVintageEQ*>(element("Vintage EQ")); }
  Controller::EnumParam* enumParam(const char* name) { return module()->GetEnumController(String(name)); }
  Controller::FloatParam* floatParam(const char* name) { return module()->GetFloatController(String(name)); }
  // Both selections are set before the mode, so the channel chosen for the new mode is already in
  // place when the mode changes. A selection of 0 shows the main channel and 1 the aux one:
  // setMode(1, 1, 0) shows Side and setMode(2, 0, 0) shows Left.
  void setMode(unsigned mode, unsigned midSide, unsigned leftRight) {
    enumParam("Mid/Side Selection")->setInOneGesture(midSide);
    enumParam("Left/Right Selection")->setInOneGesture(leftRight);
    enumParam("Processing Mode")->setInOneGesture(mode);
  }
  // Gives NaN when the processing side has no such value. NaN equals nothing, so a misspelt name
  // fails an equality check and does not pass as 0.
  float dspFloat(const std::string& name) {
    auto v = processingValue("Vintage EQ", name.c_str());
    return v ? boost::get<float>(*v) : NAN;
  }
  // Gives the largest unsigned value when the name is unknown, which is no position of a
  // selection, so a comparison with a real position fails.
  unsigned dspEnum(const std::string& name) {
    auto v = processingValue("Vintage EQ", name.c_str());
    return v ? boost::get<unsigned>(*v) : ~0u;
  }
  // The response model run on its own at a rate for the settings of one
  // channel ("" main, "Aux: " aux), at the given frequencies.
  std::vector<float> modelResponse(double rate, const std::vector<float>& frequencies, const char* prefix) {
    // A separate model, not the one inside the curve, so a curve that missed an update shows up as
    // a difference. It shares only the module's present settings and the frequencies handed in.
    DSP::Shared::PassiveEQ::ResponseCurve model;
    model.Create(static_cast<float>(rate));
    DSP::Shared::PassiveEQ::EQPSettings eqp;
    DSP::Shared::PassiveEQ::MEQSettings meq;
    // The settings are read as the UI thread sees them, so an edit counts here without a block
    // having been run.
    module()->GetEQPSettings(DSP::kUIThread, eqp, String(prefix));
    module()->GetMEQSettings(DSP::kUIThread, meq, String(prefix));
    model.SetEQP(eqp);
    model.SetMEQ(meq);
    std::vector<float> out(frequencies.size());
    model.ComputeMagnitudes(frequencies.data(), static_cast<unsigned>(frequencies.size()), out.data());
    return out;
  }
  // Checks the curve in two stages: its magnitudes against the separate model, then its pixel rows
  // against its own scale. The ASSERT macros return from this helper only, so the calling test
  // goes on after a failure.
  void expectCurveMatchesModel(UI::VintageEQCurve* curve, double rate, const char* prefix = "") {
    ASSERT_EQ(curve->getModelRate(), rate);
    const std::vector<float> expected = modelResponse(rate, curve->getFrequencies(), prefix);
    ASSERT_EQ(curve->getMagnitudes().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      // The tolerance is relative: a gain of 2.0 may be off by 0.000002, a gain of 0.1 by a
      // twentieth of that. A fixed tolerance would be too loose in deep cuts.
      ASSERT_NEAR(curve->getMagnitudes()[i], expected[i], 1e-6f * expected[i]) << "column " << i;
      // Magnitudes are linear amplitude ratios, hence the factor 20: a magnitude of 2 is about
      // 6.02 dB and 0.1 is -20 dB.
      const double dB = 20.0 * std::log10(double(expected[i]));
      // The scale gives the row as a number whose whole part is the pixel; the added half moves
      // the line to the middle of that pixel.
      ASSERT_NEAR(curve->getYs()[i], curve->getMagScale().getPixelForMag(false, dB) + 0.5, 1e-3) << i;
    }
  }
};

// ---- Windows ----------------------------------------------------------------------

TEST_F(VintageEQViewTest, EveryListedWindowExistsWithItsType) {
  open();
  struct Row {
    std::string path, type;
  };
  std::vector<Row> rows = {
      {"Reset PushButton", "UI::TavroPushButton"},
      {"Processing Mode View", "UI::ProcessingModeView"},
      {"VintageEQ Spectrum", "UI::SpectrumUI"},
      {"VintageEQSpectrumGrid", "UI::FrequencyGrid"},
      {"VintageEQCurve", "UI::VintageEQCurve"},
      {"Spectrum Processing Mode Label", "UI::DynamicMidSideLabel"},
      {"VintageEQ Inactive Overlay", "UI::PanelInactiveOverlay"},
      {"Dividers", "UI::Bitmap"},
      {"Vintage Background Image", "UI::Bitmap"},
  };
  for (const char* g : kGroups) rows.push_back({g, "UI::FrequencySelectionGroup"});
  for (const char* s : kSliders) rows.push_back({s, "UI::TavroSliderGroup"});
  for (const Row& r : rows) {
    UI::Window* w = window(r.path);
    ASSERT_NE(w, nullptr) << r.path;
    EXPECT_EQ(module_page_test::typeName(*w), r.type) << r.path;
  }
  // The other tests reach the sliders through the base type SliderGroup, so that cast has to work
  // for each of them as well.
  for (const char* s : kSliders) EXPECT_NE(windowAs<UI::SliderGroup>(s), nullptr) << s;
  // Drawn under everything else: the background, then the dividers.
  auto* view = static_cast<VintageEQView*>(page());
  EXPECT_EQ(view->getChild(0), window("Vintage Background Image"));
  EXPECT_EQ(view->getChild(1), window("Dividers"));
  // The grid lies exactly over the spectrum, just below it.
  EXPECT_EQ(window("VintageEQSpectrumGrid")->getRect(), window("VintageEQ Spectrum")->getRect());
  EXPECT_EQ(*view->indexOfChild(view->grid) + 1, *view->indexOfChild(view->spectrum));
  EXPECT_EQ(view->grid->getFrequencyScale(), view->spectrum->freqScale);
  EXPECT_EQ(view->grid->getFrequencies(),
            (std::vector<float>{100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f}));
  EXPECT_EQ(view->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  // Zero after a full layout means that no binding failed. The test with hidden controllers relies
  // on the same counter rising.
  EXPECT_EQ(UI::Panel::bindingFailureCount(), 0u);
  draw();
}

// Every key path of the layout and every control the view binds moves its
// parameter on the processing side after one block.
TEST_F(VintageEQViewTest, EveryBoundControlReachesTheProcessingSide) {
  open();
  enumParam("Processing Mode")->setInOneGesture(1);
  runBlock();
  // Sliders (layout key paths to the link map) and frequency groups (bound by the view).
  for (size_t i = 0; i < 8; ++i) {
    auto* slider = windowAs<UI::SliderGroup>(kSliders[i]);
    ASSERT_NE(slider, nullptr);
    Controller::FloatParam* p = slider->getParam();
    ASSERT_NE(p, nullptr) << kSliders[i];
    const float before = dspFloat(kSliderParams[i]);
    // The target must differ from the present value, or the check would pass without the edit
    // arriving. It is the maximum, or the minimum if the value is already at the maximum: at 10 in
    // a range of 0 to 10 the target is 0.
    const float target = p->getRange().max == before ? p->getRange().min : p->getRange().max;
    p->setInOneGesture(target);
    runBlock();
    EXPECT_FLOAT_EQ(dspFloat(kSliderParams[i]), target) << kSliders[i];
  }
  for (size_t i = 0; i < 6; ++i) {
    auto* group = windowAs<UI::FrequencySelectionGroup>(kGroups[i]);
    ASSERT_NE(group, nullptr);
    // A group holds circle buttons and text buttons for one frequency. This loop edits through the
    // circles; the channel test below goes through the text buttons.
    Controller::EnumParam* p = group->getCircleButtons()->getParam();
    ASSERT_NE(p, nullptr);
    const unsigned target = dspEnum(kGroupParams[i]) == p->getRange().max ? p->getRange().min : p->getRange().max;
    p->setInOneGesture(target);
    runBlock();
    EXPECT_EQ(dspEnum(kGroupParams[i]), target) << kGroups[i];
  }
  // The processing mode view's buttons, bound by "dsp." key paths.
  size_t checked = 0;
  for (const module_page_test::LayoutBinding& b : module_page_test::layoutBindings(module_page_test::layoutText(kLayout))) {
    // Bindings whose path starts otherwise are left out here; the sliders were already covered by
    // the first loop.
    if (b.keyPath.compare(0, 4, "dsp.") != 0) continue;
    UI::Window* w = window(b.window);
    ASSERT_NE(w, nullptr) << b.window;
    // Read just before the edit, so whatever earlier turns of the loop changed is part of the
    // starting value.
    const auto before = processingValueForKeyPath(b.keyPath);
    ASSERT_TRUE(before) << b.keyPath;
    // The parameter's type decides how to force a change: a switch is inverted, a choice goes to
    // the end of its range where it is not already. A window of neither kind is reported and the
    // loop carries on.
    if (auto* view = dynamic_cast<UI::ParamView<bool>*>(w)) {
      view->getParam()->setInOneGesture(!boost::get<bool>(*before));
    } else if (auto* radio = dynamic_cast<UI::ParamView<unsigned>*>(w)) {
      Controller::EnumParam* p = radio->getParam();
      p->setInOneGesture(boost::get<unsigned>(*before) == p->getRange().max ? p->getRange().min : p->getRange().max);
    } else {
      ADD_FAILURE() << b.window << " binds no parameter";
      continue;
    }
    runBlock();
    EXPECT_NE(*processingValueForKeyPath(b.keyPath), *before) << b.window << " " << b.keyPath;
    ++checked;
  }
  // Guards against a loop that matched too little: if the key paths changed their prefix, every
  // turn would be skipped and the test would otherwise pass.
  EXPECT_GE(checked, 17u);
}

// ---- Main and aux paths --------------------------------------------------------------

TEST_F(VintageEQViewTest, TheProcessingModeAndSelectionChooseTheEditedChannel) {
  VintageEQView* view = open();
  // The checks below expect an edit to show in one channel and not in the other, so the link
  // between them is switched off first.
  module()->GetBoolController(String("Link Processing Mode Controls"))->setInOneGesture(false);
  // In each row the selection that does not belong to the mode points at the opposite channel, so
  // code that reads the wrong one fails. Row {1, 0, 1} shows Mid on channel 0 because only midSide
  // counts; in stereo both selections say aux and the main channel is still the one edited.
  struct Row {
    unsigned mode, midSide, leftRight;
    bool aux;
    unsigned channel;
    bool labelShown;
    const char* image;
  } rows[] = {
      {0, 1, 1, false, 0, false, nullptr},          {1, 0, 1, false, 0, true, "Mid Label Image"},
      {1, 1, 0, true, 1, true, "Side Label Image"}, {2, 1, 0, false, 2, true, "Left Label Image"},
      {2, 0, 1, true, 3, true, "Right Label Image"},
  };
  UI::Window* spectrum = window("VintageEQ Spectrum");
  const UI::Rect s = spectrum->getRect();
  // Raised by one per row, giving 2 to 6. As no value comes twice, one left over from an earlier
  // row cannot satisfy the check for the current row.
  float value = 1.0f;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << r.mode << " ms " << r.midSide << " lr " << r.leftRight);
    setMode(r.mode, r.midSide, r.leftRight);
    EXPECT_EQ(view->spectrum->getChannel(), r.channel);
    UI::DynamicMidSideLabel* label = view->modeLabel;
    EXPECT_EQ(label->getProcessingMode(), r.mode);
    EXPECT_EQ(label->isVisible(), r.labelShown);
    if (r.labelShown) {
      EXPECT_EQ(label->isFirstChannelSelected(), !r.aux);
      ASSERT_NE(label->getShownPicture(), nullptr);
      // Images of one name share one bitmap.
      EXPECT_EQ(label->getShownPicture(), UI::loadEmbeddedImage(*label->getProperty<String>(r.image)));
      EXPECT_EQ(label->getWidth(), label->getShownPicture()->getWidth());
      EXPECT_EQ(label->getRect().right, s.right - 6) << "6 columns inside the spectrum's last one";
      EXPECT_EQ(label->getRect().top, s.top + 6);
    }
    // The next edit reaches the shown channel's parameter, named after it.
    const std::string prefix = r.aux ? "Aux: " : "";
    value += 1.0f;
    auto* low = windowAs<UI::SliderGroup>("Low Boost Slider");
    low->getParam()->setInOneGesture(value);
    auto* group = windowAs<UI::FrequencySelectionGroup>("MEQ Mid Frequency Selection Group");
    // The remainder keeps the position within 0 to 10; for the values 2 to 6 it equals the value.
    const unsigned position = static_cast<unsigned>(value) % 11;
    group->getTextButtons()->getParam()->setInOneGesture(position);
    runBlock();
    EXPECT_FLOAT_EQ(dspFloat(prefix + "EQP Low Boost"), value);
    EXPECT_NE(dspFloat((r.aux ? "" : "Aux: ") + std::string("EQP Low Boost")), value);
    EXPECT_EQ(dspEnum(prefix + "MEQ Mid Frequency"), position);
    // The undo text must switch along with the parameter, or an undo entry would name the wrong
    // channel. Side and Right share the one "S/R" wording.
    EXPECT_EQ(low->getProperty<String>("UndoPrefix").value_or(String("")),
              String(r.aux ? "VEQ S/R Low Boost" : "VEQ Low Boost"));
    EXPECT_EQ(window("EQP Low Frequency Selection Group")->getProperty<String>("UndoPrefix").value_or(String("")),
              String(r.aux ? "VEQ S/R Low Freq" : "VEQ Low Freq"));
    EXPECT_EQ(window("High-Mid Boost Slider")->getProperty<String>("UndoPrefix").value_or(String("")),
              String(r.aux ? "VEQ S/R High-Mid Boost" : "VEQ High-Mid Boost"));
  }
  // A 40-wide label beside a spectrum whose last column is 700 and top 46
  // (a meter area's spectrum 16 rows into it at 30) lands at 655, 52.
  UI::DynamicMidSideLabel* label = view->modeLabel;
  for (const char* picture : {"Mid Label Image", "Side Label Image", "Left Label Image", "Right Label Image"})
    label->setProperty<String>(picture, String(""));
  spectrum->setBounds(61, 46, 640, s.height());
  // The right edge of a Rect is the last column inside it: 61 + 640 - 1 = 700.
  ASSERT_EQ(spectrum->getRect().right, 700);
  // Put in the corner on purpose: the mode change that follows must be what moves the label to its
  // place.
  label->setBounds(0, 0, 40, 15);
  setMode(1, 0, 0);
  ASSERT_EQ(label->getWidth(), 40) << "without pictures the label keeps its size";
  // The label's last column is 700 - 6 = 694, so with 40 columns its first is 694 - 39 = 655.
  EXPECT_EQ(label->getRect().left, 655);
  EXPECT_EQ(label->getRect().top, 52);
}

// The full chain is 17 windows of the mode view, the reset button and 14 frequency groups and
// sliders. The order is fixed by the expected list, in which the aux buttons mirror the main ones
// around the link button.
TEST_F(VintageEQViewTest, FocusOrderFollowsTheListAndSkipsMissingNames) {
  VintageEQView* view = open();
  std::vector<UI::Window*> chain;
  view->appendFocusChain(chain);
  std::vector<std::string> names;
  for (UI::Window* w : chain) names.push_back(w->getName().StdString());
  const std::vector<std::string> expected = {
      "Stereo Mode Selection", "Mid/Side Mode Selection", "Left/Right Mode Selection", "Mid/Side Main Power Button",
      "Mid/Side Main Solo Button", "Mid/Side Main Control Button", "Mid/Side Link Controls Button",
      "Mid/Side Aux Control Button", "Mid/Side Aux Power Button", "Mid/Side Aux Solo Button",
      "Left/Right Main Power Button", "Left/Right Main Solo Button", "Left/Right Main Control Button",
      "Left/Right Link Controls Button", "Left/Right Aux Control Button", "Left/Right Aux Power Button",
      "Left/Right Aux Solo Button", "Reset PushButton", "EQP Low Frequency Selection Group", "Low Boost Slider",
      "Low Cut Slider", "EQP High Boost Frequency Selection Group", "High Boost Slider", "High Q Slider",
      "EQP High Atten Frequency Selection Group", "High Cut Slider", "MEQ Low Frequency Selection Group",
      "Low-Mid Boost Slider", "MEQ Mid Frequency Selection Group", "Mid Cut Slider",
      "MEQ High Frequency Selection Group", "High-Mid Boost Slider"};
  EXPECT_EQ(names, expected);

  view = open(false);
  ASSERT_TRUE(loadLayoutWithout(kLayout, "Low Cut Slider"));
  // Nothing here clears the view's pointer to the deleted child: it has to turn null by itself, or
  // appendFocusChain would walk into a destroyed window.
  delete view->processingModeView;
  EXPECT_EQ(view->processingModeView, nullptr);
  // appendFocusChain adds to what the vector holds, so the first chain has to be emptied out.
  chain.clear();
  view->appendFocusChain(chain);
  ASSERT_FALSE(chain.empty());
  EXPECT_EQ(chain.front()->getName(), String("Reset PushButton"));
  // Of the 32 windows in the full chain, the 17 of the mode view and the one slider are gone: 32 -
  // 17 - 1 = 14.
  EXPECT_EQ(chain.size(), 14u);
}

// A missing control is skipped alone: the rows after it are still bound.
TEST_F(VintageEQViewTest, AMissingSliderLeavesTheOthersBound) {
  open(false);
  ASSERT_TRUE(loadLayoutWithout(kLayout, "Low Cut Slider"));
  // Showing Side makes the view rebind its sliders to the aux channel. A rebinding that stopped at
  // the missing row would leave the later sliders on their main parameters.
  setMode(1, 1, 0);
  for (size_t i = 0; i < 8; ++i) {
    if (i == 1) continue;
    auto* slider = windowAs<UI::SliderGroup>(kSliders[i]);
    ASSERT_NE(slider, nullptr);
    // Compares the parameter objects themselves, not their values. For index 0 the path is
    // "controller.VintageEQ-Linked.Aux: EQP Low Boost".
    EXPECT_EQ(slider->getParam(),
              UI::Panel::resolveKeyPath<Controller::FloatParam>(
                  page(), String("controller.VintageEQ-Linked.Aux: %1").Arg(String(kSliderParams[i]))))
        << kSliders[i];
  }
}

// Without the dividers the mode view still learns the mode and the grid is
// still placed over the spectrum (here the layout places neither itself).
TEST_F(VintageEQViewTest, LayoutLoadingGoesOnWithoutTheDividers) {
  // Set before the view exists, so no change of mode arrives later: the mode view has to pick up
  // the present mode while the layout loads.
  enumParam("Processing Mode")->setInOneGesture(2);
  VintageEQView* view = open(false);
  std::string text = module_page_test::layoutText(kLayout);
  for (const char* path : {"Dividers", "VintageEQSpectrumGrid", "Processing Mode View/Left/Right Mode Selection"})
    text = module_page_test::layoutWithout(text, path);
  ASSERT_TRUE(loadLayoutText(text));
  // The index into the modes is the mode number, so 2 is Left/Right and 1 is Mid/Side. Only the
  // buttons of the mode in force may show.
  EXPECT_TRUE(view->processingModeView->getModes()[2].mainPower->isVisible());
  EXPECT_FALSE(view->processingModeView->getModes()[1].mainPower->isVisible());
  EXPECT_EQ(view->grid->getRect(), view->spectrum->getRect());
}

// ---- Robustness ------------------------------------------------------------------------

TEST_F(VintageEQViewTest, EachLayoutWindowRemovedStillBuildsAndDraws) {
  const std::string text = module_page_test::layoutText(kLayout);
  ASSERT_FALSE(text.empty());
  std::set<std::string> seen;
  for (const std::string& path : module_page_test::layoutWindowPaths(text)) {
    // Top level windows are taken, and of the nested ones only those inside the mode view. rfind
    // with position 0 can match only at the start of the path, which makes it a test for a prefix.
    if (path.find('/') != std::string::npos && path.rfind("Processing Mode View/", 0) != 0) continue;
    SCOPED_TRACE(path);
    open(false);
    ASSERT_TRUE(loadLayoutWithout(kLayout, path));
    draw();
    // Going to Side and back to stereo runs the view's mode reactions while the window is missing,
    // which drawing alone would not do.
    setMode(1, 1, 0);
    draw();
    setMode(0, 0, 0);
    seen.insert(path);
  }
  // Makes sure that the layout really yielded windows to remove; with an empty list the loop would
  // pass having tested nothing.
  EXPECT_GE(seen.size(), 25u);
}

// (The suite set makes the vintage module in code, with all its
// parameters: the rig cannot leave one of them out.)
TEST_F(VintageEQViewTest, EachMissingElementOrParameterStillBuildsAndDraws) {
  // A null parameter leaves out the whole element; otherwise the element stays and only the named
  // parameter goes.
  struct Case {
    const char* element;
    const char* parameter;
  } cases[] = {{"Vintage EQ", nullptr},
               {"Spectrum", nullptr},
               {"Global", nullptr},
               {"Global", "Global Enable Meters"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.element) + " " + (c.parameter ? c.parameter : ""));
    module_page_test::FakeProductOptions o = module_page_test::suiteOptions();
    if (c.parameter) {
      o.without(c.element, c.parameter);
    } else if (std::string(c.element) == "Vintage EQ") {
      // The suite set makes the vintage modules itself: the plain set has none.
      o.suite = false;
    } else {
      o.withoutElement(c.element);
    }
    // Must come before element() and open(), so that both work on the product made with these
    // options.
    useOptions(o);
    DSP::Element* e = element(c.element);
    // Confirms that the piece is really absent before the view is tried; otherwise the case could
    // pass on a complete product.
    if (c.parameter)
      ASSERT_TRUE(e && !e->GetParamMap().count(String(c.parameter)));
    else
      ASSERT_EQ(e, nullptr);
    VintageEQView* view = open();
    draw();
    if (!c.parameter && std::string(c.element) == "Vintage EQ") { EXPECT_EQ(view->curve, nullptr); }
    // These calls reach for the module, its parameters and the child windows outside drawing, so
    // each has to cope with what is absent.
    view->onSampleRateChanged(48000.0f);
    view->resetToDefaults();
    std::vector<UI::Window*> chain;
    view->appendFocusChain(chain);
    draw();
  }
}

// A vintage EQ whose controllers leave some parameters out, as an element
// of another build might.
class PartialControllers : public Controller::ElementDispatcherControllerSet {
 public:
  // Names are matched exactly and whatever their type. Hiding a main parameter does not hide its
  // aux twin, which is why one case lists both "EQP Low Boost" and "Aux: EQP Low Boost".
  PartialControllers(DSP::ElementDispatcher* e, std::set<std::string> hidden)
      : ElementDispatcherControllerSet(e), hidden_(std::move(hidden)) {}
  // A hidden name answers null just as an unknown one would; the rest goes to the base class,
  // named explicitly so that the call does not come back here.
  Controller::FloatParam* getFloatController(const String& name) override {
    return hidden_.count(name.StdString()) ? nullptr : ElementDispatcherControllerSet::getFloatController(name);
  }
  Controller::BoolParam* getBoolController(const String& name) override {
    return hidden_.count(name.StdString()) ? nullptr : ElementDispatcherControllerSet::getBoolController(name);
  }
  Controller::EnumParam* getEnumController(const String& name) override {
    return hidden_.count(name.StdString()) ? nullptr : ElementDispatcherControllerSet::getEnumController(name);
  }

 private:
  std::set<std::string> hidden_;
};

// Stands in for the suite's own module: it carries the same element name, so the view finds it in
// the usual way, and differs only in the controller set it hands out.
class PartialVintageEQ : public DSP::TavroVintageEQ {
 public:
  // hidden_ is filled only after the base constructor has finished, and a virtual call made inside
  // that constructor would not reach the override below. The controller set therefore has to be
  // created after construction.
  PartialVintageEQ(DSP::ElementHost* host, std::set<std::string> hidden)
      : TavroVintageEQ(host, String("Vintage EQ"), 44100.0f, DSP::kChannelConfigStereo), hidden_(std::move(hidden)) {}

 protected:
  // The names are passed by value, so the controller set keeps its own copy and does not refer
  // back to the module's member.
  Controller::ControllerSet* CreateControllerSet() override { return new PartialControllers(this, hidden_); }

 private:
  std::set<std::string> hidden_;
};

// Each controller the view or its curve asks for may be missing: the view
// skips what needs it, builds, follows the others and draws.
TEST_F(VintageEQViewTest, EachMissingControllerSkipsOnlyWhatNeedsIt) {
  // Each inner set is one case and its names are hidden together. The two selections go as a pair,
  // which leaves the mode without any say on the channel.
  const std::set<std::string> cases[] = {{"EQP Low Frequency"},
                                         {"MEQ High Frequency"},
                                         {"Processing Mode"},
                                         {"Mid/Side Selection", "Left/Right Selection"},
                                         {"Bypass"},
                                         {"EQP Low Boost", "Aux: EQP Low Boost"}};
  for (const std::set<std::string>& hidden : cases) {
    SCOPED_TRACE(*hidden.begin());
    module_page_test::FakeProductOptions o = module_page_test::suiteOptions();
    // The plain set brings no vintage module, so the name is free for the partial one added below.
    o.suite = false;
    useOptions(o);
    ASSERT_EQ(element("Vintage EQ"), nullptr);
    auto* autoSet = dynamic_cast<DSP::AutoDSPSet*>(set());
    ASSERT_NE(autoSet, nullptr);
    auto partial = std::make_shared<PartialVintageEQ>(&product().host(), hidden);
    // Added before open(), because the view has to find the module when it is built.
    autoSet->AddElementToChain(DSP::kUIThread, partial);
    ASSERT_EQ(element("Vintage EQ"), partial.get());
    for (const std::string& name : hidden) ASSERT_EQ(partial->GetEnumController(String(name)), nullptr);

    VintageEQView* view = open();
    ASSERT_NE(view->curve, nullptr);
    ASSERT_NE(view->spectrum, nullptr);
    // A frequency group needs its parameter to exist: in the first two cases exactly one of the
    // six windows is absent, in the others none.
    for (size_t i = 0; i < 6; ++i)
      EXPECT_EQ(window(kGroups[i]) != nullptr, hidden.count(kGroupParams[i]) == 0) << kGroups[i];
    draw();
    // The curve follows the parameters it can watch.
    const unsigned updates = view->curve->getUpdateCount();
    for (const char* name : {"EQP High Boost", "MEQ Mid Cut"}) {
      Controller::FloatParam* p = partial->GetFloatController(String(name));
      ASSERT_NE(p, nullptr);
      p->setInOneGesture(p->getRange().max);
    }
    // One recomputation per edit, two edits. Neither parameter is hidden in any case, so the count
    // is the same for all.
    EXPECT_EQ(view->curve->getUpdateCount(), updates + 2);
    // The mode reactions that are connected run.
    if (Controller::EnumParam* mode = partial->GetEnumController(String("Processing Mode"))) {
      mode->setInOneGesture(1);
      if (Controller::EnumParam* ms = partial->GetEnumController(String("Mid/Side Selection")))
        ms->setInOneGesture(1);
      // With the selections hidden the view stays on channel 0, Mid, although the mode changed;
      // with them present the edit to 1 leads to channel 1, Side.
      EXPECT_EQ(view->spectrum->getChannel(), hidden.count("Mid/Side Selection") ? 0u : 1u);
      EXPECT_TRUE(view->modeLabel->isVisible());
    }
    draw();
    view->onSampleRateChanged(44100.0f);
    view->resetToDefaults();
    // This parameter was driven to its maximum above, so finding the default again shows that the
    // reset works in spite of the hidden ones.
    EXPECT_EQ(partial->GetFloatController(String("EQP High Boost"))->get(),
              partial->GetFloatController(String("EQP High Boost"))->getDefault());
    std::vector<UI::Window*> chain;
    view->appendFocusChain(chain);
    EXPECT_FALSE(chain.empty());
    draw();
    EXPECT_GT(UI::Panel::bindingFailureCount(), 0u);
  }
}

// With a null set there is no module to bind to. The view still makes one child, and loading the
// layout, resetting, changing the rate and drawing must all get through without a module.
TEST_F(VintageEQViewTest, WithoutASetTheViewIsBare) {
  auto* view = makePage<VintageEQView>(String("VintageEQ"), static_cast<DSP::DSPSetBase*>(nullptr));
  EXPECT_EQ(view->getChildCount(), 1u);
  ASSERT_TRUE(loadLayout(kLayout));
  view->resetToDefaults();
  view->onSampleRateChanged(96000.0f);
  draw();
}

// ---- Reset -------------------------------------------------------------------------------

TEST_F(VintageEQViewTest, ResetReturnsTheModuleToItsDefaultsAndRebinds) {
  VintageEQView* view = open();
  // Leaves the view on the aux channel, so the reset has to bring both the values and the bindings
  // back to main.
  setMode(1, 1, 0);
  floatParam("EQP Low Boost")->setInOneGesture(6.0f);
  floatParam("Aux: MEQ Mid Cut")->setInOneGesture(3.0f);
  enumParam("EQP High Atten Frequency")->setInOneGesture(2);
  ASSERT_TRUE(mouse(UI::MouseLeftDown, view->resetButton->getRect().left + 2, view->resetButton->getRect().top + 2));
  mouse(UI::MouseLeftUp, 1, 1);
  for (const char* name : {"EQP Low Boost", "Aux: MEQ Mid Cut"})
    EXPECT_EQ(floatParam(name)->get(), floatParam(name)->getDefault()) << name;
  EXPECT_EQ(enumParam("EQP High Atten Frequency")->get(), enumParam("EQP High Atten Frequency")->getDefault());
  EXPECT_EQ(enumParam("Processing Mode")->get(), 0u);
  // Back in stereo the text must have lost its "S/R", which shows that the slider was bound again
  // and not merely that its value changed.
  EXPECT_EQ(window("Low Boost Slider")->getProperty<String>("UndoPrefix").value_or(String("")),
            String("VEQ Low Boost"));
}

// ---- Curve ---------------------------------------------------------------------------------

TEST_F(VintageEQViewTest, TheCurveEqualsTheResponseModelAtEveryColumn) {
  VintageEQView* view = open();
  UI::VintageEQCurve* curve = view->curve;
  ASSERT_EQ(module()->GetSampleRate(), 44100.0f);
  ASSERT_EQ(curve->getXs().size(), static_cast<size_t>(curve->getWidth()));
  ASSERT_EQ(curve->getWidth(), 640);
  // The columns run on the log (f + 100) axis from 20 Hz to 20 kHz, the
  // ends half a pixel inside the outer edges: equal steps of log(f + 100).
  const std::vector<float>& f = curve->getFrequencies();
  // The axis has 639 steps between the column centres plus 0.4999 at each end, 639.9998 in all, so
  // a step is about 0.0080. Column 0 lies near 20.5 Hz and column 639 near 19.92 kHz.
  const double step = (std::log(20100.0) - std::log(120.0)) / (640 - 1 + 2 * 0.4999);
  for (size_t i = 0; i < f.size(); ++i)
    ASSERT_NEAR(std::log(f[i] + 100.0), std::log(120.0) + (double(i) + 0.4999) * step, 1e-4) << i;

  floatParam("EQP Low Boost")->setInOneGesture(8.0f);
  floatParam("EQP High Boost")->setInOneGesture(6.0f);
  floatParam("MEQ Mid Cut")->setInOneGesture(4.0f);
  enumParam("MEQ Mid Frequency")->setInOneGesture(7);
  // The module runs at 44.1 kHz, below 88.2 kHz, so the model runs at twice that rate.
  expectCurveMatchesModel(curve, 88200.0);

  // The aux channel's settings once Side or Right is shown; the enum change
  // alone redraws Mid.
  module()->GetBoolController(String("Link Processing Mode Controls"))->setInOneGesture(false);
  floatParam("Aux: EQP High Atten")->setInOneGesture(9.0f);
  floatParam("Aux: MEQ Low Boost")->setInOneGesture(5.0f);
  setMode(1, 1, 0);
  expectCurveMatchesModel(curve, 88200.0, "Aux: ");
  // A copy, not a reference: the curve refills its own vector at the next change of channel.
  const std::vector<float> side = curve->getMagnitudes();
  enumParam("Mid/Side Selection")->setInOneGesture(0);
  expectCurveMatchesModel(curve, 88200.0, "");
  // Without this, settings that gave both channels the same response would let a curve of the
  // wrong channel pass.
  EXPECT_NE(curve->getMagnitudes(), side);
  setMode(2, 0, 1);
  expectCurveMatchesModel(curve, 88200.0, "Aux: ");
  // Both selections still say aux here, but in stereo the curve must show the main settings.
  setMode(0, 1, 1);
  expectCurveMatchesModel(curve, 88200.0, "");
}

// The processing side as the outside check: a steady sine through the
// module loses or gains what the curve shows at that frequency.
TEST_F(VintageEQViewTest, TheCurveMatchesTheGainOfTheProcessedSignal) {
  VintageEQView* view = open();
  floatParam("EQP Low Boost")->setInOneGesture(7.0f);
  floatParam("EQP High Boost")->setInOneGesture(5.0f);
  floatParam("MEQ Mid Cut")->setInOneGesture(6.0f);
  floatParam("MEQ High Boost")->setInOneGesture(3.0f);
  runBlock();
  UI::VintageEQCurve* curve = view->curve;
  const std::vector<float>& f = curve->getFrequencies();
  const unsigned frames = 256;
  // Spread over the axis, from about 95 Hz at column 60 to about 10.5 kHz at column 560.
  for (size_t column : {60u, 200u, 330u, 450u, 560u}) {
    const double hz = f[column];
    SCOPED_TRACE(hz);
    std::vector<float> left(frames), right(frames);
    float* channels[2] = {left.data(), right.data()};
    double in = 0.0, out = 0.0;
    unsigned n = 0;
    // The first 96 blocks, 24576 samples or about 0.56 s, let the filters and any smoothing
    // settle. Only the last 64 blocks are measured, about 0.37 s, which is some 35 cycles of the
    // lowest tone.
    for (unsigned block = 0; block < 160; ++block) {
      for (unsigned i = 0; i < frames; ++i) {
        // The phase runs on from n across blocks; starting each block at zero would put a jump
        // every 256 samples and spread energy to other frequencies.
        left[i] = right[i] = 0.1f * static_cast<float>(std::sin(2.0 * M_PI * hz * (n + i) / 44100.0));
        // The input is summed before ProcessBlock, which writes its output over the same buffers.
        // Left alone is enough, as both channels carry the same signal.
        if (block >= 96) in += double(left[i]) * left[i];
      }
      product().host().ProcessBlock(*module(), frames, channels);
      if (block >= 96)
        for (unsigned i = 0; i < frames; ++i) out += double(left[i]) * left[i];
      n += frames;
    }
    // The sums are energies, so the factor is 10 here against 20 for the curve's amplitudes. Both
    // cover the same number of samples, so the count cancels out.
    const double measured = 10.0 * std::log10(out / in);
    EXPECT_NEAR(measured, 20.0 * std::log10(curve->getMagnitudes()[column]), 0.03);
  }
}

// The set remakes the module at a new rate; the view follows it and the
// curve's model runs at the new rate (twice a rate below 88.2 kHz).
TEST_F(VintageEQViewTest, TheCurveIsRemadeAtANewSampleRate) {
  VintageEQView* view = open();
  struct Row {
    float rate;
    double modelRate;
  } rows[] = {{96000.0f, 96000.0}, {48000.0f, 96000.0}};
  // Both rows end at a model rate of 96 kHz, so the second one shows that the curve moves to the
  // new module even when its model rate stays as it was.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rate);
    // The set must hold the new module before the view is told, as the view then looks it up;
    // until that call it still refers to the old one.
    product().setSampleRate(r.rate);
    view->onSampleRateChanged(r.rate);
    ASSERT_NE(module(), nullptr);
    EXPECT_EQ(view->getElement(), module());
    EXPECT_EQ(view->curve->getElement(), module());
    floatParam("EQP High Boost")->setInOneGesture(7.0f);
    expectCurveMatchesModel(view->curve, r.modelRate);
    // The view's controls edit the new module, the mode view's buttons too.
    windowAs<UI::SliderGroup>("Low Boost Slider")->getParam()->setInOneGesture(3.0f);
    EXPECT_EQ(floatParam("EQP Low Boost")->get(), 3.0f);
    const auto& midSide = view->processingModeView->getModes()[1];
    // The button's parameter is the bypass itself, so true means that the main path is bypassed.
    // It is put back below for the next rate.
    midSide.mainPower->getParam()->setInOneGesture(true);
    EXPECT_TRUE(module()->GetBoolController(String("Bypass Main"))->get());
    midSide.mainPower->getParam()->setInOneGesture(false);
    view->processingModeView->getModes()[0].modeRadio->getParam()->setInOneGesture(2);
    EXPECT_EQ(enumParam("Processing Mode")->get(), 2u);
    // Back to stereo, so that the next row again compares the curve with the main settings.
    enumParam("Processing Mode")->setInOneGesture(0);
    draw();
  }
}

// A rate outside 1 Hz to 768 kHz is refused: the curve keeps the model it
// has, and its magnitudes are finite numbers of that model.
TEST_F(VintageEQViewTest, TheCurveRefusesRatesThatAreNoAudioRate) {
  VintageEQView* view = open();
  floatParam("EQP High Boost")->setInOneGesture(7.0f);
  const double rate = view->curve->getModelRate();
  ASSERT_GT(rate, 0.0);
  // The list covers both sides of the range and the special values. NaN is false in every ordered
  // comparison, so a test that only asks for too low or too high would let it in.
  for (float bad : {0.0f, -48000.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity(), 1e9f}) {
    SCOPED_TRACE(bad);
    // Called on the curve itself, so that its own check is what has to refuse the rate.
    view->curve->setSampleRate(bad);
    for (float m : view->curve->getMagnitudes()) ASSERT_TRUE(std::isfinite(m));
    expectCurveMatchesModel(view->curve, rate);
    draw();
  }
}

// The update count stands for recomputing the response: a look-only property must leave it alone,
// while each edit of a watched parameter raises it by one.
TEST_F(VintageEQViewTest, CurveThicknessRepaintsWithoutRecomputing) {
  VintageEQView* view = open();
  const unsigned updates = view->curve->getUpdateCount();
  view->curve->setProperty<float>("Curve Thickness", 3.0f);
  EXPECT_EQ(view->curve->getUpdateCount(), updates);
  floatParam("MEQ High Boost")->setInOneGesture(2.0f);
  EXPECT_EQ(view->curve->getUpdateCount(), updates + 1);
  // A bool parameter is not watched.
  module()->GetBoolController(String("Bypass"))->setInOneGesture(true);
  EXPECT_EQ(view->curve->getUpdateCount(), updates + 1);
}

// A curve of no width holds nothing and draws an empty line; a resize
// rebuilds every column; a thickness that is not a float strokes nothing.
TEST_F(VintageEQViewTest, ACurveOfNoWidthHoldsNothingAndAResizeRebuildsIt) {
  // Called for its effect alone, ahead of the next statement, which reads frame, root and module()
  // as arguments in an order that C++ leaves open.
  product();
  // Built directly, without a page, so no view sets its size or deletes it early; the test deletes
  // it at the end.
  auto* curve = new UI::VintageEQCurve(frame, root, "VintageEQCurve", module());
  curve->setBounds(0, 0, 0, 50);
  ASSERT_EQ(curve->getWidth(), 0);
  EXPECT_TRUE(curve->getXs().empty());
  const unsigned updates = curve->getUpdateCount();
  floatParam("EQP Low Boost")->setInOneGesture(4.0f);
  // With no columns there is nothing to compute, so even an edit of a watched parameter is not
  // counted.
  EXPECT_EQ(curve->getUpdateCount(), updates);
  widget_test::renderAlone(curve);
  curve->setBounds(0, 0, 300, 120);
  ASSERT_EQ(curve->getXs().size(), 300u);
  for (const auto* v : {&curve->getFrequencies(), &curve->getMagnitudes(), &curve->getYs()})
    EXPECT_EQ(v->size(), 300u);
  // The x values are the column numbers from 0, so the last of 300 is 299.
  EXPECT_EQ(curve->getXs().back(), 299.0f);
  expectCurveMatchesModel(curve, 88200.0);
  curve->setProperty<String>("Curve Thickness", String("thick"));
  widget_test::renderAlone(curve);
  delete curve;
}

// +20 dB at the top row's centre, -20 dB at the bottom's; beyond is not clamped.
TEST_F(VintageEQViewTest, TheMagnitudeAxisSpans20DbEachWayUnclamped) {
  VintageEQView* view = open();
  UI::MagScale& mag = view->curve->getMagScale();
  const int h = view->curve->getHeight();
  EXPECT_NEAR(mag.getPixelForMag(false, 20.0), 0.0, 0.5);
  EXPECT_NEAR(mag.getPixelForMag(false, -20.0), h - 1, 0.5);
  // A clamped scale would give the top row here and the last row below, and fail both checks.
  // Leaving values outside lets the line run out of the view at its true slope.
  EXPECT_LT(mag.getPixelForMag(false, 30.0), -1.0);
  EXPECT_GT(mag.getPixelForMag(false, -30.0), h);
}

}  // namespace
