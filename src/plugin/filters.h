// The transitions: each filter's create function and its registration row,
// both defined in the filter's own file (plugin/registry.h says how a filter
// registers). Each create function only calls createTransition, which lets
// no exception out: declared noexcept so that the host's callbacks say so too.
#pragma once

#include "plugin/registry.h"

#include <VapourSynth.h>

namespace morvane {

// Links each transition's own source file to the build tables that list it. The declarations form
// two parallel sets, one create function and one registration row per transition, so a new
// transition needs an entry in both, and then a row in a build's table before the host is told of
// it. The plug-in's entry point walks that table and hands the host each name, argument string and
// function pointer, with a null userData, so a create function can't count on receiving anything
// there. The order of the lines here has no effect; the table's order decides.
void VS_CC accordCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) noexcept;
void VS_CC bubblesCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) noexcept;
void VS_CC centralCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) noexcept;
void VS_CC crumpleCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) noexcept;
void VS_CC discoCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) noexcept;
void VS_CC doorCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) noexcept;
void VS_CC flipPageCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) noexcept;
void VS_CC funnelCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) noexcept;
void VS_CC paintCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) noexcept;
void VS_CC rollCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi);
void VS_CC pushCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi);
void VS_CC rippleCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) noexcept;
void VS_CC scratchCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) noexcept;
void VS_CC shuffleCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi);
void VS_CC slideCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi);
void VS_CC spriteCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) noexcept;
void VS_CC swingCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) noexcept;
void VS_CC swirlCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) noexcept;
void VS_CC venitianBlindsCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core,
                                const VSAPI *vsapi) noexcept;
// The noexcept must stand both here and on the definition in weave.cpp, since C++ requires the two
// to agree. The function's address still converts to the plain VSPublicFunction pointer that its
// row stores.
void VS_CC weaveCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) noexcept;
void VS_CC wipeCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi);

// The extern matters: a const object at namespace scope is otherwise local to its source file. A
// filter's file therefore includes this header before it defines its row, or the build tables that
// refer to the row would fail to link.
extern const FilterRegistration accordRegistration;
extern const FilterRegistration bubblesRegistration;
extern const FilterRegistration centralRegistration;
extern const FilterRegistration crumpleRegistration;
extern const FilterRegistration discoRegistration;
extern const FilterRegistration doorRegistration;
extern const FilterRegistration flipPageRegistration;
extern const FilterRegistration funnelRegistration;
extern const FilterRegistration paintRegistration;
extern const FilterRegistration rollRegistration;
extern const FilterRegistration pushRegistration;
extern const FilterRegistration rippleRegistration;
extern const FilterRegistration scratchRegistration;
extern const FilterRegistration shuffleRegistration;
extern const FilterRegistration slideRegistration;
extern const FilterRegistration spriteRegistration;
extern const FilterRegistration swingRegistration;
extern const FilterRegistration swirlRegistration;
extern const FilterRegistration venitianBlindsRegistration;
// Its definition holds two string literals and a function address, all constants, so the row is
// filled in before any run-time initialisation starts.
extern const FilterRegistration weaveRegistration;
extern const FilterRegistration wipeRegistration;

}  // namespace morvane
