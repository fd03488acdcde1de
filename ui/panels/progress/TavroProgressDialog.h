#pragma once

#include <memory>

#include "app-frame/CommandManager.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Canvas.h"
#include "ui/panels/progress/TavroDialog.h"

namespace Tasks {
class TaskMaster;
class TaskReport;
}  // namespace Tasks

namespace Command {

// "Show Task Progress" with the task whose progress is to be shown.
class ShowTaskProgressCommand : public CommandInvocation {
 public:
  explicit ShowTaskProgressCommand(std::shared_ptr<Tasks::TaskReport> task, void* data = nullptr);
  std::shared_ptr<Tasks::TaskReport> task;
};

}  // namespace Command

namespace UI {

class TavroTaskView;

namespace Native {
class HostWindow;
}

namespace Dialog {

// The root window of the application's task progress window: it opens with
// the first task, blocks the other windows while tasks run, grows with its
// rows and hides when the last task ends.
class TavroProgressDialog : public TavroDialog {
 public:
  static constexpr const char* kCommandId = "Show Task Progress";
  static constexpr const char* kHostWindowName = "Tavro Progress Host Window";

  TavroProgressDialog(Frame* frame, Window* parent, Native::HostWindow* host, Tasks::TaskMaster* master);
  ~TavroProgressDialog() override;

  void showTaskProgress(const std::shared_ptr<Tasks::TaskReport>& info);

  bool onKeyDown(unsigned, unsigned, bool) override { return false; }
  void setTabOrder(const std::vector<Window*>&) override {}

  TavroTaskView* getTaskView() const { return m_pTaskView; }
  bool isOpened() const { return m_bOpened; }
  bool isBlocking() const { return m_pInputBlocker != nullptr; }
  Native::HostWindow* getHostWindow() const { return m_pHost; }
  Native::HostWindow* getMainHostWindow() const { return m_pMainHost; }

  // The dialog has sized itself to its task view.
  Signal<> sizeChanged;
  // No task is left, or a task was asked to cancel.
  Signal<> tasksFinished;

 private:
  void openProgressWindow();
  void updateSize();
  void onViewsChanged();
  void onTaskCancelled();
  void onHostClosed();
  bool onShowTaskProgressCommand(const Command::CommandInvocation& invocation);

  Native::HostWindow* m_pHost;
  Native::HostWindow* m_pMainHost = nullptr;
  TavroTaskView* m_pTaskView = nullptr;
  std::unique_ptr<Canvas::InputBlocker> m_pInputBlocker;
  ScopedConnection m_closeConnection;
  bool m_bOpened = false;
};

}  // namespace Dialog
}  // namespace UI
