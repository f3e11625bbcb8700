// The levels of x86 vector instructions the kernels are written for, and the
// highest one this processor runs. Each set of kernels is chosen once, when
// the library is loaded, from this level; renderers never ask the processor
// themselves.
#pragma once

namespace morvane {

// Lowest first: plain loops, SSSE3 byte shuffles, AVX2 vectors.
enum class CpuLevel { Plain = 0, Ssse3 = 1, Avx2 = 2 };

// The highest level this processor runs, no higher than the cap the build
// was configured with (MORVANE_CPU_CAP); Plain off x86. It asks the
// processor: for choosing kernel tables once, not for renderers.
CpuLevel availableCpuLevel();

// `wanted`, lowered to availableCpuLevel() where it is higher.
CpuLevel cappedCpuLevel(CpuLevel wanted);

const char *cpuLevelName(CpuLevel level);

// A family of kernel tables, one per level; a family with no form for a
// level passes the table of the level below it there.
template <typename Table>
struct KernelLevels {
    const Table &plain;
    const Table &ssse3;
    const Table &avx2;

    constexpr const Table &at(CpuLevel level) const {
        return level == CpuLevel::Avx2 ? avx2 : level == CpuLevel::Ssse3 ? ssse3 : plain;
    }
};

}  // namespace morvane
