// Plug-ins through the API 4 face: the table an entry point gets, the calls
// of create functions, and looking up plug-ins and their functions.
#include "face.h"

namespace standin::api4 {
namespace {

// Carries plug-in registration, lookup and calls between API 4's types and the bridge. An entry
// point receives the small table from pluginTable, through which it configures its plug-in and
// registers functions; a create function later receives the full table. The bridge holds plug-in
// functions under the neutral type AnyFunction, so the casts away from the real type and back to
// it both happen here. The lookups unwrap their arguments, ask the bridge and wrap the answer.
int VS_CC getAPIVersion() noexcept { return VAPOURSYNTH_API_VERSION; }

int VS_CC configPlugin(const char *identifier, const char *pluginNamespace, const char *name, int pluginVersion,
                       int apiVersion, int flags, VSPlugin *plugin) noexcept {
    return bridge::configurePlugin(bridged(plugin), identifier, pluginNamespace, name, pluginVersion, apiVersion,
                                   flags);
}

int VS_CC registerFunction(const char *name, const char *args, const char *returnType, VSPublicFunction argsFunc,
                           void *functionData, VSPlugin *plugin) noexcept {
    // The function's real type is lost in this cast, and callCreate must cast back to
    // VSPublicFunction, the same type, before calling; a call through a different function type is
    // undefined.
    return bridge::registerFunction(bridged(plugin), name, args, returnType,
                                    reinterpret_cast<bridge::AnyFunction>(argsFunc), functionData,
                                    "registerFunction");
}

VSPlugin *VS_CC getPluginByID(const char *identifier, VSCore *core) noexcept {
    return exposed(bridge::pluginById(bridged(core), identifier));
}

VSPlugin *VS_CC getPluginByNamespace(const char *ns, VSCore *core) noexcept {
    return exposed(bridge::pluginByNamespace(bridged(core), ns));
}

// The bridge takes the core first and the plug-in second, the reverse of the order here.
VSPlugin *VS_CC getNextPlugin(VSPlugin *plugin, VSCore *core) noexcept {
    return exposed(bridge::nextPlugin(bridged(core), bridged(plugin)));
}

const char *VS_CC getPluginName(VSPlugin *plugin) noexcept { return bridge::pluginName(bridged(plugin)); }
const char *VS_CC getPluginID(VSPlugin *plugin) noexcept { return bridge::pluginId(bridged(plugin)); }
const char *VS_CC getPluginNamespace(VSPlugin *plugin) noexcept { return bridge::pluginNamespace(bridged(plugin)); }
const char *VS_CC getPluginPath(const VSPlugin *plugin) noexcept { return bridge::pluginPath(bridged(plugin)); }
int VS_CC getPluginVersion(const VSPlugin *plugin) noexcept { return bridge::pluginVersion(bridged(plugin)); }

VSPluginFunction *VS_CC getNextPluginFunction(VSPluginFunction *func, VSPlugin *plugin) noexcept {
    return exposed(bridge::nextFunction(bridged(plugin), bridged(func)));
}

VSPluginFunction *VS_CC getPluginFunctionByName(const char *name, VSPlugin *plugin) noexcept {
    return exposed(bridge::functionByName(bridged(plugin), name));
}

const char *VS_CC getPluginFunctionName(VSPluginFunction *func) noexcept {
    return bridge::functionName(bridged(func));
}

const char *VS_CC getPluginFunctionArguments(VSPluginFunction *func) noexcept {
    return bridge::functionArguments(bridged(func));
}

const char *VS_CC getPluginFunctionReturnType(VSPluginFunction *func) noexcept {
    return bridge::functionReturnType(bridged(func));
}

VSMap *VS_CC invoke(VSPlugin *plugin, const char *name, const VSMap *args) noexcept {
    // A call without arguments still needs a map, an empty one; null ends the process.
    if (!plugin || !name || !args)
        detail::fatal("invoke: null argument");
    return exposed(bridge::invoke(bridged(plugin), name, bridged(args)));
}

// The braces set the slots to null and the constructor fills them by hand. No scan follows as in
// the full table, so a slot added to VSPLUGINAPI needs its own line here.
struct PluginTable {
    VSPLUGINAPI api{};
    PluginTable() {
        api.getAPIVersion = getAPIVersion;
        api.configPlugin = configPlugin;
        api.registerFunction = registerFunction;
    }
};

}  // namespace

const VSPLUGINAPI *pluginTable() {
    // Built on the first call, once even if several threads arrive together, and kept until the
    // process ends, so a plug-in may hold on to the pointer.
    static const PluginTable t;
    return &t.api;
}

// registerFunction sits in both tables, while configPlugin is in the entry point's table alone.
// The getAPIVersion slot of the full table is filled by that table's own constructor.
void installPluginApi(VSAPI &api) {
    api.registerFunction = registerFunction;
    api.getPluginByID = getPluginByID;
    api.getPluginByNamespace = getPluginByNamespace;
    api.getNextPlugin = getNextPlugin;
    api.getPluginName = getPluginName;
    api.getPluginID = getPluginID;
    api.getPluginNamespace = getPluginNamespace;
    api.getNextPluginFunction = getNextPluginFunction;
    api.getPluginFunctionByName = getPluginFunctionByName;
    api.getPluginFunctionName = getPluginFunctionName;
    api.getPluginFunctionArguments = getPluginFunctionArguments;
    api.getPluginFunctionReturnType = getPluginFunctionReturnType;
    api.getPluginPath = getPluginPath;
    api.getPluginVersion = getPluginVersion;
    api.invoke = invoke;
}

}  // namespace standin::api4

namespace standin::bridge {

// The entry must really be an API 4 entry point, because AnyFunction no longer tells and the cast
// cannot check.
void callEntryPoint(AnyFunction entry, Plugin *plugin) {
    reinterpret_cast<VSInitPlugin>(entry)(api4::exposed(plugin), api4::pluginTable());
}

// Nothing is returned: the create function leaves its results or its error in out, and the caller
// has to look there. The same condition holds as for the entry point, that create was registered
// as a VSPublicFunction.
void callCreate(AnyFunction create, const Map *in, Map *out, void *userData, Core *core) {
    reinterpret_cast<VSPublicFunction>(create)(api4::exposed(in), api4::exposed(out), userData, api4::exposed(core),
                                               api4::table());
}

}  // namespace standin::bridge
