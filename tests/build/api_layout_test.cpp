// The project's declarations of the host's API (include/vsapi3,
// include/vsapi4) against a real SDK's, in one translation unit: every member
// of every record and function table at the same offset with the same type,
// every enumerator with the same value, the version macros alike. Every check
// is a static_assert, so a slip in our headers fails the build before it can
// reach a host.
//
// Built once per API: MORVANE_LAYOUT_API is 3, 40 (API 4.0, what the plug-ins
// ask for) or 42 (API 4.2 with the graph inspection functions, the whole
// table). The SDK's header is found on the include path; ours through the
// project's include folder, as <vsapi3/...> and <vsapi4/...>.

// Included first so that our headers' own includes of them, inside the
// namespace below, find them done.
#include <stddef.h>
#include <stdint.h>

#include <type_traits>

#if MORVANE_LAYOUT_API == 42
#define VS_USE_LATEST_API
#define VS_GRAPH_API
#elif MORVANE_LAYOUT_API != 3 && MORVANE_LAYOUT_API != 40
#error "MORVANE_LAYOUT_API is 3, 40 or 42"
#endif

// The API 3 tables keep members the headers mark deprecated.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

// Ours, in a namespace of their own. A function with C linkage has one name
// across all namespaces, so our declaration of the host's entry point gets
// another name lest it clash with the SDK's.
#define getVapourSynthAPI ours_getVapourSynthAPI
namespace ours {
#if MORVANE_LAYOUT_API == 3
#include <vsapi3/VapourSynth.h>
#else
#include <vsapi4/VapourSynth4.h>
#endif

// The macros' values, taken before the SDK's header redefines them.
constexpr int apiMajor = VAPOURSYNTH_API_MAJOR;
constexpr int apiMinor = VAPOURSYNTH_API_MINOR;
constexpr int apiVersion = VAPOURSYNTH_API_VERSION;
#if MORVANE_LAYOUT_API != 3
constexpr int makeVersion(int major, int minor) { return VS_MAKE_VERSION(major, minor); }
constexpr int audioFrameSamples = VS_AUDIO_FRAME_SAMPLES;
#endif
} // namespace ours
#undef getVapourSynthAPI

#undef VAPOURSYNTH_API_MAJOR
#undef VAPOURSYNTH_API_MINOR
#undef VAPOURSYNTH_API_VERSION
#undef VS_MAKE_VERSION
#undef VS_AUDIO_FRAME_SAMPLES
#undef VS_EXTERN_C
#undef VS_NOEXCEPT
#undef VS_DEPRECATE
#undef VS_CC
#undef VS_EXTERNAL_API

#if MORVANE_LAYOUT_API == 3
#include <VapourSynth.h>
#else
#include <VapourSynth4.h>
#endif

namespace {

// InSdk<T>: the type T is once each of our handles, records and enumerations
// in it is replaced by the SDK's of the same name, through pointers, const,
// arrays and function types (noexcept ones too: the function tables' members).
template <class T> struct InSdk { using type = T; };
template <class T> using in_sdk_t = typename InSdk<T>::type;
template <class T> struct InSdk<const T> { using type = const in_sdk_t<T>; };
template <class T> struct InSdk<T *> { using type = in_sdk_t<T> *; };
template <class T, size_t n> struct InSdk<T[n]> { using type = in_sdk_t<T>[n]; };
template <class R, class... A> struct InSdk<R(A...)> { using type = in_sdk_t<R>(in_sdk_t<A>...); };
template <class R, class... A> struct InSdk<R(A...) noexcept> { using type = in_sdk_t<R>(in_sdk_t<A>...) noexcept; };

template <class T> struct WithoutNoexcept { using type = T; };
template <class R, class... A> struct WithoutNoexcept<R(A...) noexcept> { using type = R(A...); };

// Where a member sits and what it takes up: a list of members names the whole
// record when each one starts where the one before it ends (plus the padding
// its alignment asks for) and the last one ends where the record does.
struct Slot {
    size_t offset;
    size_t size;
    size_t align;
};

constexpr size_t roundUp(size_t n, size_t align) { return (n + align - 1) / align * align; }

template <size_t count>
constexpr bool coverRecord(const Slot (&slots)[count], size_t recordSize, size_t recordAlign) {
    size_t end = 0;
    for (const Slot &slot : slots) {
        if (slot.offset != roundUp(end, slot.align))
            return false;
        end = slot.offset + slot.size;
    }
    return roundUp(end, recordAlign) == recordSize;
}

} // namespace

