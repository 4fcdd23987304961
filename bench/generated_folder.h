// A folder that exists only in memory: its entries' names and sizes are made from their index,
// and the program's own Load reads it through the core's enumeration and size lookup, on the
// Load's threads, as it reads a folder on disk.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/form1.h"
#include "core/scan.h"

namespace bench {

// The name of generated entry `index` (from 0): 21 to 26 code units, of four stems and five
// extensions, like the names of a folder of documents and pictures. The seven digits before the
// extension are index + 1.
std::u16string GeneratedName(std::size_t index);

// The size of generated entry `index`: every size class in turn (none, B, KB, MB, GB).
std::uint64_t GeneratedSize(std::size_t index);

// "." and "..", then `count` generated files, as a folder's enumeration reports them. It notes
// when FindNext first reported the end of the entries.
class GeneratedFolder final : public spisator::core::DirectoryEnumeration {
 public:
  explicit GeneratedFolder(std::size_t count) : count_(count) {}
  spisator::core::FindResult FindFirst(std::u16string_view pattern,
                                       spisator::core::DirectoryEntry& entry) override;
  spisator::core::FindResult FindNext(spisator::core::DirectoryEntry& entry) override;
  void FindClose() override {}

  // Performance-counter ticks (clock.h) of the FindNext that ran dry; 0 until then.
  long long RanDryAt() const { return ranDryAt_.load(); }

 private:
  std::size_t count_;
  std::size_t next_ = 0;
  std::u16string name_;
  std::atomic<long long> ranDryAt_{0};
};

// How many lookups of a generated folder a Load keeps in flight: the core's default, or what the
// program's file system lookup asks for the folder's path (FileSystemSizes), as for a share that
// stands in for one of the network.
enum class LookupsAsked { kCoresDefault, kAsTheFileSystemsRule };

// The sizes of a generated folder, each from the name in the path alone, so the answer does not
// depend on which thread asks or in what order. Each lookup can wait `waitMs` milliseconds first,
// as a lookup on a share waits on its round trip.
class GeneratedSizes final : public spisator::core::FileSizeLookup {
 public:
  explicit GeneratedSizes(unsigned waitMs = 0,
                          LookupsAsked lookupsAsked = LookupsAsked::kCoresDefault)
      : waitMs_(waitMs), lookupsAsked_(lookupsAsked) {}
  std::uint64_t QueryFileSize(std::u16string_view path) override;
  unsigned LookupsInFlight(std::u16string_view folderPath) override;

  // Lookups made, and lookups of a path that is no generated name.
  std::size_t Asked() const { return asked_.load(); }
  std::size_t Unknown() const { return unknown_.load(); }

 private:
  const unsigned waitMs_;
  const LookupsAsked lookupsAsked_;
  std::atomic<std::size_t> asked_{0};
  std::atomic<std::size_t> unknown_{0};
};

// Sets the form's options to a plain listing of files: each row is the file's name alone.
void UsePlainRows(TForm1& form);

}  // namespace bench
