// The stand-in host's side: the same build of the plug-in loaded through its
// API 3 entry point, the source clips drawn, and the frames a call gives.
// Neutral types only: this header is included beside the real host's.
#pragma once

#include "clip_data.h"

#include <memory>
#include <string>

namespace realhost {

class StandinSide {
public:
    // Loads the library through VapourSynthPluginInit; throws
    // std::runtime_error when it does not load.
    explicit StandinSide(const std::string &pluginPath, int threads = 4);
    ~StandinSide();
    StandinSide(const StandinSide &) = delete;
    StandinSide &operator=(const StandinSide &) = delete;

    // The plug-in as registered: identity, names and argument strings.
    PluginReport registration() const;

    // Every frame of the source clip `clipSpec` describes.
    ClipData sourceFrames(const SourceSpec &clipSpec);

    // trans.<call.function> on two source clips; the frames of call.frames
    // fetched from several threads at once.
    FilterOutput run(const SourceSpec &a, const SourceSpec &b, const FilterCall &call);

    // The host's ledger: "" when every reference was released and no filter
    // wrote outside a plane.
    std::string ledgerProblems() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace realhost