#if MORVANE_LAYOUT_API == 3

#define HANDLES(X) X(VSFrameRef) X(VSNodeRef) X(VSCore) X(VSPlugin) X(VSNode) X(VSFuncRef) X(VSMap) X(VSFrameContext)

#define CALLBACKS(X) \
    X(VSGetVapourSynthAPI) X(VSPublicFunction) X(VSRegisterFunction) X(VSConfigPlugin) X(VSInitPlugin) \
    X(VSFreeFuncData) X(VSFilterInit) X(VSFilterGetFrame) X(VSFilterFree) X(VSFrameDoneCallback) \
    X(VSMessageHandler) X(VSMessageHandlerFree)

#define FORMAT_MEMBERS(X) \
    X(name) X(id) X(colorFamily) X(sampleType) X(bitsPerSample) X(bytesPerSample) X(subSamplingW) X(subSamplingH) \
    X(numPlanes)
#define CORE_INFO_MEMBERS(X) \
    X(versionString) X(core) X(api) X(numThreads) X(maxFramebufferSize) X(usedFramebufferSize)
#define VIDEO_INFO_MEMBERS(X) X(format) X(fpsNum) X(fpsDen) X(width) X(height) X(numFrames) X(flags)
#define API_MEMBERS(X) \
    X(createCore) X(freeCore) X(getCoreInfo) \
    X(cloneFrameRef) X(cloneNodeRef) X(cloneFuncRef) X(freeFrame) X(freeNode) X(freeFunc) \
    X(newVideoFrame) X(copyFrame) X(copyFrameProps) \
    X(registerFunction) X(getPluginById) X(getPluginByNs) X(getPlugins) X(getFunctions) X(createFilter) \
    X(setError) X(getError) X(setFilterError) X(invoke) X(getFormatPreset) X(registerFormat) \
    X(getFrame) X(getFrameAsync) X(getFrameFilter) X(requestFrameFilter) X(queryCompletedFrame) X(releaseFrameEarly) \
    X(getStride) X(getReadPtr) X(getWritePtr) X(createFunc) X(callFunc) X(createMap) X(freeMap) X(clearMap) \
    X(getVideoInfo) X(setVideoInfo) X(getFrameFormat) X(getFrameWidth) X(getFrameHeight) \
    X(getFramePropsRO) X(getFramePropsRW) \
    X(propNumKeys) X(propGetKey) X(propNumElements) X(propGetType) \
    X(propGetInt) X(propGetFloat) X(propGetData) X(propGetDataSize) X(propGetNode) X(propGetFrame) X(propGetFunc) \
    X(propDeleteKey) X(propSetInt) X(propSetFloat) X(propSetData) X(propSetNode) X(propSetFrame) X(propSetFunc) \
    X(setMaxCacheSize) X(getOutputIndex) X(newVideoFrame2) X(setMessageHandler) X(setThreadCount) X(getPluginPath) \
    X(propGetIntArray) X(propGetFloatArray) X(propSetIntArray) X(propSetFloatArray) \
    X(logMessage) \
    X(addMessageHandler) X(removeMessageHandler) X(getCoreInfo2)

#define RECORDS(X) \
    X(VSFormat, FORMAT_MEMBERS) X(VSCoreInfo, CORE_INFO_MEMBERS) X(VSVideoInfo, VIDEO_INFO_MEMBERS) \
    X(VSAPI, API_MEMBERS)

#define COLOR_FAMILIES(X) X(cmGray) X(cmRGB) X(cmYUV) X(cmYCoCg) X(cmCompat)
#define SAMPLE_TYPES(X) X(stInteger) X(stFloat)
#define PRESET_FORMATS(X) \
    X(pfNone) X(pfGray8) X(pfGray16) X(pfGrayH) X(pfGrayS) \
    X(pfYUV420P8) X(pfYUV422P8) X(pfYUV444P8) X(pfYUV410P8) X(pfYUV411P8) X(pfYUV440P8) \
    X(pfYUV420P9) X(pfYUV422P9) X(pfYUV444P9) X(pfYUV420P10) X(pfYUV422P10) X(pfYUV444P10) \
    X(pfYUV420P12) X(pfYUV422P12) X(pfYUV444P12) X(pfYUV420P14) X(pfYUV422P14) X(pfYUV444P14) \
    X(pfYUV420P16) X(pfYUV422P16) X(pfYUV444P16) X(pfYUV444PH) X(pfYUV444PS) \
    X(pfRGB24) X(pfRGB27) X(pfRGB30) X(pfRGB48) X(pfRGBH) X(pfRGBS) X(pfCompatBGR32) X(pfCompatYUY2)
