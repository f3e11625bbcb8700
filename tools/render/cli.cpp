/*
 * Turns a command line into one render, a gallery of the plug-in's filters, or a help or version
 * text. The words are parsed into one Flags value, which the later steps read but do not change;
 * small helpers check its fields and convert them into the settings and job that a Session is run
 * with. Mistakes are thrown as usage errors rather than printed, so the caller of the entry point
 * must catch them and choose the exit status. A single render checks its flags before it opens the
 * session, while a gallery needs the open session to know which options the filters share.
 */
#include "cli.h"

#include "errors.h"
#include "option_docs.h"
#include "outfile.h"
#include "options.h"
#include "render.h"
#include "session.h"
#include "spelling.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace render {

namespace {

// Printed in the help footer. The numbers are typed out here, so a changed exit status must be
// changed in this text too.
constexpr const char *kExitCodes =
    "Exit status: 0 done, 1 a file could not be read or written, 2 a bad command line,\n"
    "3 the filter refused the clips or its options, or failed a frame.\n";

// The whole text must be one number: an empty text, a leading space or plus sign, trailing
// characters and overflow give false. A minus sign is accepted, so callers check the range
// themselves. *value may be changed even on false: "25x" stores 25.
bool parseInt(const std::string &text, int64_t *value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Splits at the first x, so 1280x720x2 fails on "720x2". The numbers are read as 64-bit and held
// to 1 to 65536 before the casts, which therefore cannot lose anything. The clips are changed only
// once both numbers have passed.
void parseSize(const std::string &text, BuiltinClips *clips) {
    const size_t x = text.find('x');
    int64_t w = 0, h = 0;
    if (x == std::string::npos || !parseInt(text.substr(0, x), &w) || !parseInt(text.substr(x + 1), &h) || w <= 0 ||
        h <= 0 || w > 65536 || h > 65536)
        throw usageError("--size " + text + ": give the size as WIDTHxHEIGHT, e.g. 1280x720");
    clips->width = int(w);
    clips->height = int(h);
}

void parseRate(const std::string &text, BuiltinClips *clips) {
    const size_t slash = text.find('/');
    int64_t num = 0, den = 1;
    // Without a slash, find gives npos and substr(0, npos) is the whole text, so "25" becomes
    // 25/1. With one, both sides must parse: "30000/1001" gives 30000 and 1001, and "25/" is
    // refused. The fraction is not reduced.
    if (!parseInt(text.substr(0, slash), &num) || (slash != std::string::npos && !parseInt(text.substr(slash + 1), &den)) ||
        num <= 0 || den <= 0)
        throw usageError("--fps " + text + ": give the rate as N or N/D, e.g. 25 or 30000/1001");
    clips->fpsNum = num;
    clips->fpsDen = den;
}

// The initial values are the defaults the help shows, and an empty string means the flag was not
// given. The parser writes straight into these fields, so the object must outlive the parse.
struct Flags {
    bool help = false;
    bool version = false;
    bool quiet = false;
    std::string plugin;
    std::string clipA, clipB;
    std::string output, sheet, preview, gallery, range;
    int previewWidth = 480;
    std::string format = "yuv420p", size = "1280x720", fps = "25";
    int length = 50;
    int tiles = 30;
    int tileWidth = 240;
    // hardware_concurrency() may return 0 when the number is unknown; max turns that into one
    // thread.
    int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    bool progress = false;
    std::string filter;
    std::vector<std::string> options;
};

void addFlags(CLI::App &app, Flags &flags) {
    // Removes CLI11's own help flag, which would end the parse with an exception. As a plain flag,
    // --help lets the parse finish, so the listing can use a --plugin given anywhere on the line.
    app.set_help_flag();
    app.add_flag("-h,--help", flags.help, "Show this help and the filters of the plug-in");
    // The first bare word lands here and later ones in the options. With no filter name, a word
    // such as overlap=0.8 therefore ends up as the filter; galleryOptions moves it back.
    app.add_option("FILTER", flags.filter, "The transition, e.g. Wipe")->type_name("");
    app.add_option("KEY=VALUE", flags.options, "Its options, e.g. dir=3 overlap=0.8, typed by its argument string")
        ->type_name("");
    app.add_option("-a,--clip", flags.clipA, "Clip A: a Y4M file, or - for standard input")->type_name("FILE");
    app.add_option("-b,--clipb", flags.clipB, "Clip B: a Y4M file, or - for standard input")->type_name("FILE");
    app.add_option("-o,--output", flags.output, "Write the output frames as Y4M; - for standard output")->type_name("FILE");
    app.add_option("-r,--range", flags.range, "Only output frames FIRST to LAST (FIRST- for the rest)")->type_name("FIRST-LAST");
    app.add_option("--sheet", flags.sheet, "Write a contact sheet of the transition frames")->type_name("FILE.png");
    app.add_option("--preview", flags.preview,
                   "Write an animated, looping WebP: a few frames of clip A, the transition, a few of clip B")
        ->type_name("FILE.webp");
    app.add_option("--preview-width", flags.previewWidth, "Width of the animated preview")
        ->type_name("PIXELS")
        ->capture_default_str();
    app.add_option("--gallery", flags.gallery,
                   "Write a sheet and an animated preview of every filter, and index.html; options given as "
                   "KEY=VALUE must be ones every filter takes (overlap)")
        ->type_name("DIR");
    app.add_option("--format", flags.format, "Format of the built-in clips: " + pixelFormatFamilies() +
                                                 ", then the bits (8 if left out) or s for float, e.g. yuv420p10")
        ->type_name("NAME")->capture_default_str();
    app.add_option("--size", flags.size, "Size of the built-in clips")->type_name("WxH")->capture_default_str();
    app.add_option("--length", flags.length, "Frames in each built-in clip")->type_name("N")->capture_default_str();
    app.add_option("--fps", flags.fps, "Frame rate of the built-in clips")->type_name("N[/D]")->capture_default_str();
    app.add_option("--tiles", flags.tiles, "Most frames on a contact sheet, evenly spread")->type_name("N")->capture_default_str();
    app.add_option("--tile-width", flags.tileWidth, "Width of a frame on a contact sheet")->type_name("PIXELS")->capture_default_str();
    app.add_option("--threads", flags.threads, "Frames rendered at once")->type_name("N")->capture_default_str();
    app.add_flag("--progress", flags.progress,
                 "Show progress even when standard error is not a terminal: a line a second, and the last");
    app.add_flag("-q,--quiet", flags.quiet, "Print only warnings and errors: no progress, no line on success");
    app.add_flag("--version", flags.version, "Show the versions of the tool and the plug-in");
    app.add_option("--plugin", flags.plugin, "The plug-in to load")->type_name("PATH")->capture_default_str();
}

ProgressMode progressMode(const Flags &flags) {
    if (flags.progress && flags.quiet)
        throw usageError("--progress and --quiet: give one or the other");
    // The contradictory pair is already refused, so the order of the tests does not matter; with
    // neither flag the mode is Auto.
    return flags.progress ? ProgressMode::Always : flags.quiet ? ProgressMode::Never : ProgressMode::Auto;
}

// Frames and pictures are binary: onto a terminal they would only garble it.
struct BinaryOutput {
    const char *flag;
    // A reference, so the string must outlive the struct; here each struct is a temporary built
    // for one refuseTerminal call from a field of Flags.
    const std::string &path;
    const char *what;         // "Y4M frames"
    const char *pipeExample;  // "-o - | ffmpeg -i - out.mp4"
    const char *fileExample;  // "out.y4m"
};

void refuseTerminal(const BinaryOutput &output) {
    // Tests the path "-" alone; a standard output redirected to a file or a pipe is not a terminal
    // and passes.
    if (output.path == "-" && isatty(STDOUT_FILENO) == 1)
        throw usageError(std::string(output.flag) + " -: will not write " + output.what +
                         " onto a terminal; redirect standard output to a file or a pipe (" + output.pipeExample +
                         "), or give " + output.flag + " " + output.fileExample);
}

// Throws a usage error for a bad format, size or rate. These describe the built-in clips but are
// checked even when both clips come from files.
SessionSettings sessionSettings(const Flags &flags) {
    SessionSettings settings;
    settings.pluginPath = flags.plugin;
    settings.clipA = flags.clipA;
    settings.clipB = flags.clipB;
    settings.threads = flags.threads;
    const std::optional<PixelFormat> format = parsePixelFormat(flags.format);
    if (!format)
        throw usageError("--format " + flags.format + ": unknown format; use " + pixelFormatFamilies() +
                         ", then the bits 8-16 or s for float, e.g. yuv420p10");
    settings.builtin.format = *format;
    parseSize(flags.size, &settings.builtin);
    parseRate(flags.fps, &settings.builtin);
    settings.builtin.length = flags.length;
    return settings;
}

// Both commands call this whether or not a sheet is written, so --tiles 0 is refused even with -o
// alone.
SheetSettings sheetSettings(const Flags &flags) {
    if (flags.tiles < 1)
        throw usageError("--tiles: a sheet needs at least one tile");
    if (flags.tileWidth < 8 || flags.tileWidth > 4096)
        throw usageError("--tile-width: give 8 to 4096 pixels");
    return {flags.tiles, flags.tileWidth};
}

// A picture file must be named for the format it holds; "-" (standard
// output) has no name to check.
void requireExtension(const char *flag, const std::string &path, const std::string &extension) {
    // An output that was not asked for has an empty path and is skipped too.
    if (path.empty() || path == "-")
        return;
    // Compares backwards from the last character. The length test keeps the comparison from
    // running past the start of a short path, and being strict it also refuses a bare ".png". Only
    // the path is lowered, so the extension must be passed in lower case: "wipe.PNG" matches
    // ".png".
    const bool named = path.size() > extension.size() &&
                       std::equal(extension.rbegin(), extension.rend(), path.rbegin(), [](char e, char c) {
                           // tolower is undefined for negative values, which a plain char can hold
                           // for non-ASCII bytes, hence the cast.
                           return e == std::tolower(static_cast<unsigned char>(c));
                       });
    if (!named)
        throw usageError(std::string(flag) + " " + path + ": the file is written as " + extension.substr(1) +
                         ", so its name must end in " + extension);
}

// Two outputs in one file would leave one of them garbled or lost.
void refuseSharedOutputs(const std::vector<std::pair<const char *, std::string>> &outputs) {
    for (size_t i = 0; i < outputs.size(); ++i) {
        // Starting at i + 1 compares each pair once and never an output with itself: three outputs
        // give the pairs 0-1, 0-2 and 1-2.
        for (size_t j = i + 1; j < outputs.size(); ++j) {
            const auto &[flagA, pathA] = outputs[i];
            const auto &[flagB, pathB] = outputs[j];
            if (!pathA.empty() && !pathB.empty() && sameOutputTarget(pathA, pathB))
                throw usageError(std::string(flagA) + " " + pathA + " and " + flagB + " " + pathB +
                                 " name the same file; give each output a file of its own");
        }
    }
}

// The options a gallery may give: those every registered filter takes, as
// KEY=VALUE words (a first word without "=" would be a filter name).
std::vector<std::string> galleryOptions(const Flags &flags, const Session &session) {
    // Rebuilds the words in the order they were typed: the parser took the first one as the
    // filter, so it goes back to the front.
    std::vector<std::string> words = flags.options;
    if (!flags.filter.empty())
        words.insert(words.begin(), flags.filter);
    const std::vector<standin::FunctionInfo> &functions = session.plugin().functions;
    std::vector<std::string> common;
    if (!functions.empty()) {
        // An option shared by the filters must be among the first filter's, so its arguments are
        // the only candidates. The check for an empty list above is needed because front() on an
        // empty vector is undefined.
        for (const standin::ArgSpec &arg : functions.front().parsedArgs) {
            const auto takes = [&](const standin::FunctionInfo &f) {
                return std::any_of(f.parsedArgs.begin(), f.parsedArgs.end(), [&](const standin::ArgSpec &other) {
                    // The type must match as well as the name, since one word is handed to filters
                    // that each read it by their own argument type.
                    return other.name == arg.name && other.type == arg.type;
                });
            };
            // Clip arguments are left out: they are shared inputs, not values to type as
            // KEY=VALUE.
            if (arg.type != ptNode && std::all_of(functions.begin(), functions.end(), takes))
                common.push_back(arg.name);
        }
    }
    std::string listed;
    for (const std::string &name : common)
        listed += (listed.empty() ? "" : ", ") + name;
    for (const std::string &word : words) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos)
            throw usageError("--gallery renders every filter; give no filter name ('" + word + "')");
        // Only the name before the = is checked here, not the value. If the plug-in registers no
        // filters, the common list is empty and any option is refused.
        if (std::find(common.begin(), common.end(), word.substr(0, eq)) == common.end())
            throw usageError("--gallery " + word + ": the gallery takes only options every filter has (" + listed + ")");
    }
    return words;
}

