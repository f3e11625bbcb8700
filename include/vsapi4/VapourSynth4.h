/*
 * Declarations of the VapourSynth plug-in interface, API version 4.
 *
 * Written for morvane so that the plug-in builds on machines without a
 * VapourSynth SDK. Every record, enumeration and both function tables
 * (VSAPI, VSPLUGINAPI) follow the published API version 4 member by member,
 * so a library built against this file loads into a real host; when an SDK
 * is installed the build uses its header instead and the sources compile
 * unchanged. A build gets the 4.0 table; defining VS_USE_API_41,
 * VS_USE_API_42 or VS_USE_LATEST_API before the include adds the members of
 * the later minor versions, as with the SDK.
 */
#ifndef MORVANE_VAPOURSYNTH_API4_H
#define MORVANE_VAPOURSYNTH_API4_H

#include <stddef.h>
#include <stdint.h>

#define VS_MAKE_VERSION(major, minor) (((major) << 16) | (minor))

#define VAPOURSYNTH_API_MAJOR 4
#if defined(VS_USE_LATEST_API) || defined(VS_USE_API_42)
#define VAPOURSYNTH_API_MINOR 2
#elif defined(VS_USE_API_41)
#define VAPOURSYNTH_API_MINOR 1
#else
#define VAPOURSYNTH_API_MINOR 0
#endif
#define VAPOURSYNTH_API_VERSION VS_MAKE_VERSION(VAPOURSYNTH_API_MAJOR, VAPOURSYNTH_API_MINOR)

/* Samples in every audio frame but a clip's last. */
#define VS_AUDIO_FRAME_SAMPLES 3072

#ifdef __cplusplus
#define VS_EXTERN_C extern "C"
#else
#define VS_EXTERN_C
#endif

/* The host's functions never throw: in C++ each member of the function
 * tables is a noexcept function, which leaves the C layout and calling
 * convention as they are. */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L))
#define VS_NOEXCEPT noexcept
#else
#define VS_NOEXCEPT
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define VS_CC __stdcall
#else
#define VS_CC
#endif

#if defined(_WIN32)
#define VS_EXTERNAL_API(ret) VS_EXTERN_C __declspec(dllexport) ret VS_CC
#elif defined(__GNUC__) && __GNUC__ >= 4
#define VS_EXTERNAL_API(ret) VS_EXTERN_C __attribute__((visibility("default"))) ret VS_CC
#else
#define VS_EXTERNAL_API(ret) VS_EXTERN_C ret VS_CC
#endif

/* Opaque handles owned by the host. */
typedef struct VSFrame VSFrame;
typedef struct VSNode VSNode;
typedef struct VSCore VSCore;
typedef struct VSPlugin VSPlugin;
typedef struct VSPluginFunction VSPluginFunction;
typedef struct VSFunction VSFunction;
typedef struct VSMap VSMap;
typedef struct VSLogHandle VSLogHandle;
typedef struct VSFrameContext VSFrameContext;
typedef struct VSPLUGINAPI VSPLUGINAPI;
typedef struct VSAPI VSAPI;

typedef enum VSColorFamily {
    cfUndefined = 0,
    cfGray = 1,
    cfRGB = 2,
    cfYUV = 3
} VSColorFamily;

typedef enum VSSampleType {
    stInteger = 0,
    stFloat = 1
} VSSampleType;

/* A preset's identifier packs its description into one number: family in
 * bits 28 and up, sample type from 24, bits per sample from 16, then the
 * horizontal and vertical subsampling a byte each. */
#define MORVANE_VS_VIDEO_ID(family, type, bits, ssw, ssh) \
    (((family) << 28) | ((type) << 24) | ((bits) << 16) | ((ssw) << 8) | (ssh))

