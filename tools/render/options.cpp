/*
 * Turns option words such as "dir=3" into typed values and puts them into the argument map of a
 * plug-in call. typeOptions looks up each key in the function's registered arguments, checks it
 * and parses the value by the registered type; setOptions then appends the results to a VSMap. Bad
 * words throw a usage error before typeOptions returns anything, so a map is not filled from a
 * half-valid list. The remaining functions word the argument list for error and help texts and
 * pick out the clip arguments, which options may not set.
 */
#include "options.h"

#include "errors.h"
#include "spelling.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace render {

namespace {

// Accepts the text only if the number uses all of it: "12" passes, while "12x", " 12", "+12" and a
// value beyond 64 bits fail.
bool parseInt(const std::string &text, int64_t *value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Same whole-text rule as parseInt. from_chars ignores the locale, so the decimal mark is a point
// everywhere.
bool parseFloat(const std::string &text, double *value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Never returns an empty list: an empty value gives one empty part, which later fails as a number
// but stands as data. Without array the value stays whole, commas included.
std::vector<std::string> splitValues(const std::string &value, bool array) {
    std::vector<std::string> parts;
    if (!array)
        return {value};
    size_t start = 0;
    for (;;) {
        const size_t comma = value.find(',', start);
        // At the last part comma is npos and the count is huge; substr cuts it at the end of the
        // string. "3,,5" gives "3", "" and "5".
        parts.push_back(value.substr(start, comma - start));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}

std::string optionList(const std::vector<standin::ArgSpec> &args) {
    std::string list;
    for (const standin::ArgSpec &arg : args)
        if (arg.type != ptNode)
            list += (list.empty() ? "" : ", ") + arg.name;
    return list.empty() ? "it takes none" : "options: " + list;
}

}  // namespace

std::string argTypeName(char type) {
    switch (type) {
    case ptInt:
        return "int";
    case ptFloat:
        return "float";
    case ptData:
        return "data";
    case ptNode:
        return "clip";
    case ptFrame:
        return "frame";
    case ptFunction:
        return "func";
    default:
        return "unknown";
    }
}

std::vector<OptionValue> typeOptions(const std::string &function, const std::vector<standin::ArgSpec> &args,
                                     const std::vector<std::string> &words) {
    std::vector<OptionValue> options;
    for (const std::string &word : words) {
        const size_t equals = word.find('=');
        // Position 0 means an empty key, as in "=5". Only the first equals sign splits, so a value
        // may contain more of them.
        if (equals == std::string::npos || equals == 0)
            throw usageError(function + ": '" + word + "' is not an option=value pair");
        const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
        const auto arg = std::find_if(args.begin(), args.end(), [&](const standin::ArgSpec &a) { return a.name == key; });
        if (arg == args.end()) {
            std::vector<std::string> names;
            for (const standin::ArgSpec &a : args)
                if (a.type != ptNode)
                    names.push_back(a.name);
            // Clips are left out of the candidates, so a mistyped key is never answered with a
            // name the next check would refuse.
            const std::string suggestion = didYouMean(key, names);
            throw usageError(function + ": no option named '" + key + "'" +
                             (suggestion.empty() ? " (" + optionList(args) + ")" : suggestion));
        }
        if (arg->type == ptNode)
            throw usageError(function + ": " + key + " is a clip; give the clips with --clip and --clipb");
        if (arg->type != ptInt && arg->type != ptFloat && arg->type != ptData)
            throw usageError(function + ": " + key + " takes a " + argTypeName(arg->type) + ", which the tool cannot give");
        // setOptions appends, so a repeated key would turn into a two-element array instead of
        // replacing the first value.
        if (std::any_of(options.begin(), options.end(), [&](const OptionValue &o) { return o.name == key; }))
            throw usageError(function + ": " + key + " is given twice");

        OptionValue option;
        option.name = key;
        option.type = arg->type;
        for (const std::string &part : splitValues(value, arg->array)) {
            int64_t i = 0;
            double d = 0.0;
            // A failed parse falls through to the final else. For an int option that is no array,
            // "3,5" arrives whole, parsing stops at the comma and the error is thrown.
            if (arg->type == ptInt && parseInt(part, &i))
                option.ints.push_back(i);
            else if (arg->type == ptFloat && parseFloat(part, &d))
                option.floats.push_back(d);
            else if (arg->type == ptData)
                option.data.push_back(part);
            else
                throw usageError(function + ": " + word + ": " + key + " takes " +
                                 (arg->type == ptInt ? "an integer" : "a number") + (arg->array ? " list" : ""));
        }
        options.push_back(std::move(option));
    }
    return options;
}

// typeOptions fills just the vector that matches the type, so the other two loops do nothing.
// Appending keeps array elements in the order they were typed.
void setOptions(VSMap *map, const VSAPI *api, const std::vector<OptionValue> &options) {
    for (const OptionValue &option : options) {
        for (int64_t i : option.ints)
            api->propSetInt(map, option.name.c_str(), i, paAppend);
        for (double d : option.floats)
            api->propSetFloat(map, option.name.c_str(), d, paAppend);
        for (const std::string &s : option.data)
            api->propSetData(map, option.name.c_str(), s.data(), int(s.size()), paAppend);
    }
}

std::string describeArgs(const std::vector<standin::ArgSpec> &args) {
    std::string text;
    for (const standin::ArgSpec &arg : args) {
        // The array mark belongs to the type and the outer brackets mean optional: an optional int
        // array x reads "[x:int[]]".
        std::string entry = arg.name + ":" + argTypeName(arg.type) + (arg.array ? "[]" : "");
        if (arg.optional)
            entry = "[" + entry + "]";
        text += (text.empty() ? "" : " ") + entry;
    }
    return text;
}

std::vector<std::string> clipArgNames(const std::vector<standin::ArgSpec> &args) {
    std::vector<std::string> names;
    for (const standin::ArgSpec &arg : args)
        if (arg.type == ptNode)
            names.push_back(arg.name);
    return names;
}

}  // namespace render
