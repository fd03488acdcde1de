#pragma once

// The test-automation request table and widget queries, installed into the
// responder (devtools/automation) when this library loads, and the answer to
// a host's in-process automation message.

#include <cstdint>

#include "devtools/automation/TestAutomation.h"

namespace TestAutomation {

// Installs the request table and the information box into the responder;
// done once at load time (TavroDevtoolsRegistrations).
void installRequestTable();

// The request table's handlers, in registration order.
void appAutomationRequest(RPCRequest* request, void* unused, RPCResponse* response);
void windowAutomationRequest(RPCRequest* request, void* unused, RPCResponse* response);
void pluginAutomationRequest(RPCRequest* request, void* unused, RPCResponse* response);
void executeConsoleCommand(RPCRequest* request, void* unused, RPCResponse* response);
void getMenuBarInfo(RPCRequest* request, void* unused, RPCResponse* response);
void getPluginInfo(RPCRequest* request, void* unused, RPCResponse* response);
void getMetaDataTags(RPCRequest* request, void* unused, RPCResponse* response);

// Answers a host's automation request (kHostMessageAutomationRequest with a
// HostAutomationBlock of that size) through the window; false for any other
// message. The reply lists "Handled" first, then every value of the response
// sorted by key.
bool answerHostMessage(MainWindowTarget& window, uint32_t code, uint32_t size, void* data);

}  // namespace TestAutomation

extern "C" void TavroDevtoolsRegistrations();
