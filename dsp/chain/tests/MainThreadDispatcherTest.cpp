#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "dsp/chain/MainThreadDispatcher.h"

using DSP::MainThreadDispatcher;

namespace {

// Runs the main loop until done() holds: waits on the wake descriptor and
// drains.
template <typename F>
void MainLoop(MainThreadDispatcher& d, F done) {
  while (!done()) {
    pollfd p{d.GetWakeDescriptor(), POLLIN, 0};
    if (poll(&p, 1, 50) > 0) d.Drain();
  }
}

TEST(MainThreadDispatcher, CallsRunOnTheMainThreadAndAnswerTheirSenders) {
  MainThreadDispatcher d;
  const std::thread::id main = std::this_thread::get_id();
  std::atomic<int> offMain{0};
  d.SetHandler([&](unsigned kind, unsigned long data) -> unsigned long {
    if (std::this_thread::get_id() != main) ++offMain;
    if (kind == 9) throw std::runtime_error("refused");
    return data * 10 + kind;
  });
  EXPECT_EQ(71u, d.Send(1, 7));  // from the main thread: at once

  std::vector<unsigned long> results(8, 0);
  std::atomic<int> finished{0};
  bool threw = false;
  std::vector<std::thread> senders;
  for (unsigned i = 0; i < results.size(); ++i)
    senders.emplace_back([&, i]() {
      results[i] = d.Send(2, i);
      ++finished;
    });
  std::thread failing([&]() {
    try {
      d.Send(9, 0);
    } catch (const std::runtime_error&) {
      threw = true;
    }
    ++finished;
  });
  MainLoop(d, [&]() { return finished.load() == 9; });
  for (auto& t : senders) t.join();
  failing.join();
  for (unsigned i = 0; i < results.size(); ++i) EXPECT_EQ(i * 10 + 2, results[i]);
  EXPECT_TRUE(threw);
  EXPECT_EQ(0, offMain.load());
}

TEST(MainThreadDispatcher, NoHandlerOrClosedAnswersZero) {
  MainThreadDispatcher d;
  unsigned long result = 99;
  std::thread([&]() { result = d.Send(1, 1); }).join();
  EXPECT_EQ(0u, result);
  d.SetHandler([](unsigned, unsigned long) -> unsigned long { return 5; });
  std::atomic<bool> done{false};
  std::thread waiting([&]() {
    result = d.Send(1, 1);
    done = true;
  });
  // Close answers a sender that is already waiting.
  for (;;) {
    pollfd p{d.GetWakeDescriptor(), POLLIN, 0};
    if (poll(&p, 1, 50) > 0) break;
  }
  d.Close();
  waiting.join();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(0u, result);
  std::thread([&]() { result = d.Send(1, 1); }).join();
  EXPECT_EQ(0u, result);
}

}  // namespace
