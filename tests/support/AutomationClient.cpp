#include "tests/support/AutomationClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/file.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include <zmq.hpp>

#include "devtools/automation/TestAutomation.h"

namespace test_support {

AutomationClient::AutomationClient(unsigned port) : port_(port), context_(new zmq::context_t(1)) {
  std::ifstream in(secretPath(port));
  secret_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  reconnect();
}

AutomationClient::~AutomationClient() {
  socket_.reset();
  context_.reset();
}

void AutomationClient::reconnect() {
  socket_.reset(new zmq::socket_t(*context_, zmq::socket_type::req));
  socket_->set(zmq::sockopt::linger, 0);
  socket_->connect("tcp://127.0.0.1:" + std::to_string(port_));
}

std::string AutomationClient::secretPath(unsigned port) {
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  return std::string(folder ? folder : "") + "/tavro-test-automation-" + std::to_string(port) + ".secret";
}

bool AutomationClient::listening(unsigned port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

Json::Value AutomationClient::call(const std::string& method, const Json::Value& params,
                                   const std::function<void()>& pump, int timeoutMs) {
  Json::Value request(Json::objectValue);
  request["secret"] = secret_;
  request["method"] = method;
  request["params"] = params;
  return exchange(request, pump, timeoutMs);
}

Json::Value AutomationClient::callWithoutSecret(const std::string& method, const std::function<void()>& pump) {
  Json::Value request(Json::objectValue);
  request["method"] = method;
  return exchange(request, pump, 3000);
}

Json::Value AutomationClient::exchange(const Json::Value& request, const std::function<void()>& pump,
                                       int timeoutMs) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return sendRaw(Json::writeString(writer, request), pump, timeoutMs);
}

Json::Value AutomationClient::sendRaw(const std::string& body, const std::function<void()>& pump, int timeoutMs) {
  socket_->send(zmq::buffer(body), zmq::send_flags::none);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (pump) pump();
    zmq::message_t reply;
    if (socket_->recv(reply, zmq::recv_flags::dontwait)) {
      Json::Value value;
      Json::CharReaderBuilder builder;
      std::string errors;
      std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
      const std::string text = reply.to_string();
      if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return Json::Value();
      return value;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A REQ socket without its reply cannot send again.
  reconnect();
  return Json::Value();
}

namespace {
std::mutex portsLockMutex;
int portsLockCount = 0;
int portsLockFd = -1;
}  // namespace

AutomationPortsLock::AutomationPortsLock() {
  std::lock_guard<std::mutex> guard(portsLockMutex);
  if (portsLockCount++ > 0) return;
  portsLockFd = ::open("/tmp/tavro-test-automation-ports.lock", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (portsLockFd >= 0) {
    while (::flock(portsLockFd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

AutomationPortsLock::~AutomationPortsLock() {
  std::lock_guard<std::mutex> guard(portsLockMutex);
  if (--portsLockCount > 0) return;
  if (portsLockFd >= 0) ::close(portsLockFd);
  portsLockFd = -1;
}

AutomationSession::AutomationSession(const char* applicationName) {
  char folder[] = "/tmp/tavro-automation-XXXXXX";
  if (::mkdtemp(folder)) runtime_ = folder;
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  hadRuntime_ = old != nullptr;
  if (old) oldRuntime_ = old;
  ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  ::setenv(TestAutomation::kLibraryVariable, TAVRO_TEST_AUTOMATION_SERVER, 1);
  if (applicationName) started_ = TestAutomation::start(String(applicationName));
}

AutomationClient& AutomationSession::client() {
  const unsigned port = TestAutomation::getServerPort();
  if (!client_ || clientPort_ != port) {
    client_.reset(new AutomationClient(port));
    clientPort_ = port;
  }
  return *client_;
}

std::string AutomationSession::application() { return call("takeEvents")["result"]["application"].asString(); }

AutomationSession::~AutomationSession() {
  client_.reset();
  TestAutomation::releaseServer();
  ::unsetenv(TestAutomation::kLibraryVariable);
  if (hadRuntime_)
    ::setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
  if (!runtime_.empty()) std::system(("rm -rf '" + runtime_ + "'").c_str());
}

Json::Value AutomationSession::call(const std::string& method, const Json::Value& params) {
  return client().call(method, params, [this] {
    if (pump) pump();
    TestAutomation::poll();
  });
}

std::vector<std::string> AutomationSession::takeEvents() {
  std::vector<std::string> lines;
  const Json::Value reply = call("takeEvents");
  for (const Json::Value& e : reply["result"]["events"]) {
    const std::string r = e["report"].asString();
    if (r == "event")
      lines.push_back(e["kind"].asString() + "/" + e["text"].asString() + "/" + std::to_string(e["value"].asUInt()));
    else if (r == "dialog")
      lines.push_back("dialog " + e["title"].asString() + "/" + e["text"].asString() + "/" + e["buttons"].asString());
    else if (r == "window")
      lines.push_back("window " + e["title"].asString() + "/" + e["name"].asString() + "/" + e["action"].asString());
    else
      lines.push_back("text " + e["text"].asString() + "/" + std::to_string(e["value"].asUInt()));
  }
  return lines;
}

}  // namespace test_support
