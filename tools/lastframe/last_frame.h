// How much of the picture a transition has changed by its last transition
// frame. Each filter joins two flat clips, clip A dark and clip B light, and
// the share of the last transition frame's first-plane samples that no
// longer hold clip A's value is what changed: clip B's samples, and samples
// of either clip that were shaded or blended. A piece of clip A moved or
// scaled elsewhere still shows clip A. The next frame is clip B whole, so the
// rest is a cut.
#pragma once

#include <standin/host.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lastframe {

// One filter with the options it is made with, as key=value words; the
// rest keep their defaults.
struct Setting {
    std::string filter;
    std::vector<std::string> options;
};

// One row of the README's table: a filter and the values of the options the
// row covers, every combination of them measured.
struct OptionValues {
    std::string name;
    std::vector<int> values;
};
struct TableRow {
    std::string filter;
    std::vector<OptionValues> options;
};

// Every filter of the full build, each value of the options that change the
// look (style, open, emerge and the like), the others at their defaults.
const std::vector<TableRow> &tableRows();

// The settings a row covers: every combination of its option values.
std::vector<Setting> settingsOf(const TableRow &row);

// Bubbles, Paint and Scratch draw their pattern with rand() when they are
// made, a new one on each call; their rows cover this many calls.
inline constexpr int kPatternDraws = 20;
bool drawsPatterns(const std::string &filter);

struct ClipShape {
    int width = 1280;
    int height = 720;
    int64_t fpsNum = 25;  // with the default overlap of one second, 25 transition frames
    int64_t fpsDen = 1;
    int length = 50;  // frames in each clip
};

// The plug-in, loaded once, and the two flat YUV 4:2:0 8-bit clips.
class Meter {
public:
    Meter(const std::string &pluginPath, const ClipShape &shape);
    ~Meter();
    Meter(const Meter &) = delete;
    Meter &operator=(const Meter &) = delete;

    // The changed share of the last transition frame, 0 to 1, of a filter
    // made now: a filter that draws a pattern draws from the runtime's
    // generator as it stands. Throws std::runtime_error with the filter's
    // message when it refuses the options or fails the frame.
    double changedShare(const Setting &setting);
    // The number of transition frames the setting gives.
    int transitionFrames(const Setting &setting);

    const standin::PluginInfo &plugin() const { return *plugin_; }

private:
    VSNodeRef *createFilter(const Setting &setting);

    standin::Host host_;
    const standin::PluginInfo *plugin_ = nullptr;
    ClipShape shape_;
    VSNodeRef *clips_[2] = {nullptr, nullptr};
};

// Clip A's and clip B's first-plane values.
inline constexpr int kClipAValue = 16;
inline constexpr int kClipBValue = 235;

// A share as a whole percentage, halves rounded up.
int wholePercent(double share);

// The generator as a fresh process has it, before any draw: rand() starts as
// if seeded with 1.
void reseedAsAFreshProcess();

struct MeasuredRow {
    TableRow row;
    int lowest = 0;  // whole percent, over every setting (and pattern) of the row
    int highest = 0;
};

// Each setting of a row is measured once, and a filter that draws patterns
// kPatternDraws times from a fresh generator: the first calls a fresh
// process makes with that setting.
MeasuredRow measureRow(Meter &meter, const TableRow &row);
std::vector<MeasuredRow> measureTable(Meter &meter, const std::vector<TableRow> &rows);

// The README's block: the start marker, a line saying what was measured and
// the table's head (tableHead), one line a row (tableLine), a blank line and
// the end marker.
inline constexpr const char *kBlockStart = "<!-- last-frame-table -->";
inline constexpr const char *kBlockEnd = "<!-- /last-frame-table -->";
std::string tableHead(const ClipShape &shape);
std::string tableLine(const MeasuredRow &measured);
std::string tableBlock(const std::vector<MeasuredRow> &rows, const ClipShape &shape);

// Throws std::runtime_error, saying which lines the block needs, when the
// README's markers are missing, out of order or there twice.
void checkBlock(const std::string &readme);
// The README with its block, markers included, replaced by `block`; checked
// as checkBlock does.
std::string replaceBlock(const std::string &readme, const std::string &block);
// The block the README holds, markers included; empty when it has none.
std::string findBlock(const std::string &readme);

}  // namespace lastframe
