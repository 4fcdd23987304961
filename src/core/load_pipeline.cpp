#include "core/load_pipeline.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "core/size_label.h"

namespace spisator::core {

namespace {

// One row between the reader and the taker. The reader composes it; a file row waits for its
// lookup, which writes the label; the taker takes it once it is done.
struct PendingRow {
  std::u16string line;
  std::u16string path;   // file rows: what to look up
  std::u16string label;  // folder rows: "N\A" from the start
  bool done = false;
};

// The most threads a Load starts for lookups, whatever the lookup asks for.
constexpr unsigned kMostLookupThreads = 64;
// The most lookups one thread claims at a time, so that a few threads share a short folder.
constexpr std::size_t kMostClaimed = 16;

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

  std::stop_source stop;
  std::atomic<std::uint64_t> entriesRead{0};
  std::atomic<bool> notifyPending{false};
  std::mutex notifyMutex;
  bool pipelineGone = false;  // guarded by notifyMutex

  std::mutex mutex;
  // Plain condition variables, woken by RequestStop, rather than waits on the stop token: the
  // token's callbacks end on a semaphore that libstdc++ 12 on Windows can leave waiting forever.
  std::condition_variable lookupsWaiting;  // rows to look up, the reading ended, or a stop
  std::condition_variable roomReady;       // the taker took rows, or a stop
  std::condition_variable threadsEnded;
  // Guarded by mutex. A deque keeps every row in place while rows are added at its end and
  // taken from its front, so a lookup fills in its row's label without holding the lock.
  std::deque<PendingRow> rows;
  std::size_t nextLookup = 0;  // index in `rows` of the first row no thread has claimed
  int idleLookups = 0;         // lookup threads waiting for rows
  bool readingEnded = false;
  ScanOutcome outcome;
  std::exception_ptr failure;  // what a thread of the pipeline raised; ends the Load
  int threadsRunning = 0;
  unsigned lookupThreads = 1;
  std::vector<std::thread> threads;

  // Calls between two empty TakeRows fold into one. None is made once the pipeline has gone: a
  // thread that outlives it must not reach its taker.
  void Notify() {
    if (notifyPending.exchange(true)) return;
    const std::lock_guard lock(notifyMutex);
    if (!pipelineGone) rowsReady();
  }
  void PipelineGone() {
    const std::lock_guard lock(notifyMutex);
    pipelineGone = true;
  }

  // True for the first call only. Waiters test the stop under `mutex`, so taking it before the
  // wake-up means none misses it.
  bool RequestStop() {
    if (!stop.request_stop()) return false;
    mutex.lock();
    mutex.unlock();
    lookupsWaiting.notify_all();
    roomReady.notify_all();
    return true;
  }

  // Ends the Load with what a thread raised; the taker raises it again.
  void Fail(std::exception_ptr error) {
    {
      const std::lock_guard lock(mutex);
      if (!failure) failure = std::move(error);
    }
    RequestStop();
    Notify();
  }

