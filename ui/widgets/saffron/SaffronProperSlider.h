#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/widgets/sliders/Slider.h"

namespace UI {

// The styled look's slider: a grooved track split along its middle, a
// 25-pixel thumb drawn as a black outline over the handle colour, and the
// readout text beside it (right of a horizontal slider, under a vertical
// one). Input is the base's; this class gives the geometry, the drawing,
// the readout placement and the palette colours.
class SaffronProperSlider : public Slider {
 public:
  static const int kThumbLength = 25;

  SaffronProperSlider(Frame* frame, Window* parent, String name, Orientation orientation);
  ~SaffronProperSlider() override;

  // Readout text handlers: a press acts as a press of the slider at the
  // mouse position, a double click as a double click there.
  void onReadoutPressed();
  void onReadoutDoubleClicked();

  unsigned int getGrooveActiveColor() const { return m_uGrooveActiveColor; }
  unsigned int getGroovePassiveColor() const { return m_uGroovePassiveColor; }
  unsigned int getHandleColor() const { return m_uHandleColor; }
  // The marker is a line across the track at a position (the base's
  // markerPosition, which the slider group sets from its marker value).
  unsigned int getMarkerColor() const { return m_uMarkerColor; }
  void setMarkerColor(unsigned int color);

  // The handle colour over dark grey 0x3C3C3C by its opacity, opaque.
  static unsigned int blendHandleColor(unsigned int color, unsigned char opacity);

  // ---- Window operations ---------------------------------------------------------
  void draw(DrawContext& dc) override;
  void onShow() override;
  void onHide() override;
  void onEnabledChanged(bool enabled) override;
  void layoutChildren() override;
  void onPaletteChanged() override;

  // ---- Slider geometry ---------------------------------------------------------------
  void updateTrackLength() override;
  std::pair<int, int> getThumbMargins() override;
  Rect getReadoutRectHorizontal() override;
  Rect getReadoutRectVertical() override;
  std::pair<int, Point> getInlineEditorPlacement() override;
  int positionFromPoint(const Point& pt, bool clamp) override;
  void placeReadoutVertical() override;
  void placeReadoutHorizontal() override;
  void placeReadout() override;

  Signal<> readoutPressed;

 protected:
  // Colour opacity scaled by the window's effective alpha, rounded.
  unsigned char opacityOf(unsigned int color) const;
  // The mouse position in slider coordinates.
  Point mouseInSlider() const;
  void drawHorizontal(DrawContext& dc, const Rect& track);
  void drawVertical(DrawContext& dc, const Rect& track);

  unsigned int m_uGrooveActiveColor = 0;
  unsigned int m_uGroovePassiveColor = 0;
  unsigned int m_uHandleColor = 0;
  unsigned int m_uMarkerColor = 0;
  bool m_bMarkerColorSet = false;
};

}  // namespace UI
