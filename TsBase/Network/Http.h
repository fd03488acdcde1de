#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Thread.h"
#include "TsBase/Util/Trackable.h"

namespace Network {

namespace Exception {

class ConnectionError : public ::Exception::Base {
 public:
  ConnectionError(const String& message, const String& file, int line) : ::Exception::Base(message, file, line) {}
};

class UserCancel : public ::Exception::Base {
 public:
  UserCancel(const String& message, const String& file, int line) : ::Exception::Base(message, file, line) {}
};

}  // namespace Exception

class HttpHelper;

// An HTTP client that runs one request at a time on a helper thread. Only
// http and https URLs are accepted, redirects of a GET are followed, and
// every transfer ends by itself at the latest after its time-out (requests
// started without one get kDefaultTransferLimitMs). Asynchronous use:
// StartGet or StartPost, IsFinished until true, then GetErrorText and
// GetResponse; Cancel gives up. A reply whose final status is not 200
// keeps its body as data and records the status text as the error.
class Http : public Trackable {
 public:
  static const int kDefaultTransferLimitMs = 100000;
  // Received bodies larger than this fail the request (error text "HTTP
  // response body larger than %1 bytes.", no data kept).
  static constexpr size_t kDefaultMaxBodyBytes = 16u * 1024u * 1024u;

  Http();
  virtual ~Http();
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  // Posts a form-encoded body; the body text is sent without a copy.
  // Throws Exception::ConnectionError "Request already pending." while the
  // previous request still runs. A negative timeout means none.
  virtual void StartPost(const String& url, const String& body, int timeoutMs);
  // True once the request finished, or (with a non-negative time-out) once
  // the time-out passed: the request is then cancelled and, unless an error
  // was recorded before, the error text is "HTTP Timeout".
  virtual bool IsFinished();

  // Throws "Request already pending." as StartPost, and "HTTP request
  // creation failed." (malformed URL or one that is neither http nor https),
  // "HTTP stream creation failed." or "HTTP stream option failed." when
  // setting the request up fails; no request is left running then.
  void StartGet(const String& url, int timeoutMs);
  // Synchronous GET: the body text, or Exception::ConnectionError with the
  // error text or "Operation timed out while trying to connect to the web
  // server." after timeoutMs, or Exception::UserCancel when another thread
  // cancelled.
  String Get(const String& url, unsigned timeoutMs);

  // The body limit of later requests; 0 restores the default.
  void SetMaxBodyBytes(size_t bytes) { maxBodyBytes_.store(bytes ? bytes : kDefaultMaxBodyBytes); }
  size_t GetMaxBodyBytes() const { return maxBodyBytes_.load(); }

  String GetErrorText();
  std::shared_ptr<std::vector<uint8_t>> GetData();
  // The received body as text, up to its first zero byte.
  String GetResponse();
  // Stops the current request: waits up to 5000 ms for the helper thread
  // to notice, then for as long as it takes.
  void Cancel();

 private:
  friend class HttpHelper;
  friend struct HttpAccess;
  struct Transfer;

  void Start(const String& url, const String* body, int timeoutMs, long transferLimitMs);
  bool HelperRunning();
  void CloseStream();

  std::atomic<bool> cancelRequested_{false};
  std::atomic<bool> finished_{false};
  std::atomic<size_t> maxBodyBytes_{kDefaultMaxBodyBytes};
  // Set by the body writer when the request's body passed the limit.
  std::atomic<bool> bodyTooLarge_{false};
  // Set by the body writer when the body could not get its memory.
  std::atomic<bool> bodyOutOfMemory_{false};
  String response_;
  String errorText_;
  int timeoutMs_ = -1;
  uint32_t startMs_ = 0;
  std::shared_ptr<std::vector<uint8_t>> data_;
  std::unique_ptr<HttpHelper> helper_;
  Atomic::CriticalSection lock_;
  // The prepared transfer of the current GET; a POST prepares its own on
  // the helper thread.
  Transfer* readStream_ = nullptr;
};

// The thread of one request of an Http: named "HTTP Helper Thread", usual
// scheduling. Lives until the next request replaces it or its Http ends.
class HttpHelper : public Util::Thread, public Trackable {
 public:
  // A GET on a prepared transfer.
  HttpHelper(Http& owner, Http::Transfer* stream);
  // A POST of body to url.
  HttpHelper(Http& owner, const String& url, const std::shared_ptr<const String>& body, long transferLimitMs);
  ~HttpHelper() override;

 protected:
  void OnRunFinished() override {}
  void Run() override;

 private:
  void runRequest();
  void postRequest();
  void runTransfer(Http::Transfer& transfer, bool isPost);
  // Ends the request with the error, as a failed transfer does.
  void finishWithError(const String& error);

  Http& owner_;
  Http::Transfer* stream_ = nullptr;
  String url_;
  std::shared_ptr<const String> body_;
  bool post_ = false;
  long transferLimitMs_ = Http::kDefaultTransferLimitMs;
};

// Percent-encoding byte by byte: ASCII letters and digits stay, each white
// space byte becomes spaceReplacement, every other byte "%XX" (upper case).
String UrlEncode(const String& text, const String& spaceReplacement);
// "x://h/p?q": scheme "x", host "h", path "/p?q". Without "://" the scheme
// is empty and the host runs from the start to the first '/'.
String GetUrlScheme(const String& url);
String GetUrlHost(const String& url);
String GetUrlPath(const String& url);

}  // namespace Network
