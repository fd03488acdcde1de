/*
 * Turns the element's settings into a polyline with one point per pixel column. layoutChildren
 * builds the columns and their frequencies, updateCurve fills in magnitudes and y positions for
 * them, and draw paints the stored points without computing anything. Parameter changes reach
 * updateCurve through updateSignal. The model must have been made at the element's rate before a
 * computation, so watchElement runs ahead of the first layout.
 */
#include "ui/panels/modules/VintageEQCurve.h"

#include <cmath>

#include "TsBase/Util/CheckedMath.h"
#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "dsp/modules/PassiveEQResponseCurve.h"
#include "dsp/modules/TavroVintageEQ.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DrawContext.h"
#include "ui/panels/modules/GraphLabels.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"

namespace UI {

namespace {

const char* const kThickness = "Curve Thickness";

}  // namespace

VintageEQCurve::VintageEQCurve(Frame* frame, Window* parent, String name, DSP::TavroVintageEQ* e)
    : Window(frame, parent, std::move(name)),
      freqScale(new FreqScale(String("Frequency Scale"), false)),
      magScale(new MagScale(String("Magnitude Scale"))),
      model(new DSP::Shared::PassiveEQ::ResponseCurve()) {
  freqScale->laneCount = 1;
  freqScale->setLimits(value_range<float>(20.0f, 20000.0f));
  freqScale->setRange(value_range<float>(20.0f, 20000.0f), false);
  freqScale->setScaleType(FreqScaleType::Log);
  magScale->setParamRange(value_range<float>(-20.0f, 20.0f));
  magScale->setRange(value_range<float>(-20.0f, 20.0f), true, false);
  labels.reset(new GraphLabels(this, {100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f},
                               {20.0f, 10.0f, 0.0f, -10.0f, -20.0f}));
  // A property that already exists keeps its value and gets no repaint watch here.
  if (!findProperty(kThickness)) {
    addStyledProperty<float>(kThickness, Util::PropertyTypeName::Float(), 1.0f);
    getPropertyChangedSignal(kThickness).connect(this, [this]() { invalidate(); });
  }
  updateSignal.connect(this, [this]() { updateCurve(); });
  element = e;
  watchElement();
  layoutChildren();
}

VintageEQCurve::~VintageEQCurve() = default;

void VintageEQCurve::makeModel(float rate) {
  // The circuit models divide by the rate: one that is no audio rate is
  // refused, and the curve keeps the model it has.
  if (!Util::isValidSampleRate(rate)) return;
  const unsigned factor = DSP::Shared::PassiveEQ::OversamplingFactor(rate);
  // A factor of 2 at 48000 Hz, for example, would make the model run at 96000 Hz.
  modelRate = double(factor) * double(rate);
  model->Create(static_cast<float>(modelRate));
}

void VintageEQCurve::watchElement() {
  elementConnections.clear();
  if (!element) return;
  makeModel(element->GetSampleRate());
  for (const auto& entry : element->GetParamMap()) {
    const String& name = entry.first;
    if (name.IsEmpty()) continue;
    // Alternative 0 is a float parameter and 2 an enum; entries of other kinds are not watched.
    if (entry.second.which() == 0) {
      if (Controller::FloatParam* p = element->GetFloatController(name))
        elementConnections.emplace_back(p->valueChanged.connect(this, [this](const float&) { updateSignal(); }));
    } else if (entry.second.which() == 2) {
      if (Controller::EnumParam* p = element->GetEnumController(name))
        elementConnections.emplace_back(p->valueChanged.connect(this, [this](const unsigned&) { updateSignal(); }));
    }
  }
  elementConnections.emplace_back(element->GetDestroyedSignal().connect(this, [this]() {
    // With a null element updateCurve returns early, so the last computed curve stays on screen.
    element = nullptr;
    elementConnections.clear();
  }));
}

void VintageEQCurve::setElement(DSP::TavroVintageEQ* e) {
  element = e;
  watchElement();
  updateCurve();
}

void VintageEQCurve::setSampleRate(float rate) {
  makeModel(rate);
  updateCurve();
}

void VintageEQCurve::layoutChildren() {
  xs.clear();
  frequencies.clear();
  magnitudes.clear();
  ys.clear();
  const int w = getWidth();
  freqScale->setLength(w);
  magScale->setLength(getHeight());
  labels->place(*freqScale, *magScale);
  // The clamp keeps a negative width from becoming a huge size_t.
  xs.reserve(static_cast<size_t>(std::max(w, 0)));
  for (int x = 0; x < w; ++x) {
    xs.push_back(static_cast<float>(x));
    frequencies.push_back(static_cast<float>(freqScale->getFreqAtPixel(0, false, x)));
  }
  magnitudes.assign(xs.size(), 0.0f);
  ys.assign(xs.size(), 0.0f);
  updateCurve();
}

void VintageEQCurve::updateCurve() {
  // With no columns or no element nothing is counted or repainted.
  if (magnitudes.empty() || !element) return;
  ++updates;
  model->SetEQP(element->GetDisplayedEQPSettings(DSP::kUIThread));
  model->SetMEQ(element->GetDisplayedMEQSettings(DSP::kUIThread));
  model->ComputeMagnitudes(frequencies.data(), static_cast<unsigned>(frequencies.size()), magnitudes.data());
  for (size_t i = 0; i < magnitudes.size(); ++i) {
    const float m = magnitudes[i];
    // The factor is 20 / ln 10, so a magnitude of 1 gives 0 dB and 2 gives about 6.02 dB. The
    // floor of -400 dB is the value at 1e-20 and keeps a zero magnitude away from the logarithm.
    const float dB = m < 1e-20f ? -400.0f : 8.685889f * std::log(m);
    // The half pixel puts the line on the middle of its pixel row.
    ys[i] = static_cast<float>(magScale->getPixelForMag(false, dB)) + 0.5f;
  }
  invalidate();
}

// The labels (the children) over the curve, so that it never hides them.
void VintageEQCurve::draw(DrawContext& dc) {
  labels->drawGainLines(dc);
  // The x and y lists must pair up, because the renderer gets a single count for both.
  if (xs.size() == ys.size()) {
    AGGInlineRenderer renderer(String("Curve Renderer"), &dc);
    const float width = getProperty<float>(kThickness).value_or(0.0f);
    renderer.drawPolyline(xs.data(), ys.data(), static_cast<unsigned>(xs.size()), getColor(), width, 1.0f);
  }
  Window::draw(dc);
}

}  // namespace UI
