/*
 * Builds a meter view inside a panel, fills it with selections of plain windows, spectrum views,
 * curves and crossover overlays, and checks what is shown, how parts are named and what a refused
 * call leaves behind. The index of a selection is also the index of its button, while spectrum
 * views and curves are numbered on their own. Two counters record effects seen from outside: the
 * selection signal and the command that marks the session dirty. Meters, their host and the curve
 * model belong to the fixture, which deletes the view first because it was given plain pointers to
 * them.
 */
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/ResourceManager.h"
#include "app-frame/CommandManager.h"
#include "dsp/meters/SpectrumMeter.h"
#include "dsp/modules/FilterCurveController.h"
#include "tests/support/TestElementHost.h"
#include "ui/panels/modules/base/GrabArea.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/views/analysis/DifferenceSpectrum.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/curves/FilterCurve.h"
#include "ui/views/meters/multi-meter/CrossoverOverlay.h"
#include "ui/views/meters/multi-meter/EditableReadout.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"
#include "ui/views/meters/multi-meter/tests/CrossoverTestSupport.h"
#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using DSP::Meter::SpectrumMeter::Spectrum;
using UI::MultiMeterView;

// The first serves as the off picture, and the 22 by 16 button sizes expected below come from it.
const char* const kIcon = "UI/png/Icons/IconCrossover.png";
const char* const kOtherIcon = "UI/png/Crossover/powerbutton_white.png";

// A curve model without bands.
class NoBands : public Controller::FilterCurveController {
 public:
  // With a count of 0 no index is valid, so a curve can be made and named without band data to set
  // up.
  unsigned getBandCount() override { return 0; }
  Controller::FilterCurveBandController* getBandController(unsigned) override { return nullptr; }
};

class MultiMeterViews : public widget_test::WidgetFixture {
 protected:
  MultiMeterViews() : host(String("Spectrum Host"), 8192) {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    // The view marks the session dirty by command name, so a command under that name is connected
    // here to count each mark.
    canvas->getCommandManager()->connectCommand(String("Session.Update Global Dirty Flag"),
                                                String("Update Global Dirty Flag"), nullptr, [this]() {
                                                  ++dirtyMarks;
                                                  return true;
                                                });
    panel = new UI::Window(frame, root, "Panel");
    panel->setBounds(0, 0, 400, 300);
  }
  // Runs before the members below are destroyed, so the view goes while its meters and band model
  // still exist. A test that deletes the view itself must leave the pointer null.
  ~MultiMeterViews() override {
    delete view;
    view = nullptr;
  }
  // Meant for one call per test: the fixture deletes only the view it made last.
  MultiMeterView* make(const char* name = "Limiter panel meter view") {
    view = new MultiMeterView(frame, panel, name);
    view->setBounds(0, 0, 300, 200);
    view->selectionChanged.connect([this]() { ++selections; });
    return view;
  }
  // The fixture owns the meter. Holding it through a pointer keeps the returned address valid when
  // the vector grows.
  Spectrum* meter(float rate = 48000.0f) {
    meters.emplace_back(new Spectrum(&host, DSP::kChannelConfigStereo, 0, Spectrum::StreamName(), rate));
    return meters.back().get();
  }
  UI::Window* window(const char* name) { return new UI::Window(frame, root, name); }
  // A complete configuration on the shared band model; tests change the one field they are about
  // before passing it on.
  MultiMeterView::SpectrumCurveConfig curveConfig(Spectrum* m, const char* prefix = "") {
    MultiMeterView::SpectrumCurveConfig c;
    c.meter = m;
    c.controller = &bands;
    c.activeImage = kOtherIcon;
    c.inactiveImage = kIcon;
    c.toolTip = "EQ";
    c.namePrefix = prefix;
    return c;
  }
  static std::vector<bool> visibility(const std::vector<UI::Window*>& windows) {
    std::vector<bool> v;
    for (UI::Window* w : windows) v.push_back(w->isVisible());
    return v;
  }
  // Relies on there being one button for each selection, in the same order.
  std::vector<bool> buttonsOn() const {
    std::vector<bool> on;
    for (unsigned i = 0; i < view->getMeterSelections().size(); ++i) on.push_back(view->getMeterButton(i)->isOn());
    return on;
  }

