/*
 * Runs one HTTP or HTTPS request at a time on a helper thread through libcurl, collects the body
 * in memory, and has small functions to encode and split URLs. Start clears the state of the last
 * request, prepares a GET on the calling thread or leaves a POST to be prepared on the helper, and
 * launches the helper. The helper appends to data_ under lock_, stores the error text and then
 * sets finished_, which callers poll before they read results. In the other direction,
 * cancelRequested_ tells the helper to stop; a cancelled transfer ends without setting finished_,
 * so the waiting side has to deal with that case.
 */
#include "TsBase/Network/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include "TsBase/Util/Clock.h"

namespace Network {

namespace {

// Applied to the first URL and, for GET, to redirects too, so a server cannot send the transfer on
// to another scheme such as file.
const char* const kProtocols = "http,https";

// libcurl's global set-up must not run in several threads at once, and Http objects may be built
// on different threads.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The 32-bit count wraps after about 49.7 days. Only unsigned differences are used, and they
// survive the wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
uint32_t NowMs() { return static_cast<uint32_t>(Util::GetTimeMs()); }

// True when the text parses as an absolute http or https URL.
bool IsWebUrl(const String& url) {
  CURLU* parsed = curl_url();
  if (!parsed) return false;
  bool ok = false;
  if (curl_url_set(parsed, CURLUPART_URL, url.CStr(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme) {
      ok = std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0;
      // libcurl allocated this string for the caller, so it has to go back through curl_free.
      curl_free(scheme);
    }
  }
  curl_url_cleanup(parsed);
  return ok;
}

String StatusText(long status) {
  switch (status) {
    case 201: return "created";
    case 202: return "accepted";
    case 204: return "no content";
    case 206: return "partial content";
    case 301: return "moved permanently";
    case 302: return "found";
    case 303: return "see other";
    case 304: return "not modified";
    case 307: return "temporary redirect";
    case 308: return "permanent redirect";
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 408: return "request timed out";
    case 409: return "conflict";
    case 410: return "no longer exists";
    case 413: return "request too large";
    case 429: return "too many requests";
    case 500: return "internal server error";
    case 501: return "unimplemented";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timed out";
    default: break;
  }
  // Codes without their own text get that of their class, so 418 reads "client error". Anything
  // outside 100 to 499 ends at the last return.
  if (status >= 100 && status < 200) return "informational";
  if (status >= 200 && status < 300) return "success";
  if (status >= 300 && status < 400) return "redirected";
  if (status >= 400 && status < 500) return "client error";
  return "server error";
}

}  // namespace

// One prepared libcurl transfer with the buffers it points into.
struct Http::Transfer {
  CURL* handle = nullptr;
  curl_slist* headers = nullptr;
  // libcurl holds a pointer to this buffer, so a Transfer must stay at one address while its
  // handle is in use.
  char error[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    // The handle goes first because it still refers to the header list.
    if (handle) curl_easy_cleanup(handle);
    if (headers) curl_slist_free_all(headers);
  }
};

namespace {

size_t WriteBody(char* bytes, size_t size, size_t count, void* context) noexcept;
int TransferProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

}  // namespace

// Grants the libcurl callbacks what they need of an Http.
struct HttpAccess {
  static bool Cancelled(Http& http) { return http.cancelRequested_.load(); }
  // False, and nothing kept, when the body would pass the limit.
  static bool Append(Http& http, const char* bytes, size_t n) {
    Atomic::ScopedLock hold(http.lock_);
    // Compares with the room left instead of adding, so the sum cannot overflow. With a limit of
    // 100 and 90 bytes held, 20 more are refused because only 10 fit. This also stops bodies whose
    // length was never announced.
    if (n > http.maxBodyBytes_.load() - std::min(http.data_->size(), http.maxBodyBytes_.load())) {
      http.bodyTooLarge_.store(true);
      return false;
    }
    http.data_->insert(http.data_->end(), bytes, bytes + n);
    return true;
  }
  static size_t Limit(Http& http) { return http.maxBodyBytes_.load(); }
  static void OutOfMemory(Http& http) { http.bodyOutOfMemory_.store(true); }
};

namespace {

// Called by libcurl: nothing may leave it. A body that cannot get its
// memory ends the transfer.
size_t WriteBody(char* bytes, size_t size, size_t count, void* context) noexcept {
  Http& http = *static_cast<Http*>(context);
  if (HttpAccess::Cancelled(http)) return 0;  // ends the transfer
  // The append can throw when memory runs out, and an exception leaving a noexcept function would
  // end the program. The flag lets runTransfer report the real cause rather than a plain write
  // error.
  try {
    if (!HttpAccess::Append(http, bytes, size * count)) return 0;
  } catch (...) {
    HttpAccess::OutOfMemory(http);
    return 0;
  }
  return size * count;
}

int TransferProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A non-zero result makes libcurl abort the transfer, even when no body data is arriving.
  return HttpAccess::Cancelled(*static_cast<Http*>(context)) ? 1 : 0;
}

// Options shared by GET and POST; false when one is refused.
bool SetCommonOptions(CURL* h, Http& owner, const String& url, long limitMs, char* errorBuffer) {
  // Once one option fails, the short-circuit skips the rest. The handle keeps raw pointers to
  // owner and errorBuffer, so both must outlive the transfer.
  bool ok = curl_easy_setopt(h, CURLOPT_URL, url.CStr()) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, kProtocols) == CURLE_OK;
  // Keeps libcurl from using signals for time-outs, which does not work well with transfers on
  // several threads.
  ok = ok && curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 4096L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limitMs) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &owner) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &TransferProgress) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_XFERINFODATA, &owner) == CURLE_OK;
  // Progress reports are off by default; without this the cancel check in TransferProgress would
  // never be called.
  ok = ok && curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
  // A body announced larger than the limit is refused before it is read.
  ok = ok && curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                              static_cast<curl_off_t>(std::min<size_t>(HttpAccess::Limit(owner), INT64_MAX))) ==
                 CURLE_OK;
  return ok;
}

