// A library the lock counter's test loads at run time, as a host loads a plug-in.
#include <pthread.h>

#include <mutex>

extern "C" __attribute__((visibility("default"))) void LockOnceAndTryOnce() {
  static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_mutex_lock(&mutex);
  pthread_mutex_unlock(&mutex);
  std::mutex standard;
  if (standard.try_lock()) standard.unlock();
}
