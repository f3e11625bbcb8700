// Frames and formats through the API 4 face. Formats go by value: a new
// frame gets the host's record for the description it is given, and a
// frame's format comes back as the API 4 description of its record.
#include "face.h"

#include <cstdio>

namespace standin::api4 {
namespace {

// The description of a format a plug-in hands in, completed by the host;
// false for one no format has.
bool hostFormat(const VSVideoFormat *format, VSCore *core, bridge::Format *out, const char *caller) {
    // A null pointer is a misuse and goes to detail::fatal, while a description no format has just
    // returns false, which each caller turns into its own kind of failure.
    if (!format)
        detail::fatal(std::string(caller) + ": null format");
    // The order matters: bridgedFormat fills *out, and the two later tests read it. cfUndefined
    // translates successfully, so it needs its own test before completeFormat is asked. After a
    // false return *out may be partly filled and must not be used.
    return bridgedFormat(*format, out) && out->colorFamily != bridge::ColorFamily::Undefined &&
           bridge::completeFormat(bridged(core), out);
}

VSFrame *newFrame(const VSVideoFormat *format, int width, int height, const VSFrame **planeSrc, const int *planes,
                  const VSFrame *propSrc, VSCore *core, const char *caller) {
    bridge::Format f;
    // A bad description becomes a ledger fault and a null frame, so the plug-in runs on and the
    // test can still read what went wrong.
    if (!hostFormat(format, core, &f, caller)) {
        bridge::fault(bridged(core), std::string(caller) + ": the format is not a valid video format");
        return nullptr;
    }
    // Each handle is the bridge's record under another type, so the array is viewed in place,
    // without a copy. A null array stays null, which is what newVideoFrame passes.
    auto sources = reinterpret_cast<const bridge::FrameRef *const *>(planeSrc);
    return exposed(bridge::newFrame(bridged(core), f, width, height, sources, planes, bridged(propSrc), caller));
}

VSFrame *VS_CC newVideoFrame(const VSVideoFormat *format, int width, int height, const VSFrame *propSrc,
                             VSCore *core) noexcept {
    return newFrame(format, width, height, nullptr, nullptr, propSrc, core, "newVideoFrame");
}

VSFrame *VS_CC newVideoFrame2(const VSVideoFormat *format, int width, int height, const VSFrame **planeSrc,
                              const int *planes, const VSFrame *propSrc, VSCore *core) noexcept {
    return newFrame(format, width, height, planeSrc, planes, propSrc, core, "newVideoFrame2");
}

// The one-line wrappers from here to getFrameHeight keep no state. bridged and exposed change a
// pointer's type and nothing else, so references taken and released here are counted on the
// bridge's own records.
void VS_CC freeFrame(const VSFrame *f) noexcept { bridge::freeFrame(bridged(f)); }
const VSFrame *VS_CC addFrameRef(const VSFrame *f) noexcept { return exposed(bridge::addFrameRef(bridged(f))); }
VSFrame *VS_CC copyFrame(const VSFrame *f, VSCore *core) noexcept {
    return exposed(bridge::copyFrame(bridged(f), bridged(core)));
}
const VSMap *VS_CC getFramePropertiesRO(const VSFrame *f) noexcept { return exposed(bridge::framePropsRO(bridged(f))); }
VSMap *VS_CC getFramePropertiesRW(VSFrame *f) noexcept { return exposed(bridge::framePropsRW(bridged(f))); }
ptrdiff_t VS_CC getStride(const VSFrame *f, int plane) noexcept { return bridge::stride(bridged(f), plane); }
const uint8_t *VS_CC getReadPtr(const VSFrame *f, int plane) noexcept { return bridge::readPtr(bridged(f), plane); }
uint8_t *VS_CC getWritePtr(VSFrame *f, int plane) noexcept { return bridge::writePtr(bridged(f), plane); }
int VS_CC getFrameWidth(const VSFrame *f, int plane) noexcept { return bridge::frameWidth(bridged(f), plane); }
int VS_CC getFrameHeight(const VSFrame *f, int plane) noexcept { return bridge::frameHeight(bridged(f), plane); }

// One description per format record and core, so the pointer stays valid
// as long as the host.
const VSVideoFormat *VS_CC getVideoFrameFormat(const VSFrame *f) noexcept {
    const char *caller = "getVideoFrameFormat";
    bridge::Format format;
    // The record's address serves as the map key below, while format receives the description that
    // a new entry is made from.
    const void *record = bridge::frameFormat(bridged(f), &format, caller);
    bridge::CoreFace *face = bridge::coreFace(bridge::coreOfFrame(bridged(f), caller), caller);
    // Inserting into the map can allocate and so throw, and an exception leaving a noexcept
    // function would end the process. The work therefore runs inside guarded, with null as the
    // fallback value.
    return detail::guarded(caller, static_cast<const VSVideoFormat *>(nullptr), [&] {
        // The lock covers both the insertion and the filling, since another thread could otherwise
        // find the entry while it is still zeroed.
        std::lock_guard lock(face->formatMutex);
        auto [it, fresh] = face->formats.try_emplace(record);
        if (fresh)
            it->second = exposedFormat(format);
        // A std::map never moves its elements, so this address outlives the lock and later
        // insertions. A container that relocates its elements would leave plug-ins with dangling
        // pointers.
        return &it->second;
    });
}

int VS_CC getFrameType(const VSFrame *f) noexcept {
    bridge::coreOfFrame(bridged(f), "getFrameType");  // checks the reference
    return mtVideo;
}

bool querySucceeds(VSVideoFormat *format, int colorFamily, int sampleType, int bitsPerSample, int subSamplingW,
                   int subSamplingH, VSCore *core, const char *caller) {
    if (!format)
        detail::fatal(std::string(caller) + ": null format");
    // The two zeros are bytesPerSample and numPlanes, which the caller doesn't give and
    // completeFormat works out.
    VSVideoFormat asked{colorFamily, sampleType, bitsPerSample, 0, subSamplingW, subSamplingH, 0};
    bridge::Format f;
    *format = VSVideoFormat{};
    // The caller's struct is already zeroed here, so a refused query leaves it as cfUndefined and
    // not with its old contents.
    if (colorFamily == cfUndefined || !hostFormat(&asked, core, &f, caller))
        return false;
    *format = exposedFormat(f);
    return true;
}

int VS_CC queryVideoFormat(VSVideoFormat *format, int colorFamily, int sampleType, int bitsPerSample, int subSamplingW,
                           int subSamplingH, VSCore *core) noexcept {
    return querySucceeds(format, colorFamily, sampleType, bitsPerSample, subSamplingW, subSamplingH, core,
                         "queryVideoFormat");
}

// A format's identifier packs its description, as the presets' do.
uint32_t formatId(const VSVideoFormat &f) {
    // Family and sample type get four bits each, the other three fields eight. Integer YUV 4:2:0
    // in 8 bits has family 3, sample type 0, 8 bits and subsampling 1 and 1, which gives
    // 0x30080101.
    return (uint32_t(f.colorFamily) << 28) | (uint32_t(f.sampleType) << 24) | (uint32_t(f.bitsPerSample) << 16) |
           (uint32_t(f.subSamplingW) << 8) | uint32_t(f.subSamplingH);
}

uint32_t VS_CC queryVideoFormatID(int colorFamily, int sampleType, int bitsPerSample, int subSamplingW,
                                  int subSamplingH, VSCore *core) noexcept {
    VSVideoFormat f;
    // formatId reads f only after success. A valid format has a nonzero family in the top bits, so
    // 0 can't be mistaken for an identifier.
    return querySucceeds(&f, colorFamily, sampleType, bitsPerSample, subSamplingW, subSamplingH, core,
                         "queryVideoFormatID")
               ? formatId(f)
               : 0;
}

int VS_CC getVideoFormatByID(VSVideoFormat *format, uint32_t id, VSCore *core) noexcept {
    // Undoes formatId: 0x30080101 comes apart as 3, 0, 8, 1, 1. The shift by 28 needs no mask
    // because id is unsigned. An id of 0 yields cfUndefined and is refused.
    return querySucceeds(format, int(id >> 28), int((id >> 24) & 0xf), int((id >> 16) & 0xff), int((id >> 8) & 0xff),
                         int(id & 0xff), core, "getVideoFormatByID");
}

// "YUV420P8", "RGBS", "Gray16"; 0 for a format that is none.
int VS_CC getVideoFormatName(const VSVideoFormat *format, char *buffer) noexcept {
    if (!format || !buffer)
        detail::fatal("getVideoFormatName: null format or buffer");
    bridge::Format f;
    // This call brings no core, so completeFormat can't be asked and the test here is of the
    // colour family. On a 0 return the buffer is left untouched.
    if (!bridgedFormat(*format, &f) || f.colorFamily == bridge::ColorFamily::Undefined)
        return 0;
    return detail::guarded("getVideoFormatName", 0, [&] {
        // The caller's buffer must have room for 32 bytes; a longer name would be cut to 31
        // characters and the terminator.
        std::snprintf(buffer, 32, "%s", bridge::formatName(f).c_str());
        return 1;
    });
}

}  // namespace

// The functions above have internal linkage, so other files reach them through this table. Plain
// assignment without casts lets the compiler check each signature against its slot.
void installFrameApi(VSAPI &api) {
    api.newVideoFrame = newVideoFrame;
    api.newVideoFrame2 = newVideoFrame2;
    api.freeFrame = freeFrame;
    api.addFrameRef = addFrameRef;
    api.copyFrame = copyFrame;
    api.getFramePropertiesRO = getFramePropertiesRO;
    api.getFramePropertiesRW = getFramePropertiesRW;
    api.getStride = getStride;
    api.getReadPtr = getReadPtr;
    api.getWritePtr = getWritePtr;
    api.getVideoFrameFormat = getVideoFrameFormat;
    api.getFrameType = getFrameType;
    api.getFrameWidth = getFrameWidth;
    api.getFrameHeight = getFrameHeight;
    api.getVideoFormatName = getVideoFormatName;
    api.queryVideoFormat = queryVideoFormat;
    api.queryVideoFormatID = queryVideoFormatID;
    api.getVideoFormatByID = getVideoFormatByID;
}

}  // namespace standin::api4