typedef enum VSPresetVideoFormat {
    pfNone = 0,

    pfGray8 = MORVANE_VS_VIDEO_ID(cfGray, stInteger, 8, 0, 0),
    pfGray9 = MORVANE_VS_VIDEO_ID(cfGray, stInteger, 9, 0, 0),
    pfGray10 = MORVANE_VS_VIDEO_ID(cfGray, stInteger, 10, 0, 0),
    pfGray12 = MORVANE_VS_VIDEO_ID(cfGray, stInteger, 12, 0, 0),
    pfGray14 = MORVANE_VS_VIDEO_ID(cfGray, stInteger, 14, 0, 0),
    pfGray16 = MORVANE_VS_VIDEO_ID(cfGray, stInteger, 16, 0, 0),
    pfGray32 = MORVANE_VS_VIDEO_ID(cfGray, stInteger, 32, 0, 0),
    pfGrayH = MORVANE_VS_VIDEO_ID(cfGray, stFloat, 16, 0, 0),
    pfGrayS = MORVANE_VS_VIDEO_ID(cfGray, stFloat, 32, 0, 0),

    /* 4:1:0, 4:1:1 and 4:4:0 come in 8 bits only. */
    pfYUV410P8 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 8, 2, 2),
    pfYUV411P8 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 8, 2, 0),
    pfYUV440P8 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 8, 0, 1),

    pfYUV420P8 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 8, 1, 1),
    pfYUV420P9 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 9, 1, 1),
    pfYUV420P10 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 10, 1, 1),
    pfYUV420P12 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 12, 1, 1),
    pfYUV420P14 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 14, 1, 1),
    pfYUV420P16 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 16, 1, 1),
    pfYUV420PH = MORVANE_VS_VIDEO_ID(cfYUV, stFloat, 16, 1, 1),
    pfYUV420PS = MORVANE_VS_VIDEO_ID(cfYUV, stFloat, 32, 1, 1),

    pfYUV422P8 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 8, 1, 0),
    pfYUV422P9 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 9, 1, 0),
    pfYUV422P10 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 10, 1, 0),
    pfYUV422P12 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 12, 1, 0),
    pfYUV422P14 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 14, 1, 0),
    pfYUV422P16 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 16, 1, 0),
    pfYUV422PH = MORVANE_VS_VIDEO_ID(cfYUV, stFloat, 16, 1, 0),
    pfYUV422PS = MORVANE_VS_VIDEO_ID(cfYUV, stFloat, 32, 1, 0),

    pfYUV444P8 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 8, 0, 0),
    pfYUV444P9 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 9, 0, 0),
    pfYUV444P10 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 10, 0, 0),
    pfYUV444P12 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 12, 0, 0),
    pfYUV444P14 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 14, 0, 0),
    pfYUV444P16 = MORVANE_VS_VIDEO_ID(cfYUV, stInteger, 16, 0, 0),
    pfYUV444PH = MORVANE_VS_VIDEO_ID(cfYUV, stFloat, 16, 0, 0),
    pfYUV444PS = MORVANE_VS_VIDEO_ID(cfYUV, stFloat, 32, 0, 0),

    /* RGB presets are named for the bits of all three planes together. */
    pfRGB24 = MORVANE_VS_VIDEO_ID(cfRGB, stInteger, 8, 0, 0),
    pfRGB27 = MORVANE_VS_VIDEO_ID(cfRGB, stInteger, 9, 0, 0),
    pfRGB30 = MORVANE_VS_VIDEO_ID(cfRGB, stInteger, 10, 0, 0),
    pfRGB36 = MORVANE_VS_VIDEO_ID(cfRGB, stInteger, 12, 0, 0),
    pfRGB42 = MORVANE_VS_VIDEO_ID(cfRGB, stInteger, 14, 0, 0),
    pfRGB48 = MORVANE_VS_VIDEO_ID(cfRGB, stInteger, 16, 0, 0),
    pfRGBH = MORVANE_VS_VIDEO_ID(cfRGB, stFloat, 16, 0, 0),
    pfRGBS = MORVANE_VS_VIDEO_ID(cfRGB, stFloat, 32, 0, 0)
} VSPresetVideoFormat;

#undef MORVANE_VS_VIDEO_ID

typedef enum VSFilterMode {
    fmParallel = 0,
    fmParallelRequests = 1,
    fmUnordered = 2,
    fmFrameState = 3
} VSFilterMode;

typedef enum VSMediaType {
    mtVideo = 1,
    mtAudio = 2
} VSMediaType;

/* Formats are plain values in API 4, compared member by member. */
typedef struct VSVideoFormat {
    int colorFamily;
    int sampleType;
    int bitsPerSample;
    int bytesPerSample;
    int subSamplingW;
    int subSamplingH;
    int numPlanes;
} VSVideoFormat;

