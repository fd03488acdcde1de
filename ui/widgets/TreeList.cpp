/*
 * Shows a tree of nodes as equally high rows in a scroll view. Nodes form the model: a hidden root
 * holds them through shared pointers, and each carries its selected and collapsed flags and a
 * plain pointer to its row window. Two tables find rows by ID and nodes by window, and adding,
 * removing and clearing keep them in step with the tree. Changes to filters or folding end in
 * relayout, which collects the visible nodes, stacks their rows and hands the same list to the
 * line overlay. Rows report presses back through signals, and the list turns them into selection
 * or folding.
 */
#include "ui/widgets/TreeList.h"

#include <algorithm>

#include "TsBase/Util/PropertySerializer.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/core/ScrollView.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

// The filter must already be lower case, as setNameFilter stores it; only the name is lowered
// here.
bool containsLowered(const String& name, const String& loweredFilter) {
  return name.ToLower().Find(loweredFilter, 0, false).valid();
}

}  // namespace

// ---- Nodes ----------------------------------------------------------------------------

TreeNode::TreeNode(String n, int d, unsigned int i, TreeList* o, TreeNode* p, Window* w)
    : name(std::move(n)), window(w), depth(d), id(i), owner(o), parent(p) {}

void TreeNode::removeChild(const TreeNode* child) {
  for (auto it = children.begin(); it != children.end(); ++it) {
    if (it->get() != child) continue;
    // Erasing invalidates the iterator, so the loop must end here. The node is destroyed too
    // unless someone else still shares it.
    children.erase(it);
    return;
  }
}

// Repaints the row but neither relayouts nor reports the change; that is left to the callers in
// the list.
void TreeNode::setSelected(bool s) {
  if (s == selected) return;
  selected = s;
  if (item) item->invalidate();
}

// Cuts the links at every level, so a node still shared elsewhere does not keep its descendants
// alive.
void TreeNode::releaseChildren() {
  for (const std::shared_ptr<TreeNode>& child : children) child->releaseChildren();
  children.clear();
}

String TreeNode::getLayoutName() const { return window ? window->getLayoutName() : String(""); }

// Unset means the node has no such property to show, and nodeMatches then rejects it. A property
// that exists but cannot be turned into text gives "--", which counts as present.
checked_value<String> TreeNode::getFilterPropertyValue() const {
  if (!window || !owner || owner->getPropertyNameFilter().IsEmpty()) return checked_value<String>();
  const Util::PropertyRecord* record = window->findProperty(owner->getPropertyNameFilter());
  if (!record) return checked_value<String>();
  Canvas* canvas = owner->getCanvas();
  checked_value<String> text;
  if (canvas && record->typeName.valid())
    text = canvas->getPropertySerializer().serialize(record->typeName.get(), record->value);
  return checked_value<String>(text.valid() ? text.get() : String("--"));
}

// ---- List -------------------------------------------------------------------------------

TreeList::TreeList(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name)) {
  addStyleClass("TreeList");
  // The root has depth 0 and is in neither table. It is not shown itself, because collecting
  // starts with its children, so top-level items have depth 1.
  m_root = std::make_shared<TreeNode>(String("----TreeList Root Node----"), 0, 0u, this, nullptr, nullptr);
  m_pScrollView = new ScrollView(frame, this, "Scroll View", ScrollView::Free, 0, 0);
  m_pLineOverlay = new TreeListLineOverlay(frame, m_pScrollView, "Line Overlay");
  // collectVisible stops at a collapsed node, so a collapsed root would hide the entire tree.
  m_root->collapsed = false;
  m_pScrollView->setBorderColor(checked_value<unsigned int>(0xFF000000u));
}

TreeList::~TreeList() {
  m_itemsById.clear();
  m_nodesByWindow.clear();
}

void TreeList::layoutChildren() {
  if (m_pScrollView) m_pScrollView->setBounds(0, 0, getWidth(), getHeight());
}

