// Slide: one picture travels across the other, which stays still. Clip B
// slides in over clip A, or clip A slides out over clip B, in one of eight
// directions; with dir 0 the moving picture is a centred rectangle that grows
// or shrinks in place. Each plane is the still picture plus one block, plane
// 0's carried to the colour planes.
#include "slide/blocks.h"
#include "transition/filters.h"
#include "transition/samples.h"
#include "transition/transition.h"

namespace morvane {

namespace {

enum SlideDirection { Centre = 0, North, NorthEast, East, SouthEast, South, SouthWest, West, NorthWest };

// Clip A sliding out towards dir shows the same block as clip B sliding in
// towards the opposite direction.
int opposite(int dir) {
    return dir == Centre ? Centre : (dir + 3) % 8 + 1;
}

// The part of the moving picture shown in one plane of w x h samples, when x
// columns and y rows of it are inside the picture.
Block shownBlock(int dir, int w, int h, int x, int y) {
    switch (dir) {
    case North:
        return {0, 0, 0, h - y, w, y};
    case South:
        return {0, h - y, 0, 0, w, y};
    case East:
        return {w - x, 0, 0, 0, x, h};
    case West:
        return {0, 0, w - x, 0, x, h};
    case NorthEast:
        return {w - x, 0, 0, h - y, x, y};
    case SouthEast:
        return {w - x, h - y, 0, 0, x, y};
    case NorthWest:
        return {0, 0, w - x, h - y, x, y};
    case SouthWest:
        return {0, h - y, w - x, 0, x, y};
    default:
        return {(w - x) / 2, (h - y) / 2, (w - x) / 2, (h - y) / 2, x, y};
    }
}

struct Slide {
    static constexpr const char *name = "Slide";
    struct Options {
        int dir;
        bool slidein;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &, Options &o) {
        o.dir = in.integer("dir", North);
        if (o.dir < Centre || o.dir > NorthWest)
            return "Slide: dir valid numbers 0 for central, and 1 to 8.  1:north to 8: nw in clockwise";
        bool valid = true;
        o.slidein = in.strictFlag("slidein", true, &valid);
        if (!valid)
            return "Slide: value for slidein can be either 1 or zero ";
        return nullptr;
    }

    static Block planeBlock(const BytePlane &geo, const Options &o, int k, int n) {
        int x = travelled(k, n, geo.width);
        int y = travelled(k, n, geo.height);
        if (!o.slidein) {
            x = geo.width - x;
            y = geo.height - y;
        }
        return shownBlock(o.slidein ? o.dir : opposite(o.dir), geo.width, geo.height, x, y);
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const Format *format = &call.d.viA.format;
        const int n = call.d.overlapFrames;

        // Clip B that has not yet entered some plane leaves the frame clip A's.
        for (int p = 0; p < format->numPlanes; p++) {
            const Block b = planeBlock(bytePlane(call.frameA, format, p), o, call.k, n);
            if (b.cols == 0 || b.rows == 0)
                return call.frameA;
        }

        // The frame carries the still picture's properties; each sample is
        // written once, from the still picture or from the block.
        const SourceFrame *still = o.slidein ? call.frameA : call.frameB;
        const SourceFrame *moving = o.slidein ? call.frameB : call.frameA;
        NewFrame out = newOutputFrame(call, still);
        // Plane 0's block, carried to each colour plane by its ChromaRule.
        const Block block = planeBlock(bytePlane(call.frameA, format, 0), o, call.k, n);
        for (int p = 0; p < format->numPlanes; p++)
            pasteBlock(out, *still, *moving, p, format->bytesPerSample, colourBlockOf(block, chromaRuleOf(format, p)));
        return out;
    }
};

}  // namespace

const FilterRegistration slideRegistration{
    "Slide", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;slidein:int:opt;", &filterOps<Slide>};

}  // namespace morvane
