#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/String.h"
#include "app-frame/Task.h"

namespace Tasks {

class TavroTask;

// What the windows read of an application task: its status and error texts,
// each read under the texts' lock, and the task itself.
class TavroTaskInfo {
 public:
  // Unset until the task sets one.
  checked_value<String> getStatusText() const;
  // Unset unless the task failed and said why.
  checked_value<String> getErrorMessage() const;
  // Set together with the message.
  checked_value<String> getErrorTitle() const;
  // Throws std::bad_weak_ptr when no shared pointer owns the task.
  std::shared_ptr<TavroTask> getTask() const;

 protected:
  explicit TavroTaskInfo(TavroTask* task);
  ~TavroTaskInfo();
  TavroTaskInfo(const TavroTaskInfo&) = delete;
  TavroTaskInfo& operator=(const TavroTaskInfo&) = delete;

  void storeStatusText(const String& text);
  void storeError(const String& message, const checked_value<String>& title);

 private:
  TavroTask* m_pTask;
  mutable Atomic::CriticalSection m_lock;
  checked_value<String> m_statusText;
  checked_value<String> m_errorMessage;
  checked_value<String> m_errorTitle;
};

// The application's task: a task of the task master that also carries a
// description, a status text and an error message with its title.
class TavroTask : public TaskImpl, public TavroTaskInfo, public std::enable_shared_from_this<TavroTask> {
 public:
  TavroTask(String name, float priority, String description = String());
  ~TavroTask() override;

  String getDescription() const;
  void setDescription(const String& description);
  // Both the task's own text and the info's set one.
  void setStatusText(const String& text) override;
  String getStatusText() const override { return TaskImpl::getStatusText(); }
  // Records the error shown when the task ends; an unset title leaves the
  // reader to choose one.
  void setError(const String& message, const checked_value<String>& title = checked_value<String>());

  // The task's info part, sharing the task's ownership.
  static std::shared_ptr<TavroTaskInfo> infoOf(const std::shared_ptr<TavroTask>& task) {
    return std::shared_ptr<TavroTaskInfo>(task, static_cast<TavroTaskInfo*>(task.get()));
  }

 private:
  mutable Atomic::CriticalSection m_descriptionLock;
  String m_strDescription;
};

}  // namespace Tasks
