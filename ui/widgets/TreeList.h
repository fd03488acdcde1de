#pragma once

#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Trackable.h"
#include "ui/core/Window.h"

namespace UI {

class DIBits;
class Font;
class ScrollView;
class TreeList;
class TreeListItem;
class TreeListLineOverlay;

// One node of a tree list: a named row that may stand for a window. The
// node owns its children; the list owns the root.
class TreeNode : public Trackable {
 public:
  TreeNode(String name, int depth, unsigned int id, TreeList* owner, TreeNode* parent, Window* window);

  void addChild(const std::shared_ptr<TreeNode>& child) { children.push_back(child); }
  void removeChild(const TreeNode* child);
  void setSelected(bool selected);
  void releaseChildren();
  // The layout name of the node's window; empty without one.
  String getLayoutName() const;
  // The value of the list's filter property on the node's window, as text
  // ("--" when it cannot be written); unset without window, filter or property.
  checked_value<String> getFilterPropertyValue() const;

  String name;
  Window* window;
  int depth;
  unsigned int id;
  TreeList* owner;
  TreeNode* parent;
  std::vector<std::shared_ptr<TreeNode>> children;
  TreeListItem* item = nullptr;
  bool selected = false;
  bool collapsed = true;
};

// A scrolling tree of named rows 18 pixels apart, narrowed by a name filter,
// by the lineage of the selected nodes, or by a named property (optionally
// with a value) of the nodes' windows; with pointer and keyboard selection.
class TreeList : public Window {
 public:
  static constexpr int kRowHeight = 18;
  static constexpr int kRowWidth = 600;
  static constexpr int kIndent = 16;

  TreeList(Frame* frame, Window* parent, String name);
  ~TreeList() override;

  // Under the node of parentWindow (the root when null); unset when that
  // window has no node.
  checked_value<unsigned int> addItem(const String& name, bool relayoutNow, Window* parentWindow, Window* window);
  // Removes the node and its subtree; an unknown ID does nothing.
  void removeItem(unsigned int id);
  void clear();
  void relayout();
  void setNameFilter(const String& text);
  void setPropertyNameFilter(const String& name);
  void setPropertyValueFilter(bool enabled, const String& value);
  void setSelection(const std::vector<unsigned int>& ids);
  void deselectItems(const std::vector<unsigned int>& ids);
  void selectNext();
  void selectPrevious();
  void revealSelection();
  void setSelectedExpanded(bool expand);
  void repaintSelected();
  TreeListItem* findItem(unsigned int id) const;
  std::shared_ptr<TreeNode> findNode(const String& name) const;
  std::vector<std::shared_ptr<TreeNode>> getAllNodes() const;
  std::vector<std::shared_ptr<TreeNode>> getVisibleNodes() const;
  std::vector<String> getAllNames() const;
  std::vector<String> getVisibleNames() const;
  void onItemPressed(const std::shared_ptr<TreeNode>& node);
  void onItemToggled(const std::shared_ptr<TreeNode>& node);

  const String& getNameFilter() const { return m_nameFilter; }
  const String& getPropertyNameFilter() const { return m_propertyNameFilter; }
  ScrollView* getScrollView() const { return m_pScrollView; }
  TreeListLineOverlay* getLineOverlay() const { return m_pLineOverlay; }
  const std::shared_ptr<TreeNode>& getRoot() const { return m_root; }

  void layoutChildren() override;

  // The IDs of the selected nodes after a press or a move of the selection.
  Signal<std::vector<unsigned int>> selectionChanged;

  // Shows only the lineage of the selected nodes; set it, then relayout.
  bool selectedLineageOnly = false;

 private:
  struct Filters {
    bool selectedOnly;
    String name;
    bool property;
    bool valueFilter;
    String value;
  };
  bool nodeMatches(const TreeNode& node, const Filters& f) const;
  bool subtreeMatches(const TreeNode& node, const Filters& f) const;
  void collectVisible(const TreeNode& node, std::vector<std::shared_ptr<TreeNode>>& out, bool includeAll,
                      const Filters& f) const;
  Filters currentFilters() const;
  void moveSelection(bool forward);

  std::shared_ptr<TreeNode> m_root;
  ScrollView* m_pScrollView = nullptr;
  TreeListLineOverlay* m_pLineOverlay = nullptr;
  int m_nNextId = 0;
  String m_nameFilter;
  String m_propertyValueFilter;
  String m_propertyNameFilter;
  bool m_bPropertyValueFilterEnabled = false;
  bool m_bPropertyNameFilterActive = false;
  std::map<unsigned int, TreeListItem*> m_itemsById;
  std::map<Window*, TreeNode*> m_nodesByWindow;
};

// The row window of one node: selection band, disclosure box, the name
// (pre-rendered and cached), the name filter's highlight, the layout name
// of the node's window and the filter property's value.
class TreeListItem : public Window {
 public:
  TreeListItem(Frame* frame, Window* parent, String name, const std::shared_ptr<TreeNode>& node);
  ~TreeListItem() override;

  // The 9 x 9 box centred at x = 16 x depth on the row's middle line.
  Rect getDisclosureRect() const;
  std::shared_ptr<TreeNode> getNode() const { return m_node.lock(); }
  bool hasCachedText() const { return m_cachedText != nullptr; }
  int getRenderCount() const { return m_nRenders; }

  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;

  // A press outside the box, or on the box of a node without children.
  Signal<> pressed;
  // A press on the box of a node with children.
  Signal<> toggled;

 private:
  std::weak_ptr<TreeNode> m_node;
  Font* m_pCachedFont = nullptr;
  String m_cachedName;
  unsigned int m_uCachedColor = 0;
  std::shared_ptr<DIBits> m_cachedText;
  int m_nRenders = 0;
};

// The dotted lines that join each expanded node's row to its children's,
// under the rows.
class TreeListLineOverlay : public Window {
 public:
  TreeListLineOverlay(Frame* frame, Window* parent, String name);
  ~TreeListLineOverlay() override;

  void setRows(const std::vector<std::shared_ptr<TreeNode>>& rows);
  const std::vector<std::shared_ptr<TreeNode>>& getRows() const { return m_rows; }

  void draw(DrawContext& dc) override;

 private:
  std::vector<std::shared_ptr<TreeNode>> m_rows;
};

}  // namespace UI
