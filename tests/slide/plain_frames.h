// Transition frames made the plain way, for comparison with the renderers:
// a copy of one source frame, parts of it overwritten sample by sample from
// the other source. A test builds the frame it expects here and compares the
// rendered frame with it, sample for sample and property for property. New
// output frames start out as junk in the stand-in host, so a sample that a
// renderer forgets to write shows, and the host counts the source planes a
// renderer copies by writing into a copy of a frame.
#pragma once

#include "slide_cases.h"

#include <held_clip.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace slidetest {

// Every plane of a frame held as packed samples, and the frame whose
// properties the transition frame carries.
struct PlainFrame {
    const VSFrameRef *propSource = nullptr;
    const VSFormat *format = nullptr;
    int bytesPerSample = 0;
    std::vector<int> widths, heights;
    std::vector<std::vector<uint8_t>> planes;
    // Where each plane-0 sample was taken from: the frame and its position.
    struct Origin {
        const VSFrameRef *frame;
        int x, y;
    };
    std::vector<Origin> origins;

    int width(int p) const { return widths[p]; }
    int height(int p) const { return heights[p]; }
    uint8_t *at(int p, int x, int y) {
        return planes[p].data() + (size_t(y) * widths[p] + size_t(x)) * bytesPerSample;
    }
};

// Sample (x, y) of plane p of a frame, read through the frame's own stride.
inline const uint8_t *sampleBytes(const VSAPI *api, const VSFrameRef *f, int p, int x, int y) {
    return api->getReadPtr(f, p) + ptrdiff_t(y) * api->getStride(f, p) +
           ptrdiff_t(x) * api->getFrameFormat(f)->bytesPerSample;
}

// The plain copy of a frame; the copy carries that frame's properties.
inline PlainFrame plainCopy(const VSAPI *api, const VSFrameRef *f) {
    PlainFrame r;
    r.propSource = f;
    r.format = api->getFrameFormat(f);
    r.bytesPerSample = r.format->bytesPerSample;
    for (int p = 0; p < r.format->numPlanes; p++) {
        const int w = api->getFrameWidth(f, p);
        const int h = api->getFrameHeight(f, p);
        r.widths.push_back(w);
        r.heights.push_back(h);
        r.planes.emplace_back(size_t(w) * h * r.bytesPerSample);
        for (int y = 0; y < h; y++)
            std::memcpy(r.planes[p].data() + size_t(y) * w * r.bytesPerSample, sampleBytes(api, f, p, 0, y),
                        size_t(w) * r.bytesPerSample);
    }
    for (int y = 0; y < r.heights[0]; y++)
        for (int x = 0; x < r.widths[0]; x++)
            r.origins.push_back({f, x, y});
    return r;
}

// Overwrites sample (x, y) of plane p with sample (sx, sy) of frame src.
inline void putSample(const VSAPI *api, PlainFrame &r, int p, int x, int y, const VSFrameRef *src, int sx, int sy) {
    std::memcpy(r.at(p, x, y), sampleBytes(api, src, p, sx, sy), r.bytesPerSample);
    if (p == 0)
        r.origins[size_t(y) * r.widths[0] + size_t(x)] = {src, sx, sy};
}

// Rewrites the subsampled colour planes as the rule for them has it: a
// colour sample shows what the plane-0 sample at the top-left of its block
// shows, the same frame at that frame's own sample for the plane-0 position.
inline void colourFollowsPlaneZero(const VSAPI *api, PlainFrame &r) {
    const int sW = r.format->subSamplingW, sH = r.format->subSamplingH;
    if (sW == 0 && sH == 0)
        return;
    for (int p = 1; p < r.format->numPlanes; p++)
        for (int y = 0; y < r.heights[p]; y++)
            for (int x = 0; x < r.widths[p]; x++) {
                const PlainFrame::Origin &o = r.origins[(size_t(y) << sH) * r.widths[0] + (size_t(x) << sW)];
                std::memcpy(r.at(p, x, y), sampleBytes(api, o.frame, p, o.x >> sW, o.y >> sH), r.bytesPerSample);
            }
}

// Both frames hold the same keys with the same values.
inline ::testing::AssertionResult sameProperties(const VSAPI *api, const VSFrameRef *x, const VSFrameRef *y) {
    const VSMap *a = api->getFramePropsRO(x);
    const VSMap *b = api->getFramePropsRO(y);
    if (api->propNumKeys(a) != api->propNumKeys(b))
        return ::testing::AssertionFailure() << api->propNumKeys(a) << " properties, want " << api->propNumKeys(b);
    for (int i = 0; i < api->propNumKeys(a); i++) {
        const char *key = api->propGetKey(a, i);
        const char type = api->propGetType(a, key);
        const int count = api->propNumElements(a, key);
        if (api->propGetType(b, key) != type || api->propNumElements(b, key) != count)
            return ::testing::AssertionFailure() << "property " << key << " differs in type or length";
        for (int j = 0; j < count; j++) {
            bool same = true;
            if (type == ptInt)
                same = api->propGetInt(a, key, j, nullptr) == api->propGetInt(b, key, j, nullptr);
            else if (type == ptFloat)
                same = api->propGetFloat(a, key, j, nullptr) == api->propGetFloat(b, key, j, nullptr);
            else if (type == ptData)
                same = std::string(api->propGetData(a, key, j, nullptr), api->propGetDataSize(a, key, j, nullptr)) ==
                       std::string(api->propGetData(b, key, j, nullptr), api->propGetDataSize(b, key, j, nullptr));
            if (!same)
                return ::testing::AssertionFailure() << "property " << key << "[" << j << "] differs";
        }
    }
    return ::testing::AssertionSuccess();
}

