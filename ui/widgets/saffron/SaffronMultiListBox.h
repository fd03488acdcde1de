#pragma once

#include <memory>
#include <vector>

#include <boost/function.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

class ListBox;
class ListBoxItem;

// Several list boxes side by side as the columns of one list. The box
// forwards each column's selection and double-click with the column's
// number, moves the keyboard focus between columns with Left and Right and
// addresses items by column. It draws nothing and does not place its
// columns: their geometry comes from the layout or the owner.
class SaffronMultiListBox : public Window {
 public:
  using ColumnFactory = boost::function<ListBox*(Frame*, Window*, const String&)>;

  SaffronMultiListBox(Frame* frame, Window* parent, String name, unsigned int columnCount);
  SaffronMultiListBox(Frame* frame, Window* parent, String name, unsigned int columnCount, ColumnFactory factory);
  ~SaffronMultiListBox() override;

  ListBox* AddColumn(const checked_value<String>& name);
  unsigned int getColumnCount() const { return static_cast<unsigned int>(m_columns.size()); }
  ListBox* getColumn(unsigned int column) const { return column < m_columns.size() ? m_columns[column] : nullptr; }

  // Item operations by column; a column past the last does nothing.
  unsigned int getItemCount(unsigned int column) const;
  void clearColumn(unsigned int column);
  void clearSelection(unsigned int column);
  checked_value<unsigned int> getSelectedIndex(unsigned int column) const;
  void selectItem(unsigned int column, unsigned int row, bool scroll);
  checked_value<unsigned int> findItem(unsigned int column, const String& text) const;
  void addItem(unsigned int column, std::shared_ptr<ListBoxItem> item, const checked_value<unsigned int>& position);
  void removeItem(unsigned int column, unsigned int row);
  ListBoxItem* getItem(unsigned int column, unsigned int row) const;

  // (column, row); a column whose selection was cleared reports no row.
  Signal<unsigned int, const checked_value<unsigned int>&> selectionChanged;
  // (column, row)
  Signal<unsigned int, unsigned int> itemDoubleClicked;

 private:
  void addColumns(unsigned int count);
  void navigate(bool left);

  std::vector<ListBox*> m_columns;
  ColumnFactory m_factory;
};

}  // namespace UI
