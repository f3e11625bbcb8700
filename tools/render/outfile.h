// Output files written to a temporary file in the target's folder and renamed
// into place once complete, so a failed or interrupted run never leaves a
// half-written file under the target's name.
#pragma once

#include <cstdio>
#include <string>

namespace render {

class OutputFile {
public:
    // "-" writes to standard output directly.
    explicit OutputFile(std::string path);
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    FILE *stream() const { return stream_; }
    const std::string &path() const { return path_; }
    bool isStdout() const { return path_ == "-"; }
    // Flushes, closes and renames the file into place; throws on failure.
    void commit();

private:
    void discard();

    std::string path_;
    std::string tempPath_;
    FILE *stream_ = nullptr;
    int slot_ = -1;  // in the list the signal handler cleans up
};

// Removes pending temporary files when the process is ended by SIGINT,
// SIGTERM or SIGHUP, then ends it the way the signal would have.
void installTempFileCleanup();

}  // namespace render