// Without a parent window the item goes to the top level. An unknown parent window gives an unset
// result and changes nothing, not even the ID counter.
checked_value<unsigned int> TreeList::addItem(const String& name, bool relayoutNow, Window* parentWindow,
                                              Window* window) {
  TreeNode* parent = m_root.get();
  if (parentWindow) {
    auto it = m_nodesByWindow.find(parentWindow);
    if (it == m_nodesByWindow.end()) return checked_value<unsigned int>();
    parent = it->second;
  }
  const unsigned int id = static_cast<unsigned int>(++m_nNextId);
  std::shared_ptr<TreeNode> node = std::make_shared<TreeNode>(name, parent->depth + 1, id, this, parent, window);
  // Nodes may share a window, or have none; the table then holds the latest one, which is the node
  // later children of that window are attached to.
  m_nodesByWindow[window] = node.get();
  parent->addChild(node);
  TreeListItem* item =
      new TreeListItem(m_pFrame, m_pScrollView, String("Tree List Item '%1' (ID %2)").Arg(name).Arg(id), node);
  m_itemsById[id] = item;
  // The handlers share the node, so it lives at least as long as these connections.
  item->pressed.connect(this, [this, node]() { onItemPressed(node); });
  item->toggled.connect(this, [this, node]() { onItemToggled(node); });
  node->item = item;
  // A caller adding many items can pass false and call relayout once at the end; until then the
  // new row has no place in the stack.
  if (relayoutNow) relayout();
  return checked_value<unsigned int>(id);
}

// Removes a whole subtree, deepest rows first, and closes the gap each row leaves. An unknown ID
// is ignored.
void TreeList::removeItem(unsigned int id) {
  auto found = m_itemsById.find(id);
  if (found == m_itemsById.end()) return;
  TreeListItem* item = found->second;
  const std::shared_ptr<TreeNode> node = item->getNode();
  if (!node) return;
  // Children by their own IDs: nodes that share a window are all reached.
  const std::vector<std::shared_ptr<TreeNode>> children = node->children;
  for (auto it = children.rbegin(); it != children.rend(); ++it) removeItem((*it)->id);
  // Has to happen while the node is still in the tree, because deselectItems finds nodes by
  // walking it.
  deselectItems(std::vector<unsigned int>{id});
  m_itemsById.erase(id);
  if (node->parent) node->parent->removeChild(node.get());
  node->item = nullptr;
  auto byWindow = m_nodesByWindow.find(node->window);
  // Another node of the same window may own the entry by now; that one must stay findable.
  if (byWindow != m_nodesByWindow.end() && byWindow->second == node.get()) m_nodesByWindow.erase(byWindow);
  const checked_value<unsigned int> index = m_pScrollView->indexOfChild(item);
  if (index.valid()) {
    // Each later row moves to the old position of the row before it. With rows at 0, h, 2h and 3h,
    // removing the second puts the third at h and the fourth at 2h. The copied entries keep the
    // old positions readable while the rows move.
    const std::vector<ScrollView::Entry> entries = m_pScrollView->getEntries();
    for (size_t j = entries.size(); j-- > index.get() + 1;)
      m_pScrollView->setChildPosition(entries[j].window, entries[j - 1].position);
    m_pScrollView->removeChildAt(index.get());
  }
  delete item;
  // The overlay shares the nodes it draws, so it needs the new list to let go of the removed one.
  m_pLineOverlay->setRows(getVisibleNodes());
}

// Empties the tree but keeps the root, ready for new items. The ID counter runs on, so new items
// do not take over the IDs of cleared ones.
void TreeList::clear() {
  const std::map<unsigned int, TreeListItem*> items = m_itemsById;
  // Emptied before the rows are deleted, so a lookup during their destruction finds nothing; the
  // copy still lists them.
  m_itemsById.clear();
  for (const auto& entry : items) delete entry.second;
  m_nodesByWindow.clear();
  m_pLineOverlay->setRows(std::vector<std::shared_ptr<TreeNode>>());
  m_pScrollView->removeAllChildren();
  m_root->releaseChildren();
}

// A copy of the settings, which collectVisible can loosen for one branch without touching the
// list's own.
TreeList::Filters TreeList::currentFilters() const {
  return Filters{selectedLineageOnly, m_nameFilter, m_bPropertyNameFilterActive, m_bPropertyValueFilterEnabled,
                 m_propertyValueFilter};
}

// Tests the node alone. The selection test replaces all others; otherwise name, property and value
// must all pass. The name need only contain its filter, while the value must be equal.
bool TreeList::nodeMatches(const TreeNode& node, const Filters& f) const {
  if (f.selectedOnly) return node.selected;
  if (!f.name.IsEmpty() && !containsLowered(node.name, f.name)) return false;
  if (!f.property) return true;
  const checked_value<String> value = node.getFilterPropertyValue();
  if (!value.valid()) return false;
  if (!f.valueFilter) return true;
  return value.get() == f.value;
}

