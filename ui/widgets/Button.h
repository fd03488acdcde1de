#pragma once

#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

// The base of every button: turns presses, releases and the activation keys
// into a pressed state and signals according to its press mode, runs its
// "CommandID" command when clicked and dims itself while disabled. It draws
// nothing: subclasses draw from the pressed state.
class Button : public Window {
 public:
  enum Mode : int {
    MODE_DEFAULT = 0,               // pressed while held inside; clicked on release inside
    MODE_STICKY = 1,                // stays pressed once pressed; clicked on release inside
    MODE_EMITONMOUSEPRESS = 2,      // clicked at once on press; never shows pressed
    MODE_TOGGLEONMOUSEPRESS = 3,    // pressed state inverts on press; clicked at once
    MODE_TOGGLEONMOUSERELEASE = 4,  // pressed state inverts on release; clicked on release inside
  };

  Button(Frame* frame, Window* parent, String name, Mode mode);
  ~Button() override;

  // ---- Window operations ----------------------------------------------------
  void draw(DrawContext& dc) override = 0;
  String getTypeName() override;
  String getAccessibilityText() override;
  bool isAccessibilityIgnored() override;
  void onEnabledChanged(bool enabled) override;
  void onFocusGained() override;
  void onFocusLost() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  bool onMouseRightRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onKeyDown(unsigned key, unsigned modifiers, bool isRepeat) override;
  bool onKeyUp(unsigned key, unsigned modifiers) override;
  bool onCharacter(unsigned character, unsigned modifiers, bool isRepeat) override;
  void onTimer(unsigned timerId) override;

  // ---- Button operations, in slot order --------------------------------------
  // A press and a release at the centre, without modifiers; it clicks at
  // once, also on a button whose mouse clicks wait.
  virtual void click();
  // The group alpha while disabled.
  virtual unsigned char getDisabledAlpha();
  virtual void onPressedChanged();
  // Whether a point (window coordinates) counts as inside.
  virtual bool hitTest(const Point& pt);
  // Executes the "CommandID" command with the button as its data.
  virtual void runCommand();

  Mode getMode() const { return m_eMode; }
  void setMode(Mode mode) { m_eMode = mode; }
  bool isPressed() const { return m_bPressed; }
  void setPressed(bool pressed);
  bool isKeyHeld() const { return m_bKeyHeld; }
  void setKeyHeld(bool held);
  bool isRightPressed() const { return m_bRightPressed; }
  // The hit rectangle, or the whole window while none is set.
  Rect getHitRect() const;
  void setHitRect(const Rect& r) { m_hitRect = r; }

  Signal<> clicked;
  Signal<> doubleClicked;
  Signal<> alternateClicked;
  Signal<> optionClicked;
  Signal<> mouseDown;
  Signal<> mouseUp;
  Signal<> focusGained;

  // Settings that subclasses and owners set directly.
  bool rightClickEnabled = false;
  bool takeFocusOnClick = true;
  bool emitMouseDownUp = false;
  bool returnKeyActivates = false;
  bool doubleClickEnabled = false;
  // With doubleClickEnabled: a click by mouse waits for the double-click
  // interval and is dropped when a double click follows, and the release of
  // a double click is no click, so a gesture emits either clicked or
  // doubleClicked. Keys still click at once.
  bool clickWaitsForDoubleClick = false;
  // Whether a mouse click is waiting out the double-click interval.
  bool isClickPending() const { return m_uClickTimer != 0; }

 protected:
  bool holdsCapture() const;
  void takeMouse();
  void releaseMouse();

 private:
  void mouseClicked(bool releasesDoubleClick);
  void cancelPendingClick();
  // A click still waiting is emitted now.
  void flushPendingClick();

  Mode m_eMode;
  bool m_bPressed = false;
  bool m_bKeyHeld = false;
  bool m_bRightPressed = false;
  Rect m_hitRect{0, -1, 0, -1};
  unsigned m_uClickTimer = 0;
  bool m_bDoubleClickHeld = false;
};

}  // namespace UI
