// Any allocation the plug-in makes may fail. For every filter of every build,
// in a few formats and under each option that changes what it allocates, the
// plug-in's allocations are counted while the filter is made and while each
// transition frame is made; each of them then fails in turn, one per
// attempt. Each attempt either fails with "<Name>: out of memory" or, where
// the plug-in recovers, gives what it gives without the failure; and no node
// or frame reference is left over (the host's ledger, looked at after each
// attempt), nor a frame half made.
//
// The allocations are failed through this executable's own operator new: the
// plug-in is a shared library that binds operator new at load time, and the
// executable exports its replacement (ENABLE_EXPORTS), so the plug-in's calls
// come here. Only calls made from inside the plug-in's mapped image are
// counted and failed; the host's, GoogleTest's and the test's own pass.
// Under AddressSanitizer the executable's operator new still comes first,
// and it allocates through malloc, which the sanitizer watches.
#include <plugin_test.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <new>
#include <ostream>
#include <string>
#include <vector>

using namespace standin::test;

namespace {

// What the replacement operator new knows of the plug-in. Plain atomics,
// constant-initialised: operator new runs before main and on the host's
// worker threads.
struct PluginAllocations {
    std::atomic<uintptr_t> begin{0}, end{0};  // the plug-in's mapped image
    std::atomic<bool> counting{false};
    std::atomic<long> made{0};    // allocations by the plug-in since counting began
    std::atomic<long> failAt{0};  // the one to fail, 1 the first; 0 none
    std::atomic<long> failed{0};  // how many were failed
};
constinit PluginAllocations watched;

// True when this allocation comes from the plug-in and is the one to fail.
bool failsHere(const void *caller) {
    if (!watched.counting.load())
        return false;
    const uintptr_t at = reinterpret_cast<uintptr_t>(caller);
    if (at < watched.begin.load() || at >= watched.end.load())
        return false;
    if (watched.made.fetch_add(1) + 1 != watched.failAt.load())
        return false;
    watched.failed.fetch_add(1);
    return true;
}

void *allocate(std::size_t size, std::size_t alignment, const void *caller) noexcept {
    if (failsHere(caller))
        return nullptr;
    if (size == 0)
        size = 1;
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    void *p = nullptr;
    return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}

void *allocateOrThrow(std::size_t size, std::size_t alignment, const void *caller) {
    if (void *p = allocate(size, alignment, caller))
        return p;
    throw std::bad_alloc();
}

}  // namespace

// Every form the plug-in may call, so that none reaches the C++ runtime's own
// (whose array and nothrow forms call the plain one from inside the runtime,
// where the caller would no longer be the plug-in).
void *operator new(std::size_t size) {
    return allocateOrThrow(size, 0, __builtin_return_address(0));
}
void *operator new[](std::size_t size) {
    return allocateOrThrow(size, 0, __builtin_return_address(0));
}
void *operator new(std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, std::size_t(alignment), __builtin_return_address(0));
}
void *operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, std::size_t(alignment), __builtin_return_address(0));
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    return allocate(size, 0, __builtin_return_address(0));
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    return allocate(size, 0, __builtin_return_address(0));
}
void *operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept {
    return allocate(size, std::size_t(alignment), __builtin_return_address(0));
}
void *operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept {
    return allocate(size, std::size_t(alignment), __builtin_return_address(0));
}
// Each frees what the forms above took from malloc. GCC, inlining one into
// code that used new, pairs that new with free() and warns of a mismatch
// it cannot see is none.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t, const std::nothrow_t &) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// The address range of the loaded library that holds `symbol`; false when
// the library is not loaded.
bool findImage(const std::string &path, const char *symbol, uintptr_t &begin, uintptr_t &end) {
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    struct Search {
        uintptr_t address, begin = 0, end = 0;
    } search{reinterpret_cast<uintptr_t>(dlsym(handle, symbol))};
    dlclose(handle);
    if (!search.address)
        return false;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto &s = *static_cast<Search *>(data);
            uintptr_t lo = UINTPTR_MAX, hi = 0;
            for (int i = 0; i < info->dlpi_phnum; i++) {
                const ElfW(Phdr) &segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD)
                    continue;
                lo = std::min<uintptr_t>(lo, info->dlpi_addr + segment.p_vaddr);
                hi = std::max<uintptr_t>(hi, info->dlpi_addr + segment.p_vaddr + segment.p_memsz);
            }
            if (s.address < lo || s.address >= hi)
                return 0;
            s.begin = lo;
            s.end = hi;
            return 1;
        },
        &search);
    begin = search.begin;
    end = search.end;
    return begin < end;
}

