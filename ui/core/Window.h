#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/PropertyHolder.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"

namespace Command {
class CommandInvocation;
}

namespace TestAutomation {
class RPCRequest;
class RPCResponse;
}  // namespace TestAutomation

namespace UI {

class Canvas;
class Cursor;
class DrawContext;
class Frame;

namespace Native {
class DragInfo;
}

// The base of every widget: a rectangle inside its parent, a node of the
// frame's window tree, with visibility, opacity, focus flags, named style
// properties and the virtual operations through which the frame delivers
// input. UI thread only.
class Window : public Object, public Util::PropertyHolder {
 public:
  // How layout files treat the window.
  enum DynamicLayout {
    LayoutFactoryMade = 0,     // made by the window factory; written as "NewChild"
    LayoutAlwaysSaved = 1,     // saved even without a forced save
    LayoutOwnFile = 2,         // has a layout file of its own
    LayoutCodeMade = 3,        // default: made by code, saved only when forced
    LayoutCodeMadeNoGeometry = 4  // as 3, written without "X", "Y", "Width", "Height"
  };

  // Where setPosition places the given point.
  enum Anchor { AnchorTopLeft = 0, AnchorTopRight = 1, AnchorBottomLeft = 2, AnchorBottomRight = 3, AnchorCentre = 4 };

  using ChildList = std::vector<Window*>;
  using ChildMap = std::map<String, Window*>;

  Window(Frame* frame, Window* parent, String name);

  // ---- Virtual operations, in slot order --------------------------------
  ~Window() override;                                        // 0, 1
  virtual void OnLayoutLoaded();                             // 2
  virtual void draw(DrawContext& dc);                        // 3: draws the children
  virtual void setFocus();                                   // 4
  virtual Rect getFocusRect();                               // 5: the frame rectangle
  virtual int getFocusIndicatorStyle();                      // 6
  virtual Window* getFocusProxy();                           // 7
  virtual int reservedQuery8();                              // 8: answers 0
  virtual int reservedQuery9();                              // 9: answers 0
  virtual bool usesArrowKeys();                              // 10
  virtual bool isTextEntry();                                // 11
  virtual bool handlesEscapeKey();                           // 12
  virtual String getTypeName();                              // 13
  virtual String getAccessibilityText();                     // 14
  virtual bool isAccessibilityIgnored();                     // 15
  virtual void onAnimationStep();                            // 16
  virtual bool executeCommand(const Command::CommandInvocation& invocation);  // 17: to the frame
  virtual bool executeCommand(const String& commandId, void* data);          // 18: builds one, calls 17
  virtual bool handleAutomationRequest(const String& request, TestAutomation::RPCRequest& args,
                                       TestAutomation::RPCResponse& result);  // 19
  virtual void onChildAdded(Window* child);                  // 20
  virtual void onChildRemoved(Window* child);                // 21
  virtual void onShow();                                     // 22
  virtual void onHide();                                     // 23
  virtual void onEnabledChanged(bool enabled);               // 24
  virtual void layoutChildren();                             // 25
  virtual void updateColorProperty();                        // 26
  virtual void onColorChanged();                             // 27
  virtual void onAlphaChanged(unsigned char ownAlpha);       // 28
  virtual void onPaletteChanged();                           // 29
  virtual void onFocusGained();                              // 30
  virtual void onFocusLost();                                // 31
  virtual void onFocusIndicatorShown();                      // 32
  virtual void onTimer(unsigned timerId);                    // 33
  virtual void onMetricChanged(unsigned index, int value);   // 34
  virtual void onScaleFactorChanged();                       // 35
  virtual bool onMouseLeftPress(const Point& pt, unsigned modifiers);         // 36
  virtual bool onMouseLeftRelease(const Point& pt, unsigned modifiers);       // 37
  virtual bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers);   // 38: calls 36
  virtual bool onMouseRightPress(const Point& pt, unsigned modifiers);        // 39
  virtual bool onMouseRightRelease(const Point& pt, unsigned modifiers);      // 40
  virtual bool onMouseRightDoubleClick(const Point& pt, unsigned modifiers);  // 41: calls 39
  virtual bool onMouseMove(const Point& pt, unsigned modifiers);              // 42
  virtual void onMouseEnter();                                                // 43
  virtual void onMouseLeave();                                                // 44
  virtual bool onMouseWheel(const Point& pt, int delta, unsigned modifiers);  // 45
  virtual bool onKeyDown(unsigned key, unsigned modifiers, bool isRepeat);    // 46
  virtual bool onKeyUp(unsigned key, unsigned modifiers);                     // 47
  virtual bool onCharacter(unsigned character, unsigned modifiers, bool isRepeat);  // 48
  virtual bool onDragEnter(const Point& pt, Native::DragInfo& drag);          // 49: true when copying is offered
  virtual bool onDragOver(const Point& pt, Native::DragInfo& drag);           // 50: as 49
  virtual void onDragLeave();                                                 // 51
  virtual bool onDrop(const Point& pt, Native::DragInfo& drag);               // 52

