/*
 * Shows the block sizes that the plug-in has logged and lets the user start, stop, clear and copy
 * that log. The log and its on/off flag live in Plugin; the dialog keeps a list and a caption that
 * mirror them. Button clicks act on Plugin directly, while a frame timer, registered from shown to
 * hidden, drives refresh() to bring list and caption back in line. BufferSizeBase holds this logic
 * and gets its list box and buttons from virtual factories, so the product class calls
 * createControls() from its own constructor.
 */
#include "ui/panels/dialogs/BufferSizeDialog.h"

#include "PluginCore/Plugin.h"
#include "TsBase/Util/Pasteboard.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/product/TavroListBox.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronProperScrollBar.h"
#include "ui/core/ScrollView.h"
#include "ui/panels/dialogs/DiagnosticDialogSupport.h"

namespace UI {
namespace Dialog {

namespace {
// Indexes into m_buttons, which createControls() fills in the order of kRows. A new button needs
// its place in both, and the count that layoutChildren() checks has to follow.
enum ButtonIndex : unsigned { kStartStop = 0, kClear = 1, kCopy = 2, kClose = 3, kHelp = 4 };

// The number of recorded sizes: the entries before the first free one.
unsigned recordedCount(const Plugin& plugin) {
  // The log is a run of atomics with its capacity in second, and -1 marks a free entry. Entries
  // 512, 512, 64, -1 give 3; a full log has no -1, so the capacity ends the loop.
  const auto log = plugin.GetBlockSizeLog();
  // Relaxed loads are enough here: each entry is a complete number by itself, and no other data is
  // read on the strength of it.
  unsigned n = 0;
  while (n < log.second && log.first[n].load(std::memory_order_relaxed) != -1) ++n;
  return n;
}
}  // namespace

BufferSizeBase::BufferSizeBase(Frame* frame, Window* parent, int dialogStyle, Plugin* plugin, unsigned int helpId)
    : DiagnosticDialog(frame, parent, String("BufferSize"), String("Buffer Size Viewer"), dialogStyle, false, false),
      m_pPlugin(plugin),
      m_uHelpId(helpId) {}

// Covers destruction while the dialog is still showing, when no hidden signal has removed the
// timer; the frame would otherwise keep a timer for a dead window.
BufferSizeBase::~BufferSizeBase() {
  if (m_bTimerRegistered && m_pFrame) m_pFrame->removeTimer(m_uTimerId);
}

// Call it once, from the constructor of the concrete class or later: the factories are pure
// virtual in this class, so its own constructor could not reach them. A second call would append
// five more buttons and defeat the size check in layoutChildren().
void BufferSizeBase::createControls() {
  m_pLabel = new Text(m_pFrame, this, String("ListBox Label"), String("Captured buffer sizes:"),
                      checked_value<unsigned int>(), LayoutCodeMadeNoGeometry, checked_value<Point>(),
                      checked_value<unsigned int>(), checked_value<String>(), true);

  m_pListBox = createListBox(m_pFrame, this, String("Buffer Size ListBox"));
  // Sets just the size; the position is kept as it is, because layoutChildren() places the
  // controls later and reads their sizes back.
  m_pListBox->setBounds(m_pListBox->getRect().left, m_pListBox->getRect().top, 132, 92);

  struct ButtonRow {
    const char* name;
    const char* caption;
    int width, height;
  };
  // The order must match ButtonIndex, since the connections below pick buttons by index. The names
  // matter too: the product class finds "Close Button" by its name.
  static const ButtonRow kRows[] = {
      {"Start/Stop Button", "Start", 42, 14}, {"Clear Button", "Clear", 42, 14}, {"Copy Button", "Copy", 42, 14},
      {"Close Button", "Close", 50, 18},      {"Help Button", "?", 18, 18},
  };
  for (const ButtonRow& row : kRows) {
    PushButton* button = createPushButton(m_pFrame, this, String(row.name), String(row.caption));
    button->setBounds(button->getRect().left, button->getRect().top, row.width, row.height);
    m_buttons.push_back(button);
  }
  m_buttons[kStartStop]->clicked.connect(this, [this]() { toggleCapture(); });
  m_buttons[kClear]->clicked.connect(this, [this]() { clear(); });
  m_buttons[kCopy]->clicked.connect(this, [this]() { copy(); });
  m_buttons[kClose]->clicked.connect(this, [this]() { accept(); });
  m_buttons[kHelp]->clicked.connect(this, [this]() { helpRequested(m_uHelpId); });

  shown.connect(this, [this]() { startRefreshTimer(); });
  hidden.connect(this, [this]() { stopRefreshTimer(); });

  setLayoutName(String("Layout_BufferDialog"));
  loadLayout();
  // The layout sizes the dialog before its children: place them again.
  layoutChildren();
  onControlsCreated();
}

void BufferSizeBase::onControlsCreated() {}

void BufferSizeBase::layoutChildren() {
  // Moves a control and keeps its size, and passes over one that has not been created yet.
  const auto place = [](Window* w, int x, int y) {
    if (w) w->setBounds(x, y, w->getWidth(), w->getHeight());
  };
  place(m_pLabel, 10, 38);
  place(m_pListBox, 10, 51);
  // All five or none: a layout pass that comes before the buttons exist must not index into a
  // short vector. The top row spans x = 10 to 142 (42-pixel buttons at 10, 55 and 100), the same
  // width as the 132-pixel list above it.
  if (m_buttons.size() == 5) {
    place(m_buttons[kStartStop], 10, 147);
    place(m_buttons[kClear], 55, 147);
    place(m_buttons[kCopy], 100, 147);
    place(m_buttons[kClose], 71, 172);
    place(m_buttons[kHelp], 126, 172);
  }
  Base::layoutChildren();
}

void BufferSizeBase::collectTabOrder(std::vector<Window*>& order) {
  for (PushButton* button : m_buttons) order.push_back(button);
  if (m_pListBox) order.push_back(m_pListBox);
}

void BufferSizeBase::didDismiss() {
  // The flag is cleared whether or not a capture was running, and the caption is set here directly
  // because the refresh timer may already be gone.
  if (m_pPlugin) m_pPlugin->SetBlockSizeLogging(false);
  showCaptureState(false);
}

void BufferSizeBase::showCaptureState(bool capturing) {
  // Remembers what the caption says, so that refresh() can compare it with the plug-in's flag and
  // touch the button on a change only.
  m_bShownCapture = capturing;
  if (m_buttons.size() > kStartStop) m_buttons[kStartStop]->setCaptionText(String(capturing ? "Stop" : "Start"));
}

void BufferSizeBase::toggleCapture() {
  if (!m_pPlugin) return;
  // Toggles from the plug-in's own flag, not from m_bShownCapture, so a caption that lags behind
  // cannot turn a stop into a start.
  const bool capture = !m_pPlugin->IsBlockSizeLogging();
  m_pPlugin->SetBlockSizeLogging(capture);
  showCaptureState(capture);
}

// Empties both sides together, so the next refresh() finds equal counts instead of old rows. The
// capture flag is left alone.
void BufferSizeBase::clear() {
  if (m_pPlugin) m_pPlugin->ClearBlockSizeLog();
  if (m_pListBox) m_pListBox->clear();
}

void BufferSizeBase::copy() {
  // With nothing listed the clipboard keeps its present content.
  if (!m_pListBox || m_pListBox->getItemCount() == 0) return;
  String text;
  // Copies the rows as listed, not the log itself. Each row ends in CR LF, the last included: 64
  // and 128 become "64\r\n128\r\n".
  for (unsigned i = 0; i < m_pListBox->getItemCount(); ++i) text += m_pListBox->getItemText(i) + String("\r\n");
  Util::SetPasteboardData(nullptr, checked_value<unsigned int>(), {}, text);
}

void BufferSizeBase::startRefreshTimer() {
  // A repeated shown signal replaces the timer; without this the earlier id would be lost and that
  // timer could no longer be removed.
  if (m_bTimerRegistered) m_pFrame->removeTimer(m_uTimerId);
  m_uTimerId = m_pFrame->addTimer(this, 0, false);
  m_bTimerRegistered = true;
}

void BufferSizeBase::stopRefreshTimer() {
  if (m_bTimerRegistered) m_pFrame->removeTimer(m_uTimerId);
  m_uTimerId = 0;
  m_bTimerRegistered = false;
}

void BufferSizeBase::onTimer(unsigned int) { refresh(); }

void BufferSizeBase::refresh() {
  if (!m_pPlugin || !m_pListBox) return;
  const bool capturing = m_pPlugin->IsBlockSizeLogging();
  // The flag can change without a click here, so the caption is checked on each pass, before the
  // early return for an unchanged count.
  if (capturing != m_bShownCapture) showCaptureState(capturing);

  const auto log = m_pPlugin->GetBlockSizeLog();
  const unsigned count = recordedCount(*m_pPlugin);
  // The count alone decides whether the list is rebuilt, which spares the list box a refill on
  // each timer pass.
  if (count == m_pListBox->getItemCount()) return;

  // Must be read before clear(), which empties the rows the selection refers to.
  const checked_value<unsigned int> selected = m_pListBox->getCurrentItem();
  m_pListBox->clear();
  // An entry the processing side fills after the count was taken waits for
  // the next pass.
  for (unsigned i = 0; i < count; ++i)
    m_pListBox->addItem(String("%1").Arg(int(log.first[i].load(std::memory_order_relaxed))));
  // Puts the selection back by index if that row still exists. With row 3 selected, growth from 4
  // to 5 entries keeps it; a log now holding 2 entries drops it.
  if (selected.valid() && selected.get() < m_pListBox->getItemCount()) m_pListBox->setSelectedIndex(selected.get(), true);
}

// ---- Product style ----------------------------------------------------------------------------

BufferSize::BufferSize(Frame* frame, Window* parent, Plugin* plugin) : BufferSizeBase(frame, parent, 3, plugin, 3) {
  // Inside this constructor virtual calls resolve to this class, so the base gets the product's
  // list box and buttons.
  createControls();
  // Adds to the base's accept() connection, so a click on Close runs both handlers.
  if (auto* closeButton = dynamic_cast<PushButton*>(findChild(String("Close Button"))))
    closeButton->clicked.connect(this, [this]() { close(); });
  onPaletteChanged();
}

BufferSize::~BufferSize() = default;

ListBox* BufferSize::createListBox(Frame* frame, Window* parent, const String& name) {
  auto* list = new TavroListBox(frame, parent, name, false, checked_value<unsigned int>(), checked_value<unsigned int>(),
                                checked_value<unsigned int>(), checked_value<unsigned int>(),
                                SaffronProperListBox::Normal);
  list->setFontForNewItems(0);
  if (ScrollView* view = list->getScrollView()) {
    // The colours are applied only when the scroll bar is of the Saffron type; another type, or no
    // bar, is left as it is.
    if (auto* bar = dynamic_cast<SaffronProperScrollBar*>(view->getVerticalScrollBar())) {
      bar->setTrackColor(checked_value<unsigned int>(0xFF595959u));
      bar->setFillColor(checked_value<unsigned int>(0xFF484C50u));
      bar->setOutlineColor(checked_value<unsigned int>(0xFF484C50u));
    }
  }
  return list;
}

PushButton* BufferSize::createPushButton(Frame* frame, Window* parent, const String& name, const String& caption) {
  return new TavroPushButton(frame, parent, name, caption, ButtonOptionNone);
}

void BufferSize::onPaletteChanged() {
  paintDialogFrame(*this);
  // The check allows a palette change that arrives before createControls() has made the label; the
  // constructor calls this method again once it exists.
  if (m_pLabel) m_pLabel->setProperty<unsigned int>("Color", kDialogTextColor);
}

void BufferSize::open() { openDialog(*this); }

void BufferSize::close() { closeDialog(*this); }

}  // namespace Dialog
}  // namespace UI
