#pragma once

#include <memory>

#include "TsBase/Util/String.h"
#include "ui/graphics/TintedImageCopy.h"
#include "ui/widgets/controls/PixmapButton.h"

namespace Controller {
class BoolParam;
}

namespace UI {

class DIBits;

namespace ONOFF_BUTTON {
// The built-in picture: none, the power sign or the solo sign.
enum ButtonOption : unsigned int { BUTTON_OPTION_NONE = 0, BUTTON_OPTION_POWER = 1, BUTTON_OPTION_SOLO = 2 };
}  // namespace ONOFF_BUTTON

// The product on/off button: its lit or unlit image, optionally tinted with
// the state's colour, or without images a rounded rectangle in that colour
// with its caption on it.
// Lit is the parameter's value, swapped by "Inverted".
class TavroOnOffButton : public OnOffButton {
 public:
  TavroOnOffButton(Frame* frame, Window* parent, String name, Controller::BoolParam* param,
                   ONOFF_BUTTON::ButtonOption option, bool drawColorOverlay);
  TavroOnOffButton(Frame* frame, Window* parent, String name, const String& keyPath,
                   ONOFF_BUTTON::ButtonOption option, bool drawColorOverlay);
  ~TavroOnOffButton() override;

  // An option above 2 is ignored; 1 and 2 load their sign into both states
  // and size the button 2 pixels larger than it.
  void setButtonOption(ONOFF_BUTTON::ButtonOption option);
  // The image becomes the unlit or the lit one and sets the size; an empty
  // path or a missing image restores the option's images.
  void setBitmapFromPath(const String& path, bool unlit);
  // Stored without repainting.
  void setOverlayColors(unsigned on, unsigned off);
  // Sets the value behind "Draw Color Overlay" (not the property): false
  // draws the state images as they are. Repaints on a change.
  void setDrawColorOverlay(bool draw);

  ONOFF_BUTTON::ButtonOption getButtonOption() const { return m_option; }
  bool drawsColorOverlay() const { return m_drawColorOverlay; }
  bool isInverted() const { return m_inverted; }
  bool isLit() { return isOn() != m_inverted; }
  unsigned getOnColor() const { return m_onColor; }
  unsigned getOffColor() const { return m_offColor; }
  const std::shared_ptr<DIBits>& getOnImage() const { return m_onImage; }
  const std::shared_ptr<DIBits>& getOffImage() const { return m_offImage; }

  void draw(DrawContext& dc) override;
  // With "Kept Lit When Clicked" a click on the lit button changes nothing.
  void onClicked() override;

 private:
  void init(ONOFF_BUTTON::ButtonOption option, bool drawColorOverlay);
  unsigned m_onColor = 0;
  unsigned m_offColor = 0;
  std::shared_ptr<DIBits> m_onImage;
  std::shared_ptr<DIBits> m_offImage;
  ONOFF_BUTTON::ButtonOption m_option = ONOFF_BUTTON::BUTTON_OPTION_NONE;
  bool m_inverted = false;
  bool m_drawColorOverlay = false;
  // Tinted copies of the lit and unlit images: the cached images are shared
  // with every other user of their names.
  TintedImageCopy m_tinted[2];
};

}  // namespace UI
