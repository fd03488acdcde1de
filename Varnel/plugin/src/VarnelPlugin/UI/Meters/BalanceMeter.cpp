/*
 * Shows a phase element's balance stream as a bar with three vertical lines. Each delivered batch
 * sets the target through onResults, and draw then moves the displayed value a step towards it, so
 * the smoothing advances with drawn frames, not with time or results. While the host is idle draw
 * returns first, which leaves the displayed value frozen. The lines take their height from the
 * inner rectangle that layoutChildren computes.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/BalanceMeter.h"

#include <cmath>

#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/MeterDrawing.h"
#include "dsp/element/ElementHost.h"
#include "ui/widgets/Text.h"

namespace UI {
inline namespace Varnel {

using namespace meter_drawing;

// A null phase gives MeterUI a null delegate: nothing is subscribed and both balance values stay
// 0.
BalanceMeter::BalanceMeter(Frame* frame, Window* parent, String name, ::DSP::ElementHost* plugin,
                           ::DSP::Element* further, Ormelin::DSP::Meter::Phase::Phase* phase)
    : Window(frame, parent, std::move(name)),
      MeterUI(this, phase ? &phase->GetBalanceDelegate() : nullptr, kStoreNothing, 0),
      phase_(phase),
      further_(further),
      plugin_(plugin) {
  leftLabel_ = makeLabel(frame, this, "Left Label", "L");
  rightLabel_ = makeLabel(frame, this, "Right Label", "R");
  setBounds(getRect().left, getRect().top, 302, 14);
  onPaletteChanged();
}

BalanceMeter::~BalanceMeter() = default;

bool BalanceMeter::hostProcessing() const { return plugin_ && plugin_->IsProcessing(); }

void BalanceMeter::onResults(std::vector<R*> batch, checked_value<unsigned>) {
  // A value that is not a number (from a non-finite input block) would put
  // both lines at undefined positions; the last finite one stays.
  if (!batch.empty() && std::isfinite(batch.back()->value)) targetBalance_ = batch.back()->value;
}

void BalanceMeter::onPaletteChanged() {
  const unsigned color = paletteColor(*this, "LabelTextColor");
  for (Text* label : {leftLabel_, rightLabel_})
    if (label) label->setProperty<unsigned int>(String("Color"), color);
}

void BalanceMeter::layoutChildren() {
  const int w = getWidth(), h = getHeight();
  // Rect takes left, right, top, bottom with inclusive edges: 302 by 14 gives columns 2 to 299 and
  // rows 2 to 11.
  inner_ = Rect(2, w - 3, 2, h - 3);
  if (leftLabel_ && rightLabel_) {
    leftLabel_->setPosition(4, h / 2 - leftLabel_->getHeight() / 2);
    rightLabel_->setPosition((w - 3) - rightLabel_->getWidth() - 1, h / 2 - rightLabel_->getHeight() / 2);
    for (Text* label : {leftLabel_, rightLabel_}) label->setVisible(h - 2 >= label->getHeight());
  }
  invalidate();
}

void BalanceMeter::draw(DrawContext& dc) {
  if (!hostProcessing()) return;
  const unsigned char a = getEffectiveAlpha();
  drawBorder(dc, *this, a);

  displayedBalance_ += (targetBalance_ - displayedBalance_) * 0.1f;
  // At width 302, m is 151 and half is 149, so a balance of 0.5 gives 74.5, rounded to 75, and a
  // line at x = 226.
  const int m = getWidth() / 2;
  const int half = m - 2;
  const auto line = [&](int x, unsigned color) { dc.fillRect(Rect(x, x, inner_.top, inner_.bottom), 1, color, a); };
  line(m, kCentreColor);
  line(m + roundHalfAway(double(displayedBalance_) * half), kSmoothedColor);
  // Filled last, so the newest value stays visible where lines coincide.
  line(m + roundHalfAway(double(targetBalance_) * half), kNewestColor);
  Window::draw(dc);
}

bool BalanceMeter::onMouseRightPress(const Point&, unsigned) {
  rightClickSignal();
  return true;
}

void BalanceMeter::refresh() {
  if (hostProcessing()) invalidate();
}

}  // namespace Varnel
}  // namespace UI
