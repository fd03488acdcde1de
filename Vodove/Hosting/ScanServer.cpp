#include "Vodove/Hosting/ScanServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <zmq.hpp>

#include "TsBase/Util/Clock.h"
#include "app-frame/AppLog.h"
#include "Vodove/Hosting/HelperDescriptors.h"
#include "Vodove/Hosting/ScanProtocolPack.h"

extern char** environ;

namespace Vodove {

namespace {

const char kRelayEndpoint[] = "inproc://Vodove/ScanServerReportingSocket";
const char kScannerName[] = "vodove-plugin-scanner";
// How long a scanner may take to leave on its own once the run is over
// (a cancelled run gives none).
const double kExitGrace = 1.0;
// The longest the run goes without looking whether it was cancelled.
const double kCancelCheckInterval = 0.1;

double clockNow() { return Util::GetTimeSeconds(); }

// A message that owns its packed body: the buffer is handed over, not copied.
zmq::message_t takeBuffer(msgpack::sbuffer& buffer) {
  const size_t size = buffer.size();
  char* data = buffer.release();
  return zmq::message_t(data, size, [](void* bytes, void*) { ::free(bytes); }, nullptr);
}

zmq::message_t packResult(const ScanProtocol::ScanResult& result) {
  try {
    msgpack::sbuffer buffer;
    ScanProtocol::PackScanResult(buffer, result);
    return takeBuffer(buffer);
  } catch (const std::exception&) {
    return zmq::message_t();
  }
}

zmq::message_t packWork(const ScanProtocol::WorkItem& item) {
  try {
    msgpack::sbuffer buffer;
    ScanProtocol::PackWorkItem(buffer, item);
    return takeBuffer(buffer);
  } catch (const std::exception&) {
    return zmq::message_t();
  }
}

// A command frame over the bytes of a shared text the message keeps alive.
zmq::message_t commandFrame(const char* command) {
  auto text = new std::shared_ptr<const std::string>(std::make_shared<const std::string>(command));
  return zmq::message_t(
      const_cast<char*>((*text)->data()), (*text)->size(),
      [](void*, void* hint) { delete static_cast<std::shared_ptr<const std::string>*>(hint); }, text);
}

// The scanner's process id from its connection identity "vodove-scanner-<pid>"; 0 for none.
pid_t pidFromIdentity(const std::string& identity) {
  static const std::string prefix = "vodove-scanner-";
  if (identity.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::string digits = identity.substr(prefix.size());
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return static_cast<pid_t>(std::atol(digits.c_str()));
}

std::atomic<unsigned> relayCounter{0};

// Sends the frames of one message to a scanner without waiting; false when
// the router refuses it (the scanner's queue is full, or the scanner is
// gone). Other errors are thrown.
bool sendToScanner(zmq::socket_t& socket, zmq::message_t* frames, size_t count) {
  try {
    for (size_t k = 0; k < count; ++k) {
      const zmq::send_flags more = k + 1 < count ? zmq::send_flags::sndmore : zmq::send_flags::none;
      if (!socket.send(frames[k], more | zmq::send_flags::dontwait)) return false;
    }
    return true;
  } catch (const zmq::error_t& e) {
    if (e.num() == EHOSTUNREACH) return false;
    throw;
  }
}

}  // namespace

ScanServer::ScanServer(std::shared_ptr<zmq::context_t> context, const String& endpoint, const String& hostProduct,
                       const String& hostVendor)
    : Tasks::TaskImpl(String("ScanServer"), 0.0f),
      context(std::move(context)),
      endpoint(endpoint),
      hostProduct(hostProduct),
      hostVendor(hostVendor),
      relayEndpoint(std::string(kRelayEndpoint) + "/" + std::to_string(relayCounter.fetch_add(1))),
      outputLog(AppLog::pluginScanLogPath()) {
  try {
    routerSocket = std::make_shared<zmq::socket_t>(*this->context, zmq::socket_type::router);
    // A reply that a scanner cannot take (its queue is full, or it is gone)
    // is refused rather than dropped unseen, so that its plug-in waits again.
    routerSocket->set(zmq::sockopt::router_mandatory, true);
    routerSocket->bind(endpoint.StdString());
    // The relay holds every result until the task reads it: a bounded queue
    // would stop the server once more results wait than it holds, while the
    // reader waits for the server's next progress.
    relayPushSocket = std::make_shared<zmq::socket_t>(*this->context, zmq::socket_type::push);
    relayPushSocket->set(zmq::sockopt::sndhwm, 0);
    relayPushSocket->bind(relayEndpoint);
    relayPullSocket = std::make_shared<zmq::socket_t>(*this->context, zmq::socket_type::pull);
    relayPullSocket->set(zmq::sockopt::rcvhwm, 0);
    relayPullSocket->connect(relayEndpoint);
  } catch (const zmq::error_t&) {
    routerSocket.reset();
  }
}

ScanServer::~ScanServer() {
  reapChildren(false, 0.0);
  routerSocket.reset();
  relayPushSocket.reset();
  relayPullSocket.reset();
  context.reset();
}

void ScanServer::setFilteredPluginIDs(std::set<PluginID> ids) {
  if (getState() != Tasks::State(0)) return;
  filterPluginIDs = std::move(ids);
}

void ScanServer::addPluginToScan(const PluginID& id) {
  if (getState() != Tasks::State(0)) return;
  pendingPlugins.insert(id);
}

void ScanServer::setScannerPath(const Util::FilePath& path) { scannerPathOverride = path; }

void ScanServer::setOutputLog(const std::string& path) { outputLog = path; }

String ScanServer::getBoundEndpoint() const {
  if (!routerSocket) return String();
  try {
    return String(routerSocket->get(zmq::sockopt::last_endpoint));
  } catch (const zmq::error_t&) {
    return String();
  }
}

Util::FilePath ScanServer::scannerPath() const {
  if (scannerPathOverride.valid()) return scannerPathOverride.get();
  return scannerBesideProgram();
}

Util::FilePath ScanServer::scannerBesideProgram() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return Util::FilePath();
  const Util::FilePath program(String(std::string(buffer, static_cast<size_t>(n))));
  return program.GetFolder().GetFilePath(String(kScannerName));
}

bool ScanServer::launchScanner(const String& scanEndpoint) {
  const std::string path = scannerPath().GetPathString().StdString();
  if (path.empty()) return false;
  const std::string argument = scanEndpoint.StdString();
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(argument.c_str()), nullptr};
  // What a scanned plug-in prints goes to the scan log (or nowhere), never
  // to the program's own output; the scanner reads nothing.
  HelperDescriptors descriptors(outputLog);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  descriptors.addTo(&actions);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  descriptors.close();
  if (spawned != 0) return false;
  children.insert(pid);
  return true;
}

