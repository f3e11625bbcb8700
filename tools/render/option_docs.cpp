/*
 * Looks up user-facing help for a filter's options in a fixed table and lays it out as aligned
 * text. optionDocs walks the arguments that the plug-in registered and asks findKnown for the
 * matching row, so the registered function decides which options appear and in what order, and the
 * table supplies their wording. describeOptions formats that result for printing. The table's
 * order matters, because findKnown stops at the first row that fits.
 */
#include "option_docs.h"

#include "options.h"

#include <algorithm>

namespace render {

namespace {

// One row of help text. The strings are shown as they stand and nothing here computes with them,
// so a default can be a phrase such as min(w,h)/16.
struct KnownOption {
    const char *filter;  // nullptr: every filter
    const char *name;
    const char *defaultValue;
    const char *validValues;
    // Only for a filter that also takes this option: a build whose filter of
    // the same name has other options (the 13-filter build's Roll, with
    // `over`) has rows of its own before the others.
    const char *alongside = nullptr;
};

constexpr const char *kSwitch = "any; non-zero means 1";
constexpr const char *kFourWay = "1 to 4: 1 up, 2 right, 3 down, 4 left";
constexpr const char *kEightWay = "1 to 8: 1 north, 2 north-east ... 8 north-west, clockwise";

// Option names repeat between filters with different meanings, dir above all, so a row is picked
// by filter and option together. Roll has two dir rows: if the function also takes over, the first
// one fits and gives four directions; if not, findKnown passes it by and reaches the eight-way
// row. Swapping the two would hide the four-way row, since the eight-way one has no alongside
// condition.
constexpr KnownOption kKnownOptions[] = {
    {"Accord", "dir", "1", "0: bands of rows along the top, non-zero: bands of columns along the left"},
    {"Accord", "twin", "1", "1: two bands from opposite edges, 0: one band; any, non-zero means 1"},
    {"Accord", "open", "1", "1: clip A folds away, 0: clip B unfolds; any, non-zero means 1"},
    {"Bubbles", "static", "0", "0: lenses slide from cell to cell, 1: each lens stays on its cell"},
    {"Central", "nturns", "0", "full turns over the transition, -(N / 8) to N / 8 for N overlap frames"},
    {"Central", "emerge", "1", "1: clip B grows out of the centre, 0: clip A shrinks into it; any, non-zero means 1"},
    {"Central", "resize", "1",
     "1: the picture is scaled with its window, 0: it keeps its scale; any, non-zero means 1"},
    {"Crumple", "crumple", "1",
     "1: scaled into a pinched star, 0: four flaps against the edges; any, non-zero means 1"},
    {"Crumple", "emerge", "1",
     "1: clip A is squeezed away over clip B, 0: clip B grows over clip A; any, non-zero means 1"},
    {"Disco", "emerge", "1", "1: discs of clip B grow, 0: discs of clip A shrink; any, non-zero means 1"},
    {"Disco", "rad", "min(w,h)/16", "disc radius, at least 8, width / 16 and height / 16; the default is at least 8"},
    {"Disco", "nturns", "0", "full turns of the discs' content, -(overlap frames / 8) to overlap frames / 8"},
    {"Door", "open", "0", "0: leaves of clip B swing shut over clip A, 1: clip A's open; any, non-zero means 1"},
    {"Door", "vert", "1", "1: leaves hinged left and right, 0: top and bottom; any, non-zero means 1"},
    {"FlipPage", "left", "0", "0: the lower half turns up, 1: the right half turns left; any, non-zero means 1"},
    {"Funnel", "dir", "1", "1 to 4: the edge clip A drains to, 1 top, 2 right, 3 bottom, 4 left"},
    {"Paint", "style", "1", "1 fence, 2 paint strokes, 3 rings, 4 bricks"},
    {"Push", "dir", "1", kFourWay},
    {"Ripple", "origin", "0", "0 to 8: 0 centre, 1 north ... 8 north-west, clockwise"},
    {"Ripple", "amp", "4", "1 to 12: the largest displacement is 4 x amp samples"},
    {"Ripple", "wlength", "40", "4 to the frame's diagonal: the wave length in samples"},
    {"Ripple", "merge", "0", "1: clip B fades in under the waves, the colour greys and returns; any, non-zero means 1"},
    {"Roll", "dir", "1", kFourWay, "over"},
    {"Roll", "over", "1", "1: clip A rolls away over clip B, 0: clip B unrolls over clip A; any, non-zero means 1"},
    {"Roll", "dir", "1", "1 to 8: 1 north ... 8 north-west, clockwise; diagonals curl a corner"},
    {"Roll", "rollin", "1", "1: clip A rolls up, 0: clip B unrolls; any, non-zero means 1"},
    {"Scratch", "style", "3", "1 TV, 2 dust, 3 rain, 4 laser, 5 fountain, 6 vertical lines, 7 horizontal lines"},
    {"Shuffle", "dir", "1", kFourWay},
    {"Slide", "dir", "1", "0 to 8: 0 centre, 1 north ... 8 north-west, clockwise"},
    {"Slide", "slidein", "1", "1: clip B slides in, 0: clip A slides out"},
    {"Sprite", "dir", "1", kFourWay},
    {"Swing", "dir", "1", "1: one door turns counter-clockwise, 0: clockwise"},
    {"Swing", "open", "1", "1: doors of clip A swing open, 0: doors of clip B swing shut"},
    {"Swing", "ndoors", "1", "1, 2 or 4 doors: the picture, its halves, its quarters"},
    {"Swing", "corner", "1", "1 to 4: where the hinges sit, 1 the top-left corner, clockwise"},
    {"Swirl", "qr", "3", "1 to 5: rings 4 x qr samples wide, 1 fine to 5 coarse"},
    {"Swirl", "dir", "1", "1 counter-clockwise, -1 clockwise"},
    {"VenitianBlinds", "style", "1", "1 vertical, 2 horizontal, 3 diamond, 4 checkers"},
    {"VenitianBlinds", "slatwidth", "1/16 of the smaller side", "8 to 1/8 of the smaller side"},
    {"VenitianBlinds", "open", "0", "0: clip B's slats widen, 1: clip A's slats narrow"},
    {"Weave", "style", "1", "1 vertical, 2 horizontal, 3 jigsaw, 4 weave"},
    {"Weave", "slatwidth", "1/16 of the smaller side", "8 to 1/8 of the smaller side; the strips are always 16"},
    {"Wipe", "dir", "1", kEightWay},
    {"Accord", "overlap", "1.0", "seconds of clip A; at least 4 frames, no longer than either clip"},
    // Filter-specific rows come first: the first match is taken.
    {nullptr, "overlap", "1.0", "seconds of clip A; at least 8 frames, no longer than either clip"},
};

// Checks the registered arguments, not the table, so that findKnown can tell two builds of one
// filter apart.
bool takes(const standin::FunctionInfo &function, const char *option) {
    for (const standin::ArgSpec &arg : function.parsedArgs)
        if (arg.name == option)
            return true;
    return false;
}

// Returns the first row that fits, or nullptr when none does. The pointer leads into the constant
// table, so it stays valid and the caller frees nothing.
const KnownOption *findKnown(const standin::FunctionInfo &function, const std::string &option) {
    // The null tests on filter and alongside come first in the condition and short-circuit, so
    // neither null pointer reaches a string comparison.
    for (const KnownOption &known : kKnownOptions)
        if ((!known.filter || function.name == known.filter) && option == known.name &&
            (!known.alongside || takes(function, known.alongside)))
            return &known;
    return nullptr;
}

}  // namespace

std::vector<OptionDoc> optionDocs(const standin::FunctionInfo &function) {
    std::vector<OptionDoc> docs;
    for (const standin::ArgSpec &arg : function.parsedArgs) {
        if (arg.type == ptNode)
            continue;
        // An unknown option still gets an entry, with an empty default that describeOptions prints
        // without an equals sign.
        if (const KnownOption *known = findKnown(function, arg.name))
            docs.push_back({arg.name, known->defaultValue, known->validValues});
        else
            docs.push_back({arg.name, "", "an " + argTypeName(arg.type)});
    }
    return docs;
}

// Takes two passes: the first finds the widest name=default, the second pads each head to that
// width plus two spaces. With dir=1 and overlap=1.0 the width is 11, so dir=1 is followed by 8
// spaces and overlap=1.0 by 2.
std::string describeOptions(const standin::FunctionInfo &function, const std::string &indent) {
    const std::vector<OptionDoc> docs = optionDocs(function);
    size_t width = 0;
    // The + 1 for the equals sign is counted even if the default is empty. Such a head is then
    // shorter than width, which keeps width + 2 - head.size() from going below 2; being unsigned,
    // it would wrap to a huge count if head were longer than that sum.
    for (const OptionDoc &doc : docs)
        width = std::max(width, doc.name.size() + 1 + doc.defaultValue.size());
    std::string text;
    for (const OptionDoc &doc : docs) {
        const std::string head = doc.name + (doc.defaultValue.empty() ? "" : "=" + doc.defaultValue);
        text += indent + head + std::string(width + 2 - head.size(), ' ') + doc.validValues + "\n";
    }
    return text;
}

}  // namespace render
