#include "core/worker_threads.h"

#include <condition_variable>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "core/mutex.h"
#include "core/thread_annotations.h"

namespace spisator::core {

struct WorkerThreads::Shared {
  struct Worker {
    std::thread thread;  // empty once joined or detached
    bool ended = false;  // its body has returned
  };

  explicit Shared(std::size_t most) : room(most) { workers.reserve(most); }

  // Marks worker `index` as ended, after its body has returned.
  void Ended(std::size_t index) SPISATOR_EXCLUDES(mutex) {
    {
      const MutexLock lock(mutex);
      workers[index].ended = true;
      --running;
    }
    changed.notify_all();
  }

  // Waits with `lock`, which holds `mutex`, as WorkerThreads::WaitUntilAtMost does.
  bool WaitUntilAtMost(MutexLock& lock, std::size_t most,
                       std::chrono::steady_clock::time_point deadline) SPISATOR_REQUIRES(mutex) {
    while (running > most)
      if (!lock.WaitUntil(changed, deadline)) break;
    return running <= most;
  }

  // Moves out the threads that have ended and are not this thread, into `into`, which has room for
  // them; detaches the rest when `detachTheRest`.
  void TakeEnded(std::vector<std::thread>& into, bool detachTheRest) SPISATOR_REQUIRES(mutex) {
    const std::thread::id self = std::this_thread::get_id();
    for (Worker& worker : workers) {
      if (!worker.thread.joinable()) continue;
      if (worker.ended && worker.thread.get_id() != self) {
        into.push_back(std::move(worker.thread));
      } else if (detachTheRest) {
        worker.thread.detach();
      }
    }
  }

  const std::size_t room;
  Mutex mutex;
  std::condition_variable changed;  // a thread ended
  // Indexed by the order of the starts; a worker keeps its place for the object's life.
  std::vector<Worker> workers SPISATOR_GUARDED_BY(mutex);
  std::size_t running SPISATOR_GUARDED_BY(mutex) = 0;
};

WorkerThreads::WorkerThreads(std::size_t most) : shared_(std::make_shared<Shared>(most)) {}

WorkerThreads::~WorkerThreads() { Release(); }

void WorkerThreads::Start(std::function<void()> body) {
  Shared& shared = *shared_;
  std::size_t index = 0;
  {
    const MutexLock lock(shared.mutex);
    if (shared.workers.size() == shared.room) throw std::length_error("no room for a thread");
    index = shared.workers.size();
    shared.workers.emplace_back();  // room made in advance
    ++shared.running;
  }
  // Made outside the lock: a thread waiting for the count never waits behind the system.
  std::thread thread;
  try {
    thread = std::thread([held = shared_, index, run = std::move(body)] {
      run();
      held->Ended(index);
    });
  } catch (...) {
    shared.Ended(index);
    throw;
  }
  const MutexLock lock(shared.mutex);
  shared.workers[index].thread = std::move(thread);
}

std::size_t WorkerThreads::Running() const {
  const MutexLock lock(shared_->mutex);
  return shared_->running;
}

bool WorkerThreads::WaitUntilAtMost(std::size_t running,
                                    std::chrono::steady_clock::time_point deadline) {
  Shared& shared = *shared_;
  MutexLock lock(shared.mutex);
  return shared.WaitUntilAtMost(lock, running, deadline);
}

bool WorkerThreads::JoinAll(std::chrono::milliseconds timeout) {
  Shared& shared = *shared_;
  std::vector<std::thread> ended;
  ended.reserve(shared.room);
  {
    MutexLock lock(shared.mutex);
    if (!shared.WaitUntilAtMost(lock, 0, std::chrono::steady_clock::now() + timeout)) return false;
    shared.TakeEnded(ended, false);
  }
  for (std::thread& thread : ended) thread.join();
  return true;
}

void WorkerThreads::Release() {
  Shared& shared = *shared_;
  std::vector<std::thread> ended;
  ended.reserve(shared.room);
  {
    const MutexLock lock(shared.mutex);
    shared.TakeEnded(ended, true);
  }
  // Joined outside the lock: what an ended thread still frees may ask for the count.
  for (std::thread& thread : ended) thread.join();
}

}  // namespace spisator::core
