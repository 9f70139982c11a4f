// AvailableProcessors on POSIX: the CPUs of the process's affinity set.
#include <sched.h>

#include "platform/system/processors.h"

namespace zumt::system {

unsigned AvailableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int cpus = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  return cpus > 0 ? static_cast<unsigned>(cpus) : 1;
}

}  // namespace zumt::system
