#pragma once

#include <functional>
#include <vector>

#include <boost/function.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {
namespace Dialog {

// A window that frames a region of a dialog: the dialog opens it and fades
// its caption in with its entrance, and does the reverse when it leaves.
// The widgets' bracket set is one.
class FramedRegion {
 public:
  virtual ~FramedRegion() = default;
  virtual void animateOpen(checked_value<unsigned int> group, unsigned int duration,
                           checked_value<unsigned int> after) = 0;
  virtual void animateClose(checked_value<unsigned int> group, unsigned int duration,
                            checked_value<unsigned int> after) = 0;
  virtual void fadeInCaption(checked_value<unsigned int> group, unsigned int duration,
                             checked_value<unsigned int> after) = 0;
  virtual void fadeOutCaption(checked_value<unsigned int> group, unsigned int duration,
                              checked_value<unsigned int> after) = 0;
};

// The makers of a dialog's frame parts: the boxes (filled, or outlined), the
// caption text and the rule under it. The widget library installs them when
// it is loaded; without them the parts are windows that draw nothing.
struct FramePartMakers {
  boost::function<Window*(Frame*, Window*, const String& name, bool outline)> box;
  boost::function<Window*(Frame*, Window*, const String& name, const String& text)> text;
  boost::function<Window*(Frame*, Window*, const String& name)> line;
};
void setFramePartMakers(const FramePartMakers& makers);
const FramePartMakers& getFramePartMakers();

// The base of the in-window dialogs: drawn inside the frame's window tree
// above their siblings, with a frame of three boxes, a caption and its
// rule. It becomes the frame's modal dialog when presented, plays the
// entrance of its style, fades in its controls, focuses the first window
// of its tab order, cancels on Escape and plays the entrance backwards when
// dismissed.
class Base : public Window {
 public:
  enum Style { SlideUp = 0, SlideDown = 1, ExpandDown = 2, ZoomFromPoint = 3, Immediate = 4 };
  enum VisibilityState { FullyHidden = 0, Appearing = 1, FullyVisible = 2, Disappearing = 3 };

  Base(Frame* frame, Window* parent, const String& name, const String& caption, int style,
       bool mouseExclusive = false, bool hideCaption = false);
  ~Base() override;

  void layoutChildren() override;
  void onPaletteChanged() override;
  void onShow() override;
  void onHide() override;
  // Every mouse event that reaches the dialog stops here.
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  bool onMouseRightRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseRightDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;

  // ---- Life cycle hooks, after the window's operations ---------------------
  virtual void willPresent();
  // Appends the windows that Tab cycles through, in order.
  virtual void collectTabOrder(std::vector<Window*>& order) = 0;
  // Escape cancels unless the focused window handles Escape itself.
  virtual bool onModalKeyDown(unsigned key, unsigned modifiers, bool isRepeat);
  virtual bool onModalKeyUp(unsigned key, unsigned modifiers);
  virtual void accept();
  virtual void cancel();
  virtual void didPresent();
  virtual void didDismiss();
  // True when the subclass sets the focus itself on becoming fully visible.
  virtual bool handlesInitialFocus();
  virtual void animateContentIn(checked_value<unsigned int> group, unsigned int duration,
                                checked_value<unsigned int> after);
  virtual void animateContentOut(checked_value<unsigned int> group, unsigned int duration,
                                 checked_value<unsigned int> after);
  virtual void resetContentAnimation(checked_value<unsigned int> group, unsigned int duration,
                                     checked_value<unsigned int> after);

  void present();
  void dismiss(bool animated);
  void setAnimationsEnabled(bool enabled);
  void addFadeRoot(Window* root) { m_fadeRoots.push_back(root); }
  void removeFadeRoot(Window* root);
  void setInteriorAlpha(unsigned char alpha);
  // Switched on, the dialog is an element of its own in the frame's
  // accessibility tree whenever it is shown, and leaves it when hidden or
  // destroyed.
  void setRegistersWithAccessibility(bool on);
  bool registersWithAccessibility() const { return m_bRegistersWithAccessibility; }
  bool loadLayout() { return Window::loadLayout(); }

  VisibilityState getState() const { return m_eState; }
  bool isMouseExclusive() const { return m_bMouseExclusive; }
  int getStyle() const { return m_eStyle; }
  const String& getCaption() const { return m_strCaption; }
  const checked_value<Point>& getZoomOrigin() const { return m_zoomOrigin; }
  const std::vector<Window*>& getFadeRoots() const { return m_fadeRoots; }
  Window* getBorderBox() const { return m_pBorderBox; }
  Window* getTopBox() const { return m_pTopBox; }
  Window* getInteriorBox() const { return m_pInteriorBox; }
  Window* getCaptionText() const { return m_pCaptionText; }
  Window* getCaptionLine() const { return m_pCaptionLine; }

  // The classes whose windows fade in and out with the content. Widget
  // families add theirs: a window counts when any test answers true.
  using FadedControlTest = std::function<bool(const Window*)>;
  static void addFadedControlTest(FadedControlTest test);
  template <typename T>
  static void addFadedControlClass() {
    addFadedControlTest([](const Window* w) { return dynamic_cast<const T*>(w) != nullptr; });
  }
  static bool isFadedControl(const Window* window);

  Signal<> shown;
  Signal<> hidden;
  Signal<unsigned int> selectionChanged;

  // The animation group of every dialog animation.
  static constexpr unsigned int kAnimationGroup = 1;

 private:
  void fadeIn(Window* window, unsigned int after, bool& attached);
  void fadeOut(Window* window);
  // Opens (or closes) the framed regions among the fade roots' children.
  void openFramedRegions(unsigned int duration, bool open);
  void completeAppearance();
  void completeDisappearance();
  void startRects(Rect& border, Rect& top, Rect& interior) const;
  void updateAccessibilityRegistration();

  Window* m_pBorderBox = nullptr;
  Window* m_pTopBox = nullptr;
  Window* m_pInteriorBox = nullptr;
  Window* m_pCaptionText = nullptr;
  Window* m_pCaptionLine = nullptr;
  String m_strCaption;
  int m_eStyle;
  bool m_bMouseExclusive;
  bool m_bHideCaption;
  unsigned int m_uBoxDuration = 155;
  unsigned int m_uCaptionDuration = 155;
  unsigned int m_uContentDuration = 155;
  VisibilityState m_eState = FullyHidden;
  checked_value<Point> m_zoomOrigin;
  checked_value<unsigned int> m_animationId;
  std::vector<Window*> m_fadeRoots;
  bool m_bRegistersWithAccessibility = false;
};

}  // namespace Dialog
}  // namespace UI
