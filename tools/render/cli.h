// The command line of morvane-render.
#pragma once

#include <string>

namespace render {

// Runs the tool; returns the exit code. Errors are thrown as ToolError.
int runCommandLine(int argc, char **argv, const std::string &defaultPlugin);

// The registered filters of a plug-in with their arguments, for --help.
std::string filterListing(const std::string &pluginPath);

// The tool's version and the plug-in's, for --version.
std::string versionText(const std::string &pluginPath);

}  // namespace render
