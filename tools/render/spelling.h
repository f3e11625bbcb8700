// Suggestions for mistyped names: "did you mean Wipe?" for Wpie, wipe or Wype.
#pragma once

#include <string>
#include <vector>

namespace render {

// Edits that turn one name into the other, letters compared without case: a
// letter added, dropped or changed, or two neighbours swapped, one each.
int spellingDistance(const std::string &a, const std::string &b);

// The known names closest to `typed`, if any is close enough to be a slip of
// the fingers (one edit in a short name, more in a longer one); several only
// when they are equally close.
std::vector<std::string> closeNames(const std::string &typed, const std::vector<std::string> &known);

// "; did you mean Wipe?" or "; did you mean Push or Roll?", or "" when no name is close.
std::string didYouMean(const std::string &typed, const std::vector<std::string> &known);

}  // namespace render
