#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"

namespace UI {
class Frame;
class Window;

namespace Native {

class AccessibleNode;
using AccessibleNodePtr = std::shared_ptr<AccessibleNode>;

// Attribute, role and notification names of the accessibility tree.
namespace Ax {
extern const char* const Role;
extern const char* const Description;
extern const char* const Parent;
extern const char* const Position;
extern const char* const Size;
extern const char* const Help;
extern const char* const WindowAttr;
extern const char* const TopLevelUIElement;
extern const char* const RoleDescription;
extern const char* const Focused;
extern const char* const Children;
extern const char* const Enabled;
extern const char* const Value;
extern const char* const BoundParameter;  // "TSBoundParameter"
extern const char* const WindowType;      // "TSWindowType"
extern const char* const GroupRole;
extern const char* const FocusedUIElementChanged;
extern const char* const ValueChanged;
}  // namespace Ax

// One attribute value: nothing, a text, a flag, a number, a point, a size,
// one node or a list of nodes, or the frame's native view.
struct AccessibleValue {
  enum Kind { None, Text, Flag, Number, PointValue, SizeValue, NodeValue, NodeList, View };
  Kind kind = None;
  String text;
  bool flag = false;
  double number = 0;
  Point point;
  UI::Size size;
  AccessibleNodePtr node;
  std::vector<AccessibleNodePtr> nodes;
  const void* view = nullptr;

  static AccessibleValue ofText(const String& s);
  static AccessibleValue ofFlag(bool b);
  static AccessibleValue ofNumber(double d);
  static AccessibleValue ofNode(const AccessibleNodePtr& n);
  static AccessibleValue ofNodes(std::vector<AccessibleNodePtr> n);
  static AccessibleValue ofView(const void* v);
  bool isNone() const { return kind == None; }
};

// A node of the accessibility tree: what accessibility clients ask of one
// window. It never owns its window; detach cuts it off from the window
// (the tree is thrown away whenever the window tree changes), after which
// it answers as a node without a window.
class AccessibleNode : public std::enable_shared_from_this<AccessibleNode> {
 public:
  // The parent is a node, or for a top-level node none (its parent is the
  // frame's native view).
  AccessibleNode(Window* pWindow, AccessibleNode* pParent, const void* pView);
  virtual ~AccessibleNode();

  // The node of a window, from the registered providers first, then the
  // plain kinds of this layer; null for a null window.
  static AccessibleNodePtr nodeForWindow(Window* pWindow, AccessibleNode* pParent, const void* pView);

  Window* getWindow() const { return m_pWindow; }
  AccessibleNode* getParentNode() const { return m_pParent; }
  const void* getView() const { return m_pView; }
  virtual AccessibleNode* findNodeForWindow(Window* pWindow);
  virtual Rect screenRect() const;
  virtual void detach();
  virtual bool isLeafNode() const;
  virtual bool isIgnored() const;
  virtual std::vector<String> attributeNames() const;
  virtual AccessibleValue attributeValue(const String& name) const;
  virtual bool isAttributeSettable(const String& name) const;
  virtual void setAttributeValue(const String& name, const AccessibleValue& value);
  virtual std::vector<String> actionNames() const { return {}; }
  virtual String actionDescription(const String& action) const { return action; }
  virtual void performAction(const String&) {}
  // A point in screen coordinates (top left origin).
  virtual AccessibleNode* hitTest(const Point& screenPoint);
  virtual AccessibleNode* focusedElement();
  // "<class: address>: description".
  String describe() const;
  virtual const char* className() const { return "AccessibleNode"; }
  virtual void appendDot(std::string& out) const;
  // The nearest ancestor that is not ignored, or null for the view.
  AccessibleNode* unignoredAncestor() const;

 protected:
  Window* m_pWindow;
  AccessibleNode* m_pParent;
  const void* m_pView;
};

// The node of a container window. It is ignored while hidden, when forced,
// or with fewer than two unignored children, which then move up to the
// nearest unignored ancestor.
class AccessibleGroup : public AccessibleNode {
 public:
  using AccessibleNode::AccessibleNode;

  const std::vector<AccessibleNodePtr>& children();
  bool hasBuiltChildren() const { return m_bBuilt; }
  unsigned unignoredChildCount();
  void setForceIgnored(bool b) { m_bForceIgnored = b; }
  bool isForceIgnored() const { return m_bForceIgnored; }

