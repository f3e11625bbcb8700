// Pictures the tool draws and shows: the built-in clips, the colour coding of
// every format, contact sheets and their PNG files, and output files that
// appear only when complete.
#include "colour.h"
#include "errors.h"
#include "outfile.h"
#include "sheet.h"
#include "testclip.h"
#include "tool_test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

namespace render {
namespace {

using test::formatNamed;
using test::ScratchDir;

// Test pictures are drawn in floating-point RGB or as finished frames, coded into a named format,
// and then judged by sample extremes, exact codes or the colours that come back after scaling to
// 8-bit RGB. The sheet test runs the whole path: solid colours are encoded, placed as tiles,
// written as a PNG and read back before their pixels are checked. The output file tests look at
// the folder itself, before and after commit. Tests that touch the disk work in a ScratchDir of
// their own.
template <typename T>
std::pair<double, double> planeBounds(const ConstPicture &picture, int plane) {
    // The limits start far outside the sample range, so the first sample replaces both. A plane
    // without samples would return low above high.
    double low = 1e30, high = -1e30;
    for (int y = 0; y < picture.planeHeight(plane); ++y) {
        const T *row = reinterpret_cast<const T *>(picture.row(plane, y));
        for (int x = 0; x < picture.planeWidth(plane); ++x) {
            low = std::min(low, double(row[x]));
            high = std::max(high, double(row[x]));
        }
    }
    return {low, high};
}

// Picks the sample type from its size alone; whatever is not one or two bytes wide is read as a
// 32-bit float. The explicit template argument selects the template above, so this overload does
// not call itself.
std::pair<double, double> planeBounds(const ConstPicture &picture, int plane) {
    switch (picture.format.bytesPerSample()) {
    case 1: return planeBounds<uint8_t>(picture, plane);
    case 2: return planeBounds<uint16_t>(picture, plane);
    default: return planeBounds<float>(picture, plane);
    }
}

TEST(TestClips, DistinctMovingAndInRangeInEveryFormat) {
    const char *formats[] = {"yuv420p", "yuv420p10", "yuv422p16", "yuv410p", "yuv444ps", "gray12", "rgbp", "rgbps"};
    for (const char *name : formats) {
        SCOPED_TRACE(name);
        const PixelFormat format = formatNamed(name);
        const PictureBuffer a0 = test::testFrame(format, 160, 90, TestClip::A, 0);
        const PictureBuffer a1 = test::testFrame(format, 160, 90, TestClip::A, 1);
        const PictureBuffer b0 = test::testFrame(format, 160, 90, TestClip::B, 0);
        EXPECT_FALSE(samePixels(a0.view(), a1.view())) << "clip A does not move";
        EXPECT_FALSE(samePixels(a0.view(), b0.view())) << "the clips are alike";
        for (int p = 0; p < format.numPlanes(); ++p) {
            const auto [low, high] = planeBounds(a0.view(), p);
            // Float chroma is centred on zero, hence -0.5 to 0.5; luma, gray and RGB planes run
            // from 0 to 1.
            const bool chroma = format.colorFamily == cmYUV && p > 0;
            if (format.sampleType == stFloat) {
                EXPECT_GE(low, chroma ? -0.5 : 0.0) << "plane " << p;
                EXPECT_LE(high, chroma ? 0.5 : 1.0) << "plane " << p;
            } else {
                // Integer samples are read as unsigned, so only the top needs a check: 10 bits
                // allow up to 2^10 - 1 = 1023, although the word could hold more.
                EXPECT_LE(high, std::ldexp(1.0, format.bits) - 1) << "plane " << p;
            }
            EXPECT_LT(low, high) << "plane " << p << " is flat";
        }
    }
}

// White appears only in the label: the letter, then the frame number under it.
int whitePixelsInCentre(const RgbFloatImage &image) {
    int count = 0;
    // Only the middle half each way is scanned, x 320 to 959 and y 180 to 539 at 1280x720. The
    // exact comparison with 1.0 leaves out pixels that are merely close to white.
    for (int y = image.height / 4; y < image.height * 3 / 4; ++y)
        for (int x = image.width / 4; x < image.width * 3 / 4; ++x)
            count += image.at(x, y)[0] == 1.0f && image.at(x, y)[1] == 1.0f && image.at(x, y)[2] == 1.0f;
    return count;
}

TEST(TestClips, LabelShowsTheClipAndTheFrame) {
    // At 1280x720 each font pixel is 30x30 for the letter and 12x12 for the
    // number. "A" has 18 set font pixels, "B" 20, "1" 10 and "8" 17.
    EXPECT_EQ(whitePixelsInCentre(testFrameRgb(TestClip::A, 1, 1280, 720)), 18 * 900 + 10 * 144);
    // This is 18000 + 2448 = 20448 pixels, against 16200 + 1440 = 17640 for the case above.
    // Single-digit frame numbers keep the sum to one letter and one digit.
    EXPECT_EQ(whitePixelsInCentre(testFrameRgb(TestClip::B, 8, 1280, 720)), 20 * 900 + 17 * 144);
}

struct CodeCase {
    const char *format;
    int plane;
    double value;
    bool fullRange;
    double code;
};

TEST(ColourCoding, HandWorkedCodes) {
    // Limited 8-bit luma is 16 + 219 * value and chroma 128 + 224 * value, so chroma 0.5 gives
    // 240; more bits scale this up, as in 235 * 4 = 940. RGB uses the full scale even with
    // fullRange false: 0.5 * 255 = 127.5 rounds to 128. Luma 2.0 would give 454 and is clamped to
    // 255, not to 235. Float samples pass unchanged.
    const CodeCase cases[] = {
        {"yuv420p", 0, 0.0, false, 16},       {"yuv420p", 0, 1.0, false, 235},   {"yuv420p", 1, 0.0, false, 128},
        {"yuv420p", 2, 0.5, false, 240},      {"yuv420p", 1, -0.5, false, 16},   {"yuv420p10", 0, 1.0, false, 940},
        {"yuv420p10", 1, 0.0, false, 512},    {"yuv444p16", 0, 0.0, false, 4096}, {"gray", 0, 1.0, false, 235},
        {"gray", 0, 1.0, true, 255},          {"yuv420p", 1, 0.0, true, 128},    {"rgbp12", 1, 1.0, false, 4095},
        {"rgbp", 0, 0.5, false, 128},         {"yuv444ps", 1, -0.25, false, -0.25}, {"yuv420p", 0, 2.0, false, 255},
    };
    for (const CodeCase &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " plane " + std::to_string(c.plane) + " value " + std::to_string(c.value));
        const PixelFormat format = formatNamed(c.format);
        EXPECT_EQ(encodeSample(format, c.plane, c.value, c.fullRange), c.code);
        // The clamped 2.0 cannot be recovered, so it is not decoded. The tolerance covers rounding
        // to 8 bits, where half a luma step is 0.5 / 219, about 0.0023.
        if (c.value >= -0.5 && c.value <= 1.0) {
            EXPECT_NEAR(decodeSample(format, c.plane, c.code, c.fullRange), c.value, 0.003);
        }
    }
}

// Left half red, right half blue, shown at a quarter of the size: every
// format must come back as the same two colours, each on its own side.
TEST(ColourCoding, SheetTilesShowTheColoursOfEveryFormat) {
    const char *formats[] = {"yuv420p", "yuv422p10", "yuv444p16", "yuv411p", "yuv410p", "yuv444ps", "rgbp", "rgbp10"};
    RgbFloatImage source(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            float *pixel = source.at(x, y);
            // The edge at x = 32 is a multiple of 4, so even a chroma sample four pixels wide
            // covers a single colour. Green is not written, so the test relies on a new image
            // starting at zero.
            pixel[0] = x < 32 ? 1.0f : 0.0f;
            pixel[2] = x < 32 ? 0.0f : 1.0f;
        }
    for (const char *name : formats) {
        SCOPED_TRACE(name);
        PictureBuffer picture(formatNamed(name), 64, 32);
        encodeRgb(source, picture.view());
        RgbImage tile(16, 8);
        scaleToRgb(picture.view(), tile, 0, 0, 16, 8);
        // Tile columns 7 and 8 touch the colour edge, where scaling may mix the two sides, so the
        // columns checked stop at 6 and resume at 9.
        for (int y = 0; y < 8; ++y)
            for (int x : {0, 6, 9, 15}) {
                const uint8_t *pixel = tile.at(x, y);
                const int red = x < 8 ? 255 : 0;
                EXPECT_NEAR(pixel[0], red, 3) << x << "," << y;
                EXPECT_NEAR(pixel[1], 0, 3) << x << "," << y;
                EXPECT_NEAR(pixel[2], 255 - red, 3) << x << "," << y;
            }
    }
}

TEST(ColourCoding, GrayShowsAsGrey) {
    PictureBuffer picture(formatNamed("gray16"), 8, 8);
    RgbFloatImage source(8, 8);
    // Equal red, green and blue give a luma of 0.5 whatever the weights, and 0.5 * 255 = 127.5 is
    // shown as 128.
    std::fill(source.rgb.begin(), source.rgb.end(), 0.5f);
    encodeRgb(source, picture.view());
    RgbImage tile(2, 2);
    scaleToRgb(picture.view(), tile, 0, 0, 2, 2);
    EXPECT_EQ(std::vector<uint8_t>(tile.rgb.begin(), tile.rgb.begin() + 3), (std::vector<uint8_t>{128, 128, 128}));
}

TEST(ContactSheet, PicksSpreadEvenlyWithBothEnds) {
    EXPECT_EQ(sheetPicks(10, 14, 30), (std::vector<int>{10, 11, 12, 13, 14}));
    EXPECT_EQ(sheetPicks(0, 8, 5), (std::vector<int>{0, 2, 4, 6, 8}));
    // Three steps of 59 / 3 give 0, 19.67, 39.33 and 59, each rounded to the nearest frame.
    EXPECT_EQ(sheetPicks(0, 59, 4), (std::vector<int>{0, 20, 39, 59}));
    EXPECT_EQ(sheetPicks(3, 9, 1), (std::vector<int>{3}));
    EXPECT_TRUE(sheetPicks(5, 4, 30).empty());
}

TEST(ContactSheet, TilesHoldTheirFramesAndLabels) {
    const PixelFormat format = formatNamed("yuv420p");
    // Five tiles, each 64 pixels wide; the height keeps the frame's shape, 180 * 64 / 320 = 36.
    ContactSheet sheet(5, 320, 180, 64);
    const SheetLayout &layout = sheet.layout();
    EXPECT_EQ(layout.columns, 3);
    EXPECT_EQ(layout.rows, 2);
    EXPECT_EQ(layout.tileHeight, 36);
    const float colours[5][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        RgbFloatImage solid(320, 180);
        for (size_t j = 0; j < solid.rgb.size(); ++j)
            solid.rgb[j] = colours[i][j % 3];
        PictureBuffer frame(format, 320, 180);
        encodeRgb(solid, frame.view());
        sheet.place(i, frame.view(), "k=" + std::to_string(i));
    }
    ScratchDir dir;
    writePng(sheet.image(), dir.file("sheet.png"));
    // The PNG must be the only entry, so a leftover temporary file fails here.
    EXPECT_EQ(dir.entries(), std::set<std::string>{"sheet.png"});
    const RgbImage png = test::readPng(dir.file("sheet.png"));
    // The sizes must match before the layout's positions are used to index the decoded image.
    ASSERT_EQ(png.width, layout.width);
    ASSERT_EQ(png.height, layout.height);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("tile " + std::to_string(i));
        const uint8_t *centre = png.at(layout.tileLeft(i) + layout.tileWidth / 2, layout.tileTop(i) + layout.tileHeight / 2);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(centre[c], colours[i][c] * 255, 3);
        int labelPixels = 0;  // the label strip under the tile
        for (int y = layout.tileTop(i) + layout.tileHeight; y < layout.tileTop(i) + layout.tileHeight + layout.labelHeight; ++y)
            for (int x = layout.tileLeft(i); x < layout.tileLeft(i) + layout.tileWidth; ++x)
                labelPixels += png.at(x, y)[0] > 200;
        EXPECT_GT(labelPixels, 0);
    }
    // The sixth cell of the grid stays empty.
    EXPECT_LT(png.at(layout.tileLeft(5) + 5, layout.tileTop(5) + 5)[0], 40);
}

