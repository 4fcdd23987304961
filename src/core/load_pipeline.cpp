#include "core/load_pipeline.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "core/mutex.h"
#include "core/size_label.h"
#include "core/thread_annotations.h"

namespace spisator::core {

namespace {

// Rows between the reader and the taker, a few hundred at a time in one block with their texts
// end to end in a buffer that never moves: a row costs no allocation of its own, a lookup reads
// its path and writes its label in place without the lock, and the taker reads its rows in place.
struct RowBlock {
  static constexpr std::size_t kRows = 256;
  static constexpr std::size_t kUnits = 16 * 1024;  // more for a single row that needs more

  struct Row {
    std::uint32_t line = 0;  // offsets in `text`; a file row's path follows its line
    std::uint32_t lineLength = 0;
    std::uint32_t pathLength = 0;
    std::uint32_t label = 0;  // room for the label follows the path
    std::uint32_t labelLength = 0;
    bool done = false;  // its label is written; guarded by the pipeline's mutex
  };

  explicit RowBlock(std::size_t units) : text(new char16_t[units]), capacity(units) {}

  std::u16string_view Line(const Row& row) const { return {text.get() + row.line, row.lineLength}; }
  std::u16string_view Path(const Row& row) const {
    return {text.get() + row.line + row.lineLength, row.pathLength};
  }
  std::u16string_view Label(const Row& row) const {
    return {text.get() + row.label, row.labelLength};
  }

  std::unique_ptr<char16_t[]> text;
  std::size_t capacity;
  std::size_t used = 0;     // units of `text` in use; only the reader writes it
  std::uint64_t first = 0;  // the Load's number of the block's first row
  std::size_t count = 0;    // rows in use; guarded by the pipeline's mutex
  std::array<Row, kRows> rows;
};

// The most threads a Load starts for lookups, whatever the lookup asks for.
constexpr unsigned kMostLookupThreads = 64;
// The most lookups one thread claims at a time, so that a few threads share a short folder.
constexpr std::size_t kMostClaimed = 16;
// How long an idle lookup thread waits before it looks for rows that were too few to wake it.
constexpr std::chrono::milliseconds kLookAgainAfter{2};
// Blocks kept for the reader once taken, so that a long Load reuses the same few.
constexpr std::size_t kSpareBlocks = 4;

}  // namespace

struct LoadPipeline::State : std::enable_shared_from_this<LoadPipeline::State> {
  State(std::u16string path, ScanOptions scanOptions, std::shared_ptr<DirectoryEnumeration> entries,
        std::shared_ptr<FileSizeLookup> lookup, LoadSettings loadSettings,
        std::function<void()> ready)
      : folderPath(std::move(path)),
        options(std::move(scanOptions)),
        enumeration(std::move(entries)),
        sizes(std::move(lookup)),
        settings(loadSettings),
        rowsReady(std::move(ready)) {}

  // Set before any thread starts, then only read.
  const std::u16string folderPath;
  const ScanOptions options;
  const std::shared_ptr<DirectoryEnumeration> enumeration;
  const std::shared_ptr<FileSizeLookup> sizes;
  const LoadSettings settings;
  const std::function<void()> rowsReady;
  // Room for any label of this Load: FormatSizeLabel's longest with this separator.
  const std::size_t labelRoom = 24 + options.decimalSeparator.size();

  std::stop_source stop;
  std::atomic<std::uint64_t> entriesRead{0};
  std::atomic<bool> notifyPending{false};
  Mutex notifyMutex;
  bool pipelineGone SPISATOR_GUARDED_BY(notifyMutex) = false;

