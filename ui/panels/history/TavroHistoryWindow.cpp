/*
 * Adds to the base history window a narrow column with the letters beside the rows, a Close
 * button, three commands and a tool window. The base works on a product state made here instead of
 * its own, and one byte size is kept per entry. initProduct sets this up in the constructor; later
 * the overrides for adding, listing and lettering let the base act and then bring sizes and column
 * in line. A persistent window reads the product state from a file and writes it back when
 * destroyed.
 */
#include "ui/panels/history/TavroHistoryWindow.h"

#include <algorithm>
#include <chrono>
#include <memory>


#include "PluginCore/Plugin.h"
#include "PluginCore/PluginDefinition.h"
#include "PluginCore/UI/Model/HistoryDelegate.h"
#include "PluginCore/UI/Model/HistoryFile.h"
#include "TsBase/Util/Random.h"
#include "app-frame/CommandManager.h"
#include "controller/Param.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/HostWindowStyle.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/ScrollBar.h"
#include "ui/core/ScrollView.h"
#include "ui/panels/history/HistoryAdaptor.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/StretchableBitmap.h"
#include "ui/widgets/product/TavroListBox.h"
#include "ui/widgets/saffron/SaffronDivider.h"

namespace UI {

namespace {

const char* const kLetters[HistoryWindow::kLetterCount] = {"A", "B", "C", "D"};
const char* const kUndo = "Edit.Undo";
const char* const kRedo = "Edit.Redo";
const char* const kHistory = "File.History";

}  // namespace

TavroHistoryWindow::TavroHistoryWindow(Frame* frame, Window* parent, Util::HistoryDelegate* delegate,
                                       HistoryAdaptor* adaptor, bool persistent,
                                       DSP::ElementDispatcher* globalElement)
    : HistoryWindow(frame, parent, delegate, adaptor),
      ownerFrame_(frame),
      persistent_(persistent),
      globalElement_(globalElement) {
  // Virtual calls made from here reach this class's overrides, not those of a derived class, whose
  // constructor has yet to run.
  initProduct();
}

// Writes the product file, then sets the base's own state to the state in effect, since
// ~HistoryWindow writes that one to the delegate's history file next. The commands have to go
// because their handlers capture this window.
TavroHistoryWindow::~TavroHistoryWindow() {
  Util::HistoryDelegate* delegate = getDelegate();
  if (persistent_ && delegate && productState_) {
    TavroHistoryFile::Write(*delegate, *productState_, productHistoryPath());
    if (Util::HistoryState* own = ownState()) HistoryFile::ResetToCurrentState(*delegate, *own);
  }
  if (Canvas* canvas = getCanvas()) {
    if (Command::CommandManager* commands = canvas->getCommandManager()) {
      commands->unregisterCommand(String(kUndo));
      commands->unregisterCommand(String(kRedo));
      commands->unregisterCommand(String(kHistory));
    }
  }
  random_.reset();
  suppressed_.clear();
}

// A plugin's file is named after its short name. Other delegates get their history path with an
// ending, as x.hst gives x.hst.product, which keeps it apart from the file the base writes. No
// delegate gives an empty path.
Util::FilePath TavroHistoryWindow::productHistoryPath() const {
  Util::HistoryDelegate* delegate = getDelegate();
  if (auto* plugin = dynamic_cast<Plugin*>(delegate))
    return plugin->GetSupportFolder().GetFilePath(
        String("Tessaly %1.hst").Arg(plugin->GetPluginDefinition().GetShortName()));
  return Util::FilePath(delegate ? delegate->GetHistoryFilePath() + String(".product") : String());
}

// The order counts: the product state must exist before refreshList reads it, and the layout uses
// sizes set above it. Without an adaptor there is no Close button.
void TavroHistoryWindow::initProduct() {
  Frame* frame = getFrame();
  HistoryAdaptor* adaptor = getAdaptor();
  Util::HistoryDelegate* delegate = getDelegate();

  style_ = std::make_unique<Native::HostWindowStyle>();
  style_->borderless = false;
  style_->utility = true;
  style_->resizable = true;
  style_->minimizable = true;
  style_->maximizable = true;
  style_->closable = true;
  style_->reserved = false;
  style_->hideButtonsWhenNoneEnabled = false;
  style_->fullScreenPrimary = false;
  style_->hud = false;
  style_->hideUnavailableButtons = false;

  background_ = new StretchableBitmap(frame, this, String("History Background Bitmap"),
                                      String("UI/png/Dialog/Preset/history_window_background.png"), 8, 8, 12, 66,
                                      LayoutCodeMadeNoGeometry);

  if (adaptor) {
    closeButton_ = adaptor->createButton(frame, this, String("Close Button"), String("Close"));
    if (Window* clear = getClearButton()) closeButton_->setFixedSize(clear->getWidth(), clear->getHeight());
    if (auto* close = dynamic_cast<Button*>(closeButton_)) close->clicked.connect(this, [this]() { closeToolWindow(); });
  }

  divider_ = new SaffronDivider(frame, this, String("History List Divider"));

  indicator_ = new TavroListBox(frame, this, String("Preset Indicator ListBox"), false, checked_value<unsigned int>(),
                                checked_value<unsigned int>(), checked_value<unsigned int>(),
                                checked_value<unsigned int>(), SaffronProperListBox::Normal);
  indicator_->setSelectionDisabled(true);
  indicator_->setFocusOnClick(false);
  indicator_->setVerticalScrollBarPolicy(ScrollView::Never);
  if (ListBox* list = getListBox()) {
    indicator_->setBounds(list->getRect().left, list->getRect().top, kIndicatorWidth, list->getHeight());
    list->setBounds(indicator_->getRect().left + indicator_->getWidth() + 1, list->getRect().top, list->getWidth(),
                    list->getHeight());
    // The list's own selection after the base handled it: a refused restore
    // has put the row in effect back. Undo and redo select without a signal.
    list->selectionChanged.connect(this, [this](const checked_value<unsigned int>&) { followSelection(); });
    stateRestored.connect(this, [this]() { followSelection(); });
    // Scrolling is passed one way, from the list to the column, so the two can't drive each other
    // in a loop. View and bar are both followed to keep letters level with their rows.
    if (ScrollView* view = list->getScrollView()) {
      view->scrolled.connect(this, [this](const Point& position) {
        if (ScrollView* mine = indicator_->getScrollView()) mine->setScrollPosition(position);
      });
      if (ScrollBar* bar = view->getVerticalScrollBar()) {
        bar->positionChanged.connect(this, [this](int value) {
          if (ScrollView* mine = indicator_->getScrollView())
            mine->setScrollPosition(Point(mine->getScrollPosition().x, value));
        });
      }
    }
  }

  productState_ = std::make_unique<Util::TavroHistoryState>();
  // A persistent window takes its saved history, or the default state when the file gives no
  // entry. Any other starts from the state in effect and gets no random source, which turns
  // writeDirtyFlag off.
  if (persistent_) {
    random_ = std::make_unique<Util::Random>(checked_value<unsigned>(static_cast<unsigned>(
        std::chrono::steady_clock::now().time_since_epoch().count())));
    if (delegate) {
      TavroHistoryFile::Read(*delegate, *productState_, productHistoryPath());
      // A file of header alone reads empty: the history keeps its first step.
      if (productState_->entries.empty()) TavroHistoryFile::ResetToDefaultState(*delegate, *productState_);
    }
  } else if (delegate) {
    TavroHistoryFile::ResetToCurrentState(*delegate, *productState_);
  } else {
    Util::HistoryEntry initial;
    initial.name = String("<Initial State>");
    productState_->entries.push_back(std::move(initial));
    // The lengths match the entries one for one from the start, as addState expects.
    productState_->entryLengths.assign(1, 0);
  }

  refreshList();
  updatePresetButtons();

  // The base made its widgets before the background bitmap, so they are raised above it.
  indicator_->raise();
  if (ListBox* list = getListBox()) list->raise();
  if (Window* clear = getClearButton()) clear->raise();
  for (unsigned int i = 0; i < kLetterCount; ++i)
    if (Window* letter = getLetterButton(i)) letter->raise();
  for (unsigned int i = 0; i < kLetterCount; ++i)
    if (Window* set = getSetButton(i)) {
      set->raise();
      // Fixed before the layout below, which reads this height to place the letter above its set
      // button.
      set->setFixedSize(set->getWidth(), kSetButtonHeight);
    }

  layoutChildren();
  std::vector<Window*> order;
  appendFocusChain(order);
  if (frame) frame->setTabOrder(order);

  setLayoutName(String("Layout_HistoryWindow"));
  loadLayout();

  if (Canvas* canvas = getCanvas()) {
    if (Command::CommandManager* commands = canvas->getCommandManager()) {
      commands->connectCommand(String(kUndo), String("Edit.Undo"), this, [this]() {
        undo();
        return true;
      });
      commands->connectCommand(String(kRedo), String("Redo"), this, [this]() {
        redo();
        return true;
      });
      commands->connectCommand(String(kHistory), String("History"), this, [this]() {
        toggleToolWindow();
        return true;
      });
    }
  }
}

void TavroHistoryWindow::layoutChildren() {
  // Still in the base's construction: the base's own arrangement.
  if (!indicator_) {
    HistoryWindow::layoutChildren();
    return;
  }
  // Positions not set here come from init and the layout file.
  Window::layoutChildren();
  const int W = getWidth();
  const int H = getHeight();
  if (background_) background_->setBounds(0, 0, W, H);
  // The fixed 79 leaves room for the bottom strip: at H 500 the column and the list are 421 high.
  indicator_->setBounds(indicator_->getRect().left, indicator_->getRect().top, indicator_->getWidth(), H - 79);
  ListBox* list = getListBox();
  if (list) list->setBounds(list->getRect().left, list->getRect().top, W - 16 - indicator_->getWidth(), indicator_->getHeight());
  if (divider_ && list) divider_->setBounds(divider_->getRect().left, divider_->getRect().top, divider_->getWidth(), list->getHeight());
  Window* clear = getClearButton();
  if (closeButton_) {
    closeButton_->setBounds(W - 10 - closeButton_->getWidth(), H - 10 - closeButton_->getHeight(),
                            closeButton_->getWidth(), closeButton_->getHeight());
    if (clear)
      clear->setBounds(closeButton_->getRect().left - 10 - clear->getWidth(), H - 10 - clear->getHeight(), clear->getWidth(),
                       clear->getHeight());
  }
  // Each letter with its set button under it, the pair ending on the row
  // where Clear and Close end, all in the bottom strip.
  for (unsigned int i = 0; i < kLetterCount; ++i) {
    Window* letter = getLetterButton(i);
    Window* set = getSetButton(i);
    if (!letter) continue;
    const int bottom = clear ? clear->getRect().top + clear->getHeight() : H - 10;
    // With bottom at 490, a set button 16 high and a letter 20 high, setHeight is 18: the letter
    // spans 452 to 472 and the set button 474 to 490.
    const int setHeight = set ? set->getHeight() + 2 : 0;
    const int x = 10 + static_cast<int>(i) * (letter->getWidth() + 5);
    letter->setBounds(x, bottom - setHeight - letter->getHeight(), letter->getWidth(), letter->getHeight());
    if (set) set->setBounds(x, bottom - set->getHeight(), set->getWidth(), set->getHeight());
  }
}

Util::HistoryState* TavroHistoryWindow::getHistoryState() {
  // The base's own state serves until the product state exists.
  if (productState_) return productState_.get();
  return HistoryWindow::getHistoryState();
}

// Needs productState_, so it can't be called before initProduct has made it. The sizes belong to
// the product state even where a derived window shows another history.
const std::vector<uint32_t>& TavroHistoryWindow::getSnapshotSizes() const { return productState_->entryLengths; }

// Keeps entryLengths parallel to the entries. Count and selection are read before the base call,
// which discards the rows after the selected one and may drop the oldest.
void TavroHistoryWindow::addState(const String& name) {
  Util::HistoryState* state = getHistoryState();
  if (!state) return;
  const size_t before = state->entries.size();
  ListBox* list = getListBox();
  const checked_value<unsigned int> selected = list ? list->getCurrentItem() : checked_value<unsigned int>();
  const unsigned int unrecorded = getUnrecordedSteps();
  unsigned int dropped = 0;
  {
    ScopedConnection counting(stateDropped.connect([&dropped](unsigned int, const unsigned char*) { ++dropped; }));
    HistoryWindow::addState(name);
  }
  // The sizes follow the entries only when the base recorded the step.
  if (getUnrecordedSteps() != unrecorded || state->entries.empty()) return;
  std::vector<uint32_t>& sizes = productState_->entryLengths;
  // With 4 rows and row 1 selected, the sizes shrink to 2 and the new one makes 3. Entries dropped
  // by the depth then come off the front.
  if (selected.valid() && selected.get() + 1 < before && sizes.size() > selected.get() + 1)
    sizes.resize(selected.get() + 1);
  sizes.erase(sizes.begin(), sizes.begin() + std::min<size_t>(dropped, sizes.size()));
  sizes.push_back(static_cast<uint32_t>(state->entries.back().data.size()));
  writeDirtyFlag();
}

void TavroHistoryWindow::followSelection() {
  ListBox* list = getListBox();
  if (!indicator_ || !list) return;
  const checked_value<unsigned int> row = list->getCurrentItem();
  // In refreshList the base refills its list before the column follows, so a selection signal can
  // come while the column still has fewer rows.
  if (!row.valid() || row.get() >= indicator_->getItemCount()) return;
  indicator_->setSelectedIndex(row.get(), true);
  indicator_->scrollToItem();
}

// A random number makes the parameter's value differ, almost surely, from the one before. The
// blocks last until the function returns, so the suppressed connections stay quiet for this write.
void TavroHistoryWindow::writeDirtyFlag() {
  if (!persistent_ || !globalElement_ || !random_) return;
  Controller::FloatParam* flag = globalElement_->GetFloatController(String("Global Dirty Flag"));
  if (!flag) return;
  // Blocks only the connections not blocked already; they unblock on leaving.
  std::vector<ConnectionBlock> blocks;
  for (SignalConnection& c : suppressed_) {
    if (!c.connected() || c.blocked()) continue;
    blocks.emplace_back(c);
  }
  flag->setInOneGesture(random_->NextFloat());
}

void TavroHistoryWindow::appendFocusChain(std::vector<Window*>& windows) {
  HistoryWindow::appendFocusChain(windows);
  if (closeButton_) windows.push_back(closeButton_);
}

// The column gets one blank row per entry before the letters are written, since they are set by
// row. Clearing the rows also removes outdated letters.
void TavroHistoryWindow::refreshList() {
  HistoryWindow::refreshList();
  if (!indicator_) return;
  Util::HistoryState* state = getHistoryState();
  const unsigned int count = state ? static_cast<unsigned int>(state->entries.size()) : 0u;
  indicator_->clear();
  for (unsigned int i = 0; i < count; ++i) indicator_->addItem(String(""));
  updatePresetButtons();
  if (count) {
    // Ends on the newest row, whichever is in effect; a caller that wants another has to select it
    // afterwards.
    indicator_->setSelectedIndex(count - 1, false);
    if (isVisible()) indicator_->scrollToItem();
  }
}

// Writes letters but blanks none, so a moved letter needs its old row cleared first, as
// storePreset does. Of two letters on one row the later shows: A and C give C.
void TavroHistoryWindow::updatePresetButtons() {
  HistoryWindow::updatePresetButtons();
  Util::HistoryState* state = getHistoryState();
  if (!indicator_ || !state) return;
  for (unsigned int i = 0; i < kLetterCount && i < state->storedSettings.size(); ++i) {
    const Util::StoredSetting& slot = state->storedSettings[i];
    if (slot.isSet && slot.entryIndex >= 0 && static_cast<unsigned int>(slot.entryIndex) < indicator_->getItemCount())
      indicator_->setItemText(static_cast<unsigned int>(slot.entryIndex), String(kLetters[i]));
  }
}

void TavroHistoryWindow::storePreset(unsigned int slot) {
  Util::HistoryState* state = getHistoryState();
  ListBox* list = getListBox();
  if (!state || slot >= kLetterCount || slot >= state->storedSettings.size()) return;
  const checked_value<unsigned int> row = list ? list->getCurrentItem() : checked_value<unsigned int>();
  const Util::StoredSetting old = state->storedSettings[slot];
  if (indicator_ && old.isSet && old.entryIndex >= 0 &&
      static_cast<unsigned int>(old.entryIndex) < indicator_->getItemCount())
    indicator_->setItemText(static_cast<unsigned int>(old.entryIndex), String(""));
  HistoryWindow::storePreset(slot);
  // Brings back a letter that shared the blanked row: with A and B on row 2 and B moving to row 5,
  // row 2 shows A again.
  updatePresetButtons();
  // Written last, so the letter just stored shows even over a later one: A stored on D's row shows
  // A until the letters are next rewritten.
  if (indicator_ && row.valid() && row.get() < indicator_->getItemCount())
    indicator_->setItemText(row.get(), String(kLetters[slot]));
}

// An unset slot or a row out of range skips the column's own selection; the refresh and the redraw
// follow either way.
void TavroHistoryWindow::recallPreset(unsigned int slot) {
  HistoryWindow::recallPreset(slot);
  Util::HistoryState* state = getHistoryState();
  if (indicator_ && state && slot < state->storedSettings.size()) {
    const Util::StoredSetting& stored = state->storedSettings[slot];
    if (stored.isSet && stored.entryIndex >= 0 &&
        static_cast<unsigned int>(stored.entryIndex) < indicator_->getItemCount()) {
      indicator_->setSelectedIndex(static_cast<unsigned int>(stored.entryIndex), true);
      indicator_->scrollToItem();
    }
  }
  refreshList();
  invalidate();
}

// The Clear button clears the product file as well.
void TavroHistoryWindow::onClearClicked() { resetHistory(); }

// The product file goes and the product state starts again before clearHistory, so the old steps
// can't be read back later. Without a delegate the base's clearing is all that happens.
void TavroHistoryWindow::resetHistory() {
  Util::HistoryDelegate* delegate = getDelegate();
  if (delegate && productState_) {
    TavroHistoryFile::Remove(productHistoryPath());
    TavroHistoryFile::ResetToCurrentState(*delegate, *productState_);
  }
  clearHistory();
}

void TavroHistoryWindow::addSuppressedConnection(const SignalConnection& connection) {
  suppressed_.push_back(connection);
}

// A host window can exist while closed; its native view tells the two apart.
bool TavroHistoryWindow::isToolWindowOpen() const {
  Frame* frame = getFrame();
  Native::HostWindow* host = frame ? frame->getHostWindow() : nullptr;
  return host && host->getNativeView();
}

void TavroHistoryWindow::showToolWindow() {
  Frame* frame = getFrame();
  std::vector<Window*> order;
  appendFocusChain(order);
  if (frame) frame->setTabOrder(order);
  shown();

  Native::HostWindow* owner = ownerFrame_ ? ownerFrame_->getHostWindow() : nullptr;
  const Point p = owner ? owner->getPosition() : Point(0, 0);
  String title = String("Tavro %1 History").Arg(7);
  if (auto* plugin = dynamic_cast<Plugin*>(getDelegate()))
    title = plugin->GetPluginDefinition().GetDisplayName() + String(" History");

  Native::HostWindow* host = frame ? frame->getHostWindow() : nullptr;
  // A panel that shares its owner's host has no window of its own to open; the tab order and
  // shown() above still apply to it.
  if (!host || host == owner) return;
  // The edges are inclusive, hence the 1 taken off: a width of 300 at x 100 covers 100 to 399.
  const Rect content(p.x, p.x + static_cast<int>(kToolWindowWidth) - 1, p.y,
                     p.y + static_cast<int>(kToolWindowHeight) - 1);
  const Rect rect = Native::frameRectForContentRect(content, false, *style_, String("HistoryToolWindow"));
  // A stored place off the screen (a display since removed) comes back on it.
  host->openWithSavedGeometry(owner ? owner->getNativeView() : nullptr, nullptr, title, rect, false, true, *style_,
                              false, true);
  frame->setDrawEnabled(true);
  host->setKeyForwardTarget(owner ? owner->getNativeView() : nullptr);
  host->bringToFront(true, true);
}

void TavroHistoryWindow::toggleToolWindow() {
  if (!isToolWindowOpen()) {
    showToolWindow();
    return;
  }
  closed();
  getFrame()->getHostWindow()->close();
}

void TavroHistoryWindow::closeToolWindow() {
  // Unlike the toggle, this calls closed() even when no native view exists, and looks for one
  // before it touches the host.
  closed();
  if (isToolWindowOpen()) getFrame()->getHostWindow()->close();
}

}  // namespace UI
