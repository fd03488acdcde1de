// One divider drag step of the crossover view on the dynamics module of the
// suite set, as the suite window runs it: a one-pixel move of the grabbed
// divider (the cutoff written through the crossover constraint, the
// crossover's four band responses recomputed at the view's width and handed
// to the band curves) and the repaint of the whole view into a memory
// context. Views 700 and 1400 pixels wide; the step has to stay under 4 ms.
// The second argument times the whole step (0), the move alone (1: cutoff,
// responses, relayout) or the repaint alone (2).
// "worst_ms" is the slowest step; "responses" counts the band responses
// handed to the curves per step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "bench/Fonts.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/modules/MultibandCrossoverElement.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/panels/multiband/CrossoverDivider.h"
#include "ui/panels/multiband/CrossoverView.h"
#include "ui/panels/multiband/MultibandElementViewController.h"
#include "ui/widgets/product/FilterCurveController.h"
#include "ui/widgets/product/FilterFrequencyCurve.h"
#include "ui/widgets/product/TavroPalette.h"

namespace {

eq_panel_test::FakeProductOptions suiteOptions() {
  eq_panel_test::FakeProductOptions o;
  o.modules = {String("*")};
  o.suite = true;
  return o;
}

// The suite set, the controller on its dynamics crossover and the view under test. The constructor
// returns early when the module or its crossover can't be found, which leaves view null; the
// benchmark has to check that before using the rig.
struct Rig {
  explicit Rig(int width)
      : canvas(new UI::Canvas("Bench", 1, 1, "", "UI/Layout")),
        frame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, 1599, 0, 399))) {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    canvas->createFont(0, bench_fonts::dejaVu(10.0f));
    canvas->setKeyWindowTracking(false);
    canvas->setPalette(new UI::TavroPalette());
    frame->attachNativeView(&native, nullptr);
    root = new UI::Window(frame, nullptr, "Root");
    root->setBounds(0, 0, 1600, 400);
    set.reset(new eq_panel_test::FakeProductSet(canvas.get(), suiteOptions()));
    DSP::CompositeElement* module = set->composite("Dynamics");
    if (!module) return;
    auto it = module->GetChildren().find(String("Dynamics"));
    // A missing child and a child of another type both end as a null wrapper, so the single
    // crossover check below covers each case.
    auto* wrapper =
        it == module->GetChildren().end() ? nullptr : dynamic_cast<DSP::CrossoverElementWrapper*>(it->second.element.get());
    auto* crossover = wrapper ? dynamic_cast<DSP::CrossOver::CrossOver*>(wrapper->GetCrossover().get()) : nullptr;
    if (!crossover) return;
    // The two callbacks hold a bare pointer to the wrapper, which belongs to the module in the
    // set. The controller therefore must not be used once the set is gone.
    controller = std::make_shared<UIControllers::MultibandElementViewController>(
        module, crossover, bandLayout,
        [wrapper](DSP::ElementThreadID t, unsigned b) { wrapper->InsertBand(t, b); },
        [wrapper](DSP::ElementThreadID t, unsigned b) { wrapper->RemoveBand(t, b); }, 1u);
    std::vector<Controller::FloatParam*> constraint;
    // N bands have N - 1 cutoffs between them: with a maximum of 4, parameters 0, 1 and 2 are
    // looked up.
    for (unsigned i = 0; i + 1 < controller->GetMaxBands(); ++i) {
      boost::any v;
      try {
        v = canvas->getValueForKeyPath(String("controller.Dynamics Crossover Constraint.Param %1").Arg(i));
      } catch (const std::exception&) {
      }
      // Given a pointer, any_cast returns null on an empty or differently typed value instead of
      // throwing, so a lookup that failed above is just passed over.
      if (Controller::FloatParam* const* p = boost::any_cast<Controller::FloatParam*>(&v)) constraint.push_back(*p);
    }
    // The constraint is handed over only when complete, for example 3 parameters for 4 bands. A
    // partial list would pair parameters with the wrong cutoffs.
    if (constraint.size() + 1 == controller->GetMaxBands()) controller->SetCutoffParams(constraint);
    if (Controller::EnumParam* bands = module->GetEnumController(String("Num Bands"))) bands->setInOneGesture(3);
    view = new UI::CrossoverView(frame, root, "Dynamics Crossover View", controller);
    view->setUndoPrefix(String("DYN "));
    view->setBounds(0, 20, width, 150);
    dc.setSize(UI::Size(width, 150), 1.0f);
  }
  // Takes things down from the user to the used: the view before its parent window, the controller
  // before the set its callbacks point into, and the frame last, after its native view is
  // detached. The canvas follows as a member.
  ~Rig() {
    delete view;
    delete root;
    controller.reset();
    set.reset();
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
  }

  // Repaints the whole view over an opaque background. The clip's edges are inclusive, so a view
  // 700 wide is clipped to 0 to 699.
  void paint() {
    dc.setOrigin(UI::Point(0, 0));
    dc.setClip(UI::Rect(0, view->getWidth() - 1, 0, view->getHeight() - 1));
    dc.fillRect(UI::Rect(0, view->getWidth() - 1, 0, view->getHeight() - 1), 1, 0xFF202020u, 255);
    view->draw(dc);
  }

  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame;
  UI::Native::NativeView native{nullptr};
  UI::Window* root = nullptr;
  std::unique_ptr<eq_panel_test::FakeProductSet> set;
  // Handed to the controller and declared before it, so it is destroyed after the controller
  // member.
  Signal<> bandLayout;
  std::shared_ptr<UIControllers::MultibandElementViewController> controller;
  UI::CrossoverView* view = nullptr;
  UI::MemoryDrawContext dc{"Crossover Bench"};
};