  Mutex mutex;
  // Plain condition variables, woken by RequestStop, rather than waits on the stop token: the
  // token's callbacks end on a semaphore that libstdc++ 12 on Windows can leave waiting forever.
  std::condition_variable lookupsWaiting;  // rows to look up, the reading ended, or a stop
  std::condition_variable roomReady;       // the taker took rows, or a stop
  std::condition_variable threadsEnded;
  // Rows are numbered from 0 in the Load's order; the blocks hold those not yet taken, in order,
  // the last one being filled by the reader. A block's rows and count are guarded by `mutex` too,
  // which the analysis cannot be told from inside the block.
  std::deque<std::unique_ptr<RowBlock>> blocks SPISATOR_GUARDED_BY(mutex);
  std::vector<std::unique_ptr<RowBlock>> spares SPISATOR_GUARDED_BY(mutex);
  std::uint64_t rowsAdded SPISATOR_GUARDED_BY(mutex) = 0;
  std::uint64_t rowsTaken SPISATOR_GUARDED_BY(mutex) = 0;
  // No row before it waits for a thread to claim it.
  std::uint64_t nextLookup SPISATOR_GUARDED_BY(mutex) = 0;
  int idleLookups SPISATOR_GUARDED_BY(mutex) = 0;  // lookup threads waiting for rows
  bool readingEnded SPISATOR_GUARDED_BY(mutex) = false;
  ScanOutcome outcome SPISATOR_GUARDED_BY(mutex);
  // What a thread of the pipeline raised; ends the Load.
  std::exception_ptr failure SPISATOR_GUARDED_BY(mutex);
  int threadsRunning SPISATOR_GUARDED_BY(mutex) = 0;
  unsigned lookupThreads SPISATOR_GUARDED_BY(mutex) = 1;
  std::vector<std::thread> threads SPISATOR_GUARDED_BY(mutex);

  // Calls between two empty TakeRows fold into one. None is made once the pipeline has gone: a
  // thread that outlives it must not reach its taker.
  void Notify() SPISATOR_EXCLUDES(notifyMutex) {
    if (notifyPending.exchange(true)) return;
    const MutexLock lock(notifyMutex);
    if (!pipelineGone) rowsReady();
  }
  void PipelineGone() SPISATOR_EXCLUDES(notifyMutex) {
    const MutexLock lock(notifyMutex);
    pipelineGone = true;
  }

  // True for the first call only. Waiters test the stop under `mutex`, so taking it before the
  // wake-up means none misses it.
  bool RequestStop() SPISATOR_EXCLUDES(mutex) {
    if (!stop.request_stop()) return false;
    { const MutexLock lock(mutex); }
    lookupsWaiting.notify_all();
    roomReady.notify_all();
    return true;
  }

  // Ends the Load with what a thread raised; the taker raises it again.
  void Fail(std::exception_ptr error) SPISATOR_EXCLUDES(mutex) {
    {
      const MutexLock lock(mutex);
      if (!failure) failure = std::move(error);
    }
    RequestStop();
    Notify();
  }

  // The block that holds row `number`, which must be added and not yet taken.
  RowBlock& BlockOf(std::uint64_t number) SPISATOR_REQUIRES(mutex) {
    const auto after = std::upper_bound(
        blocks.begin(), blocks.end(), number,
        [](std::uint64_t n, const std::unique_ptr<RowBlock>& block) { return n < block->first; });
    return **std::prev(after);
  }

  // A block at the end with room for a row of `units`.
  RowBlock& BlockWithRoom(std::size_t units) SPISATOR_REQUIRES(mutex) {
    if (!blocks.empty()) {
      RowBlock& last = *blocks.back();
      if (last.count < RowBlock::kRows && last.capacity - last.used >= units) return last;
    }
    std::unique_ptr<RowBlock> block;
    if (!spares.empty() && units <= RowBlock::kUnits) {
      block = std::move(spares.back());
      spares.pop_back();
      block->used = 0;
      block->count = 0;
    } else {
      block = std::make_unique<RowBlock>(std::max(units, RowBlock::kUnits));
    }
    block->first = rowsAdded;
    blocks.push_back(std::move(block));
    return *blocks.back();
  }

