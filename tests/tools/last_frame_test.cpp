// The README's table of how much each transition has changed by its last
// frame holds what the plug-in draws: each row is measured again, through
// the full build on the stand-in host, and compared with the README's line.
// The tool that rewrites the table is run as a user runs it.
#include "last_frame.h"
#include "tool_test_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace lastframe {
namespace {

using render::test::ScratchDir;

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line + "\n");
    return lines;
}

const std::string &readmeBlock() {
    static const std::string block = findBlock(slurp(MORVANE_README));
    return block;
}

std::string howToRegenerate() {
    return std::string("\nRegenerate the table: ") + MORVANE_LAST_FRAME_TOOL + " --update-readme " + MORVANE_README;
}

// The README's line for row i of the table, empty when it has none.
std::string readmeLine(size_t i) {
    const std::vector<std::string> lines = linesOf(readmeBlock());
    const size_t headLines = linesOf(tableHead(ClipShape{})).size();
    return headLines + i < lines.size() ? lines[headLines + i] : std::string();
}

// The block is the head, one line a row, a blank line and the end marker,
// so that with every row's line checked below it is the table the tool
// writes.
TEST(LastFrameTable, ReadmeHoldsTheHeadAndOneLineARow) {
    ASSERT_FALSE(readmeBlock().empty()) << MORVANE_README << " has no block between " << kBlockStart << " and "
                                        << kBlockEnd << howToRegenerate();
    const std::vector<std::string> lines = linesOf(readmeBlock());
    const std::vector<std::string> head = linesOf(tableHead(ClipShape{}));
    ASSERT_EQ(lines.size(), head.size() + tableRows().size() + 2) << readmeBlock() << howToRegenerate();
    for (size_t i = 0; i < head.size(); ++i)
        EXPECT_EQ(lines[i], head[i]) << howToRegenerate();
    EXPECT_EQ(lines[lines.size() - 2], "\n") << howToRegenerate();
    EXPECT_EQ(lines.back(), std::string(kBlockEnd) + "\n") << howToRegenerate();
}

class ReadmeRow : public testing::TestWithParam<size_t> {};

TEST_P(ReadmeRow, HoldsWhatThePluginDraws) {
    const TableRow &row = tableRows()[GetParam()];
    Meter meter(MORVANE_PLUGIN_FULL, ClipShape{});
    const std::string measured = tableLine(measureRow(meter, row));
    EXPECT_EQ(readmeLine(GetParam()), measured) << "README row " << GetParam() + 1 << howToRegenerate();
}

