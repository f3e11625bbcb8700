// The line kernels of each processor level, and the set chosen for this
// processor when the library is loaded.
#include "primitives/line_kernels.h"

#include "primitives/line_kernel_entries.h"
#include "primitives/x86_vectors.h"

namespace morvane {

namespace {

// The kernels of each level; a level this build has no vectors for draws
// with the plain loops.
constexpr LineKernels kPlainKernels{
    .level = CpuLevel::Plain,
    .shuffleRows = nullptr,
    .pleatColumnsByte = pleatColumnsPlain<uint8_t>,
    .pleatColumnsWord = pleatColumnsPlain<uint16_t>,
    .pleatColumnsFloat = pleatColumnsPlain<float>,
    .singleRowByte = singleRowPlain<uint8_t>,
    .singleRowWord = singleRowPlain<uint16_t>,
    .singleRowFloat = singleRowPlain<float>,
    .mirroredPiecesByte = mirroredPiecesPlain<uint8_t>,
    .mirroredPiecesWord = mirroredPiecesPlain<uint16_t>,
    .mirroredPiecesFloat = mirroredPiecesPlain<float>,
    .fanColumnsByte = fanColumnsPlain<uint8_t>,
    .fanColumnsWord = fanColumnsPlain<uint16_t>,
    .fanColumnsFloat = fanColumnsPlain<float>,
};
#if MORVANE_X86_VECTORS
constexpr LineKernels kSsse3Kernels{
    .level = CpuLevel::Ssse3,
    .shuffleRows = shuffleRowsSsse3,
    .pleatColumnsByte = pleatColumnsPlain<uint8_t>,
    .pleatColumnsWord = pleatColumnsPlain<uint16_t>,
    .pleatColumnsFloat = pleatColumnsPlain<float>,
    .singleRowByte = singleRowPlain<uint8_t>,
    .singleRowWord = singleRowPlain<uint16_t>,
    .singleRowFloat = singleRowPlain<float>,
    .mirroredPiecesByte = mirroredPiecesPlain<uint8_t>,
    .mirroredPiecesWord = mirroredPiecesPlain<uint16_t>,
    .mirroredPiecesFloat = mirroredPiecesPlain<float>,
    .fanColumnsByte = fanColumnsPlain<uint8_t>,
    .fanColumnsWord = fanColumnsPlain<uint16_t>,
    .fanColumnsFloat = fanColumnsPlain<float>,
};
constexpr LineKernels kAvx2Kernels{
    .level = CpuLevel::Avx2,
    .shuffleRows = shuffleRowsSsse3,
    .pleatColumnsByte = pleatColumnsAvx2<uint8_t>,
    .pleatColumnsWord = pleatColumnsAvx2<uint16_t>,
    .pleatColumnsFloat = pleatColumnsAvx2<float>,
    .singleRowByte = singleRowAvx2<uint8_t>,
    .singleRowWord = singleRowAvx2<uint16_t>,
    // Four floats a block do not pay for working out their window: a
    // 1080p float funnel took 13 % longer so.
    .singleRowFloat = singleRowPlain<float>,
    .mirroredPiecesByte = mirroredPiecesAvx2<uint8_t>,
    .mirroredPiecesWord = mirroredPiecesAvx2<uint16_t>,
    .mirroredPiecesFloat = mirroredPiecesAvx2<float>,
    .fanColumnsByte = fanColumnsAvx2<uint8_t>,
    .fanColumnsWord = fanColumnsAvx2<uint16_t>,
    .fanColumnsFloat = fanColumnsAvx2<float>,
};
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
