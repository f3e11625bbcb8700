#include "spelling.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace render {

namespace {

// One edit in names of up to five letters, two up to nine, three up to
// thirteen: enough for a slip or two, never so many that "Door" suggests
// "Roll".
int editsAllowed(const std::string &name) { return 1 + std::max(0, (int(name.size()) - 2) / 4); }

}  // namespace

int spellingDistance(const std::string &a, const std::string &b) {
    const auto same = [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    };
    // Rows of the edit table two back, one back and the current one.
    const size_t width = b.size() + 1;
    std::vector<int> older(width), previous(width), current(width);
    for (size_t j = 0; j < width; ++j)
        previous[j] = int(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (size_t j = 1; j < width; ++j) {
            const int change = previous[j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, change});
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                current[j] = std::min(current[j], older[j - 2] + 1);
        }
        std::swap(older, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::vector<std::string> closeNames(const std::string &typed, const std::vector<std::string> &known) {
    std::vector<std::string> closest;
    int best = 0;
    for (const std::string &name : known) {
        const int distance = spellingDistance(typed, name);
        if (distance > editsAllowed(name))
            continue;
        if (closest.empty() || distance < best) {
            closest = {name};
            best = distance;
        } else if (distance == best) {
            closest.push_back(name);
        }
    }
    return closest;
}

std::string didYouMean(const std::string &typed, const std::vector<std::string> &known) {
    const std::vector<std::string> names = closeNames(typed, known);
    if (names.empty())
        return "";
    std::string text = "; did you mean ";
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text + "?";
}

}  // namespace render
