/*
 * Exercises threads, the task queue, clocks and timing helpers with real threads, using gates
 * instead of sleeps where a run must be held at a known point. Results written by a run are read
 * after a join or a wait, which is what makes the plain, non-atomic fields usable. Two queue tests
 * need a whole process to end, so they start this same program again with an environment variable
 * set; the child takes the branch at the top of the test and the parent judges its exit status and
 * output.
 */
#include <dlfcn.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/Clock.h"
#include "TsBase/Util/Stopwatch.h"
#include "TsBase/Util/TaskQueue.h"
#include "TsBase/Util/Thread.h"
#include "TsBase/Util/ThreadStart.h"
#include "TsBase/Util/tests/ScratchFolder.h"
#include "tests/support/ProgramCopy.h"
#include "TsBase/Util/TimeMeasurement.h"

namespace {

// A one-shot gate a run can wait at.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> hold(m_);
    open_ = true;
    cv_.notify_all();
  }
  void WaitOpen() {
    // The predicate is tested under the lock before sleeping, so an Open() that came first is not
    // missed and a spurious wakeup goes back to waiting.
    std::unique_lock<std::mutex> hold(m_);
    cv_.wait(hold, [&] { return open_; });
  }
  void Close() {
    std::lock_guard<std::mutex> hold(m_);
    open_ = false;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Records what a run sees from the inside, then blocks at the gate until the test opens it. A test
// that starts a Worker must open the gate, or the join in the destructor never returns.
class Worker : public Util::Thread {
 public:
  explicit Worker(const String& name) : Util::Thread(name, 3) {}
  // Joined here, in the derived class, because the run uses members that are destroyed before the
  // base destructor begins.
  ~Worker() override { Join(); }
  Gate gate;
  std::atomic<int> runs{0};
  std::atomic<int> finished{0};
  std::string seenName;
  // The three flags start at the opposite of the expected value, so a run that never set them
  // would fail the checks.
  bool selfJoin = true;
  bool selfRunning = false;
  bool wasOwnThread = false;

 protected:
  void Run() override {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    seenName = name;
    selfJoin = Join(0u);
    selfRunning = IsRunning();
    wasOwnThread = !IsMainThread();
    ++runs;
    gate.WaitOpen();
  }
  // Copies the run count instead of adding one, so finished equals runs only if this is called
  // after Run() has counted itself.
  void OnRunFinished() override { finished.store(runs.load()); }
};

}  // namespace

TEST(ThreadTest, RunsOnItsOwnNamedThreadAndCanRunAgain) {
  Worker w(String("Exciter Calculation Thread"));
  EXPECT_TRUE(w.Join(0u));  // idle
  EXPECT_FALSE(w.IsRunning());
  // The gate stays open from here on, so the second Start() below passes through it as well.
  w.gate.Open();
  ASSERT_TRUE(w.Start());
  EXPECT_TRUE(w.Join());
  EXPECT_FALSE(w.IsRunning());
  EXPECT_EQ(w.runs.load(), 1);
  EXPECT_EQ(w.finished.load(), 1);
  // The name is cut to 15 bytes, the longest a Linux thread name can be without its terminating
  // null.
  EXPECT_EQ(w.seenName, "Exciter Calcula");
  EXPECT_FALSE(w.selfJoin);  // a run cannot wait for itself
  EXPECT_TRUE(w.selfRunning);
  EXPECT_TRUE(w.wasOwnThread);

  ASSERT_TRUE(w.Start());
  EXPECT_TRUE(w.Join());
  EXPECT_EQ(w.runs.load(), 2);
}

TEST(ThreadTest, JoinTimesOutWhileRunningAndStartWaitsForThePreviousRun) {
  Worker w(String("DiskThread"));
  // The gate is still closed, so the run cannot end and the checks that follow do not depend on
  // timing.
  ASSERT_TRUE(w.Start());
  EXPECT_TRUE(w.IsRunning());
  EXPECT_FALSE(w.Join(0u));
  EXPECT_TRUE(w.IsRunning());

  std::atomic<bool> restarted{false};
  // Start() is called from a second thread because it blocks until the first run ends; on this
  // thread it would block before the gate could be opened.
  std::thread restarter([&] {
    restarted = w.Start();  // blocks until the first run has ended
  });
  w.gate.Open();
  restarter.join();
  EXPECT_TRUE(restarted.load());
  EXPECT_TRUE(w.Join());
  EXPECT_EQ(w.runs.load(), 2);
}

