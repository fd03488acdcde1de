/*
 * Holds two process-wide responders and forwards window events and named events to them while they
 * are set. Each lives in a function-local static, so it is constructed on first use, whatever the
 * order of static initialisation elsewhere.
 */
#include "ui/core/AutomationRequest.h"

namespace TestAutomation {

namespace {
WindowEventResponder& responder() {
  static WindowEventResponder r;
  return r;
}
EventResponder& eventResponder() {
  static EventResponder r;
  return r;
}
}  // namespace

void setEventResponder(EventResponder r) { eventResponder() = std::move(r); }

void notifyEvent(const String& kind, const String& event, int number) {
  if (eventResponder()) eventResponder()(kind, event, number);
}

void setWindowEventResponder(WindowEventResponder r) { responder() = std::move(r); }

bool isResponderActive() { return static_cast<bool>(responder()); }

void reportWindowEvent(const String& text, const String& eventName) {
  if (responder()) responder()(text, eventName);
}

}  // namespace TestAutomation
