// What the two host adapters share, written once over the host API: a
// traits struct `Api` (plugin/api3/adapter.cpp, plugin/api4/adapter.cpp)
// names the API's handle types and wraps each of its calls, and this turns
// them into the create, getFrame and free steps around the shared
// transition record. Included only by those two files, each after its own
// API's header.
//
// The traits give:
//   types Map, Node, Frame, WritableFrame, VideoInfo, Core, FrameContext, Vsapi
//   ClipInfo clipInfoOf(const VideoInfo &); int numPlanesOf(const VideoInfo &)
//   Node *node(in, key, vsapi); const VideoInfo &videoInfo(node, vsapi)
//   int64_t getInt / double getFloat (map, key, &error, vsapi); int numElements(map, key, vsapi)
//   setError(out, text, vsapi); freeNode / freeFrame; requestFrame / getFrame (n, node, ctx, vsapi)
//   setFrameError(text, ctx, vsapi); plane access (readPtr, writePtr, stride, width, height)
//   WritableFrame *newFrame(vi, propSrc, core, vsapi); WritableFrame *copyFrame(frame, core, vsapi)
//   makeFilter(in, out, name, instance, core, vsapi): hands the instance to the host
#pragma once

#include "transition/registry.h"

#include <cstdio>
#include <memory>
#include <new>

namespace morvane {

template <typename Api>
struct HostAdapter {
    using Map = typename Api::Map;
    using Node = typename Api::Node;
    using Frame = typename Api::Frame;
    using WritableFrame = typename Api::WritableFrame;
    using VideoInfo = typename Api::VideoInfo;
    using Core = typename Api::Core;
    using FrameContext = typename Api::FrameContext;
    using Vsapi = typename Api::Vsapi;

    // The host's record of one filter instance.
    struct Instance {
        std::unique_ptr<Transition> transition;
        Node *nodeA = nullptr;
        Node *nodeB = nullptr;
        VideoInfo output{};
    };

    class Reader final : public OptionReader {
    public:
        Reader(const Map *in, const Vsapi *vsapi) : in_(in), vsapi_(vsapi) {}
        int64_t raw(const char *key, int64_t fallback) const override {
            int error = 0;
            const int64_t value = Api::getInt(in_, key, &error, vsapi_);
            return error ? fallback : value;
        }
        double rawFloat(const char *key, double fallback) const override {
            int error = 0;
            const double value = Api::getFloat(in_, key, &error, vsapi_);
            return error ? fallback : value;
        }
        bool given(const char *key) const override { return Api::numElements(in_, key, vsapi_) > 0; }

    private:
        const Map *in_;
        const Vsapi *vsapi_;
    };

    class Maker final : public FrameMaker {
    public:
        Maker(const VideoInfo &vi, Core *core, const Vsapi *vsapi) : vi_(vi), core_(core), vsapi_(vsapi) {}

        NewFrame newFrame(const SourceFrame &propSource) override {
            WritableFrame *frame = Api::newFrame(vi_, handleOf(propSource), core_, vsapi_);
            if (!frame)
                throw std::bad_alloc();
            NewFrame out(*this, frame);
            for (int p = 0; p < Api::numPlanesOf(vi_); p++)
                out.setWritablePlane(p, Api::writePtr(frame, p, vsapi_), Api::stride(frame, p, vsapi_),
                                     Api::width(frame, p, vsapi_), Api::height(frame, p, vsapi_));
            return out;
        }
        void *copyFrame(const SourceFrame &source) override {
            WritableFrame *frame = Api::copyFrame(handleOf(source), core_, vsapi_);
            if (!frame)
                throw std::bad_alloc();
            return frame;
        }
        void freeFrame(void *handle) noexcept override { Api::freeFrame(static_cast<Frame *>(handle), vsapi_); }

    private:
        const VideoInfo &vi_;
        Core *core_;
        const Vsapi *vsapi_;
    };

    static const Frame *handleOf(const SourceFrame &frame) { return static_cast<const Frame *>(frame.handle()); }

    static SourceFrame sourceFrame(ClipSide side, const Frame *frame, int numPlanes, const Vsapi *vsapi) {
        SourceFrame source(side, frame);
        for (int p = 0; p < numPlanes; p++)
            source.setPlane(p, Api::readPtr(frame, p, vsapi), Api::stride(frame, p, vsapi), Api::width(frame, p, vsapi),
                            Api::height(frame, p, vsapi));
        return source;
    }

