// The error type that handlers raise; the application shows its message and goes on.
#pragma once

#include <exception>
#include <string>

namespace ui {

class Exception : public std::exception {
 public:
  explicit Exception(std::u16string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return "ui::Exception"; }
  std::u16string Message;
};

}  // namespace ui
