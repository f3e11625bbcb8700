// Formats: one description per format and host, so formats compare by
// identity. Presets are registered when the host starts, so registerFormat
// with a preset's description gives the preset itself.
#include "internal.h"

#include <cstdio>
#include <cstring>

namespace standin::detail {
namespace {

// Keeps the host's table of video formats and converts between VSFormat records and the bridge's
// neutral descriptions. Lookups from both API faces end in registerFormatIn, which validates a
// description, searches the map under formatMutex and has addFormat build a record when none
// matches. The preset table must be registered before any lookup, because presetIn finds a preset
// by its description and relies on the record already being there. Records are handed out as
// pointers into host->formats, so they must keep their addresses while the host lives.
struct PresetRow {
    int id;
    int colorFamily;
    int sampleType;
    int bits;
    int ssW;
    int ssH;
};

// Every preset of the API that has a planar description.
constexpr PresetRow kPresets[] = {
    {pfGray8, cmGray, stInteger, 8, 0, 0},      {pfGray16, cmGray, stInteger, 16, 0, 0},
    {pfGrayH, cmGray, stFloat, 16, 0, 0},       {pfGrayS, cmGray, stFloat, 32, 0, 0},
    {pfYUV420P8, cmYUV, stInteger, 8, 1, 1},    {pfYUV422P8, cmYUV, stInteger, 8, 1, 0},
    {pfYUV444P8, cmYUV, stInteger, 8, 0, 0},    {pfYUV410P8, cmYUV, stInteger, 8, 2, 2},
    {pfYUV411P8, cmYUV, stInteger, 8, 2, 0},    {pfYUV440P8, cmYUV, stInteger, 8, 0, 1},
    {pfYUV420P9, cmYUV, stInteger, 9, 1, 1},    {pfYUV422P9, cmYUV, stInteger, 9, 1, 0},
    {pfYUV444P9, cmYUV, stInteger, 9, 0, 0},    {pfYUV420P10, cmYUV, stInteger, 10, 1, 1},
    {pfYUV422P10, cmYUV, stInteger, 10, 1, 0},  {pfYUV444P10, cmYUV, stInteger, 10, 0, 0},
    {pfYUV420P16, cmYUV, stInteger, 16, 1, 1},  {pfYUV422P16, cmYUV, stInteger, 16, 1, 0},
    {pfYUV444P16, cmYUV, stInteger, 16, 0, 0},  {pfYUV444PH, cmYUV, stFloat, 16, 0, 0},
    {pfYUV444PS, cmYUV, stFloat, 32, 0, 0},     {pfYUV420P12, cmYUV, stInteger, 12, 1, 1},
    {pfYUV422P12, cmYUV, stInteger, 12, 1, 0},  {pfYUV444P12, cmYUV, stInteger, 12, 0, 0},
    {pfYUV420P14, cmYUV, stInteger, 14, 1, 1},  {pfYUV422P14, cmYUV, stInteger, 14, 1, 0},
    {pfYUV444P14, cmYUV, stInteger, 14, 0, 0},  {pfRGB24, cmRGB, stInteger, 8, 0, 0},
    {pfRGB27, cmRGB, stInteger, 9, 0, 0},       {pfRGB30, cmRGB, stInteger, 10, 0, 0},
    {pfRGB48, cmRGB, stInteger, 16, 0, 0},      {pfRGBH, cmRGB, stFloat, 16, 0, 0},
    {pfRGBS, cmRGB, stFloat, 32, 0, 0},
};

// Gatekeeper for new records: addFormat checks nothing itself, so whatever passes here can become
// a format. An unknown family or sample type is refused, including the 0 that familyCode gives for
// Undefined.
bool validDescription(int colorFamily, int sampleType, int bits, int ssW, int ssH) {
    if (colorFamily != cmGray && colorFamily != cmRGB && colorFamily != cmYUV && colorFamily != cmYCoCg)
        return false;
    if (sampleType == stInteger) {
        if (bits < 8 || bits > 32)
            return false;
    } else if (sampleType == stFloat) {
        // Float samples are half or single precision only; 24 or 64 bits fail here.
        if (bits != 16 && bits != 32)
            return false;
    } else {
        return false;
    }
    // Subsampling values are shifts, not divisors: 2 means a quarter of the width or height, and 4
    // a sixteenth.
    if (ssW < 0 || ssW > 4 || ssH < 0 || ssH > 4)
        return false;
    // Gray has no chroma planes and RGB planes are all full size, so a nonzero shift has no
    // meaning for either.
    if ((colorFamily == cmGray || colorFamily == cmRGB) && (ssW || ssH))
        return false;
    return true;
}

std::string subsamplingName(int ssW, int ssH) {
    if (ssW == 1 && ssH == 1) return "420";
    if (ssW == 1 && ssH == 0) return "422";
    if (ssW == 0 && ssH == 0) return "444";
    if (ssW == 2 && ssH == 2) return "410";
    if (ssW == 2 && ssH == 0) return "411";
    if (ssW == 0 && ssH == 1) return "440";
    // Shifts without a customary name are spelled out, so that different layouts never share a
    // name: 3 and 1 give "ssw3ssh1".
    return "ssw" + std::to_string(ssW) + "ssh" + std::to_string(ssH);
}

// "Gray16", "GrayS", "RGB24", "RGBH", "YUV420P10", "YUV444PS", "YCoCg444P8".
std::string formatName(int colorFamily, int sampleType, int bits, int ssW, int ssH) {
    // Used only for float samples, where validDescription leaves 16 and 32 bits as the choices.
    const std::string floatSuffix = bits == 16 ? "H" : "S";
    switch (colorFamily) {
    case cmGray:
        return "Gray" + (sampleType == stFloat ? floatSuffix : std::to_string(bits));
    case cmRGB:
        // RGB names count the bits of a whole pixel, so 10 bits per sample gives "RGB30".
        return "RGB" + (sampleType == stFloat ? floatSuffix : std::to_string(bits * 3));
    default: {
        const char *family = colorFamily == cmYUV ? "YUV" : "YCoCg";
        return family + subsamplingName(ssW, ssH) + "P" + (sampleType == stFloat ? floatSuffix : std::to_string(bits));
    }
    }
}

// Appends without looking for an existing record and without locking: the caller must hold
// formatMutex and have validated the description.
const VSFormat *addFormat(HostState *host, int id, int colorFamily, int sampleType, int bits, int ssW, int ssH) {
    VSFormat f{};
    std::snprintf(f.name, sizeof f.name, "%s", formatName(colorFamily, sampleType, bits, ssW, ssH).c_str());
    f.id = id;
    f.colorFamily = colorFamily;
    f.sampleType = sampleType;
    f.bitsPerSample = bits;
    // Samples take 1, 2 or 4 bytes, never 3: 10 bits are stored in 2 bytes, 24 bits in 4.
    f.bytesPerSample = bits <= 8 ? 1 : bits <= 16 ? 2 : 4;
    f.subSamplingW = ssW;
    f.subSamplingH = ssH;
    f.numPlanes = colorFamily == cmGray ? 1 : 3;
    host->formats.push_back(f);
    // The map keeps this address and callers compare formats by it, so the container must not move
    // its elements when it grows.
    const VSFormat *stored = &host->formats.back();
    host->formatByDescription[{colorFamily, sampleType, bits, ssW, ssH}] = stored;
    return stored;
}

// Both give null when a new description cannot be stored.
const VSFormat *VS_CC getFormatPreset(int id, VSCore *core) noexcept {
    HostState *host = hostOf(core, "getFormatPreset");
    // The null is cast because guarded takes its return type from this argument; a bare nullptr
    // would deduce the wrong type.
    return guarded("getFormatPreset", static_cast<const VSFormat *>(nullptr), [&] { return presetIn(host, id); });
}

const VSFormat *VS_CC registerFormat(int colorFamily, int sampleType, int bits, int ssW, int ssH, VSCore *core) noexcept {
    HostState *host = hostOf(core, "registerFormat");
    return guarded("registerFormat", static_cast<const VSFormat *>(nullptr),
                   [&] { return registerFormatIn(host, colorFamily, sampleType, bits, ssW, ssH); });
}

}  // namespace

// Holds the lock across the loop because addFormat does not take it. Run it once per host: a
// second run would append duplicate records and point the map at them, breaking comparison by
// address.
void registerPresets(HostState *host) {
    std::lock_guard lock(host->formatMutex);
    for (const PresetRow &p : kPresets)
        addFormat(host, p.id, p.colorFamily, p.sampleType, p.bits, p.ssW, p.ssH);
}

// Goes through the description rather than the stored id. If the presets were not registered yet,
// registerFormatIn would create the record under a generated id instead of the preset's. An
// unknown id gives null.
const VSFormat *presetIn(HostState *host, int id) {
    for (const PresetRow &p : kPresets)
        if (p.id == id)
            return registerFormatIn(host, p.colorFamily, p.sampleType, p.bits, p.ssW, p.ssH);
    return nullptr;
}

// Gives null for an invalid description. Search and insertion share one lock, so two threads
// asking for the same new format get the same record.
const VSFormat *registerFormatIn(HostState *host, int colorFamily, int sampleType, int bits, int ssW, int ssH) {
    if (!validDescription(colorFamily, sampleType, bits, ssW, ssH))
        return nullptr;
    std::lock_guard lock(host->formatMutex);
    auto it = host->formatByDescription.find({colorFamily, sampleType, bits, ssW, ssH});
    if (it != host->formatByDescription.end())
        return it->second;
    // Reached only on a miss. The counter is shared by all families, so each new record gets a
    // fresh id.
    return addFormat(host, colorFamily + 1000 + host->nextFormatId++, colorFamily, sampleType, bits, ssW, ssH);
}

// Compares addresses, not fields, and never reads through the pointer given. An identical
// description owned by another host is therefore refused.
bool isHostFormat(HostState *host, const VSFormat *format) {
    std::lock_guard lock(host->formatMutex);
    for (const VSFormat &f : host->formats)
        if (&f == format)
            return true;
    return false;
}

namespace {

int familyCode(bridge::ColorFamily family) {
    switch (family) {
    case bridge::ColorFamily::Gray: return cmGray;
    case bridge::ColorFamily::RGB: return cmRGB;
    case bridge::ColorFamily::YUV: return cmYUV;
    case bridge::ColorFamily::YCoCg: return cmYCoCg;
    case bridge::ColorFamily::Undefined: break;
    }
    return 0;
}

}  // namespace

// A null format, or a family with no neutral counterpart, gives the default description: Undefined
// with every number zero.
bridge::Format neutralFormat(const VSFormat *format) {
    bridge::Format f;
    if (!format)
        return f;
    switch (format->colorFamily) {
    case cmGray: f.colorFamily = bridge::ColorFamily::Gray; break;
    case cmRGB: f.colorFamily = bridge::ColorFamily::RGB; break;
    case cmYUV: f.colorFamily = bridge::ColorFamily::YUV; break;
    case cmYCoCg: f.colorFamily = bridge::ColorFamily::YCoCg; break;
    default: return f;
    }
    f.sampleType = format->sampleType;
    f.bitsPerSample = format->bitsPerSample;
    f.bytesPerSample = format->bytesPerSample;
    f.subSamplingW = format->subSamplingW;
    f.subSamplingH = format->subSamplingH;
    f.numPlanes = format->numPlanes;
    return f;
}

// Bytes per sample and plane count in the input are ignored, since addFormat derives them. A valid
// description not seen before is registered as a side effect.
const VSFormat *hostFormatOf(HostState *host, const bridge::Format &format) {
    if (format.colorFamily == bridge::ColorFamily::Undefined)
        return nullptr;
    return registerFormatIn(host, familyCode(format.colorFamily), format.sampleType, format.bitsPerSample,
                            format.subSamplingW, format.subSamplingH);
}

void installFormatApi(VSAPI &api) {
    api.getFormatPreset = getFormatPreset;
    api.registerFormat = registerFormat;
}

}  // namespace standin::detail

namespace standin::bridge {

// Overwrites the description from the host's record: YUV, integer, 10 bits, shifts 1 and 1 comes
// back with 2 bytes per sample and 3 planes. On failure the caller's description is left
// untouched.
bool completeFormat(Core *core, Format *format) noexcept {
    detail::HostState *host = detail::hostOf(core, "queryVideoFormat");
    const VSFormat *record = detail::guarded("queryVideoFormat", static_cast<const VSFormat *>(nullptr),
                                             [&] { return detail::hostFormatOf(host, *format); });
    if (!record)
        return false;
    *format = detail::neutralFormat(record);
    return true;
}

std::string formatName(const Format &format) {
    return detail::formatName(detail::familyCode(format.colorFamily), format.sampleType, format.bitsPerSample,
                              format.subSamplingW, format.subSamplingH);
}

}  // namespace standin::bridge
