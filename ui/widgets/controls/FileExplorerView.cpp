/*
 * Shows the model's tree as rows of one fixed height and turns mouse, key and scroll input into
 * selecting, opening, dragging and renaming. Hit tests, drawing and keys work on m_rows, a flat
 * copy that must be rebuilt after the model changes, so row numbers and references do not outlast
 * a rebuild. The selection is held as paths in two lists and does survive it; the last entry of a
 * list is the current one. Scrolling is kept in whole rows, while the scroll bar counts pixels. A
 * drag runs from press through move to release, which hands the selection to moveSelectionTo.
 */
#include "ui/widgets/controls/FileExplorerView.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/CreationHooks.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/core/ScrollBar.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"

namespace UI {

namespace {

// These names serve to add a property, to read it and to watch it for changes, so one constant per
// name keeps the three in step.
const char* const kTextFont = "Text Font";
const char* const kSelectedTextColor = "Selected Text Color";
const char* const kTextColor = "Text Color";
const char* const kOutlineColor = "Outline Color";
const char* const kSelectedFillColor = "Selected Fill Color";
const char* const kHighlightFillColor = "Highlight Fill Color";
const char* const kSelectedFillAlpha = "Selected Fill Alpha";
const char* const kBuiltInIconOffset = "Built-in Icon Offset";
const char* const kTextXOffset = "Text X-Offset";
const char* const kAllowEnter = "Allow Enter Functionality";
const char* const kAlternateRows = "Use Alternate Row Background Colors";
const char* const kAlternateRowColor = "Alternate Row Background Color";

bool contains(const std::vector<String>& list, const String& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// True when either of the bits 0x08 and 0x10 is set. onMouseLeftPress also tests 0x10 by itself to
// fill a range.
bool shiftOrControl(unsigned modifiers) { return (modifiers & 0x18) != 0; }

// Counts a partly visible last row: a height of two and a half rows gives 3. The division is done
// in double, as an integer one would drop the half row before ceil saw it.
int ceilRows(int height) { return static_cast<int>(std::ceil(static_cast<double>(height) / FileExplorerView::kRowHeight)); }

int iconWidth(const std::shared_ptr<DIBits>& icon) { return icon ? icon->getWidth() : 0; }
int iconHeight(const std::shared_ptr<DIBits>& icon) { return icon ? icon->getHeight() : 0; }

}  // namespace

FileExplorerView::FileExplorerView(Frame* frame, Window* parent, const String& name, Util::ConfigFile* configFile,
                                   const String& openFoldersKey, const String&, const Icons& icons,
                                   bool scrollBarOutside)
    : Window(frame, parent, name),
      m_pConfigFile(configFile),
      m_openFoldersKey(openFoldersKey),
      m_bScrollBarOutside(scrollBarOutside),
      m_icons(icons) {
  // Padding to six lets the fixed indices be read without a size test; entries missing from a
  // shorter list become null. It must come before m_icons[3] is read below.
  m_icons.resize(6);
  m_model.setView(this);
  CreationHooks* hooks = getCanvas() ? getCanvas()->getCreationHooks() : nullptr;
  if (hooks) {
    // The bar's parent depends on its place: this view for an inner bar, the view's own parent for
    // an outer one. Without a canvas or hooks there is no bar, so the other methods test the
    // pointer.
    m_pScrollBar = hooks->createScrollBar(frame, scrollBarOutside ? parent : this, "Scroll Bar", OrientationVertical);
    if (m_pScrollBar) m_pScrollBar->positionChanged.connect(this, [this](int p) { onScrollBarChanged(p); });
  }
  // Without the width-giving icon the arrow cell is 0 pixels wide.
  m_nArrowCellWidth = iconWidth(m_icons[3]);
  makeProperties();
}

FileExplorerView::~FileExplorerView() {
  // A bar outside the view belongs to the view's parent; the view removes it.
  if (m_pScrollBar && m_bScrollBarOutside && m_pParent && m_pParent->hasChild(m_pScrollBar)) delete m_pScrollBar;
  m_pScrollBar = nullptr;
}

// Each property is added with its default, read once into a member, and then watched so that a
// change updates the member and repaints. Drawing can thus use plain members instead of looking
// properties up by name.
void FileExplorerView::makeProperties() {
  const auto color = [this](const char* name, unsigned def, checked_value<unsigned int>& member) {
    addStyledProperty<unsigned int>(name, Util::PropertyTypeName::Color(), def);
    member = getProperty<unsigned int>(name).value_or(def);
    // The callback outlives this call and holds a reference to the member and the bare name
    // pointer, so callers must pass a field of this object and a string constant, not locals.
    getPropertyChangedSignal(name).connect(this, [this, name, &member]() {
      member = getProperty<unsigned int>(name);
      invalidate();
    });
  };
  // The "Font" type is ensured before the property that refers to it by name is added.
  if (Canvas* canvas = getCanvas()) EnsureNamedEnumType<DefaultFont>(canvas->getPropertySerializer(), String("Font"));
  addStyledProperty<DefaultFont>(kTextFont, String("Font"), DEFAULTFONT_NORMAL);
  m_uRowFont = m_uFolderFont = static_cast<unsigned>(getProperty<DefaultFont>(kTextFont).value_or(DEFAULTFONT_NORMAL));
  getPropertyChangedSignal(kTextFont).connect(this, [this]() {
    const checked_value<DefaultFont> f = getProperty<DefaultFont>(kTextFont);
    // One property drives both the row and the folder font, so a change also replaces what
    // setFonts set. An invalid value leaves the fonts as they were.
    if (f.valid()) m_uRowFont = m_uFolderFont = static_cast<unsigned>(f.get());
    invalidate();
  });
  color(kSelectedTextColor, 0xFFFFFFFFu, m_selectedTextColor);
  color(kTextColor, 0xFFFFFFFFu, m_textColor);
  color(kOutlineColor, 0xFF00FF00u, m_outlineColor);
  color(kSelectedFillColor, 0xFF00FF00u, m_selectedFillColor);
  color(kHighlightFillColor, 0xFF008800u, m_dropTargetColor);
  addStyledProperty<unsigned int>(kSelectedFillAlpha, Util::PropertyTypeName::UInt(), 130u);
  // Despite the name this amount is subtracted from the view's alpha in draw, so a larger value
  // gives a fainter fill.
  m_uSelectedFillAlpha = getProperty<unsigned int>(kSelectedFillAlpha).value_or(130u);
  getPropertyChangedSignal(kSelectedFillAlpha).connect(this, [this]() {
    m_uSelectedFillAlpha = getProperty<unsigned int>(kSelectedFillAlpha).value_or(130u);
    invalidate();
  });
  addStyledProperty<Point>(kBuiltInIconOffset, Util::PropertyTypeName::Point(), Point(5, 4));
  m_pinnedIconOffset = getProperty<Point>(kBuiltInIconOffset).value_or(Point(5, 4));
  getPropertyChangedSignal(kBuiltInIconOffset).connect(this, [this]() {
    m_pinnedIconOffset = getProperty<Point>(kBuiltInIconOffset).value_or(Point(5, 4));
    invalidate();
  });
  addStyledProperty<int>(kTextXOffset, Util::PropertyTypeName::Int(), 0);
  m_nTextXOffset = getProperty<int>(kTextXOffset).value_or(0);
  getPropertyChangedSignal(kTextXOffset).connect(this, [this]() {
    m_nTextXOffset = getProperty<int>(kTextXOffset).value_or(0);
    invalidate();
  });
  addStyledProperty<bool>(kAllowEnter, Util::PropertyTypeName::Bool(), false);
  m_bAllowEnter = getProperty<bool>(kAllowEnter).value_or(false);
  getPropertyChangedSignal(kAllowEnter).connect(this, [this]() {
    m_bAllowEnter = getProperty<bool>(kAllowEnter).value_or(false);
    invalidate();
  });
  addStyledProperty<bool>(kAlternateRows, Util::PropertyTypeName::Bool(), false);
  m_bAlternateRows = getProperty<bool>(kAlternateRows).value_or(false);
  getPropertyChangedSignal(kAlternateRows).connect(this, [this]() {
    m_bAlternateRows = getProperty<bool>(kAlternateRows).value_or(false);
    invalidate();
  });
  color(kAlternateRowColor, 0xFFFFFFFFu, m_alternateRowColor);
}

// ---- Tree and rows -------------------------------------------------------------------

String FileExplorerView::getRootPath() { return m_model.getRootPath(); }

void FileExplorerView::sortFiles(std::vector<FileExplorerNode::FileEntry>& files) {
  FileExplorer::sortFilesByDefault(files);
}

void FileExplorerView::setRootPath(const String& path) {
  m_model.setRootPath(path);
  // The old scroll offset belonged to another tree. It is reset before refreshRows, which passes
  // it on to the scroll bar.
  m_uFirstVisibleRow = 0;
  refreshRows();
}

void FileExplorerView::refreshRows() {
  // Rows come first, because the scroll range is computed from their number.
  m_model.buildRows(m_rows);
  updateScrollBar();
  invalidate();
}

void FileExplorerView::rebuildAndRepaint() { refreshRows(); }

// ---- Geometry -------------------------------------------------------------------------

int FileExplorerView::scrollBarWidthInside() const {
  // Width counts only for a visible bar inside the view, since a bar outside covers none of the
  // rows.
  return !m_bScrollBarOutside && m_pScrollBar && m_pScrollBar->isVisible() ? m_pScrollBar->getWidth() : 0;
}

// Depth starts at 1, so top rows get no indent; with a 12 pixel arrow cell, depth 3 gives 2 * 14 =
// 28.
int FileExplorerView::indentOf(const FileExplorer::Row& row) const { return (row.depth - 1) * (m_nArrowCellWidth + 2); }

int FileExplorerView::getVisibleRowCount() const { return ceilRows(getHeight()); }

// Finds the row under a point in view coordinates. The partly visible row at the bottom can be
// hit; the space below the last row gives no row, which callers must test for.
checked_value<unsigned int> FileExplorerView::rowAtPoint(const Point& pt) const {
  if (pt.x < 0 || pt.x > getWidth() - 1 || pt.y < 0) return checked_value<unsigned int>();
  const int slot = pt.y / kRowHeight;
  if (slot >= getVisibleRowCount()) return checked_value<unsigned int>();
  const unsigned r = m_uFirstVisibleRow + static_cast<unsigned>(slot);
  if (r >= m_rows.size()) return checked_value<unsigned int>();
  return r;
}

std::pair<value_range<int>, value_range<int>> FileExplorerView::getArrowRect(unsigned row) const {
  // A row out of range gets the single far point 999, 999 instead of an error.
  if (row >= m_rows.size()) return {value_range<int>(999, 999), value_range<int>(999, 999)};
  const int indent = indentOf(m_rows[row]);
  // Rows scrolled off the top get a negative top, so no point inside the view falls on their
  // arrows in arrowAtPoint.
  const int top = (static_cast<int>(row) - static_cast<int>(m_uFirstVisibleRow)) * kRowHeight;
  return {value_range<int>(indent, indent + m_nArrowCellWidth + 1), value_range<int>(top, top + kRowHeight - 1)};
}

checked_value<unsigned int> FileExplorerView::arrowAtPoint(const Point& pt) const {
  for (unsigned r = 0; r < m_rows.size(); ++r) {
    if (!m_rows[r].isFolder) continue;
    const auto cell = getArrowRect(r);
    if (cell.first.Contains(pt.x) && cell.second.Contains(pt.y)) return r;
  }
  return checked_value<unsigned int>();
}

checked_value<unsigned int> FileExplorerView::findRow(const String& path) const {
  for (unsigned r = 0; r < m_rows.size(); ++r)
    if (m_rows[r].path == path) return r;
  return checked_value<unsigned int>();
}

// The current row is the first one showing the last selected file or the last selected folder;
// when both have rows, the upper one wins. There is none when the selection is empty or lies in a
// closed folder.
checked_value<unsigned int> FileExplorerView::getCurrentRow() const {
  const String* file = m_selectedFiles.empty() ? nullptr : &m_selectedFiles.back();
  const String* folder = m_selectedFolders.empty() ? nullptr : &m_selectedFolders.back();
  for (unsigned r = 0; r < m_rows.size(); ++r)
    if ((file && m_rows[r].path == *file) || (folder && m_rows[r].path == *folder)) return r;
  return checked_value<unsigned int>();
}

// ---- Selection --------------------------------------------------------------------------

void FileExplorerView::selectFile(const checked_value<String>& path) {
  // Keeps the list free of duplicates. A path already selected stays at its place and does not
  // move to the end, so the last selected file may still be another one.
  if (path.valid() && !contains(m_selectedFiles, path.get())) m_selectedFiles.push_back(path.get());
}

void FileExplorerView::selectFolder(const checked_value<String>& path) {
  if (path.valid() && !contains(m_selectedFolders, path.get())) m_selectedFolders.push_back(path.get());
}

void FileExplorerView::deselectFile(const String& path) {
  m_selectedFiles.erase(std::remove(m_selectedFiles.begin(), m_selectedFiles.end(), path), m_selectedFiles.end());
}

bool FileExplorerView::isFileSelected(const String& path) const { return contains(m_selectedFiles, path); }
bool FileExplorerView::isFolderSelected(const String& path) const { return contains(m_selectedFolders, path); }

checked_value<String> FileExplorerView::getLastSelectedFile() const {
  return m_selectedFiles.empty() ? checked_value<String>() : checked_value<String>(m_selectedFiles.back());
}

checked_value<String> FileExplorerView::getLastSelectedFolder() const {
  return m_selectedFolders.empty() ? checked_value<String>() : checked_value<String>(m_selectedFolders.back());
}

bool FileExplorerView::isLastSelectedFilePinned() const {
  return !m_selectedFiles.empty() && !m_selectedFiles.back().IsEmpty() &&
         m_model.isPinnedEntry(m_selectedFiles.back());
}

bool FileExplorerView::isLastSelectedFileVisible() const {
  if (m_selectedFiles.empty()) return false;
  // The end is cut to the number of rows, as a short list does not fill the view.
  const unsigned end = std::min<unsigned>(static_cast<unsigned>(m_rows.size()),
                                          m_uFirstVisibleRow + static_cast<unsigned>(getVisibleRowCount()));
  for (unsigned r = m_uFirstVisibleRow; r < end; ++r)
    if (!m_rows[r].pinned && m_rows[r].path == m_selectedFiles.back()) return true;
  return false;
}

// Fills the gap between the first and the last row whose file is selected: with rows 2 and 6
// selected, rows 3 to 5 are added unless they are folders. Selected files without a row do not
// widen the range, and nothing happens when none has a row.
void FileExplorerView::extendFileSelection() {
  checked_value<unsigned> lo, hi;
  for (unsigned r = 0; r < m_rows.size(); ++r) {
    if (!contains(m_selectedFiles, m_rows[r].path)) continue;
    if (!lo.valid()) lo = r;
    hi = r;
  }
  if (!lo.valid()) return;
  for (unsigned r = lo.get(); r <= hi.get(); ++r)
    if (!m_rows[r].isFolder && !contains(m_selectedFiles, m_rows[r].path)) m_selectedFiles.push_back(m_rows[r].path);
}

// Makes one row the whole selection, scrolls to it and then sends the signals. The row must be in
// range; it is not checked here.
void FileExplorerView::selectRowAlone(unsigned row) {
  m_selectedFiles.clear();
  m_selectedFolders.clear();
  // A copy, because scrolling can rebuild m_rows before the signals read the path.
  const FileExplorer::Row picked = m_rows[row];
  if (picked.isFolder)
    m_selectedFolders.push_back(picked.path);
  else
    m_selectedFiles.push_back(picked.path);
  scrollToSelection();
  if (picked.isFolder)
    folderSelected(picked.path, false);
  else
    fileSelected(picked.path, picked.pinned);
  selectionChanged();
}

void FileExplorerView::selectNext() {
  // Each folder passed is opened and entered; a tree without a file to reach
  // ends the walk after one pass over the rows.
  for (size_t guard = 0; guard <= m_rows.size() + 1; ++guard) {
    // Found anew on each pass, since opening a folder or selecting a row changes the answer.
    const checked_value<unsigned> cur = getCurrentRow();
    if (cur.valid() && cur.get() >= m_rows.size()) return;
    if (m_rows.empty()) return;
    unsigned next = cur.valid() ? cur.get() + 1 : 0;
    if (next >= m_rows.size()) next = 0;
    // Rows added by opening stand after this one, so next still names the folder. With a file at
    // row 3 and a closed folder at 4, the folder is opened and selected; the next pass takes row
    // 5, its first entry, and stops there if that is a file.
    if (m_rows[next].isFolder && !m_rows[next].isOpen) {
      toggleFolder(m_rows[next].path);
    }
    selectRowAlone(next);
    if (!m_rows[next].isFolder) {
      invalidate();
      if (m_pFrame) m_pFrame->setFocus(this);
      return;
    }
  }
}

void FileExplorerView::selectPrevious() {
  // A folder may need two passes, one to open it and one to select it, hence twice the number of
  // rows as the limit.
  for (size_t guard = 0; guard <= 2 * m_rows.size() + 2; ++guard) {
    const checked_value<unsigned> cur = getCurrentRow();
    if (cur.valid() && cur.get() >= m_rows.size()) return;
    if (m_rows.empty()) return;
    unsigned prev = 0;
    // From the top row the walk wraps to the last one; without a current row it starts at row 0.
    if (cur.valid()) prev = cur.get() >= 1 ? cur.get() - 1 : static_cast<unsigned>(m_rows.size() - 1);
    if (m_rows[prev].isFolder && !m_rows[prev].isOpen) {
      toggleFolder(m_rows[prev].path);
      // The folder's own rows now stand before the current one; an empty
      // folder is selected instead, so that the walk goes on past it.
      if (getCurrentRow().valid() && getCurrentRow().get() != prev + 1) continue;
    }
    selectRowAlone(prev);
    if (!m_rows[prev].isFolder) {
      invalidate();
      if (m_pFrame) m_pFrame->setFocus(this);
      return;
    }
  }
}

// ---- Scrolling ---------------------------------------------------------------------------

void FileExplorerView::updateScrollBar() {
  // Pixels of rows that do not fit. Below zero everything fits, so the view returns to the first
  // row and the bar is hidden; at exactly zero the bar stays visible.
  const int overflow = static_cast<int>(m_rows.size()) * kRowHeight - getHeight();
  if (overflow < 0) m_uFirstVisibleRow = 0;
  if (!m_pScrollBar) return;
  m_pScrollBar->setRange(value_range<int>(0, overflow), m_pScrollBar->getPosition(), m_pScrollBar->getPageSize());
  // The bar's position is the first row times the row height, which onScrollBarChanged turns back
  // into the same row.
  m_pScrollBar->setRange(value_range<int>(0, overflow), static_cast<int>(m_uFirstVisibleRow) * kRowHeight,
                         m_pScrollBar->getPageSize());
  m_pScrollBar->setVisible(overflow >= 0);
}

void FileExplorerView::onScrollBarChanged(int position) {
  // Rounds up to a whole row, because drawing starts at a row edge: one pixel past the edge of row
  // 1 already shows row 2 first. Positions below zero give row 0.
  m_uFirstVisibleRow = static_cast<unsigned>(std::max(0.0, std::ceil(static_cast<double>(position) / kRowHeight)));
  invalidate();
  onScrolled();
}

void FileExplorerView::layoutChildren() {
  if (m_pScrollBar) {
    m_pScrollBar->setFixedHeight(getHeight());
    // The page size is the view's height and is set before updateScrollBar, which reuses the bar's
    // stored value.
    m_pScrollBar->setRange(m_pScrollBar->getRange(), m_pScrollBar->getPosition(), getHeight());
    if (m_bScrollBarOutside) {
      const Point at = getAbsolutePosition();
      // An outer bar is placed in frame coordinates, 3 pixels to the right of the view; an inner
      // one below uses the view's own coordinates and ends at its right edge.
      m_pScrollBar->setFrameBounds(at.x + getWidth() + 3, at.y, m_pScrollBar->getWidth(), m_pScrollBar->getHeight());
    } else {
      m_pScrollBar->setBounds(getWidth() - m_pScrollBar->getWidth(), 0, m_pScrollBar->getWidth(),
                              m_pScrollBar->getHeight());
    }
  }
  updateScrollBar();
}

void FileExplorerView::onChildRemoved(Window* child) {
  // Clearing the pointer makes the null tests elsewhere hold once the bar is gone.
  if (child == m_pScrollBar) m_pScrollBar = nullptr;
}

// Scrolls by the least amount that brings the row fully into view, and not at all when it is there
// already. With 5 full rows and row 10 first, row 14 is the last; asking for row 17 makes row 13
// first. Callers must look rows up again afterwards, as m_rows is rebuilt.
void FileExplorerView::scrollToRow(unsigned row) {
  if (!m_pScrollBar || !m_pScrollBar->isScrollable()) return;
  // Rounded down, unlike getVisibleRowCount, since a row cut off at the bottom does not count as
  // shown.
  const int visible = static_cast<int>(std::floor(static_cast<double>(getHeight()) / kRowHeight));
  if (visible < 1) return;
  const unsigned last = m_uFirstVisibleRow + static_cast<unsigned>(visible) - 1;
  if (row > last)
    m_uFirstVisibleRow += row - last;
  else if (row < m_uFirstVisibleRow)
    m_uFirstVisibleRow = row;
  else
    return;
  if (!m_rows.empty()) m_uFirstVisibleRow = std::min<unsigned>(m_uFirstVisibleRow, static_cast<unsigned>(m_rows.size() - 1));
  rebuildAndRepaint();
}

void FileExplorerView::scrollToPath(const String& path) {
  const checked_value<unsigned> r = findRow(path);
  if (r.valid()) scrollToRow(r.get());
}

void FileExplorerView::scrollToSelection() {
  // The last selected file has priority; a folder is scrolled to only when no file is selected.
  if (!m_selectedFiles.empty())
    scrollToPath(m_selectedFiles.back());
  else if (!m_selectedFolders.empty())
    scrollToPath(m_selectedFolders.back());
}

// ---- Appearance ----------------------------------------------------------------------------

void FileExplorerView::setIcons(const Icons& icons) {
  m_icons = icons;
  // Padded again, because draw indexes the list without a size test.
  m_icons.resize(6);
}

void FileExplorerView::tintIcons(unsigned color) {
  // The images are shared, so the tint reaches every holder of the same image. Missing icons are
  // skipped.
  for (const std::shared_ptr<DIBits>& icon : m_icons)
    if (icon) icon->tint(color, false);
}

void FileExplorerView::setFileIcons(std::shared_ptr<DIBits> selectedIcon, std::shared_ptr<DIBits> icon) {
  // Both icons are needed: with one of them null, draw shows neither and reserves no room.
  m_selectedFileIcon = std::move(selectedIcon);
  m_fileIcon = std::move(icon);
}

void FileExplorerView::setColors(checked_value<unsigned int> text, checked_value<unsigned int> selectedText,
                                 checked_value<unsigned int> dropTarget, checked_value<unsigned int> selectedFill,
                                 checked_value<unsigned int> outline) {
  // Values are taken even when unset; draw then falls back to its built-in colours. A later change
  // of the style property replaces what is set here.
  m_textColor = text;
  m_selectedTextColor = selectedText;
  m_dropTargetColor = dropTarget;
  m_selectedFillColor = selectedFill;
  m_outlineColor = outline;
}

void FileExplorerView::setFonts(unsigned rowFont, unsigned folderFont, unsigned spareFont) {
  m_uRowFont = rowFont;
  m_uFolderFont = folderFont;
  m_uSpareFont = spareFont;
}

void FileExplorerView::setShowFolderIcons(bool show) {
  // An unchanged value returns early and spares a repaint, as in the setters that follow.
  if (show == m_bShowFolderIcons) return;
  m_bShowFolderIcons = show;
  invalidate();
}

void FileExplorerView::setHideArrowsWithoutSubfolders(bool hide) {
  if (hide == m_bHideArrowsWithoutSubfolders) return;
  m_bHideArrowsWithoutSubfolders = hide;
  invalidate();
}

void FileExplorerView::setMultipleSelection(bool multiple) {
  if (multiple == m_bMultipleSelection) return;
  m_bMultipleSelection = multiple;
  invalidate();
}

void FileExplorerView::setOutlineWidth(unsigned width) {
  if (width == m_uOutlineWidth) return;
  m_uOutlineWidth = width;
  invalidate();
}

// ---- Drawing ---------------------------------------------------------------------------------

void FileExplorerView::draw(DrawContext& dc) {
  const int W = getWidth(), H = getHeight();
  const unsigned char alpha = getEffectiveAlpha();
  // The subtraction is done in signed numbers and clamped to a byte: 255 - 130 gives 125, while a
  // view faded to 100 gives 0 instead of wrapping round to a strong fill.
  const unsigned char selAlpha =
      static_cast<unsigned char>(std::max(0, std::min(255, static_cast<int>(alpha) - static_cast<int>(m_uSelectedFillAlpha))));
  const int sb = scrollBarWidthInside();
  const unsigned end = std::min<unsigned>(static_cast<unsigned>(m_rows.size()),
                                          m_uFirstVisibleRow + static_cast<unsigned>(getVisibleRowCount()));
  Canvas* canvas = getCanvas();
  for (unsigned r = m_uFirstVisibleRow; r < end; ++r) {
    const FileExplorer::Row& row = m_rows[r];
    const int top = static_cast<int>(r - m_uFirstVisibleRow) * kRowHeight;
    const Rect rowRect(0, W - 1 - sb, top, top + kRowHeight - 1);
    const int indent = indentOf(row);
    // Striping follows the row number, not the place on screen, so the stripes move with their
    // rows when scrolling.
    if (m_bAlternateRows && r % 2 == 0) dc.fillRect(rowRect, 1, m_alternateRowColor.value_or(0xFFFFFFFFu), alpha);
    const bool folderSelected = row.isFolder && contains(m_selectedFolders, row.path);
    const bool fileSelected = contains(m_selectedFiles, row.path);
    if (folderSelected || fileSelected) dc.fillRect(rowRect, 1, m_selectedFillColor.value_or(0xFF00FF00u), selAlpha);
    // The row the drag started from is not marked as a target, since a release there moves
    // nothing.
    if (m_bDragging && m_bHasDropTarget && m_uDropTargetRow == r && !(m_bHasDragSource && r == m_uDragSourceRow))
      dc.fillRect(rowRect, 0, m_dropTargetColor.value_or(0xFF008800u), selAlpha);
    const bool selected = contains(m_selectedFolders, row.path) || fileSelected;
    const unsigned textColor = selected ? m_selectedTextColor.value_or(0xFFFFFFFFu) : m_textColor.value_or(0xFFFFFFFFu);
    int textX = 0;
    if (row.isFolder) {
      const std::shared_ptr<DIBits>& arrow = row.isOpen ? m_icons[2] : m_icons[0];
      if (arrow && !(m_bHideArrowsWithoutSubfolders && !row.hasSubfolders))
        dc.drawDIBits(arrow.get(), Rect(0, arrow->getWidth() - 1, 0, arrow->getHeight() - 1),
                      Point(indent + 4, top + (kRowHeight - arrow->getHeight()) / 2), alpha);
      const std::shared_ptr<DIBits>& folderIcon = m_icons[5];
      if (m_bShowFolderIcons && folderIcon)
        dc.drawDIBits(folderIcon.get(), Rect(0, folderIcon->getWidth() - 1, 0, folderIcon->getHeight() - 1),
                      Point(indent + iconWidth(arrow) + 5, top + (kRowHeight - iconHeight(folderIcon)) / 2), alpha);
      // The text starts after the arrow cell and the folder icon, whether or not an arrow is
      // drawn, so names at one depth line up. A 12 pixel cell and a 16 pixel icon at indent 0 give
      // 0 + 12 + 1 + 16 + 6 = 35.
      textX = indent + m_nArrowCellWidth + 1 + (m_bShowFolderIcons ? iconWidth(folderIcon) : 0) + 6;
    } else {
      const bool fileIcons = m_selectedFileIcon && m_fileIcon;
      if (fileIcons) {
        const std::shared_ptr<DIBits>& icon = fileSelected ? m_selectedFileIcon : m_fileIcon;
        dc.drawDIBits(icon.get(), Rect(0, icon->getWidth() - 1, 0, icon->getHeight() - 1), Point(indent + 5, top + 3),
                      alpha);
      }
      if (row.pinned) {
        textX = indent + 3;
        std::shared_ptr<DIBits> selectedIcon, icon;
        // The row's name serves as the key of the pinned entry; if either of its two icons is
        // missing, just the text is drawn.
        m_model.getPinnedEntry(row.name, selectedIcon, icon);
        if (selectedIcon && icon) {
          const std::shared_ptr<DIBits>& drawn = fileSelected ? selectedIcon : icon;
          dc.drawDIBits(drawn.get(), Rect(0, drawn->getWidth() - 1, 0, drawn->getHeight() - 1),
                        Point(indent + m_pinnedIconOffset.x, top + m_pinnedIconOffset.y), alpha);
          textX += drawn->getWidth() + 5;
        }
      } else {
        // The selected icon's width is used in both states, so the text does not shift when a row
        // is selected.
        textX = indent + 3 + m_nTextXOffset + (fileIcons ? m_selectedFileIcon->getWidth() + 5 : 0);
      }
    }
    Font* font = canvas ? canvas->getFont(row.isFolder ? m_uFolderFont : m_uRowFont) : nullptr;
    // A leading '*' marks the row whose path equals modifiedPath.
    const String text = String(modifiedPath && *modifiedPath == row.path ? "*%1" : "%1").Arg(row.name);
    const int fontHeight = font ? font->getLineHeight() : 0;
    dc.drawText(font, Point(textX, top + kRowHeight / 2 - fontHeight / 2 + m_nTextYOffset), text, textColor, alpha);
  }
  for (unsigned k = 0; k < m_uOutlineWidth; ++k) {
    const int i = static_cast<int>(k);
    // Each pass draws one frame a pixel further in. It stops once the frame would turn inside out:
    // at width 4, i = 2 gives a right edge of 1.
    if (W - 1 - i < i || H - 1 - i < i) break;
    dc.fillRect(Rect(i, W - 1 - i, i, H - 1 - i), 0, m_outlineColor.value_or(0xFF00FF00u), alpha);
  }
  // The base class comes last, so whatever it draws lies over the rows.
  Window::draw(dc);
}

// ---- Mouse -----------------------------------------------------------------------------------

void FileExplorerView::toggleFolderAt(unsigned row, bool recursive) {
  // Path and state are saved first, because the rebuild replaces the rows they come from.
  const String path = m_rows[row].path;
  const bool wasOpen = m_rows[row].isOpen;
  std::vector<String> affected;
  if (recursive) {
    m_model.setOpenRecursive(path, !wasOpen, affected);
  } else {
    m_model.toggleOpen(path);
    affected.push_back(path);
  }
  rebuildAndRepaint();
  // Listeners and the open-folder list are told after the rebuild, once per affected folder, so a
  // listener already finds the new rows.
  for (const String& p : affected) {
    onFolderToggled(p, !wasOpen);
    noteFolderOpen(p, !wasOpen);
  }
}

// Takes the path by value on purpose: callers pass a string that lives in m_rows, which the
// rebuild below replaces before the path is used again.
void FileExplorerView::toggleFolder(String path) {
  const checked_value<unsigned> r = findRow(path);
  const bool wasOpen = r.valid() && m_rows[r.get()].isOpen;
  m_model.toggleOpen(path);
  rebuildAndRepaint();
  noteFolderOpen(path, !wasOpen);
}

void FileExplorerView::noteFolderOpen(const String& path, bool open) {
  if (open)
    addOpenFolder(path);
  else
    removeOpenFolder(path);
}

bool FileExplorerView::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  if (m_pFrame) m_pFrame->setMouseCapture(this);
  // Arrows are tested before rows, so a click on one toggles its folder without changing the
  // selection or starting a drag. The alt key extends the toggle to the folders below.
  const checked_value<unsigned> arrow = arrowAtPoint(pt);
  if (arrow.valid()) {
    toggleFolderAt(arrow.get(), isAltKeyDown());
  } else if (const checked_value<unsigned> r = rowAtPoint(pt)) {
    if (m_bEditingEnabled) {
      m_bDragging = true;
      m_uDragSourceRow = r.get();
      m_bHasDragSource = true;
      // The drag begins with its own row as the target, so a release without movement counts as
      // the same place.
      updateDropTarget(pt);
    }
    const FileExplorer::Row row = m_rows[r.get()];
    // A plain click replaces the selection, and so does any click while multiple selection is off.
    const bool replace = !shiftOrControl(modifiers) || !m_bMultipleSelection;
    if (row.pinned) {
      m_selectedFiles.clear();
      m_selectedFolders.clear();
      m_selectedFiles.push_back(row.path);
      invalidate();
      fileSelected(row.path, true);
      selectionChanged();
    } else if (row.isFolder) {
      // Pressing a folder that is already selected keeps the rest selected, so that several
      // entries can be dragged together. Files below follow the same rule.
      if (!contains(m_selectedFolders, row.path) && replace) {
        m_selectedFiles.clear();
        m_selectedFolders.clear();
      }
      selectFolder(row.path);
      invalidate();
      folderSelected(row.path, false);
      selectionChanged();
    } else {
      if (!contains(m_selectedFiles, row.path) && replace) {
        m_selectedFiles.clear();
        m_selectedFolders.clear();
      }
      selectFile(row.path);
      if (modifiers & 0x10) extendFileSelection();
      fileSelected(row.path, false);
      selectionChanged();
      invalidate();
    }
  }
  if (m_pFrame) m_pFrame->setFocus(this);
  return true;
}

void FileExplorerView::updateDropTarget(const Point& pt) {
  if (!m_bDragging) return;
  const checked_value<unsigned> r = rowAtPoint(pt);
  // Row 0 is also stored when the pointer is on no row; the flag tells the two apart.
  m_uDropTargetRow = r.value_or(0u);
  m_bHasDropTarget = r.valid();
  invalidate();
}

bool FileExplorerView::onMouseMove(const Point& pt, unsigned) {
  if (m_bDragging) updateDropTarget(pt);
  return true;
}

bool FileExplorerView::onMouseLeftRelease(const Point& pt, unsigned modifiers) {
  // A release is handled only if the press was captured here; otherwise no drag belongs to it.
  if (!m_pFrame || m_pFrame->getCaptureWindow() != this) return false;
  m_pFrame->clearMouseCapture();
  if (m_bEditingEnabled && !arrowAtPoint(pt).valid()) {
    if (const checked_value<unsigned> r = rowAtPoint(pt)) {
      const FileExplorer::Row row = m_rows[r.get()];
      const bool samePlace = m_bHasDropTarget && m_bHasDragSource && m_uDropTargetRow == m_uDragSourceRow;
      if (!shiftOrControl(modifiers) && samePlace) {
        // The press kept a group of files selected in case of a drag. A plain release on the same
        // row means it was just a click, so the file list shrinks to this one.
        if (!row.isFolder) m_selectedFiles.assign(1, row.path);
      } else if (m_bDragging && m_bHasDropTarget && !samePlace) {
        String destination;
        // Dropping on a pinned row means the root, on a folder that folder, and on a file the
        // folder that holds it.
        if (row.pinned)
          destination = FileExplorer::stripTrailingSlash(m_model.getRootPath());
        else if (row.isFolder)
          destination = row.path;
        else
          destination = Util::FilePath(row.path).GetFolder().GetPathString();
        // The drag ends before the move, which may ask questions; mouse moves arriving meanwhile
        // then leave the drop target alone.
        m_bDragging = false;
        moveSelectionTo(destination);
      }
    }
  }
  // The drag state is reset on every captured release, including one outside the rows, so no drop
  // mark stays behind.
  m_bDragging = false;
  m_uDropTargetRow = 0;
  m_bHasDropTarget = false;
  invalidate();
  return true;
}

bool FileExplorerView::onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) {
  // The second click on an arrow acts as another press, so two quick clicks toggle the folder
  // twice.
  if (arrowAtPoint(pt).valid()) return onMouseLeftPress(pt, modifiers);
  const checked_value<unsigned> r = rowAtPoint(pt);
  if (!r.valid()) return true;
  const FileExplorer::Row row = m_rows[r.get()];
  if (row.isFolder) {
    toggleFolder(row.path);
    folderActivated(row.path, false);
    return true;
  }
  if (!row.pinned && m_bEditingEnabled) {
    const size_t before = m_rows.size();
    renameRow(r.get(), true);
    // The row number is shifted by as many rows as the list grew or shrank: row 7 becomes 6 when
    // 20 rows turn into 19. A cancelled edit leaves the count alone, and the same row is
    // activated.
    const long long index = static_cast<long long>(r.get()) + static_cast<long long>(m_rows.size()) -
                            static_cast<long long>(before);
    if (index < 0 || index >= static_cast<long long>(m_rows.size())) return false;
    const FileExplorer::Row& now = m_rows[static_cast<size_t>(index)];
    fileActivated(now.path, now.pinned);
    return true;
  }
  fileActivated(row.path, row.pinned);
  return true;
}

