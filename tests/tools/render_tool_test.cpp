// morvane-render run as a user runs it: Y4M in and out, a real consumer
// (ffprobe) reading what it writes, every error a user can make, and the
// gallery of every registered filter.
#include "tool_test_util.h"
#include "y4m.h"

#include <standin/host.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <regex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace render {
namespace {

using test::formatNamed;
using test::ScratchDir;

// What one run of the tool left behind. The exit code stays -1 unless the shell that ran the
// command exited normally, so it never passes for a real status.
struct RunResult {
    int exitCode = -1;
    std::string err;
    std::string out;
};

// Makes a word safe to place in a shell command. Single quotes keep everything literal except a
// single quote itself, so each one closes the string, adds an escaped quote and opens it again:
// it's becomes 'it'\''s'.
std::string quoted(const std::string &word) {
    std::string text = "'";
    for (char c : word)
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

// Reads all bytes unchanged, since the callers compare Y4M and image data too. A file that cannot
// be opened gives an empty string rather than an error, which lets a caller poll for a file that
// does not exist yet.
std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the tool in `dir` with standard input from `input`, after the shell
// commands of `setup`.
RunResult runTool(const std::vector<std::string> &args, const ScratchDir &dir, const std::string &input = "/dev/null",
                  const std::string &setup = "") {
    static ScratchDir capture;
    std::string command = "cd " + quoted(dir.path()) + " && " + setup + quoted(MORVANE_RENDER_TOOL);
    for (const std::string &arg : args) {
        command += ' ';
        command += quoted(arg);
    }
    command += " <" + quoted(input) + " >" + quoted(capture.file("out")) + " 2>" + quoted(capture.file("err"));
    const int status = std::system(command.c_str());
    RunResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = slurp(capture.file("err"));
    result.out = slurp(capture.file("out"));
    return result;
}

// Writes a test clip and returns the very pictures it wrote, so that element n can be compared
// with a frame the tool passed through. Every clip runs at 25 fps, which the overlap arithmetic of
// the callers relies on.
std::vector<PictureBuffer> writeClip(const std::string &path, const PixelFormat &format, int width, int height,
                                     int frames, TestClip clip, const std::string &colour = "",
                                     const std::vector<std::string> &extensions = {}) {
    Y4MInfo info;
    info.width = width;
    info.height = height;
    info.fpsNum = 25;
    info.fpsDen = 1;
    info.format = format;
    // The format's own tag is looked up only when no colour is given. The lookup result is
    // dereferenced unchecked, so a format without a Y4M tag may be used only together with an
    // explicit colour.
    info.colour = colour.empty() ? *y4mColourTag(format) : colour;
    info.extensions = extensions;
    std::vector<PictureBuffer> pictures;
    FILE *out = std::fopen(path.c_str(), "wb");
    Y4MWriter writer(out, info, path);
    for (int n = 0; n < frames; ++n) {
        pictures.push_back(test::testFrame(format, width, height, clip, n));
        writer.writeFrame(pictures.back().view());
    }
    std::fclose(out);
    return pictures;
}

// Allocates the picture from the reader's own header, so its format and size match the stream
// whatever the test expected them to be.
PictureBuffer readFrame(const Y4MReader &reader, int n) {
    PictureBuffer picture(reader.info().format, reader.info().width, reader.info().height);
    reader.readFrame(n, picture.view());
    return picture;
}

struct RoundTripCase {
    const char *format;
    const char *colour;
    // When set, clip A is passed as "-" and its file becomes standard input, which covers reading
    // a clip from a stream that was not opened by name.
    bool clipAFromStdin;
};

// Clips of 12 frames at 25 fps with overlap=0.4 share 10 frames: the output
// has 14, frames 0-1 are clip A's 0-1 and frames 12-13 clip B's 10-11.
TEST(RenderTool, PassThroughFramesComeBackAsTheyWent) {
    // The cases vary chroma layout, bit depth and the colour tag, and one of them reads clip A
    // from standard input.
    const RoundTripCase cases[] = {
        {"yuv420p", "420mpeg2", false}, {"yuv422p10", "422p10", true}, {"gray", "mono", false}, {"yuv444p16", "444p16", false}};
    for (const RoundTripCase &c : cases) {
        SCOPED_TRACE(c.format);
        ScratchDir dir;
        const PixelFormat format = formatNamed(c.format);
        const auto a = writeClip(dir.file("a.y4m"), format, 64, 48, 12, TestClip::A, c.colour, {"COLORRANGE=LIMITED"});
        const auto b = writeClip(dir.file("b.y4m"), format, 64, 48, 12, TestClip::B);
        // At 25 fps an overlap of 0.4 seconds is 10 frames, so the length is 12 + 12 - 10 = 14.
        // Three threads are requested, and the frame comparisons below also show that the frames
        // are still written in order.
        const RunResult run = runTool({"Wipe", "-a", c.clipAFromStdin ? "-" : "a.y4m", "-b", "b.y4m", "overlap=0.4",
                                       "dir=3", "-o", "out.y4m", "--threads", "3"},
                                      dir, c.clipAFromStdin ? dir.file("a.y4m") : "/dev/null");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto out = Y4MReader::open(dir.file("out.y4m"));
        // The colour tag and the COLORRANGE extension were given explicitly to clip A alone, so
        // finding both here shows that the output header follows clip A.
        EXPECT_EQ(y4mHeaderLine(out->info()),
                  "YUV4MPEG2 W64 H48 F25:1 Ip C" + std::string(c.colour) + " XCOLORRANGE=LIMITED\n");
        ASSERT_EQ(out->frameCount(), 14);
        for (int n : {0, 1})
            EXPECT_TRUE(samePixels(readFrame(*out, n).view(), a[size_t(n)].view())) << "frame " << n;
        // Clip B starts at output frame 14 - 12 = 2, hence the shift: output frame 12 is its frame
        // 10 and 13 is its frame 11.
        for (int n : {12, 13})
            EXPECT_TRUE(samePixels(readFrame(*out, n).view(), b[size_t(n - 2)].view())) << "frame " << n;
        // Frame 7 lies inside the transition, frames 2 to 11. Without this check a tool that
        // merely joined the two clips would pass the comparisons above.
        EXPECT_FALSE(samePixels(readFrame(*out, 7).view(), a[7].view())) << "frame 7 is no transition frame";
    }
}

TEST(RenderTool, RangeWritesOnlyItsFrames) {
    ScratchDir dir;
    const auto a = writeClip(dir.file("a.y4m"), formatNamed("yuv420p"), 64, 48, 12, TestClip::A);
    const auto b = writeClip(dir.file("b.y4m"), formatNamed("yuv420p"), 64, 48, 12, TestClip::B);
    // Both ends of the range count, so 1-12 gives 12 frames out of the full 14.
    const RunResult run = runTool({"Wipe", "-a", "a.y4m", "-b", "b.y4m", "overlap=0.4", "--range", "1-12", "-o", "-"}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The reader opens a path, so the captured standard output is put into a file first.
    dir.write("stdout.y4m", run.out);
    const auto out = Y4MReader::open(dir.file("stdout.y4m"));
    ASSERT_EQ(out->frameCount(), 12);
    // Frame numbers in the written file start again at 0: its frame 0 is full output frame 1,
    // still clip A's frame 1.
    EXPECT_TRUE(samePixels(readFrame(*out, 0).view(), a[1].view()));
    // The last frame is full output frame 12, which is clip B's frame 12 - 2 = 10.
    EXPECT_TRUE(samePixels(readFrame(*out, 11).view(), b[10].view()));
}

// The shell's command -v succeeds only when the name can be run, and both of its output streams
// are discarded to keep the test log clean.
bool haveFfprobe() { return std::system("command -v ffprobe >/dev/null 2>&1") == 0; }

TEST(RenderTool, FfprobeReadsTheOutput) {
    if (!haveFfprobe())
        GTEST_SKIP() << "ffprobe is not installed (Debian package ffmpeg); the output is not checked by a real reader";
    struct Case {
        const char *format;
        const char *pixFmt;
    };
    // ffprobe adds the byte order to the names of formats deeper than 8 bits, so those expect an
    // "le" ending that the tool's own format names lack.
    const Case cases[] = {{"yuv420p", "yuv420p"},       {"yuv422p", "yuv422p"}, {"yuv444p", "yuv444p"},
                          {"yuv420p10", "yuv420p10le"}, {"yuv444p16", "yuv444p16le"}, {"gray", "gray"},
                          {"gray16", "gray16le"},       {"yuv411p", "yuv411p"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        ScratchDir dir;
        // 10 frames at 10 fps: the default overlap of one second is all of both clips.
        const RunResult run = runTool(
            {"Wipe", "--format", c.format, "--size", "160x96", "--length", "10", "--fps", "10", "-o", "out.y4m"}, dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // -count_frames makes ffprobe decode the stream to count its frames instead of trusting a
        // header, and csv=p=0 drops the section name so that only the values are printed.
        const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                    "stream=width,height,pix_fmt,nb_read_frames -of csv=p=0 " +
                                    quoted(dir.file("out.y4m")) + " >" + quoted(dir.file("probe.txt"));
        ASSERT_EQ(std::system(command.c_str()), 0);
        // With 10 frames in each clip and all 10 shared, the output has 10 + 10 - 10 = 10 frames,
        // giving for example "160,96,yuv420p,10".
        EXPECT_EQ(slurp(dir.file("probe.txt")), "160,96," + std::string(c.pixFmt) + ",10\n");
    }
}

// One mistake a user can make, with the files it needs, the command line and the expected outcome.
// `message` is compared as a prefix, so it may stop where the rest of the line depends on the
// build or the system.
struct ErrorCase {
    const char *what;
    std::vector<std::pair<std::string, std::string>> files;  // made before the run
    std::vector<std::string> args;
    std::string message;  // the whole line after "morvane-render: "
    int exitCode;
};

// Builds a Y4M stream by hand, without the writer the other tests use, so that malformed or
// unsupported headers can be made too. `frameBytes` is not checked against the header and has to
// be worked out by the caller.
std::string y4mBytes(const std::string &header, int frames, int frameBytes) {
    std::string bytes = header + "\n";
    for (int i = 0; i < frames; ++i)
        bytes += "FRAME\n" + std::string(size_t(frameBytes), '\x80');
    return bytes;
}

TEST(RenderTool, ErrorsNameTheirCauseAndLeaveNoOutput) {
    const std::string clip64 = y4mBytes("YUV4MPEG2 W64 H48 F25:1 C420jpeg", 12, 64 * 48 * 3 / 2);
    const std::string clip32 = y4mBytes("YUV4MPEG2 W32 H48 F25:1 C420jpeg", 12, 32 * 48 * 3 / 2);
    const std::string clip64p10 = y4mBytes("YUV4MPEG2 W64 H48 F25:1 C420p10", 12, 64 * 48 * 3);
    const std::string truncated = clip64.substr(0, clip64.size() - 100);
    const std::vector<std::pair<std::string, std::string>> pair = {{"a.y4m", clip64}, {"b.y4m", clip64}};
    const std::vector<std::string> files = {"-a", "a.y4m", "-b", "b.y4m"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), files.begin(), files.end());
        return args;
    };
    const ErrorCase cases[] = {
        {"missing file", {{"b.y4m", clip64}}, {"Wipe", "-a", "a.y4m", "-b", "b.y4m", "-o", "out.y4m"},
         "a.y4m: cannot open: No such file or directory", 1},
        {"truncated file", {{"a.y4m", clip64}, {"b.y4m", truncated}}, with({"Wipe", "-o", "out.y4m"}),
         "b.y4m: frame 11 is truncated: 4508 of 4608 bytes", 1},
        {"not Y4M", {{"a.y4m", "GIF89a"}, {"b.y4m", clip64}}, with({"Wipe", "-o", "out.y4m"}),
         "a.y4m: not a YUV4MPEG2 file", 1},
        {"unsupported tag", {{"a.y4m", y4mBytes("YUV4MPEG2 W64 H48 F25:1 C444alpha", 1, 10)}, {"b.y4m", clip64}},
         with({"Wipe", "-o", "out.y4m"}), "a.y4m: unsupported Y4M colour space C444alpha", 1},
        {"different sizes", {{"a.y4m", clip64}, {"b.y4m", clip32}}, with({"Wipe", "-o", "out.y4m"}),
         "a.y4m is 64x48 yuv420p but b.y4m is 32x48 yuv420p: the clips must have the same size and format", 3},
        {"different formats", {{"a.y4m", clip64}, {"b.y4m", clip64p10}}, with({"Wipe", "-o", "out.y4m"}),
         "a.y4m is 64x48 yuv420p but b.y4m is 64x48 yuv420p10: the clips must have the same size and format", 3},
        {"one clip", pair, {"Wipe", "-a", "a.y4m", "-o", "out.y4m"},
         "give both --clip and --clipb, or neither for the built-in clips", 2},
        {"unknown filter", pair, with({"Fade", "-o", "out.y4m"}), "unknown filter 'Fade' (filters: Accord, ", 2},
        {"filter misspelt", pair, with({"Wpie", "-o", "out.y4m"}), "unknown filter 'Wpie'; did you mean Wipe?", 2},
        {"filter mistyped", pair, with({"Wype", "-o", "out.y4m"}), "unknown filter 'Wype'; did you mean Wipe?", 2},
        {"filter in lower case", pair, with({"wipe", "-o", "out.y4m"}), "unknown filter 'wipe'; did you mean Wipe?", 2},
        {"filter spelt the usual way", pair, with({"VenetianBlinds", "-o", "out.y4m"}),
         "unknown filter 'VenetianBlinds'; did you mean VenitianBlinds?", 2},
        {"unknown option", pair, with({"Wipe", "speed=2", "-o", "out.y4m"}), "Wipe: no option named 'speed' (options: overlap, dir)", 2},
        {"option misspelt", pair, with({"Wipe", "dri=3", "-o", "out.y4m"}), "Wipe: no option named 'dri'; did you mean dir?", 2},
        {"integer expected", pair, with({"Wipe", "dir=east", "-o", "out.y4m"}), "Wipe: dir=east: dir takes an integer", 2},
        {"number expected", pair, with({"Wipe", "overlap=1s", "-o", "out.y4m"}), "Wipe: overlap=1s: overlap takes a number", 2},
        {"the library's words", pair, with({"Wipe", "dir=9", "overlap=0.4", "-o", "out.y4m"}),
         "Wipe: dir valid numbers 1 to 8.  1: north to 8 :nw in clockwise direction ", 3},
        {"the library's overlap check", pair, with({"Wipe", "overlap=0.2", "-o", "out.y4m"}),
         "Wipe: overlap must result in atleast 8 frames and clips must have at least frames equal to overlap ", 3},
        {"range past the end", pair, with({"Wipe", "overlap=0.4", "--range", "5-40", "-o", "out.y4m"}),
         "--range 5-40: the output has 14 frames (0-13)", 2},
        {"one frame past the end", pair, with({"Wipe", "overlap=0.4", "--range", "100", "-o", "out.y4m"}),
         "--range 100: the output has 14 frames (0-13)", 2},
        {"the rest past the end", pair, with({"Wipe", "overlap=0.4", "--range", "20-", "-o", "out.y4m"}),
         "--range 20-: the output has 14 frames (0-13)", 2},
        {"sheet outside the transition", pair, with({"Wipe", "overlap=0.4", "--range", "0-1", "--sheet", "out.png"}),
         "--sheet: frames 0-1 hold no transition frames (the transition is frames 2-11)", 2},
        {"sheet of one frame outside the transition", pair,
         with({"Wipe", "overlap=0.4", "--range", "12", "--sheet", "out.png"}),
         "--sheet: frame 12 is no transition frame (the transition is frames 2-11)", 2},
        {"format Y4M cannot carry", {}, {"Wipe", "--format", "rgbp", "--size", "64x48", "-o", "out.y4m"},
         "out.y4m: Y4M cannot carry rgbp frames (write a --sheet, or pick another --format)", 2},
        {"unknown flag", {}, {"Wipe", "--colour", "red", "-o", "out.y4m"},
         "The following argument was not expected: --colour\n", 2},
        {"flag misspelt", {}, {"Wipe", "--prgress", "-o", "out.y4m"},
         "The following argument was not expected: --prgress; did you mean --progress?", 2},
        {"flag misspelt with its value", {}, {"Wipe", "--sheets=out.png"},
         "The following argument was not expected: --sheets=out.png; did you mean --sheet?", 2},
        {"sheet folder missing", pair, with({"Wipe", "overlap=0.4", "-o", "out.y4m", "--sheet", "none/out.png"}),
         "none/out.png: cannot create: No such file or directory", 1},
        {"plug-in missing", {}, {"Wipe", "--plugin", "none.so", "-o", "out.y4m"}, "cannot load ./none.so: ", 1},
        {"nothing to write", {}, {"Wipe"}, "nothing to write: give -o FILE.y4m (- for standard output), --sheet FILE.png or --preview FILE.webp", 2},
        {"both outputs on standard output", {}, {"Wipe", "-o", "-", "--sheet", "-"},
         "-o - and --sheet - name the same file; give each output a file of its own", 2},
        {"both outputs in one new file", {}, {"Wipe", "-o", "x.y4m", "--sheet", "./x.y4m"},
         "-o x.y4m and --sheet ./x.y4m name the same file; give each output a file of its own", 2},
        {"sheet under another format's name", {}, {"Wipe", "--sheet", "x.jpg"},
         "--sheet x.jpg: the file is written as png, so its name must end in .png", 2},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        std::set<std::string> before;
        for (const auto &[name, bytes] : c.files) {
            dir.write(name, bytes);
            before.insert(name);
        }
        const RunResult run = runTool(c.args, dir);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err.rfind("morvane-render: " + c.message, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "not one line: " << run.err;
        EXPECT_EQ(dir.entries(), before) << "the run left a file behind";
    }
}

// Runs the tool with standard output on a terminal of its own and standard
// error into a file; `out` is what reached the terminal.
RunResult runOnTerminal(const std::vector<std::string> &args, const ScratchDir &dir) {
    int terminal = -1, side = -1;
    RunResult result;
    if (openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0)
        return result;
    const std::string errPath = dir.file(".err");
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (chdir(dir.path().c_str()) != 0 || err < 0 || dup2(side, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
            _exit(127);
        std::vector<char *> argv = {const_cast<char *>(MORVANE_RENDER_TOOL)};
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(MORVANE_RENDER_TOOL, argv.data());
        _exit(127);
    }
    close(side);
    // Read while the tool runs, so that one writing onto the terminal never
    // waits for room; reading ends (EIO) once the tool has closed its side.
    char buffer[4096];
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR);)
        if (got > 0)
            result.out.append(buffer, size_t(got));
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = slurp(errPath);
    std::filesystem::remove(errPath);
    return result;
}

// Frames and pictures never go onto a terminal: the tool says what to do
// instead and writes nothing. Into a file the same terminal is no obstacle.
TEST(RenderTool, BinaryOutputOntoATerminalIsRefused) {
    const std::vector<std::string> clips = {"Wipe", "--size", "64x48", "--length", "12", "overlap=0.4"};
    struct Case {
        std::vector<std::string> output;
        std::string message;
    };
    const Case cases[] = {
        {{"-o", "-"},
         "-o -: will not write Y4M frames onto a terminal; redirect standard output to a file or a pipe "
         "(-o - | ffmpeg -i - out.mp4), or give -o out.y4m"},
        {{"--sheet", "-"},
         "--sheet -: will not write a PNG picture onto a terminal; redirect standard output to a file or a pipe "
         "(--sheet - >sheet.png), or give --sheet sheet.png"},
        {{"--preview", "-"},
         "--preview -: will not write a WebP animation onto a terminal; redirect standard output to a file or a "
         "pipe (--preview - >preview.webp), or give --preview preview.webp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output[0]);
        ScratchDir dir;
        std::vector<std::string> args = clips;
        args.insert(args.end(), c.output.begin(), c.output.end());
        const RunResult run = runOnTerminal(args, dir);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "morvane-render: " + c.message + "\n");
        EXPECT_TRUE(run.out.empty()) << run.out.size() << " bytes written onto the terminal";
        EXPECT_TRUE(dir.entries().empty());
    }
    ScratchDir dir;
    std::vector<std::string> args = clips;
    args.insert(args.end(), {"-o", "out.y4m"});
    const RunResult toFile = runOnTerminal(args, dir);
    EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
    EXPECT_EQ(Y4MReader::open(dir.file("out.y4m"))->frameCount(), 14);
}

// The line that ends "... rendered in 0.05 s, 280.0 fps": the rate must be
// the frames over the time, as far as the rounding of both shows.
void expectTiming(const std::string &timing, int frames) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(timing, match, std::regex(" in ([0-9]+\\.[0-9]{2}) s, ([0-9]+\\.[0-9]) fps\n")))
        << timing;
    const double seconds = std::stod(match[1]), fps = std::stod(match[2]);
    EXPECT_GT(fps, 0.0);
    EXPECT_NEAR(fps * seconds, frames, fps * 0.005 + 0.05 * seconds + 0.01) << timing;
}

// A successful run ends with one line on standard error: each file written
// with its frames, then how many frames were rendered and how fast. --quiet
// leaves it out.
TEST(RenderTool, SuccessSaysWhatWasWrittenAndHowFast) {
    // 12-frame clips with overlap=0.4: 14 output frames, the transition 2-11,
    // a preview of all 14.
    const std::vector<std::string> clips = {"Wipe", "--size", "64x48", "--length", "12", "overlap=0.4"};
    struct Case {
        std::vector<std::string> outputs;
        std::string written;  // up to the timing
        int frames;
    };
    const Case cases[] = {
        {{"-o", "out.y4m"}, "wrote out.y4m (14 frames): 14 frames of Wipe rendered", 14},
        {{"-o", "-"}, "wrote standard output (14 frames): 14 frames of Wipe rendered", 14},
        {{"--range", "3", "-o", "one.y4m"}, "wrote one.y4m (1 frame): 1 frame of Wipe rendered", 1},
        {{"--range", "4-", "--sheet", "s.png"}, "wrote s.png (8 frames): 8 frames of Wipe rendered", 8},
        {{"-o", "out.y4m", "--sheet", "s.png", "--preview", "p.webp"},
         "wrote out.y4m (14 frames), s.png (10 frames) and p.webp (14 frames): 14 frames of Wipe rendered", 14},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.written);
        ScratchDir dir;
        std::vector<std::string> args = clips;
        args.insert(args.end(), c.outputs.begin(), c.outputs.end());
        const RunResult run = runTool(args, dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string prefix = "morvane-render: " + c.written;
        ASSERT_EQ(run.err.compare(0, prefix.size(), prefix), 0) << run.err;
        expectTiming(run.err.substr(prefix.size()), c.frames);
        if (c.outputs[1] == "-") {
            EXPECT_EQ(run.out.rfind("YUV4MPEG2 W64 H48 ", 0), 0u) << "the frames are not on standard output";
        }

        args.push_back("--quiet");
        ScratchDir quiet;
        const RunResult quietRun = runTool(args, quiet);
        EXPECT_EQ(quietRun.exitCode, 0);
        EXPECT_EQ(quietRun.err, "");
        EXPECT_EQ(quiet.entries(), dir.entries());
    }
    ScratchDir dir;
    const RunResult both = runTool({"Wipe", "-o", "out.y4m", "--quiet", "--progress"}, dir);
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_EQ(both.err, "morvane-render: --progress and --quiet: give one or the other\n");
}

// Asked for, progress goes into a log even on a run too short for an update:
// its last line at least, before the line of what was written.
TEST(RenderTool, ProgressIntoALogShowsEveryRunsLastLine) {
    ScratchDir dir;
    const RunResult run = runTool({"Wipe", "--size", "64x48", "--length", "12", "overlap=0.4", "-o", "out.y4m", "--progress"}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::regex_match(run.err, std::regex("Wipe: frame 14 of 14 \\(100%\\), [0-9]+\\.[0-9] fps\n"
                                                     "morvane-render: wrote out.y4m .*\n")))
        << run.err;

    // The gallery: one last line for each filter.
    const RunResult gallery = runTool({"--plugin", MORVANE_PLUGIN_2, "--gallery", "g", "--size", "160x128", "--length",
                                       "10", "--fps", "10", "--progress"},
                                      dir);
    ASSERT_EQ(gallery.exitCode, 0) << gallery.err;
    const std::vector<standin::FunctionInfo> functions = [] {
        standin::Host host(1);
        return host.loadPlugin(MORVANE_PLUGIN_2).functions;
    }();
    std::string expected;
    for (size_t i = 0; i < functions.size(); ++i)
        expected += "gallery " + std::to_string(i + 1) + "/" + std::to_string(functions.size()) + " " + functions[i].name +
                    ": frame 10 of 10 \\(100%\\), [0-9.]+ fps\n";
    expected += "morvane-render: wrote " + std::to_string(functions.size()) + " sheets, " +
                std::to_string(functions.size()) + " previews and g/index.html: 20 frames of " +
                std::to_string(functions.size()) + " filters rendered in .*\n";
    EXPECT_TRUE(std::regex_match(gallery.err, std::regex(expected))) << gallery.err;
}

// Outputs reached through a link, or that are not regular files, are written
// where they are: the link, the pipe and the device stay what they were.
TEST(RenderTool, OutputsThatAreNotRegularFilesAreWrittenInPlace) {
    ScratchDir dir;
    const std::vector<std::string> args = {"Wipe", "--size", "64x48", "--length", "12", "overlap=0.4"};
    // Puts the shared arguments first and a case's output options after them, so every run renders
    // the same clips and its bytes can be compared with `plain`.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = args;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // The render to standard output is the reference for every other destination in this test.
    const RunResult plain = runTool(with({"-o", "-"}), dir);
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    // An empty reference would let the comparisons below pass on files that were never written,
    // because slurp gives an empty string for those.
    ASSERT_FALSE(plain.out.empty());

    // A symbolic link: its target gets the output and the link stays a link,
    // also when the target is still to be made.
    dir.write("target.y4m", "old");
    // The link texts are relative and resolve from the folder that holds the links, which is also
    // where the tool runs. The target of the second link does not exist yet.
    ASSERT_EQ(symlink("target.y4m", dir.file("link.y4m").c_str()), 0);
    ASSERT_EQ(symlink("new.y4m", dir.file("dangling.y4m").c_str()), 0);
    EXPECT_EQ(runTool(with({"-o", "link.y4m"}), dir).exitCode, 0);
    EXPECT_EQ(runTool(with({"-o", "dangling.y4m"}), dir).exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.y4m")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("dangling.y4m")));
    EXPECT_EQ(slurp(dir.file("target.y4m")), plain.out);
    EXPECT_EQ(slurp(dir.file("new.y4m")), plain.out);

    // The link and its target are one file.
    const RunResult same = runTool(with({"-o", "target.y4m", "--sheet", "link.y4m"}), dir);
    // Comparing the names as text would miss this clash, since target.y4m and link.y4m differ; the
    // tool has to resolve the link first.
    EXPECT_EQ(same.exitCode, 2);
    EXPECT_NE(same.err.find("name the same file"), std::string::npos) << same.err;

    // A named pipe with a reader: the reader gets every byte, the pipe stays.
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    // Opening a pipe for writing waits for a reader, so cat has to be started in the background
    // first. The braces confine the & to cat and let && follow it. As cat can outlive the tool,
    // its copy is polled up to 200 times at 25 ms, five seconds at most, before the comparison.
    const RunResult piped = runTool(with({"-o", "pipe"}), dir, "/dev/null", "{ cat pipe >from-pipe & } && ");
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    // The reader ends once the tool has closed the pipe.
    for (int wait = 0; wait < 200 && slurp(dir.file("from-pipe")).size() < plain.out.size(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("pipe")));
    EXPECT_EQ(slurp(dir.file("from-pipe")), plain.out);

    // Skipping returns from the test at this point, so the root-only cases have to stay last,
    // after everything that an ordinary user can check.
    if (geteuid() != 0)
        GTEST_SKIP() << "making character devices needs root; the device cases are not checked";
    // Devices made here, never the real /dev entries: a null device takes
    // everything, a full one fails every write.
    ASSERT_EQ(mknod(dir.file("null").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    // On Linux, major 1 with minor 7 is the full device, where a write fails with ENOSPC; minor 3
    // above is the null device.
    ASSERT_EQ(mknod(dir.file("full").c_str(), S_IFCHR | 0600, makedev(1, 7)), 0);
    EXPECT_EQ(runTool(with({"-o", "null"}), dir).exitCode, 0);
    // A sheet's name must end in .png, so the device is reached through a link with such a name.
    // The error is expected to name the link, as the user typed it, and not its target.
    const RunResult full = runTool(with({"--sheet", "full.png"}), dir, "/dev/null", "ln -s full full.png && ");
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err.rfind("morvane-render: full.png: cannot write", 0), 0u) << full.err;
    // Cleaning up after a failed write must not remove the device, nor may a successful one
    // replace it with a regular file.
    for (const char *device : {"null", "full"})
        EXPECT_TRUE(std::filesystem::is_character_file(dir.file(device))) << device;
}

// A disk that fills up mid-render: the tool names the file and removes it.
TEST(RenderTool, WriteFailureLeavesNothing) {
    // Passing the size limit normally kills a process with SIGXFSZ. The empty trap ignores that
    // signal, and an ignored signal stays ignored in the programs the shell starts, so the tool
    // sees a failed write it can report.
    ScratchDir dir;
    // Files stop at a few hundred kilobytes; writes past that fail with EFBIG.
    const RunResult run = runTool({"Wipe", "--size", "320x180", "-o", "out.y4m"}, dir, "/dev/null", "ulimit -f 400; trap '' XFSZ; ");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "morvane-render: out.y4m: cannot write: File too large\n");
    EXPECT_TRUE(dir.entries().empty());
}

// An interrupted render removes its unfinished output.
TEST(RenderTool, InterruptedRenderLeavesNothing) {
    ScratchDir dir;
    // Forks directly instead of using runTool, which would block until the render ended. Here the
    // test needs the tool's own process id to signal it, and its own wait status with no shell in
    // between.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child leaves through _exit so that it does not run the test program's exit handlers
        // or flush its copied output buffers. 127 is the shell's code for a command that could not
        // be run.
        if (chdir(dir.path().c_str()) != 0)
            _exit(127);
        // The clips are long enough for the render to be still running when the signal arrives.
        // execl returns only when it fails, which leads to the _exit below.
        execl(MORVANE_RENDER_TOOL, MORVANE_RENDER_TOOL, "Wipe", "--size", "640x360", "--length", "100000", "--threads",
              "2", "-o", "out.y4m", static_cast<char *>(nullptr));
        _exit(127);
    }
    bool started = false;
    // Waits for the temporary file, because a signal sent before any output exists would prove
    // nothing about its removal.
    for (int i = 0; i < 1000 && !started; ++i) {  // at most ten seconds
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const std::string &name : dir.entries())
            started = started || name.rfind(".out.y4m.part-", 0) == 0;
    }
    // The child is signalled and reaped before `started` is asserted, since a failed assertion
    // returns from the test and would leave the render running.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(started) << "the render never began writing";
    // The tool must still die of the signal after cleaning up, not exit with a code, so that its
    // caller can tell an interrupted render from a failed one.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    // The message is evaluated only when the check fails, so begin() is taken only of a set that
    // has an entry.
    EXPECT_TRUE(dir.entries().empty()) << *dir.entries().begin();
}

