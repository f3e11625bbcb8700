// Colour follows the picture: in a subsampled clip, a colour sample shows the
// same clip, and the same place of that clip's picture, as the plane-0 sample
// at the top-left of its block. Checked for every filter that only moves
// samples, in every build, over every transition frame.
//
// The source clips make the rule visible. Their plane 0 is constant over
// each block of the subsampling (so any plane-0 sample of a block stands for
// the whole block), clip A's below mid-range and clip B's above it: a value
// drawn per block for the filters that copy samples, a smooth ramp across
// the blocks for those that resample. Both colour planes hold colourOf(luma)
// of their block, a function that keeps the two clips' values apart and
// gives the dark value (plane 0 at 0) the neutral colour. Then in every
// output frame:
//
// - A colour sample is "off by clip" when the clip its value comes from (A,
//   B or the dark value) is not that of the plane-0 sample at the top-left
//   of its block, and "off by place" when it is its own clip's but not the
//   colour of that sample.
// - Filters that copy samples: none off by clip or by place; each colour
//   sample is colourOf() of the output's plane-0 sample at the top-left of
//   its block, exactly.
// - Filters that resample (scale, turn or bend the picture): of the colour
//   samples of all transition frames of one configuration fewer than 0.5 %
//   off by clip (a fringe along a moving edge), and none off by place by
//   more than one colour sample: the plane-0 value its colour stands for
//   lies between the least and the greatest of the output's plane-0
//   samples of its clip in the blocks beside and across from it (widened by
//   one step of the ramp, by which a crest passed over stands above both
//   sides), as a sample picked between them would.
// Where plane 0 is black (the dark wedges and backgrounds some filters draw
// into plane 0 alone), the colour sample is not judged: no picture shows
// there.
#include <plugin_test.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using namespace standin::test;

