// Errors the tool reports as one line on standard error, with the exit code
// that tells a script what went wrong.
#pragma once

#include <stdexcept>
#include <string>

namespace render {

enum ExitCode {
    kExitOk = 0,
    kExitFile = 1,    // an input or output file could not be read or written
    kExitUsage = 2,   // the command line: unknown flag, filter or option, bad value
    kExitFilter = 3,  // the library rejected the call or failed a frame
};

class ToolError : public std::runtime_error {
public:
    ToolError(ExitCode code, const std::string &message) : std::runtime_error(message), code_(code) {}
    ExitCode code() const { return code_; }

private:
    ExitCode code_;
};

inline ToolError fileError(const std::string &message) { return ToolError(kExitFile, message); }
inline ToolError usageError(const std::string &message) { return ToolError(kExitUsage, message); }
inline ToolError filterError(const std::string &message) { return ToolError(kExitFilter, message); }

}  // namespace render
