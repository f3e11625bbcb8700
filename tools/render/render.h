// The tool's two jobs: one filter rendered to Y4M and/or a contact sheet, and
// the gallery of every registered filter.
#pragma once

#include "progress.h"
#include "session.h"

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace render {

struct FrameRange {
    int first = 0;
    int last = INT_MAX;  // INT_MAX: to the end of the output
};

// "FIRST-LAST", "FIRST-" or "N"; none for anything else.
std::optional<FrameRange> parseFrameRange(const std::string &text);

struct SheetSettings {
    int maxTiles = 30;
    int tileWidth = 240;
};

struct RenderJob {
    std::string filter;
    std::vector<std::string> options;  // key=value words
    std::string output;                // Y4M file, "-" for standard output, empty for none
    std::string sheet;                 // PNG file, empty for none
    std::string preview;               // animated WebP file, empty for none
    int previewWidth = 480;
    std::optional<FrameRange> range;
    std::string rangeText;             // the range as given, for messages
    SheetSettings sheetSettings;
    ProgressMode progress = ProgressMode::Auto;
};

// What a job wrote and how long it took, for the line a run ends with.
struct RenderResult {
    std::vector<std::string> outputs;  // "out.y4m (14 frames)", "gallery/ (21 filters)"
    std::string what;                  // "Wipe", "the gallery"
    int frames = 0;                    // frames rendered
    double seconds = 0.0;
};

// "wrote out.y4m (14 frames) and s.png (10 frames): 14 frames of Wipe rendered in 0.05 s, 280.0 fps"
std::string describeResult(const RenderResult &result);

RenderResult runRender(Session &session, const RenderJob &job);

struct GalleryJob {
    std::string folder;
    std::vector<std::string> options;  // key=value words every filter takes
    SheetSettings sheetSettings;
    int previewWidth = 480;
    ProgressMode progress = ProgressMode::Auto;
};

struct GalleryResult {
    RenderResult written;
    std::vector<std::string> failures;  // one message per filter that failed
};

// Writes one sheet and one animated preview per registered filter, and
// index.html. A filter that fails is reported; the others are written all
// the same.
GalleryResult runGallery(Session &session, const GalleryJob &job);

// The sheet and preview file names of a filter in the gallery.
std::string gallerySheetName(const std::string &filter);
std::string galleryPreviewName(const std::string &filter);

}  // namespace render
