// One drag step of an 8-band EQ curve 1000 columns wide: a mouse move of the
// selected node by one pixel (the band's frequency and gain are written and
// the points rebuilt) and the repaint that follows (composite, every band's
// curve with its fill, the phase-delay, phase and group-delay curves, nodes
// and handles), in a shown headless host window at backing scale 1 and 2.
// The second argument picks the bands' responses: 0 the equalizer's own IIR
// sections, 1 FIR taps of 16384 per band and for the composite (the
// impulse responses of those sections, fixed for the run: the curve's
// evaluation of the taps is timed, not their design). A step has to fit one
// 60 Hz frame (16.7 ms) on one core. "worst_ms" is the slowest step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "TsBase/Util/Path.h"
#include "bench/GoalRows.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "controller/ParamMemory.h"
#include "dsp/modules/CurveControllers.h"
#include "tests/support/HeadlessHost.h"
#include "ui/views/curves/tests/CurveScales.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"
#include "ui/core/WindowFactory.h"
#include "ui/views/audio-canvas/DelayScale.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/PhaseScale.h"
#include "ui/views/curves/EQCurve.h"
#include "ui/views/curves/EQShapeMenu.h"
#include "ui/views/curves/tests/EqualizerTestSupport.h"
#include "ui/widgets/saffron/SaffronRegistry.h"

namespace {

constexpr int kWidth = 1000, kHeight = 300;
// The length of each band's taps and of the composite's; the delay reported by getFIRDelay is
// derived from it too.
constexpr unsigned kTaps = 16384;

using Controller::FilterCurveBandController;
using Controller::FilterCurveDescription;

// The first taps of the impulse response of a cascade of 6-coefficient sections.
std::vector<float> impulseResponse(const std::vector<double>& c, unsigned taps) {
  // One buffer serves as input and output. It starts as a unit impulse, and each section filters
  // it in place, so the next section receives the previous one's output. taps must be at least 1
  // for the impulse to be written.
  std::vector<double> x(taps, 0.0);
  x[0] = 1.0;
  // A remainder of fewer than six values is ignored. With no coefficients the impulse comes back
  // unchanged, which is a flat response.
  for (std::size_t s = 0; s + 6 <= c.size(); s += 6) {
    // A section is stored as b0, b1, b2, a0, a1, a2 and is divided by a0, which must not be zero.
    // For 2, 0, 0, 2, -1, 0 this gives b0 = 1 and a1 = -0.5, and the output runs 1, 0.5, 0.25 and
    // so on.
    const double b0 = c[s] / c[s + 3], b1 = c[s + 1] / c[s + 3], b2 = c[s + 2] / c[s + 3];
    const double a1 = c[s + 4] / c[s + 3], a2 = c[s + 5] / c[s + 3];
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : x) {
      const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      // The older values move before the newer ones replace them, and v is overwritten only after
      // x1 has kept the input; any other order would lose a state value.
      x2 = x1, x1 = v, y2 = y1, y1 = y;
      v = y;
    }
  }
  // The recursion runs in double, and rounding to float happens once at the end, so the rounding
  // does not feed back through the sections.
  return std::vector<float>(x.begin(), x.end());
}

// A band of the equalizer whose response is given as fixed FIR taps.
class FirBand : public FilterCurveBandController {
 public:
  // Takes over the taps but only borrows the inner band, which has to outlive this object.
  FirBand(FilterCurveBandController* inner, std::vector<float> taps) : inner_(inner), taps_(std::move(taps)) {}
  Controller::FloatParam* getFrequencyParam() override { return inner_->getFrequencyParam(); }
  Controller::FloatParam* getGainParam() override { return inner_->getGainParam(); }
  Controller::FloatParam* getQParam() override { return inner_->getQParam(); }
  Controller::BoolParam* getEnableParam() override { return inner_->getEnableParam(); }
  Controller::EnumParam* getShapeParam() override { return inner_->getShapeParam(); }
  bool hasNode() override { return inner_->hasNode(); }
  String getQText(float q) override { return inner_->getQText(q); }
  // The description carries a copy of the taps, 64 KB for 16384 of them, on every call. The
  // parameters still come from the inner band, so a drag changes frequency and gain there while
  // the response returned here stays the same.
  FilterCurveDescription getFilterDescription() override {
    FilterCurveDescription d;
    d.firTaps = taps_;
    d.mode = FilterCurveDescription::FIR;
    return d;
  }

