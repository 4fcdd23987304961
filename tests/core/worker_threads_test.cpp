// The threads of a Load: counted while they run, joined with a bound, and left to end on their own
// when one is stuck, without anything of theirs outliving what it touches.
#include "core/worker_threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

namespace spisator::core {
namespace {

using namespace std::chrono_literals;

// A gate a thread waits at until the test opens it; it also tells whether a thread is waiting.
class Gate {
 public:
  void Wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  void Open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits, with a generous bound, until `count` threads wait (or have waited) here.
  bool WaitUntilWaiting(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return waiting_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

std::chrono::steady_clock::time_point InTenSeconds() {
  return std::chrono::steady_clock::now() + 10s;
}

// Waits, with a generous bound, until a detached thread has freed `held`, then lets it leave its
// last instructions before the test goes on; false when it never freed it.
template <class T>
bool FreedByADetachedThread(const std::weak_ptr<T>& held) {
  for (int i = 0; i < 10000 && !held.expired(); ++i) std::this_thread::sleep_for(1ms);
  const bool freed = held.expired();
  std::this_thread::sleep_for(20ms);
  return freed;
}

TEST(WorkerThreads, CountsEachThreadUntilItsBodyReturns) {
  Gate first;
  Gate rest;
  WorkerThreads threads(5);
  EXPECT_EQ(threads.Running(), 0u);
  threads.Start([&] { first.Wait(); });
  threads.Start([&] { rest.Wait(); });
  threads.Start([&] { rest.Wait(); });
  EXPECT_EQ(threads.Running(), 3u) << "counted from the start, before the thread runs";
  ASSERT_TRUE(rest.WaitUntilWaiting(2));
  EXPECT_FALSE(threads.WaitUntilAtMost(2, std::chrono::steady_clock::now() + 20ms));
  first.Open();
  EXPECT_TRUE(threads.WaitUntilAtMost(2, InTenSeconds()));
  EXPECT_EQ(threads.Running(), 2u);
  EXPECT_FALSE(threads.JoinAll(20ms)) << "two are still running";
  // A thread started by one of the threads counts as well.
  threads.Start([&] { threads.Start([] {}); });
  rest.Open();
  EXPECT_TRUE(threads.JoinAll(10s));
  EXPECT_EQ(threads.Running(), 0u);
}

// Joined means ended for good: what a body held is freed before JoinAll returns. The body's
// capture holds its thread, after the count has dropped, until the test has seen the count drop.
TEST(WorkerThreads, JoinAllReturnsOnlyOnceTheThreadsAndWhatTheyHeldHaveGone) {
  Gate freeing;
  std::atomic<bool> freed{false};
  struct Held {
    Held(Gate& g, std::atomic<bool>& f) : gate(&g), freed(&f) {}
    Gate* gate;
    std::atomic<bool>* freed;
    ~Held() {
      gate->Wait();
      freed->store(true);
    }
  };
  WorkerThreads threads(1);
  auto held = std::make_shared<Held>(freeing, freed);
  threads.Start([held = std::move(held)] {});
  std::atomic<bool> joined{false};
  std::atomic<bool> freedWhenJoined{false};
  std::thread joiner([&] {
    joined = threads.JoinAll(10s);
    freedWhenJoined = freed.load();
  });
  ASSERT_TRUE(threads.WaitUntilAtMost(0, InTenSeconds()));
  ASSERT_TRUE(freeing.WaitUntilWaiting(1)) << "the thread frees what it held";
  freeing.Open();
  joiner.join();
  EXPECT_TRUE(joined);
  EXPECT_TRUE(freedWhenJoined) << "JoinAll returned while the thread still ran";
}

// A thread stuck in a call that never returns keeps neither its owner nor the end waiting; let go
// later, it ends on its own and frees what it holds (ASan and TSan watch what it touches then).
TEST(WorkerThreads, TheEndLeavesAThreadThatStillRunsToEndOnItsOwn) {
  Gate stuck;
  auto held = std::make_shared<int>(7);
  const std::weak_ptr<int> alive = held;
  std::atomic<bool> gone{false};
  std::mutex goneMutex;
  std::condition_variable goneChanged;
  std::thread owner([&] {
    WorkerThreads threads(2);
    threads.Start([] {});
    threads.Start([&stuck, held = std::move(held)] { stuck.Wait(); });
    ASSERT_TRUE(stuck.WaitUntilWaiting(1));
    ASSERT_TRUE(threads.WaitUntilAtMost(1, InTenSeconds()));
    threads.Release();
    EXPECT_EQ(threads.Running(), 1u);
    // The end of `threads` here.
    const std::lock_guard lock(goneMutex);
    gone = true;
    goneChanged.notify_all();
  });
  {
    std::unique_lock lock(goneMutex);
    EXPECT_TRUE(goneChanged.wait_for(lock, 10s, [&] { return gone.load(); }))
        << "the end waited for the stuck thread";
  }
  stuck.Open();
  owner.join();
  EXPECT_TRUE(FreedByADetachedThread(alive)) << "the thread ended and freed what it held";
}

// The owner of the threads can be held by them, as a Load's shared state is: the last thread to
// end then ends its own WorkerThreads, which must not wait for the thread it runs on.
TEST(WorkerThreads, ALastOwnerOnOneOfTheThreadsEndsThemWithoutWaitingForItself) {
  struct Owner {
    WorkerThreads threads{2};
  };
  Gate last;
  auto owner = std::make_shared<Owner>();
  const std::weak_ptr<Owner> alive = owner;
  owner->threads.Start([] {});
  owner->threads.Start([&last, self = owner] { last.Wait(); });
  ASSERT_TRUE(owner->threads.WaitUntilAtMost(1, InTenSeconds()));
  owner.reset();
  last.Open();
  EXPECT_TRUE(FreedByADetachedThread(alive));
}

TEST(WorkerThreads, AStartBeyondTheRoomRaisesAndCountsNothing) {
  WorkerThreads threads(1);
  Gate gate;
  threads.Start([&] { gate.Wait(); });
  EXPECT_THROW(threads.Start([] {}), std::length_error);
  EXPECT_EQ(threads.Running(), 1u);
  gate.Open();
  EXPECT_TRUE(threads.JoinAll(10s));
}

}  // namespace
}  // namespace spisator::core