/* Bit numbers in an audio format's channel layout. */
typedef enum VSAudioChannels {
    acFrontLeft = 0,
    acFrontRight = 1,
    acFrontCenter = 2,
    acLowFrequency = 3,
    acBackLeft = 4,
    acBackRight = 5,
    acFrontLeftOFCenter = 6,
    acFrontRightOFCenter = 7,
    acBackCenter = 8,
    acSideLeft = 9,
    acSideRight = 10,
    acTopCenter = 11,
    acTopFrontLeft = 12,
    acTopFrontCenter = 13,
    acTopFrontRight = 14,
    acTopBackLeft = 15,
    acTopBackCenter = 16,
    acTopBackRight = 17,
    acStereoLeft = 29,
    acStereoRight = 30,
    acWideLeft = 31,
    acWideRight = 32,
    acSurroundDirectLeft = 33,
    acSurroundDirectRight = 34,
    acLowFrequency2 = 35
} VSAudioChannels;

typedef struct VSAudioFormat {
    int sampleType;
    int bitsPerSample;
    int bytesPerSample;
    int numChannels;
    uint64_t channelLayout;
} VSAudioFormat;

typedef enum VSPropertyType {
    ptUnset = 0,
    ptInt = 1,
    ptFloat = 2,
    ptData = 3,
    ptFunction = 4,
    ptVideoNode = 5,
    ptAudioNode = 6,
    ptVideoFrame = 7,
    ptAudioFrame = 8
} VSPropertyType;

/* peError: the map carries an error message instead of values. */
typedef enum VSMapPropertyError {
    peSuccess = 0,
    peUnset = 1,
    peType = 2,
    peError = 3,
    peIndex = 4
} VSMapPropertyError;

typedef enum VSMapAppendMode {
    maReplace = 0,
    maAppend = 1
} VSMapAppendMode;

typedef struct VSCoreInfo {
    const char *versionString;
    int core;
    int api;
    int numThreads;
    int64_t maxFramebufferSize;
    int64_t usedFramebufferSize;
} VSCoreInfo;

/* Filled by getCoreInfo2 (4.2). */
typedef struct VSCoreInfo2 {
    const char *versionString;
    int coreVersion;
    int apiVersion;
    int creationFlags;
    int numThreads;
    int64_t maxFramebufferSize;
    int64_t usedFramebufferSize;
} VSCoreInfo2;

typedef struct VSVideoInfo {
    VSVideoFormat format;
    int64_t fpsNum;
    int64_t fpsDen;
    int width;
    int height;
    int numFrames;
} VSVideoInfo;

typedef struct VSAudioInfo {
    VSAudioFormat format;
    int sampleRate;
    int64_t numSamples;
    int numFrames;
} VSAudioInfo;

typedef enum VSActivationReason {
    arInitial = 0,
    arAllFramesReady = 1,
    arError = -1
} VSActivationReason;

typedef enum VSMessageType {
    mtDebug = 0,
    mtInformation = 1,
    mtWarning = 2,
    mtCritical = 3,
    mtFatal = 4
} VSMessageType;

typedef enum VSCoreCreationFlags {
    ccfEnableGraphInspection = 1,
    ccfDisableAutoLoading = 2,
    ccfDisableLibraryUnloading = 4,
    ccfEnableFrameRefDebug = 8
} VSCoreCreationFlags;

typedef enum VSPluginConfigFlags {
    pcModifiable = 1
} VSPluginConfigFlags;

typedef enum VSDataTypeHint {
    dtUnknown = -1,
    dtBinary = 0,
    dtUtf8 = 1
} VSDataTypeHint;

/* How a filter asks for the frames of one of its sources; the host sizes
 * that source's cache by it. */
typedef enum VSRequestPattern {
    rpGeneral = 0,
    rpNoFrameReuse = 1,
    rpStrictSpatial = 2
#if VAPOURSYNTH_API_MINOR >= 1
    , rpFrameReuseLastOnly = 3
#endif
} VSRequestPattern;

typedef enum VSCacheMode {
    cmAuto = -1,
    cmForceDisable = 0,
    cmForceEnable = 1
} VSCacheMode;

/* Callbacks. */
typedef const VSAPI *(VS_CC *VSGetVapourSynthAPI)(int version);

typedef void (VS_CC *VSPublicFunction)(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi);
typedef void (VS_CC *VSInitPlugin)(VSPlugin *plugin, const VSPLUGINAPI *vspapi);
typedef void (VS_CC *VSFreeFunctionData)(void *userData);
typedef const VSFrame *(VS_CC *VSFilterGetFrame)(int n, int activationReason, void *instanceData, void **frameData, VSFrameContext *frameCtx, VSCore *core, const VSAPI *vsapi);
typedef void (VS_CC *VSFilterFree)(void *instanceData, VSCore *core, const VSAPI *vsapi);
typedef void (VS_CC *VSFrameDoneCallback)(void *userData, const VSFrame *f, int n, VSNode *node, const char *errorMsg);
typedef void (VS_CC *VSLogHandler)(int msgType, const char *msg, void *userData);
typedef void (VS_CC *VSLogHandlerFree)(void *userData);

