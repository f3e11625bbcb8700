// Checks shared by the tests of the transitions that show clip B through a
// pattern: every sample of a frame comes from one of the two clip frames, and
// a hand-worked rule says which.
#pragma once

#include <plugin_test.h>

#include <functional>
#include <string>

namespace pattern_checks {

using standin::test::Frame;
using standin::test::sampleAt;

// The chroma shifts of plane p, as the format's planes are sized.
inline int shiftW(const VSFormat *f, int plane) {
    return plane > 0 ? f->subSamplingW : 0;
}
inline int shiftH(const VSFormat *f, int plane) {
    return plane > 0 ? f->subSamplingH : 0;
}

// A format as a value-parameterised case names it (readably, in the case's
// name), made by the fixture's host when the case runs:
// format(c.family, c.sampleType, c.bits, c.ssW, c.ssH).
struct FormatOfCase {
    const char *name;
    int family, sampleType, bits, ssW, ssH;
};

inline const FormatOfCase kGray8{"Gray8", cmGray, stInteger, 8, 0, 0};
inline const FormatOfCase kYUV420P8{"YUV420P8", cmYUV, stInteger, 8, 1, 1};
inline const FormatOfCase kYUV420P16{"YUV420P16", cmYUV, stInteger, 16, 1, 1};
inline const FormatOfCase kYUV420PS{"YUV420PS", cmYUV, stFloat, 32, 1, 1};
inline const FormatOfCase kYUV422P10{"YUV422P10", cmYUV, stInteger, 10, 1, 0};
inline const FormatOfCase kRGB24{"RGB24", cmRGB, stInteger, 8, 0, 0};
inline const FormatOfCase kRGB48{"RGB48", cmRGB, stInteger, 16, 0, 0};
inline const FormatOfCase kRGBS{"RGBS", cmRGB, stFloat, 32, 0, 0};

// fromB(plane, x, y): the sample at (x, y) of that plane comes from clip B's
// frame, else from clip A's. Names the first sample that breaks the rule.
using Rule = std::function<bool(int plane, int x, int y)>;

inline ::testing::AssertionResult followsRule(const Frame &out, const Frame &fromA, const Frame &fromB,
                                              const Rule &rule) {
    const VSFormat *f = out.format();
    for (int p = 0; p < f->numPlanes; p++)
        for (int y = 0; y < out.height(p); y++)
            for (int x = 0; x < out.width(p); x++) {
                const bool b = rule(p, x, y);
                const double expected = sampleAt(b ? fromB : fromA, p, x, y);
                if (sampleAt(out, p, x, y) != expected)
                    return ::testing::AssertionFailure() << "plane " << p << " (" << x << ", " << y
                                                         << ") should come from clip " << (b ? "B" : "A");
            }
    return ::testing::AssertionSuccess();
}

// Where a sample of the output comes from: clip B's sample at (x, y) of the
// same plane, or clip A's at the output's own position when fromB is false.
struct Source {
    bool fromB;
    int x, y;
};
using MovedRule = std::function<Source(int plane, int x, int y)>;

inline ::testing::AssertionResult followsMovedRule(const Frame &out, const Frame &fromA, const Frame &fromB,
                                                   const MovedRule &rule) {
    const VSFormat *f = out.format();
    for (int p = 0; p < f->numPlanes; p++)
        for (int y = 0; y < out.height(p); y++)
            for (int x = 0; x < out.width(p); x++) {
                const Source s = rule(p, x, y);
                const double expected = s.fromB ? sampleAt(fromB, p, s.x, s.y) : sampleAt(fromA, p, x, y);
                if (sampleAt(out, p, x, y) != expected) {
                    auto failure = ::testing::AssertionFailure() << "plane " << p << " (" << x << ", " << y << ")";
                    if (s.fromB)
                        return failure << " should come from clip B's (" << s.x << ", " << s.y << ")";
                    return failure << " should come from clip A";
                }
            }
    return ::testing::AssertionSuccess();
}

}  // namespace pattern_checks
