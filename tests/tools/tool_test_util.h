// Helpers for the render tool's tests: a scratch folder that removes itself,
// frames of the built-in clips, and PNG reading.
#pragma once

#include "colour.h"
#include "pixfmt.h"
#include "testclip.h"

#include <png.h>
#include <webp/demux.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace render::test {

// The folder lives exactly as long as the object, so declare it before anything that still reads
// or writes files inside it.
class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp overwrites the trailing X characters in place, which is why the pattern is a
        // mutable string and not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "morvane-render-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        // The error_code overload does not throw on a failed removal; an exception leaving a
        // destructor would end the test program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    void write(const std::string &name, const std::string &bytes) const {
        // The temporary stream is closed at the end of this statement, so the bytes can be read
        // back as soon as write returns.
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    // Names of every entry, hidden ones included.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(path_))
            names.insert(entry.path().filename().string());
        return names;
    }

private:
    std::string path_;
};

inline PictureBuffer testFrame(const PixelFormat &format, int width, int height, TestClip clip, int n) {
    PictureBuffer buffer(format, width, height);
    drawTestFrame(clip, n, buffer.view());
    return buffer;
}

// Reads a PNG as 8-bit RGB; an empty image when the file is not a readable PNG.
inline RgbImage readPng(const std::string &path) {
    png_image png;
    // libpng's simplified API needs the struct zeroed and its version set before the first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return {};
    // Choosing the format here makes libpng convert whatever the file stores to three bytes per
    // pixel, the layout of RgbImage.
    png.format = PNG_FORMAT_RGB;
    RgbImage image(int(png.width), int(png.height));
    // A row stride of 0 means tightly packed rows.
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        return {};
    }
    return image;
}

// An unknown name is a mistake in the test itself, so it stops the whole program.
inline PixelFormat formatNamed(const std::string &name) {
    const std::optional<PixelFormat> format = parsePixelFormat(name);
    if (!format)
        std::abort();
    return *format;
}

// What an animated WebP says of itself; frames is 0 when the file is not a
// readable WebP.
struct WebPSummary {
    int width = 0;
    int height = 0;
    int frames = 0;
    // Starts at -1 because 0 is a real value in WebP: loop forever.
    int loopCount = -1;
    bool animated = false;
    bool everyFrameDecodes = false;
};

inline WebPSummary readWebP(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    WebPSummary summary;
    // WebPData only points into bytes, so bytes has to outlive the decoder.
    WebPData data{reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    if (bytes.empty() || !WebPAnimDecoderOptionsInit(&options))
        return summary;
    WebPAnimDecoder *decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder)
        return summary;
    WebPAnimInfo info;
    if (WebPAnimDecoderGetInfo(decoder, &info)) {
        summary.width = int(info.canvas_width);
        summary.height = int(info.canvas_height);
        summary.loopCount = int(info.loop_count);
        summary.animated = info.frame_count > 1;
        int decoded = 0;
        uint8_t *pixels = nullptr;
        int timestamp = 0;
        // GetNext returns false on a damaged frame, which leaves decoded below the frame count.
        // The pixels belong to the decoder and are not freed here.
        while (WebPAnimDecoderHasMoreFrames(decoder) && WebPAnimDecoderGetNext(decoder, &pixels, &timestamp))
            ++decoded;
        summary.frames = int(info.frame_count);
        summary.everyFrameDecodes = decoded == summary.frames;
    }
    WebPAnimDecoderDelete(decoder);
    return summary;
}

}  // namespace render::test
