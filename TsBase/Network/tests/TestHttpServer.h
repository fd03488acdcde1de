#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NetworkTest {

// A small HTTP/1.1 server on 127.0.0.1 for tests: one thread accepts, each
// connection is served by a thread of its own (one request per
// connection), and every request is recorded before it is answered.
class TestHttpServer {
 public:
  struct Request {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
  };
  struct Reply {
    int status = 200;
    std::string body;
    std::string location;    // a Location header when not empty
    bool hang = false;       // never answer (until the server stops)
    bool dropConnection = false;  // close without answering
    bool withoutLength = false;   // no Content-Length: the body ends with the connection
  };
  using Handler = std::function<Reply(const Request&)>;

  explicit TestHttpServer(Handler handler = Handler()) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0)
      std::abort();
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }

  ~TestHttpServer() {
    stop_ = true;
    acceptor_.join();
    std::vector<std::thread> workers;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      workers.swap(workers_);
    }
    for (std::thread& t : workers) t.join();
    ::close(listener_);
  }

  int port() const { return port_; }
  std::string hostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& path) const { return "http://" + hostAndPort() + path; }

  std::vector<Request> requests() {
    std::lock_guard<std::mutex> hold(mutex_);
    return requests_;
  }
  // Waits until at least n requests arrived; false after ten seconds.
  bool waitForRequests(size_t n) {
    std::unique_lock<std::mutex> hold(mutex_);
    return arrived_.wait_for(hold, std::chrono::seconds(10), [&] { return requests_.size() >= n; });
  }

 private:
  void acceptLoop() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      std::lock_guard<std::mutex> hold(mutex_);
      workers_.emplace_back([this, client] { serve(client); });
    }
  }

  // Reads more bytes into buffer; false on end, error or stop.
  bool readMore(int client, std::string& buffer) {
    while (!stop_) {
      pollfd p{client, POLLIN, 0};
      int ready = ::poll(&p, 1, 10);
      if (ready < 0) return false;
      if (ready == 0) continue;
      char chunk[4096];
      ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<size_t>(n));
      return true;
    }
    return false;
  }

  void serve(int client) {
    std::string buffer;
    size_t headerEnd;
    while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (!readMore(client, buffer)) {
        ::close(client);
        return;
      }
    }
    Request request;
    std::string head = buffer.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    size_t space1 = first.find(' '), space2 = first.rfind(' ');
    request.method = first.substr(0, space1);
    request.target = first.substr(space1 + 1, space2 - space1 - 1);
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
      size_t end = head.find("\r\n", pos);
      if (end == std::string::npos) end = head.size();
      std::string line = head.substr(pos, end - pos);
      size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t v = line.find_first_not_of(' ', colon + 1);
        request.headers[name] = v == std::string::npos ? std::string() : line.substr(v);
      }
      pos = end + 2;
    }
    size_t contentLength = 0;
    auto found = request.headers.find("content-length");
    if (found != request.headers.end()) contentLength = std::strtoul(found->second.c_str(), nullptr, 10);
    std::string body = buffer.substr(headerEnd + 4);
    while (body.size() < contentLength && readMore(client, body)) {
    }
    request.body = body.substr(0, contentLength);

    {
      std::lock_guard<std::mutex> hold(mutex_);
      requests_.push_back(request);
    }
    arrived_.notify_all();
    Reply reply = handler_ ? handler_(request) : Reply();

    if (reply.hang) {
      std::string ignored;
      while (readMore(client, ignored)) {
      }
    } else if (!reply.dropConnection) {
      std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\n";
      if (!reply.withoutLength) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
      if (!reply.location.empty()) out += "Location: " + reply.location + "\r\n";
      out += "Connection: close\r\n\r\n";
      out += reply.body;
      size_t sent = 0;
      while (sent < out.size()) {
        ssize_t n = ::send(client, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
    }
    ::close(client);
  }

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::thread> workers_;
  std::vector<Request> requests_;
};

}  // namespace NetworkTest
