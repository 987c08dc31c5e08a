#pragma once
// The process's memory, for the benchmarks' bytes-per-sample figures.

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace processmemory {

// Bytes malloc has handed out (heap and mmap'd blocks): unlike the resident size, not blurred by
// memory freed earlier in the process and reused.
inline long HeapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return long(info.uordblks + info.hblkhd);
}

// The resident set size.
inline long ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

} // namespace processmemory