    static void releaseNodes(Node *a, Node *b, const Vsapi *vsapi) {
        if (a)
            Api::freeNode(a, vsapi);
        if (b)
            Api::freeNode(b, vsapi);
    }

    // The first phase of a frame request: the source frames output frame n
    // is made from.
    static void requestSources(int n, const Instance &instance, FrameContext *ctx, const Vsapi *vsapi) {
        const SourceRequests wanted = sourceFramesOf(instance.transition->d, n);
        if (wanted.frameA >= 0)
            Api::requestFrame(wanted.frameA, instance.nodeA, ctx, vsapi);
        if (wanted.frameB >= 0)
            Api::requestFrame(wanted.frameB, instance.nodeB, ctx, vsapi);
    }

    // The second phase: a source's own frame outside the transition, the
    // renderer's result inside it. Every source frame not returned is
    // released; a failure is the frame's error.
    static const Frame *makeFrame(int n, const Instance &instance, FrameContext *ctx, Core *core,
                                  const Vsapi *vsapi) noexcept {
        const Transition &t = *instance.transition;
        const SourceRequests wanted = sourceFramesOf(t.d, n);
        if (!isTransitionFrame(t.d, n))
            return wanted.frameA >= 0 ? Api::getFrame(wanted.frameA, instance.nodeA, ctx, vsapi)
                                      : Api::getFrame(wanted.frameB, instance.nodeB, ctx, vsapi);

        const Frame *frameA = Api::getFrame(wanted.frameA, instance.nodeA, ctx, vsapi);
        const Frame *frameB = Api::getFrame(wanted.frameB, instance.nodeB, ctx, vsapi);
        const int planes = Api::numPlanesOf(instance.output);
        const SourceFrame a = sourceFrame(ClipSide::A, frameA, planes, vsapi);
        const SourceFrame b = sourceFrame(ClipSide::B, frameB, planes, vsapi);
        Maker maker(instance.output, core, vsapi);
        void *own = nullptr;
        Message message;
        const SourceFrame *kept = renderTransitionFrame(t, n, a, b, maker, &own, message);
        if (kept != &a)
            Api::freeFrame(frameA, vsapi);
        if (kept != &b)
            Api::freeFrame(frameB, vsapi);
        if (message)
            Api::setFrameError(message.text, ctx, vsapi);
        return kept ? handleOf(*kept) : static_cast<const Frame *>(own);
    }

    static void destroy(Instance *instance, const Vsapi *vsapi) noexcept {
        releaseNodes(instance->nodeA, instance->nodeB, vsapi);
        delete instance;
    }

    // The create function of every filter: its build row comes as the
    // function's user data. Reads clip A and checks it before clip B is
    // read; every failure is one message on `out`, with both nodes released.
    static void create(const Map *in, Map *out, const BuildRow &row, Core *core, const Vsapi *vsapi) noexcept {
        const FilterOps &ops = row.ops();
        Message message;
        Node *nodeA = Api::node(in, "clip", vsapi);
        const VideoInfo viA = Api::videoInfo(nodeA, vsapi);
        if (!checkClipA(ops.rules, Api::clipInfoOf(viA), message)) {
            Api::setError(out, message.text, vsapi);
            releaseNodes(nodeA, nullptr, vsapi);
            return;
        }
        Node *nodeB = Api::node(in, "clipb", vsapi);
        const ClipInfo b = Api::clipInfoOf(Api::videoInfo(nodeB, vsapi));
        std::unique_ptr<Transition> transition =
            createTransition(ops, Api::clipInfoOf(viA), b, Reader(in, vsapi), row.variant, message);
        Instance *instance = nullptr;
        if (transition)
            instance = new (std::nothrow) Instance{std::move(transition), nodeA, nodeB, viA};
        if (!instance) {
            if (!message)
                describeOutOfMemory(ops.rules.name, message);
            Api::setError(out, message.text, vsapi);
            releaseNodes(nodeA, nodeB, vsapi);
            return;
        }
        instance->output.numFrames = instance->transition->d.totalFrames;
        // The host takes the instance along with the filter.
        Api::makeFilter(in, out, ops.rules.name, instance, core, vsapi);
    }
};

}  // namespace morvane
