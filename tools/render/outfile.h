// Output files. A regular file (or a new path) is written to a temporary file
// in its folder and renamed into place once complete, so a failed or
// interrupted run never leaves a half-written file under the target's name; a
// symbolic link is followed to the file it names, which is replaced while the
// link stays. Devices, pipes and sockets are written directly, as standard
// output is: renaming over them would replace them with a regular file.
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
    // True when written in place (standard output, a device, a pipe).
    bool isStream() const { return inPlace_; }
    // Flushes, closes and renames the file into place; throws on failure.
    void commit();

private:
    void openInPlace();
    void discard();

    std::string path_;
    std::string target_;  // path_ with symbolic links followed
    std::string tempPath_;
    bool inPlace_ = false;
    FILE *stream_ = nullptr;
    int slot_ = -1;  // in the list the signal handler cleans up
};

// Whether two output names, "-" for standard output, end up in the same file:
// the same existing file or device, or the same new path once symbolic links
// are followed.
bool sameOutputTarget(const std::string &a, const std::string &b);

// Removes pending temporary files when the process is ended by SIGINT,
// SIGTERM or SIGHUP, then ends it the way the signal would have.
void installTempFileCleanup();

}  // namespace render
