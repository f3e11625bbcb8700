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
    SheetSettings sheetSettings;
    ProgressMode progress = ProgressMode::Auto;
};

void runRender(Session &session, const RenderJob &job);

struct GalleryJob {
    std::string folder;
    std::vector<std::string> options;  // key=value words every filter takes
    SheetSettings sheetSettings;
    int previewWidth = 480;
    ProgressMode progress = ProgressMode::Auto;
};

// Writes one sheet and one animated preview per registered filter, and
// index.html. Returns one message
// per filter that failed; the others are written all the same.
std::vector<std::string> runGallery(Session &session, const GalleryJob &job);

// The sheet and preview file names of a filter in the gallery.
std::string gallerySheetName(const std::string &filter);
std::string galleryPreviewName(const std::string &filter);

}  // namespace render
