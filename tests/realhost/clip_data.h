// Clips, frames, calls and registrations in plain C++ types. The stand-in
// host speaks API 3 and the real hosts are driven through API 4; both sets of
// declarations use the same global names, so each side lives in files of its
// own and they meet only through these records.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace realhost {

enum class Family { Gray, RGB, YUV };
enum class Kind { Integer, Float };

struct FormatSpec {
    std::string name;  // for messages
    Family family = Family::Gray;
    Kind kind = Kind::Integer;
    int bits = 8;
    int ssW = 0;
    int ssH = 0;
};

// One plane's samples, its rows back to back without padding.
struct PlaneData {
    int width = 0;
    int height = 0;
    int bytesPerSample = 0;
    std::vector<uint8_t> bytes;
};

// A frame's planes and properties. Properties of other types (nodes, frames,
// functions) are listed by key only.
struct FrameData {
    FormatSpec format;
    std::vector<PlaneData> planes;
    std::map<std::string, std::vector<int64_t>> ints;
    std::map<std::string, std::vector<double>> floats;
    std::map<std::string, std::vector<std::string>> data;
    std::vector<std::string> otherProps;
};

// A source clip as the stand-in host draws it (deterministic content, frame
// properties "SourceClip" and "SourceFrame").
struct SourceSpec {
    FormatSpec format;
    int width = 64;
    int height = 48;
    int numFrames = 12;
    std::string name = "A";
    uint32_t seed = 1;
};

// A clip handed from one host to the other: its description and every frame.
struct ClipData {
    FormatSpec format;
    int width = 0;
    int height = 0;
    int64_t fpsNum = 25;
    int64_t fpsDen = 1;
    std::vector<FrameData> frames;
};

struct IntOption {
    std::string name;
    int64_t value;
};

// trans.<function>(clip, clipb, overlap, options...), and the output frames
// to fetch.
struct FilterCall {
    std::string function;
    double overlap = 0.4;
    std::vector<IntOption> options;
    std::vector<int> frames;
};

struct FilterOutput {
    std::string error;  // the call's or the first failing frame's; "" on success
    int numFrames = 0;
    std::vector<FrameData> frames;  // frames[i] is output frame call.frames[i]
};

struct FunctionEntry {
    std::string name;
    std::string args;
    std::string returnType;  // "" where the host's API has none (API 3)
};

// What a host reports of a loaded plug-in, or why it did not load.
struct PluginReport {
    bool loaded = false;
    std::string error;
    std::string identifier;
    std::string ns;
    std::string displayName;
    int version = 0;
    std::vector<FunctionEntry> functions;  // in registration order
};

}  // namespace realhost
