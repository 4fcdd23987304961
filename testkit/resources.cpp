/*
 * Counts GDI objects, kernel handles, windows and private bytes of the running process or thread.
 * Except for windows, the usual call is asked first and its 0 is taken as no answer, which leads
 * to a second source. When that source fails too, GdiObjects gives -1 and KernelHandles 0. Nothing
 * is kept between calls, so counts taken at two moments can be compared.
 */
#include "resources.h"

#include <windows.h>
#include <psapi.h>
#include <winternl.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

namespace test {

namespace {

// An entry of the GDI handle table (GdiSharedHandleTable, at 0xF8 in a 64-bit PEB): 24 bytes,
// the object type in byte 14, 0 for a free entry.
struct GdiHandleEntry {
  std::uint64_t object;
  std::uint32_t owner;
  std::uint16_t unique;
  // 8 + 4 + 2 bytes come before it, which puts it at offset 14.
  std::uint8_t type;
  std::uint8_t flags;
  std::uint64_t user;
};
// The table is walked by plain indexing, so with another size each entry after the first would be
// read from the wrong place.
static_assert(sizeof(GdiHandleEntry) == 24);
constexpr std::size_t kGdiTableEntries = 0x10000;

long CountGdiTableEntries() {
  PROCESS_BASIC_INFORMATION basic{};
  if (::NtQueryInformationProcess(::GetCurrentProcess(), ProcessBasicInformation, &basic,
                                  sizeof basic, nullptr) != 0)
    return -1;
  const auto* peb = reinterpret_cast<const unsigned char*>(basic.PebBaseAddress);
  if (peb == nullptr) return -1;
  const void* table = nullptr;
  std::memcpy(&table, peb + 0xF8, sizeof table);
  if (table == nullptr) return -1;
  const auto* entries = static_cast<const GdiHandleEntry*>(table);
  long used = 0;
  for (std::size_t i = 0; i < kGdiTableEntries; ++i)
    if (entries[i].type != 0) ++used;
  return used;
}

BOOL CALLBACK CountWindow(HWND window, LPARAM count) {
  // Counts the top-level window itself; EnumChildWindows then goes down through all levels on its
  // own and adds the descendants to the same counter, so the inner callback must not recurse.
  ++*reinterpret_cast<long*>(count);
  ::EnumChildWindows(
      window,
      [](HWND, LPARAM c) -> BOOL {
        ++*reinterpret_cast<long*>(c);
        return TRUE;
      },
      count);
  return TRUE;
}

}  // namespace

long GdiObjects() {
  const DWORD count = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
  return count != 0 ? static_cast<long>(count) : CountGdiTableEntries();
}

// One entry of the system's handle list (SystemHandleInformation, class 16).
struct SystemHandleEntry {
  // The layout is the system's: 8 bytes up to handle, then in a 64-bit process the pointer at 8,
  // the access mask at 16 and padding to 24.
  ULONG process;
  UCHAR objectType;
  UCHAR flags;
  USHORT handle;
  PVOID object;
  ACCESS_MASK access;
};

unsigned long KernelHandles() {
  DWORD count = 0;
  if (::GetProcessHandleCount(::GetCurrentProcess(), &count) && count != 0) return count;
  // Wine answers 0 above; the system's handle list has them.
  std::vector<unsigned char> buffer(1 << 20);
  ULONG needed = 0;
  NTSTATUS status;
  // The list may grow between two calls, so the query is repeated until it fits. The buffer at
  // least doubles, from 1 MiB to 2 MiB, or goes to needed + 4096 where that is more.
  while (
      (status = ::NtQuerySystemInformation(static_cast<SYSTEM_INFORMATION_CLASS>(16), buffer.data(),
                                           static_cast<ULONG>(buffer.size()), &needed)) ==
      static_cast<NTSTATUS>(0xC0000004L))  // STATUS_INFO_LENGTH_MISMATCH
    buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed + 4096));
  if (status != 0) return 0;
  ULONG entries = 0;
  std::memcpy(&entries, buffer.data(), sizeof entries);
  // The count takes 4 bytes, but the entries hold a pointer and start at its alignment, at offset
  // 8 in a 64-bit process.
  const auto* entry = reinterpret_cast<const SystemHandleEntry*>(buffer.data() + sizeof(ULONG_PTR));
  const ULONG self = ::GetCurrentProcessId();
  unsigned long mine = 0;
  for (ULONG i = 0; i < entries; ++i)
    if (entry[i].process == self) ++mine;
  return mine;
}

long ThreadWindows() {
  long count = 0;
  ::EnumThreadWindows(::GetCurrentThreadId(), &CountWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

std::size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof(counters);
  ::GetProcessMemoryInfo(::GetCurrentProcess(),
                         reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
  return counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
}

}  // namespace test
