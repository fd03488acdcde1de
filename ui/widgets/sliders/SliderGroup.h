#pragma once

#include <boost/function.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/core/Orientation.h"
#include "ui/core/ParamView.h"
#include "ui/core/Window.h"
#include "ui/graphics/Font.h"

namespace UI {

class Slider;
class Text;

// What factories and framework code hold of a slider group: a window bound
// to one float parameter.
class SliderGroupBase : public Window, public ParamView<float> {
 public:
  // Unbound, with an empty "Controller Key Path" for a layout to fill.
  SliderGroupBase(Frame* frame, Window* parent, String name);
  // Bound to the parameter (its own stand-alone one when null).
  SliderGroupBase(Frame* frame, Window* parent, String name, Controller::FloatParam* param);
  // Bound by key path.
  SliderGroupBase(Frame* frame, Window* parent, String name, const String& keyPath);
  ~SliderGroupBase() override;

  virtual String getLabelText() = 0;
  virtual Slider* getSlider();
  // Writes the parameter by the gesture rule: a plain set inside an open
  // gesture, otherwise one complete gesture. No comparison, no signal.
  virtual void setParamValue(float value);

  String getTypeName() override;
  String getAccessibilityText() override;
  bool isAccessibilityIgnored() override;
};

// A slider with caption, second and unit labels, bound to a float
// parameter: maps slider positions to values by the scale type (or custom
// mapping functions), writes the parameter as one gesture per drag, wheel
// notch, key gesture, reset, swap or typed value, follows the parameter,
// formats the readout and sends an undo description after each user change.
// Abstract: a concrete group makes the labels and the slider, places them,
// answers the label text and draws.
class SliderGroup : public SliderGroupBase {
 public:
  SliderGroup(Frame* frame, Window* parent, String name, Orientation orientation, Controller::FloatParam* param);
  SliderGroup(Frame* frame, Window* parent, String name, Orientation orientation, const String& keyPath);
  ~SliderGroup() override;

  // ---- Own virtual operations, in slot order -------------------------------------
  virtual Text* getLabel();
  virtual float positionToValue(unsigned int position);
  virtual unsigned int valueToPosition(float value);
  virtual void setReadoutVisible(bool visible);
  virtual void rememberValue();
  virtual void onSliderPositionChanged(unsigned int position);
  virtual void onSliderFineStep(unsigned int position, int steps);
  virtual void onSliderJumped(unsigned int position);
  virtual void onSliderReleased();
  virtual void setValueFromText(const String& text);
  virtual void onContextMenuCommand(unsigned int command);
  virtual void updateTextVisibility();
  virtual void commitUndoStep();
  virtual void refresh();
  virtual void syncSliderToValue();
  virtual void updateReadoutText();
  virtual void updateMarker();
  virtual void onScaleTypeChanged();
  virtual void resetToDefault();
  virtual void beginGrab();
  virtual void endGrab();
  virtual void onKeyAdjust(bool up, checked_value<unsigned int> exponent);
  virtual void onKeyAdjustEnd();
  virtual void focusSlider();
  virtual value_range<float> getValueRange();
  virtual void connectSliderSignals();
  // Sets the value from code; the group's own drags, steps, resets and
  // typed values write through writeValue, so an override sees only these.
  virtual void setValue(float value);

  Slider* getSlider() override { return m_pSlider; }
  Text* getSecondLabel() const { return m_pSecondLabel; }
  Text* getUnitLabel() const { return m_pUnitLabel; }

  // ---- Plain operations ---------------------------------------------------------------
  void setDecimalPlaces(int places);
  int getDecimalPlaces() const { return m_nDecimalPlaces; }
  void setMaxDecimalPlaces(int places);
  void setMaxDigits(checked_value<int> digits);
  void setDecimalsDropDigits(checked_value<int> digits);
  void setLowEnd(checked_value<float> value, const String& text);
  void setHighEnd(checked_value<float> value, const String& text);
  void setMarkerValue(checked_value<float> value);
  // The value the slider fills from; its position follows the travel like
  // the marker's. Unset: the slider fills from its start.
  void setOrigin(checked_value<float> value);
  const checked_value<float>& getOrigin() const { return m_originValue; }
  void setMappingFunctions(boost::function<float(float)> toValue, boost::function<float(float)> toPosition);
  void setInverted(bool inverted);
  bool isInverted() const { return m_bInverted; }
  void setScaleType(SliderScaleType type);
  SliderScaleType getScaleType() const;
  void setInverseRatioPercent(float percent);
  float getInverseRatioPercent() const;
  void setLabelOffset(int x, int y);
  void setLabelYOffset(int y);
  void setUnitLabelOffset(int x, int y);
  void setReadoutXOffset(int offset);
  void setReadoutYOffset(int offset);
  void setUnitText(const String& text);
  void setLabelFont(DefaultFont font);
  void setTextColor(unsigned int color);
  unsigned int getTextColor() const { return m_uTextColor; }
  void setValueTextColor(unsigned int color);
  void setReadoutPlacement(int placement);
  int getReadoutPlacement() const;
  Orientation getOrientation() const;
  void applyOrientation(Orientation orientation);
  void adoptSliderFixedSize();
  float quantizeValue(float value) const;
  void setSliderSkinFlag(bool flag);
  float getRememberedValue() const { return m_fRememberedValue; }
  bool isKeyGestureActive() const { return m_bKeyGestureActive; }
  unsigned int getClipboardType() const { return m_uClipboardType; }
  const Size& getPreferredSize() const { return m_preferredSize; }