// Asks the plug-in itself which filters it registers. The gallery and help tests take their
// expectations from this list, so a filter added to a build is checked without any change here.
std::vector<standin::FunctionInfo> registeredFunctions(const char *plugin) {
    standin::Host host(1);
    return host.loadPlugin(plugin).functions;
}

// The three builds of the plug-in, each picked with --plugin.
constexpr const char *kBuilds[] = {MORVANE_PLUGIN_FULL, MORVANE_PLUGIN_13, MORVANE_PLUGIN_2};

void expectGalleryOfEveryFilter(const char *plugin) {
    ScratchDir dir;
    // The slat filters' default slat width, 1/16 of the smaller side, must be 8 or more.
    const RunResult run = runTool(
        {"--plugin", plugin, "--gallery", "gallery", "--size", "160x128", "--length", "10", "--fps", "10"}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<standin::FunctionInfo> functions = registeredFunctions(plugin);
    ASSERT_FALSE(functions.empty());
    std::set<std::string> expected = {"index.html"};
    const std::string index = slurp(dir.file("gallery/index.html"));
    // A page saved on its own still says what it shows and what its labels mean.
    EXPECT_NE(index.find("<title>morvane: "), std::string::npos);
    EXPECT_NE(index.find("The " + std::to_string(functions.size()) + " transitions of "), std::string::npos);
    EXPECT_NE(index.find("labelled k=<i>n</i>: the n-th frame of the transition, counted from 0"), std::string::npos);
    for (const standin::FunctionInfo &f : functions) {
        SCOPED_TRACE(f.name);
        expected.insert(f.name + ".png");
        expected.insert(f.name + ".webp");
        const RgbImage sheet = test::readPng(dir.file("gallery/" + f.name + ".png"));
        EXPECT_GT(sheet.width, 160 * 3) << "not a sheet of the transition frames";
        const test::WebPSummary preview = test::readWebP(dir.file("gallery/" + f.name + ".webp"));
        EXPECT_TRUE(preview.animated && preview.everyFrameDecodes) << "not a readable animation";
        EXPECT_NE(index.find("<b>" + f.name + "</b>"), std::string::npos);
        EXPECT_NE(index.find("<img src=\"" + f.name + ".png\""), std::string::npos);
        EXPECT_NE(index.find("<img src=\"" + f.name + ".webp\""), std::string::npos);
    }
    std::set<std::string> written;
    for (const auto &entry : std::filesystem::directory_iterator(dir.file("gallery")))
        written.insert(entry.path().filename().string());
    EXPECT_EQ(written, expected);
}

TEST(RenderTool, GalleryHasASheetOfEveryFilterAndAnIndexNamingEach) {
    for (const char *plugin : kBuilds) {
        SCOPED_TRACE(plugin);
        expectGalleryOfEveryFilter(plugin);
    }
}

// Clip B's rate and flags give way to clip A's; the tool says so once, also
// when it is told to be quiet.
TEST(RenderTool, WarnsOnceWhenClipBsRateOrFlagsDiffer) {
    const std::string frame = "FRAME\n" + std::string(size_t(64 * 48 * 3 / 2), '\x80');
    auto clip = [&](const std::string &header) {
        std::string bytes = header + "\n";
        for (int i = 0; i < 12; ++i)
            bytes += frame;
        return bytes;
    };
    ScratchDir dir;
    dir.write("a.y4m", clip("YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420jpeg"));
    dir.write("b.y4m", clip("YUV4MPEG2 W64 H48 F30:1 It A1:1 C420mpeg2 XCOLORRANGE=FULL"));
    dir.write("c.y4m", clip("YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420jpeg"));
    const RunResult differing =
        runTool({"Wipe", "-a", "a.y4m", "-b", "b.y4m", "overlap=0.4", "-o", "out.y4m", "--quiet"}, dir);
    EXPECT_EQ(differing.exitCode, 0) << differing.err;
    EXPECT_EQ(differing.err,
              "morvane-render: warning: b.y4m has frame rate 30/1 instead of 25/1, interlacing t instead of p, full "
              "range instead of limited range, chroma siting C420mpeg2 instead of C420jpeg; the output takes "
              "a.y4m's\n");
    const RunResult alike = runTool({"Wipe", "-a", "a.y4m", "-b", "c.y4m", "overlap=0.4", "-o", "out.y4m", "-q"}, dir);
    EXPECT_EQ(alike.exitCode, 0) << alike.err;
    EXPECT_EQ(alike.err, "");
}

// Options every filter has reach every filter of the gallery; others are
// refused before anything is written.
TEST(RenderTool, GalleryTakesTheOptionsEveryFilterHas) {
    ScratchDir dir;
    // Clips of 10 frames at 10 fps: only a shorter overlap than the default
    // second leaves them frames of their own.
    // (The slat filters' default slat width needs a side of 128.)
    const std::vector<std::string> clips = {"--size", "128x128", "--length", "10", "--fps", "10"};
    // Runs the gallery with the small clips and the given extra options, in `dir` each time.
    auto gallery = [&](std::vector<std::string> more) {
        std::vector<std::string> args = {"--gallery", "g"};
        args.insert(args.end(), clips.begin(), clips.end());
        args.insert(args.end(), more.begin(), more.end());
        return runTool(args, dir);
    };
    const RunResult run = gallery({"overlap=0.8"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(slurp(dir.file("g/index.html")).find("<code>overlap=0.8</code>"), std::string::npos);
    // 8 transition frames and the 2 frames of each clip outside it.
    EXPECT_EQ(test::readWebP(dir.file("g/Wipe.webp")).frames, 12);

    // A folder of its own, because `dir` already holds a gallery and could not show that the
    // refused run created nothing.
    ScratchDir other;
    const RunResult refused = runTool({"--gallery", "g", "dir=3"}, other);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, "morvane-render: --gallery dir=3: the gallery takes only options every filter has (overlap)\n");
    EXPECT_TRUE(other.entries().empty());
}

// The preview loops for ever over a few frames of clip A, every transition
// frame and a few of clip B, at the width asked for.
TEST(RenderTool, PreviewIsALoopingAnimationOfTheTransition) {
    // At 25 fps an overlap of 0.8 seconds is 20 frames, so with clips of 30 frames the transition
    // starts at frame 30 - 20 = 10.
    ScratchDir dir;
    const RunResult run =
        runTool({"Wipe", "--size", "320x180", "--length", "30", "overlap=0.8", "--preview", "w.webp", "--preview-width", "200"}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const test::WebPSummary preview = test::readWebP(dir.file("w.webp"));
    EXPECT_EQ(preview.width, 200);
    // The height keeps the shape of the frame: 200 * 180 / 320 = 112.5, rounded up to 113.
    EXPECT_EQ(preview.height, 113);
    EXPECT_EQ(preview.loopCount, 0) << "loops for ever";
    // 20 transition frames (frames 10-29) with 8 of clip A before and 8 of clip B after.
    EXPECT_EQ(preview.frames, 36);
    EXPECT_TRUE(preview.everyFrameDecodes);
    EXPECT_EQ(dir.entries(), std::set<std::string>{"w.webp"});

    struct Case {
        const char *what;
        std::vector<std::string> args;
        int exitCode;
    };
    // Previews follow the same exit codes as the other outputs: 1 for files, 2 for the command
    // line, 3 for the filter's refusal.
    const Case failures[] = {
        {"folder missing", {"Wipe", "--preview", "none/w.webp"}, 1},
        {"refused option", {"Wipe", "dir=9", "--preview", "w.webp"}, 3},
        {"another format's name", {"Wipe", "--preview", "w.gif"}, 2},
        {"width out of range", {"Wipe", "--preview", "w.webp", "--preview-width", "8"}, 2},
    };
    for (const Case &c : failures) {
        SCOPED_TRACE(c.what);
        ScratchDir empty;
        EXPECT_EQ(runTool(c.args, empty).exitCode, c.exitCode);
        EXPECT_TRUE(empty.entries().empty()) << "the run left a file behind";
    }
}

// --version names the tool's version and the plug-in's, which is the
// project's too, as the plug-in registered it; a plug-in that cannot be
// loaded is named with the reason.
TEST(RenderTool, VersionNamesTheToolAndThePlugIn) {
    const std::string project = MORVANE_PROJECT_VERSION;
    const std::string majorMinor = project.substr(0, project.rfind('.'));
    for (const char *plugin : kBuilds) {
        SCOPED_TRACE(plugin);
        standin::Host host(1);
        const standin::PluginInfo &info = host.loadPlugin(plugin);
        ScratchDir dir;
        const RunResult run = runTool({"--plugin", plugin, "--version"}, dir);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "morvane-render " + project + "\nplug-in: " + info.displayName + " " + majorMinor + " (" +
                               info.identifier + ", namespace trans, API 4), " + plugin + "\n");
    }
    ScratchDir dir;
    const RunResult missing = runTool({"--plugin", "none.so", "--version"}, dir);
    EXPECT_EQ(missing.exitCode, 0);
    EXPECT_EQ(missing.out.rfind("morvane-render " + project + "\nplug-in: cannot be loaded: cannot load ./none.so: ", 0), 0u)
        << missing.out;
}

// The help text of one build.
std::string helpOf(const char *plugin) {
    ScratchDir dir;
    const RunResult run = runTool({"--plugin", plugin, "--help"}, dir);
    // EXPECT is used because the ASSERT macros need a function that returns nothing, and this one
    // returns the text.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
}

// Every option of every filter of the build shown with its default and the
// values it takes, as the README's reference does; none left undescribed.
void expectEveryOptionDescribed(const char *plugin, const std::string &help) {
    for (const standin::FunctionInfo &f : registeredFunctions(plugin)) {
        SCOPED_TRACE(f.name);
        // A filter's heading is its name alone on a line, indented by two spaces. Matching both
        // newlines keeps a name from being found inside a longer one or in running text.
        const size_t start = help.find("\n  " + f.name + "\n");
        ASSERT_NE(start, std::string::npos);
        // The filter's block: its option lines, indented further than its name.
        size_t end = start + f.name.size() + 4;
        // `end` starts just after the heading, whose newline, two spaces and final newline are the
        // 4 characters beyond the name. It then moves one line at a time while lines are indented
        // by six. The newline test ends the loop at an unterminated last line, where adding 1 to
        // npos would wrap to 0.
        while (help.compare(end, 6, "      ") == 0 && help.find('\n', end) != std::string::npos)
            end = help.find('\n', end) + 1;
        const std::string block = help.substr(start, end - start);
        for (const standin::ArgSpec &arg : f.parsedArgs) {
            // Node arguments are skipped because the help is only expected to list arguments
            // written as name=value.
            if (arg.type == ptNode)
                continue;
            // The leading indent and the closing "=" make this match the whole option name, and
            // having the "=" shows that a default is printed.
            const size_t line = block.find("\n      " + arg.name + "=");
            ASSERT_NE(line, std::string::npos) << arg.name << " has no default shown:\n" << block;
            const std::string text = block.substr(line + 1, block.find('\n', line + 1) - line - 1);
            // A bare type in place of a range or meaning marks an option that nobody has
            // described.
            EXPECT_EQ(text.find("an int"), std::string::npos) << "undescribed: " << text;
            EXPECT_EQ(text.find("a float"), std::string::npos) << "undescribed: " << text;
        }
    }
}

// The line of `option` in the block of `filter`, or "" when there is none.
std::string optionLine(const std::string &help, const std::string &filter, const std::string &option) {
    size_t at = help.find("\n  " + filter + "\n");
    if (at == std::string::npos)
        return "";
    // Steps over the heading: the search starts past the newline that `at` points to, so it finds
    // the one ending the heading line.
    at = help.find('\n', at + 1) + 1;
    while (help.compare(at, 6, "      ") == 0) {
        const size_t end = help.find('\n', at);
        const std::string line = help.substr(at, end - at);
        // The name starts at column 6, after the indent, and the "=" is compared too, so `dir`
        // does not match a longer option that begins with it.
        if (line.compare(6, option.size() + 1, option + "=") == 0)
            return line;
        // The last line may have no newline. It is tested only after the comparison, so that line
        // is still examined, and leaving here avoids npos + 1 wrapping to 0 and starting again
        // from the top.
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    // Callers search the returned line for a phrase, so an empty one makes their check fail
    // without a separate test.
    return "";
}

// --help on each build shows every filter of that build.
TEST(RenderTool, HelpDescribesEveryOptionOfEveryFilter) {
    for (const char *plugin : kBuilds) {
        SCOPED_TRACE(plugin);
        expectEveryOptionDescribed(plugin, helpOf(plugin));
    }
    // The loop above only rules out missing or generic descriptions; these lines check that the
    // wording is right for the build, since Roll takes different options in different builds.
    const std::string full = helpOf(MORVANE_PLUGIN_FULL);
    EXPECT_NE(optionLine(full, "Wipe", "dir").find("1 to 8: 1 north"), std::string::npos);
    EXPECT_NE(optionLine(full, "Roll", "dir").find("1 to 8: 1 north"), std::string::npos);
    // The 13-filter build's Roll takes four directions and `over`.
    const std::string thirteen = helpOf(MORVANE_PLUGIN_13);
    EXPECT_NE(optionLine(thirteen, "Roll", "dir").find("1 to 4: 1 up"), std::string::npos);
    EXPECT_NE(optionLine(thirteen, "Roll", "over").find("rolls away over clip B"), std::string::npos);
}

}  // namespace
}  // namespace render
