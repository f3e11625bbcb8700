// Filter options given as key=value words, typed by the function's argument
// string as the plug-in registered it.
#pragma once

#include <standin/host.h>

#include <cstdint>
#include <string>
#include <vector>

namespace render {

struct OptionValue {
    std::string name;
    char type = ptUnset;  // ptInt, ptFloat or ptData
    std::vector<int64_t> ints;
    std::vector<double> floats;
    std::vector<std::string> data;
};

// Types each "key=value" word (arrays take comma-separated values). Throws a
// usage ToolError naming the function and the word. Clip arguments are not
// options: the tool supplies them.
std::vector<OptionValue> typeOptions(const std::string &function, const std::vector<standin::ArgSpec> &args,
                                     const std::vector<std::string> &words);

void setOptions(VSMap *map, const VSAPI *api, const std::vector<OptionValue> &options);

// "int", "float", "data", "clip", "frame" or "func".
std::string argTypeName(char type);
// The arguments for a help text: "clip:clip clipb:clip [overlap:float] [dir:int]".
std::string describeArgs(const std::vector<standin::ArgSpec> &args);
// Names of the clip arguments, in order.
std::vector<std::string> clipArgNames(const std::vector<standin::ArgSpec> &args);

}  // namespace render
