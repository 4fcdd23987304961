// The Load's pipeline against the one-thread scan: the same rows and labels in the same order,
// whatever the threads, the batch sizes and the order in which lookups finish.
#include "core/load_pipeline.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/text.h"

namespace spisator::core {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kDir = kAttributeDirectory;
constexpr std::u16string_view kFolder = u"\\\\serwer\\udział";

struct Entry {
  std::u16string name;
  std::uint32_t attributes = 0;
};

// A folder of `count` entries of every kind the listing rules tell apart: files with and without
// extensions, desktop.ini, "." and "..", plain and system folders.
std::vector<Entry> MixedFolder(int count) {
  std::vector<Entry> entries = {{u".", kDir}, {u"..", kDir}};
  const char16_t* const extensions[] = {u".txt", u".TXT", u".pdf", u"", u".tar.gz", u"."};
  for (int i = 0; static_cast<int>(entries.size()) < count; ++i) {
    const std::u16string number = IntToText(i);
    switch (i % 9) {
      case 0:
        entries.push_back({u"katalog" + number, kDir});
        break;
      case 1:
        entries.push_back({i % 2 ? u"$Recycle.Bin" : u"System Volume Information", kDir});
        break;
      case 2:
        entries.push_back({u"Desktop.ini", 0x20});
        break;
      default:
        entries.push_back({u"plik" + number + extensions[i % 6], 0x20});
        break;
    }
  }
  return entries;
}

// The codes a share's calls end with: cancelled by CancelSynchronousIo, the share gone.
constexpr std::uint32_t kOperationAborted = 995;
constexpr std::uint32_t kNetNameDeleted = 64;

// How a call held at the gate ends when it is not let through.
enum class Stuck : std::uint8_t {
  kUntilLetThrough,      // a cancel changes nothing: a file system that never answers
  kAbortedByACancel,     // a cancel that finds the call waiting ends it with 995, as Windows does
  kFailsOnceLetThrough,  // let through after the stop, it fails: the share went as it was stopped
};

// Gives `entries`, then the end or a failure after `failAfter` of them. A gate can hold the
// entries from some index on until the test lets them through; a cancel reaches only a call that
// waits at the gate, as CancelSynchronousIo reaches only a call in progress, and a call can be
// held before it begins (between the stop's check and the system call).
class Enumeration final : public DirectoryEnumeration {
 public:
  explicit Enumeration(std::vector<Entry> entries, std::size_t failAfter = SIZE_MAX,
                       std::uint32_t error = 0)
      : entries_(std::move(entries)), failAfter_(failAfter), error_(error) {}

  FindResult FindFirst(std::u16string_view, DirectoryEntry& entry) override {
    firsts.fetch_add(1);
    return Next(entry);
  }
  FindResult FindNext(DirectoryEntry& entry) override { return Next(entry); }
  void FindClose() override { closes.fetch_add(1); }
  void CancelWaits() override {
    cancels.fetch_add(1);
    const std::lock_guard lock(mutex_);
    if (waiting_) {
      cancelledWhileWaiting_ = true;
      changed_.notify_all();
    }
  }

