// Shared by the sliding-transition tests: a transition frame described as
// regions of the output, each copied from a named place of clip A's or clip
// B's frame, checked sample by sample in 8-bit, 16-bit and float clips.
//
// A case joins two clips of overlap + 1 frames at overlap frames per second,
// so overlap = 1.0 gives `overlap` transition frames: transition frame k is
// output frame k + 1, made from clip A's frame k + 1 and clip B's frame k.
#pragma once

#include <plugin_test.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace slidetest {

using namespace standin::test;

using Options = std::vector<std::pair<std::string, int64_t>>;

enum class Planes { Luma, Chroma, All };
// How the region's rows (or columns) run in the source: in the same order,
// or turned back to front (a mirrored band; float samples below 0 become 0
// in luma and RGB planes, and stay as they are in YUV chroma planes, which
// hold -0.5 to 0.5).
enum class Flip { None, Rows, Columns };
// The three formats a case runs in.
enum class Family { Yuv420, Rgb };

constexpr int kToEdge = -1;  // a region's width or height reaching the plane's edge

struct Region {
    Planes planes;
    int x, y, w, h;  // in the output plane
    char from;       // 'A' or 'B'
    int sx, sy;      // the source sample of the output's (x, y)
    Flip flip = Flip::None;
};

// Shorthands for the common region shapes.
inline Region rows(Planes p, int y, int h, char from, int sy) { return {p, 0, y, kToEdge, h, from, 0, sy}; }
inline Region columns(Planes p, int x, int w, char from, int sx) { return {p, x, 0, w, kToEdge, from, sx, 0}; }
// Rows y .. y + h - 1 showing source rows sy, sy - 1, ... (a mirrored band).
inline Region mirroredRows(Planes p, int y, int h, char from, int sy) {
    return {p, 0, y, kToEdge, h, from, 0, sy, Flip::Rows};
}
inline Region mirroredColumns(Planes p, int x, int w, char from, int sx) {
    return {p, x, 0, w, kToEdge, from, sx, 0, Flip::Columns};
}

struct Case {
    const char *label;
    int width, height, overlap;
    Options options;
    int k;
    char keep;                    // 'A' or 'B': the frame is that source's frame itself; 0: drawn
    std::vector<Region> regions;  // when drawn: every sample of every plane, exactly
    char props = 'A';             // whose frame properties a drawn frame carries
    Family family = Family::Yuv420;
    bool wholePlanes = true;      // false: the regions name only some rows
};

inline std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.label; }

class SlideTest : public PluginTest {
protected:
    std::vector<const VSFormat *> formatsOf(Family family) {
        if (family == Family::Rgb)
            return {preset(pfRGB24), preset(pfRGB48), preset(pfRGBS)};
        return {preset(pfYUV420P8), preset(pfYUV420P16), format(cmYUV, stFloat, 32, 1, 1)};
    }

    // The two clips of a case and the transition between them.
    struct Setup {
        Node a, b, clip;
    };

    Setup join(const char *filter, const VSFormat *f, int width, int height, int overlap, const Options &options) {
        Setup s;
        s.a = makeClip(f, width, height, overlap + 1, overlap, 1, "A");
        s.b = makeClip(f, width, height, overlap + 1, overlap, 1, "B");
        std::vector<Arg> args = {{"clip", s.a.get()}, {"clipb", s.b.get()}};
        for (const auto &[key, value] : options)
            args.emplace_back(key, value);
        FilterResult r = callFilter(filter, args);
        EXPECT_TRUE(r.ok()) << r.error;
        s.clip = std::move(r.clip);
        return s;
    }

    // Renders transition frame c.k of `filter` in every format of the case and
    // checks it against the case.
    void checkCase(const char *filter, const Case &c) {
        for (const VSFormat *f : formatsOf(c.family)) {
            SCOPED_TRACE(std::string(filter) + " " + c.label + " in " + f->name);
            Setup s = join(filter, f, c.width, c.height, c.overlap, c.options);
            if (!s.clip.get())
                return;
            checkFrame(s, c);
        }
    }

    void checkFrame(Setup &s, const Case &c) {
        Frame out = getFrame(s.clip, c.k + 1);
        Frame a = getFrame(s.a, c.k + 1);
        Frame b = getFrame(s.b, c.k);
        if (!out.get() || !a.get() || !b.get())
            return;
        if (c.keep) {
            const Frame &kept = c.keep == 'A' ? a : b;
            EXPECT_EQ(sourceOf(out), sourceOf(kept));
            EXPECT_TRUE(sameFrame(out, kept));
            return;
        }
        EXPECT_EQ(sourceOf(out), sourceOf(c.props == 'A' ? a : b));
        for (int p = 0; p < out.format()->numPlanes; p++)
            checkPlane(out, a, b, p, c.regions, c.wholePlanes);
    }

