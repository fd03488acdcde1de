/*
 * Turns the tape module's settings into one gain per pixel column and draws the result as a line.
 * A change of size runs layoutChildren, which rebuilds the column frequencies and then calls
 * updateCurve; a change of a parameter calls updateCurve alone and reuses them. Drawing computes
 * nothing and only reads the stored points. The four arrays must keep one common length, the width
 * in pixels.
 */
#include "ui/panels/modules/VintageTapeCurve.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/CheckedMath.h"
#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "dsp/modules/TapeEngine.h"
#include "dsp/modules/TavroVintageTape.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DrawContext.h"
#include "ui/panels/modules/GraphLabels.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"

namespace UI {

namespace {

const char* const kThickness = "Curve Thickness";

}  // namespace

VintageTapeCurve::VintageTapeCurve(Frame* frame, Window* parent, String name, DSP::TavroVintageTape* e)
    : Window(frame, parent, std::move(name)),
      element(e),
      freqScale(new FreqScale(String("Frequency Scale"), false)),
      magScale(new MagScale(String("Magnitude Scale"))) {
  freqScale->laneCount = 1;
  freqScale->setLimits(value_range<float>(20.0f, 20000.0f));
  freqScale->setRange(value_range<float>(20.0f, 20000.0f), false);
  freqScale->setScaleType(FreqScaleType::Log);
  magScale->setParamRange(value_range<float>(-kRangeDb, kRangeDb));
  magScale->setRange(value_range<float>(-kRangeDb, kRangeDb), true, false);
  labels.reset(new GraphLabels(this, {100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f},
                               {12.0f, 6.0f, 0.0f, -6.0f, -12.0f}));
  if (!findProperty(kThickness)) {
    addStyledProperty<float>(kThickness, Util::PropertyTypeName::Float(), 1.0f);
    getPropertyChangedSignal(kThickness).connect(this, [this]() { invalidate(); });
  }
  if (element) {
    // Float and enum parameters trigger a new curve; entries of other kinds get no connection.
    for (const auto& entry : element->GetParamMap()) {
      const String& param = entry.first;
      if (param.IsEmpty()) continue;
      if (Controller::FloatParam* p = element->GetFloatController(param))
        elementConnections.emplace_back(p->valueChanged.connect(this, [this](const float&) { updateCurve(); }));
      else if (Controller::EnumParam* p = element->GetEnumController(param))
        elementConnections.emplace_back(p->valueChanged.connect(this, [this](const unsigned&) { updateCurve(); }));
    }
    elementConnections.emplace_back(element->GetDestroyedSignal().connect(this, [this]() {
      // With the pointer null, updateCurve returns at once and draw leaves out the line, while the
      // labels and gain lines still appear.
      element = nullptr;
      elementConnections.clear();
    }));
  }
  layoutChildren();
}

VintageTapeCurve::~VintageTapeCurve() = default;

void VintageTapeCurve::layoutChildren() {
  // A negative width would become a huge size in the casts to size_t below.
  const int w = std::max(getWidth(), 0);
  freqScale->setLength(w);
  magScale->setLength(getHeight());
  // Placed after both scales have their new lengths, since the label positions are derived from
  // them.
  labels->place(*freqScale, *magScale);
  xs.resize(size_t(w));
  frequencies.resize(size_t(w));
  for (int x = 0; x < w; ++x) {
    xs[size_t(x)] = static_cast<float>(x);
    frequencies[size_t(x)] = static_cast<float>(freqScale->getFreqAtPixel(0, false, x));
  }
  // Neutral values, a gain of 1 being 0 dB, which stand until updateCurve gets past its early
  // returns.
  magnitudes.assign(xs.size(), 1.0f);
  ys.assign(xs.size(), 0.0f);
  updateCurve();
}

void VintageTapeCurve::updateCurve() {
  if (magnitudes.empty() || !element) return;
  // The filters divide by the rate: one that is no audio rate draws nothing.
  const float rate = element->GetSampleRate();
  if (!Util::isValidSampleRate(rate)) return;
  ++updates;
  DSP::Shared::Tape::ResponseMagnitudes(element->GetResponseSettings(DSP::kUIThread), rate, frequencies.data(),
                                        magnitudes.data(), magnitudes.size());
  for (size_t i = 0; i < magnitudes.size(); ++i) {
    const float m = magnitudes[i];
    // The factor is 20 / ln 10, so a gain of 1 gives 0 dB, 2 gives about 6.02 dB and 0.5 about
    // -6.02 dB. The limit of 1e-20 is itself -400 dB, so the floor joins without a jump. It also
    // keeps the logarithm away from zero and gives infinities and NaN a finite position.
    const float dB = m < 1e-20f || !std::isfinite(m) ? -400.0f : 8.685889f * std::log(m);
    // Half a pixel moves the point from the edge of its row to the middle: row 10 becomes 10.5.
    ys[i] = static_cast<float>(magScale->getPixelForMag(false, dB)) + 0.5f;
  }
  invalidate();
}

// The labels (the children) over the curve, so that it never hides them.
void VintageTapeCurve::draw(DrawContext& dc) {
  labels->drawGainLines(dc);
  // Until a first update has run, the y values are the zeros from layoutChildren and would show as
  // a line along the top edge.
  if (element && xs.size() == ys.size() && updates > 0) {
    AGGInlineRenderer renderer(String("Tape Curve Renderer"), &dc);
    const float width = getProperty<float>(kThickness).value_or(0.0f);
    renderer.drawPolyline(xs.data(), ys.data(), static_cast<unsigned>(xs.size()), getColor(), width, 1.0f);
  }
  Window::draw(dc);
}

}  // namespace UI
