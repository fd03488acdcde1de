#include "app/tasks/TavroTask.h"

#include <memory>

#include <gtest/gtest.h>

#include "app-frame/TaskMaster.h"

namespace {

using Tasks::TavroTask;
using Tasks::TavroTaskInfo;

TEST(TavroTask, TextsAreUnsetUntilTheTaskSetsThem) {
  auto task = std::make_shared<TavroTask>("Export", 0.0f, "Exporting Song.wav");
  std::shared_ptr<TavroTaskInfo> info = TavroTask::infoOf(task);
  EXPECT_FALSE(info->getStatusText().valid());
  EXPECT_FALSE(info->getErrorMessage().valid());
  EXPECT_FALSE(info->getErrorTitle().valid());
  EXPECT_EQ(task->getDescription(), String("Exporting Song.wav"));

  task->setStatusText("");
  ASSERT_TRUE(info->getStatusText().valid()) << "an empty status is still a set one";
  EXPECT_EQ(info->getStatusText().get(), String(""));
  task->setStatusText("2 of 5");
  EXPECT_EQ(info->getStatusText().get(), String("2 of 5"));
  EXPECT_EQ(task->getStatusText(), String("2 of 5")) << "the task master's view of the text";

  task->setError("The disk is full.");
  EXPECT_EQ(info->getErrorMessage().get(), String("The disk is full."));
  EXPECT_FALSE(info->getErrorTitle().valid());
  task->setError("Locked.", String("Export Failed"));
  EXPECT_EQ(info->getErrorTitle().get(), String("Export Failed"));
}

TEST(TavroTask, TheInfoSharesTheTasksOwnershipAndGivesTheTaskBack) {
  auto task = std::make_shared<TavroTask>("Tag", 0.0f);
  std::shared_ptr<TavroTaskInfo> info = TavroTask::infoOf(task);
  EXPECT_EQ(task.use_count(), 2);
  EXPECT_EQ(info->getTask(), task);
  std::weak_ptr<TavroTask> weak = task;
  task.reset();
  EXPECT_FALSE(weak.expired()) << "the info keeps the task";
  EXPECT_EQ(info->getTask()->getName(), String("Tag"));
  info.reset();
  EXPECT_TRUE(weak.expired());
}

TEST(TavroTask, ATaskNoSharedPointerOwnsHasNoTaskToGive) {
  TavroTask task("Loose", 0.0f);
  EXPECT_THROW(static_cast<TavroTaskInfo&>(task).getTask(), std::bad_weak_ptr);
}

TEST(TavroTask, TheMasterRunsItAndItsIdIsTheMastersKey) {
  Tasks::TaskMaster master;
  master.setRunSynchronously();
  auto task = std::make_shared<TavroTask>("Export", 0.0f);
  int finished = 0;
  master.addTask(task);
  master.getFinishedSignal(task->getID()).connect([&finished] { ++finished; });
  master.poll();
  master.poll();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(task->getOutcome(), Tasks::Outcome::Succeeded);
  master.shutdown();
}

}  // namespace
