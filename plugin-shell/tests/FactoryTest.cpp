// Every deliverable has one factory and one identity record, made by the
// first call whatever thread makes it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ShellTestSupport.h"
#include "plugin-shell/PluginFactoryHolder.h"

using namespace ShellTest;

namespace {

// A factory that takes its time to make, so that threads asking at once
// meet while it is being made.
struct SlowFactory {
  static std::atomic<int> made;
  SlowFactory() {
    ++made;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
};
std::atomic<int> SlowFactory::made{0};

}  // namespace

TEST(FactoryHolder, ThreadsAskingAtOnceGetTheOneFactory) {
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::vector<SlowFactory*> got(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k)
    threads.emplace_back([&, k] {
      ++ready;
      while (ready < kThreads) std::this_thread::yield();
      got[k] = PluginFactoryHolder<SlowFactory>::Get();
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(SlowFactory::made, 1);
  for (SlowFactory* f : got) EXPECT_EQ(f, got[0]);
}

TEST(FactoryHolder, EachDeliverableAnswersOneFactoryAndRecord) {
  for (const Deliverable& d : Deliverables()) {
    PluginFactory* factory = d.factory();
    ASSERT_NE(factory, nullptr) << d.file;
    EXPECT_EQ(factory, d.factory()) << d.file;
    EXPECT_EQ(&factory->GetDefinition(), &d.factory()->GetDefinition()) << d.file;
  }
}
