#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/widgets/sliders/Slider.h"

namespace UI {

class DIBits;
class Text;

// The plain skin's stand-alone slider: horizontal, keeps its own float
// value between a minimum and a maximum (linear), drawn from the embedded
// images, with a label to its left and a value readout to its right. It is
// bound to no parameter and reports user changes on valueChanged.
class SimpleSlider : public Slider {
 public:
  // centred: the range runs from -1 (not 0) to 1 and the centre images are
  // used. imageLook: background and overlay images, else track and thumb.
  SimpleSlider(Frame* frame, Window* parent, bool centred, String name, const String& label, bool imageLook);
  ~SimpleSlider() override;

  float getValue() const { return m_fValue; }
  // Stored as given (not clamped); no signal.
  void setValue(float value);
  float getMinimum() const { return m_fMinimum; }
  float getMaximum() const { return m_fMaximum; }
  // Clamps the value into the range; no signal, the readout is kept.
  void setRange(value_range<float> range);
  void refreshPosition();
  void setDefaultValue(checked_value<float> value) { m_defaultValue = value; }

  String getReadoutText() const;
  // Sets the text and stops the readout following the value for good.
  void setReadoutText(const String& text);
  void setUnit(const String& unit);
  void setDecimalPlaces(checked_value<int> places);
  void setDisplayScale(float scale);
  void setShowPlusSign(bool show);
  Text* getLabelWindow() const { return m_pLabel; }
  Text* getReadoutWindow() const { return m_pValueReadout; }
  bool isCentred() const { return m_bCentred; }
  bool hasImageLook() const { return m_bImageLook; }

  // The linear mappings between positions 0..N and values.
  float positionToValue(unsigned int position) const;
  unsigned int valueToPosition(float value) const;

  void draw(DrawContext& dc) override;
  void onEnabledChanged(bool enabled) override;
  void layoutChildren() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  Rect getTrackRect() override;
  Rect getReadoutRectHorizontal() override;
  Rect getReadoutRectVertical() override;

  Signal<float> valueChanged;

 private:
  void onUserPosition(unsigned int position);
  void onTextEntered(const String& text);
  void applyValue(float value);
  void updateReadout();
  void drawImageLook(DrawContext& dc);
  void drawTrackLook(DrawContext& dc);

  const bool m_bCentred;
  const bool m_bImageLook;
  float m_fMinimum;
  float m_fMaximum = 1.0f;
  float m_fValue = 0.0f;
  checked_value<float> m_defaultValue;
  std::shared_ptr<DIBits> m_background, m_overlay;
  std::shared_ptr<DIBits> m_trackStart, m_trackEnd, m_trackFill;
  std::shared_ptr<DIBits> m_thumbStart, m_thumbEnd, m_thumbFill;
  Text* m_pLabel = nullptr;
  Text* m_pValueReadout = nullptr;
  bool m_bAutoReadout = true;
  String m_unit;
  checked_value<int> m_decimalPlaces;
  float m_fDisplayScale = 1.0f;
  bool m_bShowPlusSign = false;
};

}  // namespace UI