// The plug-in's allocations while one step runs, failing the one numbered
// failAt (0: none).
struct Tally {
    long made, failed;
};

template <typename Step>
Tally allocationsOf(Step &&step, long failAt = 0) {
    watched.made = 0;
    watched.failed = 0;
    watched.failAt = failAt;
    watched.counting = true;
    struct StopCounting {
        ~StopCounting() { watched.counting = false; }
    } stop;
    step();
    return {watched.made.load(), watched.failed.load()};
}

// One filter of one build under one set of options.
struct Case {
    const char *build;  // "Full", "Thirteen", "Two"
    std::string path;
    std::string filter;
    std::vector<std::pair<std::string, int>> options;
};

// The options that change what a filter allocates: each value in turn.
struct OptionRange {
    const char *filter;
    const char *option;
    int first, last;
};
constexpr OptionRange kAllocatingOptions[] = {
    {"Paint", "style", 1, 4},          {"Weave", "style", 1, 4},    {"VenitianBlinds", "style", 1, 4},
    {"Scratch", "style", 1, 7},        {"Bubbles", "static", 0, 1}, {"Crumple", "crumple", 0, 1},
};

// Every filter each build registers, under each option value above.
std::vector<Case> everyFilterOfEveryBuild() {
    const std::pair<const char *, const char *> builds[] = {
        {"Full", MORVANE_PLUGIN_FULL}, {"Thirteen", MORVANE_PLUGIN_13}, {"Two", MORVANE_PLUGIN_2}};
    std::vector<Case> cases;
    for (const auto &[build, path] : builds) {
        standin::Host host(1);
        for (const standin::FunctionInfo &f : host.loadPlugin(path).functions) {
            bool swept = false;
            for (const OptionRange &r : kAllocatingOptions) {
                if (f.name != r.filter)
                    continue;
                swept = true;
                for (int v = r.first; v <= r.last; v++)
                    cases.push_back({build, path, f.name, {{r.option, v}}});
            }
            if (!swept)
                cases.push_back({build, path, f.name, {}});
        }
    }
    return cases;
}

void PrintTo(const Case &c, std::ostream *out) {
    *out << c.build << " " << c.filter;
    for (const auto &[option, value] : c.options)
        *out << " " << option << "=" << value;
}

std::string caseName(const ::testing::TestParamInfo<Case> &info) {
    std::string name = std::string(info.param.build) + "_" + info.param.filter;
    for (const auto &[option, value] : info.param.options)
        name += "_" + option + std::to_string(value);
    return name;
}

// Clips of 14 and 12 frames joined over 10 (0.4 s at 25 fps): frames 4 .. 13
// are the transition. The slat filters want frames of 66 x 66 and slats of 8.
constexpr int kFramesA = 14, kFramesB = 12;
constexpr double kOverlap = 0.4;
constexpr int kFirstTransitionFrame = 4, kLastTransitionFrame = 13;

bool takesSlats(const std::string &name) {
    return name == "VenitianBlinds" || name == "Weave";
}

class AllocationFailure : public PluginTest, public ::testing::WithParamInterface<Case> {
protected:
    std::string pluginPath() const override { return GetParam().path; }

    void SetUp() override {
        PluginTest::SetUp();
        if (HasFatalFailure())
            return;
        uintptr_t begin = 0, end = 0;
        ASSERT_TRUE(findImage(plugin().path, "VapourSynthPluginInit", begin, end)) << plugin().path;
        watched.begin = begin;
        watched.end = end;
    }
    void TearDown() override {
        watched.counting = false;
        watched.begin = 0;
        watched.end = 0;
        PluginTest::TearDown();
    }

    FilterResult makeFilter(const Node &a, const Node &b) {
        const Case &c = GetParam();
        std::vector<Arg> args{{"clip", a}, {"clipb", b}, {"overlap", kOverlap}};
        if (takesSlats(c.filter))
            args.push_back({"slatwidth", 8});
        for (const auto &[option, value] : c.options)
            args.push_back({option, value});
        // Some filters draw tables from rand() when they are made: the same
        // ones every time.
        std::srand(1);
        return callFilter(c.filter, args);
    }