// A node also counts when only a descendant matches, so the path down to a match stays in the
// list.
bool TreeList::subtreeMatches(const TreeNode& node, const Filters& f) const {
  if (nodeMatches(node, f)) return true;
  for (const std::shared_ptr<TreeNode>& child : node.children)
    if (subtreeMatches(*child, f)) return true;
  return false;
}

// Appends the matching descendants in display order, parents before children. Collapsed nodes hide
// their children unless everything is asked for or a property filter is active.
void TreeList::collectVisible(const TreeNode& node, std::vector<std::shared_ptr<TreeNode>>& out, bool includeAll,
                              const Filters& f) const {
  if (!includeAll && node.collapsed && !f.property) return;
  for (const std::shared_ptr<TreeNode>& child : node.children) {
    if (!subtreeMatches(*child, f)) continue;
    out.push_back(child);
    // Changes the node although the method is const: what a property filter opens stays open after
    // the filter is removed.
    if (f.property) child->collapsed = false;
    Filters next = f;
    if (f.selectedOnly) {
      // Above a selected node only its lineage is kept; below it the selection test is off and
      // everything may show, subject to the property filter.
      next.selectedOnly = !child->selected;
      next.name = String("");
    } else if (!f.name.IsEmpty() && containsLowered(child->name, f.name)) {
      // Once a name matches, its descendants need not: with the filter "ab", a child "Leg" of
      // "Table" is listed when "Table" is expanded.
      next.name = String("");
    }
    collectVisible(*child, out, includeAll, next);
  }
}

std::vector<std::shared_ptr<TreeNode>> TreeList::getVisibleNodes() const {
  std::vector<std::shared_ptr<TreeNode>> out;
  const Filters f = currentFilters();
  if (subtreeMatches(*m_root, f)) collectVisible(*m_root, out, false, f);
  return out;
}

std::vector<std::shared_ptr<TreeNode>> TreeList::getAllNodes() const {
  std::vector<std::shared_ptr<TreeNode>> out;
  // Blank filters match every node and includeAll passes through collapsed ones, so this is the
  // whole tree in display order, with no node expanded on the way.
  collectVisible(*m_root, out, true, Filters{false, String(""), false, false, String("")});
  return out;
}

std::vector<String> TreeList::getAllNames() const {
  std::vector<String> names;
  for (const std::shared_ptr<TreeNode>& n : getAllNodes()) names.push_back(n->name);
  return names;
}

std::vector<String> TreeList::getVisibleNames() const {
  std::vector<String> names;
  for (const std::shared_ptr<TreeNode>& n : getVisibleNodes()) names.push_back(n->name);
  return names;
}

// With duplicate names the first in display order wins; collapsed and filtered nodes are searched
// too.
std::shared_ptr<TreeNode> TreeList::findNode(const String& name) const {
  for (const std::shared_ptr<TreeNode>& n : getAllNodes())
    if (n->name == name) return n;
  return nullptr;
}

TreeListItem* TreeList::findItem(unsigned int id) const {
  auto it = m_itemsById.find(id);
  return it == m_itemsById.end() ? nullptr : it->second;
}

// Rebuilds the stack of rows from the tree. Layout stays suspended until all rows, the overlay and
// the scroll position are in place, and a single update follows.
void TreeList::relayout() {
  m_pScrollView->setLayoutSuspended(true);
  const Point scroll = m_pScrollView->getScrollPosition();
  m_pScrollView->removeAllChildren();
  // Hides every row first, so those that a filter or a collapsed parent now excludes do not stay
  // on screen.
  for (const std::shared_ptr<TreeNode>& n : getAllNodes())
    if (n->item) n->item->hide();
  const std::vector<std::shared_ptr<TreeNode>> rows = getVisibleNodes();
  unsigned int index = 0;
  for (const std::shared_ptr<TreeNode>& n : rows) {
    if (!n->item) continue;
    n->item->show();
    // The index gives the position: the third row, index 2, lies at twice kRowHeight.
    m_pScrollView->insertChild(index, n->item, Point(0, kRowHeight * static_cast<int>(index)), true);
    ++index;
  }
  m_pScrollView->setContentSize(Size(m_pScrollView->getWidth(), kRowHeight * static_cast<int>(index)));
  m_pLineOverlay->setRows(rows);
  const Size content = m_pScrollView->getContentSize();
  m_pLineOverlay->setBounds(0, 0, content.width, content.height);
  // Goes in at index 0, ahead of the rows, and covers the whole content so that its coordinates
  // match theirs.
  m_pScrollView->insertChild(0, m_pLineOverlay, Point(0, 0), true);
  // Restored only after the content has its new size, as removing the children came in between.
  m_pScrollView->setScrollPosition(scroll);
  m_pScrollView->setLayoutSuspended(false);
  m_pScrollView->update();
}

