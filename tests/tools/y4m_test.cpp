// The Y4M reader and writer: every colour space tag the tool accepts, the
// faults it must name, and frames that come back as they were written.
#include "errors.h"
#include "tool_test_util.h"
#include "y4m.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace render {
namespace {

using test::formatNamed;
using test::ScratchDir;

// One header line without its newline, and what parsing it must give.
struct HeaderCase {
    const char *header;
    const char *format;  // as pixelFormatName gives it
    const char *colour;  // the C tag kept for the output
};

// Checks that the C tag decides the pixel format while its exact spelling is kept. Three 4:2:0
// variants all become yuv420p, yet each keeps its own tag, so that output can repeat what the
// input said.
TEST(Y4MHeader, ColourSpacesMapToFormats) {
    const HeaderCase cases[] = {
        {"YUV4MPEG2 W64 H48 F25:1 C420jpeg", "yuv420p", "420jpeg"},
        {"YUV4MPEG2 W64 H48 F25:1 C420paldv", "yuv420p", "420paldv"},
        {"YUV4MPEG2 W64 H48 F25:1 C420mpeg2 XYSCSS=420MPEG2", "yuv420p", "420mpeg2"},
        {"YUV4MPEG2 W64 H48 F25:1 C420", "yuv420p", "420"},
        {"YUV4MPEG2 W64 H48 F25:1", "yuv420p", "420jpeg"},  // no C: 4:2:0
        {"YUV4MPEG2 W64 H48 F25:1 C422", "yuv422p", "422"},
        {"YUV4MPEG2 W64 H48 F25:1 C444", "yuv444p", "444"},
        {"YUV4MPEG2 W64 H48 F25:1 C411", "yuv411p", "411"},
        {"YUV4MPEG2 W64 H48 F25:1 Cmono", "gray", "mono"},
        {"YUV4MPEG2 W64 H48 F25:1 C420p10 XYSCSS=420P10", "yuv420p10", "420p10"},
        {"YUV4MPEG2 W64 H48 F25:1 C422p12", "yuv422p12", "422p12"},
        {"YUV4MPEG2 W64 H48 F25:1 C444p16", "yuv444p16", "444p16"},
        {"YUV4MPEG2 W64 H48 F25:1 Cmono16", "gray16", "mono16"},
        {"YUV4MPEG2 W64 H48 F25:1 Cmono9", "gray9", "mono9"},
    };
    for (const HeaderCase &c : cases) {
        // Adds the header to any failure message, since all the cases share the same expectations
        // below.
        SCOPED_TRACE(c.header);
        const Y4MInfo info = parseY4MHeader(c.header, "in.y4m");
        EXPECT_EQ(pixelFormatName(info.format), c.format);
        EXPECT_EQ(info.colour, c.colour);
        EXPECT_EQ(info.width, 64);
        EXPECT_EQ(info.height, 48);
    }
}

// The rate, interlacing, aspect and X tags must survive parsing, and writing the header again must
// give the same tags in the same order.
TEST(Y4MHeader, KeepsRateInterlacingAspectAndExtensions) {
    const Y4MInfo info = parseY4MHeader("YUV4MPEG2 W720 H576 F30000:1001 It A16:15 C420mpeg2 XCOLORRANGE=FULL", "in.y4m");
    EXPECT_EQ(info.fpsNum, 30000);
    EXPECT_EQ(info.fpsDen, 1001);
    EXPECT_EQ(info.interlace, 't');
    EXPECT_EQ(info.aspect, "16:15");
    // The full range answer comes from the XCOLORRANGE=FULL extension at the end of the header.
    EXPECT_TRUE(info.fullRange());
    EXPECT_EQ(y4mHeaderLine(info), "YUV4MPEG2 W720 H576 F30000:1001 It A16:15 C420mpeg2 XCOLORRANGE=FULL\n");
}

// A damaged file and the fault both ways of opening it must report.
struct BadFileCase {
    const char *what;
    std::string bytes;
    const char *message;  // follows "bad.y4m: " or "<name>: "
};

const std::string kHeader64 = "YUV4MPEG2 W4 H2 F25:1 C420jpeg\n";  // frames of 4 x 2 + 2 x 2 x 1 = 12 bytes

// Every fault is named the same way whether the file is read by name or as a
// stream; the two take different paths through the reader.
TEST(Y4MReader, NamesEveryFault) {
    // Frames count from 0 in the messages. In the short frame case, frame 0 has its 12 bytes and
    // the next holds only 7, so the fault names frame 1.
    const BadFileCase cases[] = {
        {"empty", "", "is empty"},
        {"not y4m", "RIFF....WAVEfmt ", "not a YUV4MPEG2 file"},
        {"header without end", "YUV4MPEG2 W4 H2 F25:1", "Y4M header is truncated"},
        {"no width", "YUV4MPEG2 H2 F25:1\n", "Y4M header has no W tag"},
        {"zero width", "YUV4MPEG2 W0 H2 F25:1\n", "bad Y4M size tag W0"},
        {"no rate", "YUV4MPEG2 W4 H2\n", "Y4M header has no F (frame rate) tag"},
        {"bad rate", "YUV4MPEG2 W4 H2 F25\n", "bad Y4M frame rate tag F25"},
        {"alpha", "YUV4MPEG2 W4 H2 F25:1 C444alpha\n", "unsupported Y4M colour space C444alpha"},
        {"17 bits", "YUV4MPEG2 W4 H2 F25:1 C420p17\n", "unsupported Y4M colour space C420p17"},
        {"unknown tag", "YUV4MPEG2 W4 H2 F25:1 Q7\n", "unsupported Y4M tag Q7"},
        {"interlacing", "YUV4MPEG2 W4 H2 F25:1 Iz\n", "unsupported Y4M interlacing tag Iz"},
        {"odd width", "YUV4MPEG2 W5 H2 F25:1 C420jpeg\n", "size 5x2 is not a multiple of 2x2 as yuv420p needs"},
        {"no frames", kHeader64, "holds no frames"},
        {"short frame", kHeader64 + "FRAME\n" + std::string(12, 'x') + "FRAME\n" + std::string(7, 'x'),
         "frame 1 is truncated: 7 of 12 bytes"},
        {"frame line without end", kHeader64 + "FRAME\n" + std::string(12, 'x') + "FRA",
         "frame 1 is truncated: the FRAME line has no end"},
        {"bad marker", kHeader64 + "FRAME\n" + std::string(12, 'x') + "FRAMX\n", "frame 1: no FRAME marker where one belongs"},
    };
    ScratchDir dir;
    for (const BadFileCase &c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("bad.y4m", c.bytes);
        try {
            // The faults must surface while opening, before any frame is asked for; reaching the
            // next line is a failure.
            Y4MReader::open(dir.file("bad.y4m"));
            ADD_FAILURE() << "opened by name";
        } catch (const ToolError &e) {
            EXPECT_EQ(e.code(), kExitFile);
            // By name the whole message must match, path included.
            EXPECT_EQ(std::string(e.what()), dir.file("bad.y4m") + ": " + c.message);
        }
        // The same bytes go through the stream reader, whose messages carry the name passed in,
        // not a path.
        FILE *stream = std::fopen(dir.file("bad.y4m").c_str(), "rb");
        try {
            Y4MReader::fromStream(stream, "<stdin>");
            ADD_FAILURE() << "opened as a stream";
        } catch (const ToolError &e) {
            // rfind with position 0 matches only at the start, so this is a prefix test: the
            // stream message may go on after the expected text.
            EXPECT_EQ(std::string(e.what()).rfind(std::string("<stdin>: ") + c.message, 0), 0u) << e.what();
        }
        // The test closes the stream itself, whether or not opening threw.
        std::fclose(stream);
    }
}

// Writes three frames in each format, then reads them by name and as a stream and compares pixels.
// The size 64x36 divides evenly by the chroma steps of every format listed, including the
// four-pixel wide step of yuv411p.
TEST(Y4MReader, ReadsBackWhatTheWriterWrote) {
    const char *formats[] = {"yuv420p", "yuv422p10", "yuv444p16", "yuv411p", "gray", "gray12"};
    ScratchDir dir;
    for (const char *name : formats) {
        SCOPED_TRACE(name);
        const PixelFormat format = formatNamed(name);
        Y4MInfo info;
        info.width = 64;
        info.height = 36;
        info.fpsNum = 24000;
        info.fpsDen = 1001;
        info.format = format;
        // Dereferenced without a check, so every format in the list must have a Y4M tag.
        info.colour = *y4mColourTag(format);
        std::vector<PictureBuffer> frames;
        // The middle frame comes from clip B and the others from clip A, so a reader that mixes up
        // its frame positions is more likely to be caught.
        for (int n = 0; n < 3; ++n)
            frames.push_back(test::testFrame(format, 64, 36, n == 1 ? TestClip::B : TestClip::A, n));
        FILE *out = std::fopen(dir.file("rt.y4m").c_str(), "wb");
        {
            // The inner scope ends the writer before the file under it is closed.
            Y4MWriter writer(out, info, "rt.y4m");
            for (const PictureBuffer &frame : frames)
                writer.writeFrame(frame.view());
        }
        std::fclose(out);

        FILE *stream = std::fopen(dir.file("rt.y4m").c_str(), "rb");
        // The stream is closed straight after both readers are made, and frames are read only
        // later. The stream reader must therefore hold all it needs by the time fromStream
        // returns.
        std::unique_ptr<Y4MReader> readers[] = {Y4MReader::open(dir.file("rt.y4m")), Y4MReader::fromStream(stream, "pipe")};
        std::fclose(stream);
        for (const auto &reader : readers) {
            // Comparing the header lines covers size, rate and colour tag in one go.
            EXPECT_EQ(y4mHeaderLine(reader->info()), y4mHeaderLine(info));
            // ASSERT ends the test here, because the reads below would ask for frames that do not
            // exist.
            ASSERT_EQ(reader->frameCount(), 3);
            for (int n = 2; n >= 0; --n) {  // any order: the reader indexes every frame
                PictureBuffer back(format, 64, 36);
                reader->readFrame(n, back.view());
                EXPECT_TRUE(samePixels(back.view(), frames[size_t(n)].view())) << "frame " << n;
            }
        }
    }
}

// The tag is optional: it holds a value for formats Y4M can name and is empty for the rest. Planar
// RGB, float samples, the 4:4:0 and 4:1:0 layouts and 4:1:1 deeper than 8 bits must come back
// empty.
TEST(Y4MColourTag, OnlyFormatsY4MCarries) {
    EXPECT_EQ(y4mColourTag(formatNamed("yuv420p")), "420jpeg");
    EXPECT_EQ(y4mColourTag(formatNamed("yuv444p14")), "444p14");
    EXPECT_EQ(y4mColourTag(formatNamed("gray10")), "mono10");
    for (const char *name : {"rgbp", "yuv444ps", "yuv440p", "yuv410p", "yuv411p10", "grays"})
        EXPECT_FALSE(y4mColourTag(formatNamed(name))) << name;
}

}  // namespace
}  // namespace render