  // The entries from `index` on wait at the gate, and end there as `stuck` says.
  void BlockAfter(std::size_t index, Stuck stuck = Stuck::kUntilLetThrough) {
    const std::lock_guard lock(mutex_);
    givenUpTo_ = index;
    stuck_ = stuck;
  }
  // Lets through the entries before `count`, if not yet.
  void GiveUpTo(std::size_t count) {
    const std::lock_guard lock(mutex_);
    givenUpTo_ = std::max(givenUpTo_, count);
    changed_.notify_all();
  }
  void Release() { GiveUpTo(SIZE_MAX); }
  // The call for entry `index` raises, as a reader that runs out of memory.
  void ThrowAt(std::size_t index) { throwAt_ = index; }
  // The call at the gate waits before it begins, until LetTheCallBegin.
  void HoldTheNextCall() {
    const std::lock_guard lock(mutex_);
    holdTheCall_ = true;
  }
  void LetTheCallBegin() {
    const std::lock_guard lock(mutex_);
    holdTheCall_ = false;
    changed_.notify_all();
  }
  // Waits, with a generous bound, until a call waits at the gate (or before it begins).
  bool WaitUntilWaiting() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return waiting_; });
  }
  bool WaitUntilHeldBeforeTheCall() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return heldBeforeTheCall_; });
  }
  bool Waiting() {
    const std::lock_guard lock(mutex_);
    return waiting_;
  }
  // Entries handed out so far.
  std::size_t Given() {
    const std::lock_guard lock(mutex_);
    return next_;
  }

  std::atomic<int> firsts{0};
  std::atomic<int> closes{0};
  std::atomic<int> cancels{0};

 private:
  FindResult Next(DirectoryEntry& entry) {
    std::unique_lock lock(mutex_);
    if (holdTheCall_ && next_ >= givenUpTo_) {
      heldBeforeTheCall_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return !holdTheCall_; });
      heldBeforeTheCall_ = false;
    }
    if (next_ >= givenUpTo_) {
      waiting_ = true;
      cancelledWhileWaiting_ = false;
      changed_.notify_all();
      changed_.wait(lock, [&] {
        return next_ < givenUpTo_ || (stuck_ == Stuck::kAbortedByACancel && cancelledWhileWaiting_);
      });
      waiting_ = false;
      if (next_ >= givenUpTo_) return FindFailed(kOperationAborted);
      if (stuck_ == Stuck::kFailsOnceLetThrough) return FindFailed(kNetNameDeleted);
    }
    if (next_ == throwAt_) throw std::runtime_error("no memory for the entry");
    if (next_ == failAfter_) return FindFailed(error_);
    if (next_ == entries_.size()) return kNoMoreEntries;
    current_ = entries_[next_].name;
    entry.name = current_;
    entry.attributes = entries_[next_++].attributes;
    return kFoundEntry;
  }

  const std::vector<Entry> entries_;
  const std::size_t failAfter_;
  const std::uint32_t error_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;
  std::size_t givenUpTo_ = SIZE_MAX;
  Stuck stuck_ = Stuck::kUntilLetThrough;
  bool waiting_ = false;
  bool cancelledWhileWaiting_ = false;
  bool holdTheCall_ = false;
  bool heldBeforeTheCall_ = false;
  std::size_t throwAt_ = SIZE_MAX;
  std::u16string current_;
};

// A size that only the path decides, so every lookup of a file gives the same answer on any
// thread; each lookup takes a while that differs from file to file, so lookups finish out of
// order. Counts the lookups in flight at once. Lookups, and the answer to LookupsInFlight, can
// be held until the test lets them go; held lookups can be told to fail when let go, as those of
// a share that went away as the Load was stopped.
class Sizes final : public FileSizeLookup {
 public:
  explicit Sizes(std::chrono::microseconds longest = 0us) : longest_(longest) {}

  std::uint64_t QueryFileSize(std::u16string_view path) override {
    bool failed = false;
    {
      std::unique_lock lock(mutex_);
      const int inFlight = ++inFlight_;
      mostInFlight = std::max(mostInFlight.load(), inFlight);
      changed_.notify_all();
      changed_.wait(lock, [&] { return !holdLookups_; });
      failed = failWhenLetGo_;
    }
    const std::uint64_t size = SizeOf(path);
    if (longest_ > 0us) std::this_thread::sleep_for(longest_ * static_cast<int>(size % 7) / 6);
    // The count this lookup made, not the count when it looks: two lookups that end together
    // would both read the later one, and none would raise.
    const int made = lookups.fetch_add(1) + 1;
    {
      const std::lock_guard lock(mutex_);
      --inFlight_;
    }
    if (failed) throw std::runtime_error("the share went away");
    if (throwAt_ != 0 && made == throwAt_) throw std::runtime_error("lookup failed");
    return size;
  }
  unsigned LookupsInFlight(std::u16string_view folderPath) override {
    std::unique_lock lock(mutex_);
    askedFor = std::u16string(folderPath);
    askedOn = std::this_thread::get_id();
    answerAsked_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !holdTheAnswer_; });
    return inFlightAnswer;
  }
  void CancelWaits() override { cancels.fetch_add(1); }

  static std::uint64_t SizeOf(std::u16string_view path) {
    std::uint64_t size = 0;
    for (char16_t unit : path) size = size * 31 + unit;
    return size % 3000000;  // B, KB and MB labels, and now and then 0
  }
  void ThrowAtLookup(int n) { throwAt_ = n; }

  void HoldLookups() {
    const std::lock_guard lock(mutex_);
    holdLookups_ = true;
  }
  // Lets the held lookups go; with `fail`, each of them raises.
  void LetLookupsGo(bool fail = false) {
    const std::lock_guard lock(mutex_);
    holdLookups_ = false;
    failWhenLetGo_ = fail;
    changed_.notify_all();
  }
  // Waits, with a generous bound, until `count` lookups are in flight.
  bool WaitUntilInFlight(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return inFlight_ >= count; });
  }
  int InFlight() {
    const std::lock_guard lock(mutex_);
    return inFlight_;
  }
  void HoldTheAnswer() {
    const std::lock_guard lock(mutex_);
    holdTheAnswer_ = true;
  }
  bool WaitUntilTheAnswerIsAsked() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return answerAsked_; });
  }
  void Answer() {
    const std::lock_guard lock(mutex_);
    holdTheAnswer_ = false;
    changed_.notify_all();
  }

  std::atomic<int> lookups{0};
  std::atomic<int> mostInFlight{0};
  std::atomic<int> cancels{0};
  unsigned inFlightAnswer = 3;
  std::u16string askedFor;
  std::thread::id askedOn;

 private:
  const std::chrono::microseconds longest_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int inFlight_ = 0;
  bool holdLookups_ = false;
  bool failWhenLetGo_ = false;
  bool holdTheAnswer_ = false;
  bool answerAsked_ = false;
  int throwAt_ = 0;
};

