#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "ui/core/ParamView.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/controls/PulseOverlayTimer.h"

namespace UI {

class MultiText;

// A check box bound to a boolean parameter: a square, filled while the
// parameter is true, with a label window beside it (a sibling, made and
// placed by the check box). A click on the box or the label toggles the
// parameter as one gesture and names the undo step; Option-click resets it
// to its default. While checked the label can take a pulse colour that
// blinks with a shared pulse timer.
class CheckBox : public Button, public ParamView<bool>, public PulseOverlayTimerClient {
 public:
  // A null parameter gives the check box a value of its own.
  CheckBox(Frame* frame, Window* parent, String name, const String& label, Controller::BoolParam* param,
           bool noResetOnOptionClick = false);
  CheckBox(Frame* frame, Window* parent, String name, const String& label, const String& keyPath,
           bool noResetOnOptionClick = false);
  ~CheckBox() override;

  bool isChecked();
  // Sets the parameter as one gesture and emits toggled; nothing when equal.
  void setChecked(bool checked);
  String getLabel() const;
  void setLabel(const String& label);
  MultiText* getLabelWindow() const { return m_pLabel; }
  void setLabelCentered(bool centered);
  void setLabelOffsetX(int x);
  void setLabelOffsetY(int y);
  int getLabelOffsetX() const { return m_nLabelOffsetX; }
  int getLabelOffsetY() const { return m_nLabelOffsetY; }
  void setLabelGap(int gap);
  void setPulseColor(const checked_value<unsigned int>& color);
  void setPulseTimer(PulseOverlayTimer* timer);
  bool isPulseRegistered() const { return m_bPulseRegistered; }
  // The click action: inverts the parameter, then names the step.
  void toggle();
  // The Option-click action.
  void resetToDefault();

  // ---- Check box operations, in slot order -------------------------------------
  void onPulseStep(unsigned phase, unsigned char level) override;
  void onPulseTimerGone() override;
  virtual void onLabelChanged();
  virtual void onUserToggled();
  virtual void onLabelColorUpdated();
  virtual void fitToLabel();
  virtual void refreshLabelColor();

  // ---- Window, button and parameter operations -------------------------------------
  void draw(DrawContext& dc) override;
  Rect getFocusRect() override;
  String getTypeName() override;
  bool isAccessibilityIgnored() override;
  void onShow() override;
  void onHide() override;
  void onEnabledChanged(bool enabled) override;
  void layoutChildren() override;
  void onColorChanged() override;
  void onAlphaChanged(unsigned char ownAlpha) override;
  void onScaleFactorChanged() override;
  void onParamChanged(bool value) override;

  Signal<> toggled;
  Signal<> userToggled;

  bool autoLabelColor = true;

 private:
  void init(const String& label, bool noResetOnOptionClick);
  void onLabelAction();
  void updateLabelColor();
  void updatePulseRegistration();

  MultiText* m_pLabel = nullptr;
  bool m_bLabelCentered = false;
  checked_value<unsigned int> m_pulseColor;
  checked_value<unsigned int> m_labelColorOverride;
  bool m_bPulseOn = false;
  bool m_bPulseRegistered = false;
  int m_nLabelOffsetX = 0;
  int m_nLabelOffsetY = 0;
  int m_nLabelGap = 4;
};

}  // namespace UI
