#include "progress.h"

#include <cstdio>
#include <unistd.h>

namespace render {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kQuietStart = std::chrono::seconds(1);

}  // namespace

Progress::Progress(std::string label, int total, ProgressMode mode)
    : label_(std::move(label)), total_(total), always_(mode == ProgressMode::Always),
      terminal_(isatty(STDERR_FILENO) == 1), start_(Clock::now()) {
    enabled_ = always_ || (mode == ProgressMode::Auto && terminal_);
    lastDraw_ = start_;
}

Progress::~Progress() {
    if (!finished_ && drawn_ && (terminal_ || drawnDone_ != done_))
        draw(true);
}

void Progress::finish() {
    finished_ = true;
    if (!enabled_)
        return;
    // A short run leaves a terminal without a line, which it needs none of;
    // a log that asked for lines gets the last one all the same.
    if (drawn_ ? terminal_ || drawnDone_ != done_ : always_ && !terminal_)
        draw(true);
}

void Progress::frameDone() {
    ++done_;
    if (!enabled_)
        return;
    const Clock::time_point now = Clock::now();
    if (now - start_ < kQuietStart)
        return;
    // A terminal line is redrawn often; lines into a log come once a second.
    const auto every = terminal_ ? std::chrono::milliseconds(200) : std::chrono::milliseconds(1000);
    // The first line and the one for the last frame skip the interval.
    if (drawn_ && now - lastDraw_ < every && done_ < total_)
        return;
    lastDraw_ = now;
    draw(false);
}

void Progress::draw(bool final) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const double fps = seconds > 0 ? done_ / seconds : 0.0;
    // On a terminal, "\r" goes back to the line's start and "\033[K" clears what a longer earlier
    // line left behind.
    std::fprintf(stderr, "%s%s: frame %d of %d (%d%%), %.1f fps%s", terminal_ ? "\r" : "", label_.c_str(), done_,
                 total_, total_ > 0 ? int(int64_t(done_) * 100 / total_) : 100, fps,
                 terminal_ ? (final ? "\n" : "\033[K") : "\n");
    std::fflush(stderr);
    drawn_ = true;
    drawnDone_ = done_;
}

}  // namespace render