  // Starts `count` threads running `body`; each holds the state until it ends. None starts once
  // the Load has been stopped.
  void StartThreads(unsigned count, void (*body)(State&)) SPISATOR_EXCLUDES(mutex) {
    const std::shared_ptr<State> self = shared_from_this();
    const MutexLock lock(mutex);
    for (unsigned i = 0; i < count && !stop.stop_requested(); ++i) {
      ++threadsRunning;
      try {
        threads.emplace_back([self, body] {
          if (self->settings.threadStarted) self->settings.threadStarted();
          body(*self);
          State& state = *self;
          const MutexLock ended(state.mutex);
          --state.threadsRunning;
          state.threadsEnded.notify_all();
        });
      } catch (...) {
        --threadsRunning;
        throw;
      }
    }
  }
};

namespace {

using State = LoadPipeline::State;

// The reader: enumerates and composes every row through the listing rules, on its own thread.
class Reader final : public EntryRowTarget, public ScanObserver {
 public:
  explicit Reader(State& state) : state_(state) {}

  void AddFolderRow(std::u16string_view line) override {
    if (Add(line, {}, false)) state_.Notify();
  }
  void AddFileRow(std::u16string_view line, std::u16string_view path) override {
    Add(line, path, true);
  }

  bool Continue(std::uint64_t entriesRead) override {
    state_.entriesRead.store(entriesRead, std::memory_order_relaxed);
    return !state_.stop.stop_requested();
  }

 private:
  // Waits while too many rows are ahead of the taker; a stopped Load adds nothing. A folder row
  // gets its label at once, a file row room for the label its lookup writes.
  bool Add(std::u16string_view line, std::u16string_view path, bool file) {
    MutexLock lock(state_.mutex);
    while (!state_.stop.stop_requested() &&
           state_.rowsAdded - state_.rowsTaken >= state_.settings.rowsAhead)
      lock.Wait(state_.roomReady);
    if (state_.stop.stop_requested()) return false;
    const std::size_t units =
        line.size() + (file ? path.size() + state_.labelRoom : kNoSizeLabel.size());
    if (units > UINT32_MAX / 2) throw std::length_error("row too long");
    RowBlock& block = state_.BlockWithRoom(units);
    RowBlock::Row& row = block.rows[block.count];
    char16_t* at = block.text.get() + block.used;
    row.line = static_cast<std::uint32_t>(block.used);
    row.lineLength = static_cast<std::uint32_t>(line.size());
    at = std::copy(line.begin(), line.end(), at);
    row.pathLength = static_cast<std::uint32_t>(path.size());
    at = std::copy(path.begin(), path.end(), at);
    row.label = static_cast<std::uint32_t>(at - block.text.get());
    row.labelLength = 0;
    row.done = !file;
    if (!file) {
      std::copy(kNoSizeLabel.begin(), kNoSizeLabel.end(), at);
      row.labelLength = static_cast<std::uint32_t>(kNoSizeLabel.size());
    }
    block.used += units;
    ++block.count;
    ++state_.rowsAdded;
    // Waking a thread is a call into the system (under Wine a round trip to its server), so an
    // idle lookup is woken for a claim's worth of rows; fewer it finds on its own look.
    if (file && state_.idleLookups > 0 && state_.rowsAdded - state_.nextLookup >= kMostClaimed)
      state_.lookupsWaiting.notify_one();
    return true;
  }