#define FILTER_MODES(X) X(fmParallel) X(fmParallelRequests) X(fmUnordered) X(fmSerial)
#define NODE_FLAGS(X) X(nfNoCache) X(nfIsCache) X(nfMakeLinear)
#define PROP_TYPES(X) X(ptUnset) X(ptInt) X(ptFloat) X(ptData) X(ptNode) X(ptFrame) X(ptFunction)
#define GET_PROP_ERRORS(X) X(peUnset) X(peType) X(peIndex)
#define PROP_APPEND_MODES(X) X(paReplace) X(paAppend) X(paTouch)
#define ACTIVATION_REASONS(X) X(arInitial) X(arFrameReady) X(arAllFramesReady) X(arError)
#define MESSAGE_TYPES(X) X(mtDebug) X(mtWarning) X(mtCritical) X(mtFatal)

#define ENUMS(X) \
    X(VSColorFamily, COLOR_FAMILIES) X(VSSampleType, SAMPLE_TYPES) X(VSPresetFormat, PRESET_FORMATS) \
    X(VSFilterMode, FILTER_MODES) X(VSNodeFlags, NODE_FLAGS) X(VSPropTypes, PROP_TYPES) \
    X(VSGetPropErrors, GET_PROP_ERRORS) X(VSPropAppendMode, PROP_APPEND_MODES) \
    X(VSActivationReason, ACTIVATION_REASONS) X(VSMessageType, MESSAGE_TYPES)

#else // API 4

#define HANDLES(X) \
    X(VSFrame) X(VSNode) X(VSCore) X(VSPlugin) X(VSPluginFunction) X(VSFunction) X(VSMap) X(VSLogHandle) \
    X(VSFrameContext)

#define CALLBACKS(X) \
    X(VSGetVapourSynthAPI) X(VSPublicFunction) X(VSInitPlugin) X(VSFreeFunctionData) X(VSFilterGetFrame) \
    X(VSFilterFree) X(VSFrameDoneCallback) X(VSLogHandler) X(VSLogHandlerFree)

#define VIDEO_FORMAT_MEMBERS(X) \
    X(colorFamily) X(sampleType) X(bitsPerSample) X(bytesPerSample) X(subSamplingW) X(subSamplingH) X(numPlanes)
#define AUDIO_FORMAT_MEMBERS(X) X(sampleType) X(bitsPerSample) X(bytesPerSample) X(numChannels) X(channelLayout)
#define CORE_INFO_MEMBERS(X) \
    X(versionString) X(core) X(api) X(numThreads) X(maxFramebufferSize) X(usedFramebufferSize)
#define CORE_INFO2_MEMBERS(X) \
    X(versionString) X(coreVersion) X(apiVersion) X(creationFlags) X(numThreads) X(maxFramebufferSize) \
    X(usedFramebufferSize)
#define VIDEO_INFO_MEMBERS(X) X(format) X(fpsNum) X(fpsDen) X(width) X(height) X(numFrames)
#define AUDIO_INFO_MEMBERS(X) X(format) X(sampleRate) X(numSamples) X(numFrames)
#define FILTER_DEPENDENCY_MEMBERS(X) X(source) X(requestPattern)
#define PLUGIN_API_MEMBERS(X) X(getAPIVersion) X(configPlugin) X(registerFunction)

