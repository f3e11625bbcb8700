// The stand-in host's side: API 3 only.
#include "standin_side.h"

#include <standin/host.h>

#include <cstring>
#include <stdexcept>

namespace realhost {

namespace {

int colorFamilyOf(Family family) {
    switch (family) {
    case Family::Gray:
        return cmGray;
    case Family::RGB:
        return cmRGB;
    case Family::YUV:
        return cmYUV;
    }
    // Each enumerator returns inside the switch, so this is reached only by a Family value outside
    // the three.
    return cmGray;
}

// Copies a frame into memory of its own, so sourceFrames and run can free the frame as soon as
// this returns. The reference stays the caller's to release.
FrameData frameDataOf(const VSFrameRef *frame, const VSAPI *api) {
    FrameData data;
    const VSFormat *format = api->getFrameFormat(frame);
    // Any color family other than RGB and YUV is recorded as Gray, and any sample type other than
    // float as Integer.
    data.format = {format->name,
                   format->colorFamily == cmRGB   ? Family::RGB
                   : format->colorFamily == cmYUV ? Family::YUV
                                                  : Family::Gray,
                   format->sampleType == stFloat ? Kind::Float : Kind::Integer,
                   format->bitsPerSample,
                   format->subSamplingW,
                   format->subSamplingH};
    for (int p = 0; p < format->numPlanes; p++) {
        PlaneData plane;
        plane.width = api->getFrameWidth(frame, p);
        plane.height = api->getFrameHeight(frame, p);
        plane.bytesPerSample = format->bytesPerSample;
        // Rows are packed without the padding that the stride may include, so a comparison sees
        // samples only. A YUV422P10 clip of 70 x 46 has chroma planes 35 wide at 2 bytes a sample:
        // 70 bytes a row, 3220 a plane.
        const size_t rowBytes = size_t(plane.width) * size_t(plane.bytesPerSample);
        plane.bytes.resize(rowBytes * size_t(plane.height));
        const uint8_t *row = api->getReadPtr(frame, p);
        const int stride = api->getStride(frame, p);
        // The source advances by the stride and the destination by rowBytes; the two can differ.
        for (int y = 0; y < plane.height; y++, row += stride)
            std::memcpy(plane.bytes.data() + size_t(y) * rowBytes, row, rowBytes);
        data.planes.push_back(std::move(plane));
    }
    const VSMap *props = api->getFramePropsRO(frame);
    for (int i = 0; i < api->propNumKeys(props); i++) {
        const char *key = api->propGetKey(props, i);
        const int count = api->propNumElements(props, key);
        int error = 0;
        switch (api->propGetType(props, key)) {
        case ptInt:
            // Elements keep their order within the key, and a key with no elements leaves no entry
            // in the map.
            for (int j = 0; j < count; j++)
                data.ints[key].push_back(api->propGetInt(props, key, j, &error));
            break;
        case ptFloat:
            for (int j = 0; j < count; j++)
                data.floats[key].push_back(api->propGetFloat(props, key, j, &error));
            break;
        case ptData:
            for (int j = 0; j < count; j++) {
                // The length comes from the host, not from a terminator, so data with zero bytes
                // inside is kept whole.
                const char *bytes = api->propGetData(props, key, j, &error);
                data.data[key].emplace_back(bytes, size_t(api->propGetDataSize(props, key, j, &error)));
            }
            break;
        default:
            // Only the key is kept, so comparing two frames shows whether such a property is
            // present, not whether its value matches.
            data.otherProps.push_back(key);
            break;
        }
    }
    return data;
}

// One reference, released once.
struct NodeOwner {
    VSNodeRef *node;
    explicit NodeOwner(VSNodeRef *n) : node(n) {}
    ~NodeOwner() {
        // The node may be null: run wraps the result of propGetNode before checking it.
        if (node)
            standin::hostApi()->freeNode(node);
    }
    // A copy would release the same reference a second time.
    NodeOwner(const NodeOwner &) = delete;
    NodeOwner &operator=(const NodeOwner &) = delete;
};

// Frees a map on every way out of run, including the early returns on errors.
struct MapOwner {
    VSMap *map;
    explicit MapOwner(VSMap *m) : map(m) {}
    ~MapOwner() {
        if (map)
            standin::hostApi()->freeMap(map);
    }
    MapOwner(const MapOwner &) = delete;
    MapOwner &operator=(const MapOwner &) = delete;
};

}  // namespace

struct StandinSide::Impl {
    explicit Impl(int threads) : host(threads) {}
    standin::Host host;
    // Not owned here. The StandinSide constructor sets it from the reference loadPlugin returns,
    // so the methods use it without a null check.
    const standin::PluginInfo *plugin = nullptr;

    const VSFormat *formatOf(const FormatSpec &wanted) {
        const VSFormat *format =
            host.format(colorFamilyOf(wanted.family), wanted.kind == Kind::Float ? stFloat : stInteger, wanted.bits,
                        wanted.ssW, wanted.ssH);
        // Throwing here names the format in the message instead of passing a null format on to
        // sourceClip.
        if (!format)
            throw std::runtime_error("the stand-in host has no format " + wanted.name);
        return format;
    }

