/*
 * Turns a filter's output into Y4M, PNG and WebP files, for one filter or for a gallery page of
 * the plug-in's functions. Both jobs create the node, ask the session where the transition lies,
 * pick the sheet's frames and then feed one ordered pass of frames to the writers through a
 * callback. What is held in an OutputFile is committed after its contents are complete, so an
 * exception on the way skips the commit. The one-filter job lets errors out to its caller, while
 * the gallery catches a ToolError per filter and goes on with the next.
 */
#include "render.h"

#include "errors.h"
#include "option_docs.h"
#include "outfile.h"
#include "preview.h"
#include "sheet.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace render {

namespace {

// Frees the filter's node on every path.
class NodeHolder {
public:
    // Takes over the reference that Session::createFilter hands out and gives it back in the
    // destructor, also when a render throws. Copying is deleted because two holders would free the
    // same node twice.
    NodeHolder(VSNodeRef *node, const VSAPI *api) : node_(node), api_(api) {}
    ~NodeHolder() { api_->freeNode(node_); }
    NodeHolder(const NodeHolder &) = delete;
    NodeHolder &operator=(const NodeHolder &) = delete;
    VSNodeRef *get() const { return node_; }

private:
    VSNodeRef *node_;
    const VSAPI *api_;
};

// True when the whole text is one non-negative int. from_chars accepts a minus sign, so "-4"
// parses and is refused by the sign test; "12x" stops short of the end, and a number too large
// sets ec. On failure *value may already have changed, so a caller must drop it.
bool parseFrame(const std::string &text, int *value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() && *value >= 0;
}

std::string frameSpan(int first, int last) { return std::to_string(first) + "-" + std::to_string(last); }

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string outputName(const std::string &path) { return path == "-" ? "standard output" : path; }

std::string framesOf(int count) { return std::to_string(count) + (count == 1 ? " frame" : " frames"); }

// A letter, digit or underscore is kept and anything else becomes an underscore: "Wipe/Left" gives
// "Wipe_Left", a name without a path separator. The cast is needed because isalnum is undefined
// for negative char values.
std::string fileStem(const std::string &filter) {
    std::string name;
    for (char c : filter)
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
    return name;
}

// The frames a preview shows: a few of clip A, the transition, a few of clip B.
FrameRange previewFrames(const TransitionSpan &span) {
    // The lead is cut off at the ends of the output. With a lead of 10, a transition on frames 4
    // to 20 of a 25-frame output gives 0 to 24, not -6 to 30.
    return {std::max(0, span.startFrame - kPreviewLeadFrames),
            std::min(span.totalFrames - 1, span.lastFrame() + kPreviewLeadFrames)};
}

std::unique_ptr<AnimatedPreview> makePreview(Session &session, VSNodeRef *node, int previewWidth) {
    const VSVideoInfo *vi = session.api()->getVideoInfo(node);
    return std::make_unique<AnimatedPreview>(vi->width, vi->height, previewWidth, vi->fpsNum, vi->fpsDen,
                                             session.fullRange());
}

// Renders a gallery entry: the picked transition frames into a sheet and the
// frames around the transition into an animated preview, in one pass.
// Returns the number of frames rendered.
int writeGalleryEntry(Session &session, VSNodeRef *node, const TransitionSpan &span, const std::vector<int> &picks,
                       const GalleryJob &job, const std::string &label, const std::string &sheetPath,
                       const std::string &previewPath) {
    const VSVideoInfo *vi = session.api()->getVideoInfo(node);
    ContactSheet sheet(int(picks.size()), vi->width, vi->height, job.sheetSettings.tileWidth, session.fullRange());
    OutputFile previewFile(previewPath);
    std::unique_ptr<AnimatedPreview> preview = makePreview(session, node, job.previewWidth);
    const FrameRange frames = previewFrames(span);
    Progress progress(label, frames.last - frames.first + 1, job.progress);
    // Index of the next pick to place. It moves on only when its frame arrives, so the picks must
    // ascend and lie inside the rendered frames; they come from the transition, which the
    // preview's span encloses.
    size_t next = 0;
    session.render(node, frames.first, frames.last, [&](int n, const VSFrameRef *frame) {
        const ConstPicture picture = framePicture(frame, session.api());
        if (next < picks.size() && picks[next] == n) {
            sheet.place(int(next), picture, "k=" + std::to_string(n - span.startFrame));
            ++next;
        }
        preview->add(picture);
        progress.frameDone();
    });
    progress.finish();
    // The sheet is written after the preview has been encoded, so an exception in the render or
    // the encoding leaves no new sheet behind.
    preview->encode(previewFile);
    writePng(sheet.image(), sheetPath);
    previewFile.commit();
    return frames.last - frames.first + 1;
}

// Works character by character on the input, so the ampersand of an entity just added is not
// escaped again. The single quote passes unchanged, which is why attribute values built with this
// must stand in double quotes.
std::string htmlEscape(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// What a gallery entry was made with, as HTML: each option with the value it
// had (given to every filter, or its default) and the values it takes.
std::string galleryCaption(const standin::FunctionInfo &f, const std::vector<std::string> &options) {
    std::string items;
    for (const OptionDoc &doc : optionDocs(f)) {
        // Starts from the default and lets a "name=value" word replace it; if several words match,
        // the last one shows. The search is tied to position 0, so the option "size" does not
        // match the word "tilesize=5".
        std::string value = doc.defaultValue;
        for (const std::string &word : options)
            if (word.rfind(doc.name + "=", 0) == 0)
                value = word.substr(doc.name.size() + 1);
        items += "<li><code>" + htmlEscape(doc.name + (value.empty() ? "" : "=" + value)) + "</code> " +
                 htmlEscape(doc.validValues) + "</li>";
    }
    return "<ul>" + items + "</ul>";
}


}  // namespace

// The first dash splits the text. "12-" leaves last at INT_MAX, which runRender later replaces by
// the real end; "-5" fails because nothing stands before the dash, "5--3" because its second half
// is negative, and "7-3" because it runs backwards.
std::optional<FrameRange> parseFrameRange(const std::string &text) {
    FrameRange range;
    const size_t dash = text.find('-');
    if (dash == std::string::npos) {
        if (!parseFrame(text, &range.first))
            return std::nullopt;
        range.last = range.first;
        return range;
    }
    if (!parseFrame(text.substr(0, dash), &range.first))
        return std::nullopt;
    if (dash + 1 < text.size() && !parseFrame(text.substr(dash + 1), &range.last))
        return std::nullopt;
    if (range.last < range.first)
        return std::nullopt;
    return range;
}

std::string gallerySheetName(const std::string &filter) { return fileStem(filter) + ".png"; }
std::string galleryPreviewName(const std::string &filter) { return fileStem(filter) + ".webp"; }

// Three outputs join as "a, b and c", two as "a and b". The rate is frames over the seconds of the
// whole job, so it can be lower than the one on the progress line, which counts from the start of
// the frame pass.
std::string describeResult(const RenderResult &result) {
    std::string written;
    for (size_t i = 0; i < result.outputs.size(); ++i)
        written += (i == 0 ? "" : i + 1 == result.outputs.size() ? " and " : ", ") + result.outputs[i];
    const double fps = result.seconds > 0 ? result.frames / result.seconds : 0.0;
    char timing[64];
    std::snprintf(timing, sizeof timing, " in %.2f s, %.1f fps", result.seconds, fps);
    return "wrote " + written + ": " + framesOf(result.frames) + " of " + result.what + " rendered" + timing;
}

RenderResult runRender(Session &session, const RenderJob &job) {
    const Clock::time_point start = Clock::now();
    NodeHolder node(session.createFilter(job.filter, job.options), session.api());
    const TransitionSpan span = session.transitionSpan(node.get());
    const int lastOutput = span.totalFrames - 1;

    FrameRange range = job.range.value_or(FrameRange{});
    if (range.last == INT_MAX)
        range.last = lastOutput;
    // An open range has just been closed at the last frame, so "900-" on a 100-frame output is now
    // 900 to 99 and it is the test of range.first that refuses it.
    if (range.first > lastOutput || range.last > lastOutput)
        throw usageError("--range " + job.rangeText + ": the output has " +
                         std::to_string(span.totalFrames) + " frames (0-" + std::to_string(lastOutput) + ")");

    std::vector<int> picks;
    if (!job.sheet.empty()) {
        // The sheet draws on frames that are both in the range and in the transition: range 0-60
        // with a transition on 50 to 73 leaves 50 to 60. Where the two do not meet, first ends up
        // above last.
        const int first = std::max(range.first, span.startFrame), last = std::min(range.last, span.lastFrame());
        picks = sheetPicks(first, last, job.sheetSettings.maxTiles);
        if (picks.empty())
            throw usageError("--sheet: " +
                             (range.first == range.last ? "frame " + std::to_string(range.first) + " is no transition frame"
                                                        : "frames " + frameSpan(range.first, range.last) +
                                                              " hold no transition frames") +
                             " (the transition is frames " + frameSpan(span.startFrame, span.lastFrame()) + ")");
    }

    std::unique_ptr<OutputFile> file;
    std::unique_ptr<Y4MWriter> writer;
    if (!job.output.empty()) {
        const std::string name = outputName(job.output);
        // Asked for before the file is opened, so a format that Y4M cannot carry is refused
        // without touching the output path. The writer uses the stream of `file`, which is
        // declared first and therefore destroyed after it.
        const Y4MInfo info = session.outputInfo(node.get(), name);
        file = std::make_unique<OutputFile>(job.output);
        writer = std::make_unique<Y4MWriter>(file->stream(), info, name);
    }
    // The sheet's frames lie inside the range, so a Y4M output covers them;
    // a preview shows its own frames around the transition.
    int first = writer ? range.first : !picks.empty() ? picks.front() : INT_MAX;
    // Without a writer or picks, first is INT_MAX and last is -1, so that the min and max below
    // simply take over the preview's span.
    int last = writer ? range.last : !picks.empty() ? picks.back() : -1;
    std::unique_ptr<OutputFile> previewFile;
    std::unique_ptr<AnimatedPreview> preview;
    const FrameRange previewSpan = previewFrames(span);
    if (!job.preview.empty()) {
        previewFile = std::make_unique<OutputFile>(job.preview);
        preview = makePreview(session, node.get(), job.previewWidth);
        // One pass covers both spans and whatever lies between them. With a range of 0-20 and a
        // preview on 40 to 83, frames 0 to 83 are rendered, and 21 to 39 go to no output.
        first = std::min(first, previewSpan.first);
        last = std::max(last, previewSpan.last);
    }

    // Both outputs are opened before the render, so a bad path fails before
    // any work, and both are complete before either is renamed into place.
    std::unique_ptr<OutputFile> sheetFile;
    std::unique_ptr<ContactSheet> sheet;
    if (!picks.empty()) {
        sheetFile = std::make_unique<OutputFile>(job.sheet);
        const VSVideoInfo *vi = session.api()->getVideoInfo(node.get());
        sheet = std::make_unique<ContactSheet>(int(picks.size()), vi->width, vi->height, job.sheetSettings.tileWidth,
                                               session.fullRange());
    }
    Progress progress(job.filter, last - first + 1, job.progress);
    size_t nextPick = 0;
    session.render(node.get(), first, last, [&](int n, const VSFrameRef *frame) {
        const ConstPicture picture = framePicture(frame, session.api());
        // The pass may be wider than the range when a preview is made as well, so each output
        // tests for itself whether frame n belongs to it.
        if (writer && n >= range.first && n <= range.last)
            writer->writeFrame(picture);
        if (nextPick < picks.size() && picks[nextPick] == n) {
            sheet->place(int(nextPick), picture, "k=" + std::to_string(n - span.startFrame));
            ++nextPick;
        }
        if (preview && n >= previewSpan.first && n <= previewSpan.last)
            preview->add(picture);
        progress.frameDone();
    });
    // Ends the terminal line before the encoding, so that later messages start on a line of their
    // own.
    progress.finish();
    if (sheet)
        encodePng(sheet->image(), *sheetFile);
    if (preview)
        preview->encode(*previewFile);
    if (file)
        file->commit();
    if (sheetFile)
        sheetFile->commit();
    if (previewFile)
        previewFile->commit();

    RenderResult result;
    if (writer)
        result.outputs.push_back(outputName(job.output) + " (" + framesOf(range.last - range.first + 1) + ")");
    if (sheet)
        result.outputs.push_back(outputName(job.sheet) + " (" + framesOf(int(picks.size())) + ")");
    if (preview)
        result.outputs.push_back(outputName(job.preview) + " (" + framesOf(previewSpan.last - previewSpan.first + 1) + ")");
    result.what = job.filter;
    // Counts the frames of the pass, not those written: the 0 to 83 above make 84, although the
    // Y4M output holds 21.
    result.frames = last - first + 1;
    result.seconds = secondsSince(start);
    return result;
}

GalleryResult runGallery(Session &session, const GalleryJob &job) {
    const Clock::time_point start = Clock::now();
    std::error_code ec;
    // A folder that already exists is no error here; ec is set when the folder cannot be made.
    std::filesystem::create_directories(job.folder, ec);
    if (ec)
        throw fileError(job.folder + ": cannot make the folder: " + ec.message());

    const std::vector<standin::FunctionInfo> &functions = session.plugin().functions;
    std::vector<std::string> failures;
    int framesRendered = 0;
    std::string figures;
    for (size_t i = 0; i < functions.size(); ++i) {
        const standin::FunctionInfo &f = functions[i];
        const std::string image = gallerySheetName(f.name);
        const std::string animation = galleryPreviewName(f.name);
        // Built outside the try block because the figure of a filter that fails carries the same
        // caption.
        std::string caption = "<b>" + htmlEscape(f.name) + "</b>" + galleryCaption(f, job.options);
        try {
            // Held inside the try block, so the node is freed before the next filter's turn, on
            // failure too. An exception that is not a ToolError ends the whole gallery.
            NodeHolder node(session.createFilter(f.name, job.options), session.api());
            const TransitionSpan span = session.transitionSpan(node.get());
            const std::vector<int> picks = sheetPicks(span.startFrame, span.lastFrame(), job.sheetSettings.maxTiles);
            if (picks.empty())
                throw filterError(f.name + ": the output has no transition frames");
            const std::string label = "gallery " + std::to_string(i + 1) + "/" + std::to_string(functions.size()) + " " + f.name;
            framesRendered += writeGalleryEntry(session, node.get(), span, picks, job, label,
                                                job.folder + "/" + image, job.folder + "/" + animation);
            // Added after the entry has been written, so a filter gets either this figure or the
            // failed one, never both. The image names are relative, as the page lies in the same
            // folder.
            figures += "<figure id=\"" + htmlEscape(f.name) + "\"><div class=\"pair\"><img src=\"" +
                       htmlEscape(animation) + "\" alt=\"" + htmlEscape(f.name) + ", animated\" loading=\"lazy\"><img src=\"" +
                       htmlEscape(image) + "\" alt=\"" + htmlEscape(f.name) + "\" loading=\"lazy\"></div><figcaption>" +
                       caption + "</figcaption></figure>\n";
        } catch (const ToolError &e) {
            failures.push_back(e.what());
            figures += "<figure id=\"" + htmlEscape(f.name) + "\" class=\"failed\"><figcaption>" + caption +
                       "<br>failed: " + htmlEscape(e.what()) + "</figcaption></figure>\n";
        }
    }

    const standin::PluginInfo &plugin = session.plugin();
    const std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>morvane: every transition of " +
        htmlEscape(plugin.displayName) + "</title>\n<style>\nbody { font-family: sans-serif; background: #1c1c1c; color: #ddd; margin: 2em; }\n"
        "figure { display: inline-block; vertical-align: top; margin: 0 1.5em 2em 0; }\n"
        ".pair { display: flex; gap: 1em; align-items: flex-start; }\nimg { display: block; max-width: 100%; }\ncode { color: #9cf; }\n.failed { color: #f88; }\n</style>\n</head>\n"
        "<body>\n<h1>morvane</h1>\n<p>The " + std::to_string(functions.size()) + " transitions of " +
        htmlEscape(plugin.displayName) + " (namespace <code>" + htmlEscape(plugin.ns) + "</code>) on " + htmlEscape(session.describeSources()) +
        ". Beside each animation, a contact sheet of transition frames, each labelled k=<i>n</i>: the n-th frame "
        "of the transition, counted from 0, so that the last is the overlap in frames less one.</p>\n" + figures + "</body>\n</html>\n";
    OutputFile index(job.folder + "/index.html");
    // A short write throws before the commit below.
    if (std::fwrite(html.data(), 1, html.size(), index.stream()) != html.size())
        throw fileError(index.path() + ": cannot write");
    index.commit();

    GalleryResult result;
    // Must be worked out before failures is moved into the result. With 21 functions and 2
    // failures, describeResult begins "wrote 19 sheets, 19 previews and", followed by the path of
    // the page.
    const std::string made = std::to_string(functions.size() - failures.size());
    result.written.outputs = {made + " sheets", made + " previews",
                              (std::filesystem::path(job.folder) / "index.html").string()};
    result.written.what = made + " filters";
    result.written.frames = framesRendered;
    result.written.seconds = secondsSince(start);
    result.failures = std::move(failures);
    return result;
}

}  // namespace render
