#include "core/load_pipeline.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "core/mutex.h"
#include "core/size_label.h"
#include "core/thread_annotations.h"
#include "core/worker_threads.h"

namespace spisator::core {

namespace {

// A row between the reader and the taker: its line, its path and its label end to end in a text of
// its own, which stays where it is from the row's making to its end, so a lookup reads the path and
// writes the label, and the taker reads the row, with the lock given back.
struct PendingRow {
  PendingRow() = default;
  // A file's row, with room for the label its lookup writes.
  PendingRow(std::u16string_view line, std::u16string_view path, std::size_t labelRoom)
      : text(line.size() + path.size() + labelRoom, u'\0'),
        lineLength(static_cast<std::uint32_t>(line.size())),
        pathLength(static_cast<std::uint32_t>(path.size())) {
    std::copy(path.begin(), path.end(), std::copy(line.begin(), line.end(), text.begin()));
  }
  // A folder's row, with its label.
  PendingRow(std::u16string_view line, std::u16string_view label)
      : PendingRow(line, {}, label.size()) {
    SetLabel(label);
    done = true;
  }

  std::u16string_view Line() const { return {text.data(), lineLength}; }
  std::u16string_view Path() const { return {text.data() + lineLength, pathLength}; }
  std::u16string_view Label() const { return {text.data() + lineLength + pathLength, labelLength}; }
  // Within the room made for it.
  void SetLabel(std::u16string_view label) {
    std::copy(label.begin(), label.end(), text.begin() + lineLength + pathLength);
    labelLength = static_cast<std::uint32_t>(label.size());
  }

  std::u16string text;
  std::uint32_t lineLength = 0;
  std::uint32_t pathLength = 0;
  std::uint32_t labelLength = 0;
  bool done = false;  // its label is written; guarded by the pipeline's mutex
};

// The most threads a Load starts for lookups, whatever the lookup asks for.
constexpr unsigned kMostLookupThreads = 64;
// The most lookups one thread claims at a time, so that a few threads share a short folder.
constexpr std::size_t kMostClaimed = 16;
// How long an idle lookup thread waits before it looks for rows that were too few to wake it.
constexpr std::chrono::milliseconds kLookAgainAfter{2};
// The most rows a take finds ready under the lock at once, to give them with the lock given back.
constexpr std::size_t kTakenAtOnce = 256;
// The threads of a Load at most: the reader, the lookups and the one that cancels after a stop.
constexpr std::size_t kMostThreads = kMostLookupThreads + 2;
// After a stop the calls still waiting are cancelled again at this interval, for this long: a
// call that began just after a cancel is not reached by it. Threads still stuck then (a file
// system that ignores the cancel) are left to end on their own.
constexpr std::chrono::milliseconds kCancelEvery{20};
constexpr std::chrono::milliseconds kCancelFor{5000};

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
        rowsReady(std::move(ready)),
        pending(settings.rowsAhead + kTakenAtOnce) {}

  class Reader;
  // The threads' bodies, below.
  void Start();
  void Read();
  void EndReading(ScanOutcome ended) SPISATOR_EXCLUDES(mutex);
  void LookUp();
  void LookUpRows();
  void Cancel();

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
  std::atomic<bool> cancelling{false};  // the thread that cancels after a stop has been started
  std::atomic<std::uint64_t> entriesRead{0};
  std::atomic<bool> notifyPending{false};
  Mutex notifyMutex;
  bool pipelineGone SPISATOR_GUARDED_BY(notifyMutex) = false;