TEST(OutputFile, AppearsOnlyWhenCommitted) {
    ScratchDir dir;
    {
        OutputFile file(dir.file("out.y4m"));
        std::fputs("half", file.stream());
        EXPECT_EQ(dir.entries().count("out.y4m"), 0u) << "visible before it is complete";
    }
    EXPECT_TRUE(dir.entries().empty()) << "an abandoned file leaves something behind";

    // The permissions of a new file depend on the process-wide umask. Fixing it at 022 makes the
    // expected mode 0666 & ~022 = 0644 wherever the test runs; the old mask is put back once the
    // file is finished.
    const mode_t mask = umask(022);
    {
        OutputFile file(dir.file("out.y4m"));
        std::fputs("whole", file.stream());
        file.commit();
    }
    umask(mask);
    EXPECT_EQ(dir.entries(), std::set<std::string>{"out.y4m"});
    struct stat st {};
    ASSERT_EQ(stat(dir.file("out.y4m").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(st.st_size, 5);
}

TEST(OutputFile, NamesTheFileItCannotCreate) {
    ScratchDir dir;
    try {
        OutputFile file(dir.file("missing/out.y4m"));
        ADD_FAILURE() << "created a file in a missing folder";
    } catch (const ToolError &e) {
        // The constructor itself throws, and the message carries the path asked for, not that of
        // any temporary file.
        EXPECT_EQ(std::string(e.what()), dir.file("missing/out.y4m") + ": cannot create: No such file or directory");
        EXPECT_EQ(e.code(), kExitFile);
    }
}

}  // namespace
}  // namespace render
