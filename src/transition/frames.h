// Frames as the renderers see them: planes (pointer, stride, size) and a
// small interface for making the output frame. A renderer never calls a host
// API; the host adapter behind the FrameMaker does.
//
//   Rendered render(const RenderCall &call, const Options &o) {
//       if (nothingToDraw)
//           return call.frameA;                        // a source, unchanged
//       NewFrame out = newOutputFrame(call, call.frameA);  // properties of clip A's frame
//       ... write every sample of every plane of out ...
//       return out;
//   }
//
// A NewFrame owns its host frame until it is returned: a renderer that gives
// up, returns a source or throws leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace morvane {

inline constexpr int kMaxPlanes = 3;

// Read access to the planes of one frame. Each frame has strides of its own,
// even among frames of one format and size.
class FramePlanes {
public:
    const uint8_t *readPtr(int plane) const { return read_[plane]; }
    ptrdiff_t stride(int plane) const { return stride_[plane]; }  // in bytes
    int width(int plane) const { return width_[plane]; }          // in samples
    int height(int plane) const { return height_[plane]; }

    // Filled by the host adapter.
    void setPlane(int plane, const uint8_t *read, ptrdiff_t stride, int width, int height) {
        read_[plane] = read;
        stride_[plane] = stride;
        width_[plane] = width;
        height_[plane] = height;
    }

private:
    const uint8_t *read_[kMaxPlanes] = {};
    ptrdiff_t stride_[kMaxPlanes] = {};
    int width_[kMaxPlanes] = {};
    int height_[kMaxPlanes] = {};
};

// Which clip a source frame belongs to.
enum class ClipSide { A, B };

// One of the two frames a transition frame is made from. `handle` is the host
// adapter's own reference; the routing releases it unless it is returned.
class SourceFrame : public FramePlanes {
public:
    SourceFrame(ClipSide side, const void *handle) : side_(side), handle_(handle) {}
    ClipSide side() const { return side_; }
    const void *handle() const { return handle_; }

private:
    ClipSide side_;
    const void *handle_;
};

class NewFrame;

// What a host adapter does for a renderer. Each function throws
// std::bad_alloc when the host gives no frame.
class FrameMaker {
public:
    // A new frame of the clip's format and size with the properties of
    // propSource; its samples are undefined until written.
    virtual NewFrame newFrame(const SourceFrame &propSource) = 0;
    // A new frame with the samples and properties of source (the host shares
    // the planes until one is written); its handle only.
    virtual void *copyFrame(const SourceFrame &source) = 0;
    virtual void freeFrame(void *handle) noexcept = 0;

protected:
    ~FrameMaker() = default;
};

// A frame under construction, with write access to its planes. Move-only;
// frees its host frame unless released.
class NewFrame : public FramePlanes {
public:
    NewFrame(FrameMaker &maker, void *handle) : maker_(&maker), handle_(handle) {}
    NewFrame(NewFrame &&other) noexcept
        : FramePlanes(other), maker_(other.maker_), handle_(std::exchange(other.handle_, nullptr)) {
        for (int p = 0; p < kMaxPlanes; p++)
            write_[p] = other.write_[p];
    }
    NewFrame &operator=(NewFrame &&other) noexcept {
        if (this != &other) {
            reset();
            FramePlanes::operator=(other);
            maker_ = other.maker_;
            handle_ = std::exchange(other.handle_, nullptr);
            for (int p = 0; p < kMaxPlanes; p++)
                write_[p] = other.write_[p];
        }
        return *this;
    }
    NewFrame(const NewFrame &) = delete;
    NewFrame &operator=(const NewFrame &) = delete;
    ~NewFrame() { reset(); }

    uint8_t *writePtr(int plane) const { return write_[plane]; }
    // Filled by the host adapter: the write pointer doubles as read pointer.
    void setWritablePlane(int plane, uint8_t *write, ptrdiff_t stride, int width, int height) {
        write_[plane] = write;
        setPlane(plane, write, stride, width, height);
    }

    void *release() { return std::exchange(handle_, nullptr); }
    FrameMaker &maker() const { return *maker_; }

private:
    void reset() noexcept {
        if (handle_)
            maker_->freeFrame(std::exchange(handle_, nullptr));
    }

    FrameMaker *maker_;
    void *handle_;
    uint8_t *write_[kMaxPlanes] = {};
};

// What a renderer gives back: one of the two sources unchanged, or a frame
// of its own (made or copied). Owns a frame of its own until the routing
// takes it.
class Rendered {
public:
    Rendered(const SourceFrame *source) : source_(source) {}  // NOLINT: a source is returned as it is
    Rendered(NewFrame &&frame) : maker_(&frame.maker()), own_(frame.release()) {}  // NOLINT
    Rendered(FrameMaker &maker, void *copied) : maker_(&maker), own_(copied) {}
    Rendered(Rendered &&other) noexcept
        : source_(other.source_), maker_(other.maker_), own_(std::exchange(other.own_, nullptr)) {}
    Rendered &operator=(Rendered &&) = delete;
    Rendered(const Rendered &) = delete;
    ~Rendered() {
        if (own_)
            maker_->freeFrame(own_);
    }

    // The source returned unchanged, or null for a frame of the renderer's own.
    const SourceFrame *source() const { return source_; }
    // Hands the renderer's own frame over to the caller.
    void *takeOwn() { return std::exchange(own_, nullptr); }

private:
    const SourceFrame *source_ = nullptr;
    FrameMaker *maker_ = nullptr;
    void *own_ = nullptr;
};

// Copies `rows` rows of rowBytes bytes between two strided pictures; one
// single copy when both are contiguous.
inline void copyRows(uint8_t *to, ptrdiff_t toStride, const uint8_t *from, ptrdiff_t fromStride, size_t rowBytes,
                     size_t rows) {
    if (rows == 0 || rowBytes == 0)
        return;
    if (toStride == fromStride && size_t(toStride) == rowBytes) {
        std::memcpy(to, from, rowBytes * rows);
        return;
    }
    for (size_t y = 0; y < rows; y++)
        std::memcpy(to + ptrdiff_t(y) * toStride, from + ptrdiff_t(y) * fromStride, rowBytes);
}

}  // namespace morvane
