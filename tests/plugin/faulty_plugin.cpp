// A plug-in of one transition, Faulty, built on the shared transition frame,
// whose option reader, init or renderer fails on request, so that the tests
// can see what reaches the host when a filter fails. `fault` picks where:
//   1 the option reader throws std::bad_alloc, 2 std::runtime_error,
//   3 something that is no std::exception; 4 init throws std::bad_alloc,
//   5 std::runtime_error; 6 the renderer throws std::runtime_error; 7 the
//   renderer throws std::bad_alloc with an output frame under construction.
// Each fault strikes after the filter has taken a table, so that a leak
// shows under the sanitizers.
#include "transition/registry.h"

#include <iterator>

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

    static Rendered render(const RenderCall &call, const Options &o) {
        if (o.fault == 6)
            throw std::runtime_error("the renderer gave up");
        if (o.fault == 7) {
            NewFrame out = newOutputFrame(call, call.frameA);
            throw std::bad_alloc();
        }
        return call.frameB;
    }
};

const FilterRegistration kFaulty{"Faulty", "clip:clip;clipb:clip;overlap:float:opt;fault:int:opt;",
                                 &filterOps<Faulty>};
constexpr BuildRow kRows[] = {{kFaulty}};

}  // namespace

// The plug-in's table, behind both entry points of the host adapters.
BuildTable registeredFilters() {
    return {"com.trans.faulty", "faulty", "A transition that fails on request", kRows, int(std::size(kRows))};
}

}  // namespace morvane
