// Loading plug-ins through their entry point, parsing argument strings, and
// checking every call against them before the create function runs.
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

char typeCode(const std::string &type) {
    if (type == "int") return ptInt;
    if (type == "float") return ptFloat;
    if (type == "data") return ptData;
    if (type == "clip") return ptNode;
    if (type == "frame") return ptFrame;
    if (type == "func") return ptFunction;
    return ptUnset;
}

}  // namespace

std::vector<ArgSpec> parseArgString(const std::string &args) {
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
        argSpec.type = typeCode(type);
        if (argSpec.type == ptUnset)
            throw bad("unknown type \"" + parts[1] + "\"");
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

void VS_CC configPlugin(const char *identifier, const char *ns, const char *name, int apiVersion, int readOnly,
                        VSPlugin *plugin) noexcept {
    if (!plugin || !identifier || !ns || !name)
        fatal("configPlugin: null argument");
    PluginInfo &info = plugin->info;
    guarded("configPlugin", [&] {
        if (++info.configCalls > 1) {
            plugin->host->fault("configPlugin called more than once by " + info.path);
            return;
        }
        info.identifier = identifier;
        info.ns = ns;
        info.displayName = name;
        info.apiVersion = apiVersion;
        info.readOnly = readOnly != 0;
    });
}

void VS_CC registerFunction(const char *name, const char *args, VSPublicFunction create, void *userData,
                            VSPlugin *plugin) noexcept {
    if (!plugin || !name || !args || !create)
        fatal("registerFunction: null argument");
    HostState *host = plugin->host;
    PluginInfo &info = plugin->info;
    guarded("registerFunction", [&] {
        const std::string where = std::string("registerFunction(") + name + ") of " + info.path;
        if (info.configCalls == 0) {
            host->fault(where + ": called before configPlugin");
            return;
        }
        if (plugin->initDone && info.readOnly) {
            host->fault(where + ": the plug-in is read-only and its entry point has returned");
            return;
        }
        if (!validName(name) || info.function(name)) {
            host->fault(where + ": invalid or repeated function name");
            return;
        }
        FunctionInfo f;
        f.name = name;
        f.args = args;
        try {
            f.parsedArgs = parseArgString(args);
        } catch (const std::invalid_argument &e) {
            host->fault(where + ": " + e.what());
            return;
        }
        f.create = create;
        f.userData = userData;
        info.functions.push_back(std::move(f));
    });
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

const PluginInfo &loadPluginInto(HostState *host, const std::string &path) {
    std::string why;
    platform::LibraryHandle handle = platform::openLibrary(path, why);
    if (!handle)
        throw std::runtime_error("cannot load " + path + ": " + why);
    auto plugin = std::make_unique<VSPlugin>();
    plugin->host = host;
    plugin->handle = handle;
    plugin->info.path = path;
    auto refuse = [&](const std::string &why) {
        platform::closeLibrary(handle);
        return std::runtime_error(path + ": " + why);
    };

    // A current host looks for the API 4 entry point first.
    plugin->info.exportsInit2 = platform::findSymbol(handle, "VapourSynthPluginInit2") != nullptr;
    auto init = reinterpret_cast<VSInitPlugin>(platform::findSymbol(handle, "VapourSynthPluginInit"));
    if (!init)
        throw refuse(plugin->info.exportsInit2 ? "an API 4 plug-in; this host loads API 3 plug-ins only"
                                               : "no VapourSynthPluginInit entry point");
    init(configPlugin, registerFunction, plugin.get());
    plugin->initDone = true;

    const PluginInfo &info = plugin->info;
    if (info.configCalls == 0)
        throw refuse("the entry point did not call configPlugin");
    if (apiMajor(info.apiVersion) != VAPOURSYNTH_API_MAJOR)
        throw refuse("requires API version " + std::to_string(apiMajor(info.apiVersion)) + "; this host offers " +
                     std::to_string(VAPOURSYNTH_API_MAJOR));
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
}  // namespace standin
