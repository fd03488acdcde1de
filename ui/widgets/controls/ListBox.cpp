/*
 * Shows a scrolling column of rows and turns mouse and key input into selection changes and
 * signals. The list holds the rows by shared pointer and stacks them in an inner scroll view in
 * the same order; hit testing finds an index in that stack and uses it for the list's own rows, so
 * both must change together. The selection lies in three places: a flag on each row, the current
 * index, and the anchor from which Shift ranges start. Inserting and removing rows shifts both
 * indices; the input handlers set them first and send the signals afterwards.
 */
#include "ui/widgets/controls/ListBox.h"

#include <algorithm>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/cocoa/InlineEditor.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/core/ScrollBar.h"
#include "ui/core/ScrollView.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/sliders/ScrubText.h"

namespace UI {

namespace {

const unsigned kDefaultText = 0xFFBCBCBCu;
const unsigned kDefaultSelectedText = 0xFF262626u;
const unsigned kDefaultSelectedFill = 0xFFFFFFFFu;
const unsigned kDefaultHighlightFill = 0xFFAFAFAFu;
// Used with the default fills in place of the top byte of their colour, so a default selection is
// translucent although its colour says 0xFF.
const unsigned char kDefaultFillAlpha = 148;
const unsigned char kDimmedAlpha = 125;

const char* const kIconOnLeft = "Icon On Left";
const char* const kHighlightIcon = "Highlight Icon";
const char* const kCellHeight = "Cell Height";
const char* const kCellMargin = "Cell Margin";
const char* const kBorderColor = "Border Color";
const char* const kDividerColor = "Divider Color";
const char* const kToolTip = "ToolTip";

// Colours carry their alpha in the top byte: 0x80FFFFFF gives 128.
unsigned char alphaOf(unsigned color) { return static_cast<unsigned char>(color >> 24); }

// Blanks from padding to two places become zeros, so 10 prints as 0A and the colour text keeps six
// digits.
String hexByte(unsigned value) { return String("%1").Arg(value & 0xFFu, 16, 2u).ToUpper().Replace(' ', '0'); }

// The list's scroll view: with the list's row-wheel switch on it leaves the
// wheel with Control and Shift held to the list.
class ListScrollView : public ScrollView {
 public:
  // Takes the switch by reference and keeps that reference, so a later change in the list counts
  // at the next wheel event without a call to the scroll view. The argument must therefore be the
  // list's member itself, not a temporary.
  ListScrollView(Frame* frame, Window* parent, ScrollBar* horizontalBar, ScrollBar* verticalBar, const bool& itemWheel)
      : ScrollView(frame, parent, "Scroll View", ScrollView::VerticalStack, ScrollView::Never, ScrollView::Automatic,
                   horizontalBar, verticalBar),
        m_itemWheel(itemWheel) {}
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override {
    // Both bits must be set; with only one of them the view scrolls as usual.
    if (m_itemWheel && (modifiers & 0x18) == 0x18) return false;
    return ScrollView::onMouseWheel(pt, delta, modifiers);
  }

