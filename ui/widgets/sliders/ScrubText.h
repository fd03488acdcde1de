#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/ParamView.h"
#include "ui/core/Window.h"

namespace UI {

class DIBits;

// A numeric readout of a float parameter that the user drags (right and up
// raise it), wheels, steps with the arrow and page keys, types into, copies
// and pastes, resets with Option-click and swaps with Shift-click. Its
// decimals and drag sensitivity follow the parameter's range; drag, wheel
// and keys can move the value on a logarithmic scale.
class ScrubText : public Window, public ParamView<float> {
 public:
  ScrubText(Frame* frame, Window* parent, String name, Controller::FloatParam* param);
  ScrubText(Frame* frame, Window* parent, String name, const String& keyPath);
  ~ScrubText() override;

  // ---- Own virtual operations, in slot order -----------------------------------
  virtual void updateReadout();
  virtual void editInline();
  virtual float combineDragDelta(float dx, float dy);
  virtual bool changeValueBy(float delta);
  virtual void applyEditedText(const String& text);
  virtual void resetToDefault();
  virtual void configureFromRange();
  virtual void onParamValueChanged();

  // ---- Plain operations ----------------------------------------------------------
  void setLogScale(bool on, value_range<float> span);
  void setLogDrag(bool on, value_range<float> span);
  void setMagnitudeDecimals(bool on);
  void setDecimals(int decimals);
  int getDecimals() const { return m_nBaseDecimals; }
  void setMaxDecimals(int decimals);
  void setMinDisplayedDigits(int digits);
  void setWheelDeltaMultiplier(float multiplier);
  void setPreRendered(bool preRendered);
  bool hasPreRenderedImage() const { return m_pPreRendered != nullptr; }
  // Writes by the gesture rule and signals the user's change.
  void setValue(float value);
  void setPointingHandCursor();
  void commitUndo();
  void onMenuCommand(unsigned int command);
  const String& getDisplayText() const { return m_displayText; }
  float getDragSensitivity() const { return m_fDragSensitivity; }
  const checked_value<float>& getRememberedValue() const { return m_rememberedValue; }
  bool isKeyGestureActive() const { return m_bKeyGestureActive; }
  bool isDragging() const { return m_bDragging; }
  unsigned int getClipboardType() const { return m_uClipboardType; }
  // The change of value that a delta of `delta` span positions makes on the
  // logarithmic scale from `value`.
  float logarithmicDelta(float delta, float value);
  int getTextWidth() const;
  int getAlignmentOffset() const;
  virtual String getDisplayName();

  // ---- Window and binding operations ------------------------------------------------
  void draw(DrawContext& dc) override;
  Rect getFocusRect() override;
  String getAccessibilityText() override;
  void onHide() override;
  void onEnabledChanged(bool enabled) override;
  void onFocusGained() override;
  void onFocusLost() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;
  bool onKeyDown(unsigned key, unsigned modifiers, bool isRepeat) override;
  bool onKeyUp(unsigned key, unsigned modifiers) override;
  void onParamBound() override;
  void onParamChanged(float value) override;

  // ---- Signals -------------------------------------------------------------------------
  Signal<> valueChangedByUser;
  Signal<> pressed;
  Signal<> released;
  Signal<> dragStarted;
  Signal<> wheelChanged;
  Signal<> keyGestureEnded;
  Signal<> focusGained;

  // ---- Settings subclasses and owners write directly --------------------------------------
  bool focusOnPress = true;
  bool wheelEnabled = true;
  checked_value<float> keyStepOverride;
  float keyStep = 1.0f;
  int alignment = 0;
  bool reciprocalDisplay = false;
  checked_value<int> fixedWidth;
  bool dottedUnderline = false;
  bool hideTextWhenDisabled = false;
  unsigned int fontIndex = 0;

 protected:
  void init();
  float currentValue();
  // The gesture rule: a plain set inside an open gesture, else one whole gesture.
  void writeValue(float value);
  void swapWithRemembered();
  // Ends a drag (capture, cursor, gesture, released, undo) and a key gesture.
  void endDrag();
  void endKeyGesture();
  void dropPreRendered();

  String m_displayText;
  checked_value<float> m_rememberedValue;
  bool m_bKeyGestureActive = false;
  bool m_bDragging = false;
  bool m_bLogScale = false;
  bool m_bLogDrag = false;
  bool m_bMagnitudeDecimals = false;
  value_range<float> m_logSpan{1.0f, 0.0f};
  checked_value<Point> m_pressPoint;
  checked_value<Point> m_lastPoint;
  float m_fDragSensitivity = 0.1f;
  int m_nBaseDecimals = 1;
  bool m_bDecimalsExplicit = false;
  int m_nMaxDecimals = 2;
  int m_nMinDisplayedDigits = 0;
  unsigned int m_uClipboardType;
  bool m_bPreRendered = false;
  std::shared_ptr<DIBits> m_pPreRendered;
  checked_value<unsigned int> m_inlineEditPrecision;
};

}  // namespace UI
