#include "TsBase/Util/TaskQueue.h"

#include "TsBase/Util/ThreadStart.h"

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Util {

namespace {

// The workers run the code of the library that holds the pool (a plug-in):
// a host's unload of it while a job still runs would leave them running in
// unmapped code, and once the unload has begun the library can no longer be
// kept. So a library that makes the pool stays loaded to the process end.
void KeepThisLibraryLoaded() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&KeepThisLibraryLoaded), &info) || !info.dli_fname) return;
  if (void* self = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(self);
}

// The process-wide worker pool: made on first use, stopped at exit. A job
// that is still running then (a loop whose owner never told it to stop,
// when the process ends by exit() from elsewhere) is waited for only up to
// a bound: its worker is left running, with the pool, which is then never
// freed.
class WorkerPool {
 public:
  static WorkerPool& Get() {
    static WorkerPool* pool = new WorkerPool;
    static const Stopper stopper{pool};
    return *pool;
  }

  unsigned Size() const { return unsigned(workers_.size()); }

  void Submit(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

  // Runs one queued job on the calling thread; false when none was queued.
  bool RunOne() {
    std::function<void()> job;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (jobs_.empty()) return false;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
    return true;
  }

 private:
  // How long the end of the process waits for the jobs still running.
  static constexpr std::chrono::seconds kEndWait{2};

  struct Stopper {
    WorkerPool* pool;
    ~Stopper() {
      if (pool->Stop()) delete pool;
    }
  };

  WorkerPool() {
    KeepThisLibraryLoaded();
    const unsigned n = std::max(2u, std::thread::hardware_concurrency());
    ended_.assign(n, false);
    for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this, i] { Work(i); });
  }

  // Whether every worker ended and was joined.
  bool Stop() {
    std::unique_lock<std::mutex> hold(mutex_);
    stopping_ = true;
    jobs_.clear();
    wake_.notify_all();
    const auto allEnded = [this] { return std::find(ended_.begin(), ended_.end(), false) == ended_.end(); };
    gone_.wait_for(hold, kEndWait, allEnded);
    unsigned left = 0;
    for (size_t i = 0; i < workers_.size(); ++i) {
      if (ended_[i]) {
        hold.unlock();
        workers_[i].join();
        hold.lock();
      } else {
        workers_[i].detach();
        ++left;
      }
    }
    if (left > 0)
      std::fprintf(stderr, "%u background job%s still running at the end: not waited for\n", left,
                   left == 1 ? " was" : "s were");
    return left == 0;
  }

  void Work(unsigned index) {
    pthread_setname_np(pthread_self(), "TaskQueue");
    RunThreadStartHook();
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> hold(mutex_);
        wake_.wait(hold, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) {
          ended_[index] = true;
          gone_.notify_all();
          return;
        }
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable gone_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<bool> ended_;
  std::vector<std::thread> workers_;
};

// One ParallelFor: indices are claimed by the caller and by helper jobs; the
// caller waits until every claimed index has been run. Helper jobs that start
// late find nothing left, so a nested ParallelFor cannot deadlock.
struct ParallelRun {
  ParallelRun(unsigned count, const boost::function<void(unsigned)>& f) : count(count), f(f) {}
  void Work() {
    for (;;) {
      const unsigned i = next.fetch_add(1);
      if (i >= count) return;
      try {
        f(i);
      } catch (...) {
        std::lock_guard<std::mutex> hold(mutex);
        if (!error) error = std::current_exception();
      }
      if (done.fetch_add(1) + 1 == count) {
        std::lock_guard<std::mutex> hold(mutex);
        finished.notify_all();
      }
    }
  }
  const unsigned count;
  const boost::function<void(unsigned)> f;
  std::atomic<unsigned> next{0};
  std::atomic<unsigned> done{0};
  std::mutex mutex;
  std::condition_variable finished;
  std::exception_ptr error;
};

}  // namespace

struct TaskQueue::Group {
  std::mutex mutex;
  std::condition_variable idle;
  unsigned pending = 0;
};

TaskQueue::TaskQueue(bool runInline) : parallel_(!runInline), group_(std::make_shared<Group>()) {}

TaskQueue::~TaskQueue() = default;

unsigned TaskQueue::WorkerCount() { return WorkerPool::Get().Size(); }

void TaskQueue::ParallelFor(unsigned count, const boost::function<void(unsigned)>& f) {
  if (count == 0) return;
  if (!f) throw boost::bad_function_call();
  if (!parallel_ || count == 1) {
    for (unsigned i = 0; i < count; ++i) f(i);
    return;
  }
  auto run = std::make_shared<ParallelRun>(count, f);
  WorkerPool& pool = WorkerPool::Get();
  const unsigned helpers = std::min(count - 1, pool.Size());
  for (unsigned h = 0; h < helpers; ++h) pool.Submit([run] { run->Work(); });
  run->Work();
  {
    std::unique_lock<std::mutex> hold(run->mutex);
    run->finished.wait(hold, [&] { return run->done.load() == count; });
  }
  if (run->error) std::rethrow_exception(run->error);
}

void TaskQueue::ParallelForChunks(unsigned count, unsigned chunk,
                                  const boost::function<void(unsigned, unsigned)>& f) {
  if (count == 0 || chunk == 0) return;
  if (!f) throw boost::bad_function_call();
  const unsigned pieces = unsigned((uint64_t(count) + chunk - 1) / chunk);
  ParallelFor(pieces, [&f, count, chunk](unsigned i) {
    const unsigned start = i * chunk;
    f(start, std::min(count - start, chunk));
  });
}

void TaskQueue::Async(const boost::function<void()>& f) {
  if (!f) throw boost::bad_function_call();
  std::shared_ptr<Group> group = group_;
  {
    std::lock_guard<std::mutex> hold(group->mutex);
    ++group->pending;
  }
  WorkerPool::Get().Submit([group, f] {
    try {
      f();
    } catch (...) {
    }
    std::lock_guard<std::mutex> hold(group->mutex);
    if (--group->pending == 0) group->idle.notify_all();
  });
}

void TaskQueue::Wait() {
  if (!parallel_) return;
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(group_->mutex);
      if (group_->pending == 0) return;
    }
    if (WorkerPool::Get().RunOne()) continue;
    std::unique_lock<std::mutex> hold(group_->mutex);
    group_->idle.wait(hold, [&] { return group_->pending == 0; });
    return;
  }
}

}  // namespace Util
