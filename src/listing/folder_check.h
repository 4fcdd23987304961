// Whether a path dropped on the window is a folder: found out by the Load's reader before it
// reads, since asking on the window's thread would keep the window waiting on a share that has
// gone; read by the window's thread, which changes nothing of the listing until it is known.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class FolderCheck final {
 public:
  enum class Answer : std::uint8_t { kPending, kFolder, kNoFolder };

  // `answered` is called on the reader's thread once the answer is known.
  FolderCheck(std::u16string path, std::function<void()> answered)
      : path_(std::move(path)), answered_(std::move(answered)) {}

  const std::u16string& Path() const { return path_; }
  Answer Get() const { return answer_.load(std::memory_order_acquire); }
  void Set(bool isFolder) {
    answer_.store(isFolder ? Answer::kFolder : Answer::kNoFolder, std::memory_order_release);
    answered_();
  }

 private:
  const std::u16string path_;
  const std::function<void()> answered_;
  std::atomic<Answer> answer_{Answer::kPending};
};
