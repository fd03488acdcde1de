// The loopback test-automation server: a REP socket on 127.0.0.1 taking JSON
// requests {"secret", "method", "params"} and answering {"ok", "result",
// "error"}. Requests run only inside poll(), and only when they carry the
// run's secret, which start() writes to a 0600 file in $XDG_RUNTIME_DIR.
// The reports are queued and handed out by the method "takeEvents".

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include <json/json.h>
#include <zmq.hpp>

#include "devtools/automation/RPCServer.h"

namespace {

using namespace TestAutomation;

constexpr size_t kMaxQueuedEvents = 4096;
// A busy client cannot hold the caller of poll() for more than this many requests; the rest wait
// in the socket for the next call.
constexpr int kMaxRequestsPerPoll = 32;
// A request is an object of a few plain values: larger or deeper ones are
// refused before anything is read from them (the socket drops larger ones).
constexpr int64_t kMaxRequestBytes = 1 << 20;
constexpr int kMaxRequestDepth = 16;

// Differences are gathered with OR, so a later match cannot undo an earlier mismatch. For "ab" and
// "abc" the loop runs three times and compares 0 with 'c' in the last round.
bool sameSecret(const std::string& a, const std::string& b) {
  // Every byte of the longer text is looked at, whatever matches.
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  // The length has to count on its own: a missing byte is read as 0 below, so a text and the same
  // text with a zero byte appended would otherwise compare equal.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (size_t k = 0; k < n; ++k) {
    const unsigned char x = k < a.size() ? static_cast<unsigned char>(a[k]) : 0;
    const unsigned char y = k < b.size() ? static_cast<unsigned char>(b[k]) : 0;
    diff |= static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}

// Turns 32 random bytes into 64 hex digits. On failure out is left as it was, because it is
// cleared only once all the bytes are there.
bool randomSecret(std::string& out) {
  unsigned char bytes[32];
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t got = 0;
  // One read may deliver fewer bytes than asked for, so reading goes on from got until the array
  // is full. An error or end of file leaves the loop early and is caught by the count check below.
  while (got < sizeof bytes) {
    const ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  if (got != sizeof bytes) return false;
  static const char digits[] = "0123456789abcdef";
  out.clear();
  for (unsigned char b : bytes) {
    // The high half comes first: the byte 0xAF becomes "af".
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return true;
}

// Gives a handler typed access to the params of a request. It holds only a reference, so the
// Json::Value must outlive it, and that value must be an object, as answer() ensures.
class JsonRequest final : public RPCRequest {
 public:
  explicit JsonRequest(const Json::Value& params) : params_(params) {}
  // A missing key reads as null and gives false, and so does a string such as "true"; the number
  // 0.5 gives true.
  bool getBool(const char* key) override {
    const Json::Value& v = params_[key];
    // Any number counts by its value; asInt64 would throw past the int64 range.
    return v.isBool() ? v.asBool() : (v.isNumeric() ? v.asDouble() != 0.0 : false);
  }
  const char* getString(const char* key) override {
    const Json::Value& v = params_[key];
    // The map keeps the text so that the returned pointer outlives this call. Map entries do not
    // move, so asking for other keys leaves the pointer valid; asking for the same key again
    // rewrites its entry.
    std::string& text = texts_[key];
    text = v.isString() ? v.asString() : std::string();
    return text.c_str();
  }

 private:
  const Json::Value& params_;
  std::map<std::string, std::string> texts_;
};

// Collects what a handler sets and turns it into the reply. Values and error are kept apart, so a
// reply with an error still carries the results that were set.
class JsonResponse final : public RPCResponse {
 public:
  void setBool(bool value, const char* key) override { put(key, Json::Value(value)); }
  void setInt(int value, const char* key) override { put(key, Json::Value(value)); }
  void setUInt(unsigned value, const char* key) override { put(key, Json::Value(value)); }
  void setFloat(const char* key, float value) override { put(key, Json::Value(double(value))); }
  void setString(const char* value, const char* key) override { put(key, Json::Value(value ? value : "")); }
  void setError(const char* message) override {
    // The first error is the one reported; later messages are dropped.
    if (!error_) errorText_ = message ? message : "";
    error_ = true;
  }
  bool hasError() override { return error_; }

  Json::Value reply() const {
    Json::Value out(Json::objectValue);
    out["ok"] = !error_;
    out["result"] = result_;
    if (error_) out["error"] = errorText_;
    return out;
  }

 private:
  // A repeated key becomes a list of its values in order.
  void put(const char* key, Json::Value value) {
    const std::string k = key ? key : "";
    if (!result_.isMember(k)) {
      result_[k] = std::move(value);
      return;
    }
    Json::Value& slot = result_[k];
    // Setting 1, 2 and 3 under one key gives 1, then [1,2], then [1,2,3]. The flag records that
    // the first value is already wrapped, so the third is appended without wrapping the list
    // again.
    if (!repeated_.count(k)) {
      Json::Value list(Json::arrayValue);
      list.append(slot);
      slot = list;
      repeated_[k] = true;
    }
    slot.append(std::move(value));
  }
  Json::Value result_{Json::objectValue};
  std::map<std::string, bool> repeated_;
  std::string errorText_;
  bool error_ = false;
};

// Nothing here is locked, so poll(), the report methods, registerMethod(), start() and stop() must
// not overlap on different threads. Handlers run on the thread that calls poll().
class Server final : public RPCServer {
 public:
  void reserved0() override {}
  // The object deletes itself, so it must come from new, as in RPCServer_Create(), and must not be
  // touched afterwards.
  void destroy() override {
    stop();
    delete this;
  }
  // Returns 0 or an errno code. A running server is stopped first, so a failed restart leaves none
  // running. socket_ is set last: poll() finds nothing to serve until the secret file is complete.
  int start(const char* applicationName, unsigned port) override {
    try {
      stop();
      const char* folder = std::getenv("XDG_RUNTIME_DIR");
      if (!folder || !*folder) return EACCES;
      struct stat st;
      if (::stat(folder, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return EACCES;
      std::unique_ptr<zmq::socket_t> socket(new zmq::socket_t(context_, zmq::socket_type::rep));
      // Options come before bind() because they apply to the binds that follow. A linger of 0 lets
      // the socket close without waiting for undelivered replies.
      socket->set(zmq::sockopt::linger, 0);
      socket->set(zmq::sockopt::maxmsgsize, kMaxRequestBytes);
      socket->bind("tcp://127.0.0.1:" + std::to_string(port));
      if (!randomSecret(secret_)) return EIO;
      const std::string path = std::string(folder) + "/tavro-test-automation-" + std::to_string(port) + ".secret";
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0) return errno ? errno : EIO;
      // The mode given to open() counts only for a file it creates, so fchmod() also narrows one
      // that already existed. A partial write is a failure, since a client reading a cut secret
      // would be refused.
      const bool written = ::fchmod(fd, 0600) == 0 &&
                           ::write(fd, secret_.data(), secret_.size()) == ssize_t(secret_.size());
      ::close(fd);
      if (!written) {
        ::unlink(path.c_str());
        return EIO;
      }
      secretPath_ = path;
      application_ = applicationName ? applicationName : "";
      socket_ = std::move(socket);
      return 0;
    } catch (const zmq::error_t& e) {
      return e.num() ? e.num() : EADDRINUSE;
    } catch (...) {
      return EIO;
    }
  }
  // Can be called repeatedly: an empty path skips the unlink. Handlers, queued events and the
  // dropped count are kept and survive a restart.
  void stop() override {
    socket_.reset();
    if (!secretPath_.empty()) ::unlink(secretPath_.c_str());
    secretPath_.clear();
    secret_.clear();
  }
  void poll() override {
    try {
      for (int k = 0; socket_ && k < kMaxRequestsPerPoll; ++k) {
        zmq::message_t message;
        // The result tells whether a message came, not how long it was, so an empty message is
        // still answered, as malformed.
        if (!socket_->recv(message, zmq::recv_flags::dontwait)) break;
        // A REP socket takes its next request only once this one is
        // answered: every request gets a reply, whatever it holds.
        const Json::Value reply = safeAnswer(message);
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "";
        socket_->send(zmq::buffer(Json::writeString(writer, reply)), zmq::send_flags::dontwait);
      }
    } catch (...) {
      // A broken exchange ends this poll; the next one starts afresh.
    }
  }
  void reserved1() override {}
  void registerMethod(const char* name, RPCHandler handler) override {
    try {
      if (name && handler) methods_[name] = handler;
    } catch (...) {
    }
  }
  void reserved2() override {}
  void reportDialog(const char* title, const char* text, const char* buttons) override {
    Json::Value e(Json::objectValue);
    e["report"] = "dialog";
    e["title"] = title ? title : "";
    e["text"] = text ? text : "";
    e["buttons"] = buttons ? buttons : "";
    queue(std::move(e));
  }
  void reportEvent(const char* kind, const char* text, unsigned value) override {
    Json::Value e(Json::objectValue);
    e["report"] = "event";
    e["kind"] = kind ? kind : "";
    e["text"] = text ? text : "";
    e["value"] = value;
    queue(std::move(e));
  }
  void reportText(const char* text, unsigned value) override {
    Json::Value e(Json::objectValue);
    e["report"] = "text";
    e["text"] = text ? text : "";
    e["value"] = value;
    queue(std::move(e));
  }
  void reportWindow(const char* first, const char* second, const char* third) override {
    Json::Value e(Json::objectValue);
    e["report"] = "window";
    e["title"] = first ? first : "";
    e["name"] = second ? second : "";
    e["action"] = third ? third : "";
    queue(std::move(e));
  }

 private:
  void queue(Json::Value event) {
    try {
      // When full, the oldest event makes room: the 4097th pushes out the first and dropped_
      // becomes 1.
      if (events_.size() >= kMaxQueuedEvents) {
        events_.pop_front();
        ++dropped_;
      }
      events_.push_back(std::move(event));
    } catch (...) {
    }
  }

  Json::Value safeAnswer(const zmq::message_t& message) {
    try {
      return answer(message);
    } catch (...) {
      Json::Value out(Json::objectValue);
      out["ok"] = false;
      out["result"] = Json::Value(Json::objectValue);
      out["error"] = "The request failed";
      return out;
    }
  }

  // False for a text that is no JSON, or nested deeper than the limit.
  static bool parse(const char* begin, const char* end, Json::Value& out) {
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = kMaxRequestDepth;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
      return reader->parse(begin, end, &out, &errors);
    } catch (const std::exception&) {
      // The reader throws past its depth limit.
      return false;
    }
  }

  Json::Value answer(const zmq::message_t& message) {
    JsonResponse response;
    if (message.size() > size_t(kMaxRequestBytes)) {
      response.setError("Malformed request");
      return response.reply();
    }
    const char* body = static_cast<const char*>(message.data());
    Json::Value request;
    if (!parse(body, body + message.size(), request) || !request.isObject()) {
      response.setError("Malformed request");
      return response.reply();
    }
    const Json::Value& secret = request["secret"];
    // Checked before the method is read, so without the secret neither events nor handlers are
    // reached. An empty secret_, as after stop(), needs its own test because two empty texts
    // compare equal.
    if (secret_.empty() || !secret.isString() || !sameSecret(secret.asString(), secret_)) {
      response.setError("Refused: no valid secret");
      return response.reply();
    }
    const std::string method = request["method"].isString() ? request["method"].asString() : std::string();
    // Built in and matched before methods_, so a handler registered under this name is not
    // reached. Taking the events empties the queue, while the dropped count stays a running total.
    if (method == "takeEvents") {
      Json::Value out(Json::objectValue);
      out["ok"] = true;
      Json::Value list(Json::arrayValue);
      for (Json::Value& e : events_) list.append(std::move(e));
      events_.clear();
      out["result"]["events"] = list;
      out["result"]["dropped"] = dropped_;
      out["result"]["application"] = application_;
      return out;
    }
    auto it = methods_.find(method);
    if (it == methods_.end()) {
      response.setError("Unknown method");
      return response.reply();
    }
    // Missing or non-object params become an empty object. This local copy must live until the
    // handler returns, as arguments refers to it.
    const Json::Value params = request["params"].isObject() ? request["params"] : Json::Value(Json::objectValue);
    JsonRequest arguments(params);
    try {
      it->second(&arguments, nullptr, &response);
    } catch (...) {
      // If the handler had set an error before throwing, that earlier message is the one kept.
      response.setError("The handler failed");
    }
    return response.reply();
  }

  // Declared before socket_ so that it is destroyed after it: closing a context waits for its
  // sockets to be closed.
  zmq::context_t context_{1};
  std::unique_ptr<zmq::socket_t> socket_;
  std::map<std::string, RPCHandler> methods_;
  std::deque<Json::Value> events_;
  unsigned dropped_ = 0;
  std::string secret_;
  std::string secretPath_;
  std::string application_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int RPCServer_Version() { return kRequiredServerVersion; }

extern "C" __attribute__((visibility("default"))) TestAutomation::RPCServer* RPCServer_Create() {
  try {
    // Exceptions must not leave a C entry point, so a failure gives null. The caller ends the
    // object with destroy().
    return new Server;
  } catch (...) {
    return nullptr;
  }
}