  State& state_;
};

void Read(State& state) {
  ScanOutcome outcome;
  try {
    Reader reader(state);
    EntryRows rows(state.folderPath, state.options);
    outcome = EnumerateEntries(state.folderPath, *state.enumeration, rows, reader, &reader);
  } catch (...) {
    state.Fail(std::current_exception());
    outcome.end = ScanEnd::kFailed;
  }
  {
    const MutexLock lock(state.mutex);
    state.readingEnded = true;
    state.outcome = outcome;
  }
  state.lookupsWaiting.notify_all();
  state.Notify();
}

// One lookup thread: claims the oldest rows that wait for a size, a few at a time, so the rows
// at the front, which the taker waits for, are looked up first.
void LookUp(State& state) {
  const std::stop_token stop = state.stop.get_token();
  struct Claimed {
    RowBlock* block;
    RowBlock::Row* row;
  };
  std::vector<Claimed> claimed;
  try {
    // Claiming, under the lock, then never allocates.
    claimed.reserve(kMostClaimed);
  } catch (...) {
    state.Fail(std::current_exception());
    return;
  }
  MutexLock lock(state.mutex);
  while (!stop.stop_requested()) {
    if (state.nextLookup == state.rowsAdded) {
      if (state.readingEnded) break;
      // The loop tests again what woke it: rows, the reading's end or a stop.
      ++state.idleLookups;
      lock.WaitFor(state.lookupsWaiting, kLookAgainAfter);
      --state.idleLookups;
      continue;
    }
    // A share of what is there, so every thread has some while the rows last.
    const std::uint64_t waiting = state.rowsAdded - state.nextLookup;
    const std::size_t most = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(waiting / state.lookupThreads, 1, kMostClaimed));
    claimed.clear();
    // Rows with a label from the start (folders) may have been taken before any thread passed.
    state.nextLookup = std::max(state.nextLookup, state.rowsTaken);
    while (claimed.size() < most && state.nextLookup < state.rowsAdded) {
      RowBlock& block = state.BlockOf(state.nextLookup);
      const auto end = std::min<std::uint64_t>(block.first + block.count, state.rowsAdded);
      for (; claimed.size() < most && state.nextLookup < end; ++state.nextLookup) {
        RowBlock::Row& row = block.rows[state.nextLookup - block.first];
        if (!row.done) claimed.push_back({&block, &row});
      }
    }
    if (claimed.empty()) continue;
    lock.Unlock();
    try {
      for (const Claimed& c : claimed) {
        if (stop.stop_requested()) break;
        const std::u16string label = FormatSizeLabel(
            state.sizes->QueryFileSize(c.block->Path(*c.row)), state.options.decimalSeparator);
        if (label.size() > state.labelRoom) throw std::length_error("size label too long");
        std::copy(label.begin(), label.end(), c.block->text.get() + c.row->label);
        c.row->labelLength = static_cast<std::uint32_t>(label.size());
      }
    } catch (...) {
      state.Fail(std::current_exception());
      return;
    }
    lock.Lock();
    if (stop.stop_requested()) break;
    for (const Claimed& c : claimed) c.row->done = true;
    lock.Unlock();
    state.Notify();
    lock.Lock();
  }
}

// The first thread finds out how many lookups to keep in flight, starts them, then reads.
void Start(State& state) {
  try {
    unsigned lookups = state.settings.lookupThreads;
    // Asked here, beside the window: finding out about a share may wait on it.
    if (lookups == 0) lookups = state.sizes->LookupsInFlight(state.folderPath);
    lookups = std::clamp(lookups, 1u, kMostLookupThreads);
    {
      const MutexLock lock(state.mutex);
      state.lookupThreads = lookups;
    }
    state.StartThreads(lookups, &LookUp);
  } catch (...) {
    state.Fail(std::current_exception());
    {
      const MutexLock lock(state.mutex);
      state.readingEnded = true;
      state.outcome.end = ScanEnd::kFailed;
    }
    state.lookupsWaiting.notify_all();
    return;
  }
  Read(state);
}

}  // namespace

LoadPipeline::LoadPipeline(std::u16string folderPath, ScanOptions options,
                           std::shared_ptr<DirectoryEnumeration> enumeration,
                           std::shared_ptr<FileSizeLookup> sizes, LoadSettings settings,
                           std::function<void()> rowsReady)
    : state_(std::make_shared<State>(std::move(folderPath), std::move(options),
                                     std::move(enumeration), std::move(sizes), settings,
                                     std::move(rowsReady))) {
  state_->StartThreads(1, &Start);
}

