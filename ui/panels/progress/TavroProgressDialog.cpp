/*
 * Runs the task progress window around one task view. A command or a direct call brings in a task
 * report; the host window is opened if needed, other input is blocked, and the report becomes a
 * row in the view. The view reports back through two signals, one for changed rows and one for a
 * cancelled task, and these resize the dialog or hide the window and lift the block. The opened
 * flag outlives hiding and is cleared only when the host closes.
 */
#include "ui/panels/progress/TavroProgressDialog.h"

#include "app-frame/Task.h"
#include "app-frame/TaskReport.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/NativeView.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/panels/progress/TavroTaskView.h"

namespace Command {

// Inside the initialiser, task is the parameter, moved into the member of the same name. The
// command id is the one the dialog registers its handler under.
ShowTaskProgressCommand::ShowTaskProgressCommand(std::shared_ptr<Tasks::TaskReport> task, void* data)
    : CommandInvocation(UI::Dialog::TavroProgressDialog::kCommandId, data), task(std::move(task)) {}

}  // namespace Command

namespace UI {
namespace Dialog {

namespace {

const char* const kWindowTitle = "Task Progress";
constexpr int kMaxAppliedHeight = 400;

// A titled, closable window of fixed size, as the application's dialogs.
Native::HostWindowStyle progressWindowStyle() {
  Native::HostWindowStyle style;
  style.resizable = false;
  style.minimizable = false;
  style.maximizable = false;
  style.closable = true;
  return style;
}

Point centreOf(const Rect& r) { return Point(r.left + r.width() / 2, r.top + r.height() / 2); }

}  // namespace

TavroProgressDialog::TavroProgressDialog(Frame* frame, Window* parent, Native::HostWindow* host,
                                         Tasks::TaskMaster* master)
    : TavroDialog(frame, parent, "Tavro Progress Window", "Progress"), m_pHost(host) {
  m_pTaskView = new TavroTaskView(host, frame, this, master);
  // The dialog deletes the view itself in its destructor, so the parent's clean-up must leave it
  // alone.
  m_pTaskView->setDeleteWithParent(false);
  m_pTaskView->shiftedViewIndex = 6u;
  m_pTaskView->viewsChanged.connect(this, [this] { onViewsChanged(); });
  m_pTaskView->taskCancelled.connect(this, [this] { onTaskCancelled(); });

  // Goes through the property, so the base's change handler replaces its starting position of (5,
  // 5).
  setProperty<Point>("Dark Background Position", Point(2, 2));

  // Without a canvas or a command manager no command is registered, and the dialog can still be
  // driven through showTaskProgress.
  if (Canvas* canvas = getCanvas()) {
    if (Command::CommandManager* commands = canvas->getCommandManager()) {
      Command::CommandManager::HandlerSignal& signal =
          commands->registerCommand(kCommandId, Command::CommandManager::CommandDescription());
      Command::CommandManager::connectCommandImpl(
          signal, this, [this](const Command::CommandInvocation& invocation) {
            return onShowTaskProgressCommand(invocation);
          });
    }
  }
}

TavroProgressDialog::~TavroProgressDialog() {
  m_pInputBlocker.reset();
  delete m_pTaskView;
  m_pTaskView = nullptr;
}

// A null report is ignored before any window opens. A window that was merely hidden still counts
// as opened, so it is shown again without being placed anew.
void TavroProgressDialog::showTaskProgress(const std::shared_ptr<Tasks::TaskReport>& info) {
  if (!info) return;
  if (!m_bOpened) openProgressWindow();
  if (m_pHost) {
    m_pHost->bringToFront(false, true);
    m_pHost->show(true);
  }
  // The new block first, then the old one goes: the block never lapses.
  auto blocker = std::make_unique<Canvas::InputBlocker>(getCanvas(), m_pHost ? m_pHost->getFrame() : getFrame());
  m_pInputBlocker = std::move(blocker);
  if (m_pHost) m_pHost->setTitle(String("%1").Arg(info->getTask()->getName()), false);
  invalidate();
  m_pTaskView->AddTasks(info);
  // AddTasks lays out the rows but does not emit viewsChanged, so the dialog has to be resized
  // here.
  updateSize();
}

void TavroProgressDialog::openProgressWindow() {
  // Looked up afresh at each opening, so a main window that has gone since is not used.
  m_pMainHost = nullptr;
  if (Native::NativeView* mainView = Native::getMainWindowContentView()) m_pMainHost = mainView->getHostWindow();

  // Centred on the main window, or on the main display without one.
  Point centre(230, 60);
  if (m_pMainHost) {
    centre = centreOf(m_pMainHost->getFrameRect());
  } else {
    DisplayInfo display;
    if (getDisplaySource().getMainDisplay(display))
      centre = centreOf(Rect(static_cast<int>(display.x), static_cast<int>(display.x + display.width) - 1,
                             static_cast<int>(display.y), static_cast<int>(display.y + display.height) - 1));
  }
  // The edges are inclusive: 230 to the left and 229 to the right of the centre make 460 pixels,
  // and 60 and 59 make a height of 120. The fallback centre (230, 60) puts the content's corner at
  // (0, 0).
  const Rect content(centre.x - 230, centre.x + 229, centre.y - 60, centre.y + 59);
  const Native::HostWindowStyle style = progressWindowStyle();
  const Rect frameRect = Native::frameRectForContentRect(content, false, style, kWindowTitle);

  if (m_pHost) {
    Native::NativeView* parentView = m_pMainHost ? m_pMainHost->getNativeView() : nullptr;
    m_pHost->openWithSavedGeometry(parentView, nullptr, kWindowTitle, frameRect, false, false, style, false, true);
    // One connection however often the window reopens.
    m_closeConnection = m_pHost->closing.connect(this, [this](Native::HostWindow*) { onHostClosed(); });
  }
  m_bOpened = true;
}

void TavroProgressDialog::updateSize() {
  const int tw = m_pTaskView->getWidth(), th = m_pTaskView->getHeight();
  // A view 450 wide gives a dialog of 460. The picture, 456 wide and placed at (2, 2), then leaves
  // a 2 pixel border on each side; its height of th - 2 does the same above and below.
  setFixedSize(tw < 300 ? 310 : tw + 10, th + 2);
  // The dialog itself follows the view at any height, but the picture and the button are adjusted
  // only up to this limit: a view 398 high still passes, one of 399 does not.
  if (th + 2 <= kMaxAppliedHeight) {
    setProperty<Size>("Dark Background Size", Size(456, th - 2));
    m_pTaskView->placeCancelButton();
  }
  sizeChanged();
  invalidate();
}

void TavroProgressDialog::onViewsChanged() {
  // Rows remain, so only the size has to follow.
  if (!m_pTaskView->getRows().empty()) {
    updateSize();
    return;
  }
  tasksFinished();
  if (m_bOpened) {
    // The opened flag stays set here, so the next task shows the same window again.
    if (m_pHost) m_pHost->hide();
    m_pInputBlocker.reset();
  }
}

void TavroProgressDialog::onTaskCancelled() {
  // One cancelled task is enough to lift the input block, even while other rows are still listed.
  tasksFinished();
  m_pInputBlocker.reset();
}

void TavroProgressDialog::onHostClosed() {
  m_pTaskView->cancelAll();
  // Clearing the flag makes the next task go through openProgressWindow again.
  m_bOpened = false;
  m_pInputBlocker.reset();
}

bool TavroProgressDialog::onShowTaskProgressCommand(const Command::CommandInvocation& invocation) {
  // An invocation of another type is left unhandled. One with a null task counts as handled,
  // though showTaskProgress then does nothing.
  const auto* command = dynamic_cast<const Command::ShowTaskProgressCommand*>(&invocation);
  if (!command) return false;
  showTaskProgress(command->task);
  return true;
}

}  // namespace Dialog
}  // namespace UI