  Mutex mutex;
  // Plain condition variables, woken by RequestStop, rather than waits on the stop token: the
  // token's callbacks end on a semaphore that libstdc++ 12 on Windows can leave waiting forever.
  std::condition_variable lookupsWaiting;  // rows to look up, the reading ended, or a stop
  std::condition_variable roomReady;       // the taker took rows, or a stop
  // Rows are numbered from 0 in the Load's order; those not yet let go, from row `rowsLetGo` on,
  // wait in `pending`, a ring made once for as many rows as may be ahead of the taker and the
  // taker's batch: a row stays in its place until it is let go, which is what lets it be read and
  // written outside the lock, and adding or letting go of a row never allocates under the lock.
  // A row's `done` is guarded by `mutex` too, which the analysis cannot be told from inside it.
  std::vector<PendingRow> pending SPISATOR_GUARDED_BY(mutex);
  PendingRow& Row(std::uint64_t number) SPISATOR_REQUIRES(mutex) {
    return pending[static_cast<std::size_t>(number % pending.size())];
  }
  std::uint64_t rowsLetGo SPISATOR_GUARDED_BY(mutex) = 0;
  std::uint64_t rowsAdded SPISATOR_GUARDED_BY(mutex) = 0;
  std::uint64_t rowsTaken SPISATOR_GUARDED_BY(mutex) = 0;
  // No row before it waits for a thread to claim it.
  std::uint64_t nextLookup SPISATOR_GUARDED_BY(mutex) = 0;
  int idleLookups SPISATOR_GUARDED_BY(mutex) = 0;  // lookup threads waiting for rows
  bool readingEnded SPISATOR_GUARDED_BY(mutex) = false;
  ScanOutcome outcome SPISATOR_GUARDED_BY(mutex);
  // What a thread of the pipeline raised before any stop; ends the Load.
  std::exception_ptr failure SPISATOR_GUARDED_BY(mutex);
  unsigned lookupThreads SPISATOR_GUARDED_BY(mutex) = 1;
  WorkerThreads threads{kMostThreads};

  // Calls between two empty TakeRows fold into one. None is made once the pipeline has gone: a
  // thread that outlives it must not reach its taker.
  void Notify() SPISATOR_EXCLUDES(notifyMutex) {
    if (notifyPending.exchange(true)) return;
    const MutexLock lock(notifyMutex);
    if (!pipelineGone) rowsReady();
  }
  // Waits for the calls of rowsReady under way. Those are few and short: a thread gets past
  // `notifyPending` only once after each TakeRows that found no row, so at most one per thread
  // waits here, and the window's call is a PostMessageW, which queues and never waits for the
  // window (it is not SendMessage). Such a thread runs below the window's priority: on a machine
  // with every processor busy, one preempted in its post holds this wait until it runs again.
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

  // Ends the Load with what a thread raised; the taker raises it again. After a stop it is only
  // how a thread ended: a call cancelled, a share gone as it was stopped.
  void Fail(std::exception_ptr error) SPISATOR_EXCLUDES(mutex) {
    {
      const MutexLock lock(mutex);
      if (!failure && !stop.stop_requested()) failure = std::move(error);
    }
    RequestStop();
    Notify();
  }

  // Starts a thread running `body`; it holds the state until it ends. None starts once the Load
  // has been stopped, unless `afterStop`. Only a thread of the pipeline, or the owner before its
  // first stop or within it, starts one, so none starts after the count has fallen to 0.
  bool StartThread(void (State::*body)(), bool afterStop = false) {
    if (!afterStop && stop.stop_requested()) return false;
    threads.Start([self = shared_from_this(), body] {
      if (self->settings.threadStarted) self->settings.threadStarted();
      (self.get()->*body)();
    });
    return true;
  }
};

// The reader: enumerates and composes every row through the listing rules, on its own thread.
class LoadPipeline::State::Reader final : public EntryRowTarget, public ScanObserver {
 public:
  explicit Reader(State& state) : state_(state) {}

  void AddFolderRow(std::u16string_view line) override {
    if (Add(line, {}, false)) state_.Notify();
  }
  void AddFileRow(std::u16string_view line, std::u16string_view path) override {
    Add(line, path, true);
  }

  bool Continue(std::uint64_t entriesSoFar) override {
    state_.entriesRead.store(entriesSoFar, std::memory_order_relaxed);
    return !state_.stop.stop_requested();
  }