TEST(ThreadTest, FailedStartIsReportedAndLeavesTheObjectIdle) {
  Worker w(String("HttpHelper"));
  w.gate.Open();
  // Affects a single start: the first Start() below fails without a run, and the next one succeeds
  // on the same object.
  Util::Thread::FailNextStartForTesting();
  EXPECT_FALSE(w.Start());
  EXPECT_FALSE(w.IsRunning());
  EXPECT_TRUE(w.Join());
  EXPECT_EQ(w.runs.load(), 0);
  EXPECT_TRUE(w.Start());
  EXPECT_TRUE(w.Join());
  EXPECT_EQ(w.runs.load(), 1);
}

// A run that throws ends its run, not the program: it is counted, the
// object ends idle and can run again.
TEST(ThreadTest, ARunThatThrowsEndsAsARunAndIsCounted) {
  struct Throwing : Util::Thread {
    Throwing() : Util::Thread(String("Throwing"), 3) {}
    ~Throwing() override { Join(); }
    std::atomic<int> runs{0};
    std::atomic<int> finished{0};

   protected:
    void Run() override {
      // The first run throws a standard exception and the second a plain int, so a handler for
      // std::exception alone would not be enough.
      if (++runs == 1) throw std::bad_alloc();
      throw 7;
    }
    void OnRunFinished() override { ++finished; }
  } t;
  // The counter is static and other tests may have raised it, so the checks compare against this
  // starting value.
  const unsigned before = Util::Thread::GetEscapedRuns();
  ASSERT_TRUE(t.Start());
  EXPECT_TRUE(t.Join());
  EXPECT_FALSE(t.IsRunning());
  EXPECT_EQ(Util::Thread::GetEscapedRuns(), before + 1);
  ASSERT_TRUE(t.Start());
  EXPECT_TRUE(t.Join());
  EXPECT_EQ(t.runs.load(), 2);
  EXPECT_EQ(t.finished.load(), 2);
  EXPECT_EQ(Util::Thread::GetEscapedRuns(), before + 2);
}

TEST(ThreadTest, ShortNamesKeepWholeCharacters) {
  struct Case {
    const char* name;
    const char* expected;
  };
  // The limit is 15 bytes, not characters. After 14 ASCII bytes a two-byte character would be
  // split, so it is dropped whole; after 13 it ends exactly at byte 15 and stays.
  const Case cases[] = {
      {"DiskThread", "DiskThread"},
      {"", ""},
      {"123456789012345", "123456789012345"},
      {"1234567890123456", "123456789012345"},
      {"12345678901234\xC3\xA9xyz", "12345678901234"},  // a two-byte character at bytes 14-15
      {"1234567890123\xC3\xA9xyz", "1234567890123\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(Util::Thread::ShortName(String(c.name)).StdString(), c.expected) << c.name;
}

// A background thread yields to the thread that started it when both want
// a core; the other classes above the fixed-priority ones keep its priority.
TEST(ThreadTest, BackgroundClassRunsAtALowerPriority) {
  class Probe : public Util::Thread {
   public:
    explicit Probe(int priorityClass) : Util::Thread(String("Priority Probe"), priorityClass) {}
    ~Probe() override { Join(); }
    checked_value<int> seen;

   protected:
    void Run() override { seen = GetCurrentPriority(false); }
  };
  // Read on the thread that calls Start(), since the started threads are measured against their
  // starter.
  const checked_value<int> starter = Util::Thread::GetCurrentPriority(false);
  ASSERT_TRUE(starter.valid());
  Probe background(Util::Thread::kBackgroundClass), usual(3);
  ASSERT_TRUE(background.Start());
  ASSERT_TRUE(usual.Start());
  background.Join();
  usual.Join();
  ASSERT_TRUE(background.seen.valid());
  ASSERT_TRUE(usual.seen.valid());
  // These are nice values, where a larger number means a lower priority.
  EXPECT_GT(background.seen.get(), starter.get()) << "a background thread runs at its starter's priority";
  EXPECT_EQ(usual.seen.get(), starter.get());
}

// Started from a thread that already runs at a lower priority (the program
// started under nice), a background thread goes lower still, never higher.
TEST(ThreadTest, BackgroundClassGoesBelowALowStarter) {
  class Probe : public Util::Thread {
   public:
    Probe() : Util::Thread(String("Priority Probe"), Util::Thread::kBackgroundClass) {}
    ~Probe() override { Join(); }
    checked_value<int> seen;

   protected:
    void Run() override { seen = GetCurrentPriority(false); }
  };
  // Both rounds expect 19: 12 + 10 is 22, capped at 19, and 19 is already the lowest priority
  // there is.
  for (const int starterNice : {12, 19}) {
    checked_value<int> starter, seen;
    bool started = false;
    // The nice value is changed on a throwaway thread, because an unprivileged thread may be
    // unable to lower it again and later tests would inherit it.
    std::thread([&] {
      // On Linux a thread id given to PRIO_PROCESS changes that one thread, not the whole process.
      setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), starterNice);
      starter = Util::Thread::GetCurrentPriority(false);
      Probe probe;
      started = probe.Start();
      probe.Join();
      // Copied out after the join, as the probe is destroyed when the lambda ends.
      seen = probe.seen;
    }).join();
    ASSERT_TRUE(starter.valid());
    // If the process already runs at a higher nice value, setpriority may be refused, and the
    // expected sum would then start from the wrong number.
    if (starter.get() != starterNice) GTEST_SKIP() << "this process runs below nice " << starterNice;
    ASSERT_TRUE(started);
    ASSERT_TRUE(seen.valid());
    EXPECT_EQ(seen.get(), std::min(starterNice + 10, 19)) << "started at nice " << starterNice;
  }
}

