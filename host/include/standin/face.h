// What the stand-in host says about its two faces, in terms of neither: the
// API version 3 face (VapourSynth.h) and the API version 4 face
// (VapourSynth4.h) declare the same names differently, so nothing here may
// come from either header.
#pragma once

#include <string>

namespace standin {

// Which entry point Host::loadPlugin calls. AsHostsDo does what every host
// since release 55 does: VapourSynthPluginInit2 (API 4) when the library
// exports it, VapourSynthPluginInit (API 3) otherwise. Api3 and Api4 insist
// on one of them.
enum class PluginFace { AsHostsDo, Api3, Api4 };

// The levels of messages a plug-in logs through the API 4 face.
enum class MessageLevel { Debug, Information, Warning, Critical, Fatal };

struct LoggedMessage {
    MessageLevel level = MessageLevel::Debug;
    std::string text;
};

}  // namespace standin
