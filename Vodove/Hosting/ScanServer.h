#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "Vodove/Hosting/PluginID.h"
#include "Vodove/Hosting/ScanProtocol.h"
#include "app-frame/Task.h"

namespace zmq {
class context_t;
class socket_t;
}  // namespace zmq

namespace Vodove {

// The server side of the scan exchange: starts up to four scanner processes,
// hands each one plug-in, watches the launch and work time-outs and relays
// every result through an in-process socket pair to `receiveResults`.
class ScanServer : public Tasks::TaskImpl {
 public:
  using WorkItem = ScanProtocol::WorkItem;
  using ScanResult = ScanProtocol::ScanResult;
  using ResultHandler = std::function<void(const PluginID&, PluginInfo::State, const checked_value<String>&)>;

  static constexpr int kMaxScanners = 4;

  // Binds the ROUTER socket to `endpoint` and sets up the relay; a failure
  // leaves the server without a router socket, and execute returns at once.
  ScanServer(std::shared_ptr<zmq::context_t> context, const String& endpoint, const String& hostProduct,
             const String& hostVendor);
  ~ScanServer() override;

  // Only before the run.
  void setFilteredPluginIDs(std::set<PluginID> ids);
  void addPluginToScan(const PluginID& id);
  // Read at every launch.
  void setScannerPath(const Util::FilePath& path);
  // The file the scanners' standard output and error are appended to (the
  // application's scan log unless set); empty, or a file that does not
  // open, sends them nowhere. Read at every launch.
  void setOutputLog(const std::string& path);
  const std::string& getOutputLog() const { return outputLog; }

  // Calls the handler for every result waiting in the relay, without waiting.
  void receiveResults(const ResultHandler& handler);

  bool hasRouterSocket() const { return routerSocket != nullptr; }
  // Scanners launched and not finished (task thread).
  int getRunningScanners() const { return runningScanners; }
  const String& getEndpoint() const { return endpoint; }
  // The endpoint the router socket is bound to (a wildcard port resolved).
  String getBoundEndpoint() const;

  // Starts one scanner with the endpoint as its one argument; true on success.
  virtual bool launchScanner(const String& endpoint);
  virtual double pollInterval() const { return 1.0; }
  virtual double workTimeout() const { return 30.0; }
  virtual double launchTimeout() const { return 10.0; }

  // The scanner program: beside the running program, unless overridden.
  Util::FilePath scannerPath() const;
  // The scanner program beside the running program; empty when the running
  // program's path cannot be read.
  static Util::FilePath scannerBesideProgram();

 protected:
  void execute() override;

 private:
  struct active_worker_record {
    PluginID pluginID;
    double startTime = 0.0;
  };

  void launchScanners();
  void handleMessage();
  void expireWorkers();
  void failPendingPlugins();
  void relay(const ScanResult& result);
  // Reaps the scanners that have left (before every launch, and at the
  // end of the run); with `wait`, gives the others
  // `grace` seconds and kills what is left.
  void reapChildren(bool wait, double grace);

  std::shared_ptr<zmq::context_t> context;
  String endpoint;
  String hostProduct;
  String hostVendor;
  std::shared_ptr<zmq::socket_t> routerSocket;
  std::shared_ptr<zmq::socket_t> relayPushSocket;
  std::shared_ptr<zmq::socket_t> relayPullSocket;
  std::set<PluginID> pendingPlugins;
  std::set<PluginID> filterPluginIDs;
  int runningScanners = 0;
  // Scanners that may run at once; a launch time-out retires one.
  int scannerSlots = kMaxScanners;
  int initialPendingCount = 0;
  std::map<std::string, std::shared_ptr<active_worker_record>> activeWorkers;
  std::multiset<double> launchTimes;
  checked_value<Util::FilePath> scannerPathOverride;
  // Each server's own relay endpoint, so that two servers run side by side.
  std::string relayEndpoint;
  // Scanner processes started and not reaped yet.
  std::set<int> children;
  std::string outputLog;
};

}  // namespace Vodove
