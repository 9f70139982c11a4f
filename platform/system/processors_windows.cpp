// AvailableProcessors on Windows: the bits of the process affinity mask.
#include <windows.h>

#include <bit>
#include <cstdint>

#include "platform/system/processors.h"

namespace zumt::system {

unsigned AvailableProcessors() {
  DWORD_PTR process = 0, everyProcessor = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &everyProcessor) || process == 0) return 1;
  return static_cast<unsigned>(std::popcount(static_cast<std::uintptr_t>(process)));
}

}  // namespace zumt::system