namespace {

const char *const kBuilds[] = {MORVANE_PLUGIN_FULL, MORVANE_PLUGIN_13, MORVANE_PLUGIN_2};
const char *const kBuildNames[] = {"Full", "Thirteen", "Two"};

constexpr int kOverlapFrames = 25;
constexpr int kClipFrames = 30;  // transition frames 5 .. 29
constexpr int kSlatWidth = 11;   // odd, and an odd pitch down the frame

enum class Tier { Copies, Resamples };

// One filter and the options it is run with: every combination of the
// listed values. `marker` names an option that tells this filter from
// another of the same name in another build (Roll's rollin and over).
struct Option {
    const char *name;
    std::vector<int> values;
};

struct FilterCase {
    const char *label;
    const char *filter;
    const char *marker;
    Tier tier;
    std::vector<Option> options;
};

const FilterCase kCases[] = {
    {"Wipe", "Wipe", nullptr, Tier::Copies, {{"dir", {1, 2, 3, 4, 5, 6, 7, 8}}}},
    {"Shuffle", "Shuffle", nullptr, Tier::Copies, {{"dir", {1, 2, 3, 4}}}},
    {"Push", "Push", nullptr, Tier::Copies, {{"dir", {1, 2, 3, 4}}}},
    {"Slide", "Slide", nullptr, Tier::Copies, {{"dir", {0, 1, 2, 3, 4, 5, 6, 7, 8}}, {"slidein", {0, 1}}}},
    {"VenitianBlinds",
     "VenitianBlinds",
     nullptr,
     Tier::Copies,
     {{"style", {1, 2, 3, 4}}, {"open", {0, 1}}, {"slatwidth", {kSlatWidth}}}},
    {"Roll", "Roll", "rollin", Tier::Copies, {{"dir", {1, 2, 3, 4, 5, 6, 7, 8}}, {"rollin", {0, 1}}}},
    {"FourWayRoll", "Roll", "over", Tier::Copies, {{"dir", {1, 2, 3, 4}}, {"over", {0, 1}}}},
    {"Scratch", "Scratch", nullptr, Tier::Copies, {{"style", {1, 2, 3, 4, 5, 6, 7}}}},
    {"Weave", "Weave", nullptr, Tier::Copies, {{"style", {1, 2, 3, 4}}, {"slatwidth", {kSlatWidth}}}},
    {"FlipPage", "FlipPage", nullptr, Tier::Resamples, {{"left", {0, 1}}}},
    {"Sprite", "Sprite", nullptr, Tier::Resamples, {{"dir", {1, 2, 3, 4}}}},
    {"Crumple", "Crumple", nullptr, Tier::Resamples, {{"crumple", {0, 1}}, {"emerge", {0, 1}}}},
    {"Central", "Central", nullptr, Tier::Resamples, {{"nturns", {0, 1}}, {"emerge", {0, 1}}, {"resize", {0, 1}}}},
    {"Funnel", "Funnel", nullptr, Tier::Resamples, {{"dir", {1, 2, 3, 4}}}},
    {"Door", "Door", nullptr, Tier::Resamples, {{"open", {0, 1}}, {"vert", {0, 1}}}},
    {"Disco", "Disco", nullptr, Tier::Resamples, {{"emerge", {0, 1}}, {"nturns", {0, 1}}}},
    {"Swing",
     "Swing",
     nullptr,
     Tier::Resamples,
     {{"dir", {0, 1}}, {"open", {0, 1}}, {"ndoors", {1, 2, 4}}, {"corner", {1, 2, 3, 4}}}},
    {"Bubbles", "Bubbles", nullptr, Tier::Resamples, {{"static", {0, 1}}}},
};

// Every combination of the case's option values, as name=value lists.
std::vector<std::vector<std::pair<const char *, int>>> optionSets(const FilterCase &c) {
    std::vector<std::vector<std::pair<const char *, int>>> sets{{}};
    for (const Option &o : c.options) {
        std::vector<std::vector<std::pair<const char *, int>>> next;
        for (const auto &set : sets)
            for (int v : o.values) {
                auto s = set;
                s.emplace_back(o.name, v);
                next.push_back(s);
            }
        sets = next;
    }
    return sets;
}

std::string describe(const std::vector<std::pair<const char *, int>> &set) {
    std::string text;
    for (const auto &[name, value] : set)
        text += std::string(" ") + name + "=" + std::to_string(value);
    return text;
}

// The values of the source clips, for samples of `bits` bits.
struct Values {
    int bits;
    int maxValue() const { return (1 << bits) - 1; }
    int neutral() const { return 1 << (bits - 1); }
    // Plane 0 of clip A lies in [16, 110] (8-bit scale), of clip B in [146, 240]:
    // a value drawn per block, or a smooth ramp across the blocks.
    int luma(bool clipB, bool smooth, int blockX, int blockY) const {
        const int low = (clipB ? 146 : 16) << (bits - 8);
        const int span = 95 << (bits - 8);
        if (smooth) {
            const int v = (blockX * 3 + blockY * 5) % (2 * span);
            return low + (v < span ? v : 2 * span - 1 - v);
        }
        uint32_t h = uint32_t(blockX) * 73856093u ^ uint32_t(blockY) * 19349663u ^ (clipB ? 0x9e3779b9u : 0u);
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return low + int(h % uint32_t(span));
    }
    int colourOf(int luma) const { return luma == 0 ? neutral() : maxValue() - luma; }
    // 0: dark, 1: clip A, 2: clip B.
    int clipOfLuma(int luma) const { return luma == 0 ? 0 : luma < neutral() ? 1 : 2; }
    int clipOfColour(int colour) const { return colour == neutral() ? 0 : clipOfLuma(maxValue() - colour); }
};

template <typename T>
T sampleOf(const VSAPI *api, const VSFrameRef *f, int plane, int x, int y) {
    return reinterpret_cast<const T *>(api->getReadPtr(f, plane) + ptrdiff_t(y) * api->getStride(f, plane))[x];
}

// What one configuration's frames showed.
struct Tally {
    int64_t colourSamples = 0;
    int64_t offByClip = 0;   // another clip's colour (or the dark one)
    int64_t offByPlace = 0;  // its own clip's colour, but from no place within one colour sample
    int worstFrame = -1;
    double worstShare = 0;
    std::string first;  // where the first fault lies
};

class ChromaFollowsLuma : public PluginTest, public ::testing::WithParamInterface<std::tuple<int, int>> {
protected:
    std::string pluginPath() const override { return kBuilds[std::get<0>(GetParam())]; }