  // ---- Tree ---------------------------------------------------------------
  Frame* getFrame() const { return m_pFrame; }
  Window* getParent() const { return m_pParent; }
  Canvas* getCanvas() const;
  // Moves the window under another parent, to the top level (null parent),
  // or to another frame. A null frame means the parent's frame, or the
  // current one without a parent.
  void setParent(Window* newParent, Frame* newFrame = nullptr);
  Window* getChild(unsigned index) const;
  // The first direct child added under the name; null when none.
  Window* findChild(const String& name) const;
  bool hasChild(const Window* child) const;
  const ChildList& getChildren() const { return m_children; }
  const ChildMap& getChildrenByName() const { return m_childrenByName; }
  unsigned getChildCount() const { return static_cast<unsigned>(m_children.size()); }
  bool isAncestorOf(const Window* other, bool inclusive = false) const;
  checked_value<unsigned> indexOfChild(const Window* child) const;
  unsigned getIndexInParent() const;
  // Drawing order: raise puts the window just above the sibling (or on top),
  // lower just below it (or at the bottom).
  void raise(Window* sibling = nullptr);
  void lower(Window* sibling = nullptr);
  bool isDeleteWithParent() const { return m_bDeleteWithParent; }
  void setDeleteWithParent(bool del) { m_bDeleteWithParent = del; }
  bool isDestroying() const { return m_bDestroying; }
  // Deletes the factory-made windows of the subtree.
  void deleteFactoryChildren();
  // Deletes the children owned by this window and detaches the others.
  void deleteOrDetachChildren();

  // ---- Geometry -----------------------------------------------------------
  void setBounds(int x, int y, int width, int height);
  void setBounds(const Rect& r) { setBounds(r.left, r.top, r.width(), r.height()); }
  // As setBounds with x, y in frame coordinates.
  void setFrameBounds(int x, int y, int width, int height);
  void setPosition(int x, int y, int anchor = AnchorTopLeft);
  void setFixedWidth(int width);
  void setFixedHeight(int height);
  void setFixedSize(int width, int height);
  bool isFixedWidth() const { return m_bFixedWidth; }
  bool isFixedHeight() const { return m_bFixedHeight; }
  void restoreLayoutSize();
  // Relative to the parent.
  const Rect& getRect() const { return m_rect; }
  int getWidth() const { return m_rect.right - m_rect.left + 1; }
  int getHeight() const { return m_rect.bottom - m_rect.top + 1; }
  Size getSize() const { return Size(getWidth(), getHeight()); }
  // The window's own coordinates: (0, width - 1, 0, height - 1).
  Rect getLocalRect() const { return Rect(0, getWidth() - 1, 0, getHeight() - 1); }
  const Rect& getLayoutRect() const { return m_layoutRect; }
  void setLayoutRect(const Rect& r) { m_layoutRect = r; }
  // Top-left corner in frame coordinates.
  const Point& getAbsolutePosition() const { return m_posAbsolute; }
  // The window's rectangle in frame coordinates.
  Rect getFrameRect() const;
  // The frame rectangle moved by the frame's draw offset.
  Rect getContextRect() const;
  // The frame rectangle cut by the frame rectangle of every ancestor.
  Rect getVisibleFrameRect() const;
  Point frameToLocal(const Point& p) const { return p - m_posAbsolute; }
  Point localToFrame(const Point& p) const { return p + m_posAbsolute; }
  void updateAbsolutePosition();

