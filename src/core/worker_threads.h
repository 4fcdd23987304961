// The threads of a piece of work that may outlive its owner: each is counted from its start to the
// end of its body, those that have ended are joined, and a thread still inside a call that never
// returns (a share that stopped answering) is detached at the end, to finish on its own. What the
// threads share to count themselves lives as long as the last of them, so a detached thread never
// touches a WorkerThreads that has gone.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace spisator::core {

class WorkerThreads {
 public:
  // Room for `most` threads over its life, made here: a start never allocates under the lock.
  explicit WorkerThreads(std::size_t most);
  // Release(): never waits for a thread that is still running.
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Starts a thread that runs `body`, counted from before it starts. Raises std::length_error
  // when the room is used up and what std::thread raises when no thread can be made; then nothing
  // is counted. Any thread may start one, one of these threads too.
  void Start(std::function<void()> body);
  // Threads whose body has not returned.
  std::size_t Running() const;
  // Waits until at most `running` threads run, or until `deadline`; true when they do.
  bool WaitUntilAtMost(std::size_t running, std::chrono::steady_clock::time_point deadline);
  // Waits at most `timeout` for every thread to end; true when they have, and then they are
  // joined: nothing of theirs runs any more, what their bodies held included.
  bool JoinAll(std::chrono::milliseconds timeout);
  // Joins the threads that have ended and detaches the rest. Called on one of its own threads (the
  // last owner of this object can be one of them), it detaches that one.
  void Release();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace spisator::core