    Node chromaOfLumaClip(const VSFormat *format, int width, int height, bool clipB, bool smooth) {
        standin::ClipSpec clipSpec;
        clipSpec.format = format;
        clipSpec.width = width;
        clipSpec.height = height;
        clipSpec.numFrames = kClipFrames;
        clipSpec.fpsNum = 25;
        clipSpec.name = clipB ? "B" : "A";
        const Values v{format->bitsPerSample};
        const int sw = format->subSamplingW, sh = format->subSamplingH;
        clipSpec.fill = [v, sw, sh, clipB, smooth](int, VSFrameRef *frame, const VSAPI *api) {
            for (int p = 0; p < 3; p++) {
                const int shiftW = p ? sw : 0, shiftH = p ? sh : 0;
                for (int y = 0; y < api->getFrameHeight(frame, p); y++) {
                    uint8_t *row = api->getWritePtr(frame, p) + ptrdiff_t(y) * api->getStride(frame, p);
                    for (int x = 0; x < api->getFrameWidth(frame, p); x++) {
                        // The block of plane 0 this sample covers.
                        const int bx = (x << shiftW) >> sw, by = (y << shiftH) >> sh;
                        const int luma = v.luma(clipB, smooth, bx, by);
                        const int value = p ? v.colourOf(luma) : luma;
                        if (v.bits == 8)
                            row[x] = uint8_t(value);
                        else
                            reinterpret_cast<uint16_t *>(row)[x] = uint16_t(value);
                    }
                }
            }
        };
        return makeClip(clipSpec);
    }

    template <typename T>
    void tallyFrame(const VSFrameRef *f, Tier tier, const Values &v, int n, Tally &t) {
        const VSAPI *vs = api();
        const VSFormat *format = vs->getFrameFormat(f);
        const int sw = format->subSamplingW, sh = format->subSamplingH;
        const int lw = vs->getFrameWidth(f, 0), lh = vs->getFrameHeight(f, 0);
        int64_t faults = 0, samples = 0;
        for (int p = 1; p < 3; p++) {
            const int cw = vs->getFrameWidth(f, p), ch = vs->getFrameHeight(f, p);
            for (int cy = 0; cy < ch; cy++)
                for (int cx = 0; cx < cw; cx++) {
                    samples++;
                    const int colour = sampleOf<T>(vs, f, p, cx, cy);
                    const int luma = sampleOf<T>(vs, f, 0, cx << sw, cy << sh);
                    if (luma == 0 || colour == v.colourOf(luma))
                        continue;
                    std::ostringstream where;
                    where << "frame " << n << " plane " << p << " (" << cx << ", " << cy << "): colour " << colour
                          << ", top-left plane-0 sample " << luma << " wants " << v.colourOf(luma);
                    if (v.clipOfColour(colour) != v.clipOfLuma(luma)) {
                        t.offByClip++;
                    } else if (!nearbyLumaGives<T>(f, v, tier, colour, cx, cy, sw, sh, lw, lh)) {
                        t.offByPlace++;
                    } else {
                        continue;
                    }
                    faults++;
                    if (t.first.empty())
                        t.first = where.str();
                }
        }
        t.colourSamples += samples;
        const double share = double(faults) / double(samples);
        if (share > t.worstShare) {
            t.worstShare = share;
            t.worstFrame = n;
        }
    }

    // The colour shows the picture within one colour sample of (cx, cy), as
    // the file's head says; a copying filter's colour has no such leeway.
    template <typename T>
    bool nearbyLumaGives(const VSFrameRef *f, const Values &v, Tier tier, int colour, int cx, int cy, int sw, int sh,
                         int lw, int lh) {
        if (tier == Tier::Copies)
            return false;
        const int x0 = std::max((cx - 1) << sw, 0), x1 = std::min((cx + 2) << sw, lw);
        const int y0 = std::max((cy - 1) << sh, 0), y1 = std::min((cy + 2) << sh, lh);
        const int wanted = v.maxValue() - colour;
        int least = v.maxValue() + 1, greatest = -1;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const int luma = sampleOf<T>(api(), f, 0, x, y);
                if (luma == wanted)
                    return true;
                if (v.clipOfLuma(luma) == v.clipOfColour(colour)) {
                    least = std::min(least, luma);
                    greatest = std::max(greatest, luma);
                }
            }
        const int rampStep = 5 << (v.bits - 8);
        return least - rampStep <= wanted && wanted <= greatest + rampStep;
    }
};