 private:
  FilterCurveBandController* inner_;
  std::vector<float> taps_;
};

// The equalizer's curve controller, or its bands and composite as FIR taps.
class BenchCurve : public Controller::EQCurveController {
 public:
  // Without fir the constructor leaves firBands_ empty, and that emptiness is what the other
  // methods test to choose between the inner controller and the taps. With fir, the responses are
  // computed from the bands as they are at this moment, so the bands must be set up before.
  BenchCurve(Controller::EqualizerFilterCurveController* inner, bool fir) : inner_(inner) {
    if (!fir) return;
    for (unsigned b = 0; b < inner->getBandCount(); ++b)
      firBands_.emplace_back(new FirBand(
          inner->getBandController(b),
          impulseResponse(inner->getBandController(b)->getFilterDescription().iir.coefficients, kTaps)));
    // The composite gets taps of its own, computed from the inner curve's whole cascade and not by
    // combining the bands' taps.
    composite_.firTaps = impulseResponse(inner->getCurveDescription().iir.coefficients, kTaps);
    composite_.mode = FilterCurveDescription::FIR;
  }
  unsigned getBandCount() override { return inner_->getBandCount(); }
  FilterCurveBandController* getBandController(unsigned i) override {
    // The pointer stays owned by this object or by the inner controller; the caller must not
    // delete it.
    return firBands_.empty() ? inner_->getBandController(i) : firBands_[i].get();
  }
  FilterCurveDescription getCurveDescription() override {
    return firBands_.empty() ? inner_->getCurveDescription() : composite_;
  }
  void beginBandWrites() override { inner_->beginBandWrites(); }
  void endBandWrites() override { inner_->endBandWrites(); }
  Controller::BoolParam* getMusicalUnitsParam() override { return inner_->getMusicalUnitsParam(); }
  Controller::BoolParam* getBypassParam() override { return inner_->getBypassParam(); }
  String getQTextForShape(unsigned s, float q) override { return inner_->getQTextForShape(s, q); }
  float convertQForShape(unsigned s, float q) override { return inner_->convertQForShape(s, q); }
  String getShapeAbbreviation(unsigned s) override { return inner_->getShapeAbbreviation(s); }
  bool isBandNeutral(unsigned b) override { return inner_->isBandNeutral(b); }
  unsigned getNewBandShape() override { return inner_->getNewBandShape(); }
  float getQStepFactor(unsigned s) override { return inner_->getQStepFactor(s); }
  // 16384 / 2 - 1 = 8191 samples with taps, about 171 ms at 48 kHz, and 0 with the IIR sections.
  unsigned getFIRDelay() override { return firBands_.empty() ? 0u : kTaps / 2u - 1u; }
  bool shapeHasNoQ(unsigned s) override { return inner_->shapeHasNoQ(s); }
  bool shapeHasNoGain(unsigned s) override { return inner_->shapeHasNoGain(s); }

  unsigned tapCount() const { return unsigned(composite_.firTaps.size()); }

 private:
  // Borrowed. Page declares the equalizer before this object, so the equalizer is destroyed after
  // it.
  Controller::EqualizerFilterCurveController* inner_;
  std::vector<std::unique_ptr<FirBand>> firBands_;
  FilterCurveDescription composite_;
};

// The curve is given a shape menu delegate; the drag does not need a menu, so both lists stay
// empty.
class NoShapes : public UI::EQShapeMenuDelegate {
 public:
  std::vector<Entry> getShapeGroups() override { return {}; }
  std::vector<Entry> getShapes(unsigned) override { return {}; }
};

