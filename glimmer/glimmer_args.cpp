/*
 * Turns the argument words into a GlimmerArgs, which stays untouched when there are none.
 */
#include "glimmer/glimmer_args.h"

#include <algorithm>

namespace glimmer {

bool ParseGlimmerArgs(const std::vector<std::string>& words, GlimmerArgs& args) {
  if (words.empty()) return false;
  args = GlimmerArgs{};
  args.mutexName = words[0];
  // Words past the fourth are ignored.
  for (std::size_t i = 0; i < 3 && i + 1 < words.size(); ++i) {
    args.lines[i] = words[i + 1];
    std::replace(args.lines[i].begin(), args.lines[i].end(), '_', ' ');
  }
  return true;
}

}  // namespace glimmer