  // Declared before the meters, which are given its address: members go in reverse order, so the
  // meters are destroyed first.
  TestSupport::TestElementHost host;
  std::vector<std::unique_ptr<Spectrum>> meters;
  NoBands bands;
  UI::Window* panel = nullptr;
  MultiMeterView* view = nullptr;
  int selections = 0;
  int dirtyMarks = 0;
};

// Adding keeps the first selection's windows as they were, hides the later
// ones' and turns only the first button on, without a signal or a command.
TEST_F(MultiMeterViews, AddingSelectionsShowsTheFirstAndAnnouncesNothing) {
  make();
  // 0 is returned with no selections too, so this index alone does not tell whether anything is
  // selected.
  EXPECT_EQ(view->getSelectedMeter(), 0u) << "no selection";
  UI::Window *a = window("A"), *b = window("B"), *c = window("C"), *d = window("D");
  // Hidden before it is added: joining the first selection must not show it again.
  a->hide();
  view->addMeter({a, b}, "First", kOtherIcon, kIcon);
  view->addMeter({c, nullptr}, "Second", kOtherIcon, kIcon);
  view->addWindowMeter(d, "Third", kOtherIcon, kIcon);
  EXPECT_EQ(visibility({a, b, c, d}), (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(a->getParent(), view);
  EXPECT_EQ(d->getParent(), view);
  EXPECT_EQ(view->getMeterSelections()[1], std::vector<UI::Window*>{c}) << "a null window is left out";
  EXPECT_EQ(buttonsOn(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(view->getSelectedMeter(), 0u);
  EXPECT_EQ(selections, 0);
  EXPECT_EQ(dirtyMarks, 0);
  UI::OnOffButton* first = view->getMeterButton(0);
  // Button names count from 1, indices from 0.
  EXPECT_EQ(first->getName(), String("Limiter panel meter view selection button 1"));
  EXPECT_EQ(view->getMeterButton(2)->getName(), String("Limiter panel meter view selection button 3"));
  EXPECT_EQ(first->getParent(), view);
  EXPECT_EQ(first->getToolTipText(), String("First"));
  EXPECT_FALSE(first->rightClickEnabled);
  EXPECT_EQ(first->getSize(), UI::Size(22, 16)) << "sized to the off picture";
  EXPECT_EQ(view->getMeterButtons()->getName(), String("Meter Selection ButtonGroup"));
  EXPECT_EQ(view->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  EXPECT_EQ(view->getPluginWindow(), view);
  std::vector<UI::Window*> chain;
  // Hidden first, to show that the focus chain goes by the list of buttons and not by what is
  // visible.
  view->hideMeterButton(1);
  view->appendFocusChain(chain);
  EXPECT_EQ(chain, (std::vector<UI::Window*>{view->getMeterButton(0), view->getMeterButton(1),
                                             view->getMeterButton(2)}))
      << "hidden buttons too, in ID order";
}

TEST_F(MultiMeterViews, SelectingShowsOneSelectionAndMarksTheSessionDirty) {
  make();
  // shared belongs to both selections, and the selections are worked through in order. Selecting 1
  // hides it for the first and then shows it for the second; selecting 0 shows it and then hides
  // it again, so it ends up hidden.
  UI::Window *a = window("A"), *b = window("B"), *shared = window("Shared");
  view->addMeter({a, shared}, "First", kOtherIcon, kIcon);
  view->addMeter({b, shared}, "Second", kOtherIcon, kIcon);
  view->selectMeter(1);
  EXPECT_EQ(visibility({a, b, shared}), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(buttonsOn(), (std::vector<bool>{false, true}));
  EXPECT_EQ(view->getSelectedMeter(), 1u);
  EXPECT_EQ(selections, 1);
  EXPECT_EQ(dirtyMarks, 1);
  // With two selections 2 is out of range: the selection stays, and neither counter moves.
  view->selectMeter(2);
  EXPECT_EQ(view->getSelectedMeter(), 1u);
  EXPECT_EQ(selections, 1);
  EXPECT_EQ(dirtyMarks, 1);
  view->selectMeter(0);
  EXPECT_EQ(visibility({a, b, shared}), (std::vector<bool>{true, false, false})) << "the last listing wins";

  // A click on a button selects through the group; the button already on selects again.
  UI::OnOffButton* second = view->getMeterButton(1);
  // The button covers 30 to 52 across and 0 to 16 down, so the click at (35, 5) lands on it.
  second->setBounds(30, 0, 22, 16);
  for (int click = 1; click <= 2; ++click) {
    SCOPED_TRACE(click);
    EXPECT_TRUE(mouse(UI::MouseLeftDown, 35, 5));
    mouse(UI::MouseLeftUp, 35, 5);
    EXPECT_EQ(view->getSelectedMeter(), 1u);
    EXPECT_TRUE(b->isVisible());
    // Two selections came before the loop, so the clicks bring the counters to 3 and 4; the second
    // click counts although the button is already on.
    EXPECT_EQ(selections, 2 + click);
    EXPECT_EQ(dirtyMarks, 2 + click);
  }
}

// The selected button shows its on picture, the others their off picture.
TEST_F(MultiMeterViews, DrawnButtons) {
  make();
  // Three buttons 22 pixels wide at 2, 26 and 50 end at 24, 48 and 72, which leaves 2 pixels
  // between them and at both sides of the 74.
  view->setBounds(0, 0, 74, 18);
  for (int i = 0; i < 3; ++i) {
    view->addWindowMeter(window("W"), "Meter", kOtherIcon, kIcon);
    view->getMeterButton(i)->setPosition(2 + 24 * i, 1);
  }
  view->selectMeter(1);
  EXPECT_TRUE(matchesGolden(render(view), "multi-meter-buttons"));
}

// Hiding a button leaves its selection and the selected index alone.
TEST_F(MultiMeterViews, HidingTheSelectedButtonKeepsTheSelection) {
  make();
  UI::Window *a = window("A"), *b = window("B");
  view->addMeter({a}, "First", kOtherIcon, kIcon);
  view->addMeter({b}, "Second", kOtherIcon, kIcon);
  view->selectMeter(1);
  // Drops the mark left by selectMeter, so that what follows counts only hiding and showing.
  dirtyMarks = 0;
  view->hideMeterButton(1);
  EXPECT_FALSE(view->getMeterButton(1)->isVisible());
  EXPECT_TRUE(b->isVisible());
  EXPECT_EQ(view->getSelectedMeter(), 1u);
  EXPECT_EQ(dirtyMarks, 1);
  // Two buttons exist, so 2 is the first index past the end; such calls do nothing and mark
  // nothing.
  view->hideMeterButton(2);
  view->showMeterButton(7);
  EXPECT_EQ(dirtyMarks, 1) << "indices that name no button";
  view->showMeterButton(1);
  EXPECT_TRUE(view->getMeterButton(1)->isVisible());
  EXPECT_EQ(dirtyMarks, 2);
  EXPECT_EQ(selections, 1);
}

// addWindowMeter writes the window's own Color property: a colour set earlier is replaced, by 0 if
// the palette has no entry. The palette is filled before the second window is added.
TEST_F(MultiMeterViews, AWindowMeterTakesThePalettesBorderColour) {
  make();
  UI::Window *a = window("A"), *b = window("B");
  a->setProperty<unsigned>("Color", 0xFF123456u);
  view->addWindowMeter(a, "Trace", kOtherIcon, kIcon);
  // The fallback of 1 keeps a property that is missing from passing as one that is 0.
  EXPECT_EQ(a->getProperty<unsigned>("Color").value_or(1u), 0u) << "no such palette colour";
  canvas->setPaletteColor(String("StereoWidthBorderColor"), 0xFFBFDFFFu);
  view->addWindowMeter(b, "Width", kOtherIcon, kIcon);
  EXPECT_EQ(b->getProperty<unsigned>("Color").value_or(0u), 0xFFBFDFFFu);
}

// Spectrum and difference views share one count in their names; the view
// switches on the analysis of the compared meters only.
TEST_F(MultiMeterViews, SpectrumViewsAreNamedInCreationOrder) {
  make();
  // The first meter runs at another rate than the others, so a view that took its rate from the
  // wrong meter would show 48000.
  Spectrum *first = meter(44100.0f), *second = meter(), *third = meter();
  UI::Window* extra = window("Extra");
  UI::Window* last = window("Crossover view");
  view->addSpectrum(first, {extra}, kOtherIcon, kIcon, "Spectrum");
  view->addSpectrumWithWindow(second, last, {}, kOtherIcon, kIcon, "With window");
  view->addDifferenceSpectrum(first, second, third, {}, kOtherIcon, "Difference");
  const auto& spectra = view->getSpectra();
  ASSERT_EQ(spectra.size(), 3u);
  EXPECT_EQ(spectra[0]->getName(), String("Limiter panel meter view Spectrum 0"));
  EXPECT_EQ(spectra[1]->getName(), String("Limiter panel meter view Spectrum 1"));
  EXPECT_EQ(spectra[2]->getName(), String("Limiter panel meter view Difference Spectrum 2"));
  EXPECT_NE(dynamic_cast<UI::DifferenceSpectrum*>(spectra[2].get()), nullptr);
  EXPECT_EQ(spectra[0]->getMeter(), first);
  EXPECT_EQ(spectra[0]->sampleRate, 44100.0f);
  EXPECT_EQ(spectra[2]->sampleRate, 44100.0f) << "the first meter's rate";
  EXPECT_EQ(spectra[0]->getParent(), view);
  EXPECT_NE(spectra[0]->freqScale, nullptr) << "own scales";
  EXPECT_EQ(view->getMeterSelections()[0], (std::vector<UI::Window*>{spectra[0].get(), extra}));
  EXPECT_EQ(view->getMeterSelections()[1], (std::vector<UI::Window*>{spectra[1].get(), last}));
  EXPECT_TRUE(third->isEnabled()) << "by the view: its hidden difference spectrum has not been shown";
  EXPECT_EQ(view->getFreqScale(), nullptr) << "no curve, no shared scales";

  view->setMetersEnabled(false);
  for (const auto& s : spectra) EXPECT_FALSE(s->metersEnabled);
  for (const auto& s : spectra) {
    s->setBounds(0, 0, 8, 40);
    // Non-zero levels and a held trace at 3 give the reset something to clear. In a view 40 pixels
    // high the trace then lies at 40.
    s->magnitudes.assign(8, 0.5f);
    s->peakHoldY.assign(8, 3);
  }
  view->resetMeters();
  for (const auto& s : spectra) {
    EXPECT_EQ(s->magnitudes, std::vector<float>(8, 0.0f));
    EXPECT_EQ(s->peakHoldY, std::vector<int32_t>(8, 40)) << "the held trace at the bottom";
  }
}

// Curves: the prefix goes straight before the view's name; the first curve
// makes the scales, named after its base name, and every curve shares them.
TEST_F(MultiMeterViews, CurvesShareTheScalesOfTheFirstCurve) {
  make("Dynamics panel meter view");
  ASSERT_TRUE(view->addSpectrumWithCurve(curveConfig(meter(), "Aux")));
  MultiMeterView::SpectrumCurveConfig custom = curveConfig(meter(44100.0f), "Main");
  int made = 0;
  // The factory must build the curve on the scales it is handed, or the curve would not share the
  // view's.
  custom.curveFactory = [&made](UI::Frame* f, UI::Window* p, const String& name,
                                Controller::FilterCurveController* c, UI::FreqScale* fs, UI::MagScale* ms) {
    ++made;
    return new UI::FilterCurve(f, p, name, c, fs, ms);
  };
  ASSERT_TRUE(view->addSpectrumWithCurve(custom));
  EXPECT_EQ(made, 1);
  const auto& curves = view->getCurves();
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(view->getSpectra()[0]->getName(), String("AuxDynamics panel meter view Spectrum 0"));
  EXPECT_EQ(curves[0]->getName(), String("AuxDynamics panel meter view FilterCurve"));
  EXPECT_EQ(curves[1]->getName(), String("MainDynamics panel meter view FilterCurve"));
  EXPECT_EQ(view->getSpectra()[1]->getName(), String("MainDynamics panel meter view Spectrum 1"));
  UI::FreqScale* fs = view->getFreqScale();
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(fs->getName(), String("AuxDynamics panel meter view Freq Scale"));
  EXPECT_EQ(view->getMagScale()->getName(), String("AuxDynamics panel meter view Mag Scale"));
  EXPECT_FALSE(fs->vertical);
  EXPECT_EQ(fs->laneCount, 1u);
  EXPECT_EQ(fs->scaleType, UI::FreqScaleType::Log);
  EXPECT_EQ(fs->getRange(), value_range<float>(20.0f, 20000.0f));
  EXPECT_EQ(fs->getLimits(), value_range<float>(20.0f, 20000.0f));
  EXPECT_EQ(view->getMagScale()->getRange(), value_range<float>(-10.0f, 20.0f));
  EXPECT_EQ(curves[0]->freqScale, fs);
  EXPECT_EQ(curves[1]->freqScale, fs);
  EXPECT_NE(view->getSpectra()[0]->freqScale, fs) << "the spectrum views keep their own";
  EXPECT_EQ(view->getMeterSelections()[1], (std::vector<UI::Window*>{view->getSpectra()[1].get(), curves[1]}));
  EXPECT_EQ(curves[1]->sampleRate, 44100.0f);
  // The second curve started at its meter's 44100; one call now sets the same rate on both.
  view->setSampleRate(96000.0f);
  EXPECT_EQ(curves[0]->sampleRate, 96000.0f);
  EXPECT_EQ(curves[1]->sampleRate, 96000.0f);
  view->setCurveTitle(String("Band"), checked_value<unsigned int>(1u));
  // Index 2 names no curve and is ignored, so "None" appears nowhere.
  view->setCurveTitle(String("None"), checked_value<unsigned int>(2u));
  view->setCurveTitle(String("Aux"));
  EXPECT_EQ(curves[0]->getTitle()->getText(), String("Aux")) << "curve 0 without an index";
  EXPECT_EQ(curves[1]->getTitle()->getText(), String("Band"));
}

// Handles are cleared on every curve made so far, by the flag of a later
// selection or on request; a curve made after that keeps its handles.
TEST_F(MultiMeterViews, HiddenHandlesClearEveryCurveMadeSoFar) {
  make();
  // A handle counts only if its image exists and is not empty, so clearing may leave either no
  // image or an empty one.
  const auto hasHandles = [](const UI::FilterCurve* c) {
    return c->leftHandleImage && !c->leftHandleImage->isEmpty() && c->rightHandleImage &&
           !c->rightHandleImage->isEmpty();
  };
  view->addSpectrumWithCurve(curveConfig(meter()));
  UI::FilterCurve* first = view->getCurves()[0];
  // Pictures are given by hand so that there is something to clear.
  first->setLeftHandleImage(UI::loadEmbeddedImage(String(kIcon)));
  first->setRightHandleImage(UI::loadEmbeddedImage(String(kIcon)));
  ASSERT_TRUE(hasHandles(first));
  MultiMeterView::SpectrumCurveConfig hidden = curveConfig(meter());
  hidden.hideHandles = true;
  // The flag belongs to the new curve's configuration but acts on the earlier curve as well.
  view->addSpectrumWithCurve(hidden);
  EXPECT_FALSE(first->leftHandleImage && !first->leftHandleImage->isEmpty());
  EXPECT_FALSE(first->rightHandleImage && !first->rightHandleImage->isEmpty());
  view->addSpectrumWithCurve(curveConfig(meter()));
  UI::FilterCurve* third = view->getCurves()[2];
  third->setLeftHandleImage(UI::loadEmbeddedImage(String(kIcon)));
  third->setRightHandleImage(UI::loadEmbeddedImage(String(kIcon)));
  ASSERT_TRUE(hasHandles(third));
  // The third curve was made after the clearing and still has its pictures; only this request
  // takes them away.
  view->hideCurveHandles();
  EXPECT_FALSE(third->leftHandleImage && !third->leftHandleImage->isEmpty());
  EXPECT_FALSE(third->rightHandleImage && !third->rightHandleImage->isEmpty());
}

TEST_F(MultiMeterViews, ADifferenceSpectrumWithACurveSwitchesOnTheComparedMeters) {
  make("Dynamics panel meter view");
  Spectrum *first = meter(), *second = meter(), *third = meter();
  ASSERT_TRUE(view->addDifferenceSpectrumWithCurve(first, second, third, &bands, kOtherIcon, kIcon, "Diff", false,
                                                   "Aux"));
  // The first one is the spectrum view's own, which switches it on itself.
  EXPECT_TRUE(second->isEnabled());
  EXPECT_TRUE(third->isEnabled());
  EXPECT_EQ(view->getSpectra()[0]->getName(), String("AuxDynamics panel meter view Difference Spectrum 0"));
  EXPECT_EQ(view->getCurves()[0]->getName(), String("AuxDynamics panel meter view FilterCurve"));
  // Without a curve model nothing is made.
  EXPECT_FALSE(view->addDifferenceSpectrumWithCurve(first, second, third, nullptr, kOtherIcon, kIcon, "Diff", false,
                                                    ""));
  MultiMeterView::SpectrumCurveConfig none = curveConfig(meter());
  none.controller = nullptr;
  EXPECT_FALSE(view->addSpectrumWithCurve(none));
  // The counts are those of the one successful call, so both refusals came before a spectrum view
  // or selection was added.
  EXPECT_EQ(view->getSpectra().size(), 1u);
  EXPECT_EQ(view->getMeterSelections().size(), 1u);
}

// While curves are switched off every selection keeps them hidden, the
// selected one's too; an index that names no spectrum view is refused.
TEST_F(MultiMeterViews, CurvesFollowTheSwitchAndTheSpectrumTheyAreShownWith) {
  make();
  view->addSpectrumWithCurve(curveConfig(meter()));
  view->addSpectrumWithCurve(curveConfig(meter()));
  UI::FilterCurve* c0 = view->getCurves()[0];
  UI::FilterCurve* c1 = view->getCurves()[1];
  UI::SpectrumUI* s1 = view->getSpectra()[1].get();
  EXPECT_TRUE(view->setCurvesShown(false));
  EXPECT_FALSE(c0->isVisible());
  view->selectMeter(1);
  EXPECT_TRUE(s1->isVisible());
  EXPECT_FALSE(c1->isVisible());
  // Spectrum view 1 is visible, so even the curve of the unselected first selection appears;
  // visibility is taken from the indexed view, not from each curve's own selection.
  EXPECT_TRUE(view->setCurvesShown(true, checked_value<unsigned int>(1u)));
  EXPECT_TRUE(c0->isVisible()) << "every curve follows the spectrum at the index";
  EXPECT_TRUE(c1->isVisible());
  EXPECT_TRUE(view->setCurvesShown(true));  // spectrum 0 is hidden
  // Hidden although the switch is on: switch and visibility are separate, which is why
  // areCurvesShown still returns true below.
  EXPECT_FALSE(c1->isVisible());
  EXPECT_FALSE(view->setCurvesShown(false, checked_value<unsigned int>(2u)));
  EXPECT_TRUE(view->areCurvesShown()) << "refused";
  view->hideCurveHandles();
  MultiMeterView* empty = new MultiMeterView(frame, panel, "Empty");
  EXPECT_FALSE(empty->setCurvesShown(false)) << "no spectrum view at all";
  delete empty;
}

// The overlay over a spectrum: low frequency in Hz, both undo prefixes, the
// crossover picture as the off picture; the readouts in the view's parent.
TEST_F(MultiMeterViews, ASpectrumWithACrossoverOverlay) {
  make();
  crossover_test::FrequencyParam low(200.0f), high(2000.0f);
  UI::Window* extra = window("Extra");
  // Added first so that the overlay lands in the second selection and starts hidden.
  view->addSpectrum(meter(), {}, kOtherIcon, kIcon, "Plain");
  ASSERT_TRUE(view->addSpectrumWithCrossover(meter(), &low, &high, {extra}, kOtherIcon, "Crossover",
                                             "Low Crossover: ", "High Crossover: "));
  UI::CrossoverOverlay* o = view->getCrossoverOverlay();
  ASSERT_NE(o, nullptr);
  UI::SpectrumUI* s = view->getSpectra()[1].get();
  EXPECT_EQ(o->getName(), String("Limiter panel meter view Crossover Overlay"));
  EXPECT_EQ(o->getParent(), view);
  EXPECT_EQ(view->getMeterSelections()[1], (std::vector<UI::Window*>{s, extra, o}));
  // The readouts lie in the panel, outside the view, so they do not hide with the overlay as its
  // children would; their visibility has to follow it, as the checks around selectMeter show.
  EXPECT_EQ(o->getLeftReadout()->getParent(), panel);
  EXPECT_EQ(o->getLeftReadout()->getLabel()->getText(), String("200.0Hz"));
  EXPECT_EQ(o->getRightReadout()->getLabel()->getText(), String("2000.0"));
  EXPECT_EQ(o->getLeftGrabArea()->horizontalUndoPrefix, String("Low Crossover: "));
  EXPECT_EQ(o->getRightGrabArea()->horizontalUndoPrefix, String("High Crossover: "));
  EXPECT_EQ(view->getMeterButton(1)->getSize(), UI::Size(22, 16));
  EXPECT_FALSE(o->getLeftReadout()->isVisible()) << "the second selection starts hidden";
  view->selectMeter(1);
  EXPECT_TRUE(o->getLeftReadout()->isVisible());
  // The overlay maps through the spectrum view's scale.
  s->setBounds(0, 0, 300, 60);
  // The same bounds as the spectrum view, so a pixel from its scale means the same position in the
  // overlay.
  o->setBounds(0, 0, 300, 60);
  const double x = s->freqScale->getExactPixelForFreq(0, 200.0).get();
  // The area starts 6 pixels left of the frequency's exact position, with the fraction cut off:
  // for 100.7 the left edge is 94.
  EXPECT_EQ(o->getLeftGrabArea()->getRect().left, static_cast<int>(x - 6.0));

  // A second overlay over the newest spectrum view, in a selection of its own.
  crossover_test::FrequencyParam low2(500.0f);
  // The high frequency is optional: a null one is accepted here, while a null low one is refused
  // in the next test.
  ASSERT_TRUE(view->addCrossoverOverlay(&low2, nullptr, {}, kOtherIcon, "Second", "Low: ", "High: "));
  EXPECT_NE(view->getCrossoverOverlay(), o);
  EXPECT_EQ(view->getCrossoverOverlay()->getParent(), view);
  EXPECT_EQ(view->getMeterSelections()[2], std::vector<UI::Window*>{view->getCrossoverOverlay()});
  EXPECT_EQ(o->getParent(), view) << "the earlier overlay stays";
}

// Refused without a spectrum view to lie over, a low frequency or a parent
// for the readouts: nothing is made and no button is added.
TEST_F(MultiMeterViews, OverlaysWithoutSpectrumLowFrequencyOrParentAreRefused) {
  crossover_test::FrequencyParam low(200.0f);
  make();
  EXPECT_FALSE(view->addCrossoverOverlay(&low, nullptr, {}, kOtherIcon, "X", "", ""));
  // Refused before a spectrum view is made, which the count of 1 further down confirms.
  EXPECT_FALSE(view->addSpectrumWithCrossover(meter(), nullptr, nullptr, {}, kOtherIcon, "X", "", ""));
  view->addSpectrum(meter(), {}, kOtherIcon, kIcon, "Plain");
  EXPECT_FALSE(view->addCrossoverOverlay(nullptr, &low, {}, kOtherIcon, "X", "", ""));
  EXPECT_EQ(view->getMeterSelections().size(), 1u);
  EXPECT_EQ(view->getMeterButtons()->getButtonCount(), 1u);
  EXPECT_EQ(view->getSpectra().size(), 1u);
  EXPECT_EQ(view->getCrossoverOverlay(), nullptr);
  // Without a parent there is nowhere to put the readouts. The fixture does not know this view, so
  // the test deletes it.
  auto* orphan = new MultiMeterView(frame, nullptr, "Orphan");
  EXPECT_FALSE(orphan->addSpectrumWithCrossover(meter(), &low, nullptr, {}, kOtherIcon, "X", "", ""));
  EXPECT_TRUE(orphan->getSpectra().empty());
  delete orphan;
}

// The view goes with its spectrum views first; the overlay's readouts leave
// the panel with it.
TEST_F(MultiMeterViews, DeletingTheViewTakesEverythingItMade) {
  crossover_test::FrequencyParam low(200.0f), high(2000.0f);
  make();
  // The count already includes the view. The two readouts add 2, and deleting the view takes away
  // all three: from 1 it would go to 3 and then to 0.
  const unsigned before = panel->getChildCount();
  view->addSpectrumWithCurve(curveConfig(meter()));
  view->addSpectrumWithCrossover(meter(), &low, &high, {}, kOtherIcon, "Crossover", "", "");
  EXPECT_EQ(panel->getChildCount(), before + 2);
  // A weak pointer does not keep the spectrum view alive, so its expiry shows that the view held
  // the last reference.
  std::weak_ptr<UI::SpectrumUI> spectrum = view->getSpectra()[0];
  delete view;
  view = nullptr;
  EXPECT_TRUE(spectrum.expired());
  EXPECT_EQ(panel->getChildCount(), before - 1);
  // The parameter outlives the view; setting it would call a listener the overlay had left
  // connected.
  low.set(300.0f);
}

}  // namespace
