#include "outfile.h"

#include "errors.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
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

// The path with every symbolic link of its last component followed, so that
// a link to a file (or to a path still to be made) names its target. Links
// in the folders above need no following: the kernel resolves those.
std::string followLinks(const std::string &path) {
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string target(size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t length = readlink(current.c_str(), target.data(), target.size());
        if (length < 0 || size_t(length) >= target.size())
            return current;
        target.resize(size_t(length));
        current = target.front() == '/' ? target : folderOf(current) + "/" + target;
    }
    throw fileError(path + ": cannot write: too many levels of symbolic links");
}

// What sits at a path: a file of any kind (by device and inode), or a path
// still to be made (by its folder's identity and its name).
struct TargetIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;

    bool operator==(const TargetIdentity &) const = default;
};

TargetIdentity identityOf(const std::string &outputName) {
    TargetIdentity id;
    struct stat st {};
    if (outputName == "-") {
        if (fstat(STDOUT_FILENO, &st) != 0)
            return id;
    } else {
        const std::string target = followLinks(outputName);
        if (stat(target.c_str(), &st) != 0) {
            id = identityOf(folderOf(target));
            id.name = baseOf(target);
            return id;
        }
    }
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    if (isStdout()) {
        inPlace_ = true;
        stream_ = stdout;
        return;
    }
    target_ = followLinks(path_);
    struct stat st {};
    const bool exists = stat(target_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        throw fileError(path_ + ": cannot write: is a directory");
    if (exists && !S_ISREG(st.st_mode)) {
        openInPlace();
        return;
    }
    std::string temp = folderOf(target_) + "/." + baseOf(target_) + ".part-XXXXXX";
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

// A device, pipe or socket: written as it is, never replaced.
void OutputFile::openInPlace() {
    inPlace_ = true;
    const int fd = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw fileError(path_ + ": cannot open: " + std::strerror(errno));
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        const int error = errno;
        close(fd);
        throw fileError(path_ + ": cannot open: " + std::strerror(error));
    }
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
    if (isStdout())
        return;
    if (isStream()) {
        if (stream_)
            std::fclose(stream_);
        stream_ = nullptr;
        return;
    }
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
    if (isStream()) {
        // A short write to a device or pipe (a full disk, a reader gone) is an
        // error like any other.
        bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
        int error = errno;
        if (std::fclose(stream_) != 0 && ok) {
            ok = false;
            error = errno;
        }
        stream_ = nullptr;
        if (!ok)
            throw fileError(path_ + ": cannot write: " + std::strerror(error));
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
    if (ok && std::rename(tempPath_.c_str(), target_.c_str()) != 0) {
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

bool sameOutputTarget(const std::string &a, const std::string &b) { return identityOf(a) == identityOf(b); }

void installTempFileCleanup() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, removeTempFilesAndExit);
}

}  // namespace render
