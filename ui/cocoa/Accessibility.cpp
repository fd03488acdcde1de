/*
 * Turns a frame's windows into a tree of accessibility nodes and answers questions about it:
 * attributes, focus, hit tests and a DOT graph for debugging. The server root builds nodes on
 * demand through nodeForWindow, which asks the registered providers first, and groups build their
 * own children the same way. Ignored nodes stay in the tree, but unignoredChildren replaces an
 * ignored group with its contents. Nodes hold raw pointers to windows and parents, so the tree is
 * detached before it is dropped; the next getChildren builds a new one.
 */
#include "ui/cocoa/Accessibility.h"

#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "ui/core/Frame.h"
#include "ui/core/Window.h"

namespace UI {
namespace Native {

namespace Ax {
const char* const Role = "AXRole";
const char* const Description = "AXDescription";
const char* const Parent = "AXParent";
const char* const Position = "AXPosition";
const char* const Size = "AXSize";
const char* const Help = "AXHelp";
const char* const WindowAttr = "AXWindow";
const char* const TopLevelUIElement = "AXTopLevelUIElement";
const char* const RoleDescription = "AXRoleDescription";
const char* const Focused = "AXFocused";
const char* const Children = "AXChildren";
const char* const Enabled = "AXEnabled";
const char* const Value = "AXValue";
// The two TS names are not attributes of the platform. The base attributeNames lists them only
// when the window has a text to give for them.
const char* const BoundParameter = "TSBoundParameter";
const char* const WindowType = "TSWindowType";
const char* const GroupRole = "AXGroup";
const char* const FocusedUIElementChanged = "AXFocusedUIElementChanged";
const char* const ValueChanged = "AXValueChanged";
}  // namespace Ax

AccessibleValue AccessibleValue::ofText(const String& s) {
  AccessibleValue v;
  v.kind = Text;
  v.text = s;
  return v;
}
AccessibleValue AccessibleValue::ofFlag(bool b) {
  AccessibleValue v;
  v.kind = Flag;
  v.flag = b;
  return v;
}
AccessibleValue AccessibleValue::ofNumber(double d) {
  AccessibleValue v;
  v.kind = Number;
  v.number = d;
  return v;
}
// A null node becomes None, so a reader that sees NodeValue can rely on a non-null pointer. ofView
// keeps the same rule.
AccessibleValue AccessibleValue::ofNode(const AccessibleNodePtr& n) {
  AccessibleValue v;
  v.kind = n ? NodeValue : None;
  v.node = n;
  return v;
}
// An empty list stays a NodeList, which tells "no children" apart from "no such attribute".
AccessibleValue AccessibleValue::ofNodes(std::vector<AccessibleNodePtr> n) {
  AccessibleValue v;
  v.kind = NodeList;
  v.nodes = std::move(n);
  return v;
}
AccessibleValue AccessibleValue::ofView(const void* view) {
  AccessibleValue v;
  v.kind = view ? View : None;
  v.view = view;
  return v;
}

// ---- Providers ---------------------------------------------------------------------

namespace {

// The image is the path of the binary that holds the provider function, looked up once at
// registration.
struct ProviderEntry {
  AccessibleNodeProvider provider;
  std::string image;
};

// A static inside the function is constructed on first use, so providers may register from static
// initialisers in other source files, whatever order those run in.
std::vector<ProviderEntry>& providerEntries() {
  static std::vector<ProviderEntry> entries;
  return entries;
}

// Gives an empty string when dladdr cannot place the address.
std::string imageOf(const void* address) {
  Dl_info info;
  if (!dladdr(address, &info) || !info.dli_fname) return std::string();
  return info.dli_fname;
}

// The shared object (or program) that holds this code.
const std::string& ownImage() {
  static const std::string image = imageOf(reinterpret_cast<const void*>(&getAccessibleNodeProviders));
  return image;
}

}  // namespace

// A provider that is already registered keeps its place. Order matters, because nodeForWindow
// takes the first node that a provider returns.
void registerAccessibleNodeProvider(AccessibleNodeProvider provider) {
  if (!provider) return;
  for (const ProviderEntry& e : providerEntries())
    if (e.provider == provider) return;
  providerEntries().push_back(ProviderEntry{provider, imageOf(reinterpret_cast<const void*>(provider))});
}

// Moves a known provider instead of listing it twice: with A, B registered, calling this for B
// gives B, A. The latest caller ends up in front.
void registerAccessibleNodeProviderFirst(AccessibleNodeProvider provider) {
  if (!provider) return;
  std::vector<ProviderEntry>& entries = providerEntries();
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (it->provider == provider) {
      entries.erase(it);
      break;
    }
  entries.insert(entries.begin(), ProviderEntry{provider, imageOf(reinterpret_cast<const void*>(provider))});
}

// Leaves out providers whose function lives in another binary than this code. The result is a
// copy, so a provider that registers another one while nodeForWindow loops does not disturb that
// loop.
std::vector<AccessibleNodeProvider> getAccessibleNodeProviders() {
  std::vector<AccessibleNodeProvider> own;
  for (const ProviderEntry& e : providerEntries())
    if (strcasecmp(e.image.c_str(), ownImage().c_str()) == 0) own.push_back(e.provider);
  return own;
}

// ---- Free functions -----------------------------------------------------------------

namespace {

// Removes the suffix once at most. The suffixes passed in begin with a space, so a control named
// just "Button" keeps its name.
String withoutSuffix(const String& text, const char* suffix) {
  const String s(suffix);
  if (text.Length() >= s.Length() && text.EndsWith(s, false)) return text.Left(text.Length() - s.Length());
  return text;
}

}  // namespace

// The name is the window's own minus the words for its control type. Where two suffixes are tried,
// the inner one goes first: a PushButton named "Play Button PushButton" becomes "Play Button" and
// then "Play". A type not listed keeps its full name.
String getAccessibilityDescription(Window* pWindow) {
  if (!pWindow) return String();
  const String name = pWindow->getName();
  const String type = pWindow->getTypeName();
  if (type == "PushButton") return withoutSuffix(withoutSuffix(name, " PushButton"), " Button");
  if (type == "Button" || type == "CheckBox" || type == "RadioButton") return withoutSuffix(name, " Button");
  if (type == "SliderGroup" || type == "Slider") return withoutSuffix(withoutSuffix(name, " Slider"), " SliderGroup");
  if (type == "Edit") return withoutSuffix(withoutSuffix(name, " Edit"), " Text");
  if (type == "ListBox") return withoutSuffix(name, " ListBox");
  if (type == "Text") return withoutSuffix(name, " Label");
  if (type == "ComboBox") return withoutSuffix(name, " ComboBox");
  if (type == "Knob") return withoutSuffix(name, " Knob");
  return name;
}

// A Slider that has a parent is represented by that parent. Focus queries and focus notifications
// both go through here, so they agree on which window has the focus.
Window* getAccessibleFocusTarget(Window* pWindow) {
  if (pWindow && pWindow->getParent() && pWindow->getTypeName() == "Slider") return pWindow->getParent();
  return pWindow;
}

Window* getFocusedAccessibleWindow(Frame* pFrame) {
  if (!pFrame) return nullptr;
  return getAccessibleFocusTarget(pFrame->getFocusWindow());
}

// Adds the frame's screen origin and the window's position in the frame: with the origin at (100,
// 50) and the window at (20, 10), the local rectangle moves by (120, 60). Without a frame the
// origin counts as (0, 0). A null window gives a rectangle whose ends lie before its starts.
Rect getScreenRect(Window* pWindow) {
  if (!pWindow) return Rect(0, -1, 0, -1);
  const Rect local = pWindow->getLocalRect();
  Frame* frame = pWindow->getFrame();
  const Point origin = frame ? frame->getScreenOrigin() : Point(0, 0);
  const Point& at = pWindow->getAbsolutePosition();
  return local.offset(origin.x + at.x, origin.y + at.y);
}

// ---- Base node ------------------------------------------------------------------------

AccessibleNode::AccessibleNode(Window* pWindow, AccessibleNode* pParent, const void* pView)
    : m_pWindow(pWindow), m_pParent(pParent), m_pView(pView) {}

AccessibleNode::~AccessibleNode() = default;

// The first provider that returns a node decides; one that returns null passes the window on.
// Returns null only for a null window.
AccessibleNodePtr AccessibleNode::nodeForWindow(Window* pWindow, AccessibleNode* pParent, const void* pView) {
  if (!pWindow) return nullptr;
  for (AccessibleNodeProvider provider : getAccessibleNodeProviders())
    if (AccessibleNodePtr node = provider(pWindow, pParent, pView)) return node;
  // Without a node kind of its own, a control without children is a plain
  // leaf; every other window is a group.
  if (pWindow->getChildCount() == 0 && !pWindow->isAccessibilityIgnored())
    return std::make_shared<AccessibleNode>(pWindow, pParent, pView);
  // A childless window that is marked as ignored also lands here. Its group counts no children, so
  // it is ignored as well.
  return std::make_shared<AccessibleGroup>(pWindow, pParent, pView);
}

// The null test matters: a detached node has a null window too and must not match a search for
// null.
AccessibleNode* AccessibleNode::findNodeForWindow(Window* pWindow) {
  return pWindow && pWindow == m_pWindow ? this : nullptr;
}

Rect AccessibleNode::screenRect() const { return getScreenRect(m_pWindow); }

// Others may still share ownership of this node after its window is gone. With the pointers
// cleared, the methods here take their null branches instead of reaching freed objects.
void AccessibleNode::detach() {
  m_pWindow = nullptr;
  m_pParent = nullptr;
  m_pView = nullptr;
}

bool AccessibleNode::isLeafNode() const { return m_pWindow && !m_pWindow->isAccessibilityIgnored(); }

// Detached, hidden and ignored windows all count as ignored, so callers need no separate test for
// them.
bool AccessibleNode::isIgnored() const { return !m_pWindow || !m_pWindow->isVisible() || !isLeafNode(); }

std::vector<String> AccessibleNode::attributeNames() const {
  std::vector<String> names = {Ax::Role,      Ax::Description,       Ax::Parent,          Ax::Position,
                               Ax::Size,      Ax::Help,              Ax::WindowAttr,      Ax::TopLevelUIElement,
                               Ax::RoleDescription, Ax::Focused};
  if (m_pWindow && !m_pWindow->getAccessibilityText().IsEmpty()) names.push_back(Ax::BoundParameter);
  if (m_pWindow && !m_pWindow->getTypeName().IsEmpty()) names.push_back(Ax::WindowType);
  return names;
}

// Null means that no node above is exposed; callers then use the native view as the parent. Asking
// a group whether it is ignored can build that group's children.
AccessibleNode* AccessibleNode::unignoredAncestor() const {
  for (AccessibleNode* p = m_pParent; p; p = p->m_pParent)
    if (!p->isIgnored()) return p;
  return nullptr;
}

// Description comes before the null check because a detached node still answers it, with empty
// text. Every other name then gives None, as does an unknown name or an empty tool tip.
AccessibleValue AccessibleNode::attributeValue(const String& name) const {
  if (name == Ax::Description) return AccessibleValue::ofText(m_pWindow ? getAccessibilityDescription(m_pWindow) : String(""));
  if (!m_pWindow) return AccessibleValue();
  if (name == Ax::Help) {
    const String tip = m_pWindow->getToolTipText();
    return tip.IsEmpty() ? AccessibleValue() : AccessibleValue::ofText(tip);
  }
  if (name == Ax::Parent) {
    AccessibleNode* ancestor = unignoredAncestor();
    // shared_from_this needs the ancestor to be owned by a shared pointer, so nodes must be
    // created with make_shared or the like, never on the stack.
    if (ancestor) return AccessibleValue::ofNode(ancestor->shared_from_this());
    return AccessibleValue::ofView(m_pView);
  }
  if (name == Ax::Position) {
    const Rect r = screenRect();
    AccessibleValue v;
    v.kind = AccessibleValue::PointValue;
    v.point = Point(r.left, r.top);
    return v;
  }
  if (name == Ax::Size) {
    AccessibleValue v;
    v.kind = AccessibleValue::SizeValue;
    v.size = UI::Size(m_pWindow->getWidth(), m_pWindow->getHeight());
    return v;
  }
  // Compares with the mapped focus window: when a Slider with a parent has the focus, the parent's
  // node reports true and the Slider's own reports false.
  if (name == Ax::Focused)
    return AccessibleValue::ofFlag(getFocusedAccessibleWindow(m_pWindow->getFrame()) == m_pWindow);
  if (name == Ax::Enabled) return AccessibleValue::ofFlag(m_pWindow->isEnabled());
  if (name == Ax::WindowAttr || name == Ax::TopLevelUIElement) return AccessibleValue::ofView(m_pView);
  if (name == Ax::BoundParameter) {
    const String t = m_pWindow->getAccessibilityText();
    return t.IsEmpty() ? AccessibleValue() : AccessibleValue::ofText(t);
  }
  if (name == Ax::WindowType) {
    const String t = m_pWindow->getTypeName();
    return t.IsEmpty() ? AccessibleValue() : AccessibleValue::ofText(t);
  }
  return AccessibleValue();
}

bool AccessibleNode::isAttributeSettable(const String& name) const { return name == Ax::Focused || name == Ax::Value; }

// Acts only on a true flag for the focus. Setting it to false does not take the focus away, and
// other names or kinds are passed over.
void AccessibleNode::setAttributeValue(const String& name, const AccessibleValue& value) {
  if (!m_pWindow) return;
  if (name == Ax::Focused && value.kind == AccessibleValue::Flag && value.flag) m_pWindow->setFocus();
}

AccessibleNode* AccessibleNode::hitTest(const Point&) { return this; }
AccessibleNode* AccessibleNode::focusedElement() { return this; }

String AccessibleNode::describe() const {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%p", static_cast<const void*>(this));
  return String("<%1: %2>: %3")
      .Arg(String(className()))
      .Arg(String(buffer))
      .Arg(attributeValue(Ax::Description).text);
}

namespace {

std::string address(const void* p) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%p", p);
  return buffer;
}

// The direct parent, ignored or not; a node without one hangs from the native view.
const void* parentAddress(const AccessibleNode* n) {
  return n->getParentNode() ? static_cast<const void*>(n->getParentNode()) : n->getView();
}

}  // namespace

// Writes the node in red if it is exposed and black if ignored. The plain dotted edge goes to the
// direct parent, the red dotted one to the parent that a client sees, so the two differ where
// ignored groups lie between.
void AccessibleNode::appendDot(std::string& out) const {
  const std::string self = address(this);
  out += "\"" + self + "\" [label=\"" + std::string(attributeValue(Ax::Description).text.CStr()) + "\\n" + self +
         "\" color=" + (isIgnored() ? "black" : "red") + "];\n";
  if (!isIgnored()) {
    AccessibleNode* ancestor = unignoredAncestor();
    const void* parent = ancestor ? static_cast<const void*>(ancestor) : m_pView;
    out += "\"" + self + "\" -> \"" + address(parent) + "\" [color=red style=dotted];\n";
  }
  out += "\"" + self + "\" -> \"" + address(parentAddress(this)) + "\" [style=dotted];\n";
}

// ---- Group node ------------------------------------------------------------------------

const std::vector<AccessibleNodePtr>& AccessibleGroup::children() {
  // The method returns a reference, so the empty answer needs an object that outlives the call.
  static const std::vector<AccessibleNodePtr> none;
  // A hidden group answers with nothing and does not mark itself built, so its children can still
  // be built once it is shown.
  if (!m_pWindow || !m_pWindow->isVisible()) return none;
  if (!m_bBuilt) {
    // Set before the loop, so that a nested call gets the partly filled list instead of building
    // again. Windows added after the build do not appear by themselves; they need new nodes.
    m_bBuilt = true;
    // A child registered with the frame's server is an element of its own there.
    Frame* frame = m_pWindow->getFrame();
    AccessibilityServerRoot* server = frame && frame->hasAccessibilityRoot() ? frame->getAccessibilityRoot() : nullptr;
    for (unsigned i = 0; i < m_pWindow->getChildCount(); ++i) {
      Window* child = m_pWindow->getChild(i);
      if (server && server->isRegistered(child)) continue;
      if (AccessibleNodePtr node = nodeForWindow(child, this, m_pView)) m_children.push_back(std::move(node));
    }
  }
  return m_children;
}

// Flattens ignored groups to any depth and keeps the order: A, an ignored group holding B and C,
// then D gives A, B, C, D. An ignored node that is not a group disappears, and so does a hidden
// group, whose children() is empty.
std::vector<AccessibleNodePtr> unignoredChildren(const std::vector<AccessibleNodePtr>& nodes) {
  std::vector<AccessibleNodePtr> out;
  for (const AccessibleNodePtr& n : nodes) {
    if (!n) continue;
    if (!n->isIgnored()) {
      out.push_back(n);
    } else if (auto* group = dynamic_cast<AccessibleGroup*>(n.get())) {
      const std::vector<AccessibleNodePtr> inner = unignoredChildren(group->children());
      out.insert(out.end(), inner.begin(), inner.end());
    }
  }
  return out;
}

// The count is kept after the first call, so hiding a child later does not change it by itself.
unsigned AccessibleGroup::unignoredChildCount() {
  if (!m_unignoredCount.valid()) {
    // Counted without asking this node whether it is ignored (that asks the count).
    m_unignoredCount = static_cast<unsigned>(unignoredChildren(children()).size());
  }
  return m_unignoredCount.get();
}

// A group is exposed only if it holds at least two exposed elements; with one, that element takes
// the group's place in its parent. The question goes down to the children and never up, so it
// cannot loop. The const_cast is needed because counting may build the children.
bool AccessibleGroup::isIgnored() const {
  auto* self = const_cast<AccessibleGroup*>(this);
  if (!m_pWindow || !m_pWindow->isVisible() || m_bForceIgnored) return true;
  return self->unignoredChildCount() < 2;
}

// Searches depth first and builds groups on the way. The node found may be an ignored one, and
// windows below a hidden group are not found.
AccessibleNode* AccessibleGroup::findNodeForWindow(Window* pWindow) {
  if (pWindow && pWindow == m_pWindow) return this;
  for (const AccessibleNodePtr& child : children())
    if (AccessibleNode* found = child->findNodeForWindow(pWindow)) return found;
  return nullptr;
}

// Children go first, while the list still exists: each holds a raw pointer to this group, which
// must be cleared in case a child outlives it.
void AccessibleGroup::detach() {
  for (const AccessibleNodePtr& child : m_children) child->detach();
  m_children.clear();
  m_bBuilt = false;
  AccessibleNode::detach();
}

// Replaces the base list, so a group does not announce the TS attributes, though attributeValue
// still answers them through the base.
std::vector<String> AccessibleGroup::attributeNames() const {
  return {Ax::Role,       Ax::Description,       Ax::Parent,          Ax::Position, Ax::Size, Ax::Help,
          Ax::WindowAttr, Ax::TopLevelUIElement, Ax::RoleDescription, Ax::Focused,  Ax::Children};
}

AccessibleValue AccessibleGroup::attributeValue(const String& name) const {
  if (!m_pWindow && name != Ax::Description) return AccessibleValue();
  if (name == Ax::Role) return AccessibleValue::ofText(Ax::GroupRole);
  if (name == Ax::RoleDescription) return AccessibleValue::ofText("group");
  if (name == Ax::Children) return AccessibleValue::ofNodes(unignoredChildren(const_cast<AccessibleGroup*>(this)->children()));
  return AccessibleNode::attributeValue(name);
}

// The first exposed child that contains the point wins, and the search goes on inside it. The
// group does not test its own rectangle, so the caller must have done so; a point outside the
// children gives the group itself.
AccessibleNode* AccessibleGroup::hitTest(const Point& screenPoint) {
  if (!m_pWindow) return this;
  for (const AccessibleNodePtr& child : unignoredChildren(children()))
    if (child->screenRect().contains(screenPoint)) return child->hitTest(screenPoint);
  return this;
}

// Looks for the focus window here, then among the direct children, then inside the child that is
// its ancestor. If the focus is elsewhere or nowhere, the group itself is the answer.
AccessibleNode* AccessibleGroup::focusedElement() {
  if (!m_pWindow) return this;
  Window* focus = getFocusedAccessibleWindow(m_pWindow->getFrame());
  if (focus == m_pWindow) return this;
  for (const AccessibleNodePtr& child : children())
    if (child->getWindow() == focus) return child.get();
  for (const AccessibleNodePtr& child : children())
    if (child->getWindow() && focus && child->getWindow()->isAncestorOf(focus)) return child->focusedElement();
  return this;
}

void AccessibleGroup::appendDot(std::string& out) const {
  // Must come first: it asks isIgnored, which builds the children of a visible group that is not
  // forced to be ignored, and the loops below read m_children directly.
  AccessibleNode::appendDot(out);
  const std::string self = address(this);
  for (const AccessibleNodePtr& child : m_children) {
    child->appendDot(out);
    out += "\"" + self + "\" -> \"" + address(child.get()) + "\";\n";
  }
  // Red edges lead to the children a client sees, which may sit several levels down when ignored
  // groups are passed through.
  if (m_bBuilt)
    for (const AccessibleNodePtr& child : unignoredChildren(m_children))
      out += "\"" + self + "\" -> \"" + address(child.get()) + "\" [color=red];\n";
}

// ---- Server --------------------------------------------------------------------------------

AccessibilityServerRoot::~AccessibilityServerRoot() { detachChildren(); }

// Detaches before clearing, since a client may still share a node. Resetting m_bBuilt makes the
// next getChildren build the tree again.
void AccessibilityServerRoot::detachChildren() {
  for (const AccessibleNodePtr& n : m_children) n->detach();
  m_children.clear();
  m_bBuilt = false;
}

// A newly registered window must leave its parent's group and become an entry of its own, so the
// whole tree is dropped. The list holds raw pointers that getChildren uses later: unregister a
// window before it is destroyed.
void AccessibilityServerRoot::registerWindow(Window* pWindow) {
  if (!pWindow || isRegistered(pWindow)) return;
  m_registered.push_back(pWindow);
  detachChildren();
}

void AccessibilityServerRoot::unregisterWindow(Window* pWindow) {
  const auto it = std::find(m_registered.begin(), m_registered.end(), pWindow);
  if (it == m_registered.end()) return;
  m_registered.erase(it);
  detachChildren();
}

// Removes all matching windows in one pass and drops the tree once, or leaves it alone when
// nothing matched.
void AccessibilityServerRoot::unregisterSubtree(Window* pWindow) {
  if (!pWindow) return;
  const auto inside = [pWindow](Window* w) { return pWindow->isAncestorOf(w, true); };
  const auto end = std::remove_if(m_registered.begin(), m_registered.end(), inside);
  if (end == m_registered.end()) return;
  m_registered.erase(end, m_registered.end());
  detachChildren();
}

bool AccessibilityServerRoot::isRegistered(const Window* pWindow) const {
  return pWindow && std::find(m_registered.begin(), m_registered.end(), pWindow) != m_registered.end();
}

// Built on first use and kept until detachChildren. These nodes get no parent node, so their
// parent is the frame's native view. The order, top-level windows and then registered ones, is
// what accessibleHitTestOfFrame relies on.
const std::vector<AccessibleNodePtr>& AccessibilityServerRoot::getChildren() {
  if (!m_bBuilt && m_pFrame) {
    m_bBuilt = true;
    const void* view = m_pFrame->getNativeView();
    for (unsigned i = 0; i < m_pFrame->getTopLevelWindows().size(); ++i)
      if (AccessibleNodePtr n = AccessibleNode::nodeForWindow(m_pFrame->getTopLevelWindow(i), nullptr, view))
        m_children.push_back(std::move(n));
    for (Window* w : m_registered)
      if (AccessibleNodePtr n = AccessibleNode::nodeForWindow(w, nullptr, view)) m_children.push_back(std::move(n));
  }
  return m_children;
}

// The counter also rises when no sink is set.
void AccessibilityServerRoot::post(AccessibleNode* pNode, const char* notification) {
  ++m_nNotifications;
  if (m_sink) m_sink(pNode, notification);
}

// Posts one notification at most, for the first node found. A focus window that has no node in the
// tree posts nothing.
void AccessibilityServerRoot::focusChanged(Window* pWindow) {
  Window* target = getAccessibleFocusTarget(pWindow);
  for (const AccessibleNodePtr& n : getChildren()) {
    if (AccessibleNode* found = n->findNodeForWindow(target)) {
      post(found, Ax::FocusedUIElementChanged);
      return;
    }
  }
}

// Starts from the nodes built so far and does not call getChildren: before the first request for
// the children, the graph holds just the frame's view.
std::string AccessibilityServerRoot::getDotGraph() const {
  const void* view = m_pFrame ? static_cast<const void*>(m_pFrame->getNativeView()) : nullptr;
  std::string out = "digraph accessibility {\n";
  out += "\"" + address(view) + "\" [label=\"" + std::string(m_pFrame ? m_pFrame->getName().CStr() : "") + "\\n" +
         address(view) + "\"];\n";
  for (const AccessibleNodePtr& n : m_children) {
    n->appendDot(out);
    out += "\"" + address(view) + "\" -> \"" + address(n.get()) + "\";\n";
  }
  out += "}";
  return out;
}

// The caller receives ownership of the new object.
AccessibilityServerRoot* createAccessibilityServer(Frame* pFrame) { return new AccessibilityServerRoot(pFrame); }

std::vector<AccessibleNodePtr> accessibleChildrenOfFrame(Frame* pFrame) {
  if (!pFrame) return {};
  return unignoredChildren(pFrame->getAccessibilityRoot()->getChildren());
}

// A null frame gives a null focus window, so the early return also protects the use of pFrame
// below. The returned pointer is not owning and lasts only as long as the tree.
AccessibleNode* accessibleFocusedElementOfFrame(Frame* pFrame) {
  Window* focus = getFocusedAccessibleWindow(pFrame);
  if (!focus) return nullptr;
  for (const AccessibleNodePtr& n : pFrame->getAccessibilityRoot()->getChildren())
    if (AccessibleNode* found = n->findNodeForWindow(focus)) return found->focusedElement();
  return nullptr;
}

// Runs through the whole list so that the last match wins: if a top-level window and a registered
// one both contain the point, the registered one answers. Inside a group it is the first match
// that wins.
AccessibleNode* accessibleHitTestOfFrame(Frame* pFrame, const Point& screenPoint) {
  if (!pFrame) return nullptr;
  const std::vector<AccessibleNodePtr>& nodes = pFrame->getAccessibilityRoot()->getChildren();
  AccessibleNode* result = nullptr;
  // Top-level windows first, then the registered ones, each later one on top.
  for (const AccessibleNodePtr& node : nodes) {
    Window* window = node ? node->getWindow() : nullptr;
    if (window && getScreenRect(window).contains(screenPoint))
      result = node->hitTest(screenPoint);
  }
  return result;
}

}  // namespace Native
}  // namespace UI
