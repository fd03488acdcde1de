#pragma once

#include "TsBase/Util/String.h"
#include "ui/widgets/controls/PixmapButton.h"

namespace Controller {
class BoolParam;
}

namespace UI {

// The styled on/off button. Without images it is a flat rectangle with an
// outline, an optional indicator bar at the left and a caption of one or
// more lines, in on or off palette colours by the parameter's value; while
// on and pulsing it blends between an inverted and the normal look. With
// images it shows the image of its state. Its press behaviour and its
// disabled look are style properties.
class SaffronProperOnOffButton : public OnOffButton {
 public:
  SaffronProperOnOffButton(Frame* frame, Window* parent, String name, Controller::BoolParam* param);
  SaffronProperOnOffButton(Frame* frame, Window* parent, String name, const String& keyPath);
  SaffronProperOnOffButton(Frame* frame, Window* parent, String name, String caption, Controller::BoolParam* param);
  SaffronProperOnOffButton(Frame* frame, Window* parent, String name, String caption, const String& keyPath);
  ~SaffronProperOnOffButton() override;

  // ---- Window and button operations ------------------------------------------------
  void draw(DrawContext& dc) override;
  // The caption; empty when there is none.
  String getAccessibilityText() override;
  void onEnabledChanged(bool enabled) override;
  void onPaletteChanged() override;
  unsigned char getDisabledAlpha() override;

  // ---- On/off button operations -------------------------------------------------------
  void setCaption(const String& caption) override;
  // The text colours; they then survive palette refreshes.
  void setCaptionColors(unsigned on, unsigned off) override;
  void setDrawBorder(bool draw) override;
  void setDrawFill(bool draw) override;
  void setDrawCircle(bool draw) override;

  void setTextColors(unsigned on, unsigned off) { setCaptionColors(on, off); }
  void setDrawOutline(bool draw) { setDrawBorder(draw); }
  // Until the next palette change; the caller repaints.
  void setFillColors(unsigned on, unsigned off) {
    m_onFill = on;
    m_offFill = off;
  }
  void setOutlineColors(unsigned on, unsigned off) {
    m_onOutline = on;
    m_offOutline = off;
  }

  unsigned getOnOutlineColor() const { return m_onOutline; }
  unsigned getOffOutlineColor() const { return m_offOutline; }
  unsigned getOnFillColor() const { return m_onFill; }
  unsigned getOffFillColor() const { return m_offFill; }
  unsigned getOnTextColor() const { return m_onText; }
  unsigned getOffTextColor() const { return m_offText; }
  bool isShowingOffBitsWhenDisabled() const { return m_bShowOffBitsWhenDisabled; }

 private:
  void init(const String& caption);

  unsigned m_onOutline = 0;
  unsigned m_offOutline = 0;
  unsigned m_onFill = 0;
  unsigned m_offFill = 0;
  unsigned m_onText = 0;
  unsigned m_offText = 0;
  unsigned char m_disabledAlpha = 90;
  bool m_bDrawOutline = true;
  bool m_bDrawFill = true;
  bool m_bDrawCircle = false;
  bool m_bCustomTextColors = false;
  bool m_bShowOffBitsWhenDisabled = false;
};

}  // namespace UI