struct Page : headless_test::HostedCanvas {
  // Builds the whole scene in order of dependence: bands, controllers, scales, host window, curve.
  // It ends with the mouse button held down on a node, so that each later step is a pure drag
  // move.
  Page(double scale, bool fir)
      : HostedCanvas(UI::DisplayInfo{1, 0, 0, 1920, 1200}),
        freq("Freq", false),
        mag("Mag"),
        phase("Phase"),
        delay("Delay"),
        musicalUnits(true) {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    const struct {
      unsigned shape;
      float hz, dB, q;
    } bands[8] = {{4, 30.0f, 0.0f, 0.7f},   {1, 90.0f, 5.0f, 0.8f},    {0, 300.0f, -7.5f, 3.0f},
                  {0, 1200.0f, 9.0f, 4.0f},  {0, 3000.0f, -4.0f, 1.5f}, {2, 7000.0f, -3.0f, 0.7f},
                  {0, 11000.0f, 2.0f, 1.0f}, {3, 18000.0f, 0.0f, 0.9f}};
    // The bands are set before the controllers below are built, because BenchCurve computes its
    // taps from these settings.
    for (unsigned b = 0; b < 8; ++b) eq.setBand(b, bands[b].shape, bands[b].hz, bands[b].dB, bands[b].q);
    equalizer.reset(new Controller::EqualizerFilterCurveController(&eq.module, &musicalUnits, &eq.root, 0));
    curveController.reset(new BenchCurve(equalizer.get(), fir));

    curve_test::SetCurveScales(freq, mag);
    mag.setLength(kHeight);
    // The two scales have different types; the cast to their common base lets one loop set both.
    for (UI::LaneValueScale* s : {static_cast<UI::LaneValueScale*>(&phase), static_cast<UI::LaneValueScale*>(&delay)}) {
      s->laneCount = 1;
      s->setLength(kHeight);
    }
    phase.setRange(value_range<float>(-180.0f, 180.0f), true, false);
    delay.setRange(value_range<float>(-2.0f, 10.0f), true, false);

    canvas = std::make_unique<UI::Canvas>("Bench", 1, 1, "", "UI/Layout");
    canvas->setKeyWindowTracking(false);
    UI::registerSaffronWindowTypes(*canvas->getWindowFactory());
    openHost("Bench Host", "Bench", "Page", kWidth, kHeight, scale);

    UI::EQCurveOptions::AssetOptions assets;
    assets.nodeImage = String("UI/png/Panel/Equalizer/node_assets/Band_%1/node_default.png");
    assets.selectedNodeImage = String("UI/png/Panel/Equalizer/node_assets/Band_%1/node_selected.png");
    assets.bandColorName = String("Band%1EQColor");
    // The page does not delete the curve itself; its destructor deletes root, which the curve was
    // created under. The curve also keeps using the scales, controller and shapes handed over
    // here, so those members have to outlive it.
    curve = new UI::EQCurve(frame, root, "EQ Curve Main", curveController.get(), nullptr, &shapes,
                            UI::EQCurveOptions::CurveScales{&freq, &mag, &delay, &phase},
                            UI::EQCurveOptions::DrawOptions().setDrawAllBandCurves(), assets);
    curve->setBounds(0, 0, kWidth, kHeight);
    curve->setSampleRate(48000.0f);
    curve->setAllExtraCurves(true);
    curve->show();
    repaint();
    // The node of band 4 (1200 Hz) is grabbed.
    const UI::Point n = curve->getPoint(curve->findPointIndexForBand(3).get())->position;
    // Kept because later moves are relative to it and the destructor releases the button at the
    // last position.
    at = n;
    frame->handleMouseEvent(UI::MouseLeftDown, at, 0x01, 0);
    repaint();
  }
  // The button is released while the curve still exists, ending the drag. Root is then deleted in
  // the destructor's body, before the members that the curve points to are destroyed. Clearing the
  // pointer keeps the base class from meeting a deleted window.
  ~Page() {
    frame->handleMouseEvent(UI::MouseLeftUp, at, 0, 0);
    delete root;
    root = nullptr;
  }
  void repaint() {
    // The rectangle takes left, right, top and bottom with inclusive ends, here 0 to 999 and 0 to
    // 299. step does not do this, so it paints just what the move itself has invalidated.
    frame->invalidateRect(UI::Rect(0, kWidth - 1, 0, kHeight - 1));
    frame->paint(true);
  }
  // Moves one pixel right and one pixel left in turn. The node therefore never drifts, however
  // many iterations run, and an even number of steps brings it back to where it was grabbed.
  void step() {
    step_ = !step_;
    at.x += step_ ? 1 : -1;
    frame->handleMouseEvent(UI::MouseMove, at, 0x01, 0);
    frame->paint(true);
  }