using Row = std::pair<std::u16string, std::u16string>;

class Rows : public RowSink {
 public:
  void AddRow(std::u16string_view line, std::u16string_view sizeLabel) override {
    BeforeRow();
    rows.emplace_back(line, sizeLabel);
  }
  std::vector<Row> rows;

 protected:
  // Runs with the row handed over but not yet read.
  virtual void BeforeRow() {}
};

// What the one-thread scan lists for the same folder and options.
std::pair<std::vector<Row>, ScanOutcome> OneThread(const std::vector<Entry>& entries,
                                                   const ScanOptions& options,
                                                   std::size_t failAfter = SIZE_MAX,
                                                   std::uint32_t error = 0) {
  Enumeration enumeration(entries, failAfter, error);
  Sizes sizes;
  Rows sink;
  const ScanOutcome outcome = ScanFolderOnOneThread(kFolder, options, enumeration, sizes, sink);
  return {sink.rows, outcome};
}

// Takes rows as a window does: woken by the pipeline, a few at a time, until the Load has ended.
class Taker {
 public:
  Taker(std::shared_ptr<DirectoryEnumeration> enumeration, std::shared_ptr<FileSizeLookup> sizes,
        const ScanOptions& options, LoadSettings settings, Rows* sink = nullptr)
      : sink_(sink != nullptr ? *sink : ownSink_),
        pipeline_(std::u16string(kFolder), options, std::move(enumeration), std::move(sizes),
                  settings, [this] {
                    const std::lock_guard lock(mutex_);
                    ++wakeUps_;
                    woken_.notify_all();
                  }) {}

  // Takes until the Load has ended or `rows` rows are taken; false when nothing came in 10 s.
  bool TakeUntilEnd(std::size_t rows = SIZE_MAX, std::size_t perTurn = 37) {
    while (!pipeline_.Ended() && sink_.rows.size() < rows) {
      // A turn takes only some of what is ready; the pipeline's word comes after a take that
      // found nothing.
      std::size_t took = 0;
      do {
        took = pipeline_.TakeRows(sink_, std::min(perTurn, rows - sink_.rows.size()));
      } while (took > 0 && sink_.rows.size() < rows);
      if (took == 0 && !pipeline_.Ended() && !WaitForWakeUp()) return false;
    }
    return true;
  }

  // Waits for a word from the pipeline since the last one seen; false when none came in 10 s.
  bool WaitForWakeUp() {
    std::unique_lock lock(mutex_);
    if (!woken_.wait_for(lock, 10s, [&] { return wakeUps_ != seen_; })) return false;
    seen_ = wakeUps_;
    return true;
  }

  LoadPipeline& pipeline() { return pipeline_; }
  const std::vector<Row>& rows() const { return sink_.rows; }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  int wakeUps_ = 0;
  int seen_ = 0;
  Rows ownSink_;
  Rows& sink_;
  LoadPipeline pipeline_;
};

// Short file rows and, from entry 400 on, every 40th a row of about a block's size, some a few
// units below it and some a few above, so rows longer than a block come while blocks of short rows
// wait to be used again.
std::vector<Entry> AroundABlock(int count) {
  std::vector<Entry> entries = MixedFolder(count);
  for (int i = 400, k = 0; i < count; i += 40, ++k)
    entries[static_cast<std::size_t>(i)] = {std::u16string(8150 + k % 40, u'x') + u".bin", 0x20};
  return entries;
}

