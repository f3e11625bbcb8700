// Animated previews: the frames of a clip scaled down and encoded as a looping
// animated WebP with libwebp's animation encoder.
#pragma once

#include "colour.h"
#include "pixfmt.h"

#include <cstdint>
#include <memory>
#include <string>

namespace render {

class OutputFile;

class AnimatedPreview {
public:
    // Frames of frameWidth x frameHeight shown at fpsNum / fpsDen frames per
    // second, scaled to previewWidth pixels across (the height keeps the
    // shape). fullRange: see scaleToRgb.
    AnimatedPreview(int frameWidth, int frameHeight, int previewWidth, int64_t fpsNum, int64_t fpsDen,
                    bool fullRange = false);
    ~AnimatedPreview();
    AnimatedPreview(const AnimatedPreview &) = delete;
    AnimatedPreview &operator=(const AnimatedPreview &) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Appends one frame; throws on an encoder failure.
    void add(const ConstPicture &frame);
    // Ends the animation and writes it into `file`; the caller commits it.
    void encode(OutputFile &file);

private:
    struct Encoder;
    std::unique_ptr<Encoder> encoder_;
    int width_;
    int height_;
    int64_t fpsNum_;
    int64_t fpsDen_;
    bool fullRange_;
    int frames_ = 0;
    RgbImage scaled_;
};

// Frames of clip A shown before the transition and of clip B after it.
inline constexpr int kPreviewLeadFrames = 8;

}  // namespace render
