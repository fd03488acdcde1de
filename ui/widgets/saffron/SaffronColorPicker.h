#pragma once

#include <cstdint>
#include <memory>

#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

class Box;
class ButtonGroup;
class DIBits;
class Edit;
class RadioButton;
class SimplePushButton;

// RGB channels (0 to 255) to HSL: hue in degrees [0, 360), saturation and
// lightness in [0, 1]; greys have hue and saturation 0.
void rgbToHsl(unsigned r, unsigned g, unsigned b, double& h, double& s, double& l);
// HSL (hue in degrees, any turn) to an opaque 0xAARRGGBB colour, each
// channel rounded and clamped to 0 to 255.
uint32_t hslToRgb(double h, double s, double l);

// The product look's colour picker: the colour kept as hue, saturation and
// lightness; a strip for the channel of the mode, a field for the other two,
// a swatch, a hexadecimal field, three mode buttons, Accept and Cancel.
// Colours set from code emit nothing; every change the user makes emits
// colorChanged with an opaque colour.
class SaffronColorPicker : public Window {
 public:
  enum Mode { HueMode = 0, SaturationMode = 1, LightnessMode = 2 };

  SaffronColorPicker(Frame* frame, Window* parent, String name);
  ~SaffronColorPicker() override;

  // 0xAARRGGBB; the alpha is not kept.
  void setColor(unsigned color);
  unsigned getColor() const;
  // Hue (degrees), saturation, lightness.
  const double* getHsl() const { return m_hsl; }

  void setMode(int mode);
  int getMode() const { return m_nMode; }
  // Lightness mode with the strip set to one half and hidden, the mode
  // buttons and the colour field hidden: the user picks hue and saturation.
  void setCompact();

  // Accept clears the reject flag, Cancel sets it; each then emits.
  void onAccept();
  void onReject();
  bool isRejected() const { return m_bRejected; }

  // A pick of the user on the strip (0 to 1, bottom to top) or the field
  // (0 to 1 from the left and from the bottom).
  void pickStrip(double value);
  void pickField(double x, double y);

  // The field's colour at a pixel (row 0 at the top) for the present mode.
  uint32_t fieldColor(int column, int row) const;

  Window* getGradient1D() const;
  Window* getGradient2D() const;
  Box* getColorBox() const { return m_pColorBox; }
  Edit* getColorEdit() const { return m_pColorEdit; }
  SimplePushButton* getAcceptButton() const { return m_pAcceptButton; }
  SimplePushButton* getRejectButton() const { return m_pRejectButton; }
  ButtonGroup* getModeGroup() const { return m_pModeGroup; }
  RadioButton* getModeButton(int mode) const { return m_modeButtons[mode]; }

  void layoutChildren() override;

  Signal<unsigned int> colorChanged;
  Signal<> accepted;
  Signal<> rejected;

 private:
  class Strip;
  class Field;

  // The strip's channel is the mode's; the field's x and y are the others.
  void fieldChannels(int& x, int& y) const;
  // Channel values scaled to [0, 1] (hue / 360).
  double unit(int channel) const;
  void setUnit(int channel, double value);
  void onEditCommitted();
  void userChanged();
  void refresh();

  Strip* m_pStrip = nullptr;
  Field* m_pField = nullptr;
  Box* m_pColorBox = nullptr;
  Edit* m_pColorEdit = nullptr;
  SimplePushButton* m_pAcceptButton = nullptr;
  SimplePushButton* m_pRejectButton = nullptr;
  ButtonGroup* m_pModeGroup = nullptr;
  RadioButton* m_modeButtons[3] = {nullptr, nullptr, nullptr};
  int m_nMode = HueMode;
  double m_hsl[3] = {0.0, 0.0, 0.0};
  bool m_bRejected = false;
};

}  // namespace UI
