// What the stand-in host needs from the operating system and cannot say in
// standard C++: loading a plug-in library and finding its entry point, and
// memory aligned beyond what operator new promises. dlopen and aligned_alloc
// on POSIX systems, LoadLibraryW and _aligned_malloc on Windows.
#pragma once

#include <cstddef>
#include <string>

namespace standin::platform {

// A loaded library, or null.
using LibraryHandle = void *;

// Loads the library at `path` (UTF-8) with every symbol it needs resolved
// now; null with the system's reason in `error` when it cannot be loaded.
LibraryHandle openLibrary(const std::string &path, std::string &error);

// The address of the exported function `name`, or null.
void *findSymbol(LibraryHandle library, const char *name);

void closeLibrary(LibraryHandle library);

// `size` bytes aligned to `alignment` (a power of two), or null; freed with
// alignedFree only.
void *alignedAlloc(std::size_t alignment, std::size_t size);
void alignedFree(void *memory);

}  // namespace standin::platform
