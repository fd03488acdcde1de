/*
 * Lays out, numbers, colours and selects the track tabs. Two orders run side by side: m_tabs holds
 * the tabs as AddTab made them, while the entries of OrderedWindows hold them left to right;
 * FindTabIndex and FindTabPosition turn a window into one or the other. Adding or removing a tab
 * recomputes the common tab width first and the strip's width from it second. A click or keypad
 * Enter changes the selection and then emits tabSelected; SelectTab and MarkSelected change it
 * without that signal.
 */
#include "app/session/TabClipView.h"

#include <algorithm>
#include <cstdint>

#include "TsBase/Util/PropertyTypes.h"
#include "app/views/TavroResizableTab.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"

namespace UI {

namespace {

// The offset and image names are used with the same spelling on the strip and on each tab, so
// ApplyTextOffsets and ApplyTabImages can pass values straight on. The two width limits stay with
// the strip.
const char* const kMaxTabWidth = "Max Tab Width";
const char* const kMinTabWidth = "Min Tab Width";
const char* const kCaptionX = "Caption X Offset";
const char* const kCaptionY = "Caption Y Offset";
const char* const kNumberX = "Number X Offset";
const char* const kNumberY = "Number Y Offset";
// Entry i names the property cached in m_images[i], so the order must stay the same in both.
const char* const kImageProperties[6] = {"Left Active Image",  "Left Inactive Image", "Right Active Image",
                                         "Right Inactive Image", "Mid Active Image",    "Mid Inactive Image"};

}  // namespace

TabClipView::TabClipView(Frame* frame, Window* parent) : OrderedWindows(frame, parent, String("TabClipView Window")) {
  addStyleClass("TabClipView");
  namespace T = Util::PropertyTypeName;
  // The inner handler captures name and copy as pointers. The names are string constants and copy
  // points to a member, so both last as long as the strip. When the property holds no value, the
  // copy keeps its last one.
  const auto addUInt = [this](const char* name, unsigned int value, unsigned int* copy) {
    addStyledProperty<unsigned int>(name, T::UInt(), value);
    getPropertyChangedSignal(name).connect(this, [this, name, copy]() {
      *copy = getProperty<unsigned int>(name).value_or(*copy);
      LayoutTabs();
      invalidate();
    });
  };
  const auto addInt = [this](const char* name, int value, int* copy) {
    addStyledProperty<int>(name, T::Int(), value);
    getPropertyChangedSignal(name).connect(this, [this, name, copy]() {
      *copy = getProperty<int>(name).value_or(*copy);
      ApplyTextOffsets();
    });
  };
  addUInt(kMaxTabWidth, kDefaultMaxTabWidth, &m_uMaxTabWidth);
  addUInt(kMinTabWidth, kDefaultMinTabWidth, &m_uMinTabWidth);
  addInt(kCaptionX, m_nCaptionXOffset, &m_nCaptionXOffset);
  addInt(kCaptionY, m_nCaptionYOffset, &m_nCaptionYOffset);
  addInt(kNumberX, m_nNumberXOffset, &m_nNumberXOffset);
  addInt(kNumberY, m_nNumberYOffset, &m_nNumberYOffset);
  for (int i = 0; i < 6; ++i) {
    const char* name = kImageProperties[i];
    addStyledProperty<String>(name, T::Image(), String(""));
    getPropertyChangedSignal(name).connect(this, [this, name, i]() {
      m_images[i] = getProperty<String>(name).value_or(String(""));
      ApplyTabImages();
    });
  }
  windowMoved.connect(this, [this](unsigned int, unsigned int) { UpdateTabAppearance(); });
  setDynamicLayout(LayoutOwnFile);
}

TabClipView::~TabClipView() {
  // Entries go first so that the base class holds no pointer to a deleted tab. The swap leaves
  // m_tabs empty for anything called back during a delete.
  RemoveAllWindows();
  std::vector<TavroResizableTab*> tabs;
  tabs.swap(m_tabs);
  for (TavroResizableTab* tab : tabs) delete tab;
}

bool TabClipView::IsMissingTab(const Window* tab) const {
  return std::find(m_missingTabs.begin(), m_missingTabs.end(), tab) != m_missingTabs.end();
}

// index becomes the entry's key and gives the number shown. The tab itself is appended to m_tabs,
// so its list index can differ from index.
void TabClipView::AddTab(const String& caption, unsigned int index, bool missing) {
  auto* tab = new TavroResizableTab(getFrame(), this, caption + String(" Tab"), caption, checked_value<unsigned int>());
  if (missing) m_missingTabs.push_back(tab);
  tab->focusGained.connect(this, [this]() { OnTabFocused(); });
  // An empty name is skipped, so the tab keeps the image it already has.
  for (int i = 0; i < 6; ++i)
    if (m_images[i].Length() != 0) tab->setProperty<String>(kImageProperties[i], m_images[i]);
  m_tabs.push_back(tab);
  tab->setDynamicLayout(LayoutCodeMadeNoGeometry);
  tab->setWidth(static_cast<int>(m_uTabWidth));
  const Rect& r = tab->getRect();
  tab->setBounds(r.left, r.top, r.width(), getHeight());
  tab->clicked.connect(this, [this, tab]() { onTabClicked(tab); });
  tab->setNumber(index + 1);
  AddWindow(tab, index);
  // The entry must exist before LayoutTabs colours it, and fitStripWidth needs the tab width that
  // LayoutTabs has just set.
  LayoutTabs();
  LayoutWindows();
  fitStripWidth();
  // A selection asked for before its tab existed is made now: SelectTab(2) on an empty strip waits
  // until the tab with index 2 is added.
  if (m_pendingSelection.valid() && m_pendingSelection.get() == index) SelectTab(index);
}

// The strip grows with its tabs but never below the minimum. With the default of 300, 10 tabs of
// 50 make it 500 wide, while 2 tabs of 114 need 228 and get 300. sizeChanged is emitted even when
// the width stays the same.
void TabClipView::fitStripWidth() {
  const unsigned int wanted = static_cast<unsigned int>(m_tabs.size()) * m_uTabWidth;
  const Rect& r = getRect();
  setBounds(r.left, r.top, static_cast<int>(std::max(m_uMinimumStripWidth, wanted)), r.height());
  sizeChanged();
}

void TabClipView::UpdateTabWidths() {
  // Guards the division below. The last tab width is kept for the next tab added.
  if (m_tabs.empty()) return;
  const uint64_t stripWidth = static_cast<uint64_t>(static_cast<int64_t>(getWidth()));
  const uint64_t share = stripWidth / m_tabs.size();
  uint64_t width;
  if (m_uMaxTabWidth <= m_uMinTabWidth) {
    // No room between the limits: the tabs take the minimum.
    width = m_uMinTabWidth;
  } else {
    // With the default limits and a strip 300 wide, 4 tabs get 75 each, 2 tabs share 150 and are
    // cut to 114, and 10 tabs share 30 and are raised to 50. In the last case the tabs no longer
    // fit until fitStripWidth widens the strip.
    width = std::min<uint64_t>(std::max<uint64_t>(share, m_uMinTabWidth), m_uMaxTabWidth - 1);
  }
  m_uTabWidth = static_cast<unsigned int>(width);
  for (TavroResizableTab* tab : m_tabs) tab->setWidth(static_cast<int>(m_uTabWidth));
}

void TabClipView::LayoutTabs() {
  UpdateTabWidths();
  UpdateTabAppearance();
  ApplyTextOffsets();
  LayoutWindows();
}

void TabClipView::UpdateTabAppearance() {
  const unsigned int blue = getPaletteColor("TavroBlue").value_or(0u);
  const unsigned int plain = getPaletteColor("TrackNameDefaultColor").value_or(0u);
  const unsigned int dimmed = getPaletteColor("TrackNameMissingColor").value_or(plain);
  for (unsigned int p = 0; p < GetEntryCount(); ++p) {
    const Entry e = GetEntry(p);
    const checked_value<unsigned int> i = FindTabIndex(e.window);
    if (!i.valid()) continue;
    TavroResizableTab* tab = m_tabs[i.get()];
    // The number follows the entry's key, not its place: key 2 reads 3 wherever the tab stands.
    tab->setNumber(e.key + 1);
    const bool missing = IsMissingTab(tab);
    tab->setNumberColor(missing ? dimmed : blue);
    // Missing outranks selected, so a selected missing tab stays dimmed.
    tab->setCaptionColor(missing ? dimmed : tab->isSelected() ? blue : plain);
  }
  invalidate();
}

void TabClipView::ApplyTextOffsets() {
  for (TavroResizableTab* tab : m_tabs) {
    tab->setProperty<int>(kCaptionX, m_nCaptionXOffset);
    tab->setProperty<int>(kCaptionY, m_nCaptionYOffset);
    tab->setProperty<int>(kNumberX, m_nNumberXOffset);
    tab->setProperty<int>(kNumberY, m_nNumberYOffset);
  }
}

void TabClipView::ApplyTabImages() {
  for (TavroResizableTab* tab : m_tabs)
    for (int i = 0; i < 6; ++i)
      if (m_images[i].Length() != 0) tab->setProperty<String>(kImageProperties[i], m_images[i]);
}

void TabClipView::selectOnly(unsigned int listIndex) {
  for (unsigned int i = 0; i < m_tabs.size(); ++i) m_tabs[i]->setSelected(i == listIndex);
}

// Takes a list index, not a position, and does not move the focus. An index past the end deselects
// every tab.
void TabClipView::MarkSelected(unsigned int listIndex) {
  selectOnly(listIndex);
  UpdateTabAppearance();
}

void TabClipView::onTabClicked(TavroResizableTab* tab) {
  const checked_value<unsigned int> i = FindTabIndex(tab);
  if (!i.valid()) return;
  selectOnly(i.get());
  UpdateTabAppearance();
  // The position is reported, not the list index: a tab added third and dragged to the front has
  // list index 2 but reports 0. The signal comes last because its handler may rebuild the strip
  // and delete the tab.
  tabSelected(GetSelectedTab().value_or(0u));
}

void TabClipView::SelectTab(unsigned int position) {
  Window* window = position < m_tabs.size() ? GetEntry(position).window : nullptr;
  if (!window) {
    // There is no such tab yet, so the position is kept for AddTab to act on.
    m_pendingSelection = position;
    LayoutTabs();
    return;
  }
  m_pendingSelection = checked_value<unsigned int>();
  const unsigned int i = FindTabIndex(window).value_or(0u);
  m_tabs[i]->setSelected(true);
  window->setFocus();
  selectOnly(i);
  UpdateTabAppearance();
  LayoutTabs();
}

checked_value<unsigned int> TabClipView::GetSelectedTab() const {
  for (unsigned int p = 0; p < GetEntryCount(); ++p) {
    const checked_value<unsigned int> i = FindTabIndex(GetEntry(p).window);
    if (i.valid() && m_tabs[i.get()]->isSelected()) return p;
  }
  return checked_value<unsigned int>();
}

// Entries go first and deletes last, as in the destructor. m_pendingSelection is left alone, so a
// waiting selection still applies to the tabs added next.
void TabClipView::RemoveAllTabs() {
  RemoveAllWindows();
  m_missingTabs.clear();
  std::vector<TavroResizableTab*> tabs;
  tabs.swap(m_tabs);
  for (TavroResizableTab* tab : tabs) delete tab;
}

void TabClipView::RemoveTab(unsigned int position) {
  const Window* window = GetEntry(position).window;
  const checked_value<unsigned int> i = FindTabIndex(window);
  if (!i.valid()) return;
  const checked_value<unsigned int> selected = GetSelectedTab();
  if (selected.valid() && selected.get() == position) {
    const unsigned int count = static_cast<unsigned int>(m_tabs.size());
    // The neighbour is chosen while the old tab is still listed, because SelectTab works on
    // current positions. It is the tab to the left, or position 1 when the first tab goes; that
    // one then moves up to position 0.
    SelectTab(count < 2 ? 0u : (position == 0 ? 1u : position - 1));
  }
  TavroResizableTab* tab = m_tabs[i.get()];
  // The tab leaves m_tabs, m_missingTabs and the entries before it is deleted, so none of them
  // keeps a dangling pointer. The widths are computed afterwards from the reduced count.
  m_tabs.erase(m_tabs.begin() + i.get());
  m_missingTabs.erase(std::remove(m_missingTabs.begin(), m_missingTabs.end(), tab), m_missingTabs.end());
  RemoveWindowAt(position);
  delete tab;
  UpdateTabWidths();
  fitStripWidth();
}

// Appends in display order and does not clear out first.
void TabClipView::GetTabs(std::vector<Window*>& out) const {
  for (unsigned int p = 0; p < GetEntryCount(); ++p)
    if (FindTabIndex(GetEntry(p).window).valid()) out.push_back(GetEntry(p).window);
}

checked_value<unsigned int> TabClipView::FindTabIndex(const Window* tab) const {
  if (!tab) return checked_value<unsigned int>();
  for (unsigned int i = 0; i < m_tabs.size(); ++i)
    if (m_tabs[i] == tab) return i;
  return checked_value<unsigned int>();
}

checked_value<unsigned int> TabClipView::FindTabPosition(const Window* tab) const {
  if (!tab) return checked_value<unsigned int>();
  for (unsigned int p = 0; p < GetEntryCount(); ++p)
    if (GetEntry(p).window == tab) return p;
  return checked_value<unsigned int>();
}

// The width of the tabs alone, without the minimum that fitStripWidth applies.
int TabClipView::GetStripWidth() const { return static_cast<int>(m_tabs.size() * m_uTabWidth); }

void TabClipView::OnTabFocused() {
  if (m_tabs.empty()) return;
  const Window* focused = getFrame() ? getFrame()->getFocusWindow() : nullptr;
  // focusGained does not say which tab it came from, so the frame is asked. If the focused window
  // is not a tab, the first one added stands in.
  const unsigned int i = FindTabIndex(focused).value_or(0u);
  tabFocused(m_tabs[i]->getRect().left);
}

bool TabClipView::onKeyDown(unsigned key, unsigned, bool) {
  if (key != KEY_NUMPAD_ENTER || m_tabs.empty()) return false;
  Window* focused = getFrame() ? getFrame()->getFocusWindow() : nullptr;
  selectOnly(FindTabIndex(focused).value_or(0u));
  UpdateTabAppearance();
  // selectOnly works on list indexes but SelectTab on positions, so the focused tab is looked up
  // in both orders.
  const checked_value<unsigned int> position = FindTabPosition(focused);
  if (!position.valid()) return false;
  SelectTab(position.get());
  // Raised before the report: its handler may rebuild the strip.
  focused->raise();
  tabSelected(GetSelectedTab().value_or(0u));
  return true;
}

}  // namespace UI
