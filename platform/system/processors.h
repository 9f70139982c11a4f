// AvailableProcessors: how many processors this process may run on.
#pragma once

namespace zumt::system {

// The processors in this process's affinity (sched_getaffinity on POSIX,
// the process affinity mask on Windows); at least 1.
unsigned AvailableProcessors();

}  // namespace zumt::system
