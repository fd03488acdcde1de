#pragma once

// One scalar meter value as a bar from the zero point of a value axis, or as
// a three-pixel tick at the value, over a coloured track, with an optional
// zero line and a text readout just below the meter. The picture is three
// child boxes whose rectangles the meter computes; the readout normally
// lives in the meter's parent.
#include <boost/function.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "dsp/meters/MeterResultTransport.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/core/Window.h"
#include "ui/views/analysis/MeterUI.h"

namespace UI {

class Box;
class Text;

class SingleValueMeter : public Window, public MeterUI<DSP::Meter::SingleValueResult> {
 public:
  typedef boost::function<String(float)> Formatter;

  // The delegate may be null and the formatter empty.
  SingleValueMeter(Frame* frame, Window* parent, const String& name,
                   DSP::Meter::MeterResultDelegate<DSP::Meter::SingleValueResult>* delegate, Formatter formatter);
  ~SingleValueMeter() override;

  void setValue(float v);
  // Back to 0, and a repaint of the whole meter.
  void reset();
  // Selects the track's (and, when "Tick Alpha Disabled" was given, the
  // fill's) opacity of the enabled or disabled look.
  void setMeterEnabled(bool on);
  bool isMeterEnabled() const { return meterEnabled; }
  void setReadoutVisible(bool on);
  void setReadoutText(const String& text);
  void setReadoutColor(unsigned int color);
  // These go through their properties.
  void setReadoutXOffset(int offset);
  void setReadoutYOffset(int offset);
  void setVertical(bool on);
  void setBarMode(bool on);
  void setRange(value_range<float> r);
  // The field only; the "Meter Scale" property keeps its value.
  void setMeterScale(SliderScaleType scale) { meterScale = scale; }

  // Only the newest result of a non-empty batch counts.
  void onResults(const std::vector<DSP::Meter::SingleValueResult*>& results,
                 checked_value<unsigned int> index) override;
  void layoutChildren() override;
  // Metric 0 is "Readout X Offset", 1 "Readout Y Offset"; others are ignored.
  void onMetricChanged(unsigned index, int value) override;

  // ---- State (read by owners and tests) --------------------------------------
  float value = 0.0f;
  // Null once the readout's owner has deleted it.
  Text* readout = nullptr;
  int readoutXOffset = 0;
  int readoutYOffset = 0;
  bool vertical = true;
  bool barMode = true;
  value_range<float> range{0.0f, 1.0f};
  unsigned int trackColor = 0xFFFFAA00u;
  unsigned int tickColor = 0xFFFFAA00u;
  unsigned int centerLineColor = 0xFFFFFFFFu;
  unsigned int trackAlpha = 255;
  unsigned int trackAlphaDisabled = 255;
  unsigned int centerLineAlpha = 255;
  unsigned int trackBorderThickness = 1;
  checked_value<unsigned int> tickAlphaDisabled;
  bool drawTrack = true;
  bool meterEnabled = true;
  Formatter formatter;
  SliderScaleType meterScale = ScaleLinear;
  Box* track = nullptr;
  Box* valueFill = nullptr;
  Box* centerLine = nullptr;

 private:
  // Ends with the meter, before the window base deletes a readout it owns.
  ScopedConnection readoutGone;

  void createProperties();
  void layoutValueFill();
  void layoutCenterLine();
  void layoutReadout();
  void updateReadout();
  void applyEnabledLook();
};

}  // namespace UI
