#pragma once

#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace DSP {
class CompositeElement;
namespace DCOffset {
class DCOffset;
}
}  // namespace DSP

namespace UI {

class Text;

// The DC offset of the left and the right channel as two bipolar meters:
// positive offsets rise from a centre line, negative ones fall from it, on
// a dB scale between "Minimum Meter DB" (centre) and "Maximum Meter DB"
// (edges). Each draws the range since the last reset as a bar and the
// current offset as a line, read from the DC-offset element while drawing.
class DCOffsetMeter : public Window {
 public:
  DCOffsetMeter(Frame* frame, Window* parent, const String& name, DSP::CompositeElement* globalElement,
                DSP::DCOffset::DCOffset* dcOffsetElement);
  ~DCOffsetMeter() override;

  // Resets the range of every channel of the DC-offset element; repaints.
  void reset();
  void refresh();
  // Pixels below a channel box's top edge for a linear value; 0 and NaN lie
  // on the centre line.
  int valueToOffset(float value);
  Rect getMeterArea() const;

  Text* getLeftLabel() const { return leftLabel_; }
  Text* getRightLabel() const { return rightLabel_; }
  DSP::CompositeElement* getGlobalElement() const { return globalElement_; }
  Signal<>& rightClicked() { return rightClicked_; }

  // ---- Window operations ---------------------------------------------------------
  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;

 private:
  Signal<> rightClicked_;
  DSP::CompositeElement* globalElement_;
  DSP::DCOffset::DCOffset* dcOffsetElement_;
  unsigned int channelHeight_ = 180, channelWidth_ = 12, leftMargin_ = 3, rightMargin_ = 1, topMargin_ = 15,
               bottomMargin_ = 15, middleMargin_ = 6;
  Text* leftLabel_ = nullptr;
  Text* rightLabel_ = nullptr;
};

}  // namespace UI
