#pragma once

#include <memory>

#include <boost/function.hpp>

namespace Util {

// Spreads work over the process-wide pool of worker threads, or runs it inline
// on the calling thread. An empty function raises boost::bad_function_call
// ("call to empty boost::function") on the calling thread.
class TaskQueue {
 public:
  explicit TaskQueue(bool runInline = false);
  virtual ~TaskQueue();  // does not wait: owners call Wait first
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  bool IsParallel() const { return parallel_; }
  bool IsConcurrent() const { return parallel_; }

  // Calls f(i) for every i in 0..count-1 and returns when all calls have
  // returned: concurrently in no fixed order, or inline in rising order. The
  // first exception a call throws is raised again here once all have ended.
  void ParallelFor(unsigned count, const boost::function<void(unsigned)>& f);
  // Calls f(start, length) for each piece of `chunk` indices (the last one
  // may be shorter); chunk must not be 0.
  void ParallelForChunks(unsigned count, unsigned chunk, const boost::function<void(unsigned, unsigned)>& f);
  // Runs f once on a worker thread, in both modes, and returns at once. An
  // exception thrown by f is dropped.
  void Async(const boost::function<void()>& f);
  // Waits until every function given to Async has returned (inline queues
  // return at once). While waiting the caller helps with queued work.
  void Wait();

  // Lower-case aliases used by some callers.
  void parallelFor(unsigned count, const boost::function<void(unsigned)>& f) { ParallelFor(count, f); }
  void parallelForChunks(unsigned count, unsigned chunk, const boost::function<void(unsigned, unsigned)>& f) {
    ParallelForChunks(count, chunk, f);
  }

  // The number of worker threads of the process-wide pool.
  static unsigned WorkerCount();

 private:
  struct Group;
  bool parallel_;
  std::shared_ptr<Group> group_;
};

}  // namespace Util
