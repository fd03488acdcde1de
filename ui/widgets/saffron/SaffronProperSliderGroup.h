#pragma once

#include "TsBase/Util/Signal.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace UI {

class SaffronLabel;
class SaffronProperSlider;

// The styled look's slider group: a styled slider with a caption label (a
// second line goes to a second label under it), a unit label and the
// slider's readout, all placed in the group's parent around the group. The
// labels take the palette's label colour, or the group's colour while the
// palette asks for it; "-Inf" stands at the low end of a parameter whose
// minimum means minus infinity; values set from code go the typed path.
class SaffronProperSliderGroup : public SliderGroup {
 public:
  // withoutSlider: a subclass supplies the slider; until then layout does nothing.
  SaffronProperSliderGroup(Frame* frame, Window* parent, String name, const String& label, Orientation orientation,
                           Controller::FloatParam* param, bool withoutSlider = false);
  SaffronProperSliderGroup(Frame* frame, Window* parent, String name, const String& label, Orientation orientation,
                           const String& keyPath, bool withoutSlider = false);
  ~SaffronProperSliderGroup() override;

  // Through the "Label" property.
  void setLabel(const String& label);
  bool isAutoLabelColor() const { return m_bAutoLabelColor; }
  unsigned int getLabelColor() const { return m_uLabelColor; }

  String getAccessibilityText() override;
  void layoutChildren() override;
  void onColorChanged() override;
  void onPaletteChanged() override;
  void onParamBound() override;
  String getLabelText() override;
  // Formats the value with six decimals and reads it back as typed text.
  void setValue(float value) override;
  void connectSliderSignals() override;
  // The low end stop: the range's minimum shown as "-Inf" for a parameter
  // whose minimum stands for minus infinity, else none.
  virtual void updateSpecialValueText();

  Signal<> sliderReadoutPressed;
  Signal<> labelPressed;

 protected:
  void init(const String& label, bool withoutSlider);
  SaffronLabel* makeText(const char* suffix);
  void updateLabelText();
  void applyLabelColor(Text* text, unsigned int color);

  unsigned int m_uLabelColor = 0;
  bool m_bAutoLabelColor = false;
};

}  // namespace UI
