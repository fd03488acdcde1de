#pragma once

#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace Tasks {
class TaskMaster;
class TaskReport;
}  // namespace Tasks

namespace UI {

class PixmapButton;
class SaffronSmallProgressIndicator;
class Text;

namespace Native {
class HostWindow;
}

// One task's row: the description on the left, the status text on the
// right and a progress bar under them. The row owns its three children.
class TavroProgressView : public Window {
 public:
  static constexpr int kWidth = 350;
  static constexpr int kHeight = 45;
  static constexpr unsigned kCaptionColor = 0xFFBFDFFFu;

  // The window is named name + " Task View".
  TavroProgressView(Frame* frame, Window* parent, const String& name);
  ~TavroProgressView() override;

  // Shortened in the middle to half the row's width, the full text as tooltip.
  void setLeftCaption(const String& text);
  // Right-aligned 10 pixels from the row's right edge.
  void setRightCaption(const String& text);
  void setProgress(float fraction);

  Text* getLeftCaption() const { return m_pLeftCaption; }
  Text* getRightCaption() const { return m_pRightCaption; }
  SaffronSmallProgressIndicator* getProgressBar() const { return m_pProgressBar; }

  // Asks this row's task to cancel.
  Signal<> cancelRequested;

 private:
  Text* m_pLeftCaption = nullptr;
  Text* m_pRightCaption = nullptr;
  SaffronSmallProgressIndicator* m_pProgressBar = nullptr;
};

// The running tasks, one row each, and one cancel button for all of them.
// Rows follow their tasks through the task master's signals for each id.
class TavroTaskView : public Window {
 public:
  static constexpr const char* kCancelImage = "UI/png/Dialog/ProgressDialog/prg_cancel_inactive_v1.png";
  static constexpr const char* kCancelPressedImage = "UI/png/Dialog/ProgressDialog/prg_cancel_active_v1.png";

  TavroTaskView(Native::HostWindow* host, Frame* frame, Window* parent, Tasks::TaskMaster* master);
  ~TavroTaskView() override;

  // Adds the task's row and follows the task until it ends.
  void AddTasks(const std::shared_ptr<Tasks::TaskReport>& info);
  // Asks every listed task to cancel; the rows stay until their tasks end.
  void cancelAll();
  void layoutProgressViews();
  void placeCancelButton();

  const std::vector<std::shared_ptr<TavroProgressView>>& getRows() const { return m_rows; }
  PixmapButton* getCancelButton() const { return m_pCancelButton; }

  // The row at this index is placed one slot lower.
  checked_value<unsigned> shiftedViewIndex;

  // A finished task's row was removed.
  Signal<> viewsChanged;
  // A listed task was asked to cancel.
  Signal<> taskCancelled;

 private:
  void onTaskFinished(const std::weak_ptr<TavroProgressView>& row);

  Native::HostWindow* m_pHost;
  Tasks::TaskMaster* m_pMaster;
  PixmapButton* m_pCancelButton = nullptr;
  std::vector<std::shared_ptr<TavroProgressView>> m_rows;
  // The task of each listed row, kept until the row goes.
  std::map<const TavroProgressView*, std::shared_ptr<Tasks::TaskReport>> m_infos;
  // Expires with the view: an error box's loop may end the view.
  std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

}  // namespace UI
