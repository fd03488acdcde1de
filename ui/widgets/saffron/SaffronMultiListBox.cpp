/*
 * Runs several list boxes as one list with numbered columns. A column's number is its index in
 * m_columns: its forwarded signals carry it, and the item methods look the column up by it through
 * getColumn(). A column destroyed on its own leaves a null slot, so the other numbers stay valid,
 * and code that reads a slot has to allow for null.
 */
#include "ui/widgets/saffron/SaffronMultiListBox.h"

#include "ui/core/Frame.h"
#include "ui/widgets/controls/ListBox.h"

namespace UI {

SaffronMultiListBox::SaffronMultiListBox(Frame* frame, Window* parent, String name, unsigned int columnCount)
    : Window(frame, parent, std::move(name)) {
  addColumns(columnCount);
}

SaffronMultiListBox::SaffronMultiListBox(Frame* frame, Window* parent, String name, unsigned int columnCount,
                                         ColumnFactory factory)
    : Window(frame, parent, std::move(name)), m_factory(std::move(factory)) {
  // The factory is stored by now, so these first columns are made by it too.
  addColumns(columnCount);
}

SaffronMultiListBox::~SaffronMultiListBox() {
  // The columns go while the list of them still exists.
  std::vector<ListBox*> columns;
  // A column's destroying signal leads to a handler that walks m_columns. After the swap that
  // handler finds an empty list and cannot alter the one being looped over; null slots are
  // harmless to delete.
  columns.swap(m_columns);
  for (ListBox* column : columns) delete column;
}

void SaffronMultiListBox::addColumns(unsigned int count) {
  addStyleClass("SaffronMultiListBox");
  for (unsigned int i = 0; i < count; ++i) AddColumn(checked_value<String>());
  setDynamicLayout(LayoutFactoryMade);
}

ListBox* SaffronMultiListBox::AddColumn(const checked_value<String>& name) {
  // Unnamed columns are numbered from 0 by the count before the addition, so the third one gets
  // number 2.
  const String columnName = name.valid() ? name.get() : String("Column%1").Arg(getColumnCount());
  // A factory may decline by returning null; a plain list box is then made. Either way the
  // destructor deletes the column.
  ListBox* column = m_factory ? m_factory(m_pFrame, this, columnName) : nullptr;
  if (!column)
    column = new ListBox(m_pFrame, this, columnName, checked_value<unsigned int>(), checked_value<unsigned int>(),
                         checked_value<unsigned int>(), checked_value<unsigned int>(), nullptr, nullptr,
                         checked_value<unsigned int>(), checked_value<unsigned int>());
  column->setLeftRightKeysSignal(true);
  column->horizontalKey.connect(this, [this](bool left) { navigate(left); });
  // Taken before the push, so it equals the new column's index. The handlers below capture it by
  // value.
  const unsigned int number = getColumnCount();
  m_columns.push_back(column);
  column->itemDoubleClicked.connect(this, [this, number](unsigned int row) { itemDoubleClicked(number, row); });
  column->selectionChanged.connect(
      this, [this, number](const checked_value<unsigned int>& row) { selectionChanged(number, row); });
  // A column destroyed on its own leaves the list.
  column->getDestroyingSignal().connect(this, [this, column]() {
    // The slot is cleared, not erased: erasing would shift later columns away from the numbers
    // their handlers captured.
    for (ListBox*& c : m_columns)
      if (c == column) c = nullptr;
  });
  return column;
}

// The signal does not tell which column sent it, so the focused one is looked up.
void SaffronMultiListBox::navigate(bool left) {
  checked_value<unsigned int> focused;
  for (unsigned int i = 0; i < m_columns.size(); ++i)
    if (m_columns[i] && m_columns[i]->isFocused()) focused = i;
  if (!focused.valid()) return;
  const unsigned int i = focused.get();
  // Stops at both ends without wrapping round, and keeps i - 1 from underflowing at column 0. With
  // three columns, Right on column 2 does nothing.
  if (left ? i == 0 : i + 1 >= m_columns.size()) return;
  ListBox* next = m_columns[left ? i - 1 : i + 1];
  if (next) next->setFocus();
}

unsigned int SaffronMultiListBox::getItemCount(unsigned int column) const {
  ListBox* c = getColumn(column);
  return c ? c->getItemCount() : 0;
}

void SaffronMultiListBox::clearColumn(unsigned int column) {
  ListBox* c = getColumn(column);
  if (!c) return;
  c->clear();
  invalidate();
}

void SaffronMultiListBox::clearSelection(unsigned int column) {
  ListBox* c = getColumn(column);
  if (!c) return;
  c->clearSelection();
  invalidate();
}

checked_value<unsigned int> SaffronMultiListBox::getSelectedIndex(unsigned int column) const {
  ListBox* c = getColumn(column);
  return c ? c->getCurrentItem() : checked_value<unsigned int>();
}

void SaffronMultiListBox::selectItem(unsigned int column, unsigned int row, bool scroll) {
  ListBox* c = getColumn(column);
  // A row past the end is ignored and leaves the selection as it was.
  if (!c || row >= c->getItemCount()) return;
  c->setSelectedIndex(row, scroll);
  invalidate();
}

checked_value<unsigned int> SaffronMultiListBox::findItem(unsigned int column, const String& text) const {
  ListBox* c = getColumn(column);
  return c ? c->findItem(text) : checked_value<unsigned int>();
}

// The item is moved on into the column; if there is no such column, the caller's reference given
// here is simply released.
void SaffronMultiListBox::addItem(unsigned int column, std::shared_ptr<ListBoxItem> item,
                                  const checked_value<unsigned int>& position) {
  ListBox* c = getColumn(column);
  if (!c) return;
  c->insertItem(std::move(item), position);
  invalidate();
}

void SaffronMultiListBox::removeItem(unsigned int column, unsigned int row) {
  ListBox* c = getColumn(column);
  if (!c) return;
  c->removeItem(row);
  invalidate();
}

ListBoxItem* SaffronMultiListBox::getItem(unsigned int column, unsigned int row) const {
  ListBox* c = getColumn(column);
  return c ? c->getItem(row) : nullptr;
}

}  // namespace UI
