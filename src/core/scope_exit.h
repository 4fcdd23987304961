// Runs a callable when the scope it was made in ends, on every way out: the one guard for the
// steps that have no owner of their own (a count to lower, a pointer to clear, a call to close).
#pragma once

#include <utility>

namespace spisator::core {

template <typename F>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(F onExit) : onExit_(std::move(onExit)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() { onExit_(); }

 private:
  F onExit_;
};

}  // namespace spisator::core
