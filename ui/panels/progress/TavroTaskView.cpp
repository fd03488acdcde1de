/*
 * Shows running tasks as a column of rows, each with two captions and a progress bar, above a
 * shared cancel button. Adding a report builds a row and connects it to the task master's signals
 * for that task id; progress then updates the row, and the finished signal removes it. The list of
 * rows and the map from row to report change together, and the map keeps each report alive while
 * its row is listed. Removing a row ends in a new layout and then viewsChanged, so listeners see
 * the final size.
 */
#include "ui/panels/progress/TavroTaskView.h"

#include <algorithm>

#include "app-frame/TaskMaster.h"
#include "app-frame/Task.h"
#include "app-frame/TaskReport.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/progress/TavroDialog.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/saffron/SaffronSmallProgressIndicator.h"

namespace UI {

namespace {

constexpr unsigned kCriticalAlert = 1;

// The caption left of the progress text: a described task's description,
// else (a wrapped task) its status text.
String descriptionOf(const std::shared_ptr<Tasks::Task>& task) {
  // A null task fails the cast as well and ends up as an empty string.
  if (const auto own = std::dynamic_pointer_cast<Tasks::DescribedTask>(task)) return own->getDescription();
  return task ? task->getStatusText() : String();
}

Text* makeCaption(Frame* frame, Window* parent, const char* name) {
  return new Text(frame, parent, name, String(), checked_value<unsigned int>(0u), Window::LayoutCodeMadeNoGeometry,
                  checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
}

}  // namespace

// ---- TavroProgressView ----------------------------------------------------------

TavroProgressView::TavroProgressView(Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name + " Task View") {
  setBounds(0, 0, kWidth, kHeight);

  m_pLeftCaption = makeCaption(frame, this, "Task View Left Caption");
  m_pLeftCaption->setBounds(0, 0, m_pLeftCaption->getWidth(), m_pLeftCaption->getHeight());
  // Half the row is the room for the left caption; setLeftCaption shortens longer texts to this
  // width.
  m_pLeftCaption->setFixedWidth(kWidth / 2);
  m_pLeftCaption->setProperty<unsigned int>("Color", kCaptionColor);

  m_pRightCaption = makeCaption(frame, this, "Task View Right Caption");
  m_pRightCaption->setProperty<unsigned int>("Color", kCaptionColor);

  m_pProgressBar = new SaffronSmallProgressIndicator(frame, this, "Task Progress Bar", " ", true);
  m_pProgressBar->setBounds(0, m_pLeftCaption->getRect().top, kWidth - 1, 25);

  // The row's destructor deletes these three itself; left to the parent as well, they would be
  // deleted twice.
  for (Window* child : {static_cast<Window*>(m_pLeftCaption), static_cast<Window*>(m_pRightCaption),
                        static_cast<Window*>(m_pProgressBar)})
    child->setDeleteWithParent(false);
}

TavroProgressView::~TavroProgressView() {
  delete m_pProgressBar;
  delete m_pRightCaption;
  delete m_pLeftCaption;
}

void TavroProgressView::setLeftCaption(const String& text) {
  // The dialog base's shortening, on this row's label.
  m_pLeftCaption->setProperty<String>("ToolTip", text);
  // The width is taken before setText and fixed again afterwards, so repeated updates do not move
  // the limit the text is shortened to.
  const int width = m_pLeftCaption->getWidth();
  String shown = text;
  if (m_pLeftCaption->measureTextWidth(text) > width) shown = m_pLeftCaption->ellipsize(text, width, EllipsisMode::Middle);
  m_pLeftCaption->setText(shown);
  m_pLeftCaption->setFixedWidth(width);
}

void TavroProgressView::setRightCaption(const String& text) {
  // The text goes in first, because the position is worked out from the caption's width. In a row
  // 440 wide, a caption of 60 starts at 440 - 60 - 10 = 370 and so ends 10 short of the right
  // edge.
  m_pRightCaption->setText(text);
  const Rect& r = m_pRightCaption->getRect();
  m_pRightCaption->setBounds(getWidth() - m_pRightCaption->getWidth() - 10, r.top, m_pRightCaption->getWidth(),
                             m_pRightCaption->getHeight());
}

void TavroProgressView::setProgress(float fraction) { m_pProgressBar->setProgress(fraction); }

// ---- TavroTaskView -----------------------------------------------------------------

TavroTaskView::TavroTaskView(Native::HostWindow* host, Frame* frame, Window* parent, Tasks::TaskMaster* master)
    : Window(frame, parent, "Tavro Progress View"), m_pHost(host), m_pMaster(master) {
  m_pCancelButton = new PixmapButton(frame, this, "Task View Cancel Button");
  m_pCancelButton->setImages(loadEmbeddedImage(kCancelImage, true, 0.0f),
                             loadEmbeddedImage(kCancelPressedImage, true, 0.0f));
  m_pCancelButton->clicked.connect(this, [this] { cancelAll(); });
}

TavroTaskView::~TavroTaskView() {
  // Dropped first, so that an onTaskFinished still waiting in its message box finds the view gone
  // and touches no member. The rows are owned by their shared pointers and are destroyed by
  // clearing the list.
  m_alive.reset();
  m_rows.clear();
  m_infos.clear();
}

// A null report or one without a task adds nothing. There is no check for duplicates: the same
// report added twice gives two rows, each with its own connections.
void TavroTaskView::AddTasks(const std::shared_ptr<Tasks::TaskReport>& info) {
  if (!info) return;
  const std::shared_ptr<Tasks::Task> task = info->getTask();
  if (!task) return;
  const uint32_t id = task->getID();

  auto row = std::make_shared<TavroProgressView>(getFrame(), this,
                                                 task->getName() + " " + String::Number(static_cast<unsigned>(id)));
  row->setDeleteWithParent(false);
  row->setLeftCaption(descriptionOf(task));
  row->setRightCaption(info->getProgressText().value_or(String()));

  // The row's signal holds the task strongly, so the task can be cancelled for as long as the row
  // exists.
  row->cancelRequested.connect(this, [task] { task->cancel(); });
  // Without a master the row is still listed, with the captions set above.
  if (m_pMaster) {
    m_pMaster->getCancelledSignal(id).connect(this, [this] { taskCancelled(); });
    // The handler holds the row and the info only weakly: the task's signals
    // may live in the task itself, and a strong hold would keep it forever.
    // The view holds the info while the row is listed.
    std::weak_ptr<TavroProgressView> weakRow = row;
    m_pMaster->getFinishedSignal(id).connect(this, [this, weakRow] { onTaskFinished(weakRow); });
    TavroProgressView* rowWindow = row.get();
    m_pMaster->getProgressSignal(id).connect(rowWindow, [rowWindow](float p) { rowWindow->setProgress(p); });
    std::weak_ptr<Tasks::TaskReport> weakInfo = info;
    m_pMaster->getProgressSignal(id).connect(this, [weakRow, weakInfo](float) {
      std::shared_ptr<TavroProgressView> r = weakRow.lock();
      std::shared_ptr<Tasks::TaskReport> i = weakInfo.lock();
      // Progress may still arrive after the row or its report has gone; it is then dropped.
      if (!r || !i) return;
      r->setLeftCaption(descriptionOf(i->getTask()));
      r->setRightCaption(i->getProgressText().value_or(String()));
    });
  }

  m_infos[row.get()] = info;
  m_rows.push_back(row);
  layoutProgressViews();
}

// Takes a finished task's row out of the list, first showing the task's error message if it has
// one. A row that has already been removed is ignored, so a repeated finish does no harm.
void TavroTaskView::onTaskFinished(const std::weak_ptr<TavroProgressView>& weakRow) {
  std::shared_ptr<TavroProgressView> row = weakRow.lock();
  if (!row) return;
  auto it = std::find(m_rows.begin(), m_rows.end(), row);
  if (it == m_rows.end()) return;
  const std::shared_ptr<Tasks::TaskReport> info = m_infos[row.get()];

  const checked_value<String> message = info ? info->getErrorMessage() : checked_value<String>();
  if (message.valid() && !message.get().IsEmpty()) {
    const checked_value<String> title = info ? info->getErrorTitle() : checked_value<String>();
    // The message box runs its own event loop, in which this view may be destroyed. The weak copy
    // lives on the stack, so it can be tested afterwards without touching the view.
    const std::weak_ptr<const bool> alive = m_alive;
    Native::showMessage(m_pHost ? m_pHost->getNativeView() : nullptr, title.valid() ? title.get() : String("Error"),
                        message.get(), 0, kCriticalAlert);
    if (alive.expired()) return;
  }

  // The box ran its own loop: other rows may have gone meanwhile.
  it = std::find(m_rows.begin(), m_rows.end(), row);
  if (it != m_rows.end()) m_rows.erase(it);
  m_infos.erase(row.get());
  // Lets go of the local hold before the layout and the signal, so the row window can be destroyed
  // unless a caller such as cancelAll still holds it.
  row.reset();
  layoutProgressViews();
  viewsChanged();
}

// Sends each row's own cancel request, just as if the rows were cancelled one by one. The rows are
// not removed here but when their tasks report that they have finished.
void TavroTaskView::cancelAll() {
  // A cancel may end a task at once and take its row away: go over a copy.
  const std::vector<std::shared_ptr<TavroProgressView>> rows = m_rows;
  for (const std::shared_ptr<TavroProgressView>& row : rows) row->cancelRequested();
}

// Stacks the rows from y = 15 with gaps of 10 and sizes the view to fit. Two rows 40 high stand at
// 15 and 65, which leaves y at 115 and makes the view 125 high; with no rows it is 450 by 25.
void TavroTaskView::layoutProgressViews() {
  int width = 450;
  int y = 15;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    TavroProgressView* row = m_rows[i].get();
    const int w = row->getWidth(), h = row->getHeight();
    width = std::max(width, w);
    const int x = width / 2 - w / 2;
    row->setBounds(x, y, w, h);
    y += h + 10;
    if (shiftedViewIndex.valid() && shiftedViewIndex.get() == i) row->setBounds(x, y, w, h);
  }
  const Rect& r = getRect();
  // Only the size changes; the view keeps its top left corner.
  setBounds(r.left, r.top, width, y + 10);
}

void TavroTaskView::placeCancelButton() {
  // Reads the view's present size, so it must run after the layout. In a view 450 wide, a button
  // of 100 starts at 220 - 50 = 170, and its lower edge stays 15 above the view's.
  const int w = getWidth(), h = getHeight();
  const int bw = m_pCancelButton->getWidth(), bh = m_pCancelButton->getHeight();
  m_pCancelButton->setBounds((w - 10) / 2 - bw / 2, h - bh - 15, bw, bh);
}

}  // namespace UI