// A sample of the plain frame as a number, for messages.
inline double plainValue(PlainFrame &r, int p, int x, int y) {
    const uint8_t *s = r.at(p, x, y);
    if (r.format->sampleType == stFloat && r.bytesPerSample == 4) {
        float f;
        std::memcpy(&f, s, 4);
        return f;
    }
    if (r.bytesPerSample == 2) {
        uint16_t u;
        std::memcpy(&u, s, 2);
        return u;
    }
    return *s;
}

// The rendered frame holds the plain frame's samples, byte for byte, and its
// properties.
inline ::testing::AssertionResult matchesPlain(const VSAPI *api, const VSFrameRef *out, PlainFrame &want) {
    if (api->getFrameFormat(out) != want.format)
        return ::testing::AssertionFailure() << "format differs";
    for (int p = 0; p < want.format->numPlanes; p++) {
        if (api->getFrameWidth(out, p) != want.width(p) || api->getFrameHeight(out, p) != want.height(p))
            return ::testing::AssertionFailure() << "plane " << p << " size differs";
        const size_t rowBytes = size_t(want.width(p)) * want.bytesPerSample;
        for (int y = 0; y < want.height(p); y++) {
            const uint8_t *row = sampleBytes(api, out, p, 0, y);
            if (std::memcmp(row, want.at(p, 0, y), rowBytes) == 0)
                continue;
            int x = 0;
            while (std::memcmp(row + size_t(x) * want.bytesPerSample, want.at(p, x, y), want.bytesPerSample) == 0)
                x++;
            return ::testing::AssertionFailure() << "plane " << p << " sample (" << x << ", " << y << ") is "
                                                 << sampleAt(out, p, x, y) << ", the plain frame's "
                                                 << plainValue(want, p, x, y);
        }
    }
    return sameProperties(api, out, want.propSource);
}

// What a transition frame should be: one source frame itself (keep 'A' or
// 'B'), or the plain frame.
struct Expected {
    char keep = 0;
    PlainFrame frame;
};

// One configuration rendered at every transition frame.
struct Config {
    Family family;
    int width, height, overlap;
    Options options;
};

class PlainFrameTest : public SlideTest {
protected:
    using Reference = std::function<Expected(const VSFrameRef *a, const VSFrameRef *b, int k, int overlap,
                                             const Options &options)>;

    // Every transition frame of every configuration, in each format of its
    // family, against the reference.
    void compareEveryFrame(const char *filter, const std::vector<Config> &configs, const Reference &reference) {
        for (const Config &c : configs) {
            for (const VSFormat *f : formatsOf(c.family)) {
                std::string where = std::string(filter) + " " + f->name + " " + std::to_string(c.width) + "x" +
                                    std::to_string(c.height) + " overlap " + std::to_string(c.overlap);
                for (const auto &[key, value] : c.options)
                    where += " " + key + "=" + std::to_string(value);
                SCOPED_TRACE(where);
                Setup s = joinHeld(filter, f, c);
                if (!s.clip.get())
                    return;
                for (int k = 0; k < c.overlap; k++) {
                    // A copy of a source frame written into copies its planes
                    // first; a frame built from its sources makes none.
                    const int64_t copiedBefore = host().copiedPlanes();
                    Frame out = getFrame(s.clip, k + 1);
                    ASSERT_EQ(host().copiedPlanes(), copiedBefore) << "k = " << k << ": a source plane was copied";
                    Frame a = getFrame(s.a, k + 1);
                    Frame b = getFrame(s.b, k);
                    ASSERT_TRUE(out.get() && a.get() && b.get()) << "k = " << k;
                    Expected want = reference(a, b, k, c.overlap, c.options);
                    if (want.keep) {
                        const Frame &kept = want.keep == 'A' ? a : b;
                        ASSERT_EQ(api()->getReadPtr(out, 0), api()->getReadPtr(kept, 0))
                            << "k = " << k << ": not clip " << want.keep << "'s own frame";
                        continue;
                    }
                    ASSERT_TRUE(matchesPlain(api(), out, want.frame)) << "k = " << k;
                }
            }
        }
    }

    // As join, from held clips, so that a source frame passed on unchanged is
    // the very frame the test fetches from the clip.
    Setup joinHeld(const char *filter, const VSFormat *f, const Config &c) {
        Setup s;
        s.a = heldClip(host(), makeClip(f, c.width, c.height, c.overlap + 1, c.overlap, 1, "A"));
        s.b = heldClip(host(), makeClip(f, c.width, c.height, c.overlap + 1, c.overlap, 1, "B"));
        std::vector<Arg> args = {{"clip", s.a.get()}, {"clipb", s.b.get()}};
        for (const auto &[key, value] : c.options)
            args.emplace_back(key, value);
        FilterResult r = callFilter(filter, args);
        EXPECT_TRUE(r.ok()) << r.error;
        s.clip = std::move(r.clip);
        return s;
    }

    static int option(const Options &options, const std::string &key, int fallback) {
        for (const auto &[name, value] : options)
            if (name == key)
                return int(value);
        return fallback;
    }

    int shiftW(const VSFrameRef *f, int p) const { return p > 0 ? api()->getFrameFormat(f)->subSamplingW : 0; }
    int shiftH(const VSFrameRef *f, int p) const { return p > 0 ? api()->getFrameFormat(f)->subSamplingH : 0; }
};

}  // namespace slidetest
