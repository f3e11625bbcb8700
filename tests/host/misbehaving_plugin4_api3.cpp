// The API 3 entry point of the library that has both: a host that takes
// VapourSynthPluginInit finds a plug-in of the same namespace with one
// function of its own, so a test can tell which entry point was called.
#include <VapourSynth.h>

namespace {

void VS_CC passCreate(const VSMap *in, VSMap *out, void *, VSCore *, const VSAPI *vsapi) {
    VSNodeRef *node = vsapi->propGetNode(in, "clip", 0, nullptr);
    vsapi->propSetNode(out, "clip", node, paReplace);
    vsapi->freeNode(node);
}

}  // namespace

VS_EXTERNAL_API(void) VapourSynthPluginInit(VSConfigPlugin configFunc, VSRegisterFunction registerFunc, VSPlugin *plugin) {
    configFunc("org.standin.misbehave4", "misbehave4", "The same library through API 3", VAPOURSYNTH_API_VERSION, 1,
               plugin);
    registerFunc("Api3Only", "clip:clip;", passCreate, nullptr, plugin);
}