 private:
  // Waits while too many rows are ahead of the taker; a stopped Load adds nothing. A folder row
  // gets its label at once, a file row room for the label its lookup writes. The row is made
  // before the lock is taken, and the lookup is woken after it is given back.
  bool Add(std::u16string_view line, std::u16string_view path, bool file) {
    if (line.size() + path.size() + state_.labelRoom > UINT32_MAX / 2)
      throw std::length_error("row too long");
    PendingRow row =
        file ? PendingRow(line, path, state_.labelRoom) : PendingRow(line, kNoSizeLabel);
    bool wakeALookup = false;
    {
      MutexLock lock(state_.mutex);
      // Rows taken wait to be let go until the next take, a batch at most: the ring has room for
      // them beside the rows ahead.
      while (!state_.stop.stop_requested() &&
             state_.rowsAdded - state_.rowsTaken >= state_.settings.rowsAhead)
        lock.Wait(state_.roomReady);
      if (state_.stop.stop_requested()) return false;
      state_.Row(state_.rowsAdded) = std::move(row);
      ++state_.rowsAdded;
      // Waking a thread is a call into the system (under Wine a round trip to its server), so an
      // idle lookup is woken for a claim's worth of rows; fewer it finds on its own look.
      wakeALookup =
          file && state_.idleLookups > 0 && state_.rowsAdded - state_.nextLookup >= kMostClaimed;
    }
    if (wakeALookup) state_.lookupsWaiting.notify_one();
    return true;
  }

  State& state_;
};

// Ends the reading. Whatever failed after a stop (a call cancelled with "operation aborted", a
// share gone as it was stopped) ends it as stopped.
void LoadPipeline::State::EndReading(ScanOutcome ended) {
  {
    const MutexLock lock(mutex);
    if (ended.end == ScanEnd::kFailed && stop.stop_requested()) {
      ended.end = ScanEnd::kStopped;
      ended.errorCode = 0;
    }
    readingEnded = true;
    outcome = ended;
  }
  lookupsWaiting.notify_all();
  Notify();
}

void LoadPipeline::State::Read() {
  ScanOutcome ended;
  try {
    Reader reader(*this);
    EntryRows rows(folderPath, options);
    // A stop that came before the first call: no call is made that a cancel might miss.
    if (stop.stop_requested()) {
      ended.end = ScanEnd::kStopped;
    } else {
      ended = EnumerateEntries(folderPath, *enumeration, rows, reader, &reader);
    }
  } catch (...) {
    // The taker raises what was raised; the stop that Fail asks for keeps the outcome from
    // adding a failure of its own.
    Fail(std::current_exception());
    ended = {ScanEnd::kFailed, 0, entriesRead.load(std::memory_order_relaxed)};
  }
  EndReading(ended);
}

// One lookup thread: claims the oldest rows that wait for a size, a few at a time, so the rows
// at the front, which the taker waits for, are looked up first.
void LoadPipeline::State::LookUpRows() {
  std::vector<PendingRow*> claimed;
  try {
    // Claiming, under the lock, then never allocates.
    claimed.reserve(kMostClaimed);
  } catch (...) {
    Fail(std::current_exception());
    return;
  }
  MutexLock lock(mutex);
  while (!stop.stop_requested()) {
    if (nextLookup == rowsAdded) {
      if (readingEnded) break;
      // The loop tests again what woke it: rows, the reading's end or a stop.
      ++idleLookups;
      lock.WaitFor(lookupsWaiting, kLookAgainAfter);
      --idleLookups;
      continue;
    }
    // A share of what is there, so every thread has some while the rows last.
    const std::uint64_t waiting = rowsAdded - nextLookup;
    const std::size_t most = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(waiting / lookupThreads, 1, kMostClaimed));
    claimed.clear();
    // Rows with a label from the start (folders) may have been taken before any thread passed.
    nextLookup = std::max(nextLookup, rowsTaken);
    while (claimed.size() < most && nextLookup < rowsAdded) {
      PendingRow& row = Row(nextLookup++);
      if (!row.done) claimed.push_back(&row);
    }
    if (claimed.empty()) continue;
    lock.Unlock();
    for (PendingRow* row : claimed) {
      if (stop.stop_requested()) break;
      const std::u16string label =
          FormatSizeLabel(sizes->QueryFileSize(row->Path()), options.decimalSeparator);
      if (label.size() > labelRoom) throw std::length_error("size label too long");
      row->SetLabel(label);
    }
    lock.Lock();
    if (stop.stop_requested()) break;
    for (PendingRow* row : claimed) row->done = true;
    lock.Unlock();
    Notify();
    lock.Lock();
  }
}

void LoadPipeline::State::LookUp() {
  try {
    LookUpRows();
  } catch (...) {
    Fail(std::current_exception());
  }
}

