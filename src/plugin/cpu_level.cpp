#include "plugin/cpu_level.h"

// MORVANE_CPU_CAP, set by the build: 0 plain, 1 SSSE3, 2 AVX2.
#ifndef MORVANE_CPU_CAP
#define MORVANE_CPU_CAP 2
#endif

namespace morvane {

namespace {

CpuLevel processorCpuLevel() {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    // Asked while the library is being loaded, maybe before the runtime has
    // filled in what the processor has.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("ssse3"))
        return CpuLevel::Avx2;
    if (__builtin_cpu_supports("ssse3"))
        return CpuLevel::Ssse3;
#endif
    return CpuLevel::Plain;
}

CpuLevel lower(CpuLevel a, CpuLevel b) {
    return static_cast<int>(a) < static_cast<int>(b) ? a : b;
}

}  // namespace

// Asked afresh on each call (the kernel tables that depend on it are chosen
// once, while the library is loaded, so no other initialisation order is
// relied on).
CpuLevel availableCpuLevel() {
    return lower(processorCpuLevel(), static_cast<CpuLevel>(MORVANE_CPU_CAP));
}

CpuLevel cappedCpuLevel(CpuLevel wanted) {
    return lower(wanted, availableCpuLevel());
}

const char *cpuLevelName(CpuLevel level) {
    switch (level) {
    case CpuLevel::Plain:
        return "plain";
    case CpuLevel::Ssse3:
        return "ssse3";
    default:
        return "avx2";
    }
}

}  // namespace morvane
