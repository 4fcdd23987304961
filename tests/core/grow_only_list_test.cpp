#include "core/grow_only_list.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace spisator::core {
namespace {

// Threads add entries of their own while others read the list over and over, as a Load's threads
// note themselves while a stop cancels them. Every reader sees whole entries, each thread's in the
// order they were added (newest first), and all that were added before the read began. Run under
// ThreadSanitizer, a publication that does not carry the entry's text is a race.
TEST(GrowOnlyList, ThreadsAddWhileOthersReadAndEachReadSeesWholeEntriesInOrder) {
  struct Entry {
    int thread;
    int number;
    std::string text;
  };
  constexpr int kAdders = 4;
  constexpr int kEach = 2000;
  GrowOnlyList<Entry> list;
  std::atomic<int> added{0};
  std::atomic<bool> adding{true};
  std::atomic<int> failures{0};
  const auto check = [&](int addedBefore) {
    std::vector<int> last(kAdders, kEach);
    int seen = 0;
    list.ForEach([&](const Entry& entry) {
      ++seen;
      if (entry.text != "wpis " + std::to_string(entry.thread) + "/" + std::to_string(entry.number))
        ++failures;
      if (entry.number >= last[static_cast<std::size_t>(entry.thread)]) ++failures;
      last[static_cast<std::size_t>(entry.thread)] = entry.number;
    });
    if (seen < addedBefore) ++failures;
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kAdders; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        list.Add({t, i, "wpis " + std::to_string(t) + "/" + std::to_string(i)});
        added.fetch_add(1, std::memory_order_release);
      }
    });
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r)
    readers.emplace_back([&] {
      while (adding.load()) check(added.load(std::memory_order_acquire));
    });
  for (std::thread& thread : threads) thread.join();
  adding = false;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(failures.load(), 0);
  int entries = 0;
  list.ForEach([&](const Entry&) { ++entries; });
  EXPECT_EQ(entries, kAdders * kEach);
  check(kAdders * kEach);
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace spisator::core
