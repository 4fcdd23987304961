// A lookup thread that finds no memory for the rows it claims ends the Load with that failure,
// which the taker raises, instead of ending the process. A binary of its own: it replaces the
// global operator new, to make the lookup threads' first allocation fail.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/load_pipeline.h"
#include "core/text.h"

namespace {

// Set on a thread whose next allocation is to fail.
thread_local bool failNextAllocation = false;

}  // namespace

void* operator new(std::size_t size) {
  if (failNextAllocation) {
    failNextAllocation = false;
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace spisator::core {
namespace {

using namespace std::chrono_literals;

// Files "f0.txt" to "f<count - 1>.txt", each of one byte.
class Files final : public DirectoryEnumeration, public FileSizeLookup {
 public:
  explicit Files(int count) : count_(count) {}
  FindResult FindFirst(std::u16string_view, DirectoryEntry& entry) override {
    return FindNext(entry);
  }
  FindResult FindNext(DirectoryEntry& entry) override {
    if (next_ == count_) return kNoMoreEntries;
    name_ = u"f" + IntToText(next_++) + u".txt";
    entry.name = name_;
    entry.attributes = 0x20;
    return kFoundEntry;
  }
  void FindClose() override {}
  std::uint64_t QueryFileSize(std::u16string_view) override { return 1; }

 private:
  const int count_;
  int next_ = 0;
  std::u16string name_;
};

class CountedRows final : public RowSink {
 public:
  void AddRow(std::u16string_view, std::u16string_view) override { ++rows; }
  int rows = 0;
};

TEST(LookupMemoryTest, ALookupThreadWithoutMemoryForItsClaimEndsTheLoadWithThatFailure) {
  auto files = std::make_shared<Files>(200);
  ScanOptions options;
  options.listFolders = false;
  LoadSettings settings;
  settings.lookupThreads = 2;
  // The first thread to start is the one that starts the lookups and reads; each thread after it
  // is a lookup thread, whose first allocation fails.
  std::atomic<int> started{0};
  settings.threadStarted = [&started] {
    if (started.fetch_add(1) > 0) failNextAllocation = true;
  };
  std::mutex mutex;
  std::condition_variable woken;
  bool ready = false;
  LoadPipeline pipeline(u"C:\\dane", options, files, files, settings, [&] {
    const std::lock_guard lock(mutex);
    ready = true;
    woken.notify_all();
  });

  CountedRows sink;
  bool raised = false;
  const auto until = std::chrono::steady_clock::now() + 30s;
  // A failure is kept for the taker also once the stop it made has ended the reading.
  for (bool last = false; !last && std::chrono::steady_clock::now() < until;) {
    last = pipeline.Ended();
    try {
      pipeline.TakeRows(sink, 256);
    } catch (const std::bad_alloc&) {
      raised = true;
      break;
    }
    std::unique_lock lock(mutex);
    woken.wait_for(lock, 100ms, [&] { return ready; });
    ready = false;
  }
  EXPECT_TRUE(raised) << "the taker raises the lookup's failure";
  EXPECT_GE(started.load(), 2) << "a lookup thread ran";
  EXPECT_EQ(sink.rows, 0) << "no file row is given without its size";
  EXPECT_TRUE(pipeline.WaitForThreads(10s));
}

}  // namespace
}  // namespace spisator::core