std::string rowName(const testing::TestParamInfo<size_t> &info) {
    const TableRow &row = tableRows()[info.param];
    std::string name = std::to_string(info.param + 1) + "_" + row.filter;
    for (const OptionValues &option : row.options) {
        // Appended piece by piece: GCC 12 takes a literal put in front of a
        // string for a possible overlap (-Wrestrict).
        name += '_';
        name += option.name;
        for (int value : option.values) {
            name += value < 0 ? "_m" : "_";
            name += std::to_string(value < 0 ? -value : value);
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(LastFrameTable, ReadmeRow, testing::Range(size_t(0), tableRows().size()), rowName);

// A filter added to the build has its row, and every row names a filter the
// build has.
TEST(LastFrameTable, EveryFilterOfTheFullBuildHasARow) {
    standin::Host host(1);
    const standin::PluginInfo &plugin = host.loadPlugin(MORVANE_PLUGIN_FULL);
    for (const standin::FunctionInfo &f : plugin.functions) {
        const bool listed = std::any_of(tableRows().begin(), tableRows().end(),
                                        [&](const TableRow &row) { return row.filter == f.name; });
        EXPECT_TRUE(listed) << f.name << " has no row in the table";
    }
    for (const TableRow &row : tableRows())
        EXPECT_NE(plugin.function(row.filter), nullptr) << row.filter;
}

// The frame measured is the last transition frame: not the frame after it,
// clip B whole, nor one from the start.
TEST(LastFrameMeter, MeasuresTheLastTransitionFrame) {
    Meter meter(MORVANE_PLUGIN_FULL, ClipShape{128, 96});
    // Door's closing leaves are shut on the last transition frame.
    EXPECT_EQ(meter.changedShare({"Door", {"open=0"}}), 1.0);
    // Wipe still shows a band of clip A, a twenty-fifth of the picture.
    const double wipe = meter.changedShare({"Wipe", {"dir=1"}});
    EXPECT_GT(wipe, 0.9);
    EXPECT_LT(wipe, 1.0);
    // One second at 12 fps: 12 transition frames, the last of them still shows clip A's band.
    Meter slower(MORVANE_PLUGIN_FULL, ClipShape{128, 96, 12, 1});
    EXPECT_EQ(slower.transitionFrames({"Wipe", {}}), 12);
    EXPECT_LT(slower.changedShare({"Wipe", {"dir=1"}}), wipe);
}

TEST(LastFrameMeter, RefusedOptionsCarryTheFiltersMessage) {
    Meter meter(MORVANE_PLUGIN_FULL, ClipShape{});
    try {
        meter.changedShare({"Disco", {"rad=45"}});
        FAIL() << "Disco took rad=45 at 1280 x 720";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("Disco: too many discs"), std::string::npos) << e.what();
    }
}

TEST(LastFrameBlock, ReplacesOnlyTheBlock) {
    const std::string block = std::string(kBlockStart) + "\nnew\n" + kBlockEnd + "\n";
    const std::string readme = std::string("before\n") + kBlockStart + "\nold\nlines\n" + kBlockEnd + "\nafter\n";
    const std::string replaced = replaceBlock(readme, block);
    EXPECT_EQ(replaced, "before\n" + block + "after\n");
    EXPECT_EQ(findBlock(replaced), block);
    EXPECT_EQ(replaceBlock(replaced, block), replaced);
    for (const std::string &broken :
         {std::string("no markers\n"), std::string(kBlockEnd) + "\n" + kBlockStart + "\n",
          std::string(kBlockStart) + "\n" + kBlockEnd + "\n" + kBlockStart + "\n" + kBlockEnd + "\n"}) {
        EXPECT_THROW(replaceBlock(broken, block), std::runtime_error) << broken;
        EXPECT_EQ(findBlock(broken), "") << broken;
    }
}

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string quoted(const std::string &word) {
    std::string text = "'";
    for (char c : word)
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

RunResult runTool(const ScratchDir &dir, const std::vector<std::string> &args) {
    std::string command = quoted(MORVANE_LAST_FRAME_TOOL);
    // Piece by piece, as in rowName().
    for (const std::string &arg : args) {
        command += ' ';
        command += quoted(arg);
    }
    command += " >";
    command += quoted(dir.file("out"));
    command += " 2>";
    command += quoted(dir.file("err"));
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir.file("out")), slurp(dir.file("err"))};
}

// The way the failures above tell to regenerate the table: the tool
// rewrites the block with the table it prints and leaves the rest alone.
// A small size keeps it quick; what the rows say is checked above.
TEST(LastFrameTool, UpdateReadmeWritesThePrintedTable) {
    ScratchDir dir;
    const std::string before = "# Title\n\ntext\n", after = "\nmore text\n";
    dir.write("README.md", before + kBlockStart + "\nstale\n" + kBlockEnd + "\n" + after);
    const RunResult printed = runTool(dir, {"--size", "320x180"});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_EQ(printed.out.substr(0, tableHead(ClipShape{320, 180}).size()), tableHead(ClipShape{320, 180}));
    const RunResult updated = runTool(dir, {"--size", "320x180", "--update-readme", dir.file("README.md")});
    ASSERT_EQ(updated.exitCode, 0) << updated.err;
    EXPECT_EQ(slurp(dir.file("README.md")), before + printed.out + after);

    dir.write("OTHER.md", "no table here\n");
    const RunResult refused = runTool(dir, {"--size", "320x180", "--update-readme", dir.file("OTHER.md")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find(kBlockStart), std::string::npos) << refused.err;
    EXPECT_EQ(slurp(dir.file("OTHER.md")), "no table here\n");
}

}  // namespace
}  // namespace lastframe
