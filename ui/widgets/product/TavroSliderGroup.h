#pragma once

#include "TsBase/Util/Signal.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace UI {

class SaffronProperMenu;
class TavroSlider;

// The product's slider group: a product slider named after the group with
// "Slider" appended, a label (a second line goes to a second label) and a
// units label beside the group in its parent, fill from the centre, fonts,
// wheel refusal and step, a readout override text, and its own right-click
// menu with Copy, Paste and Edit. The menu lives and dies with the group.
class TavroSliderGroup : public SliderGroup {
 public:
  TavroSliderGroup(Frame* frame, Window* parent, String name, const String& label, Orientation orientation,
                   Controller::FloatParam* param);
  TavroSliderGroup(Frame* frame, Window* parent, String name, const String& label, Orientation orientation,
                   const String& keyPath);
  ~TavroSliderGroup() override;

  TavroSlider* getTavroSlider() const;
  int getLabelWidth() const;
  SaffronProperMenu* getContextMenu() const { return m_pContextMenu; }
  // Shown in the readout instead of the value while non-empty.
  void setReadoutOverrideText(const String& text);
  const String& getReadoutOverrideText() const { return m_readoutOverrideText; }
  bool refusesMouseWheels() const { return m_bRefuseMouseWheels; }

  String getLabelText() override;
  String getAccessibilityText() override;
  void layoutChildren() override;
  void onColorChanged() override;
  void onPaletteChanged() override;
  void onEnabledChanged(bool enabled) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;
  void updateTextVisibility() override;
  void updateReadoutText() override;

  Signal<> labelPressed;

 private:
  void init(const String& label, Orientation orientation);
  Text* makeText(const char* suffix);
  void updateLabelText();
  void applyFillFromCenter();
  void placeUnitsAfterReadout();
  unsigned int labelColor() const;

  SaffronProperMenu* m_pContextMenu = nullptr;
  bool m_bRefuseMouseWheels = false;
  bool m_bIgnoreDecimalDigitsOnMinMax = false;
  String m_readoutOverrideText;
  int m_nSecondLabelXOffset = 0;
  int m_nSecondLabelYOffset = 0;
  bool m_bReady = false;
};

}  // namespace UI
