#pragma once

#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

// HSV (each in [0, 1]) to RGB channels in [0, 255], not yet truncated or
// rounded. Hue 1 is red, as hue 0 is.
void hsvToRgb(double h, double s, double v, double& r, double& g, double& b);

// A vertical strip showing the range of one HSV channel (the picker's mode:
// 0 hue, 1 saturation, 2 value) with a marker row; reports the marker's
// value in [0, 1]. Drawn with one line per row.
class ColorPickerGradient1D : public Window {
 public:
  ColorPickerGradient1D(Frame* frame, Window* parent, String name);
  ~ColorPickerGradient1D() override;

  // Clamped to the strip; in hue mode the marker never jumps from one end
  // to the other. Reports the value, also when it did not change.
  void setMarkerPosition(int position, bool commit);
  int getMarkerPosition() const { return m_nMarkerPosition; }
  void setValue(double value);
  double positionToValue(int position) const;
  int valueToPosition(double value) const;
  void setMode(int mode) { m_nMode = mode; }
  int getMode() const { return m_nMode; }
  // The field's values, with which the strip is drawn.
  void onGradient2DChanged(double x, double y, bool commit);

  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;

  // The marker's value and whether the user committed it.
  Signal<double, bool> valueChanged;

 private:
  int m_nMode = 0;
  int m_nMarkerPosition = 0;
  double m_dXValue = 0.0;
  double m_dYValue = 0.0;
};

// A field showing the two HSV channels that the strip does not control, for
// the strip's value, with a cross-hair marker. Its pixels are computed and
// written straight into the frame's pixel buffer.
class ColorPickerGradient2D : public Window {
 public:
  ColorPickerGradient2D(Frame* frame, Window* parent, String name);
  ~ColorPickerGradient2D() override;

  // Column from the left, row counted from the bottom; clamped.
  void setMarkerPosition(const Point& point, bool commit);
  const Point& getMarkerPoint() const { return m_markerPoint; }
  void setValues(double x, double y);
  Point valuesToPosition(double x, double y) const;
  void positionToValues(int column, int row, double& x, double& y) const;
  void setMode(int mode) { m_nMode = mode; }
  int getMode() const { return m_nMode; }
  void setThirdValue(double value) { m_dThirdValue = value; }
  double getThirdValue() const { return m_dThirdValue; }
  void onGradient1DChanged(double value, bool commit);

  // The field's colour at a pixel (row 0 at the top), opaque.
  uint32_t pixelColor(int column, int row) const;

  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;

  Signal<double, double, bool> valuesChanged;

 private:
  void drawField(DrawContext& dc);

  int m_nMode = 0;
  Point m_markerPoint{0, 0};
  double m_dThirdValue = 120.0;
};

}  // namespace UI
