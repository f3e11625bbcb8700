/*
 * Holds the plug-in and the two source clips, and creates, measures and renders filters on them.
 * The constructor loads the plug-in first and then makes both clips, from Y4M files or from
 * built-in test pictures; the other methods rely on both being there. Frames are filled through
 * callbacks that the host calls, and a read error there is stored under a mutex and thrown later
 * by the render loop. A caller creates a filter, asks for its transition span, renders it and
 * frees the node itself.
 */
#include "session.h"

#include "errors.h"
#include "options.h"
#include "spelling.h"
#include "testclip.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace render {

namespace {

std::string describeClip(const std::string &name, int width, int height, const PixelFormat &format) {
    return name + " is " + std::to_string(width) + "x" + std::to_string(height) + " " + pixelFormatName(format);
}

// One body for reading and writing: the caller passes getReadPtr or getWritePtr, and Byte is const
// or not to match. The picture points into the frame's planes and owns nothing, so it must not be
// used after the frame is released. Width and height are those of plane 0, while each plane has
// its own stride.
template <typename Byte, typename Frame>
BasicPicture<Byte> pictureOf(Frame *frame, const VSAPI *api, Byte *(VS_CC *pointer)(Frame *, int)) {
    BasicPicture<Byte> picture;
    picture.format = fromVSFormat(*api->getFrameFormat(frame));
    picture.width = api->getFrameWidth(frame, 0);
    picture.height = api->getFrameHeight(frame, 0);
    for (int p = 0; p < picture.format.numPlanes(); ++p) {
        picture.data[p] = pointer(frame, p);
        picture.stride[p] = api->getStride(frame, p);
    }
    return picture;
}

// The range an X tag gives, full or limited (the default).
std::string rangeOf(const Y4MInfo &info) { return info.fullRange() ? "full range" : "limited range"; }

// The output takes clip A's rate and flags, as the plug-in defines: say so
// once when clip B's say otherwise, so that nobody is surprised.
void warnOfDifferences(const std::string &nameA, const Y4MInfo &a, const std::string &nameB, const Y4MInfo &b) {
    std::vector<std::string> differences;
    // `what` names the property where its values do not ("frame rate 30/1"),
    // and is left out where they do ("full range").
    auto compare = [&](const std::string &what, const std::string &valueA, const std::string &valueB) {
        // Clip B's value comes first, since the warning is about B: rates of 25/1 and 30/1 give
        // "frame rate 30/1 instead of 25/1".
        if (valueA != valueB)
            differences.push_back((what.empty() ? "" : what + " ") + valueB + " instead of " + valueA);
    };
    compare("frame rate", std::to_string(a.fpsNum) + "/" + std::to_string(a.fpsDen),
            std::to_string(b.fpsNum) + "/" + std::to_string(b.fpsDen));
    compare("interlacing", std::string(1, a.interlace), std::string(1, b.interlace));
    compare("aspect", a.aspect.empty() ? "unset" : a.aspect, b.aspect.empty() ? "unset" : b.aspect);
    compare("", rangeOf(a), rangeOf(b));
    // The formats are equal, so their C tags differ only in chroma siting.
    compare("chroma siting", "C" + a.colour, "C" + b.colour);
    if (differences.empty())
        return;
    std::string text;
    for (const std::string &d : differences)
        text += (text.empty() ? "" : ", ") + d;
    std::fprintf(stderr, "morvane-render: warning: %s has %s; the output takes %s's\n", nameB.c_str(), text.c_str(),
                 nameA.c_str());
}

}  // namespace

std::string pluginFilePath(const std::string &path) {
    // dlopen looks a name without a slash up in the library path, not here.
    return path.find('/') == std::string::npos ? "./" + path : path;
}

ConstPicture framePicture(const VSFrameRef *frame, const VSAPI *api) {
    return pictureOf<const uint8_t, const VSFrameRef>(frame, api, api->getReadPtr);
}

