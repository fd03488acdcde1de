// The test-automation responder: what poll costs on every canvas idle while
// nothing is asked (not running, and running with an idle server), and one
// request's round trip from the loopback client through poll and back.
#include <benchmark/benchmark.h>

#include "devtools/automation/TestAutomation.h"
#include "tests/support/AutomationClient.h"

namespace {

void answer(TestAutomation::RPCRequest* request, void*, TestAutomation::RPCResponse* response) {
  response->setString(request->getString("say"), "said");
}

void BM_PollNotRunning(benchmark::State& state) {
  for (auto _ : state) TestAutomation::poll();
}
BENCHMARK(BM_PollNotRunning);

void BM_PollIdleServer(benchmark::State& state) {
  TestAutomation::setRequestTable({{"echo", &answer}});
  test_support::AutomationSession session("PLG:Bench");
  if (!session.started()) {
    state.SkipWithError("the responder did not start");
    return;
  }
  for (auto _ : state) TestAutomation::poll();
}
BENCHMARK(BM_PollIdleServer);

void BM_RequestRoundTrip(benchmark::State& state) {
  TestAutomation::setRequestTable({{"echo", &answer}});
  test_support::AutomationSession session("PLG:Bench");
  if (!session.started()) {
    state.SkipWithError("the responder did not start");
    return;
  }
  Json::Value params(Json::objectValue);
  params["say"] = "hello";
  for (auto _ : state) {
    const Json::Value reply = session.call("echo", params);
    if (reply["result"]["said"].asString() != "hello") {
      state.SkipWithError("no answer");
      break;
    }
  }
}
BENCHMARK(BM_RequestRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