/* What the host hands VapourSynthPluginInit2: enough to name the plug-in
 * and register its functions. */
struct VSPLUGINAPI {
    int (VS_CC *getAPIVersion)(void) VS_NOEXCEPT;
    int (VS_CC *configPlugin)(const char *identifier, const char *pluginNamespace, const char *name, int pluginVersion, int apiVersion, int flags, VSPlugin *plugin) VS_NOEXCEPT;
    int (VS_CC *registerFunction)(const char *name, const char *args, const char *returnType, VSPublicFunction argsFunc, void *functionData, VSPlugin *plugin) VS_NOEXCEPT;
};

/* One source of a filter and the way the filter reads it. */
typedef struct VSFilterDependency {
    VSNode *source;
    int requestPattern;
} VSFilterDependency;

/* The host's function table; members stay in the published order. */
struct VSAPI {
    /* Filters and nodes. */
    void (VS_CC *createVideoFilter)(VSMap *out, const char *name, const VSVideoInfo *vi, VSFilterGetFrame getFrame, VSFilterFree free, int filterMode, const VSFilterDependency *dependencies, int numDeps, void *instanceData, VSCore *core) VS_NOEXCEPT;
    VSNode *(VS_CC *createVideoFilter2)(const char *name, const VSVideoInfo *vi, VSFilterGetFrame getFrame, VSFilterFree free, int filterMode, const VSFilterDependency *dependencies, int numDeps, void *instanceData, VSCore *core) VS_NOEXCEPT;
    void (VS_CC *createAudioFilter)(VSMap *out, const char *name, const VSAudioInfo *ai, VSFilterGetFrame getFrame, VSFilterFree free, int filterMode, const VSFilterDependency *dependencies, int numDeps, void *instanceData, VSCore *core) VS_NOEXCEPT;
    VSNode *(VS_CC *createAudioFilter2)(const char *name, const VSAudioInfo *ai, VSFilterGetFrame getFrame, VSFilterFree free, int filterMode, const VSFilterDependency *dependencies, int numDeps, void *instanceData, VSCore *core) VS_NOEXCEPT;
    int (VS_CC *setLinearFilter)(VSNode *node) VS_NOEXCEPT;
    void (VS_CC *setCacheMode)(VSNode *node, int mode) VS_NOEXCEPT;
    void (VS_CC *setCacheOptions)(VSNode *node, int fixedSize, int maxSize, int maxHistorySize) VS_NOEXCEPT;

    void (VS_CC *freeNode)(VSNode *node) VS_NOEXCEPT;
    VSNode *(VS_CC *addNodeRef)(VSNode *node) VS_NOEXCEPT;
    int (VS_CC *getNodeType)(VSNode *node) VS_NOEXCEPT;
    const VSVideoInfo *(VS_CC *getVideoInfo)(VSNode *node) VS_NOEXCEPT;
    const VSAudioInfo *(VS_CC *getAudioInfo)(VSNode *node) VS_NOEXCEPT;

    /* Frames. */
    VSFrame *(VS_CC *newVideoFrame)(const VSVideoFormat *format, int width, int height, const VSFrame *propSrc, VSCore *core) VS_NOEXCEPT;
    VSFrame *(VS_CC *newVideoFrame2)(const VSVideoFormat *format, int width, int height, const VSFrame **planeSrc, const int *planes, const VSFrame *propSrc, VSCore *core) VS_NOEXCEPT;
    VSFrame *(VS_CC *newAudioFrame)(const VSAudioFormat *format, int numSamples, const VSFrame *propSrc, VSCore *core) VS_NOEXCEPT;
    VSFrame *(VS_CC *newAudioFrame2)(const VSAudioFormat *format, int numSamples, const VSFrame **channelSrc, const int *channels, const VSFrame *propSrc, VSCore *core) VS_NOEXCEPT;
    void (VS_CC *freeFrame)(const VSFrame *f) VS_NOEXCEPT;
    const VSFrame *(VS_CC *addFrameRef)(const VSFrame *f) VS_NOEXCEPT;
    VSFrame *(VS_CC *copyFrame)(const VSFrame *f, VSCore *core) VS_NOEXCEPT;
    const VSMap *(VS_CC *getFramePropertiesRO)(const VSFrame *f) VS_NOEXCEPT;
    VSMap *(VS_CC *getFramePropertiesRW)(VSFrame *f) VS_NOEXCEPT;