Picture framePicture(VSFrameRef *frame, const VSAPI *api) {
    return pictureOf<uint8_t, VSFrameRef>(frame, api, api->getWritePtr);
}

// A thread count below 1 is raised to 1. The built-in clip settings are kept because
// describeSources prints them after construction.
Session::Session(const SessionSettings &settings)
    : host_(std::max(1, settings.threads)), builtin_(settings.builtin) {
    try {
        plugin_ = &host_.loadPlugin(pluginFilePath(settings.pluginPath));
    } catch (const std::exception &e) {
        throw fileError(e.what());  // the host names the file and the loader's reason
    }
    // True when exactly one of the two names is empty. After this test, looking at clipA alone
    // tells which kind of source to make.
    if (settings.clipA.empty() != settings.clipB.empty())
        throw usageError("give both --clip and --clipb, or neither for the built-in clips");
    if (settings.clipA.empty())
        makeBuiltinClips(settings);
    else
        openFiles(settings);
}

// This body runs before the members are destroyed, so host_ is still there to free the nodes and
// the readers outlive them.
Session::~Session() {
    for (VSNodeRef *clip : clips_)
        if (clip)
            host_.api()->freeNode(clip);
}

void Session::openFiles(const SessionSettings &settings) {
    // Standard input is a single stream, which two readers cannot share.
    if (settings.clipA == "-" && settings.clipB == "-")
        throw usageError("only one clip can come from standard input");
    readers_[0] = Y4MReader::open(settings.clipA);
    readers_[1] = Y4MReader::open(settings.clipB);
    const Y4MInfo &a = readers_[0]->info(), &b = readers_[1]->info();
    // Every filter refuses clips that differ so; said here in the clips' own
    // terms, with the exit status of a refusal by the filter.
    if (a.width != b.width || a.height != b.height || !(a.format == b.format))
        throw filterError(describeClip(readers_[0]->name(), a.width, a.height, a.format) + " but " +
                          describeClip(readers_[1]->name(), b.width, b.height, b.format) +
                          ": the clips must have the same size and format");
    warnOfDifferences(readers_[0]->name(), a, readers_[1]->name(), b);
    for (int i = 0; i < 2; ++i) {
        const Y4MReader *reader = readers_[i].get();
        const Y4MInfo &info = reader->info();
        standin::ClipSpec clipSpec;
        clipSpec.format = host_.format(info.format.colorFamily, info.format.sampleType, info.format.bits,
                                   info.format.subSamplingW, info.format.subSamplingH);
        clipSpec.width = info.width;
        clipSpec.height = info.height;
        clipSpec.numFrames = reader->frameCount();
        clipSpec.fpsNum = info.fpsNum;
        clipSpec.fpsDen = info.fpsDen;
        clipSpec.name = reader->name();
        // The callback keeps `this` and a bare reader pointer, so the session must stay at its
        // address and keep its readers for as long as the clips are used. No std::exception leaves
        // it: the first message is stored, and render throws it through checkFill. Nothing clears
        // the message, so later renders of this session fail with it too.
        clipSpec.fill = [this, reader](int n, VSFrameRef *frame, const VSAPI *api) {
            try {
                reader->readFrame(n, framePicture(frame, api));
            } catch (const std::exception &e) {
                std::lock_guard<std::mutex> lock(fillMutex_);
                if (fillError_.empty())
                    fillError_ = e.what();
            }
        };
        clips_[i] = host_.sourceClip(clipSpec);
    }
}