    // Every sample of the regions holds its source sample, and with
    // wholePlanes every sample of the plane lies in exactly one region.
    // Stops at the first wrong sample.
    static void checkPlane(const Frame &out, const Frame &a, const Frame &b, int p, const std::vector<Region> &regions,
                           bool wholePlanes) {
        const int w = out.width(p);
        const int h = out.height(p);
        const VSFormat *f = out.format();
        const bool colourDifference = p > 0 && (f->colorFamily == cmYUV || f->colorFamily == cmYCoCg);
        const bool clampsBelowZero = f->sampleType == stFloat && !colourDifference;
        std::vector<int> hits(size_t(w) * h, 0);
        for (const Region &r : regions) {
            if (!appliesTo(r.planes, p))
                continue;
            const int rw = r.w == kToEdge ? w - r.x : r.w;
            const int rh = r.h == kToEdge ? h - r.y : r.h;
            const Frame &src = r.from == 'A' ? a : b;
            for (int j = 0; j < rh; j++) {
                for (int i = 0; i < rw; i++) {
                    const int sx = r.flip == Flip::Columns ? r.sx - i : r.sx + i;
                    const int sy = r.flip == Flip::Rows ? r.sy - j : r.sy + j;
                    double want = sampleAt(src, p, sx, sy);
                    if (r.flip != Flip::None && clampsBelowZero)
                        want = std::max(want, 0.0);
                    const double got = sampleAt(out, p, r.x + i, r.y + j);
                    if (got != want) {
                        ADD_FAILURE() << "plane " << p << " sample (" << r.x + i << ", " << r.y + j << ") is " << got
                                      << ", want " << want << " from clip " << r.from << " (" << sx << ", " << sy
                                      << ")";
                        return;
                    }
                    hits[size_t(r.y + j) * w + r.x + i]++;
                }
            }
        }
        const auto misplaced = [&](int n) { return n > 1 || (wholePlanes && n != 1); };
        const auto bad = std::find_if(hits.begin(), hits.end(), misplaced);
        if (bad != hits.end()) {
            const size_t at = size_t(bad - hits.begin());
            ADD_FAILURE() << "plane " << p << " sample (" << at % w << ", " << at / w << ") lies in " << *bad
                          << " regions of the case";
        }
    }

    static bool appliesTo(Planes planes, int p) {
        return planes == Planes::All || (planes == Planes::Luma) == (p == 0);
    }

    // Renders every transition frame of every case in `formats` and expects
    // no reference left over and no write outside a plane after each one.
    void renderAll(const char *filter, const std::vector<const VSFormat *> &formats, int width, int height,
                   int overlap, const std::vector<Options> &optionSets) {
        for (const VSFormat *f : formats) {
            for (const Options &options : optionSets) {
                std::ostringstream where;
                where << filter << " " << f->name << " " << width << "x" << height << " overlap " << overlap;
                for (const auto &[key, value] : options)
                    where << " " << key << "=" << value;
                SCOPED_TRACE(where.str());
                Setup s = join(filter, f, width, height, overlap, options);
                if (!s.clip.get())
                    return;
                for (int k = 0; k < overlap; k++) {
                    Frame out = getFrame(s.clip, k + 1);
                    ASSERT_TRUE(out.get()) << "k = " << k;
                    out.reset();
                    const standin::LedgerReport ledger = host().ledger();
                    ASSERT_TRUE(ledger.faults.empty()) << "k = " << k << "\n" << ledger.describe();
                }
            }
        }
    }

    // The message creating `filter` with these options gives ("" when none).
    std::string creationError(const char *filter, const Options &options, double overlap = 1.0) {
        Node a = makeClip(preset(pfYUV420P8), 64, 48, 30, 25, 1, "A");
        Node b = makeClip(preset(pfYUV420P8), 64, 48, 30, 25, 1, "B");
        std::vector<Arg> args = {{"clip", a.get()}, {"clipb", b.get()}, {"overlap", overlap}};
        for (const auto &[key, value] : options)
            args.emplace_back(key, value);
        return callFilter(filter, args).error;
    }
};

}  // namespace slidetest