#define API_40_MEMBERS(X) \
    X(createVideoFilter) X(createVideoFilter2) X(createAudioFilter) X(createAudioFilter2) \
    X(setLinearFilter) X(setCacheMode) X(setCacheOptions) \
    X(freeNode) X(addNodeRef) X(getNodeType) X(getVideoInfo) X(getAudioInfo) \
    X(newVideoFrame) X(newVideoFrame2) X(newAudioFrame) X(newAudioFrame2) X(freeFrame) X(addFrameRef) X(copyFrame) \
    X(getFramePropertiesRO) X(getFramePropertiesRW) \
    X(getStride) X(getReadPtr) X(getWritePtr) \
    X(getVideoFrameFormat) X(getAudioFrameFormat) X(getFrameType) X(getFrameWidth) X(getFrameHeight) \
    X(getFrameLength) \
    X(getVideoFormatName) X(getAudioFormatName) X(queryVideoFormat) X(queryAudioFormat) X(queryVideoFormatID) \
    X(getVideoFormatByID) \
    X(getFrame) X(getFrameAsync) X(getFrameFilter) X(requestFrameFilter) X(releaseFrameEarly) X(cacheFrame) \
    X(setFilterError) \
    X(createFunction) X(freeFunction) X(addFunctionRef) X(callFunction) \
    X(createMap) X(freeMap) X(clearMap) X(copyMap) X(mapSetError) X(mapGetError) \
    X(mapNumKeys) X(mapGetKey) X(mapDeleteKey) X(mapNumElements) X(mapGetType) X(mapSetEmpty) \
    X(mapGetInt) X(mapGetIntSaturated) X(mapGetIntArray) X(mapSetInt) X(mapSetIntArray) \
    X(mapGetFloat) X(mapGetFloatSaturated) X(mapGetFloatArray) X(mapSetFloat) X(mapSetFloatArray) \
    X(mapGetData) X(mapGetDataSize) X(mapGetDataTypeHint) X(mapSetData) \
    X(mapGetNode) X(mapSetNode) X(mapConsumeNode) \
    X(mapGetFrame) X(mapSetFrame) X(mapConsumeFrame) \
    X(mapGetFunction) X(mapSetFunction) X(mapConsumeFunction) \
    X(registerFunction) X(getPluginByID) X(getPluginByNamespace) X(getNextPlugin) \
    X(getPluginName) X(getPluginID) X(getPluginNamespace) \
    X(getNextPluginFunction) X(getPluginFunctionByName) X(getPluginFunctionName) X(getPluginFunctionArguments) \
    X(getPluginFunctionReturnType) X(getPluginPath) X(getPluginVersion) X(invoke) \
    X(createCore) X(freeCore) X(setMaxCacheSize) X(setThreadCount) X(getCoreInfo) X(getAPIVersion) \
    X(logMessage) X(addLogHandler) X(removeLogHandler)
#define API_41_MEMBERS(X) \
    X(clearNodeCache) X(clearCoreCaches) \
    X(getNodeName) X(getNodeFilterMode) X(getNumNodeDependencies) X(getNodeDependency) \
    X(getCoreNodeTiming) X(setCoreNodeTiming) X(getNodeProcessingTime) X(getFreedNodeProcessingTime)
#define API_42_MEMBERS(X) X(getCoreInfo2)
#define API_GRAPH_MEMBERS(X) \
    X(getNodeCreationFunctionName) X(getNodeCreationPluginID) X(getNodeCreationPluginNS) \
    X(getNodeCreationFunctionArguments)
#if MORVANE_LAYOUT_API == 42
#define API_MEMBERS(X) API_40_MEMBERS(X) API_41_MEMBERS(X) API_42_MEMBERS(X) API_GRAPH_MEMBERS(X)
#else
#define API_MEMBERS(X) API_40_MEMBERS(X)
#endif

#define RECORDS(X) \
    X(VSVideoFormat, VIDEO_FORMAT_MEMBERS) X(VSAudioFormat, AUDIO_FORMAT_MEMBERS) \
    X(VSCoreInfo, CORE_INFO_MEMBERS) X(VSCoreInfo2, CORE_INFO2_MEMBERS) \
    X(VSVideoInfo, VIDEO_INFO_MEMBERS) X(VSAudioInfo, AUDIO_INFO_MEMBERS) \
    X(VSFilterDependency, FILTER_DEPENDENCY_MEMBERS) X(VSPLUGINAPI, PLUGIN_API_MEMBERS) X(VSAPI, API_MEMBERS)

#define COLOR_FAMILIES(X) X(cfUndefined) X(cfGray) X(cfRGB) X(cfYUV)
#define SAMPLE_TYPES(X) X(stInteger) X(stFloat)
#define PRESET_VIDEO_FORMATS(X) \
    X(pfNone) X(pfGray8) X(pfGray9) X(pfGray10) X(pfGray12) X(pfGray14) X(pfGray16) X(pfGray32) X(pfGrayH) X(pfGrayS) \
    X(pfYUV410P8) X(pfYUV411P8) X(pfYUV440P8) \
    X(pfYUV420P8) X(pfYUV420P9) X(pfYUV420P10) X(pfYUV420P12) X(pfYUV420P14) X(pfYUV420P16) X(pfYUV420PH) \
    X(pfYUV420PS) \
    X(pfYUV422P8) X(pfYUV422P9) X(pfYUV422P10) X(pfYUV422P12) X(pfYUV422P14) X(pfYUV422P16) X(pfYUV422PH) \
    X(pfYUV422PS) \
    X(pfYUV444P8) X(pfYUV444P9) X(pfYUV444P10) X(pfYUV444P12) X(pfYUV444P14) X(pfYUV444P16) X(pfYUV444PH) \
    X(pfYUV444PS) \
    X(pfRGB24) X(pfRGB27) X(pfRGB30) X(pfRGB36) X(pfRGB42) X(pfRGB48) X(pfRGBH) X(pfRGBS)
