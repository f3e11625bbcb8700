// The create functions of the transitions, one per filter file.
#pragma once

#include <VapourSynth.h>

namespace morvane {

void VS_CC wipeCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi);

}  // namespace morvane
