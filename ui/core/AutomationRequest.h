#pragma once

#include <functional>

#include "TsBase/Util/String.h"

// What a window sees of the test-automation bridge: the request's arguments
// and a writer of named results.
namespace TestAutomation {

class RequestArguments {
 public:
  virtual ~RequestArguments() = default;
  virtual bool has(const String& key) const = 0;
  virtual String getString(const String& key) const = 0;
};

class ResultWriter {
 public:
  virtual ~ResultWriter() = default;
  virtual void setInt(const String& key, int value) = 0;
  virtual void setBool(const String& key, bool value) = 0;
  virtual void setFloat(const String& key, float value) = 0;
};

// The responder that receives window events while test automation runs;
// an empty function switches it off.
using WindowEventResponder = std::function<void(const String& text, const String& eventName)>;
void setWindowEventResponder(WindowEventResponder responder);
bool isResponderActive();
// Passes the text and the event name to the responder when one is active.
void reportWindowEvent(const String& text, const String& eventName);

// The recorder of named events of a kind (with a number) while test
// automation runs; an empty function switches it off.
using EventResponder = std::function<void(const String& kind, const String& event, int number)>;
void setEventResponder(EventResponder responder);
// Passes the event to the recorder when one is active.
void notifyEvent(const String& kind, const String& event, int number);

}  // namespace TestAutomation