void Session::makeBuiltinClips(const SessionSettings &settings) {
    const BuiltinClips &b = settings.builtin;
    // An empty answer means the size suits the format. This and the next two tests come before the
    // first clip is made, and their messages name the option to change.
    const std::string problem = sizeProblem(b.format, b.width, b.height);
    if (!problem.empty())
        throw usageError("--size: " + problem);
    if (b.length < 1)
        throw usageError("--length: the built-in clips need at least one frame");
    if (b.fpsNum <= 0 || b.fpsDen <= 0)
        throw usageError("--fps: the frame rate must be positive");
    for (int i = 0; i < 2; ++i) {
        const TestClip clip = i == 0 ? TestClip::A : TestClip::B;
        standin::ClipSpec clipSpec;
        clipSpec.format = host_.format(b.format.colorFamily, b.format.sampleType, b.format.bits, b.format.subSamplingW,
                                   b.format.subSamplingH);
        clipSpec.width = b.width;
        clipSpec.height = b.height;
        clipSpec.numFrames = b.length;
        clipSpec.fpsNum = b.fpsNum;
        clipSpec.fpsDen = b.fpsDen;
        clipSpec.name = std::string(1, testClipLetter(clip));
        clipSpec.seed = uint32_t(i + 1);
        // Captures the clip by value and nothing else, because the host calls this long after the
        // loop variable is gone.
        clipSpec.fill = [clip](int n, VSFrameRef *frame, const VSAPI *api) { drawTestFrame(clip, n, framePicture(frame, api)); };
        clips_[i] = host_.sourceClip(clipSpec);
    }
}

// Returns the plug-in's own entry or throws, so callers need no check. A name with a near match
// gets the suggestion alone; otherwise the message lists the registered filters.
const standin::FunctionInfo &Session::function(const std::string &name) const {
    if (const standin::FunctionInfo *info = plugin_->function(name))
        return *info;
    std::vector<std::string> names;
    for (const standin::FunctionInfo &f : plugin_->functions)
        names.push_back(f.name);
    const std::string suggestion = didYouMean(name, names);
    if (!suggestion.empty())
        throw usageError("unknown filter '" + name + "'" + suggestion);
    std::string known;
    for (const std::string &f : names)
        known += (known.empty() ? "" : ", ") + f;
    throw usageError("unknown filter '" + name + "' (filters: " + known + ")");
}

// Returns a node that the caller must free. The options and the number of clips are checked before
// a map exists, so a usage error from those steps has no map to release.
VSNodeRef *Session::createFilter(const std::string &name, const std::vector<std::string> &optionWords) {
    const standin::FunctionInfo &info = function(name);
    const std::vector<OptionValue> options = typeOptions(name, info.parsedArgs, optionWords);
    const std::vector<std::string> clipNames = clipArgNames(info.parsedArgs);
    if (clipNames.size() != 2)
        throw usageError(name + ": takes " + std::to_string(clipNames.size()) + " clips; the tool joins two");

    const VSAPI *vs = api();
    VSMap *in = vs->createMap();
    vs->propSetNode(in, clipNames[0].c_str(), clips_[0], paAppend);
    vs->propSetNode(in, clipNames[1].c_str(), clips_[1], paAppend);
    setOptions(in, vs, options);
    VSMap *out = host_.invoke(plugin_->ns, name, in);
    vs->freeMap(in);
    if (const char *error = vs->getError(out)) {
        // The text belongs to the map, so it is copied before the map is freed.
        const std::string message = error;
        vs->freeMap(out);
        throw filterError(message);
    }
    int err = 0;
    // propGetNode hands out a reference of its own, so the node stays valid after the map that
    // held it is freed.
    VSNodeRef *node = vs->propGetNode(out, "clip", 0, &err);
    vs->freeMap(out);
    if (!node)
        throw filterError(name + ": returned no clip");
    return node;
}

// Works the transition out from the lengths alone: clips of 50 and 60 frames with an output of 90
// share 20, so it starts at frame 30. The sum is made in 64 bits to keep two long clips from
// overflowing, and an output longer than both together counts as no overlap.
TransitionSpan Session::transitionSpan(VSNodeRef *output) const {
    const VSAPI *vs = api();
    const int lengthA = vs->getVideoInfo(clips_[0])->numFrames;
    const int lengthB = vs->getVideoInfo(clips_[1])->numFrames;
    TransitionSpan span;
    span.totalFrames = vs->getVideoInfo(output)->numFrames;
    // The output is both clips less the frames they share.
    span.overlapFrames = int(std::clamp<int64_t>(int64_t(lengthA) + lengthB - span.totalFrames, 0, span.totalFrames));
    // The overlap can exceed clip A: lengths of 10 and 50 with an output of 40 give 20, and 10
    // less 20 is held at 0.
    span.startFrame = std::max(0, lengthA - span.overlapFrames);
    return span;
}

