// One run of the tool on the stand-in host: the loaded plug-in, the two
// source clips (Y4M files or the built-in clips) and filters made from them.
#pragma once

#include "pixfmt.h"
#include "y4m.h"

#include <standin/host.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace render {

struct BuiltinClips {
    PixelFormat format;  // yuv420p
    int width = 1280;
    int height = 720;
    int length = 50;  // frames in each clip
    int64_t fpsNum = 25;
    int64_t fpsDen = 1;
};

struct SessionSettings {
    std::string pluginPath;
    std::string clipA;  // Y4M file or "-"; both empty: the built-in clips
    std::string clipB;
    BuiltinClips builtin;
    int threads = 4;
};

// Where the transition lies in a filter's output.
struct TransitionSpan {
    int startFrame = 0;     // output frame of k = 0
    int overlapFrames = 0;  // number of transition frames
    int totalFrames = 0;
    int lastFrame() const { return startFrame + overlapFrames - 1; }
};

class Session {
public:
    explicit Session(const SessionSettings &settings);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    const standin::PluginInfo &plugin() const { return *plugin_; }
    const VSAPI *api() const { return host_.api(); }
    // The registered function, or a usage error naming the known ones.
    const standin::FunctionInfo &function(const std::string &name) const;
    // Creates the filter on the two clips; the caller frees the node. Throws a
    // filter error worded by the library or the host.
    VSNodeRef *createFilter(const std::string &name, const std::vector<std::string> &optionWords);
    TransitionSpan transitionSpan(VSNodeRef *output) const;
    // The Y4M header for the output: the frame size, rate and format of the
    // node, with the colour tag, interlacing and aspect of clip A's file.
    Y4MInfo outputInfo(VSNodeRef *output, const std::string &outputName) const;
    // Whether clip A's file says its integer samples are full range.
    bool fullRange() const { return readers_[0] && readers_[0]->info().fullRange(); }
    // A description of the source clips for messages and the gallery index.
    std::string describeSources() const;

    // Renders first..last on the host's threads and hands the frames to the
    // sink in order, on this thread; the sink must not keep them. Errors of
    // the sink, the sources or the filter end the render at once.
    void render(VSNodeRef *node, int first, int last, const std::function<void(int n, const VSFrameRef *frame)> &sink);

private:
    void openFiles(const SessionSettings &settings);
    void makeBuiltinClips(const SessionSettings &settings);
    void checkFill() const;

    standin::Host host_;
    const standin::PluginInfo *plugin_ = nullptr;
    std::unique_ptr<Y4MReader> readers_[2];
    BuiltinClips builtin_;
    VSNodeRef *clips_[2] = {nullptr, nullptr};
    // First failure of a source read on a host thread, reported after the render.
    mutable std::mutex fillMutex_;
    std::string fillError_;
};

// The plug-in path as given on the command line, made to name a file.
std::string pluginFilePath(const std::string &path);

ConstPicture framePicture(const VSFrameRef *frame, const VSAPI *api);
Picture framePicture(VSFrameRef *frame, const VSAPI *api);

}  // namespace render