// A time-out in milliseconds as libcurl takes it (0 would mean none).
long TransferLimit(long long ms) {
  if (ms < 1) return 1;
  // Where long has 32 bits, anything above 2147483647 ms is held at that value.
  if (ms > LONG_MAX) return LONG_MAX;
  return static_cast<long>(ms);
}

}  // namespace

Http::Http() : lock_(String("HTTP Query")) { GlobalInit(); }

Http::~Http() {
  // The helper uses this object and readStream_, so it has to be stopped and joined before either
  // goes away.
  Cancel();
  helper_.reset();
  CloseStream();
}

bool Http::HelperRunning() { return helper_ && helper_->IsRunning(); }

// Call this only when no helper is running, since a GET helper works directly on this transfer.
void Http::CloseStream() {
  delete readStream_;
  readStream_ = nullptr;
}

void Http::StartPost(const String& url, const String& body, int timeoutMs) {
  // A negative time-out turns off the check in IsFinished, but libcurl still gets the default
  // limit, so the transfer cannot run for ever.
  Start(url, &body, timeoutMs, timeoutMs < 0 ? kDefaultTransferLimitMs : TransferLimit(timeoutMs));
}

void Http::StartGet(const String& url, int timeoutMs) {
  Start(url, nullptr, timeoutMs, timeoutMs < 0 ? kDefaultTransferLimitMs : TransferLimit(timeoutMs));
}