  // The readout text for a value, by the decimals, budgets, end texts and
  // scale type; unset when the readout keeps its text (over 25 decimals).
  checked_value<String> formatValue(float value);
  // The text the parameter's value reads as in an undo description.
  String undoValueText();

  // ---- Window operations ----------------------------------------------------------------
  Window* getFocusProxy() override;
  String getTypeName() override;
  String getAccessibilityText() override;
  bool isAccessibilityIgnored() override;
  void onShow() override;
  void onHide() override;
  void onEnabledChanged(bool enabled) override;
  void onColorChanged() override;
  void onAlphaChanged(unsigned char ownAlpha) override;
  void onMetricChanged(unsigned index, int value) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;
  void onParamChanged(float value) override;
  virtual void onParamValueChanged();

  // ---- Signals ------------------------------------------------------------------------------
  Signal<> valueChanged;
  Signal<> focusGained;
  Signal<> focusLost;
  Signal<> editRequested;
  Signal<> interactionStarted;
  Signal<Window*> valueReset;

  // ---- Settings concrete groups write directly ------------------------------------------------
  bool automaticDecimals = false;
  bool showPlusSign = false;
  bool clipboardEnabled = true;
  bool editEnabled = true;
  checked_value<float> wheelMultiplier;
  checked_value<float> keyExponentOffset;
  bool wheelInPositions = false;
  bool roundToInteger = false;
  bool keepPosition = false;
  checked_value<double> quantum;

 protected:
  void init(Orientation orientation);
  // Writes a finite value (an infinite one as that end of the range) as one
  // gesture and signals valueChanged; nothing when the value is unchanged.
  void writeValue(float value);
  bool isRatioScale() const;
  unsigned int trackLength() const;
  // Ends an open key gesture and a drag of the slider (focus loss, hiding,
  // disabling, destruction).
  void endOpenGestures();

  // Where layoutSliderAndLabels puts the labels, in the parent around the group.
  enum class LabelPlacement {
    // Second label centred under the label; unit label right of the group
    // (horizontal) or centred under it (vertical); a vertical group's label is
    // centred over it.
    Centred,
    // Second label aligned on the label's left edge; unit label right of the
    // slider's readout; a vertical group's label starts at the group's centre,
    // half of it above the group.
    AfterReadout,
  };
  // Fits the slider to the group, places its readout and the labels, and
  // brings the slider and marker to the value. Nothing without a slider.
  void layoutSliderAndLabels(LabelPlacement placement);
  // Shows getLabelText(): up to its first line break in the label, the rest in
  // the second label (made by makeSecondLabel while there is none); without a
  // line break the second label goes. Then lays the children out.
  void showLabelText(const boost::function<Text*()>& makeSecondLabel);

  unsigned int m_uClipboardType;
  unsigned int m_uTextColor = 0;
  float m_fRememberedValue = 0.0f;
  bool m_bInverted = false;
  Point m_labelOffset{0, 0};
  Point m_unitLabelOffset{0, 0};
  checked_value<float> m_lowEndValue, m_highEndValue;
  String m_lowEndText, m_highEndText;
  int m_nDecimalPlaces = 1;
  int m_nMaxDecimalPlaces = 2;
  checked_value<int> m_maxDigits;
  checked_value<int> m_decimalsDropDigits;
  checked_value<float> m_markerValue;
  checked_value<float> m_originValue;
  Text* m_pLabel = nullptr;
  Text* m_pSecondLabel = nullptr;
  Text* m_pUnitLabel = nullptr;
  Slider* m_pSlider = nullptr;
  bool m_bKeyGestureActive = false;
  bool m_bDragGestureOpen = false;
  checked_value<unsigned int> m_inlineEditPrecision;
  boost::function<float(float)> m_toValue;
  boost::function<float(float)> m_toPosition;
  ScopedConnection m_positionConnection;
  std::vector<ScopedConnection> m_sliderConnections;
  Size m_preferredSize{50, 50};
};

}  // namespace UI