ScanOptions Files(std::vector<std::u16string> lines = {}, bool exclude = false) {
  ScanOptions options;
  options.listFolders = false;
  options.numbered = true;
  options.prefix = u"<";
  options.suffix = u">";
  options.extensionLines = std::move(lines);
  options.excludeExtensions = exclude;
  options.decimalSeparator = u",";
  return options;
}

TEST(LoadPipeline, GivesTheRowsAndLabelsOfTheOneThreadScanInItsOrder) {
  ScanOptions folders;
  folders.prefix = u"[";
  folders.numbered = true;
  ScanOptions anchors = Files();
  anchors.numbered = false;
  anchors.anchorForm = true;
  // Rows that fill a block of their own, and labels with the longest separator a locale has.
  ScanOptions longRows = Files();
  longRows.prefix = std::u16string(20000, u'p');
  longRows.decimalSeparator = u"·,·";
  const struct {
    const char* name;
    ScanOptions options;
    std::vector<Entry> entries;
  } folderCases[] = {
      {"files, numbered", Files(), MixedFolder(3000)},
      {"an extension on two lines: rows twice, one number, two lookups",
       Files({u"txt", u"TXT", u"pdf"}), MixedFolder(3000)},
      {"extensions left out", Files({u"txt"}, true), MixedFolder(3000)},
      {"anchors", anchors, MixedFolder(3000)},
      {"folders, system ones left out", folders, MixedFolder(3000)},
      {"rows longer than a block, a separator of three units", longRows, MixedFolder(300)},
      {"rows on both sides of a block's size", Files(), AroundABlock(2000)},
      {"files of a folder with only . and ..", Files(), MixedFolder(0)},
      {"folders of a folder with only . and ..", folders, MixedFolder(2)},
      {"an enumeration without a single entry", Files(), {}},
  };
  const struct {
    unsigned threads;
    LoadSettings settings;
  } shapes[] = {
      {1, {.rowsAhead = 1, .lookupThreads = 1}},
      {4, {.rowsAhead = 40, .lookupThreads = 4}},
      {16, {.lookupThreads = 16}},
  };
  for (const auto& c : folderCases) {
    const auto [expected, outcome] = OneThread(c.entries, c.options);
    for (const auto& shape : shapes) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << shape.threads << " lookup threads");
      auto sizes = std::make_shared<Sizes>(20us);
      auto enumeration = std::make_shared<Enumeration>(c.entries);
      Taker taker(enumeration, sizes, c.options, shape.settings);
      ASSERT_TRUE(taker.TakeUntilEnd());
      EXPECT_EQ(taker.rows(), expected);
      const ScanOutcome ended = taker.pipeline().Outcome();
      EXPECT_EQ(ended.end, ScanEnd::kComplete);
      EXPECT_EQ(ended.entriesRead, outcome.entriesRead);
      EXPECT_EQ(taker.pipeline().EntriesRead(), outcome.entriesRead);
      EXPECT_LE(sizes->mostInFlight.load(), static_cast<int>(shape.threads));
      EXPECT_TRUE(taker.pipeline().WaitForThreads(10s));
      EXPECT_EQ(enumeration->closes.load(), c.entries.empty() ? 0 : 1);
    }
  }
}

// The window reads the rows it took in place, after the lock: their places in the ring must not
// go back to the reader before the next take. The sink waits inside the first row of every take
// until the reader has added as many rows after that row as the rows ahead allow, and one more:
// in a ring without room for the taken rows that one lands on the row about to be read.
TEST(LoadPipeline, TakenRowsKeepTheirPlacesUntilTheTakerHasReadThem) {
  constexpr std::size_t kAhead = 300;
  constexpr std::size_t kFiles = 5000;
  constexpr std::size_t kPerTake = 256;  // as the window takes them
  std::vector<Entry> entries = {{u".", kDir}, {u"..", kDir}};
  for (std::size_t i = 0; i < kFiles; ++i)
    entries.push_back({u"plik" + IntToText(static_cast<int>(i)) + u".txt", 0x20});
  const std::vector<Row> all = OneThread(entries, Files()).first;

  class SlowRows final : public Rows {
   public:
    LoadPipeline* pipeline = nullptr;
    bool turnBegins = true;
    std::size_t waits = 0;  // takes during which the reader went on

   private:
    void BeforeRow() override {
      if (!turnBegins) return;
      turnBegins = false;
      // Every entry after "." and ".." is a file and a row; the reader counts an entry read once
      // its row is added.
      const std::size_t more = std::min(2 + rows.size() + kAhead + 1, 2 + kFiles);
      for (int i = 0; i < 10000 && pipeline->EntriesRead() < more; ++i)
        std::this_thread::sleep_for(1ms);
      ASSERT_GE(pipeline->EntriesRead(), more) << "the reader goes on while the taker reads";
      ++waits;
    }
  } sink;

  Taker taker(std::make_shared<Enumeration>(entries), std::make_shared<Sizes>(), Files(),
              {.rowsAhead = kAhead, .lookupThreads = 4}, &sink);
  sink.pipeline = &taker.pipeline();
  // Each take hands over the rows ready, up to kPerTake, and waits in its first row.
  while (!taker.pipeline().Ended()) {
    ASSERT_TRUE(taker.WaitForWakeUp());
    do sink.turnBegins = true;
    while (taker.pipeline().TakeRows(sink, kPerTake) > 0);
  }
  EXPECT_GE(sink.waits, kFiles / kPerTake);
  EXPECT_EQ(taker.rows(), all) << "every row with its own text and label";
  EXPECT_TRUE(taker.pipeline().WaitForThreads(10s));
}

