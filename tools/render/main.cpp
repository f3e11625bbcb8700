// morvane-render: runs a transition of the plug-in on two clips from the
// command line.
#include "cli.h"
#include "errors.h"
#include "outfile.h"

#include <cstdio>
#include <exception>

int main(int argc, char **argv) {
    render::installTempFileCleanup();
    try {
        return render::runCommandLine(argc, argv, MORVANE_RENDER_DEFAULT_PLUGIN);
    } catch (const render::ToolError &e) {
        std::fprintf(stderr, "morvane-render: %s\n", e.what());
        return e.code();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "morvane-render: %s\n", e.what());
        return render::kExitFile;
    }
}
