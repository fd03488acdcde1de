#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace UI {

// The plain concrete slider group: makes the caption label (with a second
// line label when "Label" holds a line break), the unit label and the
// slider, places them around the slider, and shows "-Inf" at the minimum of
// a parameter whose minimum stands for minus infinity.
class SimpleSliderGroup : public SliderGroup {
 public:
  // withoutSlider: the group has no slider and its layout does nothing.
  SimpleSliderGroup(Frame* frame, Window* parent, String name, const String& label, Orientation orientation,
                    Controller::FloatParam* param, bool withoutSlider = false);
  SimpleSliderGroup(Frame* frame, Window* parent, String name, const String& label, Orientation orientation,
                    const String& keyPath, bool withoutSlider = false);
  ~SimpleSliderGroup() override;

  // Through the "Label" property.
  void setLabel(const String& label);
  int getLabelWidth() const;
  // Used while its maximum is not below its minimum; else the parameter's range.
  void setValueRange(value_range<float> range) { m_valueRange = range; }
  // Shown in the readout in place of the value while not empty.
  void setReadoutOverride(const String& text);
  // Sets the value as if it had been typed: same parsing, limits and undo step.
  void setValueByText(float value);

  String getAccessibilityText() override;
  void layoutChildren() override;
  void onColorChanged() override;
  void onPaletteChanged() override;
  void onParamBound() override;
  String getLabelText() override;
  float positionToValue(unsigned int position) override;
  unsigned int valueToPosition(float value) override;
  void updateReadoutText() override;
  value_range<float> getValueRange() override;
  virtual void updateMinusInfinityLowEnd();

  // Every press on the label.
  Signal<> labelClicked;

 private:
  void init(const String& label, Orientation orientation, bool withoutSlider);
  Text* makeText(const String& suffix);
  void updateLabel();

  value_range<float> m_valueRange{1.0f, 0.0f};
  String m_readoutOverride;
};

}  // namespace UI