  AccessibleNode* findNodeForWindow(Window* pWindow) override;
  void detach() override;
  bool isIgnored() const override;
  std::vector<String> attributeNames() const override;
  AccessibleValue attributeValue(const String& name) const override;
  AccessibleNode* hitTest(const Point& screenPoint) override;
  AccessibleNode* focusedElement() override;
  const char* className() const override { return "AccessibleGroup"; }
  void appendDot(std::string& out) const override;

 private:
  std::vector<AccessibleNodePtr> m_children;
  bool m_bBuilt = false;
  checked_value<unsigned int> m_unignoredCount;
  bool m_bForceIgnored = false;
};

// The unignored nodes of a list, ignored nodes replaced by their own
// unignored children.
std::vector<AccessibleNodePtr> unignoredChildren(const std::vector<AccessibleNodePtr>& nodes);

// Node providers of one shared object: a deliverable registers the node
// kinds of its widgets; each shared object consults only its own.
using AccessibleNodeProvider = AccessibleNodePtr (*)(Window* pWindow, AccessibleNode* pParent, const void* pView);
void registerAccessibleNodeProvider(AccessibleNodeProvider provider);
// As above, but consulted before every provider registered so far: a family
// of derived widgets goes ahead of the provider of their bases, whatever the
// order in which the shared object's registrations run.
void registerAccessibleNodeProviderFirst(AccessibleNodeProvider provider);
// The providers that this shared object consults, in registration order.
std::vector<AccessibleNodeProvider> getAccessibleNodeProviders();

// The accessibility server of one frame, owned by the frame.
class AccessibilityServerRoot {
 public:
  using NotificationSink = std::function<void(AccessibleNode* pNode, const char* notification)>;

  explicit AccessibilityServerRoot(Frame* pFrame) : m_pFrame(pFrame) {}
  virtual ~AccessibilityServerRoot();

  virtual void windowCreated(Window*) { detachChildren(); }
  virtual void windowRemoved(Window*) { detachChildren(); }
  virtual void focusChanged(Window* pWindow);
  virtual void invalidate() { detachChildren(); }
  virtual void detachAll() { detachChildren(); }
  // The frame is going away.
  void shutdown() { detachAll(); }

  // A window registered here (an in-window dialog while it shows) is an
  // element of its own beside the top-level windows, after them and so on
  // top of them, and no longer one of its parent's children. Registering
  // and unregistering throw the built tree away; a window that leaves the
  // frame or is destroyed is unregistered by the frame, with its subtree.
  void registerWindow(Window* pWindow);
  void unregisterWindow(Window* pWindow);
  // Unregisters the window and every registered window inside it.
  void unregisterSubtree(Window* pWindow);
  bool isRegistered(const Window* pWindow) const;
  const std::vector<Window*>& getRegisteredWindows() const { return m_registered; }

  // One node per top-level window of the frame, then one per registered
  // window, built on first use.
  const std::vector<AccessibleNodePtr>& getChildren();
  bool hasBuiltChildren() const { return m_bBuilt; }
  std::string getDotGraph() const;
  Frame* getFrame() const { return m_pFrame; }
  // Where notifications go (the windowing system's accessibility bridge);
  // they are counted in any case.
  void setNotificationSink(NotificationSink sink) { m_sink = std::move(sink); }
  void post(AccessibleNode* pNode, const char* notification);
  int getNotificationCount() const { return m_nNotifications; }

 private:
  void detachChildren();

  Frame* m_pFrame;
  std::vector<AccessibleNodePtr> m_children;
  std::vector<Window*> m_registered;
  bool m_bBuilt = false;
  NotificationSink m_sink;
  int m_nNotifications = 0;
};

AccessibilityServerRoot* createAccessibilityServer(Frame* pFrame);

// The window's description: its name without a trailing type word.
String getAccessibilityDescription(Window* pWindow);
// The frame's focus window, or its parent when it is a slider inside one.
Window* getFocusedAccessibleWindow(Frame* pFrame);
Window* getAccessibleFocusTarget(Window* pWindow);
// The window's rectangle on screen (top left origin).
Rect getScreenRect(Window* pWindow);
// The accessibility server's node hooks of the frame view: children (the
// top-level nodes), the focused element and the node under a screen point;
// null or the empty list without a frame.
std::vector<AccessibleNodePtr> accessibleChildrenOfFrame(Frame* pFrame);
AccessibleNode* accessibleFocusedElementOfFrame(Frame* pFrame);
AccessibleNode* accessibleHitTestOfFrame(Frame* pFrame, const Point& screenPoint);

}  // namespace Native
}  // namespace UI