// "; did you mean --progress?" for the first unknown long flag close to a
// known one, or "".
std::string flagSuggestion(const CLI::App &app) {
    std::vector<std::string> flags;
    // get_lnames gives long names without their dashes, so these are put back to match the words
    // as typed.
    for (const CLI::Option *option : app.get_options())
        for (const std::string &name : option->get_lnames())
            flags.push_back("--" + name);
    for (const std::string &word : app.remaining()) {
        // rfind with position 0 tests the start of the word alone; short flags and bare words get
        // no suggestion.
        if (word.rfind("--", 0) != 0)
            continue;
        // A value joined with = is cut off before the comparison: "--shet=a.png" is looked up as
        // "--shet".
        const std::string suggestion = didYouMean(word.substr(0, word.find('=')), flags);
        if (!suggestion.empty())
            return suggestion;
    }
    return "";
}

// The one line a successful run ends with, on standard error so that it
// never mixes with frames written to standard output.
void reportSuccess(const Flags &flags, const RenderResult &result) {
    if (!flags.quiet)
        std::fprintf(stderr, "morvane-render: %s\n", describeResult(result).c_str());
}

// Both commands check this, even when no animated preview was asked for.
int previewWidth(const Flags &flags) {
    if (flags.previewWidth < 16 || flags.previewWidth > 4096)
        throw usageError("--preview-width: give 16 to 4096 pixels");
    return flags.previewWidth;
}

