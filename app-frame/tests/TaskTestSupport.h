#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app-frame/Task.h"

namespace TaskTest {

// A task whose work and asynchronous completion the test chooses.
class TestTask : public Tasks::TaskImpl {
 public:
  TestTask(const char* name, float priority = 0.0f, std::function<void(TestTask&)> work = {})
      : Tasks::TaskImpl(name, priority), work(std::move(work)) {}
  bool completesAsynchronously() const override { return async; }

  std::function<void(TestTask&)> work;
  bool async = false;
  std::atomic<int> executions{0};
  int finishedHooks = 0;

 protected:
  void execute() override {
    ++executions;
    if (work) work(*this);
  }
  void onFinished() override { ++finishedHooks; }
};

inline std::shared_ptr<TestTask> makeTask(const char* name, float priority = 0.0f,
                                          std::function<void(TestTask&)> work = {}) {
  return std::make_shared<TestTask>(name, priority, std::move(work));
}

inline const char* stateName(Tasks::State s) {
  static const char* const names[] = {"New",    "Queued",          "QueuedPaused", "Running", "PauseRequested",
                                      "Paused", "ResumeRequested", "Finished",     "None"};
  return names[static_cast<int>(s)];
}

// Records the signals of one block as texts, in emission order.
struct SignalLog : Trackable {
  std::vector<std::string> events;
  void attach(Tasks::TaskSignalBlock& block) {
    block.started.connect(this, [this] { events.push_back("started"); });
    block.cancelled.connect(this, [this] { events.push_back("cancelled"); });
    block.finished.connect(this, [this] { events.push_back("finished"); });
    block.stateChanged.connect(this, [this](Tasks::State o, Tasks::State n) {
      events.push_back(std::string(stateName(o)) + ">" + stateName(n));
    });
    block.progress.connect(this, [this](float p) { events.push_back("progress " + std::to_string(p)); });
    block.failed.connect(this, [this](const String& r) { events.push_back("failed " + r.StdString()); });
  }
};

// The task clock under the test's control, in milliseconds.
struct FakeClock {
  static std::atomic<uint32_t>& ms() {
    static std::atomic<uint32_t> value{0};
    return value;
  }
  static uint32_t read() { return ms().load(); }
  FakeClock() {
    ms() = 0;
    Tasks::TaskImpl::setClockForTesting(&FakeClock::read);
  }
  ~FakeClock() { Tasks::TaskImpl::setClockForTesting(nullptr); }
  void set(uint32_t value) { ms() = value; }
};

// Waits (up to ten seconds) until the condition holds.
inline bool waitFor(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace TaskTest
