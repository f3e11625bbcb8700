// YUV4MPEG2 streams: the header line, a reader that indexes every frame so
// frames can be read in any order from several threads, and a writer.
#pragma once

#include "pixfmt.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace render {

struct Y4MInfo {
    int width = 0;
    int height = 0;
    int64_t fpsNum = 0;
    int64_t fpsDen = 0;
    PixelFormat format;
    std::string colour = "420jpeg";  // the C tag, kept as read so the chroma siting survives
    char interlace = 'p';            // p, t, b, m or ?
    std::string aspect;              // "N:D" as read; empty when the header had none
    std::vector<std::string> extensions;  // X tags without the X, e.g. "COLORRANGE=FULL"

    // XCOLORRANGE=FULL: integer luma and chroma use the whole code range.
    bool fullRange() const;

    int64_t frameBytes() const;
};

// The pixel format a C tag stands for ("420mpeg2", "422p10", "mono"), or none.
std::optional<PixelFormat> y4mColourFormat(const std::string &tag);
// The C tag written for a format, or none when Y4M cannot carry it.
std::optional<std::string> y4mColourTag(const PixelFormat &format);

// Parses the header line without its newline. Throws a ToolError that names
// `file`.
Y4MInfo parseY4MHeader(const std::string &line, const std::string &file);
// The header line, newline included.
std::string y4mHeaderLine(const Y4MInfo &info);

class Y4MReader {
public:
    // Opens and indexes a file; "-" reads standard input, which is kept in an
    // unnamed temporary file so its frames can be read again in any order.
    static std::unique_ptr<Y4MReader> open(const std::string &path);
    // Reads a whole stream (a pipe, standard input) under the given name.
    static std::unique_ptr<Y4MReader> fromStream(FILE *stream, const std::string &name);
    ~Y4MReader();
    Y4MReader(const Y4MReader &) = delete;
    Y4MReader &operator=(const Y4MReader &) = delete;

    const std::string &name() const { return name_; }
    const Y4MInfo &info() const { return info_; }
    int frameCount() const { return int(frameOffsets_.size()); }
    // Safe to call from several threads at once.
    void readFrame(int n, const Picture &dst) const;

private:
    Y4MReader() = default;
    void scan(FILE *stream, bool seekable, FILE *spool);

    std::string name_;
    Y4MInfo info_;
    FILE *file_ = nullptr;  // the file itself or the spool of a stream
    std::vector<int64_t> frameOffsets_;  // where each frame's samples start
};

class Y4MWriter {
public:
    // Writes the header at once; `name` is used in error messages.
    Y4MWriter(FILE *out, const Y4MInfo &info, std::string name);
    void writeFrame(const ConstPicture &frame);
    int framesWritten() const { return frames_; }

private:
    void put(const void *data, size_t bytes);

    FILE *out_;
    Y4MInfo info_;
    std::string name_;
    int frames_ = 0;
};

}  // namespace render