    // The host's live references now, to hold the later ones against.
    struct Live {
        int64_t frames, nodes;
        bool operator==(const Live &) const = default;
    };
    Live live() {
        const standin::LedgerReport r = host().ledger();
        return {r.liveFrameRefs, r.liveNodeRefs};
    }
    ::testing::AssertionResult nothingKeptSince(const Live &before) {
        const standin::LedgerReport r = host().ledger();
        if (live() == before && r.faults.empty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << r.describe();
    }

    const VSFormat *format_ = nullptr;  // the one under test

    // Recoveries pass, but are told: "YUV420P8: 2 of 7 allocations making
    // the filter recovered from".
    void noteRecoveries(const std::string &step, long recovered, long count) {
        if (recovered == 0)
            return;
        const std::string note = std::string(format_->name) + ": " + std::to_string(recovered) + " of " +
                                 std::to_string(count) + " allocations " + step + " recovered from";
        std::cout << "[ RECOVERED] " << GetParam().filter << ", " << note << '\n';
        RecordProperty("recovered " + step + " in " + format_->name, note);
    }

    // Each allocation made while the filter is made fails in turn.
    void expectEveryCreationAllocationMayFail(const Node &a, const Node &b) {
        const std::string outOfMemory = GetParam().filter + ": out of memory";
        FilterResult reference;
        const long count = allocationsOf([&] { reference = makeFilter(a, b); }).made;
        ASSERT_TRUE(reference.ok()) << reference.error;
        // Every filter allocates its record at least: none seen means the
        // plug-in does not call this operator new.
        ASSERT_GT(count, 0) << "the plug-in's allocations are not seen here";
        const Live before = live();
        long recovered = 0;
        for (long k = 1; k <= count; k++) {
            SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(count) + " making the filter");
            FilterResult r;
            const Tally t = allocationsOf([&] { r = makeFilter(a, b); }, k);
            ASSERT_EQ(t.failed, 1) << "the filter made " << t.made << " allocations this time";
            if (r.ok()) {
                recovered++;
                for (int n = kFirstTransitionFrame; n <= kLastTransitionFrame; n++)
                    EXPECT_TRUE(sameFrame(getFrame(r.clip, n), getFrame(reference.clip, n))) << "frame " << n;
            } else {
                EXPECT_FALSE(r.clip.get());
                EXPECT_EQ(r.error, outOfMemory);
            }
            r = FilterResult();
            EXPECT_TRUE(nothingKeptSince(before));
        }
        noteRecoveries("making the filter", recovered, count);
    }

    // Each allocation made while transition frame n is made fails in turn.
    void expectEveryFrameAllocationMayFail(const Node &clip, int n) {
        const std::string outOfMemory = GetParam().filter + ": out of memory";
        Frame reference;
        const long count = allocationsOf([&] { reference = getFrame(clip, n); }).made;
        ASSERT_TRUE(reference.get());
        ASSERT_EQ(allocationsOf([&] { Frame again = getFrame(clip, n); }).made, count)
            << "a second request for frame " << n << " allocates differently";
        const Live before = live();
        long recovered = 0;
        for (long k = 1; k <= count; k++) {
            SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(count) + " making frame " +
                         std::to_string(n));
            std::string error;
            Frame f;
            const Tally t = allocationsOf([&] { f = Frame(host().getFrame(clip, n, &error)); }, k);
            ASSERT_EQ(t.failed, 1) << "the frame took " << t.made << " allocations this time";
            if (f.get()) {
                recovered++;
                EXPECT_TRUE(sameFrame(f, reference));
            } else {
                EXPECT_EQ(error, outOfMemory);
            }
            f.reset();
            EXPECT_TRUE(nothingKeptSince(before));
        }
        noteRecoveries("making frame " + std::to_string(n), recovered, count);
    }
};

TEST_P(AllocationFailure, EachAllocationFailsCleanly) {
    const std::string &name = GetParam().filter;
    const int width = takesSlats(name) ? 66 : 42, height = takesSlats(name) ? 66 : 26;
    forEachFormat({preset(pfYUV420P8), preset(pfYUV444PS), preset(pfGray16)}, [&](const VSFormat *format) {
        format_ = format;
        Node a = makeClip(format, width, height, kFramesA, 25, 1, "A");
        Node b = makeClip(format, width, height, kFramesB, 25, 1, "B");
        expectEveryCreationAllocationMayFail(a, b);
        FilterResult r = makeFilter(a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        for (int n = kFirstTransitionFrame; n <= kLastTransitionFrame; n++)
            expectEveryFrameAllocationMayFail(r.clip, n);
    });
}

INSTANTIATE_TEST_SUITE_P(EveryFilter, AllocationFailure, ::testing::ValuesIn(everyFilterOfEveryBuild()), caseName);

}  // namespace
