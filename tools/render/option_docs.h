// What each option of the plug-in's filters means to a user: its default and
// the values it takes, as the README's filter reference gives them, for the
// tool's --help and the gallery's captions.
#pragma once

#include <standin/host.h>

#include <string>
#include <vector>

namespace render {

struct OptionDoc {
    std::string name;
    std::string defaultValue;  // empty for the clips
    std::string validValues;   // empty when nothing is known of the option
};

// The options of a registered function, in its argument order, clips left
// out. Options the table does not know (a build of the plug-in newer than the
// tool) show their type instead.
std::vector<OptionDoc> optionDocs(const standin::FunctionInfo &function);

// One line per option: "dir=1  1 to 8: 1 north ... 8 north-west, clockwise".
std::string describeOptions(const standin::FunctionInfo &function, const std::string &indent);

}  // namespace render
