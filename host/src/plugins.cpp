// Loading plug-ins through their entry point (API 3 or API 4), parsing
// argument strings of either API, and checking every call against them
// before the create function runs.
#include "internal.h"
#include "platform.h"

#include <cctype>
#include <memory>
#include <stdexcept>

namespace standin {

namespace {

bool validName(const std::string &name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

std::vector<std::string> split(const std::string &s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = s.find(sep, start);
        parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// The argument types of each API, and the map type a value must have. The
// audio types have none: this host has no audio.
struct ArgType {
    const char *name;
    char code;
    int api;  // 0: both
};

constexpr ArgType kArgTypes[] = {
    {"int", ptInt, 0},      {"float", ptFloat, 0},   {"data", ptData, 0},     {"func", ptFunction, 0},
    {"clip", ptNode, 3},    {"frame", ptFrame, 3},   {"vnode", ptNode, 4},    {"vframe", ptFrame, 4},
    {"anode", ptUnset, 4},  {"aframe", ptUnset, 4},
};

const ArgType *argType(const std::string &name, int api) {
    for (const ArgType &t : kArgTypes)
        if (name == t.name && (t.api == 0 || t.api == api))
            return &t;
    return nullptr;
}

}  // namespace

std::vector<ArgSpec> parseArgString(const std::string &args, int api) {
    if (api != 3 && api != 4)
        throw std::invalid_argument("there is no API version " + std::to_string(api));
    std::vector<ArgSpec> parsed;
    for (const std::string &entry : split(args, ';')) {
        if (entry.empty())
            continue;  // the string ends in ';'
        auto bad = [&](const std::string &why) {
            return std::invalid_argument("argument \"" + entry + "\": " + why);
        };
        std::vector<std::string> parts = split(entry, ':');
        if (parts.size() < 2)
            throw bad("needs a name and a type");
        ArgSpec argSpec;
        argSpec.name = parts[0];
        if (!validName(argSpec.name))
            throw bad("invalid name");
        std::string type = parts[1];
        if (type.size() > 2 && type.compare(type.size() - 2, 2, "[]") == 0) {
            argSpec.array = true;
            type.resize(type.size() - 2);
        }
        const ArgType *known = argType(type, api);
        if (!known)
            throw bad("unknown type \"" + parts[1] + "\"");
        argSpec.type = known->code;
        argSpec.typeName = type;
        for (size_t i = 2; i < parts.size(); i++) {
            if (parts[i] == "opt")
                argSpec.optional = true;
            else if (parts[i] == "empty")
                argSpec.empty = true;
            else
                throw bad("unknown flag \"" + parts[i] + "\"");
        }
        for (const ArgSpec &other : parsed)
            if (other.name == argSpec.name)
                throw bad("the name is used twice");
        parsed.push_back(argSpec);
    }
    return parsed;
}

const FunctionInfo *PluginInfo::function(const std::string &name) const {
    for (const FunctionInfo &f : functions)
        if (f.name == name)
            return &f;
    return nullptr;
}

namespace detail {
namespace {

constexpr int kModifiable = 1;  // API 4's pcModifiable: functions may be registered later

// The first problem of a call, in the real host's order: each declared
// argument in turn, then names the function does not take.
std::string checkArguments(const FunctionInfo &f, const VSMap *args) {
    size_t matched = 0;
    for (const ArgSpec &a : f.parsedArgs) {
        const VSMap::Entry *e = nullptr;
        for (const VSMap::Entry &candidate : args->entries)
            if (candidate.key == a.name)
                e = &candidate;
        if (!e) {
            if (!a.optional)
                return f.name + ": argument " + a.name + " is required";
            continue;
        }
        matched++;
        if (e->type != a.type)
            return f.name + ": argument " + a.name + " is not of the correct type";
        if (!a.array && e->size() > 1)
            return f.name + ": argument " + a.name + " is not of array type but more than one value was supplied";
        if (!a.empty && e->size() < 1)
            return f.name + ": argument " + a.name + " does not accept empty arrays";
    }
    if (matched == args->entries.size())
        return {};
    std::string unknown;
    for (const VSMap::Entry &e : args->entries) {
        bool known = false;
        for (const ArgSpec &a : f.parsedArgs)
            known = known || a.name == e.key;
        if (!known)
            unknown += (unknown.empty() ? "" : ", ") + e.key;
    }
    return f.name + ": no argument(s) named " + unknown;
}

// What configPlugin of either face records; false when it may not.
bool configure(VSPlugin *plugin, const char *identifier, const char *ns, const char *name, int apiVersion,
               int pluginVersion, int flags, const char *caller) noexcept {
    if (!plugin || !identifier || !ns || !name)
        fatal(std::string(caller) + ": null argument");
    PluginInfo &info = plugin->info;
    return guarded(caller, false, [&] {
        if (++info.configCalls > 1) {
            plugin->host->fault("configPlugin called more than once by " + info.path);
            return false;
        }
        info.identifier = identifier;
        info.ns = ns;
        info.displayName = name;
        info.apiVersion = apiVersion;
        info.pluginVersion = pluginVersion;
        info.flags = flags;
        info.readOnly = (flags & kModifiable) == 0;
        return true;
    });
}

// What registerFunction of either face records; false, with a fault, when
// the function cannot be registered.
bool addFunction(VSPlugin *plugin, const char *name, const char *args, const char *returnType,
                 VSPublicFunction create, void *userData, const char *caller) noexcept {
    if (!plugin || !name || !args || !returnType || !create)
        fatal(std::string(caller) + ": null argument");
    HostState *host = plugin->host;
    PluginInfo &info = plugin->info;
    return guarded(caller, false, [&] {
        const std::string where = std::string("registerFunction(") + name + ") of " + info.path;
        if (info.configCalls == 0) {
            host->fault(where + ": called before configPlugin");
            return false;
        }
        if (plugin->initDone && info.readOnly) {
            host->fault(where + ": the plug-in is read-only and its entry point has returned");
            return false;
        }
        if (!validName(name) || info.function(name)) {
            host->fault(where + ": invalid or repeated function name");
            return false;
        }
        FunctionInfo f;
        f.name = name;
        f.args = args;
        f.returnType = returnType;
        try {
            f.parsedArgs = parseArgString(args, plugin->api);
            if (f.returnType != "any")
                parseArgString(f.returnType, plugin->api);
        } catch (const std::invalid_argument &e) {
            host->fault(where + ": " + e.what());
            return false;
        }
        f.create = create;
        f.userData = userData;
        info.functions.push_back(std::move(f));
        return true;
    });
}

void VS_CC configPlugin(const char *identifier, const char *ns, const char *name, int apiVersion, int readOnly,
                        VSPlugin *plugin) noexcept {
    configure(plugin, identifier, ns, name, apiVersion, -1, readOnly ? 0 : kModifiable, "configPlugin");
}

void VS_CC registerFunction(const char *name, const char *args, VSPublicFunction create, void *userData,
                            VSPlugin *plugin) noexcept {
    addFunction(plugin, name, args, "any", create, userData, "registerFunction");
}

VSPlugin *VS_CC getPluginById(const char *identifier, VSCore *core) noexcept {
    HostState *host = hostOf(core, "getPluginById");
    std::lock_guard lock(host->pluginMutex);
    for (auto &p : host->plugins)
        if (identifier && p->info.identifier == identifier)
            return p.get();
    return nullptr;
}

VSPlugin *VS_CC getPluginByNs(const char *ns, VSCore *core) noexcept {
    HostState *host = hostOf(core, "getPluginByNs");
    std::lock_guard lock(host->pluginMutex);
    for (auto &p : host->plugins)
        if (ns && p->info.ns == ns)
            return p.get();
    return nullptr;
}

const char *VS_CC getPluginPath(const VSPlugin *plugin) noexcept {
    if (!plugin)
        fatal("getPluginPath: null plug-in");
    return plugin->info.path.c_str();
}

// Null when the call runs out of memory before its result map exists; an
// exception out of the create function becomes an error on the result.
VSMap *VS_CC invoke(VSPlugin *plugin, const char *name, const VSMap *args) noexcept {
    if (!plugin || !name || !args)
        fatal("invoke: null argument");
    return guarded("invoke", static_cast<VSMap *>(nullptr), [&] { return invokeFunction(plugin, name, args); });
}

int apiMajor(int apiVersion) { return apiVersion >= 0x10000 ? apiVersion >> 16 : apiVersion; }

std::string versionText(int apiVersion) {
    return std::to_string(apiMajor(apiVersion)) + "." + std::to_string(apiVersion >= 0x10000 ? apiVersion & 0xffff : 0);
}

// Why a plug-in's API version is not one this face offers; empty when it is.
std::string apiMismatch(int api, int apiVersion) {
    if (api == 3)
        return apiMajor(apiVersion) == 3 ? std::string()
                                         : "requires API version " + std::to_string(apiMajor(apiVersion)) +
                                               "; this host offers 3";
    const int offered = bridge::api4Version();
    if (apiMajor(apiVersion) == 4 && (apiVersion < 0x10000 || apiVersion <= offered))
        return {};
    return "requires API version " + versionText(apiVersion) + "; this host offers " + versionText(offered);
}

}  // namespace

VSMap *invokeFunction(VSPlugin *plugin, const std::string &name, const VSMap *args) {
    auto out = std::make_unique<VSMap>();
    const FunctionInfo *f = plugin->info.function(name);
    if (!f) {
        hostApi()->setError(out.get(), ("Function '" + name + "' not found in " + plugin->info.ns).c_str());
        return out.release();
    }
    std::string problem = checkArguments(*f, args);
    if (!problem.empty()) {
        hostApi()->setError(out.get(), problem.c_str());
        return out.release();
    }
    VSMap *result = out.get();
    bool done = guarded(f->name.c_str(), false, [&] {
        if (plugin->api == 4)
            bridge::callCreate(reinterpret_cast<bridge::AnyFunction>(f->create), handle(args), handle(result),
                               f->userData, handle(&plugin->host->core));
        else
            f->create(args, result, f->userData, &plugin->host->core, hostApi());
        return true;
    });
    if (!done) {
        // Exceptions must not cross the plug-in's C boundary.
        const std::string message = f->name + ": an exception escaped the create function";
        plugin->host->fault(message);
        hostApi()->setError(result, message.c_str());
    }
    return out.release();
}

const PluginInfo &loadPluginInto(HostState *host, const std::string &path, PluginFace face) {
    std::string why;
    platform::LibraryHandle handle = platform::openLibrary(path, why);
    if (!handle)
        throw std::runtime_error("cannot load " + path + ": " + why);
    auto plugin = std::make_unique<VSPlugin>();
    plugin->host = host;
    plugin->handle = handle;
    plugin->info.path = path;
    auto refuseWith = [&](const std::string &message) {
        platform::closeLibrary(handle);
        return std::runtime_error(message);
    };
    auto refuse = [&](const std::string &why) { return refuseWith(path + ": " + why); };

    // Every host since release 55 takes the API 4 entry point first.
    void *init2 = platform::findSymbol(handle, "VapourSynthPluginInit2");
    void *init = platform::findSymbol(handle, "VapourSynthPluginInit");
    PluginInfo &info = plugin->info;
    info.exportsInit2 = init2 != nullptr;
    info.exportsInit = init != nullptr;
    const bool api4 = face == PluginFace::Api4 || (face == PluginFace::AsHostsDo && init2);
    if (api4 ? !init2 : !init) {
        if (face == PluginFace::Api3 && init2)
            throw refuse("no VapourSynthPluginInit entry point (the library has only the API 4 one)");
        throw refuseWith("No entry point found in " + path);
    }
    plugin->api = info.api = api4 ? 4 : 3;
    if (api4)
        bridge::callEntryPoint(reinterpret_cast<bridge::AnyFunction>(init2), detail::handle(plugin.get()));
    else
        reinterpret_cast<VSInitPlugin>(init)(configPlugin, registerFunction, plugin.get());
    plugin->initDone = true;

    if (info.configCalls == 0)
        throw refuse("the entry point did not call configPlugin");
    const std::string mismatch = apiMismatch(info.api, info.apiVersion);
    if (!mismatch.empty())
        throw refuse(mismatch);
    std::lock_guard lock(host->pluginMutex);
    for (auto &p : host->plugins) {
        if (p->info.identifier == info.identifier)
            throw refuse("a plug-in with the identifier " + info.identifier + " is already loaded (from " +
                         p->info.path + ")");
        if (p->info.ns == info.ns)
            throw refuse("a plug-in with the namespace " + info.ns + " is already loaded (from " + p->info.path + ")");
    }
    host->plugins.push_back(std::move(plugin));
    return host->plugins.back()->info;
}

void unloadPlugins(HostState *host) {
    std::lock_guard lock(host->pluginMutex);
    for (auto it = host->plugins.rbegin(); it != host->plugins.rend(); ++it)
        platform::closeLibrary((*it)->handle);
    host->plugins.clear();
}

void installPluginApi(VSAPI &api) {
    api.registerFunction = registerFunction;
    api.getPluginById = getPluginById;
    api.getPluginByNs = getPluginByNs;
    api.getPluginPath = getPluginPath;
    api.invoke = invoke;
}

}  // namespace detail

// The API 4 face's way to the same plug-ins.
namespace bridge {

using detail::record;

namespace {

const FunctionInfo *functionRecord(const PluginFunction *function) {
    if (!function)
        detail::fatal("null plug-in function");
    return reinterpret_cast<const FunctionInfo *>(function);
}

PluginFunction *functionHandle(const FunctionInfo *function) {
    return reinterpret_cast<PluginFunction *>(const_cast<FunctionInfo *>(function));
}

const VSPlugin *checkedPlugin(const Plugin *plugin, const char *caller) {
    if (!plugin)
        detail::fatal(std::string(caller) + ": null plug-in");
    return record(plugin);
}

}  // namespace

bool configurePlugin(Plugin *plugin, const char *identifier, const char *ns, const char *name, int pluginVersion,
                     int apiVersion, int flags) noexcept {
    return detail::configure(record(plugin), identifier, ns, name, apiVersion, pluginVersion, flags, "configPlugin");
}

bool registerFunction(Plugin *plugin, const char *name, const char *args, const char *returnType, AnyFunction create,
                      void *userData, const char *caller) noexcept {
    return detail::addFunction(record(plugin), name, args, returnType, reinterpret_cast<VSPublicFunction>(create),
                               userData, caller);
}

Plugin *pluginById(Core *core, const char *identifier) noexcept {
    return detail::handle(detail::getPluginById(identifier, record(core)));
}

Plugin *pluginByNamespace(Core *core, const char *ns) noexcept {
    return detail::handle(detail::getPluginByNs(ns, record(core)));
}

Plugin *nextPlugin(Core *core, const Plugin *plugin) noexcept {
    detail::HostState *host = detail::hostOf(core, "getNextPlugin");
    std::lock_guard lock(host->pluginMutex);
    auto &plugins = host->plugins;
    size_t next = 0;
    if (plugin) {
        while (next < plugins.size() && plugins[next].get() != record(plugin))
            next++;
        next++;
    }
    return next < plugins.size() ? detail::handle(plugins[next].get()) : nullptr;
}

const char *pluginName(const Plugin *plugin) noexcept {
    return checkedPlugin(plugin, "getPluginName")->info.displayName.c_str();
}

const char *pluginId(const Plugin *plugin) noexcept { return checkedPlugin(plugin, "getPluginID")->info.identifier.c_str(); }

const char *pluginNamespace(const Plugin *plugin) noexcept {
    return checkedPlugin(plugin, "getPluginNamespace")->info.ns.c_str();
}

const char *pluginPath(const Plugin *plugin) noexcept { return checkedPlugin(plugin, "getPluginPath")->info.path.c_str(); }

int pluginVersion(const Plugin *plugin) noexcept { return checkedPlugin(plugin, "getPluginVersion")->info.pluginVersion; }

PluginFunction *nextFunction(const Plugin *plugin, const PluginFunction *function) noexcept {
    const std::vector<FunctionInfo> &functions = checkedPlugin(plugin, "getNextPluginFunction")->info.functions;
    size_t next = 0;
    if (function) {
        while (next < functions.size() && &functions[next] != functionRecord(function))
            next++;
        next++;
    }
    return next < functions.size() ? functionHandle(&functions[next]) : nullptr;
}

PluginFunction *functionByName(const Plugin *plugin, const char *name) noexcept {
    if (!name)
        detail::fatal("getPluginFunctionByName: null name");
    const FunctionInfo *f = checkedPlugin(plugin, "getPluginFunctionByName")->info.function(name);
    return f ? functionHandle(f) : nullptr;
}

const char *functionName(const PluginFunction *function) noexcept { return functionRecord(function)->name.c_str(); }

const char *functionArguments(const PluginFunction *function) noexcept { return functionRecord(function)->args.c_str(); }

const char *functionReturnType(const PluginFunction *function) noexcept {
    return functionRecord(function)->returnType.c_str();
}

Map *invoke(Plugin *plugin, const char *name, const Map *args) noexcept {
    return detail::handle(detail::invoke(record(plugin), name, record(args)));
}

}  // namespace bridge
}  // namespace standin
