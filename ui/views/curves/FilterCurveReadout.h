#pragma once

// A small right-aligned text that shows the gain and frequency under the
// mouse while it is inside a filter curve editor, "%1 dB %1 Hz", and
// nothing outside it or while its switch parameter is off. It follows the
// mouse on every idle tick of the frame and on the curve's moves, and
// fades while the curve's own frequency readout overlaps it.
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace Controller {
class BoolParam;
}

namespace UI {

class FilterControlCurve;
class Text;

class FilterCurveReadout : public Window {
 public:
  // The curve is not owned and must outlive the readout.
  FilterCurveReadout(Frame* frame, Window* parent, String name, FilterControlCurve* curve);
  ~FilterCurveReadout() override;

  void onTimer(unsigned timerId) override;

  // The switch (null: always on); not owned. A second call replaces the
  // first one's connection.
  void setVisibilityParam(Controller::BoolParam* param);
  // Reads the frame's mouse position and updates the values and the text.
  void updateFromMouse();
  // The text from the values and the switch.
  void refreshText();
  // Sets the text keeping its right edge; the window keeps its size.
  void setText(const String& text);

  Text* getTextWindow() const { return text; }
  checked_value<float> getFrequency() const { return frequency; }
  checked_value<float> getGain() const { return gain; }

 private:
  Controller::BoolParam* visibilityParam = nullptr;
  FilterControlCurve* curve;
  Text* text = nullptr;
  Point mousePosition{0, 0};
  bool inside = false;
  checked_value<float> frequency;
  checked_value<float> gain;
  unsigned timerId = 0;
  ScopedConnection paramConnection;
  ScopedConnection moveConnection;
};

}  // namespace UI
