#include "TsBase/Util/Thread.h"

#include "TsBase/Util/ThreadStart.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "TsBase/Util/Clock.h"
#include "TsBase/Util/CriticalSection.h"

namespace Util {

namespace {
std::atomic<bool> gFailNextStart{false};
std::atomic<unsigned> gEscapedRuns{0};
// The Thread object whose run the calling thread is executing.
thread_local const Thread* tCurrentRun = nullptr;
// A background thread's weight beside the thread that started it: about a
// tenth of a core they both want. The niceness is added to the one the new
// thread inherits, up to the lowest priority there is, so that a program
// started at a low priority never raises its background threads.
constexpr int kBackgroundNice = 10;
constexpr int kLowestNice = 19;
}  // namespace

void Thread::FailNextStartForTesting() { gFailNextStart.store(true); }

unsigned Thread::GetEscapedRuns() { return gEscapedRuns.load(); }

Thread::Thread(const String& name, int priorityClass)
    : name_(name.CStr()),
      priorityClass_(priorityClass),
      lock_(new Atomic::CriticalSection(String("%1 critical section").Arg(name))) {}

Thread::~Thread() { Join(); }

String Thread::ShortName(const String& name) {
  const char* text = name.CStr();
  unsigned length = name.Length();
  if (length <= 15) return name;
  length = 15;
  // Back off over UTF-8 continuation bytes so no character is cut in half.
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return String(text, length);
}

void* Thread::Entry(void* arg) {
  Thread* self = static_cast<Thread*>(arg);
  if (self->priorityClass_ >= 0 && self->priorityClass_ <= 2) {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 1 + self->priorityClass_;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);  // refused without the privilege
  } else {
    // A fixed-priority thread keeps an arena of its own: a block it takes
    // never waits for the main thread's.
    RunThreadStartHook();
  }
  if (self->priorityClass_ == kBackgroundClass) {
    const id_t tid = id_t(syscall(SYS_gettid));
    errno = 0;
    const int inherited = getpriority(PRIO_PROCESS, tid);
    if (inherited != -1 || errno == 0)  // a lower priority is never refused
      setpriority(PRIO_PROCESS, tid, std::min(inherited + kBackgroundNice, kLowestNice));
  }
  pthread_setname_np(pthread_self(), ShortName(self->name_).CStr());
  tCurrentRun = self;
  self->state_.store(Running);
  try {
    self->Run();
  } catch (const std::exception& e) {
    gEscapedRuns.fetch_add(1);
    std::fprintf(stderr, "thread \"%s\": its run ended by an exception: %s\n", self->name_.CStr(), e.what());
  } catch (...) {
    gEscapedRuns.fetch_add(1);
    std::fprintf(stderr, "thread \"%s\": its run ended by an exception\n", self->name_.CStr());
  }
  try {
    self->OnRunFinished();
  } catch (...) {
    gEscapedRuns.fetch_add(1);
  }
  tCurrentRun = nullptr;
  // Nothing may touch the object after this store: it may be destroyed.
  self->state_.store(Finished);
  return nullptr;
}

void Thread::JoinHandle() {
  if (hasHandle_) pthread_join(handle_, nullptr);
  hasHandle_ = false;
  handle_ = pthread_t();
}

void Thread::ResetIfFinished() {
  if (state_.load() == Finished) {
    JoinHandle();  // returns at once: the run has ended
    state_.store(Idle);
  }
}

bool Thread::Start() {
  Atomic::ScopedLock hold(*lock_);
  ResetIfFinished();
  if (state_.load() != Idle) {
    if (!Join()) return false;
  }
  state_.store(Starting);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
  const int rc = gFailNextStart.exchange(false) ? EAGAIN : pthread_create(&handle_, &attr, &Thread::Entry, this);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    handle_ = pthread_t();
    hasHandle_ = false;
    state_.store(Idle);
    return false;
  }
  hasHandle_ = true;
  return true;
}

bool Thread::Join(const checked_value<unsigned>& timeoutMs) {
  // A run cannot wait for itself; it must not take the lock either, which a
  // joining thread may hold.
  if (tCurrentRun == this) return false;
  Atomic::ScopedLock hold(*lock_);
  ResetIfFinished();
  if (state_.load() == Idle) return true;
  if (!timeoutMs.valid()) {
    JoinHandle();
    state_.store(Idle);
    return true;
  }
  const uint32_t start = uint32_t(GetTimeMs());
  for (;;) {
    ResetIfFinished();
    const int state = state_.load();
    if (state != Starting && state != Running) {
      JoinHandle();
      state_.store(Idle);
      return true;
    }
    if (uint32_t(GetTimeMs()) - start >= timeoutMs.get()) return false;
    usleep(10000);
  }
}

bool Thread::IsRunning() {
  if (tCurrentRun == this) return true;
  Atomic::ScopedLock hold(*lock_);
  ResetIfFinished();
  const int state = state_.load();
  return state == Starting || state == Running;
}

pthread_t Thread::GetCurrentThreadID() { return pthread_self(); }

bool Thread::IsMainThread() { return pid_t(syscall(SYS_gettid)) == getpid(); }

void Thread::Sleep(int milliseconds) {
  if (milliseconds > 0) usleep(useconds_t(milliseconds) * 1000u);
}

void Thread::Yield() { sched_yield(); }

checked_value<int> Thread::GetCurrentPriority(bool /*countDepressed*/) {
  int policy = 0;
  sched_param param{};
  if (pthread_getschedparam(pthread_self(), &policy, &param) != 0) return checked_value<int>();
  if (policy == SCHED_FIFO || policy == SCHED_RR) return param.sched_priority;
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
  if (nice == -1 && errno != 0) return checked_value<int>();
  return nice;
}

}  // namespace Util
