// What the process holds, counted in ways that also work under Wine, where GetGuiResources
// answers 0 and PROCESS_MEMORY_COUNTERS_EX::PrivateUsage is 0.
#pragma once

#include <cstddef>

namespace test {

// GDI objects of the process: GetGuiResources, or the used entries of the GDI handle table that
// the process environment block points to.
long GdiObjects();
// Kernel handles of the process.
unsigned long KernelHandles();
// Windows of this thread: top-level ones and all their descendants.
long ThreadWindows();
// Private memory in bytes: PrivateUsage, or PagefileUsage where that is 0.
std::size_t PrivateBytes();

}  // namespace test
