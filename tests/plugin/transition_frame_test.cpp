// The steps every transition shares: the checks of the two clips and the
// overlap with their exact messages, the overlap arithmetic, and the routing
// of pass-through and transition frames.
#include <held_clip.h>
#include <plugin_test.h>

#include <cstdint>
#include <string>

using namespace standin::test;

namespace {

// Feeds good and bad pairs of clips to the filters and checks the error text, the length of the
// joined clip and the origin of its frames. Rules common to the filters are tested in loops over
// plugin().functions, while the overlap arithmetic, the output's description and the frame routing
// are tested on Wipe alone. The fixture holds what differs between filters, the minimum overlap
// and the message that quotes it, and joinedLength reduces a call to a length or an error. Routing
// builds one joined clip in its set-up and compares its frames with those of the two sources.
class TransitionFrame : public PluginTest {
protected:
    // The overlap message of a filter, whose minimum is 4 frames for Accord.
    static std::string overlapMessage(const std::string &filter) {
        // The tests compare this for equality, trailing space included, so it has to match the
        // plug-in's text to the letter.
        return filter + ": overlap must result in atleast " + (filter == "Accord" ? "4" : "8") +
               " frames and clips must have at least frames equal to overlap ";
    }
    // Makes the same choice by name as overlapMessage. The two must change together, or the
    // accepted overlaps and the quoted number drift apart.
    static int minimumOverlap(const std::string &filter) { return filter == "Accord" ? 4 : 8; }