void Http::Start(const String& url, const String* body, int timeoutMs, long transferLimitMs) {
  // A helper that has set finished is only returning; it is joined below.
  if (!finished_.load() && HelperRunning()) TS_THROW(Exception::ConnectionError, "Request already pending.");
  {
    Atomic::ScopedLock hold(lock_);
    response_ = String();
    errorText_ = String();
    finished_.store(false);
    cancelRequested_.store(false);
    bodyTooLarge_.store(false);
    bodyOutOfMemory_.store(false);
    timeoutMs_ = timeoutMs;
    startMs_ = NowMs();
    // A new vector rather than a cleared one: a caller still holding the pointer from GetData
    // keeps the bytes of the earlier request.
    data_ = std::make_shared<std::vector<uint8_t>>();
  }

  // A GET that cannot be set up leaves no request behind that could time out.
  auto refuse = [this](const char* message) {
    timeoutMs_ = -1;
    TS_THROW(Exception::ConnectionError, message);
  };
  std::unique_ptr<HttpHelper> next;
  if (!body) {
    if (!IsWebUrl(url)) refuse("HTTP request creation failed.");
    // Owned locally until all options are set, so a refusal that throws also frees the handle.
    std::unique_ptr<Transfer> stream(new Transfer);
    stream->handle = curl_easy_init();
    if (!stream->handle) refuse("HTTP stream creation failed.");
    bool ok = SetCommonOptions(stream->handle, *this, url, transferLimitMs, stream->error);
    ok = ok && curl_easy_setopt(stream->handle, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    // Redirects are followed for GET only. A POST answered with 302 ends with the error "found".
    ok = ok && curl_easy_setopt(stream->handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(stream->handle, CURLOPT_MAXREDIRS, 10L) == CURLE_OK;
    ok = ok && curl_easy_setopt(stream->handle, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols) == CURLE_OK;
    if (!ok) refuse("HTTP stream option failed.");
    // The previous helper has ended (checked above), so its stream is free.
    helper_.reset();
    CloseStream();
    // This object owns the transfer from here on; the helper only borrows it.
    readStream_ = stream.release();
    next.reset(new HttpHelper(*this, readStream_));
  } else {
    // The body is copied, so the caller's string may go away while the helper runs. A bad URL does
    // not throw on this path: it shows up later as error text.
    next.reset(new HttpHelper(*this, url, std::make_shared<const String>(*body), transferLimitMs));
  }
  // For a POST this replaces the previous helper, whose destructor joins its thread.
  helper_ = std::move(next);
  if (!helper_->Start()) {
    Atomic::ScopedLock hold(lock_);
    errorText_ = "Could not make connection";
    finished_.store(true);
  }
}

bool Http::IsFinished() {
  if (finished_.load()) return true;
  // The time-out is enforced by polling: nothing happens at the deadline itself, only at the next
  // call after it.
  if (timeoutMs_ < 0 || NowMs() - startMs_ <= static_cast<uint32_t>(timeoutMs_)) return false;
  // Waits for the helper to end, so this call can block for a moment. After it, nothing else
  // writes the results.
  Cancel();
  {
    Atomic::ScopedLock hold(lock_);
    // An error the helper stored just before the cancel is kept, as it says more than a time-out.
    if (errorText_.IsEmpty()) errorText_ = "HTTP Timeout";
  }
  finished_.store(true);
  return true;
}

String Http::Get(const String& url, unsigned timeoutMs) {
  if (!finished_.load() && HelperRunning()) TS_THROW(Exception::ConnectionError, "Request already pending.");
  // The transfer's own limit stays behind the caller's so that the caller's
  // time-out is the one reported.
  Start(url, nullptr, -1, TransferLimit(static_cast<long long>(timeoutMs) + 1000));
  const uint32_t start = NowMs();
  while (!finished_.load()) {
    if (!HelperRunning()) {
      // The helper may have finished between the loop's test and the one above, so the flag is
      // read again before this is taken for a cancel.
      if (finished_.load()) break;
      // Only a cancel ends the helper without finishing the request.
      TS_THROW(Exception::UserCancel, String(""));
    }
    if (NowMs() - start > timeoutMs) {
      cancelRequested_.store(true);
      // Joining before the throw means no callback is still writing to this object when the caller
      // handles the exception.
      helper_->Join();
      TS_THROW(Exception::ConnectionError, "Operation timed out while trying to connect to the web server.");
    }
    Util::Thread::Sleep(1);
  }
  String error = GetErrorText();
  if (!error.IsEmpty()) TS_THROW(Exception::ConnectionError, error);
  return GetResponse();
}

String Http::GetErrorText() {
  Atomic::ScopedLock hold(lock_);
  return errorText_;
}

// Hands out the very vector the helper appends to, not a copy, so read it only once the request
// has finished.
std::shared_ptr<std::vector<uint8_t>> Http::GetData() {
  Atomic::ScopedLock hold(lock_);
  return data_;
}

String Http::GetResponse() {
  Atomic::ScopedLock hold(lock_);
  if (!data_ || data_->empty()) {
    response_ = String("");
  } else {
    const char* text = reinterpret_cast<const char*>(data_->data());
    // The text ends at the first zero byte: the bytes "ab", 0, "cd" give "ab". GetData still has
    // all five.
    const void* zero = std::memchr(text, 0, data_->size());
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : data_->size();
    response_ = String(text, static_cast<unsigned>(length));
  }
  return response_;
}

void Http::Cancel() {
  cancelRequested_.store(true);
  // Waits up to five seconds, then without limit: returning while the helper still runs would let
  // CloseStream free the transfer under it.
  if (helper_ && !helper_->Join(checked_value<unsigned>(5000u))) {
    cancelRequested_.store(true);
    helper_->Join();
  }
  CloseStream();
}

HttpHelper::HttpHelper(Http& owner, Http::Transfer* stream)
    : Util::Thread(String("HTTP Helper Thread"), 3), owner_(owner), stream_(stream) {}

// The limit is passed only for a POST, since a GET's handle already carries it.
HttpHelper::HttpHelper(Http& owner, const String& url, const std::shared_ptr<const String>& body,
                       long transferLimitMs)
    : Util::Thread(String("HTTP Helper Thread"), 3),
      owner_(owner),
      url_(url),
      body_(body),
      post_(true),
      transferLimitMs_(transferLimitMs) {}

// The run uses this object's members: it must end before they go.
HttpHelper::~HttpHelper() { Join(); }

void HttpHelper::Run() {
  // Nothing leaves the thread: a request that fails here ends with its error.
  try {
    runRequest();
  } catch (const std::bad_alloc&) {
    finishWithError(String("Not enough memory for the HTTP request."));
  } catch (...) {
    finishWithError(String("The HTTP request failed."));
  }
}

// Setting finished_ must happen even if storing the text throws; otherwise Get would see a helper
// that ended without finishing and report a cancel.
void HttpHelper::finishWithError(const String& error) {
  try {
    Atomic::ScopedLock hold(owner_.lock_);
    owner_.data_->clear();
    owner_.errorText_ = error;
  } catch (...) {
  }
  owner_.finished_.store(true);
}

void HttpHelper::runRequest() {
  if (!stream_ && !post_) {
    Atomic::ScopedLock hold(owner_.lock_);
    owner_.errorText_ = "Invalid request handle.";
    owner_.finished_.store(true);
    return;
  }
  // Returns without setting finished_, just as a cancel during the transfer does.
  if (owner_.cancelRequested_.load()) return;
  if (post_) {
    postRequest();
    return;
  }
  runTransfer(*stream_, false);
}

void HttpHelper::postRequest() {
  // Lives on this thread's stack until runTransfer returns, so the handle, header list and error
  // buffer outlast the transfer.
  Http::Transfer transfer;
  bool ok = IsWebUrl(url_);
  if (ok) transfer.handle = curl_easy_init();
  ok = ok && transfer.handle;
  ok = ok && SetCommonOptions(transfer.handle, owner_, url_, transferLimitMs_, transfer.error);
  if (ok) {
    transfer.headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    // No "Expect: 100-continue" round trip before the body.
    if (transfer.headers) transfer.headers = curl_slist_append(transfer.headers, "Expect:");
    ok = transfer.headers != nullptr;
  }
  ok = ok && curl_easy_setopt(transfer.handle, CURLOPT_HTTPHEADER, transfer.headers) == CURLE_OK;
  ok = ok && curl_easy_setopt(transfer.handle, CURLOPT_POST, 1L) == CURLE_OK;
  // With the length given, libcurl does not look for a terminating zero, so a body with zero bytes
  // is sent whole. It does not copy the body either, which is why body_ must stay alive until the
  // transfer ends.
  ok = ok && curl_easy_setopt(transfer.handle, CURLOPT_POSTFIELDSIZE_LARGE,
                              static_cast<curl_off_t>(body_->Length())) == CURLE_OK;
  ok = ok && curl_easy_setopt(transfer.handle, CURLOPT_POSTFIELDS, body_->CStr()) == CURLE_OK;
  if (!ok) {
    Atomic::ScopedLock hold(owner_.lock_);
    owner_.errorText_ = "Could not make connection";
    owner_.finished_.store(true);
    return;
  }
  runTransfer(transfer, true);
}

void HttpHelper::runTransfer(Http::Transfer& transfer, bool isPost) {
  // The multi interface lets the loop look at the cancel flag every few
  // milliseconds, whatever the transfer is waiting for.
  CURLcode rc = CURLE_FAILED_INIT;
  // If this or a later step fails, rc keeps its initial failure value and the request ends with an
  // error.
  CURLM* multi = curl_multi_init();
  if (multi && curl_multi_add_handle(multi, transfer.handle) == CURLM_OK) {
    for (;;) {
      if (owner_.cancelRequested_.load()) break;
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) break;
      if (running == 0) {
        int left = 0;
        // The transfer's own result comes only through this queue; curl_multi_perform reports just
        // the state of the multi handle.
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
          if (message->msg == CURLMSG_DONE && message->easy_handle == transfer.handle) rc = message->data.result;
        }
        break;
      }
      // Sleeps until there is socket activity or 20 ms have passed, which bounds how long a cancel
      // goes unnoticed here.
      if (curl_multi_poll(multi, nullptr, 0, 20, nullptr) != CURLM_OK) break;
    }
    // The easy handle has to be detached before the multi handle is cleaned up, and it is still
    // needed for the status below.
    curl_multi_remove_handle(multi, transfer.handle);
  }
  if (multi) curl_multi_cleanup(multi);

  // Drops the partial body and leaves finished_ unset. Get turns this into UserCancel, while
  // IsFinished sets the flag itself after a time-out.
  if (owner_.cancelRequested_.load()) {
    Atomic::ScopedLock hold(owner_.lock_);
    owner_.data_->clear();
    return;
  }
  long status = 0;
  curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
  String error;
  // These two causes are tested before rc, because a body refused in WriteBody reaches this point
  // only as a general write error.
  const bool tooLarge = owner_.bodyTooLarge_.load() || rc == CURLE_FILESIZE_EXCEEDED;
  const bool outOfMemory = owner_.bodyOutOfMemory_.load();
  if (tooLarge) {
    error = String("HTTP response body larger than %1 bytes.").Arg(static_cast<unsigned long long>(HttpAccess::Limit(owner_)));
  } else if (outOfMemory) {
    error = String("Not enough memory for the HTTP response.");
  } else if (rc == CURLE_OPERATION_TIMEDOUT) {
    error = "HTTP Timeout";
  } else if (rc != CURLE_OK) {
    // A POST reports libcurl's own message, a GET just the code: a failed connection, code 7,
    // reads "Internal stream error -1, 7".
    if (isPost)
      error = transfer.error[0] ? String(transfer.error) : String(curl_easy_strerror(rc));
    else
      error = String("Internal stream error %1, %2").Arg(-1).Arg(static_cast<int>(rc));
  } else if (status != 200) {
    // Only 200 counts as success, so even 204 yields the error "no content". The body is kept in
    // this case, so GetResponse can still return a server's error page.
    error = StatusText(status);
  }
  Atomic::ScopedLock hold(owner_.lock_);
  if (tooLarge || outOfMemory) owner_.data_->clear();
  owner_.errorText_ = error;
  // Set last, so that whoever sees the flag finds the error text and body complete.
  owner_.finished_.store(true);
}