    /* Strides count bytes. */
    ptrdiff_t (VS_CC *getStride)(const VSFrame *f, int plane) VS_NOEXCEPT;
    const uint8_t *(VS_CC *getReadPtr)(const VSFrame *f, int plane) VS_NOEXCEPT;
    uint8_t *(VS_CC *getWritePtr)(VSFrame *f, int plane) VS_NOEXCEPT;

    const VSVideoFormat *(VS_CC *getVideoFrameFormat)(const VSFrame *f) VS_NOEXCEPT;
    const VSAudioFormat *(VS_CC *getAudioFrameFormat)(const VSFrame *f) VS_NOEXCEPT;
    int (VS_CC *getFrameType)(const VSFrame *f) VS_NOEXCEPT;
    int (VS_CC *getFrameWidth)(const VSFrame *f, int plane) VS_NOEXCEPT;
    int (VS_CC *getFrameHeight)(const VSFrame *f, int plane) VS_NOEXCEPT;
    int (VS_CC *getFrameLength)(const VSFrame *f) VS_NOEXCEPT;

    /* Formats; the name buffers hold 32 bytes. */
    int (VS_CC *getVideoFormatName)(const VSVideoFormat *format, char *buffer) VS_NOEXCEPT;
    int (VS_CC *getAudioFormatName)(const VSAudioFormat *format, char *buffer) VS_NOEXCEPT;
    int (VS_CC *queryVideoFormat)(VSVideoFormat *format, int colorFamily, int sampleType, int bitsPerSample, int subSamplingW, int subSamplingH, VSCore *core) VS_NOEXCEPT;
    int (VS_CC *queryAudioFormat)(VSAudioFormat *format, int sampleType, int bitsPerSample, uint64_t channelLayout, VSCore *core) VS_NOEXCEPT;
    uint32_t (VS_CC *queryVideoFormatID)(int colorFamily, int sampleType, int bitsPerSample, int subSamplingW, int subSamplingH, VSCore *core) VS_NOEXCEPT;
    int (VS_CC *getVideoFormatByID)(VSVideoFormat *format, uint32_t id, VSCore *core) VS_NOEXCEPT;

    /* Frame requests: getFrame and getFrameAsync outside a filter's
     * getFrame, the rest inside it. */
    const VSFrame *(VS_CC *getFrame)(int n, VSNode *node, char *errorMsg, int bufSize) VS_NOEXCEPT;
    void (VS_CC *getFrameAsync)(int n, VSNode *node, VSFrameDoneCallback callback, void *userData) VS_NOEXCEPT;
    const VSFrame *(VS_CC *getFrameFilter)(int n, VSNode *node, VSFrameContext *frameCtx) VS_NOEXCEPT;
    void (VS_CC *requestFrameFilter)(int n, VSNode *node, VSFrameContext *frameCtx) VS_NOEXCEPT;
    void (VS_CC *releaseFrameEarly)(VSNode *node, int n, VSFrameContext *frameCtx) VS_NOEXCEPT;
    void (VS_CC *cacheFrame)(const VSFrame *frame, int n, VSFrameContext *frameCtx) VS_NOEXCEPT;
    void (VS_CC *setFilterError)(const char *errorMessage, VSFrameContext *frameCtx) VS_NOEXCEPT;

    /* Functions as values. */
    VSFunction *(VS_CC *createFunction)(VSPublicFunction func, void *userData, VSFreeFunctionData free, VSCore *core) VS_NOEXCEPT;
    void (VS_CC *freeFunction)(VSFunction *f) VS_NOEXCEPT;
    VSFunction *(VS_CC *addFunctionRef)(VSFunction *f) VS_NOEXCEPT;
    void (VS_CC *callFunction)(VSFunction *func, const VSMap *in, VSMap *out) VS_NOEXCEPT;

    /* Maps. */
    VSMap *(VS_CC *createMap)(void) VS_NOEXCEPT;
    void (VS_CC *freeMap)(VSMap *map) VS_NOEXCEPT;
    void (VS_CC *clearMap)(VSMap *map) VS_NOEXCEPT;
    void (VS_CC *copyMap)(const VSMap *src, VSMap *dst) VS_NOEXCEPT;