// The lookups are held until the test lets them go: exactly as many wait at once as the lookup
// asked for, a local disk's share and a network share's.
TEST(LoadPipeline, LooksUpSizesInParallelAsManyAsTheLookupAsks) {
  const std::vector<Entry> entries = MixedFolder(2000);
  const std::vector<Row> all = OneThread(entries, Files()).first;
  for (const unsigned asked : {6u, 16u}) {
    SCOPED_TRACE(asked);
    auto sizes = std::make_shared<Sizes>();
    sizes->inFlightAnswer = asked;
    sizes->HoldLookups();
    const std::thread::id caller = std::this_thread::get_id();
    Taker taker(std::make_shared<Enumeration>(entries), sizes, Files(), LoadSettings{});
    EXPECT_TRUE(sizes->WaitUntilInFlight(static_cast<int>(asked)))
        << sizes->InFlight() << " lookups in flight";
    EXPECT_EQ(sizes->InFlight(), static_cast<int>(asked));
    sizes->LetLookupsGo();
    ASSERT_TRUE(taker.TakeUntilEnd());
    EXPECT_EQ(taker.rows(), all);
    EXPECT_EQ(sizes->askedFor, kFolder);
    EXPECT_NE(sizes->askedOn, caller) << "asked beside the caller: it may wait on a share";
    EXPECT_EQ(sizes->mostInFlight.load(), static_cast<int>(asked));
    EXPECT_TRUE(taker.pipeline().WaitForThreads(10s));
  }
}

TEST(LoadPipeline, AFailurePartWayKeepsTheRowsBeforeItAndItsCode) {
  const std::vector<Entry> entries = MixedFolder(2000);
  for (std::size_t failAfter : {std::size_t{0}, std::size_t{1}, std::size_t{777}}) {
    SCOPED_TRACE(failAfter);
    const auto [expected, outcome] = OneThread(entries, Files(), failAfter, 64);
    auto enumeration = std::make_shared<Enumeration>(entries, failAfter, 64);
    Taker taker(enumeration, std::make_shared<Sizes>(), Files(),
                {.rowsAhead = 50, .lookupThreads = 3});
    ASSERT_TRUE(taker.TakeUntilEnd());
    EXPECT_EQ(taker.rows(), expected);
    EXPECT_EQ(taker.pipeline().Outcome().end, ScanEnd::kFailed);
    EXPECT_EQ(taker.pipeline().Outcome().errorCode, 64u);
    EXPECT_EQ(taker.pipeline().Outcome().entriesRead, outcome.entriesRead);
    EXPECT_TRUE(taker.pipeline().WaitForThreads(10s));
    EXPECT_EQ(enumeration->closes.load(), failAfter == 0 ? 0 : 1);
    taker.pipeline().Stop();
    EXPECT_EQ(taker.pipeline().Outcome().end, ScanEnd::kFailed)
        << "a stop after it changes nothing";
    EXPECT_EQ(taker.pipeline().Outcome().errorCode, 64u);
  }
}