// Keeps ASCII letters and digits, replaces each white-space character, and escapes all other
// bytes, including "-" and "_". With "+" as replacement, "a b&c" becomes "a+b%26c".
String UrlEncode(const String& text, const String& spaceReplacement) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  const std::string replacement = spaceReplacement.StdString();
  const unsigned n = text.Length();
  const char* bytes = text.CStr();
  out.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    // Bytes of 0x80 and above would be negative in a signed char and index kHex out of range.
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
      out += replacement;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return String(out);
}

namespace {

// Where the host starts: after the first "://", or at 0.
unsigned HostStart(const String& url) {
  checked_value<unsigned> marker = url.Find("://");
  return marker.valid() ? marker.get() + 3 : 0u;
}

}  // namespace

String GetUrlScheme(const String& url) {
  if (!url.Find("://").valid()) return String("");
  // Sure to be found, since the text contains "://".
  checked_value<unsigned> colon = url.Find(':');
  return url.Left(colon.get());
}

String GetUrlHost(const String& url) {
  const unsigned start = HostStart(url);
  checked_value<unsigned> slash = url.Find('/', start);
  if (!slash.valid()) return url.Mid(start);
  return url.Mid(start, slash.get() - start);
}

String GetUrlPath(const String& url) {
  checked_value<unsigned> slash = url.Find('/', HostStart(url));
  if (!slash.valid()) return String("");
  return url.Mid(slash.get());
}

}  // namespace Network
