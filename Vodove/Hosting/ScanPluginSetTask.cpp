/*
 * Runs a set of plug-in records through child tasks and passes each state on to the manager.
 * Children move from pending to running and then out of both, while a third set keeps them all for
 * progress and detaching. Signals drive the scan: the start signal launches the first child, and
 * each finished child launches the next or ends the task.
 */
#include "Vodove/Hosting/ScanPluginSetTask.h"

#include "Vodove/Hosting/ScanOnePluginTask.h"
#include "app-frame/TaskMaster.h"

namespace Vodove {

ScanPluginSetTask::ScanPluginSetTask(std::set<PluginRecord> records, PluginManager* manager, String hostVendor,
                                     String hostProduct)
    : Tasks::TaskImpl(String("Vodove Plugin Scan Task"), 1.0f),
      toScan(std::move(records)),
      manager(manager),
      hostVendor(std::move(hostVendor)),
      hostProduct(std::move(hostProduct)),
      filteredIDs(manager->getFilteredPluginIDs()),
      taskMaster(manager->runsInBackground() ? manager->getTaskMaster() : nullptr) {
  for (const PluginRecord& record : toScan)
    all.insert(std::make_shared<ScanOnePluginTask>(record, manager->getInstantiator(), this->hostVendor,
                                                   this->hostProduct, filteredIDs));
  pending = all;
  // The first child starts where the task's start is delivered: on the thread
  // that polls the task master (the UI thread), or on the caller of runNow.
  getStartedSignal().connect(this, [this]() {
    if (!tryStartNewTasks()) finish();
  });
}

ScanPluginSetTask::~ScanPluginSetTask() = default;

void ScanPluginSetTask::execute() {}

void ScanPluginSetTask::detachManager() {
  // Cleared before anything is cancelled, so a child that finishes during the cancelling no longer
  // reaches the manager.
  manager = nullptr;
  cancel();
  for (const std::shared_ptr<ScanOnePluginTask>& child : all) {
    child->cancel();
    child->detachInstantiator();
  }
}

bool ScanPluginSetTask::tryStartNewTasks() {
  // Without a manager nothing new starts; the scan lasts only as long as a child is running.
  if (!manager) return !running.empty();
  if (all.empty()) {
    setProgress(checked_value<float>(1.0f));
    return false;
  }
  while (running.size() < maxRunning && !pending.empty() && !isCancelled()) {
    // The set is ordered by pointer, so children don't necessarily start in record order.
    std::shared_ptr<ScanOnePluginTask> child = *pending.begin();
    pending.erase(pending.begin());
    running.insert(child);
    // The mark is a copy; the child's own record keeps its state until it is examined.
    PluginRecord mark = child->getRecord();
    mark.state = PluginInfo::Scanning;
    manager->updateKnownPlugin(mark);
    setStatusText(String("Scanning plug-in %1").Arg(child->getRecord().text));
    std::weak_ptr<ScanOnePluginTask> weak = child;
    if (taskMaster) {
      // The master hands out a task's own signals once it holds the task.
      taskMaster->addTask(child);
      taskMaster->getFinishedSignal(child->getID()).connect(this, [this, weak]() { onChildFinished(weak); });
    } else {
      child->getFinishedSignal().connect(this, [this, weak]() { onChildFinished(weak); });
      child->runNow();
    }
  }
  const size_t size = all.size();
  // Counts children that are neither pending nor running: with 4 in all, 1 pending and 1 running,
  // progress is 0.5.
  setProgress(checked_value<float>(static_cast<float>(size - pending.size() - running.size()) /
                                   static_cast<float>(size)));
  return !pending.empty() || !running.empty();
}

void ScanPluginSetTask::onChildFinished(const std::weak_ptr<ScanOnePluginTask>& weak) {
  std::shared_ptr<ScanOnePluginTask> child = weak.lock();
  // A second signal for the same child finds it gone from the running set and has no effect.
  if (!child || !running.count(child)) return;
  if (manager) manager->updateKnownPlugin(child->getRecord());
  running.erase(child);
  if (isCancelled()) {
    if (running.empty()) finish();
    return;
  }
  if (!tryStartNewTasks()) finish();
}

}  // namespace Vodove
