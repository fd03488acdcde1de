#pragma once

#include <memory>
#include <set>

#include "TsBase/Util/String.h"
#include "Vodove/Hosting/PluginManager.h"
#include "app-frame/Task.h"

namespace Tasks {
class TaskMaster;
}

namespace Vodove {

class ScanOnePluginTask;

// The in-process scan: one child task per plug-in, started one at a time,
// each marked Scanning in the manager before it runs.
class ScanPluginSetTask : public Tasks::TaskImpl {
 public:
  ScanPluginSetTask(std::set<PluginRecord> toScan, PluginManager* manager, String hostVendor, String hostProduct);
  ~ScanPluginSetTask() override;

  bool completesAsynchronously() const override { return true; }
  // Starts children up to the limit; true while any is pending or running.
  bool tryStartNewTasks();
  // The manager is going: no further use of it or of its instantiator; ends
  // the scan and waits for a child under way.
  void detachManager();

 protected:
  void execute() override;

 private:
  void onChildFinished(const std::weak_ptr<ScanOnePluginTask>& child);

  std::set<PluginRecord> toScan;
  PluginManager* manager;
  String hostVendor;
  String hostProduct;
  std::set<PluginID> filteredIDs;
  Tasks::TaskMaster* taskMaster;
  unsigned maxRunning = 1;
  std::set<std::shared_ptr<ScanOnePluginTask>> pending;
  std::set<std::shared_ptr<ScanOnePluginTask>> running;
  std::set<std::shared_ptr<ScanOnePluginTask>> all;
};

}  // namespace Vodove
