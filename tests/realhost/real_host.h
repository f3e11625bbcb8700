// A real VapourSynth host, loaded from its Python package folder and driven
// through API 4 without Python. Neutral types only: this header is included
// beside the stand-in host's.
#pragma once

#include "clip_data.h"

#include <memory>
#include <string>
#include <vector>

namespace realhost {

// One host library (<folder>/site-packages/vapoursynth/libvapoursynth.so.4),
// opened once per process and kept open.
class RealHost {
public:
    // Throws std::runtime_error naming the folder when the library or its
    // API 4 table cannot be had.
    static RealHost &open(const std::string &folder);

    const std::string &folder() const { return folder_; }
    // The folder's last component, e.g. "r77-guard".
    std::string name() const;

    struct Library;

private:
    RealHost(std::string folder, std::unique_ptr<Library> library);
    std::string folder_;
    std::unique_ptr<Library> library_;
    friend class RealCore;
};

// One core of a host, with autoloading off. Destroying it frees every
// reference it handed out and then the core itself, so that a guard-pattern
// host checks every frame made in it.
class RealCore {
public:
    explicit RealCore(RealHost &host, int threads = 4);
    ~RealCore();
    RealCore(const RealCore &) = delete;
    RealCore &operator=(const RealCore &) = delete;

    int coreVersion() const;

    // Frees the core (once; the destructor does it otherwise) and returns the
    // warnings and errors the host logged in its lifetime, freeing included:
    // a core freed while a filter instance lives says so.
    std::vector<std::string> close();

    // std.LoadPlugin(path), then the plug-in of namespace "trans" as the host
    // reports it (also found by its identifier).
    PluginReport loadPlugin(const std::string &path);

    // Makes clip A and clip B from the given frames with a source filter of
    // the test's own, calls trans.<call.function> on them and fetches the
    // frames of call.frames, all at once.
    FilterOutput run(const ClipData &a, const ClipData &b, const FilterCall &call);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace realhost
