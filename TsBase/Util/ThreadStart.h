#pragma once

namespace Util {

// What the program asks of each thread of its own as it starts (its
// allocator binds the thread to the main thread's arena): the threads of
// Util::Thread and of the task pool run it first. Nothing unless the program
// set it; a plug-in never does.
using ThreadStartHook = void (*)();
void SetThreadStartHook(ThreadStartHook hook);
void RunThreadStartHook();

// Work whose blocks nearly all go when it ends (an export, with its own set
// at the export's rate): while a WorkArena lasts, its thread allocates from
// an arena the program keeps for such work, so the pages that work leaves
// partly used lie among its own blocks, never among the session's
// long-lived ones. enter answers what leave is given back. Nothing unless
// the program set the hooks; a plug-in never does.
struct WorkArenaHooks {
  unsigned (*enter)();
  void (*leave)(unsigned previous);
};
void SetWorkArenaHooks(const WorkArenaHooks* hooks);

class WorkArena {
 public:
  WorkArena();
  ~WorkArena();
  WorkArena(const WorkArena&) = delete;
  WorkArena& operator=(const WorkArena&) = delete;

 private:
  const WorkArenaHooks* hooks_;
  unsigned previous_ = 0;
};

}  // namespace Util
