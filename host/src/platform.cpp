/*
 * Wraps the system calls for loading libraries and allocating aligned memory, with one half for
 * Windows and one for POSIX systems. A handle from openLibrary goes to findSymbol and finally to
 * closeLibrary, after which addresses found in it must not be used. The Windows half converts
 * between UTF-8 and UTF-16 on the way in and for error texts.
 */
#include "platform.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <malloc.h>
#else
#include <dlfcn.h>

#include <cstdlib>
#endif

namespace standin::platform {

#ifdef _WIN32

namespace {

std::wstring widened(const std::string &text) {
    if (text.empty())
        return {};
    // The first call measures and the second converts. The length is passed explicitly, so no
    // terminator is counted; text that cannot be converted gives an empty string.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string narrowed(const wchar_t *text, int length) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string narrow(size_t(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

// The system's words for an error code, without the line break it ends in.
std::string systemMessage(DWORD code) {
    wchar_t *text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string message = text ? narrowed(text, int(length)) : std::string();
    // FormatMessageW allocated the buffer itself, so it must go back through LocalFree. If there
    // was no text the pointer is still null, which LocalFree accepts.
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return "error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

}  // namespace

LibraryHandle openLibrary(const std::string &path, std::string &error) {
    // LoadLibrary wants backslashes; the DLLs a plug-in itself needs are
    // looked for beside it first. No message box when one is missing.
    std::wstring wide = widened(path);
    for (wchar_t &c : wide)
        if (c == L'/')
            c = L'\\';
    DWORD previousMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    HMODULE module = LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // Read before the error mode is restored, as a later system call may overwrite the code.
    const DWORD code = module ? 0 : GetLastError();
    SetThreadErrorMode(previousMode, nullptr);
    if (!module)
        error = systemMessage(code);
    return module;
}

void *findSymbol(LibraryHandle library, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(LibraryHandle library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

void *alignedAlloc(std::size_t alignment, std::size_t size) {
    // The CRT takes the size first, the reverse of this function's order, and its blocks must go
    // back through _aligned_free, not free.
    return _aligned_malloc(size, alignment);
}

void alignedFree(void *memory) {
    _aligned_free(memory);
}

#else

LibraryHandle openLibrary(const std::string &path, std::string &error) {
    // RTLD_NOW makes a missing symbol fail here and not in the middle of a call; RTLD_LOCAL keeps
    // one plug-in's symbols from resolving another's.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror clears its message when read, so it is called once and the result kept.
        const char *why = dlerror();
        error = why ? why : "unknown error";
    }
    return handle;
}

void *findSymbol(LibraryHandle library, const char *name) {
    return dlsym(library, name);
}

void closeLibrary(LibraryHandle library) {
    dlclose(library);
}

void *alignedAlloc(std::size_t alignment, std::size_t size) {
    return std::aligned_alloc(alignment, size);
}

void alignedFree(void *memory) {
    std::free(memory);
}

#endif

}  // namespace standin::platform