  // ---- Visibility, enabling, focus -----------------------------------------
  void show();
  void hide();
  void setVisible(bool visible) {
    if (visible)
      show();
    else
      hide();
  }
  bool isVisible() const { return m_bVisible; }
  // True when the window and every ancestor up to (not including) stopAt
  // are visible.
  bool isShowing(const Window* stopAt = nullptr) const;
  void setEnabled(bool enabled);
  bool isEnabled() const { return m_bEnabled; }
  bool isEnabledWithAncestors(const Window* stopAt = nullptr) const;
  // Called by the frame on the windows losing and gaining focus.
  void setFocused(bool focused);
  bool isFocused() const { return m_bFocused; }
  bool containsFocus() const { return m_bContainsFocus; }
  bool tracksMouseEnterLeave() const { return m_bTracksMouseEnterLeave; }
  void setTracksMouseEnterLeave(bool track) { m_bTracksMouseEnterLeave = track; }

  // ---- Opacity ------------------------------------------------------------
  // combine(x, y) = max(0, x - (255 - y)).
  static unsigned char combineAlpha(unsigned char x, unsigned char y);
  // Recomputes subtree and effective alpha of the window and its subtree.
  static void propagateSubtreeAlpha(Window* window, unsigned char parentSubtree);
  void setAlpha(unsigned char alpha);
  void setGroupAlpha(unsigned char alpha);
  unsigned char getOwnAlpha() const { return m_uOwnAlpha; }
  unsigned char getGroupAlpha() const { return m_uGroupAlpha; }
  unsigned char getSubtreeAlpha() const { return m_uSubtreeAlpha; }
  // The opacity the window's drawing uses.
  unsigned char getEffectiveAlpha() const { return m_uEffectiveAlpha; }

  // ---- Invalidation and drawing -------------------------------------------
  // Unset rect: the whole window. frameRelative: rect is in frame
  // coordinates and not cut to the window. Without force nothing happens
  // unless the window is showing.
  void invalidate(checked_value<Rect> rect = checked_value<Rect>(), bool frameRelative = false, bool force = false);
  // Invalidates and paints at once; unset rect: the whole frame.
  void repaintNow(checked_value<Rect> rect = checked_value<Rect>());
  void notifyPaletteChanged(bool recursive);
  void drawChild(DrawContext& dc, Window* child);
  Rect getVisibleClip(DrawContext& dc) const;
  bool isChildDrawable(const Window* child, const Rect& clip) const;

  // ---- Cursor -------------------------------------------------------------
  Cursor getCursor() const;
  void setCursor(const Cursor& cursor, bool force = false);
  void resetCursor();
  bool hasOwnCursor() const { return m_bHasOwnCursor; }

  // ---- Tool tips ----------------------------------------------------------
  // The "ToolTip" of the tool-tip owner when one is set, else the window's
  // own; empty when missing or not a String.
  String getToolTipText() const;
  bool hasToolTip() const;
  void setToolTipOwner(Window* owner) { m_pToolTipOwner = owner; }
  Window* getToolTipOwner() const { return m_pToolTipOwner; }
  void setDynamicToolTip(bool dynamic) { m_bDynamicToolTip = dynamic; }
  bool hasDynamicToolTip() const { return m_bDynamicToolTip; }
  void setBlocksToolTips(bool blocks) { m_bBlocksToolTips = blocks; }
  bool blocksToolTips() const { return m_bBlocksToolTips; }