// Size, rate and format come from the filter's output, since a filter may change them. The colour
// tag starts as the usual one for that format.
Y4MInfo Session::outputInfo(VSNodeRef *output, const std::string &outputName) const {
    const VSVideoInfo *vi = api()->getVideoInfo(output);
    Y4MInfo info;
    info.width = vi->width;
    info.height = vi->height;
    info.fpsNum = vi->fpsNum;
    info.fpsDen = vi->fpsDen;
    info.format = fromVSFormat(*vi->format);
    const std::optional<std::string> tag = y4mColourTag(info.format);
    if (!tag)
        throw usageError(outputName + ": Y4M cannot carry " + pixelFormatName(info.format) +
                         " frames (write a --sheet, or pick another --format)");
    info.colour = *tag;
    // Clip A's tags are taken over only if the output kept its format; otherwise its colour tag
    // would name the wrong one. Built-in clips have no reader and keep the defaults.
    if (readers_[0] && readers_[0]->info().format == info.format) {
        const Y4MInfo &a = readers_[0]->info();
        info.colour = a.colour;
        info.interlace = a.interlace == 'm' ? '?' : a.interlace;  // per-frame flags are not kept
        info.aspect = a.aspect;
        info.extensions = a.extensions;
    }
    return info;
}

// The readers are set as a pair, so testing the first is enough. A built-in rate of 25/1 prints as
// "25 fps" and one of 30000/1001 as "30000/1001 fps".
std::string Session::describeSources() const {
    if (readers_[0])
        return readers_[0]->name() + " and " + readers_[1]->name();
    std::ostringstream text;
    text << "the built-in clips, " << builtin_.width << "x" << builtin_.height << " " << pixelFormatName(builtin_.format)
         << " at " << builtin_.fpsNum;
    if (builtin_.fpsDen != 1)
        text << "/" << builtin_.fpsDen;
    text << " fps, " << builtin_.length << " frames each";
    return text.str();
}

void Session::render(VSNodeRef *node, int first, int last,
                     const std::function<void(int n, const VSFrameRef *frame)> &sink) {
    const VSAPI *vs = api();
    // The frame an error is reported for. It moves on after the sink has returned, so an error
    // that follows frame 41 is reported as frame 42.
    int next = first;
    // The host stops its threads and releases the frames it holds when the
    // sink throws, and passes the exception on.
    const std::string error = host_.renderOrdered(node, first, last, [&](int n, const VSFrameRef *frame) {
        // Frees the frame when the callback ends, also when checkFill or the sink throws. A sink
        // must therefore copy what it wants to keep.
        const std::unique_ptr<const VSFrameRef, std::function<void(const VSFrameRef *)>> held(
            frame, [vs](const VSFrameRef *f) { vs->freeFrame(f); });
        checkFill();  // a source frame that could not be read is not written out
        sink(n, frame);
        next = n + 1;
    });
    // Asked once more because a read may have failed for a frame that never reached the callback.
    // It comes before the host's own error, so that an unreadable source is reported as such and
    // not as a failure of the filter.
    checkFill();
    if (!error.empty())
        throw filterError("frame " + std::to_string(next) + ": " + error);
}

// Takes the lock because fill callbacks can store a message on the host's threads while frames are
// being delivered.
void Session::checkFill() const {
    std::lock_guard<std::mutex> lock(fillMutex_);
    if (!fillError_.empty())
        throw fileError(fillError_);
}

}  // namespace render
