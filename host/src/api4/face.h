// The stand-in host's API 4 face: the API 4 function tables over the host's
// records, reached through the bridge. Only the files of this folder include
// this header, and none of them sees the API 3 declarations.
#pragma once

// The whole table, 4.2 and the graph inspection members included, so that
// no plug-in finds a slot missing.
#define VS_USE_LATEST_API
#define VS_GRAPH_API
#include <VapourSynth4.h>

#include "../bridge.h"
#include "../failures.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

// A handler added by addLogHandler; the handle is the record.
struct VSLogHandle {
    VSLogHandler handler;
    VSLogHandlerFree free;
    void *userData;
};

namespace standin::bridge {

// What the face keeps for a node: its clip as API 4 describes it, and for a
// filter made through this face its callbacks and what it said of its
// sources.
struct NodeFace {
    VSVideoInfo vi{};

    // Set for a filter made through the API 4 face.
    bool isFilter = false;
    std::string name;
    VSFilterGetFrame getFrame = nullptr;
    VSFilterFree free = nullptr;
    void *instanceData = nullptr;
    std::vector<VSFilterDependency> declared;  // as the filter gave them

    // One per node among the dependencies, with the loosest pattern the
    // filter declared for it, and the output frame each of its frames was
    // first requested for.
    struct Source {
        const void *identity;
        std::string name;
        int numFrames;
        int pattern;
        std::map<int, int> requestedFor;
        bool lieReported = false;
    };
    std::mutex requestMutex;  // guards the sources' records and undeclared
    std::vector<Source> sources;
    std::set<const void *> undeclared;  // nodes requested without being declared, reported once each
};

// What the face keeps for a core: the API 4 description of each of the
// host's formats (getVideoFrameFormat hands out pointers that must stay
// valid), and the log handlers.
struct CoreFace {
    std::mutex formatMutex;
    std::map<const void *, VSVideoFormat> formats;
    std::mutex logMutex;
    std::vector<std::unique_ptr<VSLogHandle>> logHandlers;
};

}  // namespace standin::bridge

namespace standin::api4 {

// The API 4 table and the plug-in table its entry point gets.
const VSAPI *table();
const VSPLUGINAPI *pluginTable();

// The members each file of the face fills in.
void installMapApi(VSAPI &api);
void installFrameApi(VSAPI &api);
void installNodeApi(VSAPI &api);
void installPluginApi(VSAPI &api);

// Handles: each API 4 handle is the host's record behind the bridge's.
inline bridge::Core *bridged(VSCore *core) { return reinterpret_cast<bridge::Core *>(core); }
inline bridge::Map *bridged(VSMap *map) { return reinterpret_cast<bridge::Map *>(map); }
inline const bridge::Map *bridged(const VSMap *map) { return reinterpret_cast<const bridge::Map *>(map); }
inline bridge::NodeRef *bridged(VSNode *node) { return reinterpret_cast<bridge::NodeRef *>(node); }
inline bridge::FrameRef *bridged(VSFrame *frame) { return reinterpret_cast<bridge::FrameRef *>(frame); }
inline const bridge::FrameRef *bridged(const VSFrame *frame) { return reinterpret_cast<const bridge::FrameRef *>(frame); }
inline bridge::FrameContext *bridged(VSFrameContext *ctx) { return reinterpret_cast<bridge::FrameContext *>(ctx); }
inline bridge::Plugin *bridged(VSPlugin *plugin) { return reinterpret_cast<bridge::Plugin *>(plugin); }
inline const bridge::Plugin *bridged(const VSPlugin *plugin) { return reinterpret_cast<const bridge::Plugin *>(plugin); }
inline bridge::PluginFunction *bridged(VSPluginFunction *f) { return reinterpret_cast<bridge::PluginFunction *>(f); }

inline VSCore *exposed(bridge::Core *core) { return reinterpret_cast<VSCore *>(core); }
inline VSMap *exposed(bridge::Map *map) { return reinterpret_cast<VSMap *>(map); }
inline const VSMap *exposed(const bridge::Map *map) { return reinterpret_cast<const VSMap *>(map); }
inline VSNode *exposed(bridge::NodeRef *node) { return reinterpret_cast<VSNode *>(node); }
inline VSFrame *exposed(bridge::FrameRef *frame) { return reinterpret_cast<VSFrame *>(frame); }
inline const VSFrame *exposed(const bridge::FrameRef *frame) { return reinterpret_cast<const VSFrame *>(frame); }
inline VSFrameContext *exposed(bridge::FrameContext *ctx) { return reinterpret_cast<VSFrameContext *>(ctx); }
inline VSPlugin *exposed(bridge::Plugin *plugin) { return reinterpret_cast<VSPlugin *>(plugin); }
inline VSPluginFunction *exposed(bridge::PluginFunction *f) { return reinterpret_cast<VSPluginFunction *>(f); }

// Formats by value. A description API 4 has no family for (YCoCg) or none
// at all comes out as cfUndefined with every other member 0.
VSVideoFormat exposedFormat(const bridge::Format &format);
// False for a colour family API 4 does not have; cfUndefined gives Undefined.
bool bridgedFormat(const VSVideoFormat &format, bridge::Format *out);
VSVideoInfo exposedVideoInfo(const bridge::VideoInfo &vi);

// The slots the host has no records for (audio, functions as values, a
// core of their own, timing): each records a ledger fault naming itself
// when one of its arguments leads to a host, and aborts like a misuse when
// none does. The value it gives is 0 or null.
template <detail::MemberName Name, typename F>
struct Unsupported;

template <detail::MemberName Name, typename R, typename... Args>
struct Unsupported<Name, R(VS_CC *)(Args...) noexcept> {
    static R VS_CC call(Args... args) noexcept {
        bridge::Core *core = nullptr;
        (noteCore(core, args), ...);
        const std::string what = std::string(Name.text) + " is not supported by the stand-in host";
        if (!core)
            detail::fatal(what);
        bridge::fault(core, what);
        if constexpr (!std::is_void_v<R>)
            return R{};
    }

private:
    static void noteCore(bridge::Core *&core, VSCore *c) {
        if (c && !core)
            core = bridged(c);
    }
    static void noteCore(bridge::Core *&core, VSNode *node) {
        if (node && !core)
            core = bridge::coreOfNode(bridged(node), Name.text);
    }
    static void noteCore(bridge::Core *&core, const VSFrame *frame) {
        if (frame && !core)
            core = bridge::coreOfFrame(bridged(frame), Name.text);
    }
    static void noteCore(bridge::Core *&core, VSFrameContext *ctx) {
        if (ctx && !core)
            core = bridge::coreOfContext(bridged(ctx), Name.text);
    }
    template <typename T>
    static void noteCore(bridge::Core *&, T) {}
};

#define STANDIN_UNSUPPORTED(api, member) (api).member = &Unsupported<#member, decltype((api).member)>::call

}  // namespace standin::api4
