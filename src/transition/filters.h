// The transitions: each filter's registration row, defined in the filter's
// own file (transition/registry.h says how a filter registers).
#pragma once

#include "transition/registry.h"

namespace morvane {

// A const object at namespace scope is private to its source file by default, so extern here lets
// a build's table refer to a row defined elsewhere. The defining file must include this header
// ahead of its definition, as src/slide/wipe.cpp does, or the row keeps internal linkage and
// references to it fail to link.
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
extern const FilterRegistration weaveRegistration;
// With dir left out the wipe runs North (1), and values outside 1 to 8 give an error. Odd values
// paste a straight band, even ones a triangle: 4 is SouthEast, and 4 % 2 == 0 sends the planes
// through wipeTriangle.
extern const FilterRegistration wipeRegistration;

}  // namespace morvane
