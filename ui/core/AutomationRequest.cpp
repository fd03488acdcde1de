#include "ui/core/AutomationRequest.h"

namespace TestAutomation {

namespace {
WindowEventResponder& responder() {
  static WindowEventResponder r;
  return r;
}
}  // namespace

void setWindowEventResponder(WindowEventResponder r) { responder() = std::move(r); }

bool isResponderActive() { return static_cast<bool>(responder()); }

void reportWindowEvent(const String& text, const String& eventName) {
  if (responder()) responder()(text, eventName);
}

}  // namespace TestAutomation
