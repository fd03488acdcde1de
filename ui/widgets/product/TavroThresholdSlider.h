#pragma once

#include <memory>

#include "ui/views/curves/ThresholdSlider.h"

namespace UI {

class DIBits;
class Text;

// The product's threshold slider: a bitmap handle (left or right, enabled or
// gray when disabled) instead of the drawn handle and line, a grab area that
// reaches up over the label above the handle, and a unit text and a label
// beside the value readout, all three siblings of the slider group.
class TavroThresholdSlider : public ThresholdSlider {
 public:
  TavroThresholdSlider(Frame* frame, Window* parent, String name, bool handleOnLeft);
  ~TavroThresholdSlider() override;

  // Loads the image of the side and the enabled state; does not repaint.
  void updateHandleImage(bool left);
  // The drawn handle, in slider coordinates.
  virtual Rect getHandleImageRect();

  const std::shared_ptr<DIBits>& getHandleImage() const { return m_handleImage; }
  int getHandleXOffset() const { return m_nHandleXOffset; }
  Text* getUnitText() const { return m_pUnitText; }
  Text* getLabelText() const { return m_pLabelText; }

  // The grab area: the slider's width, from above the label to below the handle.
  Rect getThumbRect() override;
  void draw(DrawContext& dc) override;
  void onEnabledChanged(bool enabled) override;
  // The unit text and the label show and hide with the slider, as its readout does.
  void onShow() override;
  void onHide() override;
  void onPaletteChanged() override;
  void onScaleFactorChanged() override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  std::pair<int, Point> getInlineEditorPlacement() override;
  void placeReadoutVertical() override;

 private:
  int intProperty(const char* name, int fallback) const;

  std::shared_ptr<DIBits> m_handleImage;
  int m_nHandleXOffset = 0;
  Text* m_pUnitText = nullptr;
  Text* m_pLabelText = nullptr;
  bool m_bReady = false;
};

}  // namespace UI
