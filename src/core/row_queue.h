// The rows of a Load between its reader and its taker, numbered from 0 in the Load's order. Every
// call is made under the pipeline's mutex unless it says otherwise. A row's texts stay where they
// are from its Add until the taker lets it go, so a lookup reads the path and writes the label,
// and the taker reads the row, with the lock given back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace spisator::core {

// A row in the queue as a lookup and the taker reach it.
struct QueuedRow {
  std::u16string_view line;
  std::u16string_view path;
  char16_t* label = nullptr;  // room for the label
  std::uint32_t* labelLength = nullptr;
  bool* done = nullptr;  // its label is written; under the mutex
};

// A row the reader adds: `units` long in all, its line, its path and its label (a folder's), or
// room for the label (a file's, which its lookup writes).
struct NewRow {
  std::u16string_view line;
  std::u16string_view path;
  std::u16string_view label;
  bool labelled = false;
  std::size_t units = 0;
};

class RowQueue {
 public:
  virtual ~RowQueue() = default;
  // By the reader, outside the lock, before its Add: what the row can have made ahead.
  virtual void Prepare(const NewRow& row) = 0;
  // Adds the prepared row; false when MakeRoom must run first, with the lock given back.
  virtual bool Add(const NewRow& row) = 0;
  // By the reader, outside the lock: room for a row of `units`.
  virtual void MakeRoom(std::size_t units) = 0;
  // Row `number`, added and not yet let go.
  virtual QueuedRow At(std::uint64_t number) = 0;
  // The taker has given the rows before `number`: they may go.
  virtual void LetGoBefore(std::uint64_t number) = 0;
  // By the taker, outside the lock, after LetGoBefore: frees what that let go.
  virtual void FreeWhatWentOutsideTheLock() = 0;
};

// Rows a few hundred at a time in blocks with their texts end to end; blocks taken are reused.
std::unique_ptr<RowQueue> MakeRowBlocks();
// Rows in a std::deque, each with a text of its own.
std::unique_ptr<RowQueue> MakeRowDeque();

}  // namespace spisator::core