 private:
  const bool& m_itemWheel;
};

}  // namespace

// ---- Row -------------------------------------------------------------------------------

ListBoxItem::ListBoxItem(Frame* frame, Window* parent, String name, String text, unsigned font,
                         std::shared_ptr<DIBits> icon, int height, bool selected,
                         checked_value<unsigned int> textColor, checked_value<unsigned int> selectedTextColor,
                         checked_value<unsigned int> highlightFillColor,
                         checked_value<unsigned int> highlightTextColor,
                         checked_value<unsigned int> selectedFillColor,
                         checked_value<unsigned int> backgroundFillColor, unsigned margin,
                         checked_value<int> ellipsisMode)
    : Window(frame, parent, std::move(name)),
      m_uFont(font),
      m_bSelected(selected),
      m_uMargin(margin),
      m_textColor(textColor),
      m_selectedTextColor(selectedTextColor),
      m_highlightFillColor(highlightFillColor),
      m_highlightTextColor(highlightTextColor),
      m_selectedFillColor(selectedFillColor),
      m_backgroundFillColor(backgroundFillColor),
      m_ellipsisMode(ellipsisMode) {
  // Runs in the body because the tooltip check inside it needs the font index and the parent,
  // which are set by then.
  setText(text);
  m_icon = std::move(icon);
  setBounds(getRect().left, getRect().top, 100, height);
}

ListBoxItem::~ListBoxItem() = default;

// An override wins. Without one, the row's text becomes the tooltip either on request or when it
// is wider than the parent, which for a list row is the scroll view. In the remaining case the tip
// is set to an empty string, which removes an earlier text. The width check looks at the plain
// text alone, without icon, margin or an appended value.
void ListBoxItem::updateToolTip(bool alwaysText) {
  String tip("");
  if (m_toolTipOverride.valid()) {
    tip = m_toolTipOverride.get();
  } else if (alwaysText) {
    tip = m_text;
  } else if (m_pParent) {
    Font* font = getCanvas() ? getCanvas()->getFont(m_uFont) : nullptr;
    if (font && font->getTextWidth(m_text) > m_pParent->getWidth()) tip = m_text;
  }
  setProperty<String>(kToolTip, tip);
}

void ListBoxItem::setText(const String& text) {
  m_text = text;
  updateToolTip(false);
}

void ListBoxItem::setToolTipOverride(const checked_value<String>& text) {
  m_toolTipOverride = text;
  // Passing true means that taking the override away leaves the full text as tooltip, even if the
  // text fits.
  updateToolTip(true);
}

// The order of arguments differs from the constructor's: here the highlight text colour comes
// last. All six have the same type, so a mix-up would compile. The colours are read in draw and
// show when the row is next drawn.
void ListBoxItem::setColors(checked_value<unsigned int> text, checked_value<unsigned int> selectedText,
                            checked_value<unsigned int> highlightFill, checked_value<unsigned int> selectedFill,
                            checked_value<unsigned int> backgroundFill, checked_value<unsigned int> highlightText) {
  m_textColor = text;
  m_selectedTextColor = selectedText;
  m_highlightFillColor = highlightFill;
  m_selectedFillColor = selectedFill;
  m_backgroundFillColor = backgroundFill;
  m_highlightTextColor = highlightText;
}

void ListBoxItem::setDividerColor(checked_value<unsigned int> color) {
  m_dividerColor = color;
  invalidate();
}

// The spacing counts on both sides of the icon: spacing 4 and an icon 16 wide give 24. Without an
// icon the width is 0, so the list's icon test can never succeed for such a row.
int ListBoxItem::getIconColumnWidth() const {
  return m_icon ? 2 * static_cast<int>(m_uSpacing) + m_icon->getWidth() : 0;
}

void ListBoxItem::attachScrubText(std::shared_ptr<Controller::FloatParam> param) {
  // A row takes one scrub text in its lifetime; a second call leaves the first control and its
  // parameter as they are.
  if (m_pScrubText || m_floatParam) return;
  // The row takes its share of the parameter before the control gets the raw pointer, and so keeps
  // the parameter alive for it.
  m_floatParam = std::move(param);
  m_pScrubText = new ScrubText(m_pFrame, this, "Scrub Text", m_floatParam.get());
  // In a row 18 high the top is (18 - 13) / 2 = 2, so the control covers pixels 2 to 15.
  m_pScrubText->setBounds(static_cast<int>(m_uSpacing), (getHeight() - 13) / 2, 25, 14);
  m_pScrubText->setDecimals(0);
  m_pScrubText->dottedUnderline = true;
  m_pScrubText->invalidate();
}

void ListBoxItem::attachCheckBox(std::shared_ptr<Controller::BoolParam> param) {
  // As with the scrub text, only the first call counts, and the row holds a share of the parameter
  // that the control uses by raw pointer.
  if (m_pCheckBox || m_boolParam) return;
  m_boolParam = std::move(param);
  m_pCheckBox = new CheckBox(m_pFrame, this, "Checkbox", "", m_boolParam.get());
  m_pCheckBox->setBounds(static_cast<int>(m_uSpacing), (getHeight() - 13) / 2, 14, 14);
}

void ListBoxItem::setItemEnabled(bool enabled) {
  setEnabled(enabled);
  setGroupAlpha(enabled ? 255 : kDimmedAlpha);
}

void ListBoxItem::setIconOnLeft(bool left) {
  m_bIconOnLeft = left;
  invalidate();
}

void ListBoxItem::setHighlightIcon(bool highlight) {
  m_bHighlightIcon = highlight;
  invalidate();
}

// Builds the drawn text from a copy, so the stored text that searches and edits use stays as it
// is. "Gain" with the value 3 reads "Gain: 3"; with the swatch 0x80FF0A00 instead it reads "Gain:
// 0xFF0A00 (alpha: 0x80)". With both set, the value comes first.
String ListBoxItem::getDisplayText() const {
  String text = m_text;
  if (m_value.valid()) text += String(": %1").Arg(m_value.get());
  if (m_swatch.valid()) {
    const unsigned c = m_swatch.get();
    text += String(": 0x") + hexByte(c >> 16) + hexByte(c >> 8) + hexByte(c);
    if ((c >> 24) < 255) text += String(" (alpha: 0x") + hexByte(c >> 24) + String(")");
  }
  return text;
}

void ListBoxItem::draw(DrawContext& dc) {
  const int w = getWidth(), h = getHeight();
  const int m = static_cast<int>(m_uMargin), p = static_cast<int>(m_uSpacing);
  const unsigned char alpha = getEffectiveAlpha();
  Rect state(m, w - 1 - m, m, h - 1 - m);
  // With icon highlighting off, the state fill stops short of the icon. For a row 200 wide with
  // margin 0, spacing 4 and an icon 16 wide on the right, the fill ends at 200 - 1 - 16 - 4 = 179.
  if (!m_bHighlightIcon && m_icon) {
    if (m_bIconOnLeft)
      state.left = m + m_icon->getWidth() + p;
    else
      state.right = w - 1 - m - m_icon->getWidth() - p;
  }
  // One fill at most is drawn: selected goes before highlighted, and both replace the background.
  // A given colour brings its own alpha, a default one takes the fixed fill alpha.
  if (m_bSelected) {
    if (m_selectedFillColor.valid())
      dc.fillRect(state, 1, m_selectedFillColor.get(), alphaOf(m_selectedFillColor.get()));
    else
      dc.fillRect(state, 1, kDefaultSelectedFill, kDefaultFillAlpha);
  } else if (m_bHighlighted) {
    if (m_highlightFillColor.valid())
      dc.fillRect(state, 1, m_highlightFillColor.get(), alphaOf(m_highlightFillColor.get()));
    else
      dc.fillRect(state, 1, kDefaultHighlightFill, kDefaultFillAlpha);
  } else if (m_backgroundFillColor.valid()) {
    dc.fillRect(state, 1, m_backgroundFillColor.get(), alphaOf(m_backgroundFillColor.get()));
  }
  int x = p;
  if (m_swatch.valid()) {
    // The swatch is a square that follows the row height. With height 18 and spacing 4 the black
    // part spans 4 to 17 across and 2 to 15 down, and the colour lies one pixel inside it.
    dc.fillRect(Rect(p, p + h - 5, 2, h - 3), 0, 0xFF000000u, alpha);
    dc.fillRect(Rect(p + 1, p + h - 6, 3, h - 4), 1, m_swatch.get(), alpha);
    x = 35;
  }
  if (m_pScrubText || m_pCheckBox) x = 35;
  // Comes last on purpose: a left icon decides where the text starts even if a swatch or a control
  // has already moved it to 35.
  if (m_icon && m_bIconOnLeft) x = 2 * p + m_icon->getWidth();
  unsigned color;
  // The text ranks the states the other way round from the fill: a row both selected and
  // highlighted takes the highlight text colour if one is given, on the selected fill.
  if (m_bHighlighted && m_highlightTextColor.valid())
    color = m_highlightTextColor.get();
  else if (m_bSelected)
    color = m_selectedTextColor.value_or(kDefaultSelectedText);
  else
    color = m_textColor.value_or(kDefaultText);
  Font* font = getCanvas() ? getCanvas()->getFont(m_uFont) : nullptr;
  const int fontHeight = font ? font->getLineHeight() : 0;
  String text = getDisplayText();
  if (font && m_ellipsisMode.valid()) {
    String ellipsis("\xE2\x80\xA6");
    // The text's left offset is kept free on the right too: a row 200 wide with x 4 and margin 0
    // leaves 192. Without an ellipsis mode the text is drawn in full.
    text = font->truncateText(text, w - 2 * x - 2 * m, m_ellipsisMode.get(), &ellipsis);
  }
  dc.drawText(font, Point(x, (h - fontHeight) / 2), text, color, alpha);
  if (m_icon) {
    // Centres the icon between the margins: height 18, margin 2 and an icon 12 high give 2 + (18 -
    // 12 - 4) / 2 = 3.
    const int iy = m + (h - m_icon->getHeight() - 2 * m) / 2;
    const int ix = m_bIconOnLeft ? p : w - m_icon->getWidth() - 2 * m - p;
    dc.drawDIBits(m_icon.get(), Rect(0, m_icon->getWidth() - 1, 0, m_icon->getHeight() - 1), Point(ix, iy), alpha);
  }
  // Lies on the last pixel row, after the fill and the icon, so that neither covers it.
  if (m_dividerColor.valid()) dc.fillRect(Rect(0, w - 1, h - 1, h - 1), 0, m_dividerColor.get(), alpha);
  Window::draw(dc);
}

// ---- List ------------------------------------------------------------------------------

ListBox::ListBox(Frame* frame, Window* parent, const String& name, const checked_value<unsigned int>& textColor,
                 const checked_value<unsigned int>& selectedTextColor,
                 const checked_value<unsigned int>& highlightFillColor,
                 const checked_value<unsigned int>& highlightTextColor, ScrollBar* horizontalBar,
                 ScrollBar* verticalBar, const checked_value<unsigned int>& backgroundFillColor,
                 const checked_value<unsigned int>& selectedFillColor, checked_value<int> ellipsisMode)
    : Window(frame, parent, name),
      m_textColor(textColor),
      m_selectedTextColor(selectedTextColor),
      m_highlightFillColor(highlightFillColor),
      m_highlightTextColor(highlightTextColor),
      m_selectedFillColor(selectedFillColor),
      m_backgroundFillColor(backgroundFillColor),
      m_ellipsisMode(ellipsisMode) {
  // Must exist before the properties are made, since the cell height handler uses it without a
  // check. It is given the wheel switch member itself, which it goes on reading.
  m_pScrollView = new ListScrollView(frame, this, horizontalBar, verticalBar, m_bItemWheel);
  setDynamicLayout(LayoutFactoryMade);
  setBounds(getRect().left, getRect().top, 200, 250);
  makeProperties();
}

ListBox::~ListBox() {
  // The rows go before the scroll view that holds them.
  while (!m_items.empty()) m_items.pop_back();
}

// Each handler copies the property into a member and, where rows use the value, hands it to the
// existing rows. The members are what insertItem reads for new rows, so both steps are needed to
// keep old and new rows alike.
void ListBox::makeProperties() {
  addStyledProperty<bool>(kIconOnLeft, Util::PropertyTypeName::Bool(), false);
  getPropertyChangedSignal(kIconOnLeft).connect(this, [this]() {
    m_bIconOnLeft = getProperty<bool>(kIconOnLeft).value_or(false);
    for (const auto& item : m_items) item->setIconOnLeft(m_bIconOnLeft);
  });
  addStyledProperty<bool>(kHighlightIcon, Util::PropertyTypeName::Bool(), true);
  getPropertyChangedSignal(kHighlightIcon).connect(this, [this]() {
    m_bHighlightIcon = getProperty<bool>(kHighlightIcon).value_or(true);
    for (const auto& item : m_items) item->setHighlightIcon(m_bHighlightIcon);
  });
  addStyledProperty<int>(kCellHeight, Util::PropertyTypeName::Int(), 18);
  getPropertyChangedSignal(kCellHeight).connect(
      this, [this]() { setCellHeight(getProperty<int>(kCellHeight).value_or(m_nCellHeight)); });
  addStyledProperty<int>(kCellMargin, Util::PropertyTypeName::Int(), 0);
  getPropertyChangedSignal(kCellMargin).connect(
      this, [this]() { setCellMargin(getProperty<int>(kCellMargin).value_or(m_nCellMargin)); });
  addStyledProperty<unsigned int>(kBorderColor, Util::PropertyTypeName::Color(), m_borderColor.value_or(0xFF000000u));
  getPropertyChangedSignal(kBorderColor).connect(this, [this]() {
    m_borderColor = getProperty<unsigned int>(kBorderColor);
    invalidate();
  });
  // Without a divider colour of its own, the property starts with the list's background colour.
  const unsigned divider = m_dividerColor.valid() ? m_dividerColor.get() : getProperty<unsigned int>("Color").value_or(0u);
  addStyledProperty<unsigned int>(kDividerColor, Util::PropertyTypeName::Color(), divider);
  getPropertyChangedSignal(kDividerColor).connect(this, [this]() {
    m_dividerColor = getProperty<unsigned int>(kDividerColor);
    for (const auto& item : m_items) item->setDividerColor(m_dividerColor);
  });
}

// The scroll view fills this rectangle, and the inline editor adds its origin to find a row, so
// the two must go on using the same one.
Rect ListBox::getContentRect() { return getLocalRect(); }

void ListBox::layoutChildren() {
  if (m_pScrollView) m_pScrollView->setBounds(getContentRect());
}

void ListBox::draw(DrawContext& dc) {
  dc.fillRect(getLocalRect(), 1, getProperty<unsigned int>("Color").value_or(0u), getEffectiveAlpha());
  Window::draw(dc);
  // Drawn after the children, so that rows reaching the edge do not cover the border.
  if (m_borderColor.valid()) dc.fillRect(getLocalRect(), 0, m_borderColor.get(), getEffectiveAlpha());
}

// ---- Rows ------------------------------------------------------------------------------

void ListBox::addItem(const String& text, const checked_value<unsigned int>& position) {
  insertItem(text, nullptr, position);
}

void ListBox::insertItem(const String& text, std::shared_ptr<DIBits> icon,
                         const checked_value<unsigned int>& position) {
  // A new row takes the list's present font, sizes and colours. The margin is raised to 0 before
  // the cast, since a negative number would turn into a huge unsigned one.
  auto item = std::make_shared<ListBoxItem>(m_pFrame, m_pScrollView, String("ListBoxItem %1").Arg(getItemCount()), text,
                                            m_uFont, std::move(icon), m_nCellHeight, false, m_textColor,
                                            m_selectedTextColor, m_highlightFillColor, m_highlightTextColor,
                                            m_selectedFillColor, m_backgroundFillColor,
                                            static_cast<unsigned>(std::max(0, m_nCellMargin)), m_ellipsisMode);
  item->setIconOnLeft(m_bIconOnLeft);
  item->setHighlightIcon(m_bHighlightIcon);
  item->setDividerColor(m_dividerColor);
  insertItem(std::move(item), position);
}

void ListBox::insertItem(std::shared_ptr<ListBoxItem> item, const checked_value<unsigned int>& position) {
  if (!item) return;
  const unsigned count = getItemCount();
  // A missing or too large position means the end: with 5 rows, 9 becomes 5.
  const unsigned p = std::min(position.value_or(count), count);
  // Keeps the same row current: with row 2 current, an insertion at 2 makes it row 3. No signal is
  // sent, as the selection itself has not moved.
  if (m_current.valid() && m_current.get() >= p) m_current = m_current.get() + 1;
  // The anchor names the same row after the insertion.
  if (count > 0 && m_uAnchor >= p) ++m_uAnchor;
  if (item->getParent() != m_pScrollView) item->setParent(m_pScrollView);
  // Owned by the list alone, not by the window tree.
  item->setDeleteWithParent(false);
  // The vector and the scroll view get the row at the same position; hit testing depends on that
  // match.
  m_items.insert(m_items.begin() + p, item);
  item->setItemEnabled(isEnabled());
  m_pScrollView->insertChildWithLimits(p, item.get(), checked_value<int>(), checked_value<int>());
  invalidate();
}

// Moves the current index with its row: with row 3 current, removing row 1 makes it 2. Removing
// the current row leaves none current, and no selection signal is sent. An index out of range
// changes nothing.
void ListBox::removeItem(unsigned index) {
  if (index >= m_items.size()) return;
  if (m_current.valid()) {
    if (m_current.get() == index)
      m_current.reset();
    else if (m_current.get() > index)
      m_current = m_current.get() - 1;
  }
  // The anchor keeps to its row, and stays inside the rows that remain.
  if (m_uAnchor > index) --m_uAnchor;
  m_items.erase(m_items.begin() + index);
  // Applies when the anchor was the last row and that row went: anchor 4 of 5 rows becomes 3. An
  // empty list has anchor 0.
  if (m_uAnchor >= m_items.size()) m_uAnchor = m_items.empty() ? 0 : static_cast<unsigned>(m_items.size() - 1);
  invalidate();
}

// Forgets the current row and the anchor without a selection signal, so a caller with listeners
// has to tell them itself.
void ListBox::clear() {
  while (!m_items.empty()) m_items.pop_back();
  m_current.reset();
  m_uAnchor = 0;
  invalidate();
}

// The pointer stays the list's property; code that keeps a row beyond its removal needs a shared
// pointer, as getSelectedItems gives.
ListBoxItem* ListBox::getItem(unsigned index) const { return index < m_items.size() ? m_items[index].get() : nullptr; }

String ListBox::getItemText(unsigned index) const {
  return index < m_items.size() ? m_items[index]->getText() : String("");
}

std::vector<String> ListBox::getItemTexts() const {
  std::vector<String> texts;
  for (const auto& item : m_items) texts.push_back(item->getText());
  return texts;
}

// Compares the stored text, without an appended value or colour. Of several equal texts the first
// one counts.
checked_value<unsigned int> ListBox::findItem(const String& text) const {
  for (unsigned i = 0; i < m_items.size(); ++i)
    if (m_items[i]->getText() == text) return i;
  return checked_value<unsigned int>();
}

void ListBox::selectItemByText(const String& text, bool scroll) {
  const checked_value<unsigned int> i = findItem(text);
  // An unknown text leaves the present selection as it is.
  if (i.valid()) setSelectedIndex(i.get(), scroll);
  invalidate();
}

// Makes one row current and clears the flags of the others, in multiple selection too. It sends no
// signal and leaves the anchor alone; the input handlers do both after the call, so code that
// calls this directly does not trigger listeners.
void ListBox::setSelectedIndex(unsigned index, bool scroll) {
  if (index >= m_items.size()) return;
  m_current = index;
  if (scroll) {
    m_pScrollView->ensureChildVisible(m_items[index].get());
    invalidate();
  }
  for (unsigned i = 0; i < m_items.size(); ++i) m_items[i]->setSelected(i == index);
  // With row 2 chosen, rows 0 to 2 get full alpha and those from 3 on are dimmed.
  if (m_bDimAfterSelection)
    for (unsigned i = 0; i < m_items.size(); ++i) m_items[i]->setGroupAlpha(i > index ? kDimmedAlpha : 255);
  invalidate();
}

void ListBox::clearSelection() {
  if (m_current.valid()) {
    if (m_current.get() >= m_items.size()) return;
    m_items[m_current.get()]->setSelected(false);
  }
  m_current.reset();
  invalidate();
}

void ListBox::scrollToItem(const checked_value<unsigned int>& index) {
  // Without an index the current row is meant; with neither, nothing scrolls.
  const checked_value<unsigned int> i = index.valid() ? index : m_current;
  if (!i.valid() || i.get() >= m_items.size()) return;
  m_pScrollView->ensureChildVisible(m_items[i.get()].get());
  invalidate();
}

bool ListBox::isItemSelected(unsigned index) const { return index < m_items.size() && m_items[index]->isSelected(); }

void ListBox::getSelectedItems(std::vector<std::shared_ptr<ListBoxItem>>& items) const {
  // In multiple selection the row flags decide, otherwise the current index alone. Results are
  // added to the vector in row order, and what it already holds stays.
  if (m_bMultipleSelection) {
    for (const auto& item : m_items)
      if (item->isSelected()) items.push_back(item);
  } else if (m_current.valid() && m_current.get() < m_items.size()) {
    items.push_back(m_items[m_current.get()]);
  }
}

void ListBox::getSelectedIndices(std::vector<unsigned int>& indices) const {
  // Follows the same choice of source as getSelectedItems, so the two agree on what is selected.
  if (m_bMultipleSelection) {
    for (unsigned i = 0; i < m_items.size(); ++i)
      if (m_items[i]->isSelected()) indices.push_back(i);
  } else if (m_current.valid() && m_current.get() < m_items.size()) {
    indices.push_back(m_current.get());
  }
}

void ListBox::setItemSelected(unsigned index, bool selected, bool scroll, bool notify) {
  // Does its work only in multiple selection. The row becomes current and anchor even when it is
  // being deselected, so a later Shift range starts from it.
  if (m_bMultipleSelection && index < m_items.size()) {
    m_items[index]->setSelected(selected);
    m_current = index;
    m_uAnchor = index;
    if (scroll) scrollToItem(index);
    if (notify) selectionChanged(m_current);
  }
  invalidate();
}

void ListBox::setItemSelectedFlag(unsigned index, bool selected) {
  // Changes the flag alone: current index and anchor stay and no signal goes out. In single
  // selection the two getters above do not look at this flag.
  if (index < m_items.size()) m_items[index]->setSelected(selected);
  invalidate();
}

void ListBox::setItemHighlighted(unsigned index, bool highlighted) {
  if (index < m_items.size()) m_items[index]->setHighlighted(highlighted);
  invalidate();
}

void ListBox::setItemText(unsigned index, const String& text) {
  if (index >= m_items.size()) return;
  m_items[index]->setText(text);
  invalidate();
}

void ListBox::setItemIcon(unsigned index, std::shared_ptr<DIBits> icon) {
  if (index >= m_items.size()) return;
  m_items[index]->setIcon(std::move(icon));
  invalidate();
}

void ListBox::setItemToolTip(unsigned index, const String& text) {
  // Writes the property and not the row's override, so a later change of the row's text works the
  // tooltip out anew and replaces this one.
  if (index < m_items.size()) m_items[index]->setProperty<String>(kToolTip, text);
}

void ListBox::setItemFont(unsigned index, unsigned font) {
  if (index >= m_items.size()) return;
  m_items[index]->setFont(font);
  invalidate();
}

void ListBox::setItemSpacing(unsigned index, unsigned spacing) {
  if (index >= m_items.size()) return;
  m_items[index]->setSpacing(spacing);
  invalidate();
}

void ListBox::setAllItemsSpacing(int spacing) {
  // Negative spacing is raised to 0 before it becomes unsigned.
  for (const auto& item : m_items) item->setSpacing(static_cast<unsigned>(std::max(0, spacing)));
  invalidate();
}

void ListBox::setItemColorSwatch(unsigned index, checked_value<unsigned int> color) {
  if (index >= m_items.size()) return;
  m_items[index]->setColorSwatch(color);
  invalidate();
}

void ListBox::setItemValue(unsigned index, checked_value<unsigned int> value) {
  if (index >= m_items.size()) return;
  m_items[index]->setValue(value);
  invalidate();
}

// A hidden row keeps its place and index and only gives up its height, so the current index and
// the anchor need no change.
void ListBox::setItemVisible(unsigned index, bool visible) {
  if (index >= m_items.size()) return;
  ListBoxItem* item = m_items[index].get();
  item->setBounds(item->getRect().left, item->getRect().top, item->getWidth(), visible ? m_nCellHeight : 0);
  m_pScrollView->setChildVisible(item, visible);
}

void ListBox::setItemColors(checked_value<unsigned int> text, checked_value<unsigned int> selectedText,
                            checked_value<unsigned int> highlightFill, checked_value<unsigned int> selectedFill,
                            checked_value<unsigned int> backgroundFill, checked_value<unsigned int> highlightText) {
  m_textColor = text;
  m_selectedTextColor = selectedText;
  m_highlightFillColor = highlightFill;
  m_selectedFillColor = selectedFill;
  m_backgroundFillColor = backgroundFill;
  m_highlightTextColor = highlightText;
  for (const auto& item : m_items)
    item->setColors(text, selectedText, highlightFill, selectedFill, backgroundFill, checked_value<unsigned int>());
}

void ListBox::setBorderColor(checked_value<unsigned int> color) {
  m_borderColor = color;
  invalidate();
}

void ListBox::setCellHeight(int height) {
  m_nCellHeight = height;
  // The scroll view stacks hidden entries too: a hidden row keeps height 0
  // so that it takes no room, and gets the cell height when shown again.
  const std::vector<ScrollView::Entry>& entries = m_pScrollView->getEntries();
  for (unsigned i = 0; i < m_items.size(); ++i) {
    ListBoxItem* item = m_items[i].get();
    // The entry must name this very row before its visibility counts; otherwise the row is treated
    // as shown.
    const bool hidden = i < entries.size() && entries[i].window == item && !entries[i].visible;
    item->setBounds(item->getRect().left, item->getRect().top, item->getWidth(), hidden ? 0 : height);
  }
  // The stack is brought up to date once, after all the heights are set.
  m_pScrollView->update();
}

void ListBox::setCellMargin(int margin) {
  // The member keeps the number as given; the clamp to 0 is done for the rows here and again for
  // new rows on insertion.
  m_nCellMargin = margin;
  for (const auto& item : m_items) {
    item->setMargin(static_cast<unsigned>(std::max(0, margin)));
    item->invalidate();
  }
}

void ListBox::setVerticalScrollBarPolicy(int policy) {
  if (policy == m_nVerticalPolicy) return;
  m_nVerticalPolicy = policy;
  m_pScrollView->setVerticalScrollBarPolicy(policy);
  invalidate();
}

int ListBox::getVerticalScrollBarPolicy() const { return m_nVerticalPolicy; }

bool ListBox::isVerticalScrollBarVisible() const {
  return m_pScrollView->getVerticalScrollBar() && m_pScrollView->getVerticalScrollBar()->isVisible();
}

void ListBox::setDimItemsAfterSelection(bool dim) {
  if (dim == m_bDimAfterSelection) return;
  // Only sets the switch; the alpha of the rows is worked out in setSelectedIndex.
  m_bDimAfterSelection = dim;
  invalidate();
}

checked_value<unsigned int> ListBox::itemIndexAt(const Point& pt) const {
  // Rows move as the view scrolls, so point and rows are compared in frame coordinates. Hidden
  // entries are skipped but still counted, which keeps the result usable as a row index.
  const Point at = localToFrame(pt);
  const std::vector<ScrollView::Entry>& entries = m_pScrollView->getEntries();
  for (unsigned i = 0; i < entries.size(); ++i) {
    Window* w = entries[i].window;
    if (w && entries[i].visible && w->isVisible() && w->getFrameRect().contains(at)) return i;
  }
  return checked_value<unsigned int>();
}

// ---- Input -----------------------------------------------------------------------------

void ListBox::selectRange(unsigned from, unsigned to) {
  // The ends may come in either order: from 5 to 2 selects rows 2 to 5. Rows outside the range
  // lose their flag, so a range replaces the earlier selection.
  const unsigned lo = std::min(from, to), hi = std::max(from, to);
  for (unsigned i = 0; i < m_items.size(); ++i) m_items[i]->setSelected(i >= lo && i <= hi);
}

// The order of the tests matters. Focus comes first, so that a press with selection disabled still
// takes it. The Shift and Option signals come next and, when switched on, use up the press before
// a range could be extended. The modifier keys are asked for live, not taken from the argument.
bool ListBox::onMouseLeftPress(const Point& pt, unsigned) {
  if (m_items.empty()) return false;
  if (m_bFocusOnClick && m_pFrame) m_pFrame->setFocus(this);
  if (m_bShiftClickSignal && isShiftKeyDown()) {
    shiftClicked();
    return true;
  }
  if (m_bOptionClickSignal && isAltKeyDown()) {
    optionClicked();
    return true;
  }
  if (m_bSelectionDisabled) return true;
  const checked_value<unsigned int> hit = itemIndexAt(pt);
  if (hit.valid() && m_bIconOnLeft) {
    // Measured from the left edge of the scroll view: with an icon column of 24, offsets up to 23
    // count as the icon. Such a press reports the icon and does not select the row.
    const int offset = localToFrame(pt).x - m_pScrollView->getAbsolutePosition().x;
    if (offset < m_items[hit.get()]->getIconColumnWidth()) {
      iconClicked(hit.get());
      return true;
    }
  }
  if (hit.valid()) {
    const unsigned h = hit.get();
    if (m_bMultipleSelection && isCommandKeyDown()) {
      // Toggles one row and keeps the others. The row becomes current and anchor even when it was
      // just switched off.
      m_items[h]->setSelected(!m_items[h]->isSelected());
      m_current = h;
      m_uAnchor = h;
      scrollToItem(h);
      selectionChanged(m_current);
    } else if (m_bMultipleSelection && isShiftKeyDown()) {
      // The anchor stays put, so further Shift clicks stretch or shrink the same range: from
      // anchor 2, a click on 6 and then on 4 leaves rows 2 to 4.
      selectRange(m_uAnchor, h);
      m_current = h;
      scrollToItem(h);
      selectionChanged(m_current);
    } else if (!(m_current.valid() && m_current.get() == h && !m_bReclickNotifies)) {
      // A press on the row that is already current gets here only if repeated presses are to
      // notify. The signal is then sent again, while selection and anchor stay untouched.
      if (!(m_current.valid() && m_current.get() == h)) {
        setSelectedIndex(h, true);
        m_uAnchor = h;
      }
      scrollToItem();
      selectionChanged(m_current);
    }
  }
  invalidate();
  return true;
}

bool ListBox::onMouseLeftRelease(const Point&, unsigned) {
  // Only a capture held by the list itself is given up, not one that belongs to another window.
  if (m_pFrame && m_pFrame->getCaptureWindow() == this) m_pFrame->clearMouseCapture();
  invalidate();
  return true;
}

bool ListBox::onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) {
  if (m_bSelectionDisabled) return true;
  const checked_value<unsigned int> hit = itemIndexAt(pt);
  // In multiple selection with a modifier held, the second of two quick clicks counts as another
  // press, so fast toggling loses no click.
  const bool modified = isControlKeyDown() || isShiftKeyDown() || isCommandKeyDown();
  if ((m_bMultipleSelection && modified) || !m_bDoubleClickActivates || !hit.valid())
    return onMouseLeftPress(pt, modifiers);
  itemDoubleClicked(hit.get());
  invalidate();
  return true;
}