    // Length of the joined clip, or -1 with the message in *error.
    int joinedLength(const std::string &filter, VSNodeRef *a, VSNodeRef *b, double overlap, std::string *error) {
        FilterResult r = callFilter(filter, {{"clip", a}, {"clipb", b}, {"overlap", overlap}});
        *error = r.error;
        // The error is copied on success as well, so a caller that reuses its string sees the
        // result of the latest call.
        return r.ok() ? r.clip.vi().numFrames : -1;
    }
};

// Rows are initialised by position, so a field added or moved here has to be added or moved in
// each row of the table.
struct ClipCase {
    const char *what;
    // Clip A and clip B: format (null: variable), size, frames, frame rate.
    int formatA;
    // A width and height of 0 describe a clip of variable size.
    int widthA, heightA, framesA;
    // A rate of 0/0 describes a variable frame rate. There is no rate for clip B, which takes over
    // clip A's.
    int64_t fpsNumA, fpsDenA;
    int formatB;
    int widthB, heightB, framesB;
    // In seconds: 1.0 at 25 fps is 25 frames, which fit the usual 30-frame clips, so the format
    // and size rows fail for their own reason alone.
    double overlap;
    const char *message;  // after the filter's name; "overlap" for its overlap message
};

// Works as false where the specs are filled in, which gives a null format. The preset ids in the
// table must therefore be non-zero.
constexpr int kVariable = 0;

// The two rows with a short clip miss by a single frame, 24 against an overlap of 25, so a length
// check that is off by one would show.
const ClipCase kClipCases[] = {
    {"clip A of variable format", kVariable, 64, 48, 30, 25, 1, pfYUV420P8, 64, 48, 30, 1.0,
     ": only constant format  input supported"},
    {"clip A of variable size", pfYUV420P8, 0, 0, 30, 25, 1, pfYUV420P8, 64, 48, 30, 1.0,
     ": only constant format  input supported"},
    {"both clips of variable format: clip B is not read", kVariable, 64, 48, 30, 25, 1, kVariable, 64, 48, 30, 1.0,
     ": only constant format  input supported"},
    {"8-bit against 16-bit 4:2:0", pfYUV420P8, 64, 48, 30, 25, 1, pfYUV420P16, 64, 48, 30, 1.0,
     ": both clips must have identical formats "},
    {"4:2:0 against 4:4:4", pfYUV420P8, 64, 48, 30, 25, 1, pfYUV444P8, 64, 48, 30, 1.0,
     ": both clips must have identical formats "},
    {"different widths", pfYUV420P8, 64, 48, 30, 25, 1, pfYUV420P8, 66, 48, 30, 1.0,
     ": both clips must have identical formats "},
    {"different heights", pfYUV420P8, 64, 48, 30, 25, 1, pfYUV420P8, 64, 50, 30, 1.0,
     ": both clips must have identical formats "},
    {"clip B of variable format", pfYUV420P8, 64, 48, 30, 25, 1, kVariable, 64, 48, 30, 1.0,
     ": both clips must have identical formats "},
    {"zero overlap", pfYUV420P8, 64, 48, 30, 25, 1, pfYUV420P8, 64, 48, 30, 0.0, "overlap"},
    {"negative overlap", pfYUV420P8, 64, 48, 30, 25, 1, pfYUV420P8, 64, 48, 30, -1.0, "overlap"},
    {"variable frame rate", pfYUV420P8, 64, 48, 30, 0, 0, pfYUV420P8, 64, 48, 30, 1.0, "overlap"},
    {"clip A shorter than the overlap", pfYUV420P8, 64, 48, 24, 25, 1, pfYUV420P8, 64, 48, 30, 1.0, "overlap"},
    {"clip B shorter than the overlap", pfYUV420P8, 64, 48, 30, 25, 1, pfYUV420P8, 64, 48, 24, 1.0, "overlap"},
    {"an overlap beyond any frame count", pfYUV420P8, 64, 48, 30, 25, 1, pfYUV420P8, 64, 48, 30, 1e300, "overlap"},
};

TEST_F(TransitionFrame, RejectsBadClipsAndOverlapsWithTheExactMessage) {
    for (const auto &f : plugin().functions) {
        for (const ClipCase &c : kClipCases) {
            SCOPED_TRACE(f.name + ": " + c.what);
            standin::ClipSpec specA;
            specA.format = c.formatA ? preset(c.formatA) : nullptr;
            specA.width = c.widthA;
            specA.height = c.heightA;
            specA.numFrames = c.framesA;
            specA.fpsNum = c.fpsNumA;
            specA.fpsDen = c.fpsDenA;
            standin::ClipSpec specB = specA;
            specB.format = c.formatB ? preset(c.formatB) : nullptr;
            specB.width = c.widthB;
            specB.height = c.heightB;
            specB.numFrames = c.framesB;
            // Moved in: GCC 12 takes a literal copied over the name copied
            // from clip A for a possible overlap (-Wrestrict).
            specB.name = std::string("B");
            specB.seed = 2;
            Node a = makeClip(specA);
            Node b = makeClip(specB);
            FilterResult r = callFilter(f.name, {{"clip", a}, {"clipb", b}, {"overlap", c.overlap}});
            const std::string expected = std::string(c.message) == "overlap" ? overlapMessage(f.name) : f.name + c.message;
            EXPECT_FALSE(r.ok());
            EXPECT_EQ(r.error, expected);
        }
    }
}

TEST_F(TransitionFrame, OverlapIsCountedInFramesOfClipA) {
    struct Case {
        int64_t fpsNum, fpsDen;
        double overlap;  // < 0: absent
        int frames;      // expected overlap in frames
    };
    // In single precision 0.44 is about 0.4399999976, and 25 times that is 10.99999994, which
    // truncates to 10. Rounding the product back to single precision would give 11. By contrast
    // 0.4 becomes slightly more than 0.4 and gives 10 either way.
    const Case cases[] = {
        {24, 1, -1, 24},          // absent: one second
        {30000, 1001, -1, 29},    // 29.97 truncated
        {25, 1, 0.44, 10},        // not 11
        {25, 1, 0.4, 10},
        {50, 1, 0.5, 25},
        {25, 1, 2.0, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.fpsNum) + "/" + std::to_string(c.fpsDen) + " overlap " + std::to_string(c.overlap));
        // The shorter clip's 60 frames still hold the longest overlap in the table, 50 frames.
        Node a = makeClip(preset(pfGray8), 16, 16, 100, c.fpsNum, c.fpsDen, "A");
        Node b = makeClip(preset(pfGray8), 16, 16, 60, c.fpsNum, c.fpsDen, "B");
        std::vector<Arg> args = {{"clip", a}, {"clipb", b}};
        // The argument is left out altogether for the negative marker, since passing -1 would be
        // rejected as a negative overlap.
        if (c.overlap >= 0)
            args.emplace_back("overlap", c.overlap);
        FilterResult r = callFilter("Wipe", args);
        ASSERT_TRUE(r.ok()) << r.error;
        // The overlap shows just through the length: 24 frames leave 136, and 29 leave 131.
        EXPECT_EQ(r.clip.vi().numFrames, 100 + 60 - c.frames);
    }
}

