// A Load beside the window: the folder is read, its rows composed and its files' sizes looked up on
// threads of the pipeline's own, while the window's thread only takes the finished rows, in the
// enumeration's order, each together with its label. The rows and labels are exactly those of the
// ScanFolderOnOneThread over the same enumeration; only when each is ready differs.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/scan.h"

namespace spisator::core {

struct LoadSettings {
  // Rows read but not yet taken, at most: beyond it the reading waits for the taker, so a taker
  // slower than the disk does not fill the memory.
  std::size_t rowsAhead = 8 * 1024;
  // Lookups in flight at once; 0 asks the size lookup (LookupsInFlight).
  unsigned lookupThreads = 0;
  // Run first on each of the pipeline's threads, for what the platform sets per thread.
  std::function<void()> threadStarted = nullptr;
};

class LoadPipeline {
 public:
  // Starts reading `folderPath` at once. `rowsReady` is called from the pipeline's threads when
  // a row becomes ready to take or the Load ends; after one call it is not called again until a
  // TakeRows has found no row ready, so a taker that is woken takes until it runs dry.
  LoadPipeline(std::u16string folderPath, ScanOptions options,
               std::shared_ptr<DirectoryEnumeration> enumeration,
               std::shared_ptr<FileSizeLookup> sizes, LoadSettings settings,
               std::function<void()> rowsReady);
  // Stops the Load and never waits for a thread that is still inside a call: threads that have
  // ended are joined, the others finish on their own and free what they hold. `rowsReady` is not
  // called any more once the destructor has returned.
  ~LoadPipeline();
  LoadPipeline(const LoadPipeline&) = delete;
  LoadPipeline& operator=(const LoadPipeline&) = delete;

  // Hands up to `maxRows` of the rows ready, in order, to `sink`, each row with its label;
  // returns how many it gave. Raises what a thread of the pipeline raised before any stop. Only
  // one thread takes.
  std::size_t TakeRows(RowSink& sink, std::size_t maxRows);
  // True once the reading has ended and every row has been taken (after Stop: once the reading
  // has stopped); Outcome() then tells how it ended.
  bool Ended() const;
  ScanOutcome Outcome() const;
  // Entries read so far, "." and ".." included.
  std::uint64_t EntriesRead() const;

  // The reading stops at the next entry, lookups not yet begun are dropped, and calls waiting on
  // the file system are cancelled where the system can: at once, then again from a thread of the
  // pipeline's own while any is left, for a few seconds at most. Rows already taken stay; what
  // fails after the stop ends the Load as stopped. Stops and cancels even after a thread's own
  // failure has ended the Load.
  void Stop();
  // Waits at most `timeout` for every thread of the pipeline to end; true when they have.
  bool WaitForThreads(std::chrono::milliseconds timeout);

 private:
  // What the pipeline's threads share; it lives until the last of them has ended.
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace spisator::core
