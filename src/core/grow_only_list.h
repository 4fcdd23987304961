// Entries that threads add and read at the same time without a lock: each is made by the thread
// that adds it, outside anything another thread waits for, linked in by one atomic exchange, and
// never changed or freed until the list goes. A reader sees every entry added before it began,
// newest first, and never waits.
#pragma once

#include <atomic>
#include <utility>

namespace spisator::core {

template <typename T>
class GrowOnlyList {
 public:
  GrowOnlyList() = default;
  ~GrowOnlyList() {
    for (Node* node = first_.load(std::memory_order_acquire); node != nullptr;) {
      Node* const next = node->next;
      delete node;
      node = next;
    }
  }
  GrowOnlyList(const GrowOnlyList&) = delete;
  GrowOnlyList& operator=(const GrowOnlyList&) = delete;

  // Makes the entry from `value` and adds it; when the allocation fails, nothing is added.
  void Add(T value) {
    Node* const node = new Node{std::move(value), first_.load(std::memory_order_relaxed)};
    // Published with its value: a reader that finds the node sees what it holds.
    while (!first_.compare_exchange_weak(node->next, node, std::memory_order_release,
                                         std::memory_order_relaxed)) {
    }
  }
  // Calls `visit` with each entry added so far, newest first, while others may add.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const Node* node = first_.load(std::memory_order_acquire); node != nullptr;
         node = node->next)
      visit(node->value);
  }

 private:
  struct Node {
    T value;
    Node* next;  // written before the node is published, then never
  };
  std::atomic<Node*> first_{nullptr};
};

}  // namespace spisator::core