void TreeList::setNameFilter(const String& text) {
  // Brings the filter into the form containsLowered needs: "  Ab " becomes "ab", and blanks alone
  // become empty, which turns the filter off.
  m_nameFilter = text.ToLower().Trimmed();
  relayout();
}

void TreeList::setPropertyNameFilter(const String& name) {
  if (name == m_propertyNameFilter) return;
  m_propertyNameFilter = name;
  // While active, nodes without this property are hidden unless a descendant has it.
  m_bPropertyNameFilterActive = !name.IsEmpty();
  relayout();
  for (const std::shared_ptr<TreeNode>& n : getAllNodes())
    if (n->selected && n->item) m_pScrollView->ensureChildVisible(n->item);
}

void TreeList::setPropertyValueFilter(bool enabled, const String& value) {
  // Compared before the members are overwritten. The value takes effect only while a property name
  // filter is active.
  const bool same = enabled == m_bPropertyValueFilterEnabled && value == m_propertyValueFilter;
  m_propertyValueFilter = value;
  m_bPropertyValueFilterEnabled = enabled;
  if (!same) relayout();
}

// ---- Selection -----------------------------------------------------------------------------

void TreeList::onItemPressed(const std::shared_ptr<TreeNode>& node) {
  // A plain press selects this node alone, Shift adds it, and Command toggles it. With A selected,
  // Command and a press on B give A and B; the same again leaves A.
  const bool command = isCommandKeyDown(), shift = isShiftKeyDown();
  // Covers hidden nodes as well, so a plain press also clears selections in collapsed branches,
  // and the reported IDs include any selected there. They come in display order, not in the order
  // of the presses.
  const std::vector<std::shared_ptr<TreeNode>> all = getAllNodes();
  if (!command && !shift)
    for (const std::shared_ptr<TreeNode>& n : all) {
      if (n == node) continue;
      n->setSelected(false);
      if (n->item) n->item->invalidate();
    }
  node->setSelected(command ? !node->selected : true);
  if (node->item) node->item->invalidate();
  std::vector<unsigned int> ids;
  for (const std::shared_ptr<TreeNode>& n : all)
    if (n->selected) ids.push_back(n->id);
  selectionChanged(ids);
}

void TreeList::onItemToggled(const std::shared_ptr<TreeNode>& node) {
  node->collapsed = !node->collapsed;
  relayout();
}

// Replaces the selection without emitting selectionChanged. Unknown IDs have no effect.
void TreeList::setSelection(const std::vector<unsigned int>& ids) {
  for (const std::shared_ptr<TreeNode>& n : getAllNodes()) {
    const bool wanted = std::find(ids.begin(), ids.end(), n->id) != ids.end();
    if (n->selected) n->setSelected(false);
    if (wanted) n->setSelected(true);
    if (n->item) n->item->invalidate();
  }
  // Only in this mode does the selection decide which rows are visible.
  if (selectedLineageOnly) relayout();
}

void TreeList::deselectItems(const std::vector<unsigned int>& ids) {
  bool matched = false;
  for (const std::shared_ptr<TreeNode>& n : getAllNodes())
    for (unsigned int id : ids) {
      if (id != n->id) continue;
      n->setSelected(false);
      if (n->item) n->item->invalidate();
      matched = true;
    }
  if (selectedLineageOnly && matched) relayout();
}

