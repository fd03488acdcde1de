#pragma once

// The interface between the test-automation responder and the server library
// that it loads at run time. Plain virtual interfaces: the slot order is the
// binary contract with the library, so members are never reordered.

namespace TestAutomation {

class RPCRequest {
 public:
  virtual bool getBool(const char* key) = 0;
  // Never null; the empty text when the key is missing.
  virtual const char* getString(const char* key) = 0;

 protected:
  ~RPCRequest() = default;
};

class RPCResponse {
 public:
  virtual void setBool(bool value, const char* key) = 0;
  virtual void setInt(int value, const char* key) = 0;
  virtual void setUInt(unsigned value, const char* key) = 0;
  virtual void setFloat(const char* key, float value) = 0;
  virtual void setString(const char* value, const char* key) = 0;
  virtual void setError(const char* message) = 0;
  virtual bool hasError() = 0;

 protected:
  ~RPCResponse() = default;
};

// A request handler; the middle argument is unused.
using RPCHandler = void (*)(RPCRequest* request, void* unused, RPCResponse* response);

class RPCServer {
 public:
  virtual void reserved0() = 0;
  virtual void destroy() = 0;
  // 0 on success.
  virtual int start(const char* applicationName, unsigned port) = 0;
  virtual void stop() = 0;
  // Runs the handlers of the requests that have arrived; never blocks.
  virtual void poll() = 0;
  virtual void reserved1() = 0;
  virtual void registerMethod(const char* name, RPCHandler handler) = 0;
  virtual void reserved2() = 0;
  virtual void reportDialog(const char* title, const char* text, const char* buttons) = 0;
  virtual void reportEvent(const char* kind, const char* text, unsigned value) = 0;
  virtual void reportText(const char* text, unsigned value) = 0;
  virtual void reportWindow(const char* first, const char* second, const char* third) = 0;

 protected:
  ~RPCServer() = default;
};

// The library's two entry points.
using RPCServerVersionFunction = int (*)();
using RPCServerCreateFunction = RPCServer* (*)();
constexpr int kRequiredServerVersion = 4;
constexpr unsigned kFirstServerPort = 54321;
constexpr unsigned kServerPortCount = 5;

}  // namespace TestAutomation