// The reader is held in the middle of the folder while the stop comes; let go, it may finish the
// call it was in, and reads nothing after it.
TEST(LoadPipeline, AStopKeepsARowPrefixEndsTheThreadsAndClosesTheEnumeration) {
  constexpr std::size_t kHeldAt = 2600;
  const std::vector<Entry> entries = MixedFolder(50000);
  const std::vector<Row> all = OneThread(entries, Files()).first;
  auto enumeration = std::make_shared<Enumeration>(entries);
  enumeration->BlockAfter(kHeldAt);
  auto sizes = std::make_shared<Sizes>(5us);
  Taker taker(enumeration, sizes, Files(), {.rowsAhead = 1000});
  ASSERT_TRUE(taker.TakeUntilEnd(1500));
  ASSERT_TRUE(enumeration->WaitUntilWaiting());
  taker.pipeline().Stop();
  EXPECT_TRUE(taker.pipeline().Ended()) << "no row is taken after a stop";
  enumeration->Release();
  Rows after;
  EXPECT_EQ(taker.pipeline().TakeRows(after, SIZE_MAX), 0u);
  ASSERT_TRUE(taker.pipeline().WaitForThreads(10s));
  EXPECT_EQ(taker.pipeline().Outcome().end, ScanEnd::kStopped);
  ASSERT_EQ(taker.rows().size(), 1500u);
  EXPECT_TRUE(std::equal(taker.rows().begin(), taker.rows().end(), all.begin()));
  EXPECT_LE(enumeration->Given(), kHeldAt + 1) << "entries read after the stop";
  EXPECT_LT(sizes->lookups.load(), static_cast<int>(all.size())) << "stopped long before the end";
  EXPECT_EQ(enumeration->closes.load(), 1);
}