// 0.32 s at 25 fps is 7.99999 frames once the overlap is single precision.
TEST_F(TransitionFrame, OverlapIsSinglePrecisionAndTruncated) {
    Node a = makeClip(preset(pfGray8), 16, 16, 100, 25, 1, "A");
    Node b = makeClip(preset(pfGray8), 16, 16, 60, 25, 1, "B");
    for (const auto &f : plugin().functions) {
        std::string error;
        const int length = joinedLength(f.name, a, b, 0.32, &error);
        // Seven frames lie between the two minimums, so the same call is an error for filters that
        // need 8 and a clip of 153 frames for Accord.
        if (minimumOverlap(f.name) == 8)
            EXPECT_EQ(error, overlapMessage(f.name)) << f.name;
        else
            EXPECT_EQ(length, 100 + 60 - 7) << f.name << ": " << error;
    }
}

TEST_F(TransitionFrame, TheMinimumOverlapAndClipsAsLongAsItAreAccepted) {
    for (const auto &f : plugin().functions) {
        const int minimum = minimumOverlap(f.name);
        // One frame per second: overlap in seconds is overlap in frames. The
        // size suits the slat filters' default slat width too.
        Node a = makeClip(preset(pfYUV420P8), 128, 128, minimum, 1, 1, "A");
        Node b = makeClip(preset(pfYUV420P8), 128, 128, minimum, 1, 1, "B");
        std::string error;
        // Both clips are as long as the overlap, so they coincide completely: 8 + 8 - 8 = 8
        // frames, or 4 for Accord.
        EXPECT_EQ(joinedLength(f.name, a, b, minimum, &error), minimum) << f.name << ": " << error;
        // The clips are longer than this overlap, so the minimum alone can cause the rejection.
        // The call also refills error for the comparison below.
        EXPECT_EQ(joinedLength(f.name, a, b, minimum - 1, &error), -1) << f.name;
        EXPECT_EQ(error, overlapMessage(f.name));
    }
}

TEST_F(TransitionFrame, OutputHasClipAsDescriptionAndRate) {
    standin::ClipSpec specA;
    specA.format = preset(pfYUV422P10);
    specA.width = 40;
    specA.height = 20;
    specA.numFrames = 50;
    specA.fpsNum = 30000;
    specA.fpsDen = 1001;
    specA.flags = nfNoCache;
    standin::ClipSpec specB = specA;
    specB.fpsNum = 25;  // rates are not compared; the overlap uses clip A's
    specB.fpsDen = 1;
    specB.flags = 0;
    specB.name = "B";
    Node a = makeClip(specA);
    Node b = makeClip(specB);
    FilterResult r = callFilter("Wipe", {{"clip", a}, {"clipb", b}, {"overlap", 0.5}});
    ASSERT_TRUE(r.ok()) << r.error;
    const VSVideoInfo &vi = r.clip.vi();
    EXPECT_EQ(vi.format, specA.format);
    EXPECT_EQ(vi.width, 40);
    EXPECT_EQ(vi.height, 20);
    EXPECT_EQ(vi.fpsNum, 30000);
    EXPECT_EQ(vi.fpsDen, 1001);
    // API 4 clips carry no flags.
    EXPECT_EQ(vi.flags, plugin().api == 3 ? nfNoCache : 0);
    EXPECT_EQ(vi.numFrames, 50 + 50 - 14);  // 0.5 s of 29.97 fps
}

// Clip A of 100 frames, clip B of 50 and 10 frames of overlap.
class Routing : public PluginTest {
protected:
    // The frame identity checks need a and b to give the same frame object on repeated requests,
    // so Wipe has to be built on these held nodes and not on the clips inside them. A failed
    // assertion here keeps the test body from running.
    void SetUp() override {
        PluginTest::SetUp();
        a = heldClip(host(), makeClip(preset(pfYUV420P8), 64, 48, 100, 25, 1, "A"));
        b = heldClip(host(), makeClip(preset(pfYUV420P8), 64, 48, 50, 25, 1, "B"));
        FilterResult r = callFilter("Wipe", {{"clip", a}, {"clipb", b}, {"overlap", 0.4}, {"dir", 5}});
        ASSERT_TRUE(r.ok()) << r.error;
        joined = std::move(r.clip);
    }
    // The nodes are released before the base class tears down. Left to the destructors, they would
    // outlive TearDown, since members are destroyed after it.
    void TearDown() override {
        joined.reset();
        a.reset();
        b.reset();
        PluginTest::TearDown();
    }
    Node a, b, joined;
};

