#include "outfile.h"

#include "errors.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace render {

namespace {

// Temporary paths the signal handler may have to remove. Plain arrays and
// atomics: the handler may only touch what is safe in a signal.
constexpr int kSlots = 32;
constexpr size_t kPathMax = 4096;
char gTempPaths[kSlots][kPathMax];
std::atomic<bool> gSlotUsed[kSlots];

// Output files are opened and closed on the main thread only; the path is in
// place before the slot is marked used, so the handler never sees half of it.
int claimSlot(const std::string &path) {
    if (path.size() >= kPathMax)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (!gSlotUsed[i].load()) {
            std::memcpy(gTempPaths[i], path.c_str(), path.size() + 1);
            gSlotUsed[i].store(true);
            return i;
        }
    }
    return -1;
}

void releaseSlot(int slot) {
    if (slot >= 0)
        gSlotUsed[slot].store(false);
}

extern "C" void removeTempFilesAndExit(int signal) {
    for (int i = 0; i < kSlots; ++i)
        if (gSlotUsed[i].load())
            unlink(gTempPaths[i]);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::string folderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    if (isStdout()) {
        stream_ = stdout;
        return;
    }
    struct stat st {};
    if (stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw fileError(path_ + ": cannot write: is a directory");
    std::string temp = folderOf(path_) + "/." + baseOf(path_) + ".part-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        throw fileError(path_ + ": cannot create: " + std::strerror(errno));
    tempPath_ = temp;
    slot_ = claimSlot(tempPath_);
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        const int error = errno;
        close(fd);
        discard();
        throw fileError(path_ + ": cannot create: " + std::strerror(error));
    }
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
    if (isStdout())
        return;
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!tempPath_.empty()) {
        unlink(tempPath_.c_str());
        tempPath_.clear();
    }
    releaseSlot(slot_);
    slot_ = -1;
}

void OutputFile::commit() {
    if (isStdout()) {
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            throw fileError("standard output: cannot write: " + std::string(std::strerror(errno)));
        return;
    }
    // mkstemp makes the file private; give it the mode a new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_) && fchmod(fileno(stream_), 0666 & ~mask) == 0;
    int error = errno;
    if (std::fclose(stream_) != 0 && ok) {
        ok = false;
        error = errno;
    }
    stream_ = nullptr;
    if (ok && std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        discard();
        throw fileError(path_ + ": cannot write: " + std::strerror(error));
    }
    tempPath_.clear();
    releaseSlot(slot_);
    slot_ = -1;
}

void installTempFileCleanup() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, removeTempFilesAndExit);
}

}  // namespace render
