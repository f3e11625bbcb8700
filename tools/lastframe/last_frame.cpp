/*
 * Measures how much of the picture each transition filter has changed by its last transition
 * frame, and lays the results out as a Markdown table between two marker lines of a text. A table
 * row names a filter and lists of option values; settingsOf expands it into single settings, Meter
 * builds the filter on two flat clips and counts changed samples for each, and measureRow keeps
 * the lowest and highest percentage. The formatting functions turn those into text, and
 * replaceBlock puts it into the file's contents. Failures along the way are thrown as
 * std::runtime_error.
 */
#include "last_frame.h"

#include "options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace lastframe {

namespace {

// Fills a frame of a flat clip: `luma` in the first plane, the neutral
// value in the others.
void fillFlat(VSFrameRef *frame, const VSAPI *api, int luma) {
    const VSFormat *format = api->getFrameFormat(frame);
    for (int p = 0; p < format->numPlanes; ++p) {
        uint8_t *row = api->getWritePtr(frame, p);
        const ptrdiff_t stride = api->getStride(frame, p);
        const int width = api->getFrameWidth(frame, p), height = api->getFrameHeight(frame, p);
        // Only the width is written, so row padding keeps whatever it held. One byte per sample is
        // enough because the Meter asks for 8-bit clips.
        for (int y = 0; y < height; ++y, row += stride)
            std::memset(row, p == 0 ? luma : 128, size_t(width));
    }
}

// Joins the options with single spaces for the error message of changedShare, as in "open=1
// dir=0"; a setting without options gives an empty string.
std::string optionText(const Setting &setting) {
    std::string text;
    for (const std::string &word : setting.options)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

}  // namespace

// Each entry becomes one line of the table, in this order, and its settings are merged into a
// single range. Values whose results should be told apart therefore need entries of their own, as
// the four Accord rows have.
const std::vector<TableRow> &tableRows() {
    const std::vector<int> straight = {1, 3, 5, 7}, diagonal = {2, 4, 6, 8}, fourWays = {1, 2, 3, 4};
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The value lists above are copied into it.
    static const std::vector<TableRow> rows = {
        {"Accord", {{"open", {1}}, {"dir", {1}}, {"twin", {0, 1}}}},
        {"Accord", {{"open", {1}}, {"dir", {0}}, {"twin", {0, 1}}}},
        {"Accord", {{"open", {0}}, {"dir", {1}}, {"twin", {0, 1}}}},
        {"Accord", {{"open", {0}}, {"dir", {0}}, {"twin", {0, 1}}}},
        {"Bubbles", {{"static", {0, 1}}}},
        // nturns goes up to overlap frames / 8 either way: 3 at 25 frames.
        {"Central", {{"emerge", {1}}, {"nturns", {0}}, {"resize", {0, 1}}}},
        {"Central", {{"emerge", {1}}, {"nturns", {-1, 1}}, {"resize", {0, 1}}}},
        {"Central", {{"emerge", {1}}, {"nturns", {-2, 2}}, {"resize", {0, 1}}}},
        {"Central", {{"emerge", {1}}, {"nturns", {-3, 3}}, {"resize", {0, 1}}}},
        {"Central", {{"emerge", {0}}, {"nturns", {-3, -2, -1, 0, 1, 2, 3}}, {"resize", {0, 1}}}},
        {"Crumple", {{"emerge", {1}}, {"crumple", {1}}}},
        {"Crumple", {{"emerge", {1}}, {"crumple", {0}}}},
        {"Crumple", {{"emerge", {0}}, {"crumple", {1}}}},
        {"Crumple", {{"emerge", {0}}, {"crumple", {0}}}},
        {"Disco", {{"emerge", {1}}, {"nturns", {0}}}},
        {"Disco", {{"emerge", {1}}, {"nturns", {-3, -2, -1, 1, 2, 3}}}},
        // The smallest rad a script may give at 1280 x 720; the default is 45.
        {"Disco", {{"emerge", {1}}, {"rad", {80}}}},
        {"Disco", {{"emerge", {0}}, {"nturns", {-3, -2, -1, 0, 1, 2, 3}}}},
        {"Door", {{"open", {0}}, {"vert", {0, 1}}}},
        {"Door", {{"open", {1}}, {"vert", {0, 1}}}},
        {"FlipPage", {{"left", {0, 1}}}},
        {"Funnel", {{"dir", fourWays}}},
        {"Paint", {{"style", {1}}}},
        {"Paint", {{"style", {2}}}},
        {"Paint", {{"style", {3}}}},
        {"Paint", {{"style", {4}}}},
        {"Roll", {{"rollin", {1}}, {"dir", straight}}},
        {"Roll", {{"rollin", {1}}, {"dir", diagonal}}},
        {"Roll", {{"rollin", {0}}, {"dir", straight}}},
        {"Roll", {{"rollin", {0}}, {"dir", diagonal}}},
        {"Push", {{"dir", fourWays}}},
        {"Ripple", {{"merge", {0}}, {"origin", {0, 1, 2, 3, 4, 5, 6, 7, 8}}}},
        {"Ripple", {{"merge", {1}}, {"origin", {0, 1, 2, 3, 4, 5, 6, 7, 8}}}},
        {"Scratch", {{"style", {1}}}},
        {"Scratch", {{"style", {2}}}},
        {"Scratch", {{"style", {3}}}},
        {"Scratch", {{"style", {4}}}},
        {"Scratch", {{"style", {5}}}},
        {"Scratch", {{"style", {6}}}},
        {"Scratch", {{"style", {7}}}},
        {"Shuffle", {{"dir", fourWays}}},
        {"Slide", {{"slidein", {1}}, {"dir", straight}}},
        {"Slide", {{"slidein", {1}}, {"dir", {0, 2, 4, 6, 8}}}},
        {"Slide", {{"slidein", {0}}, {"dir", straight}}},
        {"Slide", {{"slidein", {0}}, {"dir", {0, 2, 4, 6, 8}}}},
        {"Sprite", {{"dir", fourWays}}},
        {"Swing", {{"open", {1}}, {"ndoors", {1, 2, 4}}, {"corner", fourWays}, {"dir", {0, 1}}}},
        {"Swing", {{"open", {0}}, {"ndoors", {1, 2, 4}}, {"corner", fourWays}, {"dir", {0, 1}}}},
        {"Swirl", {{"qr", {1, 2, 3, 4, 5}}, {"dir", {1, -1}}}},
        {"VenitianBlinds", {{"style", {1}}, {"open", {0}}}},
        {"VenitianBlinds", {{"style", {1}}, {"open", {1}}}},
        {"VenitianBlinds", {{"style", {2}}, {"open", {0}}}},
        {"VenitianBlinds", {{"style", {2}}, {"open", {1}}}},
        {"VenitianBlinds", {{"style", {3}}, {"open", {0}}}},
        {"VenitianBlinds", {{"style", {3}}, {"open", {1}}}},
        {"VenitianBlinds", {{"style", {4}}, {"open", {0}}}},
        {"VenitianBlinds", {{"style", {4}}, {"open", {1}}}},
        // The narrowest slats leave the most of clip A.
        {"VenitianBlinds", {{"style", {1, 2}}, {"open", {0, 1}}, {"slatwidth", {8}}}},
        {"VenitianBlinds", {{"style", {3}}, {"open", {0}}, {"slatwidth", {8}}}},
        {"VenitianBlinds", {{"style", {3}}, {"open", {1}}, {"slatwidth", {8}}}},
        {"VenitianBlinds", {{"style", {4}}, {"open", {0}}, {"slatwidth", {8}}}},
        {"VenitianBlinds", {{"style", {4}}, {"open", {1}}, {"slatwidth", {8}}}},
        {"Weave", {{"style", {1}}}},
        {"Weave", {{"style", {2}}}},
        {"Weave", {{"style", {3}}}},
        {"Weave", {{"style", {4}}}},
        {"Wipe", {{"dir", straight}}},
        {"Wipe", {{"dir", diagonal}}},
    };
    return rows;
}

// Expands a row into every combination of its values, the last option changing fastest. Central
// with emerge 1, nturns -1 or 1 and resize 0 or 1 gives 1 x 2 x 2 = 4 settings, beginning with
// nturns=-1 resize=0 and nturns=-1 resize=1. A row without options gives one setting that leaves
// the filter at its defaults, while an option with an empty value list would leave no settings at
// all.
std::vector<Setting> settingsOf(const TableRow &row) {
    std::vector<Setting> settings = {{row.filter, {}}};
    for (const OptionValues &option : row.options) {
        std::vector<Setting> longer;
        for (const Setting &setting : settings)
            for (int value : option.values) {
                longer.push_back(setting);
                longer.back().options.push_back(option.name + "=" + std::to_string(value));
            }
        settings = std::move(longer);
    }
    return settings;
}

// Picks the filters that measureRow draws kPatternDraws times instead of once; tableLine asks the
// same question, so the count it prints agrees with the calls made.
bool drawsPatterns(const std::string &filter) {
    return filter == "Bubbles" || filter == "Paint" || filter == "Scratch";
}

Meter::Meter(const std::string &pluginPath, const ClipShape &shape) : host_(1), shape_(shape) {
    // dlopen looks a name without a slash up in the library path, not here.
    plugin_ = &host_.loadPlugin(pluginPath.find('/') == std::string::npos ? "./" + pluginPath : pluginPath);
    for (int i = 0; i < 2; ++i) {
        standin::ClipSpec clip;
        // 8-bit YUV with both chroma directions halved (4:2:0). The byte-wise fill and the
        // byte-wise count in changedShare both depend on the 8 bits.
        clip.format = host_.format(cmYUV, stInteger, 8, 1, 1);
        clip.width = shape.width;
        clip.height = shape.height;
        clip.numFrames = shape.length;
        clip.fpsNum = shape.fpsNum;
        clip.fpsDen = shape.fpsDen;
        clip.name = i == 0 ? "A" : "B";
        const int luma = i == 0 ? kClipAValue : kClipBValue;
        // The luma is captured by value because the local it comes from ends with this pass of the
        // loop, while the fill may be called later.
        clip.fill = [luma](int, VSFrameRef *frame, const VSAPI *api) { fillFlat(frame, api, luma); };
        clips_[i] = host_.sourceClip(clip);
    }
}

// The nodes go back through the host's API here, while host_ still exists: members are destroyed
// only after this body has run.
Meter::~Meter() {
    for (VSNodeRef *clip : clips_)
        if (clip)
            host_.api()->freeNode(clip);
}

// Builds the filter on clips A and B with the setting's options and returns a node that the caller
// must free. An unknown filter, one that does not take exactly two clips, an error from the filter
// itself or a missing output clip ends in an exception.
VSNodeRef *Meter::createFilter(const Setting &setting) {
    const standin::FunctionInfo *function = plugin_->function(setting.filter);
    if (!function)
        throw std::runtime_error(setting.filter + ": the plug-in has no such filter");
    // Options are typed by the filter's own argument list, and this comes before the maps are
    // created, so an exception here has no map to release.
    const std::vector<render::OptionValue> options =
        render::typeOptions(setting.filter, function->parsedArgs, setting.options);
    const std::vector<std::string> clipNames = render::clipArgNames(function->parsedArgs);
    if (clipNames.size() != 2)
        throw std::runtime_error(setting.filter + ": does not join two clips");

    const VSAPI *vs = host_.api();
    VSMap *in = vs->createMap();
    // The order decides the roles: the first clip argument receives A and the second B. The map
    // takes references of its own, so freeing it leaves clips_ usable for the next filter.
    vs->propSetNode(in, clipNames[0].c_str(), clips_[0], paAppend);
    vs->propSetNode(in, clipNames[1].c_str(), clips_[1], paAppend);
    render::setOptions(in, vs, options);
    VSMap *out = host_.invoke(plugin_->ns, setting.filter, in);
    vs->freeMap(in);
    if (const char *error = vs->getError(out)) {
        // The error text belongs to the map, so it is copied before the map is freed.
        const std::string message = error;
        vs->freeMap(out);
        throw std::runtime_error(message);
    }
    // With an err variable a missing "clip" comes back as a null node, which is reported below;
    // without one VapourSynth treats it as fatal.
    int err = 0;
    VSNodeRef *node = vs->propGetNode(out, "clip", 0, &err);
    vs->freeMap(out);
    if (!node)
        throw std::runtime_error(setting.filter + ": returned no clip");
    return node;
}

// Derives the overlap from the output's length without rendering anything: two clips of 50 frames
// joined into 75 share 2 x 50 - 75 = 25. The length is read before the node is freed, since the
// video info belongs to the node.
int Meter::transitionFrames(const Setting &setting) {
    VSNodeRef *node = createFilter(setting);
    const int total = host_.api()->getVideoInfo(node)->numFrames;
    host_.api()->freeNode(node);
    return 2 * shape_.length - total;
}

// Returns the share, from 0 to 1, of first-plane samples that no longer hold clip A's value in the
// last transition frame. A blend of the two clips counts as changed just as a sample of clip B
// does. The other planes are left out because both clips hold 128 there and could not be told
// apart.
double Meter::changedShare(const Setting &setting) {
    const VSAPI *vs = host_.api();
    const std::unique_ptr<VSNodeRef, void (*)(VSNodeRef *)> node(createFilter(setting), vs->freeNode);
    // The output is both clips less the frames they share, and the last
    // transition frame is clip A's last frame.
    const int overlap = 2 * shape_.length - vs->getVideoInfo(node.get())->numFrames;
    if (overlap < 1)
        throw std::runtime_error(setting.filter + ": the output has no transition frames");
    // Frames count from 0: with clips of 50 frames and an overlap of 25 the transition covers
    // frames 25 to 49, and only frame 49 is requested.
    const int last = shape_.length - 1;
    int64_t changed = 0, samples = 0;
    const std::string error = host_.renderOrdered(node.get(), last, last, [&](int, const VSFrameRef *frame) {
        // The callback owns the frame it is handed, and this releases it on leaving.
        const std::unique_ptr<const VSFrameRef, void (*)(const VSFrameRef *)> held(frame, vs->freeFrame);
        const uint8_t *row = vs->getReadPtr(frame, 0);
        const ptrdiff_t stride = vs->getStride(frame, 0);
        const int width = vs->getFrameWidth(frame, 0), height = vs->getFrameHeight(frame, 0);
        for (int y = 0; y < height; ++y, row += stride)
            for (int x = 0; x < width; ++x)
                changed += row[x] != kClipAValue;
        // Widened before multiplying, so that the product is not formed in int.
        samples += int64_t(width) * height;
    });
    if (!error.empty())
        throw std::runtime_error(setting.filter + " " + optionText(setting) + ": " + error);
    return double(changed) / double(samples);
}

// Rounds to the nearest whole number with halves going up: 0.125 becomes 12.5 and then 13. A
// printed 100 can therefore stand for 99.6 %, and a printed 0 for 0.4 %.
int wholePercent(double share) {
    return int(std::floor(share * 100.0 + 0.5));
}

// The C standard has rand() behave as if srand(1) had been called when a program never seeds it,
// so this puts the sequence back to a new process's start.
void reseedAsAFreshProcess() {
    std::srand(1);
}

MeasuredRow measureRow(Meter &meter, const TableRow &row) {
    // The range starts inverted, lowest at 100 and highest at 0, so the first percentage replaces
    // both ends or equals them.
    MeasuredRow measured{row, 100, 0};
    const int calls = drawsPatterns(row.filter) ? kPatternDraws : 1;
    for (const Setting &setting : settingsOf(row)) {
        // Seeded once per setting and not per call: successive calls carry on through one rand()
        // sequence instead of restarting it, and a setting's sequence does not depend on which
        // rows were measured before it.
        reseedAsAFreshProcess();
        for (int call = 0; call < calls; ++call) {
            const int percent = wholePercent(meter.changedShare(setting));
            measured.lowest = std::min(measured.lowest, percent);
            measured.highest = std::max(measured.highest, percent);
        }
    }
    return measured;
}

// Keeps the order of the rows. An exception from any setting ends the whole measurement, so a
// partly filled table is never returned.
std::vector<MeasuredRow> measureTable(Meter &meter, const std::vector<TableRow> &rows) {
    std::vector<MeasuredRow> measured;
    for (const TableRow &row : rows)
        measured.push_back(measureRow(meter, row));
    return measured;
}

namespace {

// "`open=1`" for one value, "`origin` 0 to 8" for a run, "`dir` 1, 3, 5 or 7"
// for others.
std::string describeOption(const OptionValues &option) {
    const std::vector<int> &v = option.values;
    if (v.size() == 1)
        return "`" + option.name + "=" + std::to_string(v.front()) + "`";
    // A run needs at least three values that rise by one in the order listed. Values 0 and 1 thus
    // read "0 or 1", -3 up to 3 reads "-3 to 3", and 0, 2, 4, 6, 8 reads "0, 2, 4, 6 or 8".
    bool run = v.size() > 2;
    for (size_t i = 1; i < v.size(); ++i)
        run = run && v[i] == v[i - 1] + 1;
    std::string text = "`" + option.name + "` ";
    if (run)
        return text + std::to_string(v.front()) + " to " + std::to_string(v.back());
    for (size_t i = 0; i < v.size(); ++i)
        text += (i == 0 ? "" : i + 1 == v.size() ? " or " : ", ") + std::to_string(v[i]);
    return text;
}

}  // namespace

std::string tableHead(const ClipShape &shape) {
    // One second of frames with the fraction cut off: 25/1 gives 25, and 30000/1001 gives 29 from
    // 29.97.
    const int frames = int(double(shape.fpsNum) * double(1.0f) / double(shape.fpsDen));
    const std::string rate =
        std::to_string(shape.fpsNum) + (shape.fpsDen == 1 ? "" : "/" + std::to_string(shape.fpsDen));
    // The blank line after the sentence lets Markdown start a table there, and the text stops
    // right after the separator row so that the lines of tableLine follow directly.
    return std::string(kBlockStart) + "\n" + "Measured by `morvane-last-frame` at " + std::to_string(shape.width) +
           " x " + std::to_string(shape.height) + ", " + rate + " fps, " + std::to_string(frames) +
           " transition frames (the default `overlap` of one second); options not named keep their defaults.\n\n" +
           "| filter | options | changed by the last transition frame |\n|---|---|---|\n";
}

// Equal ends are printed once, so 40 and 40 read "40 %" while 12 and 40 read "12 to 40 %".
std::string tableLine(const MeasuredRow &measured) {
    std::string options;
    for (const OptionValues &option : measured.row.options)
        options += (options.empty() ? "" : ", ") + describeOption(option);
    std::string percent = std::to_string(measured.lowest);
    if (measured.highest != measured.lowest)
        percent += " to " + std::to_string(measured.highest);
    percent += " %";
    if (drawsPatterns(measured.row.filter))
        percent += " over " + std::to_string(kPatternDraws) + " calls";
    return "| `" + measured.row.filter + "` | " + (options.empty() ? "defaults" : options) + " | " + percent + " |\n";
}

// The text runs from the start marker through the line break after the end marker, which is the
// same span placeOf finds. A block written by replaceBlock can so be found again, compared or
// replaced without line breaks piling up.
std::string tableBlock(const std::vector<MeasuredRow> &rows, const ClipShape &shape) {
    std::string text = tableHead(shape);
    for (const MeasuredRow &measured : rows)
        text += tableLine(measured);
    // A blank line ends the table before the marker on any renderer.
    return text + "\n" + kBlockEnd + "\n";
}

namespace {

// A half-open range of the text; start stays npos when there is no usable block, and callers test
// that field alone.
struct BlockPlace {
    size_t start = std::string::npos;
    size_t end = std::string::npos;  // one past the end marker and its line break
};

// Finds the block only if each marker occurs exactly once and the end marker does not come before
// the start marker. With a second marker of either kind it would be unclear which text to replace,
// so that counts as no block.
BlockPlace placeOf(const std::string &readme) {
    BlockPlace place;
    const size_t start = readme.find(kBlockStart);
    const size_t end = readme.find(kBlockEnd);
    if (start == std::string::npos || end == std::string::npos || end < start ||
        readme.find(kBlockStart, start + 1) != std::string::npos ||
        readme.find(kBlockEnd, end + 1) != std::string::npos)
        return place;
    place.start = start;
    place.end = end + std::strlen(kBlockEnd);
    // Takes in the line break that tableBlock writes after the end marker; a text that ends right
    // at the marker is accepted too.
    if (place.end < readme.size() && readme[place.end] == '\n')
        ++place.end;
    return place;
}

}  // namespace

// Returns the block with its markers, or an empty string where placeOf finds none.
std::string findBlock(const std::string &readme) {
    const BlockPlace place = placeOf(readme);
    return place.start == std::string::npos ? std::string() : readme.substr(place.start, place.end - place.start);
}

// Applies the same test as replaceBlock, so a caller can learn that a text has no place for the
// table before measuring anything.
void checkBlock(const std::string &readme) {
    if (placeOf(readme).start == std::string::npos)
        throw std::runtime_error(std::string("the file needs one line ") + kBlockStart + " and, after it, one line " +
                                 kBlockEnd + " around the table");
}

// Text outside the block is carried over unchanged. The new block must bring both markers itself,
// since the old ones are cut out with the table and a later call would otherwise find no place.
std::string replaceBlock(const std::string &readme, const std::string &block) {
    checkBlock(readme);
    const BlockPlace place = placeOf(readme);
    return readme.substr(0, place.start) + block + readme.substr(place.end);
}

}  // namespace lastframe