#define FILTER_MODES(X) X(fmParallel) X(fmParallelRequests) X(fmUnordered) X(fmFrameState)
#define MEDIA_TYPES(X) X(mtVideo) X(mtAudio)
#define AUDIO_CHANNELS(X) \
    X(acFrontLeft) X(acFrontRight) X(acFrontCenter) X(acLowFrequency) X(acBackLeft) X(acBackRight) \
    X(acFrontLeftOFCenter) X(acFrontRightOFCenter) X(acBackCenter) X(acSideLeft) X(acSideRight) \
    X(acTopCenter) X(acTopFrontLeft) X(acTopFrontCenter) X(acTopFrontRight) X(acTopBackLeft) X(acTopBackCenter) \
    X(acTopBackRight) X(acStereoLeft) X(acStereoRight) X(acWideLeft) X(acWideRight) \
    X(acSurroundDirectLeft) X(acSurroundDirectRight) X(acLowFrequency2)
#define PROPERTY_TYPES(X) \
    X(ptUnset) X(ptInt) X(ptFloat) X(ptData) X(ptFunction) X(ptVideoNode) X(ptAudioNode) X(ptVideoFrame) \
    X(ptAudioFrame)
#define MAP_PROPERTY_ERRORS(X) X(peSuccess) X(peUnset) X(peType) X(peError) X(peIndex)
#define MAP_APPEND_MODES(X) X(maReplace) X(maAppend)
#define ACTIVATION_REASONS(X) X(arInitial) X(arAllFramesReady) X(arError)
#define MESSAGE_TYPES(X) X(mtDebug) X(mtInformation) X(mtWarning) X(mtCritical) X(mtFatal)
#define CORE_CREATION_FLAGS(X) \
    X(ccfEnableGraphInspection) X(ccfDisableAutoLoading) X(ccfDisableLibraryUnloading) X(ccfEnableFrameRefDebug)
#define PLUGIN_CONFIG_FLAGS(X) X(pcModifiable)
#define DATA_TYPE_HINTS(X) X(dtUnknown) X(dtBinary) X(dtUtf8)
#if MORVANE_LAYOUT_API == 42
#define REQUEST_PATTERNS(X) X(rpGeneral) X(rpNoFrameReuse) X(rpStrictSpatial) X(rpFrameReuseLastOnly)
#else
#define REQUEST_PATTERNS(X) X(rpGeneral) X(rpNoFrameReuse) X(rpStrictSpatial)
#endif
#define CACHE_MODES(X) X(cmAuto) X(cmForceDisable) X(cmForceEnable)

#define ENUMS(X) \
    X(VSColorFamily, COLOR_FAMILIES) X(VSSampleType, SAMPLE_TYPES) X(VSPresetVideoFormat, PRESET_VIDEO_FORMATS) \
    X(VSFilterMode, FILTER_MODES) X(VSMediaType, MEDIA_TYPES) X(VSAudioChannels, AUDIO_CHANNELS) \
    X(VSPropertyType, PROPERTY_TYPES) X(VSMapPropertyError, MAP_PROPERTY_ERRORS) \
    X(VSMapAppendMode, MAP_APPEND_MODES) X(VSActivationReason, ACTIVATION_REASONS) \
    X(VSMessageType, MESSAGE_TYPES) X(VSCoreCreationFlags, CORE_CREATION_FLAGS) \
    X(VSPluginConfigFlags, PLUGIN_CONFIG_FLAGS) X(VSDataTypeHint, DATA_TYPE_HINTS) \
    X(VSRequestPattern, REQUEST_PATTERNS) X(VSCacheMode, CACHE_MODES)

#endif

// Each named type of ours stands for the SDK's of the same name.
#define MAP_TYPE(name) template <> struct InSdk<ours::name> { using type = ::name; };
#define MAP_LISTED_TYPE(name, list) MAP_TYPE(name)
namespace {
HANDLES(MAP_TYPE)
RECORDS(MAP_LISTED_TYPE)
ENUMS(MAP_LISTED_TYPE)
} // namespace