TEST_P(ChromaFollowsLuma, InEverySubsampledFormatOnEveryTransitionFrame) {
    const FilterCase &c = kCases[std::get<1>(GetParam())];
    const standin::FunctionInfo *function = plugin().function(c.filter);
    if (!function || (c.marker && function->args.find(std::string(c.marker) + ":") == std::string::npos))
        GTEST_SKIP() << "this build has no " << c.label;

    struct Case {
        const VSFormat *format;
        int width, height;
    };
    const VSFormat *yuv420 = preset(pfYUV420P8);
    const VSFormat *yuv422 = preset(pfYUV422P10);
    const VSFormat *yuv411 = preset(pfYUV411P8);
    const VSFormat *yuv410 = preset(pfYUV410P8);
    // 128 x 96, and a size of odd halves (86 x 55 colour planes in 4:2:0);
    // 4:1:0 takes heights of whole blocks of 4 rows only.
    const std::vector<Case> cases = {{yuv420, 128, 96}, {yuv420, 172, 110}, {yuv422, 128, 96}, {yuv422, 172, 110},
                                     {yuv411, 128, 96}, {yuv411, 172, 110}, {yuv410, 128, 96}, {yuv410, 172, 108}};
    const int startFrame = kClipFrames - kOverlapFrames;
    std::vector<std::string> faults;
    for (const Case &fc : cases) {
        const bool smooth = c.tier == Tier::Resamples;
        Node a = chromaOfLumaClip(fc.format, fc.width, fc.height, false, smooth);
        Node b = chromaOfLumaClip(fc.format, fc.width, fc.height, true, smooth);
        const Values v{fc.format->bitsPerSample};
        for (const auto &set : optionSets(c)) {
            const std::string config = std::string(c.label) + describe(set) + " " + fc.format->name + " " +
                                       std::to_string(fc.width) + "x" + std::to_string(fc.height);
            std::vector<Arg> args{{"clip", a.get()}, {"clipb", b.get()}, {"overlap", double(kOverlapFrames) / 25}};
            for (const auto &[name, value] : set)
                args.emplace_back(name, value);
            FilterResult r = callFilter(c.filter, args);
            ASSERT_TRUE(r.ok()) << config << ": " << r.error;
            Tally t;
            for (int n = startFrame; n < kClipFrames; n++) {
                Frame out = getFrame(r.clip, n);
                ASSERT_TRUE(out.get()) << config << " frame " << n;
                if (v.bits == 8)
                    tallyFrame<uint8_t>(out, c.tier, v, n, t);
                else
                    tallyFrame<uint16_t>(out, c.tier, v, n, t);
            }
            const double offByClip = 100.0 * double(t.offByClip) / double(t.colourSamples);
            const bool holds = t.offByPlace == 0 && (c.tier == Tier::Copies ? t.offByClip == 0 : offByClip < 0.5);
            if (!holds) {
                std::ostringstream m;
                m << config << ": " << offByClip << " % off by clip, " << t.offByPlace << " off by place";
                m << " (worst frame " << t.worstFrame << ": " << 100.0 * t.worstShare << " %); first " << t.first;
                faults.push_back(m.str());
            }
        }
    }
    for (const std::string &f : faults)
        ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(Builds, ChromaFollowsLuma,
                         ::testing::Combine(::testing::Range(0, 3), ::testing::Range(0, int(std::size(kCases)))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>> &info) {
                             return std::string(kBuildNames[std::get<0>(info.param)]) + "_" +
                                    kCases[std::get<1>(info.param)].label;
                         });

}  // namespace
