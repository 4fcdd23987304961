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

// Gives `entries`, then the end or a failure after `failAfter` of them; can be told to stop
// giving until released.
class Enumeration final : public DirectoryEnumeration {
 public:
  explicit Enumeration(std::vector<Entry> entries, std::size_t failAfter = SIZE_MAX,
                       std::uint32_t error = 0)
      : entries_(std::move(entries)), failAfter_(failAfter), error_(error) {}

  FindResult FindFirst(std::u16string_view, DirectoryEntry& entry) override { return Next(entry); }
  FindResult FindNext(DirectoryEntry& entry) override { return Next(entry); }
  void FindClose() override { closes.fetch_add(1); }
  void CancelWaits() override { cancels.fetch_add(1); }

  // From then on, the entry after `index` waits until Release.
  void BlockAfter(std::size_t index) { blockAfter_ = index; }
  void Release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  bool Blocked() const { return blocked_.load(); }

  std::atomic<int> closes{0};
  std::atomic<int> cancels{0};

 private:
  FindResult Next(DirectoryEntry& entry) {
    if (next_ == blockAfter_) {
      blocked_ = true;
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return released_; });
    }
    if (next_ == failAfter_) return FindFailed(error_);
    if (next_ == entries_.size()) return kNoMoreEntries;
    current_ = entries_[next_].name;
    entry.name = current_;
    entry.attributes = entries_[next_++].attributes;
    return kFoundEntry;
  }

  std::vector<Entry> entries_;
  std::size_t failAfter_;
  std::uint32_t error_;
  std::size_t next_ = 0;
  std::size_t blockAfter_ = SIZE_MAX;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  std::atomic<bool> blocked_{false};
  std::u16string current_;
};

// A size that only the path decides, so every lookup of a file gives the same answer on any
// thread; each lookup takes a while that differs from file to file, so lookups finish out of
// order. Counts the lookups in flight at once.
class Sizes final : public FileSizeLookup {
 public:
  explicit Sizes(std::chrono::microseconds longest = 0us) : longest_(longest) {}

  std::uint64_t QueryFileSize(std::u16string_view path) override {
    const int inFlight = inFlight_.fetch_add(1) + 1;
    int most = mostInFlight.load();
    while (inFlight > most && !mostInFlight.compare_exchange_weak(most, inFlight)) {
    }
    const std::uint64_t size = SizeOf(path);
    if (longest_ > 0us) std::this_thread::sleep_for(longest_ * static_cast<int>(size % 7) / 6);
    // The count this lookup made, not the count when it looks: two lookups that end together
    // would both read the later one, and none would raise.
    const int made = lookups.fetch_add(1) + 1;
    inFlight_.fetch_sub(1);
    if (throwAt_ != 0 && made == throwAt_) throw std::runtime_error("lookup failed");
    return size;
  }
  unsigned LookupsInFlight(std::u16string_view folderPath) override {
    askedFor = std::u16string(folderPath);
    askedOn = std::this_thread::get_id();
    return inFlightAnswer;
  }
  void CancelWaits() override { cancels.fetch_add(1); }

  static std::uint64_t SizeOf(std::u16string_view path) {
    std::uint64_t size = 0;
    for (char16_t unit : path) size = size * 31 + unit;
    return size % 3000000;  // B, KB and MB labels, and now and then 0
  }
  void ThrowAtLookup(int n) { throwAt_ = n; }

  std::atomic<int> lookups{0};
  std::atomic<int> mostInFlight{0};
  std::atomic<int> cancels{0};
  unsigned inFlightAnswer = 3;
  std::u16string askedFor;
  std::thread::id askedOn;

 private:
  std::chrono::microseconds longest_;
  std::atomic<int> inFlight_{0};
  int throwAt_ = 0;
};

using Row = std::pair<std::u16string, std::u16string>;

class Rows final : public RowSink {
 public:
  void AddRow(std::u16string_view line, std::u16string_view sizeLabel) override {
    rows.emplace_back(line, sizeLabel);
  }
  std::vector<Row> rows;
};

// What the one-thread scan lists for the same folder and options.
std::pair<std::vector<Row>, ScanOutcome> OneThread(const std::vector<Entry>& entries,
                                                   const ScanOptions& options,
                                                   std::size_t failAfter = SIZE_MAX,
                                                   std::uint32_t error = 0) {
  Enumeration enumeration(entries, failAfter, error);
  Sizes sizes;
  Rows sink;
  const ScanOutcome outcome = ScanFolder(kFolder, options, enumeration, sizes, sink);
  return {sink.rows, outcome};
}

// Takes rows as a window does: woken by the pipeline, a few at a time, until the Load has ended.
class Taker {
 public:
  Taker(std::shared_ptr<DirectoryEnumeration> enumeration, std::shared_ptr<FileSizeLookup> sizes,
        const ScanOptions& options, LoadSettings settings)
      : pipeline_(std::u16string(kFolder), options, std::move(enumeration), std::move(sizes),
                  settings, [this] {
                    const std::lock_guard lock(mutex_);
                    ++wakeUps_;
                    woken_.notify_all();
                  }) {}