bool ListBox::onMouseWheel(const Point& pt, int delta, unsigned modifiers) {
  if (!m_bItemWheel || (modifiers & 0x18) != 0x18) return false;
  if (m_items.empty()) return true;
  const checked_value<unsigned int> hit = itemIndexAt(pt);
  // A delta of 120 is one step: 240 gives 2.0 and -60 gives -0.5, as the division is not done in
  // integers. Over row 0 the event is used up without a signal.
  if (hit.valid() && hit.get() != 0) itemWheel(hit.get(), static_cast<float>(delta / 120.0));
  return true;
}

bool ListBox::onKeyDown(unsigned key, unsigned, bool) {
  if (m_items.empty()) return false;
  // A cell height of 0 or less counts as 1, since the cases below divide by it.
  const int cell = std::max(1, m_nCellHeight);
  const int count = static_cast<int>(m_items.size());
  // The number of rows to move, negative for up. With a cell height of 18, a page in a list 250
  // high is 250 / 18 = 13 rows.
  int s = 0;
  switch (key) {
    case KEY_PAGEUP:
      s = -(getHeight() / cell);
      break;
    case KEY_PAGEDOWN:
      s = getHeight() / cell;
      break;
    case KEY_END:
      // Without a current item whole cells are rounded up, so that the ends
      // are reached even from a position between two rows.
      s = m_current.valid() ? (count - 1) - static_cast<int>(m_current.get())
                            : (m_pScrollView->getContentSize().height - m_pScrollView->getScrollPosition().y + cell - 1) /
                                  cell;
      break;
    case KEY_HOME:
      s = m_current.valid() ? -static_cast<int>(m_current.get())
                            : -((m_pScrollView->getScrollPosition().y + cell - 1) / cell);
      break;
    case KEY_LEFT:
      // With the switch on, the key leaves the selection alone and the signal tells left (true)
      // from right (false).
      if (m_bLeftRightSignal) {
        horizontalKey(true);
        return true;
      }
      s = -1;
      break;
    case KEY_RIGHT:
      if (m_bLeftRightSignal) {
        horizontalKey(false);
        return true;
      }
      s = 1;
      break;
    case KEY_UP:
      s = -1;
      break;
    case KEY_DOWN:
      s = 1;
      break;
    default:
      return false;
  }
  if (m_bSelectionDisabled) {
    // Without selection the same step count scrolls the view instead.
    m_pScrollView->scrollBy(0, s * cell);
    invalidate();
    return true;
  }
  const checked_value<unsigned int> before = m_current;
  if (m_current.valid()) {
    // Signed arithmetic lets the sum fall below 0 before it is clamped: row 1 and a step of -13
    // give -12 and then row 0, where unsigned numbers would wrap round.
    const long long t = std::max<long long>(0, std::min<long long>(count - 1, static_cast<long long>(m_current.get()) + s));
    if (m_bMultipleSelection && isShiftKeyDown()) {
      // The anchor stays while the current row moves, so the range grows and shrinks as the keys
      // are pressed.
      selectRange(m_uAnchor, static_cast<unsigned>(t));
      m_current = static_cast<unsigned>(t);
    } else {
      setSelectedIndex(static_cast<unsigned>(t), true);
      m_uAnchor = m_current.get();
    }
  } else {
    // With no current row, the first key picks row 0, whichever direction it stands for.
    setSelectedIndex(0, true);
  }
  scrollToItem();
  // At either end the row stays the same and no signal goes out, though the key still counts as
  // handled.
  const bool changed = before.valid() != m_current.valid() || (before.valid() && before.get() != m_current.get());
  if (changed) {
    selectionChanged(m_current);
    // Passes the step that was asked for, not the distance covered: the move from row 1 to row 0
    // above still reports -13.
    keyboardStep(s);
  }
  invalidate();
  return true;
}