  // ---- Properties, palette, metrics, layout ---------------------------------
  // The "Color" property; 0 when missing or not an unsigned int.
  unsigned getColor() const;
  checked_value<unsigned int> getPaletteColor(const String& name) const;
  checked_value<unsigned char> getPaletteAlpha(const String& name) const;
  checked_value<bool> getPaletteBool(const String& name) const;
  checked_value<int> getPaletteInt(const String& name) const;
  String translate(const String& text, const String& context = String()) const;
  void setMetric(unsigned index, int value, bool notify);
  const std::vector<int>& getMetrics() const { return m_metrics; }
  checked_value<int> getMetric(unsigned index) const {
    return index < m_metrics.size() ? checked_value<int>(m_metrics[index]) : checked_value<int>();
  }
  DynamicLayout getDynamicLayout() const { return m_eDynamicLayout; }
  void setDynamicLayout(DynamicLayout layout) { m_eDynamicLayout = layout; }
  const String& getLayoutName() const { return m_strLayoutName; }
  void setLayoutName(const String& name) { m_strLayoutName = name; }
  bool loadLayout();
  bool loadLayoutNamed(const String& name);
  bool loadLayoutFromPath(const String& path);
  bool saveLayout(bool force);
  void setHiddenByLayout(bool hidden) { m_bHiddenByLayout = hidden; }
  bool isHiddenByLayout() const { return m_bHiddenByLayout; }
  void setCreatedByFactory(bool created) { m_bCreatedByFactory = created; }
  bool isCreatedByFactory() const { return m_bCreatedByFactory; }
  void setAcceptedDragTypes(const std::set<String>& types);
  std::set<String> getAcceptedDragTypes() const { return m_acceptedDragTypes; }
  float getAnimationValue() const { return m_fAnimationValue; }
  void setAnimationValue(float value) { m_fAnimationValue = value; }

  // ---- Signals --------------------------------------------------------------
  Signal<>& getDestroyingSignal() { return m_sigDestroying; }
  Signal<bool>& getVisibilityChangedSignal() { return m_sigVisibilityChanged; }
  Signal<Window*>& getToolTipRequestedSignal() { return m_sigToolTipRequested; }
  Signal<String>& getUndoStepSignal() { return m_sigUndoStep; }

  // Internal steps of construction and reparenting.
  void addChild(Window* child);
  void removeChild(Window* child);
  void setFrame(Frame* frame);

 protected:
  void applyCursor(const Cursor& cursor, bool force);

  Signal<> m_sigDestroying;
  Signal<bool> m_sigVisibilityChanged;
  Signal<Window*> m_sigToolTipRequested;
  Signal<String> m_sigUndoStep;
  std::set<String> m_acceptedDragTypes;
  Frame* m_pFrame = nullptr;
  Window* m_pParent = nullptr;
  bool m_bDeleteWithParent = true;
  DynamicLayout m_eDynamicLayout = LayoutCodeMade;
  std::vector<int> m_metrics;
  String m_strLayoutName;
  ChildList m_children;
  ChildMap m_childrenByName;
  bool m_bDestroying = false;
  bool m_bFixedWidth = false;
  bool m_bFixedHeight = false;
  Rect m_rect{0, 0, 0, 0};
  Rect m_layoutRect{0, 0, 0, 0};
  Point m_posAbsolute{0, 0};
  bool m_bVisible = true;
  bool m_bEnabled = true;
  bool m_bFocused = false;
  bool m_bContainsFocus = false;
  bool m_bTracksMouseEnterLeave = false;
  unsigned int m_uColor = 0;
  unsigned char m_uOwnAlpha = 255;
  unsigned char m_uGroupAlpha = 255;
  unsigned char m_uSubtreeAlpha = 255;
  unsigned char m_uEffectiveAlpha = 255;
  struct CursorDeleter {
    void operator()(Cursor* cursor) const;
  };
  std::unique_ptr<Cursor, CursorDeleter> m_pCursor;
  bool m_bHasOwnCursor = false;
  Window* m_pToolTipOwner = nullptr;
  bool m_bDynamicToolTip = false;
  bool m_bBlocksToolTips = false;
  bool m_bCreatedByFactory = false;
  bool m_bHiddenByLayout = false;
  float m_fAnimationValue = 0.0f;
};

}  // namespace UI
