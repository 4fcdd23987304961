// Lists of texts: the abstract TStrings and TStringList, a compact list that keeps all its texts in
// one buffer (spisator::core::PackedTexts: a million short labels cost little more than their
// code units).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/packed_texts.h"

namespace ui {

class TStrings {
 public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;
  virtual ~TStrings() = default;

  virtual int Count() const = 0;
  virtual std::u16string Get(int index) const = 0;
  virtual void Add(std::u16string_view text) = 0;
  virtual void Clear() = 0;

  std::u16string operator[](int index) const { return Get(index); }
  // Every text followed by CR LF, the last one included.
  virtual std::u16string Text() const;
};

class TStringList final : public TStrings {
 public:
  int Count() const override { return static_cast<int>(texts_.Count()); }
  std::u16string Get(int index) const override { return std::u16string(View(index)); }
  void Add(std::u16string_view text) override;
  void Clear() override;
  std::u16string Text() const override;

  std::u16string_view View(int index) const;
  std::size_t MemoryBytes() const { return texts_.MemoryBytes(); }

 private:
  spisator::core::PackedTexts texts_;
};

}  // namespace ui