int runGalleryCommand(const Flags &flags) {
    if (!flags.output.empty() || !flags.sheet.empty() || !flags.preview.empty() || !flags.range.empty())
        throw usageError("--gallery cannot be combined with --output, --sheet, --preview or --range");
    Session session(sessionSettings(flags));
    GalleryJob job;
    job.folder = flags.gallery;
    // Needs the session's plug-in for the list of filters, so the session is opened before the
    // options are checked.
    job.options = galleryOptions(flags, session);
    job.sheetSettings = sheetSettings(flags);
    job.previewWidth = previewWidth(flags);
    job.progress = progressMode(flags);
    const GalleryResult result = runGallery(session, job);
    // Failed filters come back as messages instead of an exception. Each is printed, even with
    // --quiet, and the throw below then keeps the success line from appearing.
    for (const std::string &failure : result.failures)
        std::fprintf(stderr, "morvane-render: %s\n", failure.c_str());
    if (!result.failures.empty())
        throw filterError("gallery: " + std::to_string(result.failures.size()) + " of " +
                          std::to_string(session.plugin().functions.size()) + " filters failed");
    reportSuccess(flags, result.written);
    return kExitOk;
}

// The checks run from cheap to costly, and opening the session comes last, so a bad flag is
// reported before any rendering starts. At least one of the three outputs is required, and several
// may be written by one run.
int runRenderCommand(const Flags &flags) {
    if (flags.filter.empty())
        throw usageError("no filter given: name one (see --help) or use --gallery DIR");
    if (flags.output.empty() && flags.sheet.empty() && flags.preview.empty())
        throw usageError("nothing to write: give -o FILE.y4m (- for standard output), --sheet FILE.png or "
                         "--preview FILE.webp");
    if (flags.threads < 1)
        throw usageError("--threads: at least one");
    refuseSharedOutputs({{"-o", flags.output}, {"--sheet", flags.sheet}, {"--preview", flags.preview}});
    refuseTerminal({"-o", flags.output, "Y4M frames", "-o - | ffmpeg -i - out.mp4", "out.y4m"});
    refuseTerminal({"--sheet", flags.sheet, "a PNG picture", "--sheet - >sheet.png", "sheet.png"});
    refuseTerminal({"--preview", flags.preview, "a WebP animation", "--preview - >preview.webp", "preview.webp"});
    requireExtension("--sheet", flags.sheet, ".png");
    requireExtension("--preview", flags.preview, ".webp");
    RenderJob job;
    job.filter = flags.filter;
    job.options = flags.options;
    job.output = flags.output;
    job.sheet = flags.sheet;
    job.preview = flags.preview;
    job.previewWidth = previewWidth(flags);
    job.sheetSettings = sheetSettings(flags);
    job.progress = progressMode(flags);
    if (!flags.range.empty()) {
        job.range = parseFrameRange(flags.range);
        // The text as typed is kept beside the parsed range.
        job.rangeText = flags.range;
        if (!job.range)
            throw usageError("--range " + flags.range + ": give FIRST-LAST, FIRST- or one frame number");
    }
    Session session(sessionSettings(flags));
    // The render is an argument of the call, so it finishes first; if it throws, no success line
    // is printed.
    reportSuccess(flags, runRender(session, job));
    return kExitOk;
}

}  // namespace

