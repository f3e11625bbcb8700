// The line kernels of each processor level, and the set chosen for this
// processor when the library is loaded.
#include "primitives/line_kernels.h"

#include "primitives/line_kernel_entries.h"
#include "primitives/x86_vectors.h"

namespace morvane {

namespace {

// The kernels of each level; a level this build has no vectors for draws
// with the plain loops.
constexpr LineKernels kPlainKernels{CpuLevel::Plain,
                                    nullptr,
                                    pleatColumnsPlain<uint8_t>,
                                    pleatColumnsPlain<uint16_t>,
                                    pleatColumnsPlain<float>,
                                    fanColumnsPlain<uint8_t>,
                                    fanColumnsPlain<uint16_t>,
                                    fanColumnsPlain<float>};
#if MORVANE_X86_VECTORS
constexpr LineKernels kSsse3Kernels{
    CpuLevel::Ssse3,          shuffleRowsSsse3,         pleatColumnsPlain<uint8_t>, pleatColumnsPlain<uint16_t>,
    pleatColumnsPlain<float>, fanColumnsPlain<uint8_t>, fanColumnsPlain<uint16_t>,  fanColumnsPlain<float>};
constexpr LineKernels kAvx2Kernels{
    CpuLevel::Avx2,          shuffleRowsSsse3,        pleatColumnsAvx2<uint8_t>, pleatColumnsAvx2<uint16_t>,
    pleatColumnsAvx2<float>, fanColumnsAvx2<uint8_t>, fanColumnsAvx2<uint16_t>,  fanColumnsAvx2<float>};
#else
constexpr LineKernels kSsse3Kernels = kPlainKernels;
constexpr LineKernels kAvx2Kernels = kPlainKernels;
#endif

constexpr KernelLevels<LineKernels> kLevels{kPlainKernels, kSsse3Kernels, kAvx2Kernels};

// Chosen once, when the library is loaded.
const LineKernels &kChosenKernels = kLevels.at(availableCpuLevel());

}  // namespace

const LineKernels &lineKernelsAt(CpuLevel level) {
    return kLevels.at(cappedCpuLevel(level));
}

const LineKernels &lineKernels() {
    return kChosenKernels;
}

}  // namespace morvane