void ListBox::clickItem(unsigned index) {
  if (index >= m_items.size()) return;
  // Takes the middle of the row from the scroll view's coordinates through the frame into the
  // list's own. The press then runs through the normal handlers, so the list's switches, the
  // modifier keys held at that moment and the signals all apply as for a real click.
  const Rect r = m_items[index]->getRect();
  const Point inParent(r.left + r.width() / 2, r.top + r.height() / 2);
  const Point local = frameToLocal(m_pScrollView->localToFrame(inParent));
  onMouseLeftPress(local, 0);
  onMouseLeftRelease(local, 0);
}

bool ListBox::editInline(const Point& centre, int width, String& text) {
  Native::InlineEditRequest request;
  request.frame = m_pFrame;
  request.centre = centre;
  request.text = text;
  request.width = width;
  request.rejected = m_disallowed;
  request.alignment = 0;
  // The text argument is overwritten only when the edit is accepted; on a refusal the caller's
  // string is unchanged.
  if (!Native::editTextInline(request)) return false;
  text = request.text;
  return true;
}

void ListBox::editItemText(const checked_value<unsigned int>& index) {
  if (m_items.empty()) return;
  const checked_value<unsigned int> i = index.valid() ? index : m_current;
  if (!i.valid() || i.get() >= m_items.size()) return;
  ListBoxItem* item = m_items[i.get()].get();
  // Scrolls before the rectangle is read, because scrolling may move the row and the editor has to
  // open over its final place.
  scrollToItem(i);
  const Rect r = item->getRect();
  const Rect content = getContentRect();
  // The row's rectangle is relative to the scroll view, so the origin of the content rectangle is
  // added before going to the frame.
  const Point centre = localToFrame(Point(r.left + r.width() / 2 + content.left, r.top + r.height() / 2 + content.top));
  const String before = item->getText();
  String text = before;
  const bool accepted = editInline(centre, item->getWidth(), text);
  // An accepted but unchanged text counts as no edit and sends no signal.
  const bool changed = accepted && text != before;
  // From here on the row is reached by its index, which is checked again, and not through the
  // pointer taken before the editor ran.
  if (changed) setItemText(i.get(), text);
  if (m_bFocusOnClick && m_pFrame) m_pFrame->setFocus(this);
  // Sent after the new text is stored, with the old one as argument, so that a listener can read
  // both.
  if (changed) itemTextEdited(i.get(), before);
  invalidate();
}

}  // namespace UI
