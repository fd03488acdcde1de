#pragma once

#include <memory>

#include "TsBase/Util/String.h"
#include "ui/widgets/controls/PushButton.h"

namespace UI {

class DIBits;

// The built-in icon of a product push button.
enum ButtonOption : unsigned int {
  ButtonOptionNone = 0,
  ButtonOptionCheck = 1,  // "UI/png/checkbutton.png"
  ButtonOptionCross = 2,  // "UI/png/xbutton.png"
  ButtonOptionReset = 3,  // "UI/png/Dialog/reset_button.png"
  ButtonOptionHelp = 4,   // "UI/png/Dialog/help_button.png"
};

// The product's push button: a rounded field, or the image of its state,
// with a centred caption whose colour follows the mouse press. An icon
// option or the "Bits" image properties size the button to their image.
class TavroPushButton : public PushButton {
 public:
  // An option above 4 is taken as 0.
  TavroPushButton(Frame* frame, Window* parent, String name, String caption, ButtonOption option);
  ~TavroPushButton() override;

  // An empty caption, option 0.
  static TavroPushButton* create(Frame* frame, Window* parent, String name);

  // Above 4 changes nothing. 1 to 4 load the icon for both states and fix
  // the size to it; 0 keeps the images.
  void setButtonOption(ButtonOption option);
  // A loadable name becomes the image of that state and fixes the size;
  // otherwise the option's images are restored.
  void setImage(const String& name, bool pressed);
  // Enables or disables, then shows the "Bits Normal" or, unfaded, the
  // "Bits Disabled" image when that property names one.
  void setEnabled(bool enabled);

  ButtonOption getButtonOption() const { return m_option; }
  const std::shared_ptr<DIBits>& getNormalImage() const { return m_normalImage; }
  const std::shared_ptr<DIBits>& getPressedImage() const { return m_pressedImage; }
  unsigned getNormalFill() const { return m_normalFill; }
  unsigned getPressedFill() const { return m_pressedFill; }
  unsigned getNormalCaptionColor() const { return m_normalCaption; }
  unsigned getPressedCaptionColor() const { return m_pressedCaption; }

  // ---- Window, button and push button operations ---------------------------------
  void draw(DrawContext& dc) override;
  unsigned char getDisabledAlpha() override;
  void drawCaption(DrawContext& dc) override;
  String getUndoValueText() override;

 private:
  String imageProperty(const char* name) const;

  std::shared_ptr<DIBits> m_normalImage;
  std::shared_ptr<DIBits> m_pressedImage;
  unsigned m_pressedFill = 0;
  unsigned m_normalFill = 0;
  unsigned m_pressedCaption = 0;
  unsigned m_normalCaption = 0;
  ButtonOption m_option = ButtonOptionNone;
  unsigned char m_disabledAlpha = 135;
};

}  // namespace UI
