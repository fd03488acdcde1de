#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/widgets/sliders/Slider.h"

namespace UI {

class DIBits;

// The product's slider: a thin rounded track line, a fill bar from the start
// (or from the base's origin position) to a small rounded knob framed by a
// parentheses image, and the readout to the right of the slider in both
// orientations. Fill and track colours are palette entries named by style
// properties; a disabled slider switches colours and image, never dims.
class TavroSlider : public Slider {
 public:
  static const int kThumbLength = 17;

  TavroSlider(Frame* frame, Window* parent, String name, Orientation orientation);
  ~TavroSlider() override;

  // Readout text handlers (the product slider group connects its texts too):
  // a press starts a thumb drag from the mouse, a double click edits inline.
  void onReadoutPressed();
  void onReadoutDoubleClicked();
  void setReadoutFont(unsigned int font);
  int getThumbLength() const { return m_nThumbLength; }
  // Enabled: the fill named by "Fill Color Palette ID" and the "Readout Text
  // Color"; disabled: the palette's inactive button and label colours.
  void updateStateColors();

  const checked_value<unsigned int>& getFillColor() const { return m_fillColor; }
  const checked_value<unsigned int>& getTrackColor() const { return m_trackColor; }

  // ---- Window operations ---------------------------------------------------------
  void draw(DrawContext& dc) override;
  void onShow() override;
  void onHide() override;
  void onEnabledChanged(bool enabled) override;
  void onPaletteChanged() override;

  // ---- Slider geometry ---------------------------------------------------------------
  Rect getReadoutRectHorizontal() override;
  Rect getReadoutRectVertical() override;
  std::pair<int, Point> getInlineEditorPlacement() override;
  void placeReadoutVertical() override;
  void placeReadoutHorizontal() override;

  Signal<> readoutPressed;

 private:
  checked_value<unsigned int> paletteColor(const String& name) const;
  void drawHorizontal(DrawContext& dc, unsigned char alpha);
  void drawVertical(DrawContext& dc, unsigned char alpha);
  void drawImage(DrawContext& dc, const std::shared_ptr<DIBits>& image, int x, int y, unsigned char alpha);

  checked_value<unsigned int> m_fillColor;
  checked_value<unsigned int> m_trackColor;
  std::shared_ptr<DIBits> m_horizontalImage, m_verticalImage;
  std::shared_ptr<DIBits> m_horizontalInactiveImage, m_verticalInactiveImage;
};

}  // namespace UI
