/*
 * Runs a modal dialog through the states Appearing, FullyVisible, Disappearing and FullyHidden.
 * The constructor makes five frame parts, layoutChildren() gives them their resting places for the
 * style, and present() and dismiss() animate between those places and the ones from startRects().
 * Animations started here share one group, so they can be cancelled together, and are chained by
 * id so that boxes, caption and content follow each other. A completion callback ends each
 * transition in completeAppearance() or completeDisappearance(); without animation these are
 * called directly. Both call layoutChildren() again, because the next transition reads the resting
 * places back from the parts.
 */
#include "ui/core/Dialog.h"

#include <algorithm>

#include "TsBase/Util/PropertyTypes.h"
#include "devtools/automation/TestAutomation.h"
#include "ui/cocoa/Accessibility.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/WindowAnimator.h"

namespace UI {
namespace Dialog {

namespace {

const unsigned kEscapeKey = 27;
// ARGB colours for when the palette has no entry. The top byte also becomes the box's alpha: 0xE1
// is 225 of 255.
const unsigned int kDefaultBackground = 0xE1505050u;
const unsigned int kDefaultForeground = 0xFF919191u;

// The makers are read while a dialog is constructed, so a later change affects only dialogs made
// after it.
FramePartMakers& framePartMakers() {
  static FramePartMakers makers;
  return makers;
}

// A part made by its maker, or a window that draws nothing without one.
Window* makePart(Window* made, Frame* frame, Window* parent, const String& name) {
  // An unset maker and a maker that returns null end the same way, so the dialog always has a
  // window for each part.
  Window* part = made ? made : new Window(frame, parent, name);
  part->setDynamicLayout(Window::LayoutCodeMadeNoGeometry);
  return part;
}

Window* makeBox(Frame* frame, Window* parent, const String& name, bool outline) {
  const FramePartMakers& makers = framePartMakers();
  return makePart(makers.box ? makers.box(frame, parent, name, outline) : nullptr, frame, parent, name);
}

Window* makeCaption(Frame* frame, Window* parent, const String& name, const String& text) {
  const FramePartMakers& makers = framePartMakers();
  Window* caption = makePart(makers.text ? makers.text(frame, parent, name, text) : nullptr, frame, parent, name);
  // The entrance types the caption into its "Text".
  caption->addProperty<String>("Text", Util::PropertyTypeName::StringType(), text);
  return caption;
}

Window* makeRule(Frame* frame, Window* parent, const String& name) {
  const FramePartMakers& makers = framePartMakers();
  return makePart(makers.line ? makers.line(frame, parent, name) : nullptr, frame, parent, name);
}

FramedRegion* asFramedRegion(Window* window) { return dynamic_cast<FramedRegion*>(window); }

// One list for all dialogs. It is consulted when a fade starts, so a test added later applies to
// dialogs that already exist.
std::vector<Base::FadedControlTest>& fadedControlTests() {
  static std::vector<Base::FadedControlTest> tests;
  return tests;
}

const checked_value<unsigned int> kGroup(Base::kAnimationGroup);

}  // namespace

void setFramePartMakers(const FramePartMakers& makers) { framePartMakers() = makers; }
const FramePartMakers& getFramePartMakers() { return framePartMakers(); }

Base::Base(Frame* frame, Window* parent, const String& name, const String& caption, int style, bool mouseExclusive,
           bool hideCaption)
    : Window(frame, parent, String("Dialog %1").Arg(name)),
      m_strCaption(caption),
      m_eStyle(style),
      m_bMouseExclusive(mouseExclusive),
      m_bHideCaption(hideCaption) {
  // All five parts are made whatever the style; those a style does not use are hidden or given
  // empty bounds, which spares the animation code from testing for them.
  m_pBorderBox = makeBox(frame, this, "Border Box", true);
  m_pTopBox = makeBox(frame, this, "Top Box", false);
  m_pInteriorBox = makeBox(frame, this, "Interior Box", false);
  m_pCaptionText = makeCaption(frame, this, "Caption Text", caption);
  m_pCaptionLine = makeRule(frame, this, "Caption Line");
  // SlideDown and ExpandDown show no caption, whatever hideCaption says.
  if (m_bHideCaption || m_eStyle == SlideDown || m_eStyle == ExpandDown) {
    m_pCaptionText->hide();
    m_pCaptionLine->hide();
  }
  // Takes the initial colours from the same code as a later palette change. It needs all five
  // parts, so it comes after them.
  onPaletteChanged();
  hide();
  setBounds(50, 50, 300, 100);
  // The dialog is its own first fade root: the fades walk down from here to the controls inside
  // it.
  m_fadeRoots.push_back(this);
}

Base::~Base() {
  Frame* frame = getFrame();
  // The root was given a bare pointer to this dialog, so it has to be told before the dialog goes
  // away.
  if (frame && frame->hasAccessibilityRoot()) frame->getAccessibilityRoot()->unregisterWindow(this);
}

void Base::onShow() {
  Window::onShow();
  updateAccessibilityRegistration();
}

void Base::onHide() {
  Window::onHide();
  updateAccessibilityRegistration();
}

// Takes effect at once: a dialog already on screen is registered or removed right here.
void Base::setRegistersWithAccessibility(bool on) {
  if (on == m_bRegistersWithAccessibility) return;
  m_bRegistersWithAccessibility = on;
  updateAccessibilityRegistration();
}

void Base::updateAccessibilityRegistration() {
  Frame* frame = getFrame();
  if (!frame) return;
  // Registered only while the option is on and the dialog is visible; anything else unregisters
  // it, even if it was not registered before.
  if (m_bRegistersWithAccessibility && isVisible())
    frame->getAccessibilityRoot()->registerWindow(this);
  else if (frame->hasAccessibilityRoot())
    frame->getAccessibilityRoot()->unregisterWindow(this);
}

// ---- Children ------------------------------------------------------------------------

void Base::layoutChildren() {
  // Nothing is placed until all five parts exist.
  if (!m_pBorderBox || !m_pTopBox || !m_pInteriorBox || !m_pCaptionText || !m_pCaptionLine) return;
  const int W = getWidth(), H = getHeight();
  m_pBorderBox->setBounds(0, 0, W, H);
  switch (m_eStyle) {
    case ExpandDown:
    case ZoomFromPoint:
    case Immediate:
      // These styles have no top strip, so it is made empty. The interior leaves one pixel of the
      // border box showing all round: 298 x 98 in a dialog of 300 x 100.
      m_pTopBox->setBounds(0, 0, 0, 0);
      m_pInteriorBox->setBounds(1, 1, W - 2, H - 2);
      break;
    case SlideDown:
      // The strip sits at the bottom edge here. With a height of 100 the interior covers rows 1 to
      // 92 and the strip rows 93 to 98.
      m_pTopBox->setBounds(1, H - 7, W - 2, 6);
      m_pInteriorBox->setBounds(1, 1, W - 2, H - 8);
      break;
    case SlideUp:
      // The strip covers rows 1 to 6, and the interior starts right below it at 7 and runs to the
      // bottom edge.
      m_pTopBox->setBounds(1, 1, W - 2, 6);
      m_pInteriorBox->setBounds(1, 7, W - 2, H - 7);
      break;
    default:
      return;
  }
  // Only moves the caption; its size stays as it was.
  m_pCaptionText->setBounds(13, 18, m_pCaptionText->getWidth(), m_pCaptionText->getHeight());
  const Rect& caption = m_pCaptionText->getRect();
  // The rule follows the caption's bottom edge and keeps the same margin on both sides: 300 - 2 *
  // 13 = 274 pixels in a dialog 300 wide.
  m_pCaptionLine->setBounds(caption.left, caption.bottom + 1, W - 2 * caption.left, 1);
  // Lifts caption and rule above the boxes, which cover the same area.
  if (m_pCaptionText->isVisible()) m_pCaptionText->raise();
  if (m_pCaptionLine->isVisible()) m_pCaptionLine->raise();
}

void Base::onPaletteChanged() {
  if (!m_pBorderBox || !m_pTopBox || !m_pInteriorBox || !m_pCaptionText || !m_pCaptionLine) return;
  const unsigned int background = getPaletteColor("DialogBackgroundColor").value_or(kDefaultBackground);
  const unsigned int foreground = getPaletteColor("DialogForegroundColor").value_or(kDefaultForeground);
  const auto paint = [](Window* w, unsigned int color, bool withAlpha) {
    w->setProperty<unsigned int>("Color", color);
    // Used for the boxes only. The caption's alpha belongs to the fades in present() and
    // dismiss(), so a palette change leaves it alone.
    if (withAlpha) w->setAlpha(static_cast<unsigned char>(color >> 24));
  };
  paint(m_pBorderBox, foreground, true);
  paint(m_pTopBox, foreground, true);
  paint(m_pInteriorBox, background, true);
  paint(m_pCaptionText, foreground, false);
  paint(m_pCaptionLine, foreground, false);
}

// Holds until the next palette change, which sets the alpha from the background colour again.
void Base::setInteriorAlpha(unsigned char alpha) {
  if (m_pInteriorBox) m_pInteriorBox->setAlpha(alpha);
}

void Base::removeFadeRoot(Window* root) {
  // Walks backwards so that erasing does not shift entries still to be visited; a root added twice
  // is removed twice.
  for (size_t i = m_fadeRoots.size(); i-- > 0;)
    if (m_fadeRoots[i] == root) m_fadeRoots.erase(m_fadeRoots.begin() + static_cast<std::ptrdiff_t>(i));
}

void Base::setAnimationsEnabled(bool enabled) {
  // Durations of 0 still go through the animator and its callbacks, unlike the Immediate style,
  // which bypasses it.
  const unsigned int d = enabled ? 155 : 0;
  m_uBoxDuration = m_uCaptionDuration = m_uContentDuration = d;
}

void Base::addFadedControlTest(FadedControlTest test) {
  // Empty functions are dropped because isFadedControl() calls the stored tests without checking
  // them.
  if (test) fadedControlTests().push_back(std::move(test));
}

bool Base::isFadedControl(const Window* window) {
  for (const FadedControlTest& test : fadedControlTests())
    if (test(window)) return true;
  return false;
}

// ---- Input -----------------------------------------------------------------------------

bool Base::onMouseLeftPress(const Point&, unsigned) { return true; }
// Like the left press, the remaining mouse events are answered with true and otherwise have no
// effect in this base class.
bool Base::onMouseLeftRelease(const Point&, unsigned) { return true; }
bool Base::onMouseLeftDoubleClick(const Point&, unsigned) { return true; }
bool Base::onMouseRightPress(const Point&, unsigned) { return true; }
bool Base::onMouseRightRelease(const Point&, unsigned) { return true; }
bool Base::onMouseRightDoubleClick(const Point&, unsigned) { return true; }
bool Base::onMouseMove(const Point&, unsigned) { return true; }
bool Base::onMouseWheel(const Point&, int, unsigned) { return true; }

bool Base::onModalKeyDown(unsigned key, unsigned, bool) {
  if (key != kEscapeKey) return false;
  Window* focused = m_pFrame ? m_pFrame->getFocusWindow() : nullptr;
  // A focused control that uses Escape itself goes first: the key is reported as not handled and
  // the dialog stays open.
  if (focused && focused->handlesEscapeKey()) return false;
  cancel();
  return true;
}

bool Base::onModalKeyUp(unsigned, unsigned) { return false; }

// ---- Hooks -------------------------------------------------------------------------------

void Base::willPresent() {}
// Accepting and cancelling both just close the dialog with animation here; an override gives them
// different meanings.
void Base::accept() { dismiss(true); }
void Base::cancel() { dismiss(true); }
void Base::didPresent() {}
void Base::didDismiss() {}
// Returning true from an override makes completeAppearance() leave the focus alone.
bool Base::handlesInitialFocus() { return false; }
// The content hooks receive the animation group, a duration and, where there is one, the id of the
// animation to follow. Using that group lets cancelGroup() stop the content along with the frame.
void Base::animateContentIn(checked_value<unsigned int>, unsigned int, checked_value<unsigned int>) {}
void Base::animateContentOut(checked_value<unsigned int>, unsigned int, checked_value<unsigned int>) {}
void Base::resetContentAnimation(checked_value<unsigned int>, unsigned int, checked_value<unsigned int>) {}

// ---- Appearance ------------------------------------------------------------------------------

void Base::startRects(Rect& border, Rect& top, Rect& interior) const {
  // Starts from the current rectangles and moves them to the closed position, so the parts must be
  // at rest when this is called. present() animates from the result and dismiss() towards it.
  border = m_pBorderBox->getRect();
  top = m_pTopBox->getRect();
  interior = m_pInteriorBox->getRect();
  switch (m_eStyle) {
    case ZoomFromPoint: {
      // All three boxes collapse onto one point, the stored origin or else the centre of the
      // dialog.
      const Point z = m_zoomOrigin.value_or(Point(getWidth() / 2, getHeight() / 2));
      border = top = interior = Rect(z.x, z.x - 1, z.y, z.y - 1);
      break;
    }
    case ExpandDown:
      // Flattens the boxes to their top edge so that they open downwards. The top strip is left
      // out because this style does not animate it.
      border = Rect(border.left, border.right, border.top, border.top);
      interior = Rect(interior.left, interior.right, interior.top, interior.top);
      break;
    case SlideUp:
    case SlideDown: {
      // SlideUp starts one dialog height below the resting place and SlideDown one above. In a
      // dialog 100 high, an interior at y = 7 starts at 107 for SlideUp.
      const int d = m_eStyle == SlideUp ? getHeight() : -getHeight();
      border = border.offset(0, d);
      top = top.offset(0, d);
      interior = interior.offset(0, d);
      break;
    }
    default:
      break;
  }
}

void Base::present() {
  if (m_eState == Appearing || m_eState == FullyVisible || !m_pFrame) return;
  WindowAnimator* animator = m_pFrame->getAnimator();
  if (m_eState == Disappearing) {
    // Reverses a closing dialog. The exit animations are stopped and the parts put back in place,
    // because their rectangles are read below as the end positions; otherwise the dialog would
    // open to a half-closed shape.
    if (animator) animator->cancelGroup(kGroup);
    layoutChildren();
  }
  // Set before show() and the hooks, so that a call to present() from one of them returns at once.
  m_eState = Appearing;
  show();
  raise();
  // The focus stays empty during the entrance; completeAppearance() gives it to a control.
  m_pFrame->setFocus(nullptr);
  m_pFrame->setModalDialog(this);
  // Runs before the tab order is collected, so controls that the hook adds or changes are taken
  // into account.
  willPresent();
  std::vector<Window*> order;
  collectTabOrder(order);
  m_pFrame->setTabOrder(order);

  if (m_eStyle == Immediate || !animator) {
    completeAppearance();
  } else {
    if (m_eStyle == ZoomFromPoint) {
      const Point mouse = m_pFrame->getMousePosition();
      // Inside this range the dialog grows from the mouse, converted to dialog coordinates: a
      // mouse at (120, 80) over a dialog at (50, 50) gives (70, 30). Elsewhere it grows from its
      // centre.
      if (mouse.x >= 0 && mouse.x <= 482 && mouse.y >= 0 && mouse.y <= 345)
        m_zoomOrigin = mouse - m_posAbsolute;
      else
        m_zoomOrigin = Point(getWidth() / 2, getHeight() / 2);
    }
    Rect border, top, interior;
    startRects(border, top, interior);
    // This id is what the caption, the rule and the framed regions wait for. The boxes themselves
    // start together.
    m_animationId = animator->animateBounds(kGroup, m_pBorderBox, m_uBoxDuration, border, m_pBorderBox->getRect());
    if (m_eStyle != ExpandDown)
      animator->animateBounds(kGroup, m_pTopBox, m_uBoxDuration, top, m_pTopBox->getRect());
    animator->animateBounds(kGroup, m_pInteriorBox, m_uBoxDuration, interior, m_pInteriorBox->getRect());

    // The caption is hidden in SlideDown, so its step takes no time.
    const unsigned int captionDuration = m_eStyle == SlideDown ? 0 : m_uCaptionDuration;
    const unsigned int captionId = animator->animateAlphaAndText(kGroup, m_pCaptionText, captionDuration, 0, 255,
                                                                 String(""), m_strCaption, m_animationId);
    // The rule grows to the right from its left end once the boxes are open.
    const Rect rule = m_pCaptionLine->getRect();
    animator->animateBounds(kGroup, m_pCaptionLine, captionDuration,
                            Rect(rule.left, rule.left - 1, rule.top, rule.bottom), rule, m_animationId);
    openFramedRegions(captionDuration, true);

    // Content follows the caption or, if that gave the id 0, the border box.
    const unsigned int after = captionId != 0 ? captionId : m_animationId.value_or(0u);
    animateContentIn(kGroup, m_uContentDuration, checked_value<unsigned int>(after));
    bool attached = false;
    // Works on a copy, so that a change to the list of roots during the loop does not disturb it.
    const std::vector<Window*> roots = m_fadeRoots;
    // The flag is carried across all roots, so that one faded control in the whole dialog gets the
    // completion.
    for (Window* root : roots) fadeIn(root, after, attached);
    // Without a faded control the appearance still ends, one content fade later.
    if (!attached)
      animator->animateValue(kGroup, this, m_uContentDuration, checked_value<unsigned int>(after),
                             [this]() { completeAppearance(); }, 0.0f, 1.0f);
  }
  // Marks the start of the appearance rather than its end: without animation completeAppearance()
  // has already run, otherwise it is left to a callback.
  didPresent();
  shown();
}

void Base::fadeIn(Window* window, unsigned int after, bool& attached) {
  const std::vector<Window*> children = window->getChildren();
  // Children come before their parent, so controls inside a framed region are fading before the
  // region returns below.
  for (Window* child : children) fadeIn(child, after, attached);
  // present() already animates the caption's alpha and text.
  if (window == m_pCaptionText) return;
  if (FramedRegion* region = asFramedRegion(window)) {
    region->fadeInCaption(kGroup, m_uCaptionDuration, checked_value<unsigned int>(after));
    return;
  }
  if (!isFadedControl(window)) return;
  WindowAnimator::Completion completion;
  // The first faded control carries the completion so that it runs once. The others have the same
  // start and duration, so one can stand for all.
  if (!attached) {
    attached = true;
    completion = [this]() { completeAppearance(); };
  }
  m_pFrame->getAnimator()->animateAlpha(kGroup, window, m_uContentDuration, 0, 255,
                                        checked_value<unsigned int>(after), completion);
}

void Base::openFramedRegions(unsigned int duration, bool open) {
  const std::vector<Window*> roots = m_fadeRoots;
  for (Window* root : roots) {
    // Looks only at direct children of each root, while the fades go down the whole tree.
    const std::vector<Window*> children = root->getChildren();
    for (Window* child : children) {
      FramedRegion* region = asFramedRegion(child);
      if (!region) continue;
      if (open)
        region->animateOpen(kGroup, duration, m_animationId);
      else
        region->animateClose(kGroup, duration, m_animationId);
    }
  }
}

void Base::completeAppearance() {
  m_eState = FullyVisible;
  // Cleared so that a later dismiss() does not chain to a finished entrance; fadeOut() stores its
  // id only when this is unset.
  m_animationId.reset();
  if (!handlesInitialFocus() && m_pFrame) m_pFrame->focusFirstInTabOrder();
  // Puts the parts exactly at rest, ready to be read by the next transition.
  layoutChildren();
  TestAutomation::reportDialogState(m_strCaption, String("FullyVisible"));
}

// ---- Disappearance ---------------------------------------------------------------------------

void Base::dismiss(bool animated) {
  if (m_eState == FullyHidden || m_eState == Disappearing) return;
  WindowAnimator* animator = m_pFrame ? m_pFrame->getAnimator() : nullptr;
  // Without animation the dialog is fully closed by the time this returns.
  if (m_eStyle == Immediate || !animator) {
    completeDisappearance();
    return;
  }
  // A dialog still opening closes at once, without an exit animation. The entrance is cancelled
  // first so that it does not go on for a hidden dialog.
  if (m_eState == Appearing) {
    animator->cancelGroup(kGroup);
    completeDisappearance();
    return;
  }
  if (!animated) {
    completeDisappearance();
    return;
  }
  // From here on a second dismiss() returns at once, while present() can still turn the dialog
  // back.
  m_eState = Disappearing;
  m_pFrame->setFocus(nullptr);
  animateContentOut(kGroup, m_uContentDuration, checked_value<unsigned int>());
  const std::vector<Window*> roots = m_fadeRoots;
  // Content goes first. The first faded control leaves its id in m_animationId, and caption and
  // rule wait for it; if nothing fades, they start straight away.
  for (Window* root : roots) fadeOut(root);

  const unsigned int captionDuration = m_eStyle == SlideDown ? 0 : m_uCaptionDuration;
  const unsigned int captionId = animator->animateAlpha(kGroup, m_pCaptionText, captionDuration, 255, 0, m_animationId);
  const Rect rule = m_pCaptionLine->getRect();
  animator->animateBounds(kGroup, m_pCaptionLine, captionDuration, rule,
                          Rect(rule.left, rule.left - 1, rule.top, rule.bottom), m_animationId);
  openFramedRegions(captionDuration, false);
  // The boxes close last, after the caption or, if that gave the id 0, after the content.
  const checked_value<unsigned int> after(captionId != 0 ? captionId : m_animationId.value_or(0u));

  Rect border, top, interior;
  startRects(border, top, interior);
  // Cleared only after startRects() has used it, so the dialog shrinks to the point it grew from.
  if (m_eStyle == ZoomFromPoint) m_zoomOrigin.reset();
  animator->animateBounds(kGroup, m_pBorderBox, m_uBoxDuration, m_pBorderBox->getRect(), border, after);
  if (m_eStyle != ExpandDown)
    animator->animateBounds(kGroup, m_pTopBox, m_uBoxDuration, m_pTopBox->getRect(), top, after);
  // The interior box ends the closing for all the boxes, as they share start and duration.
  animator->animateBounds(kGroup, m_pInteriorBox, m_uBoxDuration, m_pInteriorBox->getRect(), interior, after,
                          [this]() { completeDisappearance(); });
}

void Base::fadeOut(Window* window) {
  const std::vector<Window*> children = window->getChildren();
  // Mirrors fadeIn(): children first, then the caption is skipped and a framed region fades its
  // own caption.
  for (Window* child : children) fadeOut(child);
  if (window == m_pCaptionText) return;
  if (FramedRegion* region = asFramedRegion(window)) {
    region->fadeOutCaption(kGroup, m_uCaptionDuration, checked_value<unsigned int>());
    return;
  }
  if (!isFadedControl(window)) return;
  const unsigned int id = m_pFrame->getAnimator()->animateAlpha(kGroup, window, m_uContentDuration, 255, 0);
  // Keeps the first id only; the other control fades start with it and last as long.
  if (!m_animationId.valid()) m_animationId = id;
}

void Base::completeDisappearance() {
  // State and visibility change before the hook, so didDismiss() sees a dialog that is already
  // closed.
  m_eState = FullyHidden;
  m_animationId.reset();
  hide();
  didDismiss();
  hidden();
  if (m_pFrame) m_pFrame->clearModalDialog(this);
  // The exit left the boxes at their closed rectangles. This returns them to rest, where the next
  // present() expects to find its end positions.
  layoutChildren();
  // Lets derived dialogs bring their content back from the state animateContentOut() left it in.
  resetContentAnimation(kGroup, m_uContentDuration, checked_value<unsigned int>());
  TestAutomation::reportDialogState(m_strCaption, String("FullyHidden"));
}

}  // namespace Dialog
}  // namespace UI
