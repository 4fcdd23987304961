// A mutex and its lock that clang's thread-safety analysis understands (std::mutex carries no
// annotations in libstdc++): members marked SPISATOR_GUARDED_BY(mutex) can only be touched while
// a MutexLock of that mutex is held, and a wait gives the lock back only inside the wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/thread_annotations.h"

namespace spisator::core {

// Taken only through a MutexLock, whose waits need the std::mutex inside.
class SPISATOR_CAPABILITY("mutex") Mutex {
 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds the mutex from its making to its end, except between Unlock and Lock. Waits take the
// plain std::condition_variable, the cheapest to wake.
class SPISATOR_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) SPISATOR_ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() SPISATOR_RELEASE() {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void Unlock() SPISATOR_RELEASE() { lock_.unlock(); }
  void Lock() SPISATOR_ACQUIRE() { lock_.lock(); }

  // Gives the mutex back until `wake` is notified (or wakes by itself, as a condition variable
  // may), then holds it again: the caller tests what it waits for in a loop.
  void Wait(std::condition_variable& wake) { wake.wait(lock_); }
  // The same, for at most `timeout`.
  void WaitFor(std::condition_variable& wake, std::chrono::milliseconds timeout) {
    wake.wait_for(lock_, timeout);
  }
  // The same, until `deadline`; false once it has passed.
  bool WaitUntil(std::condition_variable& wake, std::chrono::steady_clock::time_point deadline) {
    return wake.wait_until(lock_, deadline) == std::cv_status::no_timeout;
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace spisator::core
