#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace Controller {
class FloatParamMemory;
}

namespace UI {

class Box;
class ButtonGroup;
class ColorPickerGradient1D;
class ColorPickerGradient2D;
class ComboBox;
class Edit;
class MultiText;
class RadioButton;
class RGBASliderGroup;
class SimplePushButton;
class Text;

namespace Native {
class HostWindow;
}

// RGB (8-bit channels) to HSV in [0, 1]; greys get hue and black saturation 0.
void rgbToHsv(unsigned int r8, unsigned int g8, unsigned int b8, double& h, double& s, double& v);

// Edits one 0xAARRGGBB colour for the design tools: an HSV strip and field
// or four channel sliders, a swatch over a checkerboard, hexadecimal colour
// and alpha fields, three radio buttons that choose the strip's channel and
// show the HSV values, swatches, the choice between gradients and sliders,
// and Accept and Cancel. The four channel parameters hold the colour.
class ColorPicker : public Window {
 public:
  using Swatch = std::pair<unsigned int, unsigned int>;

  ColorPicker(Frame* frame, Window* parent, String name);
  ColorPicker(Frame* frame, Window* parent, String name, const std::vector<Swatch>& swatches);
  ~ColorPicker() override;

  // ---- Picker operations, in slot order ------------------------------------------
  virtual unsigned int getColor();
  virtual void setColor(unsigned int color);

  // Nothing for the current colour; commit also emits colorCommitted.
  void setColor(unsigned int color, bool commit);
  void setHsvMode(int mode);
  void selectHsvMode(int mode);
  int getHsvMode() const { return m_nHsvMode; }
  const double* getHsv() const { return m_hsv; }

  // The picker in its own utility window ("Choose Color"); the caller owns
  // the host window.
  static void createWindow(Canvas* canvas, const std::vector<Swatch>& swatches, Native::HostWindow*& host,
                           ColorPicker*& picker);

  void onChannelParamChanged(unsigned int channel);
  void onGradient1DChanged(double value, bool commit);
  void onGradient2DChanged(double x, double y, bool commit);
  void onEditChanged();
  void onHsvButtonSelected(unsigned int id);
  void onAccept();
  void onReject();
  void onSwatchSelected();
  void onControlModeChanged();

  void layoutChildren() override;

  ColorPickerGradient1D* getGradient1D() const { return m_pGradient1D; }
  ColorPickerGradient2D* getGradient2D() const { return m_pGradient2D; }
  RGBASliderGroup* getSliderGroup(int channel) const { return m_sliderGroups[channel]; }
  Box* getColorBox() const { return m_pColorBox; }
  Edit* getColorEdit() const { return m_pColorEdit; }
  Edit* getAlphaEdit() const { return m_pAlphaEdit; }
  Text* getAlphaLabel() const { return m_pAlphaLabel; }
  RadioButton* getHsvButton(int i) const { return m_hsvButtons[i]; }
  MultiText* getInaccurateHsvText() const { return m_pInaccurateHsvText; }
  ComboBox* getSwatchesComboBox() const { return m_pSwatchesComboBox; }
  ComboBox* getControlModeComboBox() const { return m_pControlModeComboBox; }
  SimplePushButton* getAcceptButton() const { return m_pAcceptButton; }
  SimplePushButton* getRejectButton() const { return m_pRejectButton; }
  Controller::FloatParamMemory* getChannelParam(int channel) const { return m_channelParams[channel].get(); }

  Signal<> accepted;
  Signal<> rejected;
  Signal<unsigned int> colorChanged;
  Signal<unsigned int> colorCommitted;

 private:
  void build();
  void setChannel(int channel, float value);
  void placeMarkers();
  void syncWidgets(bool fromHsv);
  void fieldChannels(int& x, int& y) const;

  ColorPickerGradient1D* m_pGradient1D = nullptr;
  ColorPickerGradient2D* m_pGradient2D = nullptr;
  RGBASliderGroup* m_sliderGroups[4] = {nullptr, nullptr, nullptr, nullptr};
  Box* m_pColorBox = nullptr;
  std::vector<Box*> m_checkerBoxes;
  Edit* m_pColorEdit = nullptr;
  Edit* m_pAlphaEdit = nullptr;
  Text* m_pAlphaLabel = nullptr;
  ButtonGroup* m_pHsvButtonGroup = nullptr;
  RadioButton* m_hsvButtons[3] = {nullptr, nullptr, nullptr};
  MultiText* m_pInaccurateHsvText = nullptr;
  ComboBox* m_pSwatchesComboBox = nullptr;
  ComboBox* m_pControlModeComboBox = nullptr;
  SimplePushButton* m_pAcceptButton = nullptr;
  SimplePushButton* m_pRejectButton = nullptr;
  int m_nHsvMode = 0;
  double m_hsv[3] = {0.0, 0.0, 0.0};
  std::shared_ptr<Controller::FloatParamMemory> m_channelParams[4];
  std::vector<unsigned int> m_swatches;
  bool m_bApplyingSwatch = false;
};

}  // namespace UI
