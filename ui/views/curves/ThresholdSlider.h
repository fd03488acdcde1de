#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/widgets/saffron/SaffronProperSlider.h"

namespace UI {

// A tall vertical slider beside a level meter: a 14-pixel handle hugging one
// side, open on its outer side, and a one-pixel threshold line in
// "MeteringColor" running from the handle towards the meter. Only presses on
// the handle (or within 15 pixels of its inner edge) move it.
class ThresholdSlider : public SaffronProperSlider {
 public:
  static const int kHandleHeight = 14;
  static const int kDefaultHandleWidth = 34;

  ThresholdSlider(Frame* frame, Window* parent, String name, bool handleOnLeft, bool lineToFarEdge,
                  checked_value<int> handleWidth);
  ~ThresholdSlider() override;

  bool isHandleOnLeft() const { return m_bHandleOnLeft; }
  bool isLineToFarEdge() const { return m_bLineToFarEdge; }
  int getHandleWidth() const { return m_nHandleWidth; }

  // The handle, in slider coordinates; position 0 puts it at the bottom.
  virtual Rect getThumbRect();

  // Emitted after every press the slider handled.
  Signal<> pressHandled;

  void draw(DrawContext& dc) override;
  Rect getFocusRect() override;
  void layoutChildren() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  void updateTrackLength() override;
  Rect getTrackRect() override;
  // Only the handle takes presses.
  Rect getTrackHitRect() override;
  std::pair<int, int> getThumbMargins() override;
  bool acceptThumbHit(const Point& pt, int low, int high) override;
  int positionFromPoint(const Point& pt, bool clamp) override;
  void placeReadoutVertical() override;
  void placeReadout() override;

 protected:
  void drawThresholdLine(DrawContext& dc);
  void drawHandle(DrawContext& dc);

  bool m_bHandleOnLeft;
  bool m_bLineToFarEdge;
  int m_nHandleWidth;
};

}  // namespace UI