    // Gives the caller a node reference to release, hence the NodeOwner at each call. sourceFrames
    // and run each make their own clips, so comparing hosts relies on equal specs drawing equal
    // frames.
    VSNodeRef *source(const SourceSpec &clipSpec) {
        standin::ClipSpec clip;
        clip.format = formatOf(clipSpec.format);
        clip.width = clipSpec.width;
        clip.height = clipSpec.height;
        clip.numFrames = clipSpec.numFrames;
        clip.name = clipSpec.name;
        clip.seed = clipSpec.seed;
        return host.sourceClip(clip);
    }
};

StandinSide::StandinSide(const std::string &pluginPath, int threads) : impl_(std::make_unique<Impl>(threads)) {
    impl_->plugin = &impl_->host.loadPlugin(pluginPath);
}

// Defaulted here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
StandinSide::~StandinSide() = default;

// Loaded is simply true, since a failed load throws in the constructor. Return types stay empty,
// and functions keep the order of the plug-in record, so a caller comparing with a sorted listing
// must sort them.
PluginReport StandinSide::registration() const {
    const standin::PluginInfo &plugin = *impl_->plugin;
    PluginReport report;
    report.loaded = true;
    report.identifier = plugin.identifier;
    report.ns = plugin.ns;
    report.displayName = plugin.displayName;
    for (const standin::FunctionInfo &f : plugin.functions)
        report.functions.push_back({f.name, f.args, ""});
    return report;
}

ClipData StandinSide::sourceFrames(const SourceSpec &clipSpec) {
    const VSAPI *api = impl_->host.api();
    NodeOwner node(impl_->source(clipSpec));
    const VSVideoInfo *vi = api->getVideoInfo(node.node);
    ClipData clip;
    clip.format = clipSpec.format;
    clip.width = vi->width;
    clip.height = vi->height;
    // The frame rate is read back from the clip because source() sets none. With it the same clip
    // can be rebuilt in another host.
    clip.fpsNum = vi->fpsNum;
    clip.fpsDen = vi->fpsDen;
    for (int n = 0; n < vi->numFrames; n++) {
        std::string error;
        const VSFrameRef *frame = impl_->host.getFrame(node.node, n, &error);
        if (!frame)
            throw std::runtime_error("source " + clipSpec.name + " frame " + std::to_string(n) + ": " + error);
        clip.frames.push_back(frameDataOf(frame, api));
        api->freeFrame(frame);
    }
    return clip;
}

// Filter and frame errors come back in output.error, with the frames left empty; a format the host
// lacks still throws from source().
FilterOutput StandinSide::run(const SourceSpec &a, const SourceSpec &b, const FilterCall &call) {
    const VSAPI *api = impl_->host.api();
    FilterOutput output;
    MapOwner args(api->createMap());
    {
        // The argument map holds its own references to the clips, so these two can be released
        // before the filter is invoked.
        NodeOwner nodeA(impl_->source(a));
        NodeOwner nodeB(impl_->source(b));
        api->propSetNode(args.map, "clip", nodeA.node, paReplace);
        api->propSetNode(args.map, "clipb", nodeB.node, paReplace);
    }
    api->propSetFloat(args.map, "overlap", call.overlap, paReplace);
    for (const IntOption &option : call.options)
        api->propSetInt(args.map, option.name.c_str(), option.value, paReplace);
    MapOwner result(impl_->host.invoke(impl_->plugin->ns, call.function, args.map));
    if (const char *error = api->getError(result.map)) {
        // The text is copied into the output before the result map that holds it is freed.
        output.error = error;
        return output;
    }
    int error = 0;
    NodeOwner clip(api->propGetNode(result.map, "clip", 0, &error));
    if (!clip.node) {
        output.error = call.function + " returned no clip";
        return output;
    }
    output.numFrames = api->getVideoInfo(clip.node)->numFrames;
    std::vector<const VSFrameRef *> frames;
    try {
        // For two 12-frame clips overlapping by 10, the frame test asks for 2 * 12 - 10 = 14
        // frames, 0 to 13.
        frames = impl_->host.getFramesParallel(clip.node, call.frames, impl_->host.threads());
    } catch (const std::runtime_error &e) {
        output.error = e.what();
        return output;
    }
    for (const VSFrameRef *frame : frames) {
        // The copy must come before freeFrame, which may end the life of the planes and properties
        // it reads.
        output.frames.push_back(frameDataOf(frame, api));
        api->freeFrame(frame);
    }
    return output;
}

// Ask between calls, not during one: references that run or sourceFrames still holds would count
// as unreleased.
std::string StandinSide::ledgerProblems() const {
    const standin::LedgerReport ledger = impl_->host.ledger();
    return ledger.clean() ? "" : ledger.describe();
}

}  // namespace realhost