// Loads the plug-in on a host of its own, without a session or clips, and throws if that fails.
// The heading shows the path as it was given, not as pluginFilePath turned it for loading.
std::string filterListing(const std::string &pluginPath) {
    standin::Host host(1);
    const standin::PluginInfo &plugin = host.loadPlugin(pluginFilePath(pluginPath));
    std::string text = "Filters of " + plugin.displayName + " (namespace " + plugin.ns + ", " + pluginPath +
                       "), each option with its default and the values it takes:\n";
    for (const standin::FunctionInfo &f : plugin.functions)
        text += "  " + f.name + "\n" + describeOptions(f, "      ");
    return text;
}

// A plug-in that cannot be loaded becomes a line of the text instead of an exception, so the
// tool's own version is still shown. A packed version of 65538 is 1 << 16 | 2 and reads "1.2"; a
// negative one reads "of unknown version".
std::string versionText(const std::string &pluginPath) {
    std::string text = "morvane-render " MORVANE_TOOL_VERSION "\n";
    try {
        standin::Host host(1);
        const standin::PluginInfo &plugin = host.loadPlugin(pluginFilePath(pluginPath));
        // API 4 packs the version as major << 16 | minor; API 3 has none.
        const std::string version = plugin.pluginVersion < 0 ? "of unknown version"
                                                             : std::to_string(plugin.pluginVersion >> 16) + "." +
                                                                   std::to_string(plugin.pluginVersion & 0xffff);
        text += "plug-in: " + plugin.displayName + " " + version + " (" + plugin.identifier + ", namespace " +
                plugin.ns + ", API " + std::to_string(plugin.api) + "), " + pluginPath + "\n";
    } catch (const std::exception &e) {
        text += std::string("plug-in: cannot be loaded: ") + e.what() + "\n";
    }
    return text;
}

