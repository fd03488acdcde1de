#pragma once

#include "TsBase/Util/Signal.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace UI {

class TavroSlider;

// The product's slider group in its least form: a product slider named
// after the group with "Slider" appended, a label (a second line goes to a
// second label) and a units label beside the group in its parent, placed
// around it, in the palette's slider label colour. Later work adds its
// fonts, fill from the centre, wheel options and its own context menu.
class TavroSliderGroup : public SliderGroup {
 public:
  TavroSliderGroup(Frame* frame, Window* parent, String name, const String& label, Orientation orientation,
                   Controller::FloatParam* param);
  TavroSliderGroup(Frame* frame, Window* parent, String name, const String& label, Orientation orientation,
                   const String& keyPath);
  ~TavroSliderGroup() override;

  TavroSlider* getTavroSlider() const;
  int getLabelWidth() const;

  String getLabelText() override;
  String getAccessibilityText() override;
  void layoutChildren() override;
  void onColorChanged() override;
  void onPaletteChanged() override;

  Signal<> labelPressed;

 private:
  void init(const String& label, Orientation orientation);
  Text* makeText(const char* suffix);
  void updateLabelText();
};

}  // namespace UI