// After a stop: cancels the calls the other threads still wait in, again and again, until they
// have all ended or kCancelFor has passed.
void LoadPipeline::State::Cancel() {
  const auto until = std::chrono::steady_clock::now() + kCancelFor;
  while (threads.Running() > 1) {  // this one counts too
    enumeration->CancelWaits();
    sizes->CancelWaits();
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) break;
    threads.WaitUntilAtMost(1, std::min(now + kCancelEvery, until));
  }
}

// The first thread finds out how many lookups to keep in flight, starts them, then reads.
void LoadPipeline::State::Start() {
  try {
    unsigned lookups = settings.lookupThreads;
    // Asked here, beside the window: finding out about a share may wait on it.
    if (lookups == 0) lookups = sizes->LookupsInFlight(folderPath);
    lookups = std::clamp(lookups, 1u, kMostLookupThreads);
    {
      const MutexLock lock(mutex);
      lookupThreads = lookups;
    }
    for (unsigned i = 0; i < lookups && StartThread(&State::LookUp); ++i) {
    }
  } catch (...) {
    Fail(std::current_exception());
    EndReading({ScanEnd::kStopped, 0, 0});
    return;
  }
  Read();
}

LoadPipeline::LoadPipeline(std::u16string folderPath, ScanOptions options,
                           std::shared_ptr<DirectoryEnumeration> enumeration,
                           std::shared_ptr<FileSizeLookup> sizes, LoadSettings settings,
                           std::function<void()> rowsReady)
    : state_(std::make_shared<State>(std::move(folderPath), std::move(options),
                                     std::move(enumeration), std::move(sizes), settings,
                                     std::move(rowsReady))) {
  state_->StartThread(&State::Start);
}

LoadPipeline::~LoadPipeline() {
  Stop();
  state_->PipelineGone();
  // A thread may wait on a share that never answers: it ends by itself, later.
  state_->threads.Release();
}

std::size_t LoadPipeline::TakeRows(RowSink& sink, std::size_t maxRows) {
  State& state = *state_;
  // A few hundred rows at a time: found done under the lock, read in place after it, since no
  // other thread touches a row once it is done, and let go at the next take, once given (or once
  // the sink has raised).
  std::array<const PendingRow*, kTakenAtOnce> ready;
  std::size_t given = 0;
  while (given < maxRows) {
    std::size_t count = 0;
    // Their texts are freed after the lock, so the reader and the lookups never wait behind it.
    std::array<std::u16string, kTakenAtOnce> gone;
    {
      const MutexLock lock(state.mutex);
      for (std::size_t i = 0; state.rowsLetGo < state.rowsTaken; ++i, ++state.rowsLetGo)
        gone[i] = std::move(state.Row(state.rowsLetGo).text);
      if (state.failure) std::rethrow_exception(std::exchange(state.failure, nullptr));
      if (state.stop.stop_requested()) break;
      const std::uint64_t first = state.rowsTaken;
      const std::size_t most = std::min(kTakenAtOnce, maxRows - given);
      while (count < most && first + count < state.rowsAdded) {
        const PendingRow& row = state.Row(first + count);
        if (!row.done) break;
        ready[count++] = &row;
      }
      state.rowsTaken = first + count;
      // Nothing was ready: the next row that is done tells the taker again.
      if (given == 0 && count == 0) state.notifyPending.store(false);
    }
    state.roomReady.notify_all();
    if (count == 0) break;
    for (std::size_t i = 0; i < count; ++i) sink.AddRow(ready[i]->Line(), ready[i]->Label());
    given += count;
  }
  return given;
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
  State& state = *state_;
  state.RequestStop();
  // Once, even after a thread's own failure has stopped the Load: the others may wait in calls.
  // The calls waiting now are cancelled at once; those that begin later, by a thread that cancels
  // again while any is left.
  if (state.cancelling.exchange(true)) return;
  if (state.threads.Running() == 0) return;
  state.enumeration->CancelWaits();
  state.sizes->CancelWaits();
  try {
    state.StartThread(&State::Cancel, true);
  } catch (...) {
    // No thread to cancel again: the cancel above is all there is.
  }
}

bool LoadPipeline::WaitForThreads(std::chrono::milliseconds timeout) {
  return state_->threads.JoinAll(timeout);
}

}  // namespace spisator::core
