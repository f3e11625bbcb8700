// A plug-in of one transition, Faulty, built on the shared transition frame,
// whose option reader, init or renderer fails on request, so that the tests
// can see what reaches the host when a filter fails. `fault` picks where:
//   1 the option reader throws std::bad_alloc, 2 std::runtime_error,
//   3 something that is no std::exception; 4 init throws std::bad_alloc,
//   5 std::runtime_error; 6 the renderer throws std::runtime_error.
// Each fault strikes after the filter has taken a table, so that a leak
// shows under the sanitizers.
#include "plugin/transition.h"

#include <VapourSynth.h>

#include <new>
#include <stdexcept>
#include <vector>

namespace morvane {
namespace {

struct Faulty {
    static constexpr const char *name = "Faulty";
    struct Options {
        int fault;
        std::vector<int> table;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &, Options &o) {
        o.fault = in.integer("fault", 0);
        o.table.assign(1000, 7);
        if (o.fault == 1)
            throw std::bad_alloc();
        if (o.fault == 2)
            throw std::runtime_error("the table would not fit");
        if (o.fault == 3)
            throw 3;
        return nullptr;
    }

    static void init(const TransitionData &, Options &o) {
        o.table.assign(5000, 9);
        if (o.fault == 4)
            throw std::bad_alloc();
        if (o.fault == 5)
            throw std::runtime_error("the lens table would not fit");
    }

    static const VSFrameRef *render(const RenderCall &call, const Options &o) {
        if (o.fault == 6)
            throw std::runtime_error("the renderer gave up");
        return call.frameB;
    }
};

void VS_CC faultyCreate(const VSMap *in, VSMap *out, void *, VSCore *core, const VSAPI *vsapi) noexcept {
    createTransition<Faulty>(in, out, core, vsapi);
}

}  // namespace
}  // namespace morvane

VS_EXTERNAL_API(void)
VapourSynthPluginInit(VSConfigPlugin configFunc, VSRegisterFunction registerFunc, VSPlugin *plugin) noexcept {
    configFunc("com.trans.faulty", "faulty", "A transition that fails on request", VAPOURSYNTH_API_MAJOR, 1, plugin);
    registerFunc("Faulty", "clip:clip;clipb:clip;overlap:float:opt;fault:int:opt;", morvane::faultyCreate, nullptr,
                 plugin);
}