// Walks the visible rows against the direction of movement, so the last unselected row met before
// a selected one is the row to move to. Going forward through A, B, C, D with B selected, it meets
// D, then C, then B, and selects C. With A and C selected, both give way to D. If the row at the
// far end is selected, nothing was remembered and the selection stays as it is.
void TreeList::moveSelection(bool forward) {
  const std::vector<std::shared_ptr<TreeNode>> rows = getVisibleNodes();
  if (rows.empty()) return;
  std::shared_ptr<TreeNode> remembered;
  bool metSelected = false;
  bool anySelected = false;
  const auto visit = [&](const std::shared_ptr<TreeNode>& n) {
    if (!n->selected) {
      if (!metSelected) remembered = n;
      return;
    }
    anySelected = true;
    metSelected = true;
    n->setSelected(false);
    (remembered ? remembered : n)->setSelected(true);
  };
  if (forward)
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) visit(*it);
  else
    for (auto it = rows.begin(); it != rows.end(); ++it) visit(*it);
  // With no visible row selected, moving forward starts at the first row and moving back at the
  // last.
  if (!anySelected) (forward ? rows.front() : rows.back())->setSelected(true);
  if (selectedLineageOnly) relayout();
  for (const std::shared_ptr<TreeNode>& n : rows)
    if (n->selected) {
      // Reports just the topmost selected row, even if several remain selected.
      selectionChanged(std::vector<unsigned int>{n->id});
      break;
    }
}

void TreeList::selectNext() { moveSelection(true); }
void TreeList::selectPrevious() { moveSelection(false); }

// Expands the ancestors of every selected node, then scrolls to the first one. Without a selection
// it does nothing.
void TreeList::revealSelection() {
  std::shared_ptr<TreeNode> first;
  for (const std::shared_ptr<TreeNode>& n : getAllNodes()) {
    if (!n->selected) continue;
    if (!first) first = n;
    for (TreeNode* a = n->parent; a; a = a->parent) a->collapsed = false;
  }
  if (!first) return;
  relayout();
  const std::vector<std::shared_ptr<TreeNode>> rows = getVisibleNodes();
  // Expanding does not override the filters, so the row may still be missing from the view.
  if (first->item && std::find(rows.begin(), rows.end(), first) != rows.end())
    m_pScrollView->ensureChildVisible(first->item);
}

void TreeList::setSelectedExpanded(bool expand) {
  for (const std::shared_ptr<TreeNode>& n : getAllNodes())
    if (n->selected) n->collapsed = !expand;
  // The flags alone move no rows; the new folding shows only after this.
  relayout();
}

void TreeList::repaintSelected() {
  for (const std::shared_ptr<TreeNode>& n : getAllNodes())
    if (n->selected && n->item) n->item->invalidate();
}

// ---- Rows -------------------------------------------------------------------------------------

TreeListItem::TreeListItem(Frame* frame, Window* parent, String name, const std::shared_ptr<TreeNode>& node)
    : Window(frame, parent, std::move(name)), m_node(node) {
  setFixedSize(TreeList::kRowWidth, TreeList::kRowHeight);
}

TreeListItem::~TreeListItem() = default;

Rect TreeListItem::getDisclosureRect() const {
  const std::shared_ptr<TreeNode> node(m_node);
  // The box is centred on the node's indent and in the row's height. The edges are inclusive, so
  // it measures 9 by 9.
  const int cx = TreeList::kIndent * node->depth, cy = getHeight() / 2;
  return Rect(cx - 4, cx + 4, cy - 4, cy + 4);
}