  // Takes until the Load has ended or `rows` rows are taken; false when nothing came in 10 s.
  bool TakeUntilEnd(std::size_t rows = SIZE_MAX, std::size_t perTurn = 37) {
    while (!pipeline_.Ended() && sink_.rows.size() < rows) {
      {
        std::unique_lock lock(mutex_);
        if (!woken_.wait_for(lock, 10s, [&] { return wakeUps_ != seen_; })) return false;
        seen_ = wakeUps_;
      }
      // A wake-up may stand for many batches; each turn takes only some of them.
      while (pipeline_.TakeRows(sink_, std::min(perTurn, rows - sink_.rows.size())) > 0) {
      }
    }
    return true;
  }

  LoadPipeline& pipeline() { return pipeline_; }
  const std::vector<Row>& rows() const { return sink_.rows; }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  int wakeUps_ = 0;
  int seen_ = 0;
  Rows sink_;
  LoadPipeline pipeline_;
};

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
    int entries;
  } folderCases[] = {
      {"files, numbered", Files(), 3000},
      {"an extension on two lines: rows twice, one number, two lookups",
       Files({u"txt", u"TXT", u"pdf"}), 3000},
      {"extensions left out", Files({u"txt"}, true), 3000},
      {"anchors", anchors, 3000},
      {"folders, system ones left out", folders, 3000},
      {"rows longer than a block, a separator of three units", longRows, 300},
      {"an empty folder", Files(), 0},
      {"only . and ..", folders, 2},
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
    const std::vector<Entry> entries = MixedFolder(c.entries);
    const auto [expected, outcome] = OneThread(entries, c.options);
    for (const auto& shape : shapes) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << shape.threads << " lookup threads");
      auto sizes = std::make_shared<Sizes>(20us);
      Taker taker(std::make_shared<Enumeration>(entries), sizes, c.options, shape.settings);
      ASSERT_TRUE(taker.TakeUntilEnd());
      EXPECT_EQ(taker.rows(), expected);
      const ScanOutcome ended = taker.pipeline().Outcome();
      EXPECT_EQ(ended.end, ScanEnd::kComplete);
      EXPECT_EQ(ended.entriesRead, outcome.entriesRead);
      EXPECT_EQ(taker.pipeline().EntriesRead(), outcome.entriesRead);
      EXPECT_LE(sizes->mostInFlight.load(), static_cast<int>(shape.threads));
      EXPECT_TRUE(taker.pipeline().WaitForThreads(10s));
    }
  }
}

TEST(LoadPipeline, LooksUpSizesInParallelAsManyAsTheLookupAsks) {
  const std::vector<Entry> entries = MixedFolder(400);
  auto sizes = std::make_shared<Sizes>(2ms);
  sizes->inFlightAnswer = 6;
  const std::thread::id caller = std::this_thread::get_id();
  Taker taker(std::make_shared<Enumeration>(entries), sizes, Files(), LoadSettings{});
  ASSERT_TRUE(taker.TakeUntilEnd());
  EXPECT_EQ(taker.rows(), OneThread(entries, Files()).first);
  EXPECT_EQ(sizes->askedFor, kFolder);
  EXPECT_NE(sizes->askedOn, caller) << "asked beside the caller: it may wait on a share";
  EXPECT_GE(sizes->mostInFlight.load(), 2) << "lookups of different files at once";
  EXPECT_LE(sizes->mostInFlight.load(), 6);
  EXPECT_TRUE(taker.pipeline().WaitForThreads(10s));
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
  }
}

TEST(LoadPipeline, AStopKeepsARowPrefixEndsTheThreadsAndClosesTheEnumeration) {
  const std::vector<Entry> entries = MixedFolder(50000);
  const std::vector<Row> all = OneThread(entries, Files()).first;
  auto enumeration = std::make_shared<Enumeration>(entries);
  auto sizes = std::make_shared<Sizes>(5us);
  Taker taker(enumeration, sizes, Files(), {.rowsAhead = 1000});
  ASSERT_TRUE(taker.TakeUntilEnd(1500));
  taker.pipeline().Stop();
  EXPECT_TRUE(taker.pipeline().Ended()) << "no row is taken after a stop";
  Rows after;
  EXPECT_EQ(taker.pipeline().TakeRows(after, SIZE_MAX), 0u);
  ASSERT_TRUE(taker.pipeline().WaitForThreads(10s));
  EXPECT_EQ(taker.pipeline().Outcome().end, ScanEnd::kStopped);
  ASSERT_EQ(taker.rows().size(), 1500u);
  EXPECT_TRUE(std::equal(taker.rows().begin(), taker.rows().end(), all.begin()));
  EXPECT_LT(sizes->lookups.load(), static_cast<int>(all.size())) << "stopped long before the end";
  EXPECT_EQ(enumeration->closes.load(), 1);
  EXPECT_EQ(enumeration->cancels.load(), 1);
  EXPECT_EQ(sizes->cancels.load(), 1);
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
    while (!enumeration->Blocked()) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(taker.pipeline().Ended());
    taker.pipeline().Stop();
    EXPECT_EQ(enumeration->cancels.load(), 1);
    EXPECT_TRUE(taker.pipeline().Ended()) << "the taker need not wait for the reader";
    EXPECT_FALSE(taker.pipeline().WaitForThreads(20ms));
  }  // the pipeline goes while its reader still waits
  EXPECT_TRUE(enumeration->Blocked());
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

}  // namespace
}  // namespace spisator::core
