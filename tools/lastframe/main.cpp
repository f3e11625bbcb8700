// morvane-last-frame: how much of the picture each transition has changed by
// its last transition frame, as the README's filter reference tables it.
#include "last_frame.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// The parsed numbers replace the shape's default width and height; the frame rate and length keep
// their defaults. Both must be even because the clips are YUV 4:2:0, whose chroma planes have half
// the width and half the height.
lastframe::ClipShape parseSize(const std::string &text) {
    lastframe::ClipShape shape;
    const size_t x = text.find('x');
    const char *end = text.data() + text.size();
    // from_chars stops at the first character that cannot belong to the number, so comparing its
    // end pointer refuses trailing text: in 1280x720x2 the second number ends at the second x,
    // short of the end of the text.
    const bool parsed = x != std::string::npos &&
                        std::from_chars(text.data(), text.data() + x, shape.width).ptr == text.data() + x &&
                        std::from_chars(text.data() + x + 1, end, shape.height).ptr == end;
    if (!parsed || shape.width < 2 || shape.height < 2 || shape.width % 2 || shape.height % 2)
        throw std::runtime_error("--size " + text + ": give an even WIDTHxHEIGHT, e.g. 1280x720");
    return shape;
}

// Binary mode keeps the line endings as they are in the file.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot read");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text goes to a neighbouring file that is then renamed over the target, so a failed write
// leaves the target as it was. The inner scope closes the stream before the rename.
void writeFile(const std::string &path, const std::string &text) {
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << text;
        // A stream that failed to open or to take the text is still in a failed state here, so
        // this one test covers opening, writing and flushing.
        if (!out.flush())
            throw std::runtime_error(temporary + ": cannot write");
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error(path + ": cannot replace");
}

int run(int argc, char **argv) {
    CLI::App app("How much of the picture each transition of the morvane plug-in has changed by its last transition "
                 "frame: the share of first-plane samples that no longer show clip A, with clip A flat dark and "
                 "clip B flat light (YUV 4:2:0 8-bit, 25 fps, the default overlap of one second: 25 frames).",
                 "morvane-last-frame");
    std::string plugin = MORVANE_LAST_FRAME_DEFAULT_PLUGIN, size = "1280x720", readme;
    std::string filter;
    std::vector<std::string> options;
    app.add_option("FILTER", filter, "Measure this filter alone, e.g. Paint, instead of the table")->type_name("");
    app.add_option("KEY=VALUE", options, "Its options, e.g. style=2 overlap=0.5")->type_name("");
    app.add_option("--size", size, "Size of the two clips")->type_name("WxH")->capture_default_str();
    app.add_option("--update-readme", readme,
                   "Rewrite the table between the markers " + std::string(lastframe::kBlockStart) + " and " +
                       lastframe::kBlockEnd + " in this file")
        ->type_name("README.md");
    app.add_option("--plugin", plugin, "The plug-in to load")->type_name("PATH")->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        // CLI11 reports --help as a ParseError too; exit prints the help or the error and returns
        // the matching exit status.
        return app.exit(e);
    }

    if (!filter.empty() && !readme.empty())
        throw std::runtime_error("--update-readme writes the whole table: give it no filter ('" + filter + "')");
    const lastframe::ClipShape shape = parseSize(size);
    // A file that cannot take the table is refused before the measuring.
    const std::string text = readme.empty() ? std::string() : readFile(readme);
    if (!readme.empty()) {
        try {
            lastframe::checkBlock(text);
        } catch (const std::exception &e) {
            throw std::runtime_error(readme + ": " + e.what());
        }
    }
    lastframe::Meter meter(plugin, shape);
    if (!filter.empty()) {
        // A pattern is drawn on each call: show the first calls of a fresh process.
        const lastframe::Setting setting{filter, options};
        const int calls = lastframe::drawsPatterns(filter) ? lastframe::kPatternDraws : 1;
        // Taken before the reseeding, so that whatever this call may draw from rand() does not
        // shift the patterns measured below.
        const int frames = meter.transitionFrames(setting);
        // Reseeded once, not inside the loop: each call then draws on from where the previous one
        // stopped, as successive calls in one process do.
        lastframe::reseedAsAFreshProcess();
        for (int call = 1; call <= calls; ++call) {
            const double share = meter.changedShare(setting);
            // A share of 0.125 prints as 13 %, with 12.500 % in brackets. The temporary string for
            // the call number lives until printf returns, so its c_str() stays valid.
            std::printf("%s%s: %d %% changed by the last of %d transition frames (%.3f %%)\n", filter.c_str(),
                        calls > 1 ? (", call " + std::to_string(call)).c_str() : "", lastframe::wholePercent(share),
                        frames, share * 100.0);
        }
        return 0;
    }
    const std::string block = lastframe::tableBlock(lastframe::measureTable(meter, lastframe::tableRows()), shape);
    if (readme.empty()) {
        std::fputs(block.c_str(), stdout);
        return 0;
    }
    writeFile(readme, lastframe::replaceBlock(text, block));
    std::fprintf(stderr, "morvane-last-frame: %s: table rewritten\n", readme.c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "morvane-last-frame: %s\n", e.what());
        return 1;
    }
}