void TreeListItem::draw(DrawContext& dc) {
  const std::shared_ptr<TreeNode> node(m_node);
  const int w = getWidth(), h = getHeight();
  const int textX = TreeList::kIndent * node->depth + 10;
  if (node->selected) dc.fillRect(Rect(0, w - 1, 0, h - 1), 1, 0xFF888888u, 136);

  const Rect box = getDisclosureRect();
  const bool parent = !node->children.empty();
  // A leaf gets a smaller grey box, 5 by 5; a parent gets the full black one with a minus, or a
  // plus while collapsed.
  const Rect shown = parent ? box : Rect(box.left + 2, box.right - 2, box.top + 2, box.bottom - 2);
  dc.fillRect(shown, 0, parent ? 0xFF000000u : 0xFF888888u, 255);
  dc.fillRect(Rect(shown.left + 1, shown.right - 1, shown.top + 1, shown.bottom - 1), 1, 0xFFFFFFFFu, 255);
  if (parent) {
    const int cy = box.top + (box.bottom - box.top + 1) / 2;
    dc.drawLine(Point(box.left + 2, cy), Point(box.right - 2, cy), 0xFF000000u, false, 255);
    if (node->collapsed) {
      const int cx = box.left + (box.right - box.left + 1) / 2;
      dc.drawLine(Point(cx, box.top + 2), Point(cx, box.bottom - 2), 0xFF000000u, false, 255);
    }
  }

  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont() : nullptr;
  if (!font) return;
  const auto width = [font](const String& s) { return s.IsEmpty() ? 0 : font->getTextWidth(s); };
  // The conditional yields a temporary, and binding it to the reference keeps it alive until the
  // end of draw.
  const String& filter = node->owner ? node->owner->getNameFilter() : String();
  if (!filter.IsEmpty()) {
    const checked_value<unsigned> pos = node->name.ToLower().Find(filter, 0, false);
    if (pos.valid()) {
      const String upTo = node->name.Left(pos.get() + 1);
      const String matched = node->name.Mid(pos.get(), checked_value<unsigned>(filter.Length()));
      const String first = matched.Left(1);
      // Measures up to and including the first matched character, then takes that character off
      // again. For "ab" in "Table" the mark starts at the width of "Ta" less that of "a".
      const int start = textX + width(upTo) - width(first);
      dc.fillRect(Rect(start - 1, start + width(matched), 0, h - 1), 1, 0xFFFFFF00u, 136);
    }
  }

  const unsigned int color = getColor();
  // Rendering the name is kept for later draws and repeated only when the font, name or colour
  // differs.
  if (!m_cachedText || m_pCachedFont != font || !(m_cachedName == node->name) || m_uCachedColor != color) {
    const float scale = m_pFrame ? m_pFrame->getBackingScaleFactor() : 1.0f;
    m_cachedText = Text::renderTextPicture(font, node->name, color, Size(w, h), scale);
    m_pCachedFont = font;
    m_cachedName = node->name;
    m_uCachedColor = color;
    ++m_nRenders;
  }
  if (m_cachedText) dc.drawDIBits(m_cachedText.get(), m_cachedText->getLogicalRect(), Point(textX, 2), 255);

  const String layout = node->getLayoutName();
  if (!layout.IsEmpty()) dc.drawText(font, Point(textX + width(node->name) + 20, 2), layout, color, 255);
  const checked_value<String> value = node->getFilterPropertyValue();
  if (value.valid() && !value.get().IsEmpty())
    dc.drawText(font, Point((w - 1) - textX - width(value.get()), 2), value.get(), color, 255);
}

bool TreeListItem::onMouseLeftPress(const Point& pt, unsigned) {
  const std::shared_ptr<TreeNode> node(m_node);
  const Rect box = getDisclosureRect();
  const bool inside = pt.x >= box.left && pt.x <= box.right && pt.y >= box.top && pt.y <= box.bottom;
  // The box of a leaf has nothing to fold, so a press there selects the row like a press anywhere
  // else.
  if (inside && !node->children.empty())
    toggled();
  else
    pressed();
  return true;
}

// ---- Connector lines -------------------------------------------------------------------------

TreeListLineOverlay::TreeListLineOverlay(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name)) {}

TreeListLineOverlay::~TreeListLineOverlay() = default;

void TreeListLineOverlay::setRows(const std::vector<std::shared_ptr<TreeNode>>& rows) {
  // Shares the nodes, which therefore live at least until the next call.
  m_rows = rows;
  invalidate();
}

void TreeListLineOverlay::draw(DrawContext& dc) {
  const size_t n = m_rows.size();
  if (n < 2) return;
  const int pitch = TreeList::kRowHeight, indent = TreeList::kIndent;
  // Each row followed by a deeper one is a parent with visible children. It gets a vertical line
  // down to its last direct child and a short horizontal one to each. For depths 1, 2, 3, 2 the
  // first row's line reaches the fourth row, with branches at the second and fourth.
  for (size_t i = 0; i + 1 < n; ++i) {
    const int a = m_rows[i]->depth;
    if (a >= m_rows[i + 1]->depth) continue;
    const int top = pitch * static_cast<int>(i) + 9;
    int last = top;
    for (size_t k = i + 1; k < n; ++k) {
      if (m_rows[k]->depth == a + 1) {
        const int y = pitch * static_cast<int>(k) + 9;
        dc.drawDottedLine(false, y, indent * a, indent * a + indent, 0xFF000000u, 255);
        last = y;
      }
      // The subtree ends at the first row that is no deeper than the parent, or at the end of the
      // list.
      if (m_rows[k]->depth <= a || k + 1 == n) break;
    }
    dc.drawDottedLine(true, indent * a, top, last, 0xFF000000u, 255);
  }
}

}  // namespace UI
