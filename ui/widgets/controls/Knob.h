#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "controller/GrabbedParamHandle.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/core/ParamView.h"
#include "ui/core/Window.h"

namespace UI {

class Text;

// A rotary control bound to a float parameter: a disc with an outline and a
// pointer dot, a readout, a unit and a caption label. Between the value and
// the pointer's angle lies an integer position scale through the slider
// scale laws. Drags, the wheel, keys, an inline editor, the value
// clipboard, Option-click reset and Shift-click swap change the value, each
// as one gesture with one undo description. A drag or key gesture also ends
// when the knob loses the capture or the focus, or is hidden, disabled or
// destroyed.
class Knob : public Window, public ParamView<float> {
 public:
  // The clipboard type: the four characters 'TsAK'.
  static constexpr unsigned kClipboardCode = 0x5473414Bu;

  Knob(Frame* frame, Window* parent, String name, const String& label, int decimals);
  Knob(Frame* frame, Window* parent, String name, const String& label, Controller::FloatParam* param, int decimals);
  Knob(Frame* frame, Window* parent, String name, const String& label, const String& keyPath, int decimals);
  ~Knob() override;

  int getPosition() const { return m_nPosition; }
  const value_range<int>& getPositionRange() const { return m_positions; }
  void setPositionRange(value_range<int> range);
  const value_range<float>& getAngleRange() const { return m_angles; }
  void setAngleRange(value_range<float> range);
  SliderScaleType getScaleType() const { return m_eScaleType; }
  void setScaleType(SliderScaleType type);
  void setValueRange(const checked_value<value_range<float>>& range);
  const checked_value<value_range<float>>& getValueRange() const { return m_valueRange; }
  void setReadoutText(const String& text);
  void setUnitText(const String& text);
  void setUnitVisible(bool visible);
  void setLabelVisible(bool visible);
  void setReadoutVisible(bool visible);
  float positionToAngle(int position) const;
  int angleToPosition(float angle) const;
  // The position of a value and that position's angle.
  std::pair<int, float> valueToPosition(float value);
  void changePositionBy(float delta);
  void setPositionFrom(int base, float delta);
  void placeLabel();
  int knobRadius() const;
  unsigned pointerDotSize() const;
  Rect readoutEditRect() const;
  float getRememberedValue() const { return m_fRemembered; }
  Text* getReadout() const { return m_pReadout; }
  Text* getLabel() const { return m_pLabel; }
  Text* getUnit() const { return m_pUnit; }
  bool isKeyGestureActive() const { return m_bKeyGesture; }

  // Settings without an operation of their own.
  checked_value<float> resetValue;
  checked_value<float> keyStep;
  float wheelMultiplier = 1.0f;
  float modifierFactor = 10.0f;
  bool showPlusSign = false;
  checked_value<int> readoutGap;
  unsigned pointerColor = 0xffffffffu;
  unsigned outlineColor = 0xffffffffu;
  unsigned fillColor = 0xff212121u;
  unsigned editWidth = 50;
  float centrePercent = 50.0f;

  // ---- Window operations ---------------------------------------------------------------
  void draw(DrawContext& dc) override;
  bool usesArrowKeys() override;
  String getTypeName() override;
  bool isAccessibilityIgnored() override;
  void onEnabledChanged(bool enabled) override;
  void onHide() override;
  void onFocusLost() override;
  void layoutChildren() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  bool onMouseRightRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;
  bool onKeyDown(unsigned key, unsigned modifiers, bool isRepeat) override;
  bool onKeyUp(unsigned key, unsigned modifiers) override;

  // ---- Knob operations, in slot order -------------------------------------------------------
  virtual void setLabelText(const String& text);
  virtual void setPositionIfChanged(int position);
  virtual void onParamValueChanged(float value);
  virtual void setPosition(int position);
  virtual void setValue(float value);
  virtual float filterValue(float value);
  virtual void updateReadout();
  virtual void editInline();
  // 0 copy, 1 paste, 2 edit.
  virtual void onContextMenuCommand(int command);
  virtual String clipboardText(float value);
  virtual checked_value<float> parseText(const String& text);
  virtual void commitUndo();
  virtual bool isDragging();

  void onParamChanged(float value) override;

  Signal<int> positionChanged;
  Signal<int> userPositionChanged;
  Signal<> resetRequested;
  Signal<> rightClicked;
  Signal<> pressed;
  Signal<> released;

 private:
  void init(const String& label, int decimals);
  Text* makeText(const char* suffix);
  value_range<float> valueRange();
  int roundAndClamp(float position) const;
  float positionValue(int position);
  void writeAsOneGesture(float value);
  void resetToDefault();
  void shiftSwap();
  // Ends an open drag: capture, gesture, signal, undo description.
  void endDrag();
  void endKeyGesture();

  int m_nPosition = 1;
  value_range<int> m_positions{1, 20000};
  value_range<float> m_angles{3.9269910f, -0.78539819f};
  float m_fRemembered = 0.0f;
  checked_value<value_range<float>> m_valueRange;
  String m_readoutOverride;
  SliderScaleType m_eScaleType = ScaleLinear;
  checked_value<Point> m_dragPoint;
  // The drag's own gesture; a key gesture holds the view's grab.
  std::shared_ptr<Controller::GrabbedParamHandle<float>> m_dragGrab;
  checked_value<int> m_dragPosition;
  int m_nPressPosition = 0;
  int m_nKeyStartPosition = 0;
  bool m_bKeyGesture = false;
  int m_nDecimals = 0;
  unsigned m_uClipboardType = kClipboardCode;
  String m_unitText;
  String m_labelText;
  Text* m_pReadout = nullptr;
  Text* m_pLabel = nullptr;
  Text* m_pUnit = nullptr;
  bool m_bReady = false;
};

}  // namespace UI
