/*
 * Turns pictures added one by one into a looping WebP animation. Each is scaled into the same
 * reused RGB image and handed to libwebp's animation encoder with a start time worked out from the
 * running frame count. encode closes the sequence, assembles it in memory and writes the bytes to
 * the output file's stream, so frames must be added in display order and before it.
 */
#include "preview.h"

#include "errors.h"
#include "outfile.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstdio>

namespace render {

namespace {

// The time at which frame i starts, in milliseconds.
int timestampOf(int frame, int64_t fpsNum, int64_t fpsDen) {
    // Worked out from the frame number, not by adding up durations, so rounding does not build up:
    // at 30000/1001 frame 1 starts at 33 ms and frame 3 at 100, not 99.
    return int(int64_t(frame) * 1000 * fpsDen / fpsNum);
}

}  // namespace

struct AnimatedPreview::Encoder {
    WebPAnimEncoder *animation = nullptr;
    WebPConfig config{};

    ~Encoder() {
        if (animation)
            WebPAnimEncoderDelete(animation);
    }
};

// The height is rounded to the nearest pixel and is at least 1: 854x480 at 480 across gives 230827
// / 854 = 270, where plain division gives 269. A rate without a positive numerator becomes 25/1.
AnimatedPreview::AnimatedPreview(int frameWidth, int frameHeight, int previewWidth, int64_t fpsNum, int64_t fpsDen,
                                 bool fullRange)
    : encoder_(std::make_unique<Encoder>()), width_(previewWidth),
      height_(std::max(1, int((int64_t(frameHeight) * previewWidth + frameWidth / 2) / frameWidth))),
      fpsNum_(fpsNum > 0 ? fpsNum : 25), fpsDen_(fpsNum > 0 && fpsDen > 0 ? fpsDen : 1), fullRange_(fullRange),
      scaled_(width_, height_) {
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&encoder_->config))
        throw fileError("the WebP library does not match the one the tool was built with");
    options.anim_params.loop_count = 0;  // loop for ever
    options.allow_mixed = 0;
    // Quick lossy frames: a preview is looked at, not archived.
    encoder_->config.quality = 80;
    encoder_->config.method = 2;
    encoder_->animation = WebPAnimEncoderNew(width_, height_, &options);
    if (!encoder_->animation)
        throw fileError("cannot start a WebP animation: out of memory");
}

// Defined here because unique_ptr needs the complete Encoder to delete it.
AnimatedPreview::~AnimatedPreview() = default;

void AnimatedPreview::add(const ConstPicture &frame) {
    scaleToRgb(frame, scaled_, 0, 0, width_, height_, fullRange_);
    WebPPicture picture;
    if (!WebPPictureInit(&picture))
        throw fileError("the WebP library does not match the one the tool was built with");
    picture.width = width_;
    picture.height = height_;
    picture.use_argb = 1;
    const bool imported = WebPPictureImportRGB(&picture, scaled_.rgb.data(), width_ * 3);
    const bool added = imported && WebPAnimEncoderAdd(encoder_->animation, &picture,
                                                      timestampOf(frames_, fpsNum_, fpsDen_), &encoder_->config);
    // Freed before the result is checked, so the throw below leaks nothing.
    WebPPictureFree(&picture);
    if (!added)
        throw fileError(std::string("cannot encode a WebP frame: ") + WebPAnimEncoderGetError(encoder_->animation));
    ++frames_;
}

void AnimatedPreview::encode(OutputFile &file) {
    // The closing call gives the last frame its duration.
    WebPData data;
    WebPDataInit(&data);
    // With three frames at 25 fps the closing time is 120 ms, so the last frame, which starts at
    // 80, lasts 40.
    const bool done = WebPAnimEncoderAdd(encoder_->animation, nullptr, timestampOf(frames_, fpsNum_, fpsDen_), nullptr) &&
                      WebPAnimEncoderAssemble(encoder_->animation, &data);
    if (!done) {
        WebPDataClear(&data);
        throw fileError(file.path() + ": cannot write WebP: " + WebPAnimEncoderGetError(encoder_->animation));
    }
    const bool written = std::fwrite(data.bytes, 1, data.size, file.stream()) == data.size;
    WebPDataClear(&data);
    if (!written)
        throw fileError(file.path() + ": cannot write");
}

}  // namespace render
