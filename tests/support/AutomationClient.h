#pragma once

// The tests' client of the loopback test-automation server: one REQ socket,
// JSON requests carrying the run's secret read from $XDG_RUNTIME_DIR. The
// server answers only inside the responder's poll, so every call pumps the
// given function until the reply is there (bounded in time).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

namespace zmq {
class context_t;
class socket_t;
}  // namespace zmq

namespace test_support {

class AutomationClient {
 public:
  // Reads the secret for the port; secret() is empty when there is none.
  explicit AutomationClient(unsigned port);
  ~AutomationClient();

  const std::string& secret() const { return secret_; }
  void setSecret(const std::string& secret) { secret_ = secret; }

  // Sends {"secret", "method", "params"} and pumps until the reply arrives;
  // a null value when none came within the time limit.
  Json::Value call(const std::string& method, const Json::Value& params, const std::function<void()>& pump,
                   int timeoutMs = 3000);
  // The same request without any secret.
  Json::Value callWithoutSecret(const std::string& method, const std::function<void()>& pump);
  // Sends the bytes as they are, as a request; the reply as call gives it.
  Json::Value sendRaw(const std::string& body, const std::function<void()>& pump, int timeoutMs = 3000);

  static std::string secretPath(unsigned port);
  // True when something accepts a connection on 127.0.0.1:port.
  static bool listening(unsigned port);

 private:
  Json::Value exchange(const Json::Value& request, const std::function<void()>& pump, int timeoutMs);
  void reconnect();

  unsigned port_;
  std::string secret_;
  std::unique_ptr<zmq::context_t> context_;
  std::unique_ptr<zmq::socket_t> socket_;
};

// Held while a test uses the automation ports 54321 to 54325: test programs
// run side by side, and each would otherwise take another's port. An flock
// across processes; nested holders in one process share it.
class AutomationPortsLock {
 public:
  AutomationPortsLock();
  ~AutomationPortsLock();
  AutomationPortsLock(const AutomationPortsLock&) = delete;
  AutomationPortsLock& operator=(const AutomationPortsLock&) = delete;
};

// A running responder on the loopback server for one test: a private
// $XDG_RUNTIME_DIR, the opt-in, a client; everything undone at the end.
class AutomationSession {
 public:
  // With a null name only the opt-in is set: the code under test starts it.
  explicit AutomationSession(const char* applicationName = "PLG:Test");
  ~AutomationSession();
  AutomationSession(const AutomationSession&) = delete;
  AutomationSession& operator=(const AutomationSession&) = delete;

  bool started() const { return started_; }
  // The client of the port the responder listens on now.
  AutomationClient& client();
  // A request with the run's secret, pumping the responder's poll (and the
  // given function) until the reply arrives.
  Json::Value call(const std::string& method, const Json::Value& params = Json::Value(Json::objectValue));
  // The reports since the last call, one line each: "kind/text/value" for
  // events, "dialog title/text/buttons", "window title/name/action",
  // "text text/value".
  std::vector<std::string> takeEvents();
  // The application name the server was started with (takes the reports).
  std::string application();
  std::function<void()> pump;

 private:
  AutomationPortsLock portsLock_;
  std::string runtime_;
  std::string oldRuntime_;
  bool hadRuntime_ = false;
  bool started_ = false;
  std::unique_ptr<AutomationClient> client_;
  unsigned clientPort_ = 0;
};

}  // namespace test_support
