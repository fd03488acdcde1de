/*
 * Runs a plug-in scan through a ScanServer and carries its results into the plug-in manager. The
 * constructor picks an endpoint, gives the server the ids to scan and connects its progress and
 * finished signals, which both pull the waiting results through receiveWork. The task finishes
 * once the server is done and the task is running, whichever comes last.
 */
#include "Vodove/Hosting/OutOfProcessScanPluginsTask.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <zmq.hpp>

#include "Vodove/Hosting/ScanServer.h"
#include "app-frame/TaskMaster.h"

namespace Vodove {

namespace {

const char kSocketName[] = "scan";
// The longest path a local socket address holds.
const size_t kMaxSocketPath = 100;

}  // namespace

String OutOfProcessScanPluginsTask::MakeEndpoint(String* folderOut) {
  const char* runtime = ::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  if (runtime && runtime[0] == '/' && ::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) {
    std::string pattern = std::string(runtime) + "/vodove-scan-XXXXXX";
    // Counts the slash, the socket name and its terminating zero: 1 + 5 = 6, so a folder path of
    // up to 94 characters passes and a longer one falls back to tcp.
    if (pattern.size() + 1 + sizeof kSocketName <= kMaxSocketPath) {
      // mkdtemp makes the folder 0700.
      if (::mkdtemp(&pattern[0])) {
        if (folderOut) *folderOut = String(pattern);
        return String("ipc://" + pattern + "/" + kSocketName);
      }
    }
  }
  return String("tcp://127.0.0.1:*");
}

OutOfProcessScanPluginsTask::OutOfProcessScanPluginsTask(std::set<PluginRecord> records, PluginManager* pluginManager,
                                                         const String& hostVendor, const String& hostProduct)
    : Tasks::TaskImpl(String("Vodove Plugin Scan Task"), 1.0f), pluginManager(pluginManager) {
  auto context = std::make_shared<zmq::context_t>();
  server = std::make_shared<ScanServer>(context, MakeEndpoint(&endpointFolder), hostProduct, hostVendor);
  server->setFilteredPluginIDs(pluginManager->getFilteredPluginIDs());
  if (pluginManager->getScannerPath().valid()) server->setScannerPath(pluginManager->getScannerPath().get());
  for (const PluginRecord& record : records) {
    server->addPluginToScan(record.id);
    workRecords[record.id] = record;
  }
  // Connected before the server starts, because a scan run in place can end inside this
  // constructor.
  server->getProgressSignal().connect(this, [this](float progress) { receiveWork(progress); });
  server->getFinishedSignal().connect(this, [this]() { onServerFinished(); });
  if (pluginManager->runsInBackground() && pluginManager->getTaskMaster())
    pluginManager->getTaskMaster()->addTask(server);
  else
    server->runNow();
}

OutOfProcessScanPluginsTask::~OutOfProcessScanPluginsTask() {
  // Empty when the endpoint is tcp. Otherwise the socket goes first, as rmdir removes only an
  // empty folder.
  if (endpointFolder.IsEmpty()) return;
  const std::string folder = endpointFolder.StdString();
  ::unlink((folder + "/" + kSocketName).c_str());
  ::rmdir(folder.c_str());
}

void OutOfProcessScanPluginsTask::detachManager() {
  // Cleared before the cancels, so that a signal they raise no longer reaches the manager.
  pluginManager = nullptr;
  server->cancel();
  cancel();
}

void OutOfProcessScanPluginsTask::receiveWork(float progress) {
  if (pluginManager)
    server->receiveResults([this](const PluginID& id, PluginInfo::State state, const checked_value<String>& text) {
    // The scan may have learnt the unique id of a record keyed without one.
    auto it = FindEqualPluginID(workRecords, id);
    if (it == workRecords.end()) return;
    // A copy of the queued record, so its old text stays when the result brings none.
    PluginRecord record = it->second;
    record.state = state;
    record.id = id;
    if (text.valid()) record.text = text.get();
    pluginManager->updateKnownPlugin(record);
  });
  setProgress(checked_value<float>(progress));
}

void OutOfProcessScanPluginsTask::onServerFinished() {
  receiveWork(1.0f);
  // Set before the state is read: a task not yet running finds it in execute.
  serverFinished = true;
  if (getState() == Tasks::State::Running) finish();
}

void OutOfProcessScanPluginsTask::execute() {
  // The server can end before this task starts (nothing to scan, or a scan
  // run in place): finish once running.
  if (serverFinished) finish();
}

}  // namespace Vodove
