#include "core/row_queue.h"

#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace spisator::core {

namespace {

// A few hundred rows with their texts end to end in a buffer that never moves: a row costs no
// allocation of its own.
struct RowBlock {
  static constexpr std::size_t kRows = 256;
  static constexpr std::size_t kUnits = 16 * 1024;  // more for a single row that needs more

  struct Row {
    std::uint32_t line = 0;  // offsets in `text`; a file row's path follows its line
    std::uint32_t lineLength = 0;
    std::uint32_t pathLength = 0;
    std::uint32_t label = 0;  // room for the label follows the path
    std::uint32_t labelLength = 0;
    bool done = false;
  };

  explicit RowBlock(std::size_t units) : text(new char16_t[units]), capacity(units) {}

  std::unique_ptr<char16_t[]> text;
  std::size_t capacity;
  std::size_t used = 0;            // units of `text` in use
  std::uint64_t first = 0;         // the Load's number of the block's first row
  std::size_t count = 0;           // rows in use
  std::unique_ptr<RowBlock> next;  // the block after it
  std::array<Row, kRows> rows;
};

// Blocks kept for the reader once taken, so that a long Load reuses the same few.
constexpr std::size_t kSpareBlocks = 4;

// Frees a chain of blocks one at a time, not by a recursion as deep as it is long.
void FreeChain(std::unique_ptr<RowBlock>& chain) {
  while (chain) chain = std::move(chain->next);
}

// The blocks hold the rows not yet let go, in order, chained from the first, the last one being
// filled by the reader. Chained, they are added and let go without an allocation under the lock.
class RowBlocks final : public RowQueue {
 public:
  RowBlocks() { spares_.reserve(kSpareBlocks); }
  ~RowBlocks() override {
    FreeChain(first_);
    FreeChain(gone_);
  }

  void Prepare(const NewRow&) override {}

  bool Add(const NewRow& row) override {
    if (!RoomAtTheEnd(row.units)) {
      if (fresh_ && fresh_->capacity >= row.units) {
        Append(std::move(fresh_));
      } else if (row.units <= RowBlock::kUnits && !spares_.empty()) {
        Append(std::move(spares_.back()));
        spares_.pop_back();
      } else {
        return false;
      }
    }
    RowBlock& block = *last_;
    RowBlock::Row& added = block.rows[block.count];
    char16_t* at = block.text.get() + block.used;
    added.line = static_cast<std::uint32_t>(block.used);
    added.lineLength = static_cast<std::uint32_t>(row.line.size());
    at = std::copy(row.line.begin(), row.line.end(), at);
    added.pathLength = static_cast<std::uint32_t>(row.path.size());
    at = std::copy(row.path.begin(), row.path.end(), at);
    added.label = static_cast<std::uint32_t>(at - block.text.get());
    added.labelLength = 0;
    added.done = row.labelled;
    if (row.labelled) {
      std::copy(row.label.begin(), row.label.end(), at);
      added.labelLength = static_cast<std::uint32_t>(row.label.size());
    }
    block.used += row.units;
    ++block.count;
    ++added_;
    return true;
  }

  void MakeRoom(std::size_t units) override {
    fresh_ = std::make_unique<RowBlock>(std::max(units, RowBlock::kUnits));
  }

  // A lookup's claim follows the one before it; the taker reads the first block.
  QueuedRow At(std::uint64_t number) override {
    RowBlock* block = first_.get();
    if (number >= block->first + block->count) {
      if (cursor_ != nullptr && cursor_->first <= number) block = cursor_;
      while (number >= block->first + block->count) block = block->next.get();
      cursor_ = block;
    }
    RowBlock::Row& row = block->rows[number - block->first];
    char16_t* const text = block->text.get();
    return {{text + row.line, row.lineLength},
            {text + row.line + row.lineLength, row.pathLength},
            text + row.label,
            &row.labelLength,
            &row.done};
  }

