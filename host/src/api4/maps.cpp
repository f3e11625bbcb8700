// Maps through the API 4 face: the host's maps, with API 4's type numbers,
// data type hints, consuming setters, and no paTouch.
#include "face.h"

#include <cfloat>
#include <climits>

namespace standin::api4 {
namespace {

// Translates map calls between API 4's types and the host's own. A call unwraps its pointers with
// bridged, hands the work to the bridge function, in most cases with its own API name for
// messages, and wraps a returned pointer with exposed. Two switches carry property types across,
// one in each direction, and the saturating getters narrow the value on this side. No state is
// kept here: it all lives in the map behind the pointer. installMapApi puts the functions into the
// table, and nothing else in this code reaches them.
int exposedType(bridge::PropType type) {
    switch (type) {
    case bridge::PropType::Int: return ptInt;
    case bridge::PropType::Float: return ptFloat;
    case bridge::PropType::Data: return ptData;
    case bridge::PropType::Function: return ptFunction;
    case bridge::PropType::Node: return ptVideoNode;
    case bridge::PropType::Frame: return ptVideoFrame;
    case bridge::PropType::Unset: break;
    }
    return ptUnset;
}

// The reverse of exposedType, but stricter: ptUnset has no case, so asking for it ends in the
// invalid type message instead of becoming Unset. No return follows the last call, so this
// function relies on detail::fatal not coming back.
bridge::PropType bridgedType(int type, const char *caller) {
    switch (type) {
    case ptInt: return bridge::PropType::Int;
    case ptFloat: return bridge::PropType::Float;
    case ptData: return bridge::PropType::Data;
    case ptFunction: return bridge::PropType::Function;
    case ptVideoNode: return bridge::PropType::Node;
    case ptVideoFrame: return bridge::PropType::Frame;
    // Audio types are valid numbers in API 4, so they get a message of their own instead of being
    // called invalid.
    case ptAudioNode:
    case ptAudioFrame: detail::fatal(std::string(caller) + ": the stand-in host has no audio");
    }
    detail::fatal(std::string(caller) + ": invalid type " + std::to_string(type));
}

VSMap *VS_CC createMap() noexcept { return exposed(bridge::createMap()); }
void VS_CC freeMap(VSMap *map) noexcept { bridge::freeMap(bridged(map)); }
void VS_CC clearMap(VSMap *map) noexcept { bridge::clearMap(bridged(map), "clearMap"); }
void VS_CC copyMap(const VSMap *src, VSMap *dst) noexcept { bridge::copyMap(bridged(src), bridged(dst), "copyMap"); }

void VS_CC mapSetError(VSMap *map, const char *message) noexcept {
    bridge::setError(bridged(map), message, "mapSetError");
}

const char *VS_CC mapGetError(const VSMap *map) noexcept { return bridge::getError(bridged(map), "mapGetError"); }

int VS_CC mapNumKeys(const VSMap *map) noexcept { return bridge::numKeys(bridged(map), "mapNumKeys"); }

const char *VS_CC mapGetKey(const VSMap *map, int index) noexcept {
    return bridge::keyAt(bridged(map), index, "mapGetKey");
}

int VS_CC mapDeleteKey(VSMap *map, const char *key) noexcept {
    return bridge::deleteKey(bridged(map), key, "mapDeleteKey");
}

int VS_CC mapNumElements(const VSMap *map, const char *key) noexcept {
    return bridge::numElements(bridged(map), key, "mapNumElements");
}

// When typeOf answers Unset, the caller gets ptUnset as an ordinary result; there is no error
// argument to look at.
int VS_CC mapGetType(const VSMap *map, const char *key) noexcept {
    return exposedType(bridge::typeOf(bridged(map), key, "mapGetType"));
}

int VS_CC mapSetEmpty(VSMap *map, const char *key, int type) noexcept {
    // The type is translated before setEmpty runs, so a bad type ends in detail::fatal with the
    // map still unchanged.
    return bridge::setEmpty(bridged(map), key, bridgedType(type, "mapSetEmpty"), "mapSetEmpty");
}

int64_t VS_CC mapGetInt(const VSMap *map, const char *key, int index, int *error) noexcept {
    return bridge::getInt(bridged(map), key, index, error, "mapGetInt");
}

// Narrows the stored 64-bit number to the nearest int instead of cutting off its high bits:
// 3000000000 comes back as 2147483647 and -3000000000 as -2147483648. The clamp is also applied to
// whatever getInt returns after a failed lookup, so the caller has to look at error and not at the
// value.
int VS_CC mapGetIntSaturated(const VSMap *map, const char *key, int index, int *error) noexcept {
    const int64_t v = bridge::getInt(bridged(map), key, index, error, "mapGetIntSaturated");
    // Both comparisons are made in 64 bits, before the cast. Casting first would turn 4294967296
    // into 0, and the clamp would then see nothing to correct.
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

const int64_t *VS_CC mapGetIntArray(const VSMap *map, const char *key, int *error) noexcept {
    return bridge::getIntArray(bridged(map), key, error, "mapGetIntArray");
}

int VS_CC mapSetInt(VSMap *map, const char *key, int64_t i, int append) noexcept {
    return bridge::setInt(bridged(map), key, i, append, "mapSetInt");
}

// There is no append argument here, unlike in mapSetInt: the values come as one block of size
// numbers.
int VS_CC mapSetIntArray(VSMap *map, const char *key, const int64_t *i, int size) noexcept {
    return bridge::setIntArray(bridged(map), key, i, size, "mapSetIntArray");
}

double VS_CC mapGetFloat(const VSMap *map, const char *key, int index, int *error) noexcept {
    return bridge::getFloat(bridged(map), key, index, error, "mapGetFloat");
}

float VS_CC mapGetFloatSaturated(const VSMap *map, const char *key, int index, int *error) noexcept {
    const double v = bridge::getFloat(bridged(map), key, index, error, "mapGetFloatSaturated");
    // The lower bound is -FLT_MAX because FLT_MIN is the smallest positive normal float, not the
    // most negative one. 1e300 and positive infinity both become FLT_MAX, while a NaN fails both
    // comparisons and passes through the cast as a NaN. Clamping first matters, since converting a
    // finite double outside float's range is undefined.
    return v > FLT_MAX ? FLT_MAX : v < -FLT_MAX ? -FLT_MAX : static_cast<float>(v);
}

const double *VS_CC mapGetFloatArray(const VSMap *map, const char *key, int *error) noexcept {
    return bridge::getFloatArray(bridged(map), key, error, "mapGetFloatArray");
}

int VS_CC mapSetFloat(VSMap *map, const char *key, double d, int append) noexcept {
    return bridge::setFloat(bridged(map), key, d, append, "mapSetFloat");
}

int VS_CC mapSetFloatArray(VSMap *map, const char *key, const double *d, int size) noexcept {
    return bridge::setFloatArray(bridged(map), key, d, size, "mapSetFloatArray");
}

const char *VS_CC mapGetData(const VSMap *map, const char *key, int index, int *error) noexcept {
    return bridge::getData(bridged(map), key, index, error, "mapGetData");
}

int VS_CC mapGetDataSize(const VSMap *map, const char *key, int index, int *error) noexcept {
    return bridge::getDataSize(bridged(map), key, index, error, "mapGetDataSize");
}

int VS_CC mapGetDataTypeHint(const VSMap *map, const char *key, int index, int *error) noexcept {
    return bridge::getDataHint(bridged(map), key, index, error, "mapGetDataTypeHint");
}

// Here type is the hint for the data, the counterpart of mapGetDataTypeHint, and not one of the
// property types, so it must not go through bridgedType. It stands next to size and both are ints:
// the compiler will not notice if they are swapped.
int VS_CC mapSetData(VSMap *map, const char *key, const char *data, int size, int type, int append) noexcept {
    return bridge::setData(bridged(map), key, data, size, type, append, "mapSetData");
}

VSNode *VS_CC mapGetNode(const VSMap *map, const char *key, int index, int *error) noexcept {
    return exposed(bridge::getNode(bridged(map), key, index, error, "mapGetNode"));
}

int VS_CC mapSetNode(VSMap *map, const char *key, VSNode *node, int append) noexcept {
    // The false leaves the caller's reference with the caller, who still has to free it.
    return bridge::setNode(bridged(map), key, bridged(node), append, false, "mapSetNode");
}

int VS_CC mapConsumeNode(VSMap *map, const char *key, VSNode *node, int append) noexcept {
    // The true hands the caller's reference over, and this is the sole difference from mapSetNode
    // besides the name in messages. The caller must not free the node afterwards.
    return bridge::setNode(bridged(map), key, bridged(node), append, true, "mapConsumeNode");
}

const VSFrame *VS_CC mapGetFrame(const VSMap *map, const char *key, int index, int *error) noexcept {
    return exposed(bridge::getFrame(bridged(map), key, index, error, "mapGetFrame"));
}

int VS_CC mapSetFrame(VSMap *map, const char *key, const VSFrame *f, int append) noexcept {
    return bridge::setFrame(bridged(map), key, bridged(f), append, false, "mapSetFrame");
}

int VS_CC mapConsumeFrame(VSMap *map, const char *key, const VSFrame *f, int append) noexcept {
    // As with nodes, the true gives away the caller's reference to the frame, where mapSetFrame
    // passes false and leaves it.
    return bridge::setFrame(bridged(map), key, bridged(f), append, true, "mapConsumeFrame");
}

// This host's maps hold no function values: the lookup fails with the error
// a map without one gives.
VSFunction *VS_CC mapGetFunction(const VSMap *map, const char *key, int index, int *error) noexcept {
    // Called for its checks and for what it reports through error; the answer is null whatever it
    // finds.
    bridge::lookUpFunction(bridged(map), key, index, error, "mapGetFunction");
    return nullptr;
}

}  // namespace

// mapSetFunction and mapConsumeFunction are not set here: installUnsupported fills those slots. A
// map function added to this code needs its line here too, or the scan at the end of the table's
// constructor finds a null slot.
void installMapApi(VSAPI &api) {
    api.createMap = createMap;
    api.freeMap = freeMap;
    api.clearMap = clearMap;
    api.copyMap = copyMap;
    api.mapSetError = mapSetError;
    api.mapGetError = mapGetError;
    api.mapNumKeys = mapNumKeys;
    api.mapGetKey = mapGetKey;
    api.mapDeleteKey = mapDeleteKey;
    api.mapNumElements = mapNumElements;
    api.mapGetType = mapGetType;
    api.mapSetEmpty = mapSetEmpty;
    api.mapGetInt = mapGetInt;
    api.mapGetIntSaturated = mapGetIntSaturated;
    api.mapGetIntArray = mapGetIntArray;
    api.mapSetInt = mapSetInt;
    api.mapSetIntArray = mapSetIntArray;
    api.mapGetFloat = mapGetFloat;
    api.mapGetFloatSaturated = mapGetFloatSaturated;
    api.mapGetFloatArray = mapGetFloatArray;
    api.mapSetFloat = mapSetFloat;
    api.mapSetFloatArray = mapSetFloatArray;
    api.mapGetData = mapGetData;
    api.mapGetDataSize = mapGetDataSize;
    api.mapGetDataTypeHint = mapGetDataTypeHint;
    api.mapSetData = mapSetData;
    api.mapGetNode = mapGetNode;
    api.mapSetNode = mapSetNode;
    api.mapConsumeNode = mapConsumeNode;
    api.mapGetFrame = mapGetFrame;
    api.mapSetFrame = mapSetFrame;
    api.mapConsumeFrame = mapConsumeFrame;
    api.mapGetFunction = mapGetFunction;
}

}  // namespace standin::api4
