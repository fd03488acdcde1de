/*
 * Keeps a fading record of where the correlation has been and draws it behind a line at the
 * current value. Results of channel pair (0, 1) go one by one through addValue, which first fades
 * all used bins and then adds 1 to those between the previous value and the new one. draw only
 * reads this state, so fading follows the stream and not the frame rate. Bin 0 stands for +1 and
 * the last bin for -1, the same direction as the rows on screen.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/CorrelationMeter.h"

#include <algorithm>
#include <cmath>

#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/MeterDrawing.h"
#include "dsp/element/ElementHost.h"
#include "ui/widgets/Text.h"

namespace UI {
inline namespace Varnel {

using namespace meter_drawing;

// The decay is computed once, from the rate and decimation the phase element has now. With 960
// samples between values at 48000 Hz it is exp(-0.04), about 0.961. Without a phase or a positive
// rate it stays 1 and the history does not fade.
CorrelationMeter::CorrelationMeter(Frame* frame, Window* parent, String name, ::DSP::ElementHost* plugin,
                                   ::DSP::Element* further, Ormelin::DSP::Meter::Phase::Phase* phase)
    : Window(frame, parent, std::move(name)),
      MeterUI(this, phase ? &phase->GetCorrelationDelegate() : nullptr, kStoreNothing, 0),
      phase_(phase),
      further_(further),
      plugin_(plugin),
      history_(kBins, 0.0f) {
  // Time constant 0.5 s over the interval between two values.
  if (phase_ && phase_->GetSampleRate() > 0.0f)
    decay_ = float(std::exp(-2.0 * double(phase_->GetDecimation()) / double(phase_->GetSampleRate())));
  plusLabel_ = makeLabel(frame, this, "+1 Label", "+1");
  minusLabel_ = makeLabel(frame, this, "-1 Label", "-1");
  setBounds(getRect().left, getRect().top, 14, 152);
  onPaletteChanged();
}

CorrelationMeter::~CorrelationMeter() = default;

bool CorrelationMeter::hostProcessing() const { return plugin_ && plugin_->IsProcessing(); }

void CorrelationMeter::onResults(std::vector<R*> batch, checked_value<unsigned>) {
  for (const R* r : batch)
    if (r->channelA == 0 && r->channelB == 1) addValue(r->value);
}

void CorrelationMeter::addValue(float value) {
  // Not a number (from a non-finite input block): no bin and no line
  // position can be taken from it.
  if (!std::isfinite(value)) return;
  for (float& bin : history_) {
    // Exactly 0 marks a bin not touched since the last clear. The floor below keeps a touched bin
    // from decaying into ever smaller numbers; at 1e-9 it is too faint for draw to show.
    if (bin == 0.0f) continue;
    bin *= decay_;
    if (bin < kBinFloor) bin = kBinFloor;
  }
  const double last = kBins - 1;
  const double pNew = (1.0 - double(value)) / 2.0 * last;
  const double pPrev = (1.0 - double(lastCorrelation_)) / 2.0 * last;
  // The inner clamp bounds the double before its conversion to int, which is undefined for values
  // out of range; the outer one yields a valid index. Going from 0 to 0.5, the positions 74.5 and
  // 37.25 round to 75 and 37, so bins 37 to 75 each gain 1.
  const int lo = std::clamp(roundHalfAway(std::clamp(std::min(pNew, pPrev), -1.0, last + 1)), 0, int(kBins) - 1);
  const int hi = std::clamp(roundHalfAway(std::clamp(std::max(pNew, pPrev), -1.0, last + 1)), 0, int(kBins) - 1);
  for (int i = lo; i <= hi; ++i) history_[size_t(i)] += 1.0f;
  lastCorrelation_ = value;
}

void CorrelationMeter::onPaletteChanged() {
  const unsigned color = paletteColor(*this, "LabelTextColor");
  for (Text* label : {plusLabel_, minusLabel_})
    if (label) label->setProperty<unsigned int>(String("Color"), color);
}

void CorrelationMeter::layoutChildren() {
  const int w = getWidth(), h = getHeight();
  inner_ = Rect(2, w - 3, 2, h - 3);
  if (plusLabel_ && minusLabel_) {
    plusLabel_->setPosition(w / 2 - plusLabel_->getWidth() / 2, inner_.top);
    minusLabel_->setPosition(w / 2 - minusLabel_->getWidth() / 2, inner_.bottom - minusLabel_->getHeight() + 1);
    const bool shown = w - 4 >= plusLabel_->getWidth();
    plusLabel_->setVisible(shown);
    minusLabel_->setVisible(shown);
  }
  if (hostProcessing()) invalidate();
}

void CorrelationMeter::draw(DrawContext& dc) {
  if (!hostProcessing()) return;
  const unsigned char a = getEffectiveAlpha();
  const int top = inner_.top, bottom = inner_.bottom;
  const double span = bottom - top;
  for (unsigned i = 0; i < kBins; ++i) {
    const float bin = history_[i];
    if (bin == 0.0f) continue;
    // The square root lifts faint bins: 0.25 already gives 95 of 190, and anything from 1 upwards
    // gives the full 190.
    const int e = std::min(190, roundHalfAway(std::sqrt(double(bin)) * 190.0));
    if (e == 0) continue;
    const unsigned color = 0xFF000000u | unsigned(0.75 * e) << 16 | unsigned(e) << 8 | unsigned(0.5 * e);
    const int y1 = roundHalfAway(top + double(i) / kBins * span);
    // Ending one row before the next bin starts keeps the translucent rows from overlapping. At
    // the default height 150 bins share 147 rows, so three of them get no row and are skipped.
    const int y2 = roundHalfAway(top + double(i + 1) / kBins * span) - 1;
    if (y2 < y1) continue;
    dc.fillRect(Rect(inner_.left, inner_.right, y1, y2), 1, color, static_cast<unsigned char>(e / 2));
  }
  const int mid = top + (bottom - top + 1) / 2;
  dc.drawLine(Point(inner_.left, mid), Point(inner_.right, mid), kCentreColor, false, 128);
  const int y = int(bottom + (double(lastCorrelation_) + 1.0) / 2.0 * (top - bottom));
  dc.drawLine(Point(inner_.left, y), Point(inner_.right, y), kValueColor, false, a);
  drawBorder(dc, *this, a);
  Window::draw(dc);
}

bool CorrelationMeter::onMouseLeftPress(const Point&, unsigned) {
  // lastCorrelation_ is kept, so the next value still marks its path from there.
  std::fill(history_.begin(), history_.end(), 0.0f);
  return true;
}

bool CorrelationMeter::onMouseRightPress(const Point&, unsigned) {
  rightClickSignal();
  return true;
}

void CorrelationMeter::refresh() {
  if (hostProcessing()) invalidate();
}

}  // namespace Varnel
}  // namespace UI
