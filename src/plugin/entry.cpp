// The plug-in's only export: announces the plug-in and registers the filters
// of this build. Nothing is allocated or kept, and nothing thrown.
#include "plugin/registry.h"

#include <VapourSynth.h>

VS_EXTERNAL_API(void)
VapourSynthPluginInit(VSConfigPlugin configFunc, VSRegisterFunction registerFunc, VSPlugin *plugin) noexcept {
    configFunc("com.trans.morvane", "trans", "VapourSynth transition plugin", VAPOURSYNTH_API_MAJOR, 1, plugin);
    const morvane::FilterTable table = morvane::registeredFilters();
    for (int i = 0; i < table.count; i++)
        registerFunc(table.rows[i].filter.name, table.rows[i].filter.args, table.rows[i].create(), nullptr, plugin);
}
