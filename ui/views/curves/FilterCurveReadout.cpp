/*
 * Keeps a text in step with the mouse over a filter curve. The frame timer and the curve's move
 * signal both end in updateFromMouse, which turns the mouse position into frequency and gain and
 * calls refreshText; the parameter's signal goes to refreshText alone. Both values become invalid
 * once the mouse leaves the curve, and the text is then empty.
 */
#include "ui/views/curves/FilterCurveReadout.h"

#include "controller/Param.h"
#include "ui/core/Frame.h"
#include "ui/views/curves/FilterControlCurve.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

// One decimal for the gain and none for the frequency, so -3.5 and 1000 give "-3.5 dB 1000 Hz".
String readoutText(float gainDb, float hz) {
  return String("%1 dB %1 Hz").Arg(String::Number(gainDb, 1, 'f')).Arg(String::Number(hz, 0, 'f'));
}

}  // namespace

FilterCurveReadout::FilterCurveReadout(Frame* frame, Window* parent, String name, FilterControlCurve* curve_)
    : Window(frame, parent, std::move(name)), curve(curve_) {
  setDynamicLayout(LayoutFactoryMade);
  // The text is first built with the lowest gain and the highest frequency, which fixes the
  // window's size; later texts align to that right edge.
  const String sizing = readoutText(curve->getGainRange().min, curve->getFrequencyRange().max);
  text = new Text(frame, this, String("Readout"), sizing, checked_value<unsigned int>(), LayoutCodeMadeNoGeometry,
                  checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
  text->setBounds(0, 0, text->getWidth(), text->getHeight());
  text->setProperty<unsigned int>("Color", getPaletteColor("TextColor").value_or(0u));
  setBounds(getRect().left, getRect().top, text->getWidth(), text->getHeight());
  setEnabled(false);
  setText(String());
  timerId = frame->addTimer(this, 0);
  moveConnection = curve->mouseMovedSignal.connect(this, [this](const Point&) { updateFromMouse(); });
}

FilterCurveReadout::~FilterCurveReadout() {
  if (getFrame() && getFrame()->hasTimer(timerId)) getFrame()->removeTimer(timerId);
}

void FilterCurveReadout::onTimer(unsigned id) {
  if (id == timerId) updateFromMouse();
}

void FilterCurveReadout::setVisibilityParam(Controller::BoolParam* param) {
  visibilityParam = param;
  // The old connection is dropped first, so a former parameter no longer refreshes the text, even
  // when the new one is null.
  paramConnection = SignalConnection();
  if (param) paramConnection = param->valueChanged.connect(this, [this](bool) { refreshText(); });
  refreshText();
}

void FilterCurveReadout::setText(const String& value) {
  // The right edge is read before the width changes; with right at 99 and a new width of 40, the
  // text covers 60 to 99.
  const int right = text->getRect().right;
  text->setText(value);
  const int width = text->getWidth();
  text->setBounds(right - width + 1, text->getRect().top, width, text->getHeight());
}

void FilterCurveReadout::refreshText() {
  const bool on = !visibilityParam || visibilityParam->get();
  setText(on && gain.valid() && frequency.valid() ? readoutText(gain.get(), frequency.get()) : String());
}

void FilterCurveReadout::updateFromMouse() {
  if (!isShowing() || !getFrame()) return;
  const Point m = getFrame()->getMousePosition();
  const checked_value<int> labelRight = curve->getReadoutRight(0);
  const bool overlapped =
      labelRight.valid() && labelRight.get() + curve->getRect().left >= text->getRect().left + getRect().left;
  setGroupAlpha(overlapped ? 55 : 255);
  const Point a = curve->getAbsolutePosition();
  const int x = m.x - a.x, y = m.y - a.y;
  const bool nowInside = x >= 0 && x <= curve->getWidth() - 1 && y >= 0 && y <= curve->getHeight() - 1;
  // Stops here while the mouse rests inside or stays outside. The fade is set before this, so it
  // follows the curve's label even then.
  if (nowInside == inside && (!nowInside || m == mousePosition)) return;
  mousePosition = m;
  inside = nowInside;
  if (inside) {
    frequency = curve->getFrequencyForPixel(x, false);
    gain = curve->getGainForPixel(y, false);
  } else {
    frequency = checked_value<float>();
    gain = checked_value<float>();
  }
  refreshText();
}

}  // namespace UI