    void (VS_CC *mapSetError)(VSMap *map, const char *errorMessage) VS_NOEXCEPT;
    const char *(VS_CC *mapGetError)(const VSMap *map) VS_NOEXCEPT;

    int (VS_CC *mapNumKeys)(const VSMap *map) VS_NOEXCEPT;
    const char *(VS_CC *mapGetKey)(const VSMap *map, int index) VS_NOEXCEPT;
    int (VS_CC *mapDeleteKey)(VSMap *map, const char *key) VS_NOEXCEPT;
    int (VS_CC *mapNumElements)(const VSMap *map, const char *key) VS_NOEXCEPT;
    int (VS_CC *mapGetType)(const VSMap *map, const char *key) VS_NOEXCEPT;
    int (VS_CC *mapSetEmpty)(VSMap *map, const char *key, int type) VS_NOEXCEPT;

    int64_t (VS_CC *mapGetInt)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    int (VS_CC *mapGetIntSaturated)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    const int64_t *(VS_CC *mapGetIntArray)(const VSMap *map, const char *key, int *error) VS_NOEXCEPT;
    int (VS_CC *mapSetInt)(VSMap *map, const char *key, int64_t i, int append) VS_NOEXCEPT;
    int (VS_CC *mapSetIntArray)(VSMap *map, const char *key, const int64_t *i, int size) VS_NOEXCEPT;

    double (VS_CC *mapGetFloat)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    float (VS_CC *mapGetFloatSaturated)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    const double *(VS_CC *mapGetFloatArray)(const VSMap *map, const char *key, int *error) VS_NOEXCEPT;
    int (VS_CC *mapSetFloat)(VSMap *map, const char *key, double d, int append) VS_NOEXCEPT;
    int (VS_CC *mapSetFloatArray)(VSMap *map, const char *key, const double *d, int size) VS_NOEXCEPT;

    const char *(VS_CC *mapGetData)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    int (VS_CC *mapGetDataSize)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    int (VS_CC *mapGetDataTypeHint)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    int (VS_CC *mapSetData)(VSMap *map, const char *key, const char *data, int size, int type, int append) VS_NOEXCEPT;

    /* The Consume setters take over the caller's reference even when they fail. */
    VSNode *(VS_CC *mapGetNode)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    int (VS_CC *mapSetNode)(VSMap *map, const char *key, VSNode *node, int append) VS_NOEXCEPT;
    int (VS_CC *mapConsumeNode)(VSMap *map, const char *key, VSNode *node, int append) VS_NOEXCEPT;

    const VSFrame *(VS_CC *mapGetFrame)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    int (VS_CC *mapSetFrame)(VSMap *map, const char *key, const VSFrame *f, int append) VS_NOEXCEPT;
    int (VS_CC *mapConsumeFrame)(VSMap *map, const char *key, const VSFrame *f, int append) VS_NOEXCEPT;

    VSFunction *(VS_CC *mapGetFunction)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    int (VS_CC *mapSetFunction)(VSMap *map, const char *key, VSFunction *func, int append) VS_NOEXCEPT;
    int (VS_CC *mapConsumeFunction)(VSMap *map, const char *key, VSFunction *func, int append) VS_NOEXCEPT;

    /* Plug-ins and their functions; the getNext functions start from NULL. */
    int (VS_CC *registerFunction)(const char *name, const char *args, const char *returnType, VSPublicFunction argsFunc, void *functionData, VSPlugin *plugin) VS_NOEXCEPT;
    VSPlugin *(VS_CC *getPluginByID)(const char *identifier, VSCore *core) VS_NOEXCEPT;
    VSPlugin *(VS_CC *getPluginByNamespace)(const char *ns, VSCore *core) VS_NOEXCEPT;
    VSPlugin *(VS_CC *getNextPlugin)(VSPlugin *plugin, VSCore *core) VS_NOEXCEPT;
    const char *(VS_CC *getPluginName)(VSPlugin *plugin) VS_NOEXCEPT;
    const char *(VS_CC *getPluginID)(VSPlugin *plugin) VS_NOEXCEPT;
    const char *(VS_CC *getPluginNamespace)(VSPlugin *plugin) VS_NOEXCEPT;
    VSPluginFunction *(VS_CC *getNextPluginFunction)(VSPluginFunction *func, VSPlugin *plugin) VS_NOEXCEPT;
    VSPluginFunction *(VS_CC *getPluginFunctionByName)(const char *name, VSPlugin *plugin) VS_NOEXCEPT;
    const char *(VS_CC *getPluginFunctionName)(VSPluginFunction *func) VS_NOEXCEPT;
    const char *(VS_CC *getPluginFunctionArguments)(VSPluginFunction *func) VS_NOEXCEPT;
    const char *(VS_CC *getPluginFunctionReturnType)(VSPluginFunction *func) VS_NOEXCEPT;
    const char *(VS_CC *getPluginPath)(const VSPlugin *plugin) VS_NOEXCEPT;
    int (VS_CC *getPluginVersion)(const VSPlugin *plugin) VS_NOEXCEPT;
    VSMap *(VS_CC *invoke)(VSPlugin *plugin, const char *name, const VSMap *args) VS_NOEXCEPT;