  // Starts `count` threads running `body`; each holds the state until it ends. None starts once
  // the Load has been stopped.
  void StartThreads(unsigned count, void (*body)(State&)) {
    const std::shared_ptr<State> self = shared_from_this();
    const std::lock_guard lock(mutex);
    for (unsigned i = 0; i < count && !stop.stop_requested(); ++i) {
      ++threadsRunning;
      try {
        threads.emplace_back([self, body] {
          body(*self);
          const std::lock_guard ended(self->mutex);
          --self->threadsRunning;
          self->threadsEnded.notify_all();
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
    Add(PendingRow{std::u16string(line), {}, std::u16string(kNoSizeLabel), true});
    state_.Notify();
  }
  void AddFileRow(std::u16string_view line, std::u16string_view path) override {
    Add(PendingRow{std::u16string(line), std::u16string(path), {}, false});
  }

  bool Continue(std::uint64_t entriesRead) override {
    state_.entriesRead.store(entriesRead, std::memory_order_relaxed);
    return !state_.stop.stop_requested();
  }

 private:
  // Waits while too many rows are ahead of the taker; a stopped Load adds nothing.
  void Add(PendingRow row) {
    std::unique_lock lock(state_.mutex);
    state_.roomReady.wait(lock, [&] {
      return state_.stop.stop_requested() || state_.rows.size() < state_.settings.rowsAhead;
    });
    if (state_.stop.stop_requested()) return;
    state_.rows.push_back(std::move(row));
    if (!state_.rows.back().done && state_.idleLookups > 0) state_.lookupsWaiting.notify_one();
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
    const std::lock_guard lock(state.mutex);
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
  std::vector<PendingRow*> claimed;
  std::unique_lock lock(state.mutex);
  while (!stop.stop_requested()) {
    while (state.nextLookup < state.rows.size() && state.rows[state.nextLookup].done)
      ++state.nextLookup;
    if (state.nextLookup == state.rows.size()) {
      if (state.readingEnded) break;
      ++state.idleLookups;
      state.lookupsWaiting.wait(lock, [&] {
        return stop.stop_requested() || state.nextLookup < state.rows.size() || state.readingEnded;
      });
      --state.idleLookups;
      continue;
    }
    // A share of what is there, so every thread has some while the rows last.
    const std::size_t waiting = state.rows.size() - state.nextLookup;
    const std::size_t most =
        std::clamp<std::size_t>(waiting / state.lookupThreads, 1, kMostClaimed);
    claimed.clear();
    while (claimed.size() < most && state.nextLookup < state.rows.size()) {
      PendingRow& row = state.rows[state.nextLookup++];
      if (!row.done) claimed.push_back(&row);
    }
    lock.unlock();
    try {
      for (PendingRow* row : claimed) {
        if (stop.stop_requested()) break;
        row->label =
            FormatSizeLabel(state.sizes->QueryFileSize(row->path), state.options.decimalSeparator);
      }
    } catch (...) {
      state.Fail(std::current_exception());
      return;
    }
    lock.lock();
    if (stop.stop_requested()) break;
    for (PendingRow* row : claimed) row->done = true;
    lock.unlock();
    state.Notify();
    lock.lock();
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
      const std::lock_guard lock(state.mutex);
      state.lookupThreads = lookups;
    }
    state.StartThreads(lookups, &LookUp);
  } catch (...) {
    state.Fail(std::current_exception());
    {
      const std::lock_guard lock(state.mutex);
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
  std::vector<std::thread> threads;
  {
    const std::lock_guard lock(state_->mutex);
    threads = std::move(state_->threads);
    state_->threads.clear();
    if (state_->threadsRunning != 0) {
      // A thread may wait on a share that never answers: it ends by itself, later.
      for (std::thread& thread : threads) thread.detach();
      return;
    }
  }
  for (std::thread& thread : threads) thread.join();
}

std::size_t LoadPipeline::TakeRows(RowSink& sink, std::size_t maxRows) {
  State& state = *state_;
  std::vector<PendingRow> ready;
  {
    const std::lock_guard lock(state.mutex);
    if (state.failure) std::rethrow_exception(std::exchange(state.failure, nullptr));
    if (state.stop.stop_requested()) return 0;
    while (ready.size() < maxRows && !state.rows.empty() && state.rows.front().done) {
      ready.push_back(std::move(state.rows.front()));
      state.rows.pop_front();
      if (state.nextLookup > 0) --state.nextLookup;
    }
    // Nothing was ready: the next row that is done tells the taker again.
    if (ready.empty()) state.notifyPending.store(false);
  }
  if (!ready.empty()) state.roomReady.notify_all();
  std::size_t given = 0;
  for (const PendingRow& row : ready) {
    sink.AddRow(row.line, row.label);
    ++given;
  }
  return given;
}

bool LoadPipeline::Ended() const {
  const State& state = *state_;
  const std::lock_guard lock(state_->mutex);
  if (state.failure) return false;  // TakeRows raises it first
  if (state.stop.stop_requested()) return true;
  return state.readingEnded && state.rows.empty();
}

ScanOutcome LoadPipeline::Outcome() const {
  const std::lock_guard lock(state_->mutex);
  ScanOutcome outcome = state_->outcome;
  if (state_->stop.stop_requested() && outcome.end != ScanEnd::kFailed)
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
  std::vector<std::thread> threads;
  {
    std::unique_lock lock(state_->mutex);
    if (!state_->threadsEnded.wait_for(lock, timeout, [&] { return state_->threadsRunning == 0; }))
      return false;
    threads = std::move(state_->threads);
    state_->threads.clear();
  }
  for (std::thread& thread : threads) thread.join();
  return true;
}

}  // namespace spisator::core