// A record: every listed member where the SDK has it and of its type, the
// list naming all of the SDK's record, and the two records of one size.
#define CHECK_MEMBER(member) \
    static_assert(offsetof(Ours, member) == offsetof(Sdk, member), #member " is not where the SDK has it"); \
    static_assert(std::is_same_v<in_sdk_t<decltype(Ours::member)>, decltype(Sdk::member)>, \
                  #member " is not of the SDK's type");
#define SDK_SLOT(member) Slot{offsetof(Sdk, member), sizeof(Sdk::member), alignof(decltype(Sdk::member))},
#define CHECK_RECORD(record, members) \
    namespace check_##record { \
    using Ours = ours::record; \
    using Sdk = ::record; \
    members(CHECK_MEMBER) \
    constexpr Slot sdkSlots[] = {members(SDK_SLOT)}; \
    static_assert(coverRecord(sdkSlots, sizeof(Sdk), alignof(Sdk)), \
                  #record ": the list of members leaves out some of the SDK's"); \
    static_assert(sizeof(Ours) == sizeof(Sdk) && alignof(Ours) == alignof(Sdk), \
                  #record " is not of the SDK's size and alignment"); \
    }
RECORDS(CHECK_RECORD)

// An enumeration: every listed enumerator of its value in the SDK and of
// this enumeration in both, the two enumerations of one underlying type.
#define CHECK_ENUMERATOR(name) \
    static_assert(static_cast<long long>(ours::name) == static_cast<long long>(::name), \
                  #name " has another value than in the SDK"); \
    static_assert(std::is_same_v<decltype(ours::name), Ours> && std::is_same_v<decltype(::name), Sdk>, \
                  #name " belongs to another enumeration");
#define CHECK_ENUM(type, enumerators) \
    namespace check_##type { \
    using Ours = ours::type; \
    using Sdk = ::type; \
    enumerators(CHECK_ENUMERATOR) \
    static_assert(std::is_same_v<std::underlying_type_t<Ours>, std::underlying_type_t<Sdk>>, \
                  #type " has another underlying type than in the SDK"); \
    }
ENUMS(CHECK_ENUM)

#define CHECK_CALLBACK(name) \
    static_assert(std::is_same_v<in_sdk_t<ours::name>, ::name>, #name " is not the SDK's function type");
CALLBACKS(CHECK_CALLBACK)

// The host's entry point: whether its declaration says noexcept changes
// nothing for a plug-in, which never calls it.
static_assert(std::is_same_v<typename WithoutNoexcept<in_sdk_t<decltype(ours::ours_getVapourSynthAPI)>>::type,
                             typename WithoutNoexcept<decltype(::getVapourSynthAPI)>::type>,
              "getVapourSynthAPI is not the SDK's function type");

static_assert(ours::apiMajor == VAPOURSYNTH_API_MAJOR, "another major API version than the SDK's");
static_assert(ours::apiMinor == VAPOURSYNTH_API_MINOR, "another minor API version than the SDK's");
static_assert(ours::apiVersion == VAPOURSYNTH_API_VERSION, "another VAPOURSYNTH_API_VERSION than the SDK's");
#if MORVANE_LAYOUT_API == 3
static_assert(ours::apiMajor == 3, "the API 3 header is not of API 3");
#else
static_assert(ours::apiMajor == 4 && ours::apiMinor == MORVANE_LAYOUT_API % 10,
              "the API 4 header is not of the minor version asked for");
static_assert(ours::audioFrameSamples == VS_AUDIO_FRAME_SAMPLES, "another audio frame length than the SDK's");

namespace {
constexpr int sdkMakeVersion(int major, int minor) { return VS_MAKE_VERSION(major, minor); }

constexpr bool makeVersionAgrees() {
    const int versions[][2] = {{4, 0}, {4, 2}, {3, 6}, {1, 0}, {0, 1}, {0, 65535}, {77, 0}, {32767, 65535}};
    for (const auto &version : versions) {
        if (ours::makeVersion(version[0], version[1]) != sdkMakeVersion(version[0], version[1]))
            return false;
    }
    return true;
}
} // namespace
static_assert(makeVersionAgrees(), "VS_MAKE_VERSION packs versions otherwise than the SDK's");
#endif

// Everything was checked by compiling this file.
int main() { return 0; }