TEST(ThreadTest, StaticHelpers) {
  EXPECT_TRUE(pthread_equal(Util::Thread::GetCurrentThreadID(), pthread_self()));
  // Starts as true so that the check fails if the thread never stores its answer.
  bool otherIsMain = true;
  std::thread([&] { otherIsMain = Util::Thread::IsMainThread(); }).join();
  EXPECT_FALSE(otherIsMain);
  EXPECT_TRUE(Util::Thread::GetCurrentPriority(false).valid());
  Util::Thread::Yield();
  Util::Thread::Sleep(0);
}

TEST(TaskQueueTest, ChunksCoverTheRangeInBothModes) {
  struct Case {
    unsigned count, chunk;
    std::vector<std::pair<unsigned, unsigned>> pieces;
  };
  // Each piece is a start and a length, not a start and an end: 10 items in chunks of 4 give
  // (0,4), (4,4) and a shortened (8,2).
  const Case cases[] = {
      {10, 4, {{0, 4}, {4, 4}, {8, 2}}},
      {8, 4, {{0, 4}, {4, 4}}},
      {3, 10, {{0, 3}}},
      {0, 4, {}},
      {5, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
  };
  for (bool runInline : {true, false}) {
    Util::TaskQueue queue(runInline);
    EXPECT_EQ(queue.IsParallel(), !runInline);
    for (const Case& c : cases) {
      std::mutex m;
      std::vector<std::pair<unsigned, unsigned>> seen;
      queue.ParallelForChunks(c.count, c.chunk, [&](unsigned start, unsigned length) {
        std::lock_guard<std::mutex> hold(m);
        seen.emplace_back(start, length);
      });
      // Parallel chunks may finish in any order, so they are sorted first. The inline result is
      // left as it came, which checks its order too.
      if (!runInline) std::sort(seen.begin(), seen.end());
      EXPECT_EQ(seen, c.pieces) << "inline " << runInline << " count " << c.count << " chunk " << c.chunk;
    }
  }
}

TEST(TaskQueueTest, ParallelForCallsEveryIndexOnceAndWaitsForAll) {
  Util::TaskQueue queue(false);
  const unsigned n = 2000;
  std::vector<std::atomic<int>> hits(n);
  std::mutex m;
  std::set<std::thread::id> threads;
  queue.ParallelFor(n, [&](unsigned i) {
    hits[i].fetch_add(1);
    std::lock_guard<std::mutex> hold(m);
    threads.insert(std::this_thread::get_id());
  });
  // Reading straight after ParallelFor also checks that the call returned only when the work was
  // done.
  for (unsigned i = 0; i < n; ++i) ASSERT_EQ(hits[i].load(), 1) << i;

  int calls = 0;
  queue.ParallelFor(0, [&](unsigned) { ++calls; });
  EXPECT_EQ(calls, 0);

  // Nested loops on the same pool finish.
  std::atomic<unsigned> inner{0};
  // Each of the 16 outer calls waits for 50 inner ones, 800 in all. If waiting calls merely
  // occupied the workers, a small pool would have none left for the inner loops.
  queue.ParallelFor(16, [&](unsigned) { queue.ParallelFor(50, [&](unsigned) { inner.fetch_add(1); }); });
  EXPECT_EQ(inner.load(), 800u);
}

TEST(TaskQueueTest, InlineQueueRunsInOrderOnTheCallingThread) {
  Util::TaskQueue queue(true);
  std::vector<unsigned> order;
  const auto caller = std::this_thread::get_id();
  bool sameThread = true;
  // The vector and the flag are changed without a lock, which is correct only because an inline
  // queue stays on the calling thread.
  queue.ParallelFor(5, [&](unsigned i) {
    order.push_back(i);
    sameThread = sameThread && std::this_thread::get_id() == caller;
  });
  EXPECT_EQ(order, (std::vector<unsigned>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(sameThread);
}

TEST(TaskQueueTest, ErrorsReachTheCaller) {
  for (bool runInline : {true, false}) {
    Util::TaskQueue queue(runInline);
    try {
      queue.ParallelFor(3, boost::function<void(unsigned)>());
      ADD_FAILURE();
    } catch (const boost::bad_function_call& e) {
      EXPECT_STREQ(e.what(), "call to empty boost::function");
    }
    EXPECT_THROW(queue.ParallelForChunks(3, 2, boost::function<void(unsigned, unsigned)>()),
                 boost::bad_function_call);
    // An empty function is refused at the call itself, while the caller can still catch the error.
    EXPECT_THROW(queue.Async(boost::function<void()>()), boost::bad_function_call);
    // In parallel mode the throw may happen on a worker, and the exception must still come out of
    // ParallelFor on the calling thread.
    EXPECT_THROW(queue.ParallelFor(100,
                                   [](unsigned i) {
                                     if (i == 57) throw std::runtime_error("index 57");
                                   }),
                 std::runtime_error);
  }
}

TEST(TaskQueueTest, WaitCoversEveryAsyncFunction) {
  Util::TaskQueue queue(false);
  std::atomic<int> done{0};
  // The functions hold a reference to the local counter, so Wait() must come before the test
  // returns.
  for (int i = 0; i < 200; ++i) queue.Async([&] { done.fetch_add(1); });
  queue.Wait();
  EXPECT_EQ(done.load(), 200);
  queue.Wait();  // nothing left: returns
}

TEST(TaskQueueTest, InlineQueueStillRunsAsyncOnAWorkerButDoesNotWait) {
  // The job may outlive the queue, so it shares ownership of the gates and the flag through its
  // by-value captures.
  auto gate = std::make_shared<Gate>();
  auto finished = std::make_shared<Gate>();
  auto ranElsewhere = std::make_shared<std::atomic<bool>>(false);
  const auto caller = std::this_thread::get_id();
  {
    // The inner scope destroys the queue while the job is still blocked. The gate opens after
    // that, so a destructor that waited would hang here.
    Util::TaskQueue queue(true);
    queue.Async([=] {
      gate->WaitOpen();
      *ranElsewhere = std::this_thread::get_id() != caller;
      finished->Open();
    });
    queue.Wait();  // returns although the function is blocked
  }
  gate->Open();
  // The job stores its flag before it opens this gate, so the read below sees the final value.
  finished->WaitOpen();
  EXPECT_TRUE(ranElsewhere->load());
}

namespace {

// Runs the test named by `filter` in a process of its own with `flag` set,
// its output (with its errors) in `scratch`, bounded at two minutes.
int RunThisTestAgain(const char* filter, const char* flag, ScratchTest::ScratchFolder& scratch,
                     TestSupport::ProgramRun& run) {
  run.output = scratch("output");
  run.errorToOutput = true;
  run.limit = std::chrono::minutes(2);
  // Drops the parent's GTEST_ variables, since settings such as sharding or an output file would
  // otherwise apply to the child too.
  std::vector<std::string> env = TestSupport::EnvironmentWithout(
      [](const std::string& entry) { return entry.rfind("GTEST_", 0) == 0; });
  env.push_back(std::string(flag) + "=1");
  // This path names the running executable, so the child is the same test binary, narrowed to one
  // test by the filter.
  return TestSupport::RunProgram("/proc/self/exe", {"/proc/self/exe", std::string("--gtest_filter=") + filter}, env,
                                 run);
}

// The variable's presence, not its value, selects the child branch, which also keeps the child
// from starting a child of its own.
const char kNeverEndingJob[] = "TAVRO_TEST_NEVER_ENDING_JOB";

}  // namespace

// A job that never returns (a loop whose owner was never destroyed) does not
// hold the end of the process: exit() from anywhere ends it within a bound,
// and the end says that a job was left running.
TEST(TaskQueueTest, AJobThatNeverReturnsDoesNotHoldTheProcessEnd) {
  if (std::getenv(kNeverEndingJob)) {
    auto started = std::make_shared<Gate>();
    auto never = std::make_shared<Gate>();
    Util::TaskQueue queue(false);
    queue.Async([=] {
      started->Open();
      never->WaitOpen();
    });
    // Makes sure the job is really running, not merely queued, when exit() is called.
    started->WaitOpen();
    std::fflush(stdout);
    // exit() does not unwind the stack, so the local queue is not destroyed here; the process-wide
    // cleanup has to cope with the running job.
    std::exit(0);
  }
  ScratchTest::ScratchFolder s;
  TestSupport::ProgramRun run;
  const int status =
      RunThisTestAgain("TaskQueueTest.AJobThatNeverReturnsDoesNotHoldTheProcessEnd", kNeverEndingJob, s, run);
  // A negative status means that no child result exists, and the reason is then in run.error.
  ASSERT_GE(status, 0) << std::strerror(run.error);
  const std::string output = ScratchTest::ScratchFolder::Slurp(run.output);
  EXPECT_FALSE(run.timedOut) << "the process end waits for the job\n" << output;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << output;
  EXPECT_NE(output.find("1 background job was still running at the end: not waited for"), std::string::npos)
      << output;
}

namespace {

const char kLeftJobRun[] = "TAVRO_TEST_LEFT_JOB_RUN";

}  // namespace

// A library whose job still runs when its host unloads it keeps its code
// mapped: the job goes on, and the process ends normally.
TEST(TaskQueueTest, ALibraryUnloadedWhileItsJobRunsStaysLoaded) {
  // In the child, exit codes 2 and 3 tell a library that did not load from a missing entry point;
  // the parent prints the status if it is not 0.
  if (std::getenv(kLeftJobRun)) {
    void* library = dlopen(TAVRO_LEFT_JOB_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      std::printf("not loaded: %s\n", dlerror());
      std::exit(2);
    }
    using Start = void (*)(std::atomic<int>*, std::atomic<bool>*);
    // The cast must match the signature in the library by hand, as dlsym returns an untyped
    // address.
    auto start = reinterpret_cast<Start>(dlsym(library, "StartLeftJob"));
    if (!start) std::exit(3);
    // Static, because the job keeps using both through pointers while the process goes on to its
    // end.
    static std::atomic<int> ticks{0};
    static std::atomic<bool> stop{false};
    start(&ticks, &stop);
    dlclose(library);
    // Sampled after dlclose, so the difference printed below counts only work done once the host
    // has let the library go.
    const int before = ticks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::printf("ticks after the unload: %d\n", ticks.load() - before);
    // RTLD_NOLOAD loads nothing: it returns a handle only if the library is still in memory.
    std::printf("still loaded: %s\n", dlopen(TAVRO_LEFT_JOB_LIBRARY, RTLD_NOW | RTLD_NOLOAD) ? "yes" : "no");
    stop = true;
    std::fflush(stdout);
    std::exit(0);
  }
  ScratchTest::ScratchFolder s;
  TestSupport::ProgramRun run;
  const int status =
      RunThisTestAgain("TaskQueueTest.ALibraryUnloadedWhileItsJobRunsStaysLoaded", kLeftJobRun, s, run);
  ASSERT_GE(status, 0) << std::strerror(run.error);
  const std::string output = ScratchTest::ScratchFolder::Slurp(run.output);
  EXPECT_FALSE(run.timedOut) << output;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << output;
  EXPECT_NE(output.find("still loaded: yes"), std::string::npos) << output;
  // Only a count of exactly 0 is rejected, since the number of ticks in 300 ms varies with the
  // machine.
  EXPECT_EQ(output.find("ticks after the unload: 0\n"), std::string::npos) << output;
}

TEST(ClockTest, RoundsHalvesAwayFromZero) {
  struct Case {
    double seconds;
    int64_t ms;
  };
  // For example 1.2506 s is 1250.6 ms and gives 1251, while half a millisecond goes to 1 or -1 by
  // its sign.
  const Case cases[] = {
      {1.2504, 1250}, {1.2506, 1251}, {-1.2506, -1251}, {-1.2504, -1250}, {0.0, 0}, {0.0005, 1}, {-0.0005, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Util::SecondsToRoundedMs(c.seconds), c.ms) << c.seconds;
}

TEST(ClockTest, ClocksAreMonotonicAndAgree) {
  uint64_t last = Util::GetTimeMs();
  double lastSeconds = Util::GetTimeSeconds();
  for (int i = 0; i < 1000; ++i) {
    const uint64_t now = Util::GetTimeMs();
    const double seconds = Util::GetTimeSeconds();
    ASSERT_GE(now, last);
    ASSERT_GE(seconds, lastSeconds);
    last = now;
    lastSeconds = seconds;
  }
  // Both clocks must count from the same origin; one second of slack covers the time between the
  // two calls.
  const double diff = double(Util::GetTimeMs()) - Util::GetTimeSeconds() * 1000.0;
  EXPECT_LT(diff < 0 ? -diff : diff, 1000.0);
  EXPECT_GE(Util::GetCPUFrequency(), 0.0);
}

TEST(ClockTest, StopwatchReportsOnlyWhileRunning) {
  Util::Stopwatch idle;
  EXPECT_FALSE(idle.IsRunning());
  EXPECT_EQ(idle.Stop(), 0.0);
  Util::Stopwatch sw(true);
  EXPECT_TRUE(sw.IsRunning());
  EXPECT_GE(sw.Stop(), 0.0);
  // The first Stop() ended the measurement, so a second one reports 0 like a watch that was never
  // started.
  EXPECT_EQ(sw.Stop(), 0.0);
  sw.Start();
  EXPECT_TRUE(sw.IsRunning());
}

TEST(ClockTest, TimeMeasurementLogTruncatesOnceThenAppends) {
  // Only the first measurement of the process truncates; a repeated run of
  // this test starts from a fresh file instead.
  static int run = 0;
  // The run number is part of the path, so a repeated run gets a new file and no stale line, and
  // two lines are expected either way.
  const bool first = run++ == 0;
  const std::string path = testing::TempDir() + "time_measurement_log" + std::to_string(run) + ".txt";
  if (first) {
    std::ofstream old(path);
    old << "stale line\n";
  }
  Util::StartTimeMeasurement();
  // The first call removes the stale line and writes one of its own; the second appends, even
  // without another start. That makes the two lines checked below.
  Util::EndTimeMeasurement(path.c_str());
  Util::EndTimeMeasurement(path.c_str());
  Util::EndTimeMeasurement("/nonexistent-folder/log.txt");  // skipped
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) {
    EXPECT_NE(line.find("  mean = "), std::string::npos) << line;
    EXPECT_NE(line.find("  max = "), std::string::npos) << line;
    EXPECT_NE(line.find("  sum = "), std::string::npos) << line;
  }
  std::remove(path.c_str());
}

namespace {
// Thread-local, so a new thread begins with false and sees true only if the hook ran on that very
// thread.
thread_local bool tStartHookRan = false;
void NoteStartHook() { tStartHookRan = true; }

class HookProbe : public Util::Thread {
 public:
  explicit HookProbe(int priorityClass) : Util::Thread("HookProbe", priorityClass) {}
  ~HookProbe() override { Join(); }
  // The initial -1 tells a run that never happened from one that found the hook missing, which
  // stores 0.
  std::atomic<int> sawHook{-1};

 protected:
  void Run() override { sawHook.store(tStartHookRan ? 1 : 0); }
};
}  // namespace

// The program's thread start (its allocator's arena) runs on each thread of
// its own before the thread's work, but not on a fixed-priority thread,
// which keeps an arena of its own.
TEST(ThreadTest, TheProgramsThreadStartRunsOnItsOwnThreadsButNotAFixedPriorityOne) {
  Util::SetThreadStartHook(&NoteStartHook);
  // Each pair is a priority class and the expected sighting: 3 and the background class see the
  // hook, while 0 and 2 do not.
  for (const auto& [priorityClass, expected] : {std::pair{3, 1}, std::pair{Util::Thread::kBackgroundClass, 1},
                                                std::pair{0, 0}, std::pair{2, 0}}) {
    HookProbe probe(priorityClass);
    ASSERT_TRUE(probe.Start());
    ASSERT_TRUE(probe.Join());
    EXPECT_EQ(probe.sawHook.load(), expected) << "priority class " << priorityClass;
  }
  // Removed again so that threads started by later tests do not run this test's hook.
  Util::SetThreadStartHook(nullptr);
}
