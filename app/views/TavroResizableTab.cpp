/*
 * Keeps a track tab's number label, caption and context menu in step with its properties, width
 * and presses. Signals connected in the constructor move the label or refit the caption, and
 * setWidth refits it once the base has taken the new width. Menu choices end in a stored callback
 * or a dispatched command, either of which may delete the tab, so that call comes last. The menu
 * can also end before the tab, which is why the handlers test its pointer.
 */
#include "app/views/TavroResizableTab.h"

#include <utility>

#include <algorithm>

#include "TsBase/Util/PropertyTypes.h"
#include "app-frame/CommandManager.h"
#include "app/mainwindow/Commands.h"
#include "ui/core/Canvas.h"
#include "ui/graphics/DIBits.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"

namespace UI {

namespace {
const char* const kNumberX = "Number X Offset";
const char* const kNumberY = "Number Y Offset";
}  // namespace

TavroResizableTab::TavroResizableTab(Frame* frame, Window* parent, String name, const String& caption,
                                     const checked_value<unsigned int>& font)
    : ResizableTab(frame, parent, std::move(name), caption, font) {
  addStyleClass("TavroResizableTab");
  // The name argument was moved into the base, so getName() supplies the prefix: "Mix Tab" gives
  // "Mix Tab Number Text".
  m_pNumberText = new Text(frame, this, getName() + String(" Number Text"), String(""), checked_value<unsigned int>(),
                           LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                           checked_value<String>(), true);

  addStyledProperty<int>(kNumberX, Util::PropertyTypeName::Int(), m_nNumberXOffset);
  getPropertyChangedSignal(kNumberX).connect(this, [this]() {
    // A property without an int value leaves the offset as it was.
    m_nNumberXOffset = getProperty<int>(kNumberX).value_or(m_nNumberXOffset);
    const Rect& r = m_pNumberText->getRect();
    m_pNumberText->setBounds(m_nNumberXOffset, r.top, r.width(), r.height());
  });
  addStyledProperty<int>(kNumberY, Util::PropertyTypeName::Int(), m_nNumberYOffset);
  getPropertyChangedSignal(kNumberY).connect(this, [this]() {
    m_nNumberYOffset = getProperty<int>(kNumberY).value_or(m_nNumberYOffset);
    const Rect& r = m_pNumberText->getRect();
    m_pNumberText->setBounds(r.left, m_nNumberYOffset, r.width(), r.height());
  });

  // The caption's room ends 12 pixels before the tab's right edge, wherever
  // its offset starts it.
  getPropertyChangedSignal("Caption X Offset").connect(this, [this]() {
    if (hasTilingsAndActiveCaps()) fitCaption();
  });

  // The menu has no parent window, so the destructor has to delete it.
  m_pContextMenu = new SaffronProperMenu(frame, nullptr, String("Context Menu"));
  m_pContextMenu->hide();
  // The frame may end its top-level windows before the tab.
  m_pContextMenu->getDestroyingSignal().connect(this, [this]() { m_pContextMenu = nullptr; });
  m_pContextMenu->addTextItem(String("Remove Track"), nullptr).connect(this, [this]() { removeTrack(); });
}

TavroResizableTab::~TavroResizableTab() {
  // The menu is the tab's: it goes with it, so no choice reaches a dead tab.
  delete m_pContextMenu;
  m_pContextMenu = nullptr;
}

// A later call replaces remove, and an empty one brings back the dialog, but each non-empty locate
// appends another menu item.
void TavroResizableTab::setMissingActions(std::function<void()> locate, std::function<void()> remove) {
  m_removeMissing = std::move(remove);
  if (!m_pContextMenu || !locate) return;
  // The handler keeps its own copy of locate. It is copied again into a local before the call,
  // because deleting the tab deletes the menu and may take the handler with it.
  m_pContextMenu->addTextItem(String("Locate File..."), nullptr).connect(this, [this, locate]() {
    if (m_pContextMenu) m_pContextMenu->close();
    // As with a removal, nothing of the tab is touched after the call.
    const std::function<void()> run = locate;
    run();
  });
}

void TavroResizableTab::removeTrack() {
  if (m_pContextMenu) m_pContextMenu->close();
  if (m_removeMissing) {
    // The member dies with the tab, so a local copy keeps the function alive while it runs.
    const std::function<void()> run = m_removeMissing;
    run();
    return;
  }
  Canvas* canvas = getCanvas();
  Command::CommandManager* commands = canvas ? canvas->getCommandManager() : nullptr;
  if (!commands) return;
  // The handler may remove this tab's track and so this tab: nothing of the
  // tab is touched after the dispatch.
  DialogCommand command(DialogCommand::kRemoveAudio);
  commands->dispatchInvocation(command);
}

// The base version is not called, as it would recolour the caption over what setCaptionColor set.
void TavroResizableTab::setSelected(bool selected) { storeSelected(selected); }

void TavroResizableTab::setWidth(int width) {
  // Images set since the last change of width stay untiled until the width differs.
  if (width == m_nWidth) return;
  // Must come first: fitCaption reads the stored m_nWidth.
  ResizableTab::setWidth(width);
  if (!hasTilingsAndActiveCaps()) return;
  fitCaption();
}

void TavroResizableTab::fitCaption() {
  Text* caption = getCaptionText();
  // At width 100 with the caption starting at 24, the room is 100 - 24 - 12 = 64; a very narrow
  // tab gets 0.
  const int room = std::max(0, m_nWidth - caption->getRect().left - kCaptionMargin);
  caption->setFixedWidth(room);
  // The whole caption is measured, not the text on show, so repeated narrowing never shortens an
  // already shortened text. When it fits, the text is left alone: one cut at width 100 stays cut
  // at 300.
  if (caption->measureTextWidth(m_fullCaption) > room) {
    setProperty<String>("ToolTip", m_fullCaption);
    caption->setText(caption->ellipsize(m_fullCaption, room, EllipsisMode::End));
  }
}

void TavroResizableTab::setNumber(const checked_value<unsigned int>& number) {
  // Zero is a valid number and shows as "0"; only an unset value empties the label.
  m_pNumberText->setText(number.valid() ? String("%1").Arg(number.get()) : String(""));
}

void TavroResizableTab::setNumberColor(unsigned int color) {
  m_pNumberText->setProperty<unsigned int>("Color", color);
}

int TavroResizableTab::midTilingWidth(int width) const { return width; }

int TavroResizableTab::rightCapColumn(const DIBits&, const DIBits& right, const TileBits&) const {
  // Width 125 with a right cap of 30 puts the cap at 95, whatever width the tiling has.
  return m_nWidth - right.getWidth();
}

void TavroResizableTab::onFocusGained() { focusGained(); }

bool TavroResizableTab::onMouseRightPress(const Point& pt, unsigned) {
  if (m_pContextMenu) m_pContextMenu->popupAt(this, checked_value<Point>(pt));
  // Emitted here because returning true keeps the press from the window behind.
  clicked();
  return true;
}

}  // namespace UI