bool FileExplorerView::onMouseRightPress(const Point&, unsigned) { return true; }

bool FileExplorerView::onMouseWheel(const Point& pt, int delta, unsigned modifiers) {
  if (!m_pScrollBar || !m_pFrame) return false;
  // The bar expects a point in its own coordinates: with the view at x 100 and the bar at x 290, a
  // pointer at x 30 becomes 30 + 100 - 290 = -160. The scrolling comes back through
  // onScrollBarChanged.
  const Point barPoint = pt + getAbsolutePosition() - m_pScrollBar->getAbsolutePosition();
  return m_pFrame->deliverMouseEvent(MouseWheel, m_pScrollBar, barPoint, modifiers, delta);
}

// ---- Keys --------------------------------------------------------------------------------------

bool FileExplorerView::onKeyDown(unsigned key, unsigned, bool) {
  if (m_rows.empty()) return false;
  const checked_value<unsigned> cur = getCurrentRow();
  if (cur.valid() && cur.get() >= m_rows.size()) return true;
  const int last = static_cast<int>(m_rows.size()) - 1;
  // Whole rows only, so a page step does not count a row cut off at the bottom.
  const int page = getHeight() / kRowHeight;
  const int base = cur.valid() ? static_cast<int>(cur.get()) : 0;
  long long target = 0;
  const bool onFolder = cur.valid() && m_rows[cur.get()].isFolder;
  // Without a current row a step in either direction goes to row 0. The result may lie outside the
  // list; it is clamped after the switch.
  const auto step = [&](long long delta) { target = cur.valid() ? base + delta : 0; };
  switch (key) {
    case KEY_NUMPAD_ENTER:
      if (onFolder) {
        if (!m_bAllowEnter) return false;
        toggleFolder(m_rows[cur.get()].path);
        return true;
      }
      if (m_bAllowEnter && m_bEditingEnabled && !m_rows[static_cast<size_t>(base)].pinned) {
        // False means a name that is already taken is refused here, while a double click offers to
        // overwrite.
        renameRow(static_cast<unsigned>(base), false);
        return true;
      }
      return false;
    case KEY_LEFT:
      if (onFolder) {
        // On a folder, left closes it and right opens it. If there is nothing to change the key
        // still counts as handled and the selection stays; on other rows the two keys step like up
        // and down.
        if (m_rows[cur.get()].isOpen) {
          toggleFolder(m_rows[cur.get()].path);
        }
        return true;
      }
      step(-1);
      break;
    case KEY_RIGHT:
      if (onFolder) {
        if (!m_rows[cur.get()].isOpen) {
          toggleFolder(m_rows[cur.get()].path);
        }
        return true;
      }
      step(1);
      break;
    case KEY_UP:
      step(-1);
      break;
    case KEY_DOWN:
      step(1);
      break;
    case KEY_PAGEUP:
      step(-page);
      break;
    case KEY_PAGEDOWN:
      step(page);
      break;
    case KEY_HOME:
      target = 0;
      break;
    case KEY_END:
      target = last;
      break;
    default:
      return false;
  }
  // Page up from row 2 with a page of 5 gives -3 and so lands on row 0.
  target = std::max<long long>(0, std::min<long long>(last, target));
  // At either end the key is handled without selecting again, so listeners get no signal for a
  // move that did not happen.
  if (cur.valid() && target == static_cast<long long>(cur.get())) return true;
  selectRowAlone(static_cast<unsigned>(target));
  invalidate();
  if (m_pFrame) m_pFrame->setFocus(this);
  return true;
}

}  // namespace UI