    /* The core. */
    VSCore *(VS_CC *createCore)(int flags) VS_NOEXCEPT;
    void (VS_CC *freeCore)(VSCore *core) VS_NOEXCEPT;
    int64_t (VS_CC *setMaxCacheSize)(int64_t bytes, VSCore *core) VS_NOEXCEPT;
    int (VS_CC *setThreadCount)(int threads, VSCore *core) VS_NOEXCEPT;
    void (VS_CC *getCoreInfo)(VSCore *core, VSCoreInfo *info) VS_NOEXCEPT;
    int (VS_CC *getAPIVersion)(void) VS_NOEXCEPT;

    /* Logging. */
    void (VS_CC *logMessage)(int msgType, const char *msg, VSCore *core) VS_NOEXCEPT;
    VSLogHandle *(VS_CC *addLogHandler)(VSLogHandler handler, VSLogHandlerFree free, void *userData, VSCore *core) VS_NOEXCEPT;
    int (VS_CC *removeLogHandler)(VSLogHandle *handle, VSCore *core) VS_NOEXCEPT;

#if VAPOURSYNTH_API_MINOR >= 1
    /* 4.1: caches and the filter graph, for hosts and tools rather than filters. */
    void (VS_CC *clearNodeCache)(VSNode *node) VS_NOEXCEPT;
    void (VS_CC *clearCoreCaches)(VSCore *core) VS_NOEXCEPT;

    const char *(VS_CC *getNodeName)(VSNode *node) VS_NOEXCEPT;
    int (VS_CC *getNodeFilterMode)(VSNode *node) VS_NOEXCEPT;
    int (VS_CC *getNumNodeDependencies)(VSNode *node) VS_NOEXCEPT;
    const VSFilterDependency *(VS_CC *getNodeDependency)(VSNode *node, int index) VS_NOEXCEPT;

    /* Times in nanoseconds. */
    int (VS_CC *getCoreNodeTiming)(VSCore *core) VS_NOEXCEPT;
    void (VS_CC *setCoreNodeTiming)(VSCore *core, int enable) VS_NOEXCEPT;
    int64_t (VS_CC *getNodeProcessingTime)(VSNode *node, int reset) VS_NOEXCEPT;
    int64_t (VS_CC *getFreedNodeProcessingTime)(VSCore *core, int reset) VS_NOEXCEPT;

#if VAPOURSYNTH_API_MINOR >= 2
    /* 4.2 */
    void (VS_CC *getCoreInfo2)(VSCore *core, VSCoreInfo2 *info) VS_NOEXCEPT;

#if defined(VS_GRAPH_API)
    /* Debugging aids whose use needs the host's exact minor version; level 0
     * is the function that made the node, higher levels its callers. */
    const char *(VS_CC *getNodeCreationFunctionName)(VSNode *node, int level) VS_NOEXCEPT;
    const char *(VS_CC *getNodeCreationPluginID)(VSNode *node, int level) VS_NOEXCEPT;
    const char *(VS_CC *getNodeCreationPluginNS)(VSNode *node, int level) VS_NOEXCEPT;
    const VSMap *(VS_CC *getNodeCreationFunctionArguments)(VSNode *node, int level) VS_NOEXCEPT;
#endif
#endif
#endif
};

VS_EXTERNAL_API(const VSAPI *) getVapourSynthAPI(int version) VS_NOEXCEPT;

#endif /* MORVANE_VAPOURSYNTH_API4_H */