  // A block let go whole goes, unless the reader may still add to it.
  void LetGoBefore(std::uint64_t number) override {
    while (first_ && first_.get() != last_ && first_->first + first_->count <= number) {
      std::unique_ptr<RowBlock> block = std::move(first_);
      first_ = std::move(block->next);
      if (cursor_ == block.get()) cursor_ = nullptr;
      if (block->capacity == RowBlock::kUnits && spares_.size() < kSpareBlocks) {
        spares_.push_back(std::move(block));  // room made in advance
      } else {
        block->next = std::move(gone_);
        gone_ = std::move(block);
      }
    }
  }

  void FreeWhatWentOutsideTheLock() override {
    std::unique_ptr<RowBlock> gone = std::move(gone_);
    FreeChain(gone);
  }

 private:
  bool RoomAtTheEnd(std::size_t units) const {
    return last_ != nullptr && last_->count < RowBlock::kRows &&
           last_->capacity - last_->used >= units;
  }
  // Chains an empty block at the end.
  void Append(std::unique_ptr<RowBlock> block) {
    block->used = 0;
    block->count = 0;
    block->first = added_;
    block->next = nullptr;
    RowBlock* const appended = block.get();
    if (last_ != nullptr) {
      last_->next = std::move(block);
    } else {
      first_ = std::move(block);
    }
    last_ = appended;
  }

  std::unique_ptr<RowBlock> first_;
  RowBlock* last_ = nullptr;
  RowBlock* cursor_ = nullptr;  // where the last lookup beyond the first block was, or null
  std::vector<std::unique_ptr<RowBlock>> spares_;
  std::unique_ptr<RowBlock> fresh_;  // made by MakeRoom; only the reader touches it
  std::unique_ptr<RowBlock> gone_;   // let go, to be freed; only the taker touches it
  std::uint64_t added_ = 0;
};

// Each row with a text of its own: line, path and label end to end. A deque's elements stay in
// place as rows are added at its end and let go at its front.
class RowDeque final : public RowQueue {
 public:
  void Prepare(const NewRow& row) override {
    prepared_.text.resize(row.units);
    char16_t* at = prepared_.text.data();
    at = std::copy(row.line.begin(), row.line.end(), at);
    at = std::copy(row.path.begin(), row.path.end(), at);
    prepared_.lineLength = static_cast<std::uint32_t>(row.line.size());
    prepared_.pathLength = static_cast<std::uint32_t>(row.path.size());
    prepared_.labelLength = 0;
    prepared_.done = row.labelled;
    if (row.labelled) {
      std::copy(row.label.begin(), row.label.end(), at);
      prepared_.labelLength = static_cast<std::uint32_t>(row.label.size());
    }
  }

  bool Add(const NewRow&) override {
    rows_.push_back(std::move(prepared_));
    prepared_ = {};
    return true;
  }

  void MakeRoom(std::size_t) override {}

  QueuedRow At(std::uint64_t number) override {
    Row& row = rows_[static_cast<std::size_t>(number - front_)];
    char16_t* const text = row.text.data();
    return {{text, row.lineLength},
            {text + row.lineLength, row.pathLength},
            text + row.lineLength + row.pathLength,
            &row.labelLength,
            &row.done};
  }

  void LetGoBefore(std::uint64_t number) override {
    for (; front_ < number; ++front_) rows_.pop_front();
  }

  void FreeWhatWentOutsideTheLock() override {}

 private:
  struct Row {
    std::u16string text;
    std::uint32_t lineLength = 0;
    std::uint32_t pathLength = 0;
    std::uint32_t labelLength = 0;
    bool done = false;
  };

  std::deque<Row> rows_;
  std::uint64_t front_ = 0;  // the number of the row at the front
  Row prepared_;             // only the reader touches it
};

}  // namespace

std::unique_ptr<RowQueue> MakeRowBlocks() { return std::make_unique<RowBlocks>(); }
std::unique_ptr<RowQueue> MakeRowDeque() { return std::make_unique<RowDeque>(); }

}  // namespace spisator::core
