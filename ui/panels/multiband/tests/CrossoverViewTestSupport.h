/*
 * Gives the crossover view tests their common set-up, helpers and clean-up in one fixture. The
 * constructor works down from the product set to the module, its wrapper and its crossover,
 * leaving a null pointer where a step finds nothing, and make() turns such a null into a test
 * failure. make() builds the controller, sets the band count and only then creates the view. The
 * helpers read the live controller and view, so they need a successful make() first.
 */
#pragma once

// A crossover view as the dynamics page makes it: the suite set's
// "Dynamics" module, its crossover and band wrapper, a view controller with
// band offset 1 and the module's crossover constraints, and the view on a
// widget fixture with the product palette. Undo descriptions are recorded.
#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include "controller/KeyValueCoding.h"
#include "controller/Param.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/modules/MultibandCrossoverElement.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/panels/multiband/CrossoverDivider.h"
#include "ui/panels/multiband/CrossoverView.h"
#include "ui/panels/multiband/MultibandElementViewController.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace crossover_test {

using UIControllers::MultibandElementViewController;

inline eq_panel_test::FakeProductOptions suiteOptions() {
  eq_panel_test::FakeProductOptions o;
  o.modules = {String("*")};
  o.suite = true;
  return o;
}

class CrossoverViewRig : public widget_test::WidgetFixture {
 protected:
  // Inside the fixture's 400 x 300 frame, so that mouse events reach it.
  static constexpr int kWidth = 380;
  static constexpr int kHeight = 120;

  // The base fixture is built before the members, so its canvas already exists when the set is
  // given it.
  CrossoverViewRig() : set(canvas.get(), suiteOptions()) {
    canvas->setPalette(new UI::TavroPalette());
    useTestFonts();
    module = set.composite("Dynamics");
    if (!module) return;
    auto it = module->GetChildren().find(String("Dynamics"));
    // The cast gives null when the child is of another type, so the rig never holds a wrapper it
    // cannot use.
    if (it != module->GetChildren().end()) wrapper = dynamic_cast<DSP::CrossoverElementWrapper*>(it->second.element.get());
    if (wrapper) crossover = dynamic_cast<DSP::CrossOver::CrossOver*>(wrapper->GetCrossover().get());
  }
  // The view goes first, in the destructor's body, while the controller, the signal and the
  // product set are still alive.
  ~CrossoverViewRig() override {
    delete view;
    view = nullptr;
  }

  // The controller and a view of kWidth x kHeight at (10, 20) with the band count set first.
  UI::CrossoverView* make(unsigned bands, const String& prefix = String("DYN ")) {
    // ADD_FAILURE() records the failure but does not end the test, so callers must check the
    // returned pointer before using it.
    if (!module || !wrapper || !crossover) {
      ADD_FAILURE() << "the suite set has no Dynamics module with its crossover";
      return nullptr;
    }
    // A lambda cannot capture a member by name, so this local lets both callbacks carry the
    // wrapper's pointer without holding the rig.
    DSP::CrossoverElementWrapper* w = wrapper;
    controller = std::make_shared<MultibandElementViewController>(
        module, crossover, bandLayout,
        [w](DSP::ElementThreadID thread, unsigned band) { w->InsertBand(thread, band); },
        [w](DSP::ElementThreadID thread, unsigned band) { w->RemoveBand(thread, band); }, 1u);
    std::vector<Controller::FloatParam*> constraint;
    // One constraint per crossover: a maximum of four bands asks for Param 0, 1 and 2.
    for (unsigned i = 0; i + 1 < controller->GetMaxBands(); ++i) {
      boost::any v;
      try {
        v = canvas->getValueForKeyPath(String("controller.Dynamics Crossover Constraint.Param %1").Arg(i));
      } catch (const std::exception&) {
      }
      // The pointer form of any_cast gives null on an empty value or another type instead of
      // throwing. A lookup that threw above therefore just adds nothing to the list.
      Controller::FloatParam* const* p = boost::any_cast<Controller::FloatParam*>(&v);
      if (p && *p) constraint.push_back(*p);
    }
    // The constraints are used only as a full set. Skipped entries leave no gap, so a list holding
    // just Param 0 and 2 would put the latter on crossover 1.
    if (constraint.size() + 1 == controller->GetMaxBands()) controller->SetCutoffParams(constraint);
    setBandCount(bands);
    // The rig keeps a single view pointer, so a test that calls make() again must delete the
    // earlier view first.
    view = new UI::CrossoverView(frame, root, "Dynamics Crossover View", controller);
    view->setUndoPrefix(prefix);
    view->getUndoStepSignal().connect(view, [this](const String& s) { undoSteps.push_back(s.StdString()); });
    view->setBounds(10, 20, kWidth, kHeight);
    return view;
  }

  // The set's crossover-learning element, handed to the controller as the pages do.
  bool attachLearning() {
    // Needs the controller from make(); the result is false when the set has no such element, and
    // the controller is then left as it was.
    DSP::Element* learn = set.element("Crossover Learn");
    if (!learn) return false;
    controller->SetLearningElement(learn);
    return true;
  }
  void setBandCount(unsigned bands) {
    // Writes the module's own parameter rather than calling the controller, so the view has to
    // notice a change that came from elsewhere.
    Controller::EnumParam* p = module->GetEnumController(String("Num Bands"));
    if (p) p->setInOneGesture(bands);
  }
  void setCutoff(unsigned index, float hz) { controller->SetCutoff(index, hz); }
  float cutoff(unsigned index) const {
    const std::vector<float> c = controller->GetCutoffs();
    // An index past the last cutoff gives -1, which no real frequency equals, so a comparison
    // fails instead of reading outside the list.
    return index < c.size() ? c[index] : -1.0f;
  }
  UI::CrossoverDivider* divider(unsigned i) const { return view->getDividers()[i].get(); }
  // Whole-number division: a divider 51 wide with its left at 100 has its centre at 125.
  int centre(unsigned i) const { return divider(i)->getRect().left + divider(i)->getWidth() / 2; }
  // Rounded to a column, with -1 when the scale has no answer; exactPixelOf() keeps the fraction
  // for checks finer than a pixel.
  int pixelOf(float hz) const { return view->getFreqScale()->getPixelForFreq(0, true, hz).value_or(-1); }
  double exactPixelOf(float hz) const { return view->getFreqScale()->getExactPixelForFreq(0, hz).value_or(-1.0); }
  float freqAt(double x) const { return static_cast<float>(view->getFreqScale()->getFreqAtPixel(0, true, x)); }
  // Mouse events at view coordinates.
  bool viewMouse(unsigned type, int x, int y, unsigned flags = 0) {
    const UI::Point p = view->getAbsolutePosition() + UI::Point(x, y);
    return mouse(type, p.x, p.y, flags);
  }

  // Members are destroyed in reverse order, so being declared first keeps the set alive until the
  // controller and the signal are gone.
  eq_panel_test::FakeProductSet set;
  DSP::CompositeElement* module = nullptr;
  DSP::CrossoverElementWrapper* wrapper = nullptr;
  DSP::CrossOver::CrossOver* crossover = nullptr;
  Signal<> bandLayout;
  std::shared_ptr<MultibandElementViewController> controller;
  UI::CrossoverView* view = nullptr;
  std::vector<std::string> undoSteps;
};

}  // namespace crossover_test
