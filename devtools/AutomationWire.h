#pragma once

// A test-automation request as a host hands it to a plug-in through the
// plug-in's host-property operation (UI slot): plain C data, so that a host
// that links nothing of the plug-in can fill it.

#include <cstdint>

namespace TestAutomation {

// The property code of an automation request.
constexpr uint32_t kHostMessageAutomationRequest = 0x800523D0u;

struct HostAutomationBlock {
  // The request's text, zero-terminated.
  const char* request;
  // Receives the response as "key=value" lines ("Handled=1" first), cut to
  // replySize - 1 bytes and zero-terminated.
  char* reply;
  uint32_t replySize;
  // 1 when a window handled the request.
  uint32_t handled;
};

}  // namespace TestAutomation