  UI::FreqScale freq;
  UI::MagScale mag;
  UI::PhaseScale phase;
  UI::DelayScale delay;
  Controller::BoolParamMemory musicalUnits;
  // The declaration order of these members matters: equalizer points into eq and musicalUnits, and
  // curveController points to equalizer. Destruction runs in reverse, so each one goes before what
  // it refers to.
  curve_test::Equalizer eq;
  std::unique_ptr<Controller::EqualizerFilterCurveController> equalizer;
  std::unique_ptr<BenchCurve> curveController;
  NoShapes shapes;
  UI::EQCurve* curve = nullptr;
  UI::Point at{0, 0};
  bool step_ = false;
};

void BM_DragStep(benchmark::State& state) {
  const bool fir = state.range(1) != 0;
  Page page(static_cast<double>(state.range(0)), fir);
  // Index 3 counts from zero and is the band whose node the page has grabbed.
  Controller::FloatParam* hz = page.equalizer->getBandController(3)->getFrequencyParam();
  const float before = hz->get();
  page.step();
  // Shows that a move really reaches the parameter; otherwise the loop would time a drag that does
  // nothing. The second step goes back to the start, and both run before the timing, so first-time
  // work in them is not counted as the worst step.
  const bool wrote = hz->get() != before;
  page.step();
  double worst = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    page.step();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // The benchmark reports a mean over the iterations, so the slowest step is tracked separately.
    worst = std::max(worst, ms);
    benchmark::ClobberMemory();
  }
  state.counters["worst_ms"] = worst;
  state.counters["scale"] = page.frame->getBackingScaleFactor();
  state.counters["taps"] = fir ? page.curveController->tapCount() : 0;
  state.counters["columns"] = double(page.curve->columnFrequencies.size());
  if (page.frame->getBackingScaleFactor() != static_cast<double>(state.range(0)))
    state.SkipWithError("the page did not take the backing scale");
  // Checked after the loop: if the grab had missed the node or the drag had ended, the moves would
  // have been cheaper and the figures meaningless.
  if (page.curve->getDragType() != UI::ControlCurve::DragNode) state.SkipWithError("no node drag");
  if (!wrote) state.SkipWithError("the drag wrote nothing");
}
BENCHMARK(BM_DragStep)->ArgsProduct({{1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

// The curve's share of a step: every curve recomputed and the curve
// repainted, without writing the band (so without the module's own work on
// a parameter change).
void BM_RecomputeAndRepaint(benchmark::State& state) {
  // The page still holds its node as in the drag benchmark, but no mouse move is sent here, so the
  // band's parameters keep their values.
  Page page(static_cast<double>(state.range(0)), state.range(1) != 0);
  double worst = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    // Called directly in place of the mouse move that leads to it in a drag step; the paint after
    // it is the same call that step makes.
    page.curve->syncPointsWithBands();
    page.frame->paint(true);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    worst = std::max(worst, ms);
    benchmark::ClobberMemory();
  }
  state.counters["worst_ms"] = worst;
  state.counters["scale"] = page.frame->getBackingScaleFactor();
}
BENCHMARK(BM_RecomputeAndRepaint)->ArgsProduct({{1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Stands in for the default reporter so that the results can still be looked up by name after
  // the run.
  bench_goals::Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double worst = 0.0;
  // The names are the benchmark, the backing scale and the response (0 IIR, 1 FIR), as ArgsProduct
  // forms them above. Changing those arguments means changing this list too.
  const bool measured =
      reporter.largest({"BM_DragStep/1/0", "BM_DragStep/2/0", "BM_DragStep/1/1", "BM_DragStep/2/1"},
                       [](const bench_goals::Figures& f) {
                         const auto it = f.counters.find("worst_ms");
                         // A run without the counter yields 1e9 ms, so it shows up as a huge
                         // figure and cannot pass as a fast one.
                         return it == f.counters.end() ? 1e9 : it->second;
                       },
                       worst);
  // Both figures are in milliseconds; 12.0 leaves some room below the 16.7 ms of a 60 Hz frame.
  bench_goals::row("EQ-curve drag step, slowest of IIR and FIR at scales 1 and 2", measured, worst, 12.0);
  benchmark::Shutdown();
  return 0;
}