TEST_F(Routing, JoinsTheClipsAroundTenTransitionFrames) {
    ASSERT_EQ(joined.vi().numFrames, 140);
    for (int n = 0; n < 140; n++) {
        SCOPED_TRACE("output frame " + std::to_string(n));
        Frame out = getFrame(joined, n);
        ASSERT_TRUE(out.get());
        // The transition starts at 100 - 10 = 90, so frames 0 to 89 come straight from clip A.
        if (n < 90) {
            // The very frame clip A gave, not a copy.
            Frame own = getFrame(a, n);
            EXPECT_TRUE(sameFrameObject(api(), out, own));
        } else if (n < 100) {
            // Transition frame k = n - 90 from clip A's frame n and clip B's frame k.
            const int k = n - 90;
            Frame fromA = getFrame(a, n);
            Frame fromB = getFrame(b, k);
            // The frame's recorded source is clip A's although its picture mixes both clips; the
            // next check makes sure it is a new frame all the same.
            EXPECT_EQ(sourceOf(out), "A:" + std::to_string(n));
            EXPECT_FALSE(sameFrameObject(api(), out, fromA));
            // Dividing by 11, one more than the overlap, keeps both clips in view throughout: k 0
            // gives 4 rows of clip B, k 5 gives 26 and k 9 gives 43 of 48.
            const int rows = (k + 1) * 48 / 11;  // the band of clip B grows from the top
            EXPECT_TRUE(sameRect(out, 0, 0, 0, fromB, 0, 0, 64, rows));
            EXPECT_TRUE(sameRect(out, 0, 0, rows, fromA, 0, rows, 64, 48 - rows));
        } else {
            // Clip B's frames 0 to 9 went into the transition, so output frame 100 is its frame 10
            // and output frame 139 its last, 49.
            Frame own = getFrame(b, n - 90);
            EXPECT_EQ(sourceOf(out), "B:" + std::to_string(n - 90));
            EXPECT_TRUE(sameFrameObject(api(), out, own));
        }
    }
}

TEST_F(TransitionFrame, TransitionCanStartAtFrameZeroAndEndTheClip) {
    // With no overlap argument, one second at 8 fps is 8 frames: the whole of both clips and also
    // Wipe's minimum.
    Node a = makeClip(preset(pfGray8), 32, 32, 8, 8, 1, "A");
    Node b = makeClip(preset(pfGray8), 32, 32, 8, 8, 1, "B");
    FilterResult r = callFilter("Wipe", {{"clip", a}, {"clipb", b}, {"dir", 3}});
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.clip.vi().numFrames, 8);
    for (int n = 0; n < 8; n++) {
        Frame out = getFrame(r.clip, n);
        Frame fromB = getFrame(b, n);
        // The band grows from 32 / 9 = 3 columns at n 0 to 256 / 9 = 28 at n 7, so even the last
        // frame is still a transition frame.
        const int columns = (n + 1) * 32 / 9;
        EXPECT_EQ(sourceOf(out), "A:" + std::to_string(n));
        EXPECT_TRUE(sameRect(out, 0, 0, 0, fromB, 0, 0, columns, 32)) << "k = " << n;
    }
}

// Integer options are narrowed to 32 bits before they are checked.
TEST_F(TransitionFrame, IntegerOptionsAreNarrowedBeforeTheyAreChecked) {
    Node a = makeClip(preset(pfGray8), 32, 32, 30, 25, 1, "A");
    Node b = makeClip(preset(pfGray8), 32, 32, 30, 25, 1, "B");
    // The low 32 bits of 2^32 + 3 are 3, so this call has to act as dir 3 does. Comparing with a
    // real dir 3 below shows which value was used, not merely that one was accepted.
    FilterResult narrowed = callFilter("Wipe", {{"clip", a}, {"clipb", b}, {"dir", (int64_t(1) << 32) + 3}});
    ASSERT_TRUE(narrowed.ok()) << narrowed.error;
    FilterResult east = callFilter("Wipe", {{"clip", a}, {"clipb", b}, {"dir", 3}});
    ASSERT_TRUE(east.ok()) << east.error;
    // The transition covers output frames 5 to 29, and the steps land on 5, 11, 17, 23 and 29, its
    // first and last frames included. Pass-through frames would be equal whatever the direction.
    for (int n = 5; n < 30; n += 6) {
        Frame x = getFrame(narrowed.clip, n);
        Frame y = getFrame(east.clip, n);
        EXPECT_TRUE(sameFrame(x, y)) << n;
    }
}

}  // namespace