int runCommandLine(int argc, char **argv, const std::string &defaultPlugin) {
    CLI::App app("Renders a transition of the morvane plug-in between two clips: Y4M files or built-in test clips.",
                 "morvane-render");
    Flags flags;
    // Must come before addFlags, which captures the current value as the default shown in the
    // help.
    flags.plugin = defaultPlugin;
    addFlags(app, flags);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ExtrasError &e) {
        // ExtrasError derives from ParseError, so its handler has to come first. The words that
        // matched nothing are still held by the app, where flagSuggestion looks for a misspelt
        // flag.
        throw usageError(e.what() + flagSuggestion(app));
    } catch (const CLI::ParseError &e) {
        throw usageError(e.what());
    }
    // Help is answered before version, and both before the checks on filters and outputs, so
    // neither needs a complete command line.
    if (flags.help) {
        std::string listing;
        try {
            listing = filterListing(flags.plugin);
        } catch (const std::exception &e) {
            // Help must work without a plug-in: a failed load replaces the listing with its
            // reason, and the exit status stays kExitOk.
            listing = std::string("The filters cannot be listed: ") + e.what() + "\n";
        }
        app.footer(std::string("\nExamples:\n"
                               "  morvane-render --gallery gallery/\n"
                               "  morvane-render Wipe dir=3 -o out.y4m\n"
                               "  morvane-render Wipe -a a.y4m -b b.y4m overlap=0.8 --sheet wipe.png\n"
                               "  morvane-render Wipe -o - | ffmpeg -i - out.mp4\n\n") +
                   kExitCodes + "\n" + listing);
        std::fputs(app.help().c_str(), stdout);
        return kExitOk;
    }
    if (flags.version) {
        std::fputs(versionText(flags.plugin).c_str(), stdout);
        return kExitOk;
    }
    // A gallery folder decides the command, even when a filter name was typed; galleryOptions then
    // refuses that name.
    return flags.gallery.empty() ? runRenderCommand(flags) : runGalleryCommand(flags);
}

}  // namespace render
