#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <set>

#include "TsBase/Util/String.h"
#include "Vodove/Hosting/PluginManager.h"
#include "app-frame/Task.h"

namespace Vodove {

class ScanServer;

// A scan run by scanner processes: a scan server on its own endpoint, whose
// relayed results go into the plug-in manager.
class OutOfProcessScanPluginsTask : public Tasks::TaskImpl {
 public:
  OutOfProcessScanPluginsTask(std::set<PluginRecord> records, PluginManager* pluginManager, const String& hostVendor,
                              const String& hostProduct);
  ~OutOfProcessScanPluginsTask() override;

  bool completesAsynchronously() const override { return true; }

  // Carries the waiting results into the manager, then sets the progress.
  void receiveWork(float progress);
  void onServerFinished();
  // The manager is going: results are no longer carried, and the server
  // winds up.
  void detachManager();

  const std::shared_ptr<ScanServer>& getServer() const { return server; }
  // The scan's endpoint: ipc in a private folder of $XDG_RUNTIME_DIR, else
  // tcp on a free loopback port.
  // `folder` receives the private folder made for it, if any.
  static String MakeEndpoint(String* folder = nullptr);

 protected:
  void execute() override;

 private:
  std::shared_ptr<ScanServer> server;
  PluginManager* pluginManager;
  std::map<PluginID, PluginRecord> workRecords;
  String endpointFolder;
  std::atomic<bool> serverFinished{false};
};

}  // namespace Vodove