void BM_DividerDragStep(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  const int64_t part = state.range(1);
  // The drag uses the divider at index 1, so there must be two and that one must be showing. A
  // null view, from a rig that could not be built, is caught first.
  if (!rig.view || rig.view->getDividers().size() < 2 || !rig.view->getDividers()[1]->isVisible()) {
    state.SkipWithError("no second divider to drag");
    return;
  }
  UI::CrossoverDivider* divider = rig.view->getDividers()[1].get();
  const UI::Point origin = rig.view->getAbsolutePosition();
  // The middle of the divider, 80 pixels down the view, moved by the view's absolute position
  // because the frame takes the mouse events.
  UI::Point at = origin + UI::Point(divider->getRect().left + divider->getWidth() / 2, 80);
  rig.frame->handleMouseEvent(UI::MouseLeftDown, at, UI::EventFlagButton, 0);
  // Without a grabbed divider the moves below would only time hovering, so the run stops here.
  if (!rig.view->isDragging()) {
    state.SkipWithError("the press did not grab the divider");
    return;
  }
  const float start = divider->getFrequency();
  // Band responses handed to the curves during the run, per step.
  int64_t responses = 0;
  // The connections are tied to this object. It is declared after the count its slots write to and
  // after the rig, so it is destroyed before both.
  struct Counter : Trackable {} counter;
  for (UI::FilterFrequencyCurve* curve : rig.view->getBandCurves())
    curve->getController()->curveChanged.connect(&counter, [&responses](const std::vector<float>&) { ++responses; });
  // Kept by hand with a steady clock, since the library reports an average over the iterations,
  // which hides a single slow step.
  double worst = 0.0;
  int64_t moved = 0;
  bool right = false;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const float before = divider->getFrequency();
    right = !right;
    // Steps alternate between one pixel right and one back: from x = 300 the pointer goes 301,
    // 300, 301. The divider thus never wanders to an edge, however many iterations run.
    at.x += right ? 1 : -1;
    // Part 0 runs both lines, part 1 only the move and part 2 only the repaint, which then draws a
    // view whose divider has not been dragged.
    if (part != 2) rig.frame->handleMouseEvent(UI::MouseMove, at, UI::EventFlagButton, 0);
    if (part != 1) rig.paint();
    // Reported per step below: 1.0 means that each move changed the cutoff, and less means that
    // some had no effect.
    if (divider->getFrequency() != before) ++moved;
    worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  // Ends the drag at the last pointer position, before the rig is torn down.
  rig.frame->handleMouseEvent(UI::MouseLeftUp, at, 0, 0);
  state.counters["worst_ms"] = worst;
  state.counters["moved"] = benchmark::Counter(double(moved) / double(state.iterations()));
  state.counters["start_hz"] = start;
  state.counters["responses"] = benchmark::Counter(double(responses) / double(state.iterations()));
}
// Two widths by three parts give six runs.
BENCHMARK(BM_DividerDragStep)
    ->ArgsProduct({{700, 1400}, {0, 1, 2}})
    ->ArgNames({"width", "part"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
