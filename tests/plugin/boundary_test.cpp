// Failures at the plug-in's C boundary: whatever a filter's option reader,
// init or renderer throws, the host gets a message (on the output map when
// the filter is made, on the frame when a frame is made) and no exception,
// and every node and frame taken is released (the fixture's ledger check;
// the tables under the sanitizers' leak check), also when the host refuses
// the filter.
#include <plugin_test.h>

#include <string>

using namespace standin::test;

namespace {

class Boundary : public PluginTest {
protected:
    Boundary() : PluginTest(MORVANE_FAULTY_PLUGIN) {}

    FilterResult faulty(int fault) {
        Node a = makeClip(preset(pfYUV420P8), 32, 24, 12, 25, 1, "A");
        Node b = makeClip(preset(pfYUV420P8), 32, 24, 12, 25, 1, "B");
        return callFilter("Faulty", {{"clip", a}, {"clipb", b}, {"overlap", 0.4}, {"fault", fault}});
    }
};

TEST_F(Boundary, FailuresWhileMakingTheFilterBecomeItsMessage) {
    struct Case {
        int fault;
        const char *message;
    };
    const Case cases[] = {
        {1, "Faulty: out of memory"},
        {2, "Faulty: could not be created: the table would not fit"},
        {3, "Faulty: could not be created: an unknown error"},
        {4, "Faulty: out of memory"},
        {5, "Faulty: could not be created: the lens table would not fit"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        FilterResult r = faulty(c.fault);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error, c.message);
    }
}

TEST_F(Boundary, AFailingRendererFailsItsFrameOnly) {
    FilterResult r = faulty(6);
    ASSERT_TRUE(r.ok()) << r.error;
    // Frames 0 .. 1 pass clip A through; 2 .. 11 are the transition.
    Frame passed = getFrame(r.clip, 1);
    EXPECT_EQ(sourceOf(passed), "A:1");
    EXPECT_EQ(frameError(r.clip, 2), "Faulty: could not make frame 2: the renderer gave up");
    Frame after = getFrame(r.clip, 12);
    EXPECT_EQ(sourceOf(after), "B:10");
}

// A frame under construction belongs to nobody once the renderer throws: it
// is released with the failure (the fixture's ledger check).
TEST_F(Boundary, AFrameUnderConstructionIsReleasedWhenTheRendererThrows) {
    FilterResult r = faulty(7);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(frameError(r.clip, 4), "Faulty: out of memory");
}

// A real host may refuse a filter it was handed (createVideoFilter2 gives
// null) and then never calls its free function: the clips the filter took
// must be released by the plug-in itself (the fixture's ledger check).
class RefusedFilter : public PluginTest {
protected:
    RefusedFilter() : PluginTest(MORVANE_FAULTY_PLUGIN, 4, standin::PluginFace::Api4) {}
};

TEST_F(RefusedFilter, ReleasesBothClipsAndSaysSo) {
    Node a = makeClip(preset(pfYUV420P8), 32, 24, 12, 25, 1, "A");
    Node b = makeClip(preset(pfYUV420P8), 32, 24, 12, 25, 1, "B");
    host().refuseNewFilters(true);
    FilterResult r = callFilter("Faulty", {{"clip", a}, {"clipb", b}, {"overlap", 0.4}, {"fault", 0}});
    host().refuseNewFilters(false);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, "Faulty: the host could not create the filter");
}

TEST_F(Boundary, AFilterThatWorksStillDoes) {
    FilterResult r = faulty(0);
    ASSERT_TRUE(r.ok()) << r.error;
    Frame f = getFrame(r.clip, 5);
    EXPECT_EQ(sourceOf(f), "B:3");
}

}  // namespace