LoadPipeline::~LoadPipeline() {
  Stop();
  state_->PipelineGone();
  State& state = *state_;
  std::vector<std::thread> threads;
  {
    const MutexLock lock(state.mutex);
    threads = std::move(state.threads);
    state.threads.clear();
    if (state.threadsRunning != 0) {
      // A thread may wait on a share that never answers: it ends by itself, later.
      for (std::thread& thread : threads) thread.detach();
      return;
    }
  }
  for (std::thread& thread : threads) thread.join();
}

std::size_t LoadPipeline::TakeRows(RowSink& sink, std::size_t maxRows) {
  State& state = *state_;
  // The rows taken are read in place after the lock is given back: no other thread touches a row
  // once it is done, and a block taken whole is held here until its rows are given.
  struct Span {
    const RowBlock* block;
    std::size_t begin;
    std::size_t end;
  };
  std::vector<Span> spans;
  std::vector<std::unique_ptr<RowBlock>> taken;
  std::size_t ready = 0;
  {
    const MutexLock lock(state.mutex);
    if (state.failure) std::rethrow_exception(std::exchange(state.failure, nullptr));
    if (state.stop.stop_requested()) return 0;
    while (ready < maxRows && !state.blocks.empty()) {
      RowBlock& block = *state.blocks.front();
      std::size_t index = static_cast<std::size_t>(state.rowsTaken - block.first);
      const std::size_t begin = index;
      while (ready < maxRows && index < block.count && block.rows[index].done) {
        ++index;
        ++ready;
      }
      if (index > begin) spans.push_back({&block, begin, index});
      state.rowsTaken = block.first + index;
      // A block taken whole goes, unless the reader may still add to it.
      if (index < block.count || state.blocks.size() == 1) break;
      taken.push_back(std::move(state.blocks.front()));
      state.blocks.pop_front();
    }
    // Nothing was ready: the next row that is done tells the taker again.
    if (ready == 0) state.notifyPending.store(false);
  }
  if (ready > 0) state.roomReady.notify_all();
  for (const Span& span : spans)
    for (std::size_t i = span.begin; i < span.end; ++i) {
      const RowBlock::Row& row = span.block->rows[i];
      sink.AddRow(span.block->Line(row), span.block->Label(row));
    }
  if (!taken.empty()) {
    const MutexLock lock(state.mutex);
    for (std::unique_ptr<RowBlock>& block : taken)
      if (state.spares.size() < kSpareBlocks && block->capacity == RowBlock::kUnits)
        state.spares.push_back(std::move(block));
  }
  return ready;
}

bool LoadPipeline::Ended() const {
  State& state = *state_;
  const MutexLock lock(state.mutex);
  if (state.failure) return false;  // TakeRows raises it first
  if (state.stop.stop_requested()) return true;
  return state.readingEnded && state.rowsTaken == state.rowsAdded;
}

ScanOutcome LoadPipeline::Outcome() const {
  State& state = *state_;
  const MutexLock lock(state.mutex);
  ScanOutcome outcome = state.outcome;
  if (state.stop.stop_requested() && outcome.end != ScanEnd::kFailed)
    outcome.end = ScanEnd::kStopped;
  return outcome;
}

std::uint64_t LoadPipeline::EntriesRead() const {
  return state_->entriesRead.load(std::memory_order_relaxed);
}

void LoadPipeline::Stop() {
  if (!state_->RequestStop()) return;
  state_->enumeration->CancelWaits();
  state_->sizes->CancelWaits();
}

bool LoadPipeline::WaitForThreads(std::chrono::milliseconds timeout) {
  State& state = *state_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<std::thread> threads;
  {
    MutexLock lock(state.mutex);
    bool waiting = true;
    while (state.threadsRunning != 0 && waiting)
      waiting = lock.WaitUntil(state.threadsEnded, deadline);
    if (state.threadsRunning != 0) return false;
    threads = std::move(state.threads);
    state.threads.clear();
  }
  for (std::thread& thread : threads) thread.join();
  return true;
}

}  // namespace spisator::core
