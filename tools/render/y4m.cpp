/*
 * Reads and writes YUV4MPEG2 video. Opening a reader parses the header and walks all frames once,
 * so a malformed or truncated input fails at that point and later reads go straight to a recorded
 * offset. Input that is not a regular file is first copied to a temporary file, which leaves both
 * cases with an open file and a table of offsets. The writer turns the same header structure back
 * into text and then appends frames.
 */
#include "y4m.h"

#include "errors.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace render {

// Samples move between file and memory as raw bytes with no swapping, so those wider than 8 bits
// come out right only on a little-endian host.
static_assert(std::endian::native == std::endian::little, "Y4M stores wide samples little-endian, as this host does");

namespace {

// The array includes the terminating zero, hence the sizeof kMagic - 1 (9 characters) wherever it
// is compared.
constexpr const char kMagic[] = "YUV4MPEG2";
constexpr size_t kMaxLine = 4096;  // no real header comes near this; a binary file soon passes it

// w and h are shifts, not divisors: 411 has w = 2, a chroma plane a quarter as wide as luma. Table
// order matters, since y4mColourTag takes the first entry that fits.
struct Subsampling {
    const char *tag;
    int w;
    int h;
};
// The 8-bit 4:2:0 tags differ only in chroma siting, which the samples do not show.
constexpr Subsampling kEightBit[] = {{"420jpeg", 1, 1}, {"420paldv", 1, 1}, {"420mpeg2", 1, 1}, {"420", 1, 1},
                                     {"422", 1, 0},     {"444", 0, 0},      {"411", 2, 0}};
// Prefixes that the bit depth follows, as in 420p10.
constexpr Subsampling kDeep[] = {{"420p", 1, 1}, {"422p", 1, 0}, {"444p", 0, 0}};

// The whole text must be one decimal number, so an empty string, "12x" or a value beyond 64 bits
// fails. A minus sign is accepted, which leaves range checks to the callers. *value may be changed
// even on failure: "12x" stores 12.
bool parseInt(const std::string &text, int64_t *value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Checks the form only. The callers decide on sign and zero, because a frame rate must be positive
// while an aspect may be 0:0.
bool parseRatio(const std::string &text, int64_t *num, int64_t *den) {
    const size_t colon = text.find(':');
    return colon != std::string::npos && parseInt(text.substr(0, colon), num) && parseInt(text.substr(colon + 1), den);
}

std::string errnoText() { return std::strerror(errno); }

enum class LineResult { Ok, End, TooLong };

// Reads up to a newline (not kept). End: the stream ended first; `line` then
// holds what was read.
LineResult readLine(FILE *stream, std::string *line) {
    line->clear();
    for (;;) {
        // Kept as an int so that a byte of 0xFF is not mistaken for EOF. A read error also ends in
        // EOF, so callers must check ferror to tell it from a real end.
        const int c = std::getc(stream);
        if (c == EOF)
            return LineResult::End;
        if (c == '\n')
            return LineResult::Ok;
        // Tested after the newline, so a line of exactly kMaxLine characters still passes.
        if (line->size() >= kMaxLine)
            return LineResult::TooLong;
        line->push_back(char(c));
    }
}

}  // namespace

// Counts samples only, without the FRAME line. An 8-bit 4:2:0 frame of 1280x720 has 921600 + 2 *
// 230400 = 1382400 bytes, and twice that at 10 bits. The products are taken in 64 bits to avoid
// int overflow.
int64_t Y4MInfo::frameBytes() const {
    int64_t bytes = 0;
    for (int p = 0; p < format.numPlanes(); ++p)
        bytes += int64_t(width >> format.shiftW(p)) * int64_t(height >> format.shiftH(p));
    return bytes * format.bytesPerSample();
}

std::optional<PixelFormat> y4mColourFormat(const std::string &tag) {
    PixelFormat format;
    // Plain "mono" means 8 bits, and deeper formats carry their depth, as in "mono10". "mono8" is
    // refused, since a written depth must be 9 to 16.
    if (tag.rfind("mono", 0) == 0) {
        format.colorFamily = cmGray;
        format.subSamplingW = format.subSamplingH = 0;
        int64_t bits = 8;
        if (tag.size() > 4 && (!parseInt(tag.substr(4), &bits) || bits < 9 || bits > 16))
            return std::nullopt;
        format.bits = int(bits);
        return format;
    }
    // Whole tags are compared, so "420p10" does not match "420" here and goes on to the deep
    // formats. Running this first also settles "420paldv", which begins with the deep prefix
    // "420p".
    for (const Subsampling &s : kEightBit) {
        if (tag == s.tag) {
            format.subSamplingW = s.w;
            format.subSamplingH = s.h;
            return format;
        }
    }
    for (const Subsampling &s : kDeep) {
        const size_t length = std::strlen(s.tag);
        int64_t bits = 0;
        if (tag.compare(0, length, s.tag) == 0 && parseInt(tag.substr(length), &bits) && bits >= 9 && bits <= 16) {
            format.subSamplingW = s.w;
            format.subSamplingH = s.h;
            format.bits = int(bits);
            return format;
        }
    }
    return std::nullopt;
}

// The reverse of y4mColourFormat, with no value for formats that have no tag here, such as float
// samples or RGB.
std::optional<std::string> y4mColourTag(const PixelFormat &format) {
    if (format.sampleType != stInteger || format.bits < 8 || format.bits > 16)
        return std::nullopt;
    if (format.colorFamily == cmGray)
        return format.bits == 8 ? std::string("mono") : "mono" + std::to_string(format.bits);
    if (format.colorFamily != cmYUV)
        return std::nullopt;
    // Several 8-bit tags share one subsampling, and the first wins: 4:2:0 becomes "420jpeg"
    // whatever tag the source had.
    if (format.bits == 8) {
        for (const Subsampling &s : kEightBit)
            if (s.w == format.subSamplingW && s.h == format.subSamplingH)
                return std::string(s.tag);
        return std::nullopt;
    }
    for (const Subsampling &s : kDeep)
        if (s.w == format.subSamplingW && s.h == format.subSamplingH)
            return s.tag + std::to_string(format.bits);
    return std::nullopt;
}

// Tags may come in any order. A repeated tag replaces the earlier value, except X, which
// accumulates. Without an I, A or C tag the defaults of Y4MInfo stay. W, H and F are required.
Y4MInfo parseY4MHeader(const std::string &line, const std::string &file) {
    if (line.compare(0, sizeof kMagic - 1, kMagic) != 0 || (line.size() > 9 && line[9] != ' '))
        throw fileError(file + ": not a YUV4MPEG2 file");
    Y4MInfo info;
    bool haveWidth = false, haveHeight = false, haveRate = false;
    size_t pos = sizeof kMagic - 1;
    while (pos < line.size()) {
        // Skipping runs of spaces means a token is never empty, so token[0] and substr(1) below
        // are valid.
        if (line[pos] == ' ') {
            ++pos;
            continue;
        }
        const size_t end = std::min(line.find(' ', pos), line.size());
        const std::string token = line.substr(pos, end - pos);
        const std::string value = token.substr(1);
        pos = end;
        int64_t number = 0;
        switch (token[0]) {
        case 'W':
        case 'H':
            // The range is checked in 64 bits before the value is narrowed to int.
            if (!parseInt(value, &number) || number <= 0 || number > INT_MAX)
                throw fileError(file + ": bad Y4M size tag " + token);
            (token[0] == 'W' ? info.width : info.height) = int(number);
            (token[0] == 'W' ? haveWidth : haveHeight) = true;
            break;
        case 'F':
            if (!parseRatio(value, &info.fpsNum, &info.fpsDen) || info.fpsNum <= 0 || info.fpsDen <= 0)
                throw fileError(file + ": bad Y4M frame rate tag " + token);
            haveRate = true;
            break;
        case 'I':
            if (value.size() != 1 || std::strchr("ptbm?", value[0]) == nullptr)
                throw fileError(file + ": unsupported Y4M interlacing tag " + token);
            info.interlace = value[0];
            break;
        case 'A': {
            int64_t num = 0, den = 0;
            if (!parseRatio(value, &num, &den) || num < 0 || den < 0)
                throw fileError(file + ": bad Y4M aspect tag " + token);
            // The text is kept as it stood, so it is written back unchanged.
            info.aspect = value;
            break;
        }
        case 'C': {
            const std::optional<PixelFormat> format = y4mColourFormat(value);
            if (!format)
                throw fileError(file + ": unsupported Y4M colour space " + token);
            info.format = *format;
            // The original tag is kept beside the parsed format, because the format alone cannot
            // tell "420mpeg2" from "420jpeg".
            info.colour = value;
            break;
        }
        case 'X':
            info.extensions.push_back(value);  // kept for the output; only the range is read
            break;
        default:
            throw fileError(file + ": unsupported Y4M tag " + token);
        }
    }
    if (!haveWidth || !haveHeight)
        throw fileError(file + ": Y4M header has no " + (haveWidth ? "H" : "W") + " tag");
    if (!haveRate)
        throw fileError(file + ": Y4M header has no F (frame rate) tag");
    // Waits until the loop is done, since it needs both size and colour format and either may come
    // last.
    const std::string problem = sizeProblem(info.format, info.width, info.height);
    if (!problem.empty())
        throw fileError(file + ": " + problem);
    return info;
}

// The colour text is written as it is and not derived from info.format, so whoever fills the
// structure must keep the two in agreement. A result looks like "YUV4MPEG2 W1280 H720 F25:1 Ip
// A1:1 C420jpeg".
std::string y4mHeaderLine(const Y4MInfo &info) {
    std::string line = std::string(kMagic) + " W" + std::to_string(info.width) + " H" + std::to_string(info.height) +
                       " F" + std::to_string(info.fpsNum) + ":" + std::to_string(info.fpsDen) + " I" + info.interlace;
    if (!info.aspect.empty())
        line += " A" + info.aspect;
    line += " C" + info.colour;
    for (const std::string &extension : info.extensions)
        line += " X" + extension;
    return line + "\n";
}

// Only this exact spelling counts; without it the answer is false.
bool Y4MInfo::fullRange() const {
    for (const std::string &extension : extensions)
        if (extension == "COLORRANGE=FULL")
            return true;
    return false;
}

// The returned reader owns its open file. Standard input is read but not closed, while a named
// pipe is closed here once its content has been copied.
std::unique_ptr<Y4MReader> Y4MReader::open(const std::string &path) {
    if (path == "-")
        return fromStream(stdin, "<stdin>");
    FILE *stream = std::fopen(path.c_str(), "rb");
    if (!stream)
        throw fileError(path + ": cannot open: " + errnoText());
    struct stat st {};
    if (fstat(fileno(stream), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(stream);
        throw fileError(path + ": cannot read: " + (S_ISDIR(st.st_mode) ? "is a directory" : errnoText()));
    }
    // Reading frames by offset needs a file that can be read at any position, which a pipe does
    // not allow.
    if (!S_ISREG(st.st_mode)) {  // a pipe given by name, e.g. <(command)
        std::unique_ptr<Y4MReader> reader;
        try {
            reader = fromStream(stream, path);
        } catch (...) {
            std::fclose(stream);
            throw;
        }
        std::fclose(stream);
        return reader;
    }
    std::unique_ptr<Y4MReader> reader(new Y4MReader);
    reader->name_ = path;
    // Set before the scan, so that the reader's destructor closes the file if the scan throws.
    reader->file_ = stream;
    reader->scan(stream, true, nullptr);
    return reader;
}

// The stream stays the caller's to close. The temporary file belongs to the reader and disappears
// when it is closed.
std::unique_ptr<Y4MReader> Y4MReader::fromStream(FILE *stream, const std::string &name) {
    std::unique_ptr<Y4MReader> reader(new Y4MReader);
    reader->name_ = name;
    reader->file_ = std::tmpfile();
    if (!reader->file_)
        throw fileError(name + ": cannot make a temporary file to hold the stream: " + errnoText());
    reader->scan(stream, false, reader->file_);
    // readFrame reads through the file descriptor, past the stdio buffer, so bytes still held in
    // that buffer would be missing.
    if (std::fflush(reader->file_) != 0)
        throw fileError(name + ": cannot keep the stream in a temporary file: " + errnoText());
    return reader;
}

Y4MReader::~Y4MReader() {
    // Still null when the temporary file could not be made.
    if (file_)
        std::fclose(file_);
}

// Reads the header and walks every frame, recording where its samples are.
// A seekable file is skipped over; a stream is copied into `spool`.
void Y4MReader::scan(FILE *stream, bool seekable, FILE *spool) {
    std::string line;
    const LineResult headerRead = readLine(stream, &line);
    if (std::ferror(stream))
        throw fileError(name_ + ": cannot read: " + errnoText());
    if (headerRead != LineResult::Ok) {
        if (line.empty() && headerRead == LineResult::End)
            throw fileError(name_ + ": is empty");
        // Checked before the line is called truncated or too long, so that a binary file is
        // reported as the wrong type.
        if (line.compare(0, sizeof kMagic - 1, kMagic) != 0)
            throw fileError(name_ + ": not a YUV4MPEG2 file");
        throw fileError(name_ + (headerRead == LineResult::End ? ": Y4M header is truncated" : ": Y4M header line is too long"));
    }
    info_ = parseY4MHeader(line, name_);
    const int64_t frameBytes = info_.frameBytes();

    int64_t fileSize = 0;
    if (seekable) {
        struct stat st {};
        fstat(fileno(stream), &st);
        fileSize = st.st_size;
    }
    // Only the stream path needs the 1 MiB copy buffer.
    std::vector<char> chunk(seekable ? 0 : size_t(1) << 20);
    int64_t spoolOffset = 0;
    for (int frame = 0;; ++frame) {
        const LineResult marker = readLine(stream, &line);
        // The one normal way out: the input ends exactly where the next FRAME line would start.
        if (marker == LineResult::End && line.empty() && !std::ferror(stream))
            break;
        const std::string where = name_ + ": frame " + std::to_string(frame);
        if (std::ferror(stream))
            throw fileError(where + ": cannot read: " + errnoText());
        // Input that stops inside the marker, such as "FRA", counts as truncated and not as a
        // wrong marker, so this test must precede the next one.
        if (marker == LineResult::End && std::string("FRAME").compare(0, line.size(), line) == 0)
            throw fileError(where + " is truncated: the FRAME line has no end");
        // Parameters may follow the marker after a space; they are accepted and ignored.
        if (line.compare(0, 5, "FRAME") != 0 || (line.size() > 5 && line[5] != ' '))
            throw fileError(where + ": no FRAME marker where one belongs");
        if (marker != LineResult::Ok)
            throw fileError(where + (marker == LineResult::End ? " is truncated: the FRAME line has no end"
                                                               : ": the FRAME line is too long"));
        // Frame numbers are ints, and stopping here keeps ++frame from overflowing.
        if (frame == INT_MAX)
            throw fileError(name_ + ": more frames than a clip can hold");
        if (seekable) {
            // Seeking past the end of a file succeeds, so a cut-off last frame shows only by
            // comparing its end with the file size.
            const int64_t offset = ftello(stream);
            if (offset + frameBytes > fileSize)
                throw fileError(where + " is truncated: " + std::to_string(fileSize - offset) + " of " +
                                std::to_string(frameBytes) + " bytes");
            frameOffsets_.push_back(offset);
            if (fseeko(stream, frameBytes, SEEK_CUR) != 0)
                throw fileError(where + ": cannot seek: " + errnoText());
            continue;
        }
        // The temporary file holds samples without FRAME lines, so frame n starts at n *
        // frameBytes.
        frameOffsets_.push_back(spoolOffset);
        // A frame of 1382400 bytes is copied as 1048576 and then 333824 bytes.
        for (int64_t left = frameBytes; left > 0;) {
            const size_t want = size_t(std::min<int64_t>(left, int64_t(chunk.size())));
            const size_t got = std::fread(chunk.data(), 1, want, stream);
            if (got < want && std::ferror(stream))
                throw fileError(where + ": cannot read: " + errnoText());
            if (got > 0 && std::fwrite(chunk.data(), 1, got, spool) != got)
                throw fileError(name_ + ": cannot keep the stream in a temporary file: " + errnoText());
            // Subtracted before the check for a short read, so the message counts the bytes that
            // did arrive.
            left -= int64_t(got);
            if (got < want)
                throw fileError(where + " is truncated: " + std::to_string(frameBytes - left) + " of " +
                                std::to_string(frameBytes) + " bytes");
        }
        spoolOffset += frameBytes;
    }
    if (frameOffsets_.empty())
        throw fileError(name_ + ": holds no frames");
}

// dst must have the format and size of the file, because row lengths and plane offsets are taken
// from it. pread is given its position and leaves the shared file position alone, so calls on
// several threads do not disturb each other.
void Y4MReader::readFrame(int n, const Picture &dst) const {
    const PixelFormat &format = info_.format;
    const int bps = format.bytesPerSample();
    // at() throws std::out_of_range for a frame number outside the clip.
    int64_t offset = frameOffsets_.at(size_t(n));
    std::vector<uint8_t> plane;
    for (int p = 0; p < format.numPlanes(); ++p) {
        const size_t rowBytes = size_t(dst.planeWidth(p)) * size_t(bps);
        plane.resize(rowBytes * size_t(dst.planeHeight(p)));
        // pread may return fewer bytes than asked for, so it repeats until the plane is full. A
        // result of 0 means the file now ends earlier than it did during the scan.
        for (size_t done = 0; done < plane.size();) {
            const ssize_t got = pread(fileno(file_), plane.data() + done, plane.size() - done, off_t(offset + int64_t(done)));
            if (got <= 0)
                throw fileError(name_ + ": frame " + std::to_string(n) + ": cannot read: " +
                                (got == 0 ? std::string("file shrank while in use") : errnoText()));
            done += size_t(got);
        }
        // Rows are packed in the file but may be padded in dst, so each is copied on its own.
        for (int y = 0; y < dst.planeHeight(p); ++y)
            std::memcpy(dst.row(p, y), plane.data() + size_t(y) * rowBytes, rowBytes);
        offset += int64_t(plane.size());
    }
}

// The header is written at once, so a failing output can already throw here. The stream is not
// closed by this class's code here.
Y4MWriter::Y4MWriter(FILE *out, const Y4MInfo &info, std::string name) : out_(out), info_(info), name_(std::move(name)) {
    const std::string header = y4mHeaderLine(info_);
    put(header.data(), header.size());
}

// Nothing compares the frame with the header, so the caller must pass frames of the announced size
// and format. Writing row by row leaves out any padding between rows.
void Y4MWriter::writeFrame(const ConstPicture &frame) {
    static constexpr char kFrame[] = "FRAME\n";
    put(kFrame, sizeof kFrame - 1);
    for (int p = 0; p < frame.format.numPlanes(); ++p) {
        const size_t rowBytes = size_t(frame.planeWidth(p)) * size_t(frame.format.bytesPerSample());
        for (int y = 0; y < frame.planeHeight(p); ++y)
            put(frame.row(p, y), rowBytes);
    }
    ++frames_;
}

void Y4MWriter::put(const void *data, size_t bytes) {
    // Success may only mean that stdio has buffered the data. A later failure shows when the
    // stream is flushed or closed, which is up to its owner.
    if (std::fwrite(data, 1, bytes, out_) != bytes)
        throw fileError(name_ + ": cannot write: " + errnoText());
}

}  // namespace render
