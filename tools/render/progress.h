// A progress line on standard error for renders that take longer than a
// second.
#pragma once

#include <chrono>
#include <string>

namespace render {

enum class ProgressMode {
    Auto,    // only when standard error is a terminal
    Always,  // also into a log or pipe, one line per update
};

class Progress {
public:
    Progress(std::string label, int total, ProgressMode mode);
    ~Progress();  // ends the line if one was drawn
    void frameDone();

private:
    void draw(bool final);

    std::string label_;
    int total_;
    int done_ = 0;
    bool enabled_;
    bool terminal_;
    bool drawn_ = false;
    int drawnDone_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace render