// A share that stops answering: the stop cancels what the system can cancel, and neither the
// stop nor the pipeline's end waits for the thread stuck in the call.
TEST(LoadPipeline, AnEnumerationThatNeverAnswersKeepsNoOneWaiting) {
  const std::vector<Entry> entries = MixedFolder(500);
  auto enumeration = std::make_shared<Enumeration>(entries);
  enumeration->BlockAfter(300);
  std::weak_ptr<Enumeration> alive = enumeration;
  {
    Taker taker(enumeration, std::make_shared<Sizes>(), Files(), LoadSettings{});
    ASSERT_TRUE(taker.TakeUntilEnd(150)) << "the rows before the wait come";
    ASSERT_TRUE(enumeration->WaitUntilWaiting());
    EXPECT_FALSE(taker.pipeline().Ended());
    taker.pipeline().Stop();
    EXPECT_TRUE(taker.pipeline().Ended()) << "the taker need not wait for the reader";
    EXPECT_FALSE(taker.pipeline().WaitForThreads(20ms));
  }  // the pipeline goes while its reader still waits
  EXPECT_TRUE(enumeration->Waiting());
  EXPECT_GE(enumeration->cancels.load(), 1);
  enumeration->Release();
  enumeration.reset();
  // The reader ends on its own and frees what it held.
  for (int i = 0; i < 10000 && !alive.expired(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(alive.expired());
  // Let the detached thread leave its last instructions before the test ends.
  std::this_thread::sleep_for(20ms);
}

TEST(LoadPipeline, WhatALookupRaisesTheTakerRaisesAndTheLoadEnds) {
  const std::vector<Entry> entries = MixedFolder(3000);
  auto sizes = std::make_shared<Sizes>();
  sizes->ThrowAtLookup(500);
  Taker taker(std::make_shared<Enumeration>(entries), sizes, Files(), {.rowsAhead = 64});
  EXPECT_THROW(taker.TakeUntilEnd(), std::runtime_error);
  EXPECT_TRUE(taker.pipeline().WaitForThreads(10s));
  EXPECT_TRUE(taker.pipeline().Ended());
  const std::vector<Row> all = OneThread(entries, Files()).first;
  EXPECT_LT(taker.rows().size(), all.size());
  EXPECT_TRUE(std::equal(taker.rows().begin(), taker.rows().end(), all.begin()));
}

TEST(LoadPipeline, ARowComesWithItsLabelAsSoonAsItIsReadWhileTheFolderIsStillBeingRead) {
  const std::vector<Entry> entries = MixedFolder(1000);
  auto enumeration = std::make_shared<Enumeration>(entries);
  enumeration->BlockAfter(10);
  Taker taker(enumeration, std::make_shared<Sizes>(), Files(), LoadSettings{});
  ASSERT_TRUE(taker.TakeUntilEnd(5)) << "the first rows come before the rest is read";
  const std::vector<Row> all = OneThread(entries, Files()).first;
  EXPECT_TRUE(std::equal(taker.rows().begin(), taker.rows().end(), all.begin()));
  enumeration->Release();
  ASSERT_TRUE(taker.TakeUntilEnd());
  EXPECT_EQ(taker.rows(), all);
  EXPECT_TRUE(taker.pipeline().WaitForThreads(10s));
}

// Esc, a close answered "Tak" and the end of the session all stop the Load through Stop (Esc) or
// the pipeline's end (the window going); whatever a share then does, the Load ends as stopped: the
// rows so far stay and no failure is reported or raised. Under Wine a call stuck in a file system
// is not interrupted by CancelSynchronousIo: these fakes stand for what Windows does.
TEST(LoadPipeline, WhateverAStuckShareDoesAfterTheStopTheLoadEndsQuietly) {
  enum class Share { kNeverReturns, kAbortedByTheCancel, kFailsAfterTheStop, kLookupsFail };
  const struct {
    const char* name;
    Share share;
  } shares[] = {
      {"a listing that never returns", Share::kNeverReturns},
      {"a listing the cancel ends with 995", Share::kAbortedByTheCancel},
      {"a listing that fails after the stop", Share::kFailsAfterTheStop},
      {"lookups that fail after the stop", Share::kLookupsFail},
  };
  const struct {
    const char* name;
    bool pipelineGoes;  // the window goes (a close, the session's end); otherwise Esc
  } callers[] = {{"Esc", false}, {"a close or the session's end", true}};
  constexpr std::size_t kHeldAt = 300;
  const std::vector<Entry> entries = MixedFolder(1000);
  const std::vector<Row> all = OneThread(entries, Files()).first;
  for (const auto& share : shares)
    for (const auto& caller : callers) {
      SCOPED_TRACE(testing::Message() << share.name << ", " << caller.name);
      auto enumeration = std::make_shared<Enumeration>(entries);
      auto sizes = std::make_shared<Sizes>();
      if (share.share == Share::kLookupsFail) {
        enumeration->BlockAfter(kHeldAt, Stuck::kUntilLetThrough);
      } else {
        enumeration->BlockAfter(
            kHeldAt, share.share == Share::kAbortedByTheCancel  ? Stuck::kAbortedByACancel
                     : share.share == Share::kFailsAfterTheStop ? Stuck::kFailsOnceLetThrough
                                                                : Stuck::kUntilLetThrough);
      }
      std::weak_ptr<Enumeration> alive = enumeration;
      // The lookups wait on the share from the first: no row is done before the stop.
      if (share.share == Share::kLookupsFail) sizes->HoldLookups();
      {
        Taker taker(enumeration, sizes, Files(), {.lookupThreads = 4});
        if (share.share == Share::kLookupsFail) {
          ASSERT_TRUE(sizes->WaitUntilInFlight(4));
        } else {
          ASSERT_TRUE(taker.TakeUntilEnd(100));
        }
        ASSERT_TRUE(enumeration->WaitUntilWaiting());
        const std::size_t taken = taker.rows().size();
        if (caller.pipelineGoes) {
          // The pipeline goes before the share does what it does.
        } else {
          taker.pipeline().Stop();
          EXPECT_TRUE(taker.pipeline().Ended());
          EXPECT_EQ(taker.pipeline().Outcome().end, ScanEnd::kStopped);
        }
        switch (share.share) {
          case Share::kNeverReturns:
          case Share::kAbortedByTheCancel:
            break;
          case Share::kFailsAfterTheStop:
            if (!caller.pipelineGoes) enumeration->Release();
            break;
          case Share::kLookupsFail:
            if (!caller.pipelineGoes) {
              sizes->LetLookupsGo(true);
              enumeration->Release();
            }
            break;
        }
        if (!caller.pipelineGoes) {
          const bool ends = share.share != Share::kNeverReturns;
          EXPECT_EQ(taker.pipeline().WaitForThreads(ends ? 10s : 20ms), ends);
          Rows after;
          EXPECT_NO_THROW(EXPECT_EQ(taker.pipeline().TakeRows(after, SIZE_MAX), 0u));
          EXPECT_TRUE(taker.pipeline().Ended());
          EXPECT_EQ(taker.pipeline().Outcome().end, ScanEnd::kStopped) << "no box";
          EXPECT_EQ(taker.pipeline().Outcome().errorCode, 0u);
        }
        EXPECT_EQ(taker.rows().size(), taken) << "the rows so far stay";
        EXPECT_TRUE(std::equal(taker.rows().begin(), taker.rows().end(), all.begin()));
      }  // the pipeline goes; what its threads still do reaches no one
      sizes->LetLookupsGo(share.share == Share::kLookupsFail);
      enumeration->Release();
      enumeration.reset();
      sizes.reset();
      for (int i = 0; i < 10000 && !alive.expired(); ++i) std::this_thread::sleep_for(1ms);
      EXPECT_TRUE(alive.expired()) << "the threads ended and freed what they held";
    }
  // Let the detached threads leave their last instructions before the test ends.
  std::this_thread::sleep_for(20ms);
}

// A cancel reaches only a call in progress: a call that begins just after the stop's first
// cancel is ended by one issued again.
TEST(LoadPipeline, TheCancelIsIssuedAgainUntilTheStuckCallsHaveReturned) {
  const std::vector<Entry> entries = MixedFolder(1000);
  auto enumeration = std::make_shared<Enumeration>(entries);
  enumeration->BlockAfter(300, Stuck::kAbortedByACancel);
  enumeration->HoldTheNextCall();
  Taker taker(enumeration, std::make_shared<Sizes>(), Files(), LoadSettings{});
  ASSERT_TRUE(enumeration->WaitUntilHeldBeforeTheCall());
  taker.pipeline().Stop();
  // The reader is between its check of the stop and the call: the first cancels find nothing.
  for (int i = 0; i < 10000 && enumeration->cancels.load() < 2; ++i)
    std::this_thread::sleep_for(1ms);
  ASSERT_GE(enumeration->cancels.load(), 2) << "the cancel is issued again";
  enumeration->LetTheCallBegin();
  EXPECT_TRUE(taker.pipeline().WaitForThreads(10s)) << enumeration->cancels.load() << " cancels";
  EXPECT_GE(enumeration->cancels.load(), 3);
  EXPECT_EQ(taker.pipeline().Outcome().end, ScanEnd::kStopped);
}

// A lookup's failure ends the Load on its own; the stop that follows still cancels the reader's
// stuck call.
TEST(LoadPipeline, AStopAfterAThreadsOwnFailureStillCancelsTheOthers) {
  const std::vector<Entry> entries = MixedFolder(1000);
  auto enumeration = std::make_shared<Enumeration>(entries);
  enumeration->BlockAfter(300, Stuck::kAbortedByACancel);
  auto sizes = std::make_shared<Sizes>();
  sizes->HoldLookups();
  Taker taker(enumeration, sizes, Files(), LoadSettings{});
  ASSERT_TRUE(enumeration->WaitUntilWaiting());
  sizes->LetLookupsGo(true);
  EXPECT_THROW(taker.TakeUntilEnd(), std::runtime_error);
  taker.pipeline().Stop();
  EXPECT_TRUE(taker.pipeline().WaitForThreads(10s)) << "the reader's call was cancelled";
  EXPECT_EQ(taker.pipeline().Outcome().end, ScanEnd::kStopped) << "no second report";
}

// A stop that comes while the Load is still finding out how many lookups to make: the folder's
// listing never begins, so no call is left that a cancel could miss.
TEST(LoadPipeline, AStopBeforeTheFirstCallMakesNoCall) {
  auto enumeration = std::make_shared<Enumeration>(MixedFolder(100));
  auto sizes = std::make_shared<Sizes>();
  sizes->HoldTheAnswer();
  Taker taker(enumeration, sizes, Files(), LoadSettings{});
  ASSERT_TRUE(sizes->WaitUntilTheAnswerIsAsked());
  taker.pipeline().Stop();
  sizes->Answer();
  ASSERT_TRUE(taker.pipeline().WaitForThreads(10s));
  EXPECT_EQ(enumeration->firsts.load(), 0);
  EXPECT_EQ(taker.pipeline().Outcome().end, ScanEnd::kStopped);
}

// What the reader raises (no memory for a row) is what the taker raises; the outcome adds no
// failure with a code of its own, which the window would show as a second box.
TEST(LoadPipeline, WhatTheReaderRaisesTheTakerRaisesWithNoFailureOfItsOwn) {
  const std::vector<Entry> entries = MixedFolder(1000);
  auto enumeration = std::make_shared<Enumeration>(entries);
  enumeration->ThrowAt(500);
  Taker taker(enumeration, std::make_shared<Sizes>(), Files(), LoadSettings{});
  EXPECT_THROW(taker.TakeUntilEnd(), std::runtime_error);
  EXPECT_TRUE(taker.pipeline().WaitForThreads(10s));
  EXPECT_TRUE(taker.pipeline().Ended());
  EXPECT_NE(taker.pipeline().Outcome().end, ScanEnd::kFailed);
  const std::vector<Row> all = OneThread(entries, Files()).first;
  EXPECT_TRUE(std::equal(taker.rows().begin(), taker.rows().end(), all.begin()));
}

}  // namespace
}  // namespace spisator::core
