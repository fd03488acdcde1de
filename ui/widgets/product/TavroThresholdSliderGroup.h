#pragma once

#include "ui/views/curves/ThresholdSliderGroup.h"

namespace UI {

class TavroThresholdSlider;

// The product's threshold slider group: a product threshold slider whose
// unit text, label and handle offset are set through the group's own style
// properties, with readouts of at most three integer characters.
class TavroThresholdSliderGroup : public ThresholdSliderGroup {
 public:
  TavroThresholdSliderGroup(Frame* frame, Window* parent, String name, Controller::FloatParam* param,
                            bool handleOnLeft, bool ticksOnBothSides, checked_value<int> handleWidth);
  TavroThresholdSliderGroup(Frame* frame, Window* parent, String name, const String& keyPath, bool handleOnLeft,
                            bool ticksOnBothSides, checked_value<int> handleWidth);
  ~TavroThresholdSliderGroup() override;

  TavroThresholdSlider* getTavroSlider() const;

 private:
  void init(bool handleOnLeft);
  template <typename T>
  void forward(const char* own, const char* toSlider, bool repaint);
};

}  // namespace UI
