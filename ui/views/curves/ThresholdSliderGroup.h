#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/widgets/saffron/SaffronProperSliderGroup.h"

namespace UI {

class ThresholdSlider;

// A styled slider group holding one threshold slider, with tick marks every
// 2, 5 or 10 parameter units beside the handle (and at the far edge when
// asked), "-Inf" at the bottom for a parameter whose minimum means minus
// infinity, and a Shift-press that swaps the value with the remembered one.
class ThresholdSliderGroup : public SaffronProperSliderGroup {
 public:
  ThresholdSliderGroup(Frame* frame, Window* parent, String name, Controller::FloatParam* param, bool handleOnLeft,
                       bool ticksOnBothSides, checked_value<int> handleWidth, bool createSlider = true);
  ThresholdSliderGroup(Frame* frame, Window* parent, String name, const String& keyPath, bool handleOnLeft,
                       bool ticksOnBothSides, checked_value<int> handleWidth, bool createSlider = true);
  ~ThresholdSliderGroup() override;

  ThresholdSlider* getThresholdSlider() const;
  bool isHandleOnLeft() const { return m_bHandleOnLeft; }
  bool hasTicksOnBothSides() const { return m_bTicksOnBothSides; }
  bool areTicksVisible() const { return m_bTicksVisible; }

  // Tick spacing for a range: 10 over a span above 65, 5 above 25, else 2;
  // the first tick is the range's minimum rounded down to a step.
  static float tickStep(value_range<float> range);
  static float firstTick(value_range<float> range);

  void draw(DrawContext& dc) override;
  // Only Shift-presses are the group's.
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;

  // Re-emits every press the threshold slider handled.
  Signal<> sliderPressed;

 protected:
  void init(bool handleOnLeft, bool ticksOnBothSides, checked_value<int> handleWidth, bool createSlider);
  // Wires a slider made by init or by a subclass.
  void adoptSlider(ThresholdSlider* slider);
  void drawTicks(DrawContext& dc, bool farSide);

  bool m_bTicksOnBothSides = false;
  bool m_bHandleOnLeft = true;
  bool m_bTicksVisible = true;
};

}  // namespace UI
