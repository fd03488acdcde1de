#pragma once

// The least form of the product on/off button: the framework's toggle with
// the product's constructors, its built-in picture choice, the "Draw Color
// Overlay" property and its two look colours kept. Its own look comes later.
#include "TsBase/Util/String.h"
#include "ui/widgets/controls/PixmapButton.h"

namespace Controller {
class BoolParam;
}

namespace UI {

namespace ONOFF_BUTTON {
// The built-in picture: none, the power sign or the solo sign.
enum ButtonOption : unsigned int { BUTTON_OPTION_NONE = 0, BUTTON_OPTION_POWER = 1, BUTTON_OPTION_SOLO = 2 };
}  // namespace ONOFF_BUTTON

class TavroOnOffButton : public OnOffButton {
 public:
  TavroOnOffButton(Frame* frame, Window* parent, String name, Controller::BoolParam* param,
                   ONOFF_BUTTON::ButtonOption option, bool drawColorOverlay);
  TavroOnOffButton(Frame* frame, Window* parent, String name, const String& keyPath,
                   ONOFF_BUTTON::ButtonOption option, bool drawColorOverlay);
  ~TavroOnOffButton() override;

  // An option above 2 is ignored.
  void init(ONOFF_BUTTON::ButtonOption option, bool drawColorOverlay);
  void setColors(unsigned on, unsigned off);

  ONOFF_BUTTON::ButtonOption getButtonOption() const { return m_option; }
  bool drawsColorOverlay() const;
  unsigned getOnColor() const { return m_onColor; }
  unsigned getOffColor() const { return m_offColor; }

 private:
  ONOFF_BUTTON::ButtonOption m_option = ONOFF_BUTTON::BUTTON_OPTION_NONE;
  unsigned m_onColor = 0;
  unsigned m_offColor = 0;
};

}  // namespace UI