void ScanServer::reapChildren(bool wait, double grace) {
  const double deadline = clockNow() + (wait ? grace : 0.0);
  while (!children.empty()) {
    for (auto it = children.begin(); it != children.end();) {
      int status = 0;
      const pid_t r = ::waitpid(*it, &status, WNOHANG);
      if (r == *it || (r < 0 && errno == ECHILD)) it = children.erase(it);
      else ++it;
    }
    if (children.empty() || clockNow() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!wait) return;
  // Whatever is still there after the run hangs: it never asked, or its
  // work timed out.
  for (pid_t pid : children) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  children.clear();
}

void ScanServer::relay(const ScanResult& result) {
  zmq::message_t body = packResult(result);
  relayPushSocket->send(body, zmq::send_flags::none);
}

void ScanServer::failPendingPlugins() {
  for (const PluginID& id : pendingPlugins) relay(ScanResult{PluginInfo::ScanNotStarted, String(), id});
  pendingPlugins.clear();
}

void ScanServer::launchScanners() {
  // A scanner leaves after its one plug-in: it is waited for before the
  // next one starts, so ended processes never pile up during a long scan.
  reapChildren(false, 0.0);
  for (;;) {
    const int limit = std::min<int>(static_cast<int>(pendingPlugins.size()), scannerSlots);
    if (runningScanners >= limit) break;
    if (!launchScanner(getBoundEndpoint())) {
      failPendingPlugins();
      break;
    }
    launchTimes.insert(clockNow());
    ++runningScanners;
  }
  // Every slot retired by launch time-outs while plug-ins wait and nobody
  // works: they cannot be examined in this run.
  if (scannerSlots == 0 && runningScanners == 0 && !pendingPlugins.empty()) failPendingPlugins();
}

void ScanServer::expireWorkers() {
  const double t = clockNow();
  std::vector<std::string> expired;
  for (const auto& entry : activeWorkers)
    if (entry.second->startTime + workTimeout() < t) expired.push_back(entry.first);
  for (const std::string& identity : expired) {
    relay(ScanResult{PluginInfo::Scanning, String(), activeWorkers[identity]->pluginID});
    activeWorkers.erase(identity);
    --runningScanners;
    const pid_t pid = pidFromIdentity(identity);
    if (pid > 0 && children.count(pid)) {
      ::kill(pid, SIGKILL);
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      children.erase(pid);
    }
  }
}

void ScanServer::handleMessage() {
  zmq::message_t identity, delimiter, command, body;
  // Frames past the fourth, or a missing delimiter, make the message ignored;
  // the caller discards what is left of it.
  if (!routerSocket->recv(identity, zmq::recv_flags::none) || !identity.more()) return;
  if (!routerSocket->recv(delimiter, zmq::recv_flags::none) || delimiter.size() != 0 || !delimiter.more()) return;
  if (!routerSocket->recv(command, zmq::recv_flags::none)) return;
  bool hasBody = false;
  if (command.more()) {
    if (!routerSocket->recv(body, zmq::recv_flags::none) || body.more()) return;
    hasBody = true;
  }
  const std::string who(static_cast<const char*>(identity.data()), identity.size());
  const std::string what(static_cast<const char*>(command.data()), command.size());
  const bool emptyBody = !hasBody || body.size() == 0;

  if (what == ScanProtocol::kWorkRequest) {
    if (!emptyBody || pendingPlugins.empty() || launchTimes.empty()) return;
    const double launched = *launchTimes.begin();
    launchTimes.erase(launchTimes.begin());
    const PluginID id = *pendingPlugins.begin();
    pendingPlugins.erase(pendingPlugins.begin());
    zmq::message_t work = packWork(WorkItem{id, filterPluginIDs, hostVendor, hostProduct});
    zmq::message_t frames[4] = {zmq::message_t(who.data(), who.size()), zmq::message_t(),
                                commandFrame(ScanProtocol::kWorkReply), std::move(work)};
    if (!sendToScanner(*routerSocket, frames, 4)) {
      // The scanner cannot take work now: the plug-in waits again, and the
      // launch keeps its request.
      pendingPlugins.insert(id);
      launchTimes.insert(launched);
      return;
    }
    activeWorkers[who] = std::make_shared<active_worker_record>(active_worker_record{id, clockNow()});
    return;
  }
  if (what == ScanProtocol::kWorkComplete) {
    if (emptyBody) return;
    auto worker = activeWorkers.find(who);
    if (worker == activeWorkers.end()) return;
    relayPushSocket->send(body, zmq::send_flags::none);
    activeWorkers.erase(worker);
    --runningScanners;
    if (initialPendingCount > 0)
      setProgress(1.0f - static_cast<float>(pendingPlugins.size()) / static_cast<float>(initialPendingCount));
    // The result is relayed already: a scanner that cannot take the answer
    // only misses it.
    zmq::message_t frames[3] = {zmq::message_t(who.data(), who.size()), zmq::message_t(),
                                commandFrame(ScanProtocol::kWorkRecorded)};
    sendToScanner(*routerSocket, frames, 3);
  }
}

void ScanServer::execute() {
  if (!routerSocket) return;
  try {
    initialPendingCount = static_cast<int>(pendingPlugins.size());
    launchScanners();
    if (!pendingPlugins.empty()) {
      const double wait = std::min({pollInterval(), launchTimeout(), workTimeout(), kCancelCheckInterval});
      const long waitMs = static_cast<long>(wait * 1000.0);
      for (;;) {
        zmq::pollitem_t item{static_cast<void*>(*routerSocket), 0, ZMQ_POLLIN, 0};
        try {
          zmq::poll(&item, 1, std::chrono::milliseconds(waitMs));
        } catch (const zmq::error_t& e) {
          // A signal that interrupts the wait is no error of the run.
          if (e.num() != EINTR) throw;
          item.revents = 0;
        }
        if (item.revents & ZMQ_POLLIN) {
          handleMessage();
          zmq::message_t rest;
          while (routerSocket->get(zmq::sockopt::rcvmore)) (void)routerSocket->recv(rest, zmq::recv_flags::none);
        }
        expireWorkers();
        if (!launchTimes.empty() && clockNow() > *launchTimes.begin() + launchTimeout()) {
          // Retire that scanner's slot; the plug-ins wait for the others.
          launchTimes.erase(launchTimes.begin());
          --runningScanners;
          if (scannerSlots > 0) --scannerSlots;
        }
        launchScanners();
        if (isCancelled() || (pendingPlugins.empty() && activeWorkers.empty())) break;
      }
    }
  } catch (...) {
    // A messaging or packing error ends the run.
  }
  // A cancel (the program is closing) waits for no scanner.
  reapChildren(true, isCancelled() ? 0.0 : kExitGrace);
}

void ScanServer::receiveResults(const ResultHandler& handler) {
  if (!relayPullSocket) return;
  try {
    for (;;) {
      zmq::message_t message;
      if (!relayPullSocket->recv(message, zmq::recv_flags::dontwait)) return;
      ScanResult result;
      try {
        result = ScanProtocol::ReadScanResult(message.data(), message.size());
      } catch (const ScanProtocol::ReadError&) {
        // A body that does not read is gone with its message; the results
        // behind it are still delivered, even by the last call of a scan.
        continue;
      }
      checked_value<String> text;
      if (!result.text.IsEmpty()) text = result.text;
      handler(result.pluginID, static_cast<PluginInfo::State>(result.state), text);
    }
  } catch (const zmq::error_t&) {
  }
}

}  // namespace Vodove
