// A progress line on standard error: on a terminal for renders that take
// longer than a second, and into a log or pipe when asked for.
#pragma once

#include <chrono>
#include <string>

namespace render {

enum class ProgressMode {
    Auto,    // only when standard error is a terminal
    Always,  // also into a log or pipe, one line per update and a last one
    Never,   // --quiet
};

class Progress {
public:
    Progress(std::string label, int total, ProgressMode mode);
    ~Progress();  // ends a line left unfinished by an error
    void frameDone();
    // After the last frame: the line as it ends, also for a run too short
    // for any update, wherever lines were asked for.
    void finish();

private:
    void draw(bool final);

    std::string label_;
    int total_;
    int done_ = 0;
    bool enabled_;
    bool always_;
    bool terminal_;
    bool drawn_ = false;
    bool finished_ = false;
    int drawnDone_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace render
