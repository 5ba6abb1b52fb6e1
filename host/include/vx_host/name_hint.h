// Hints for a name that was not found (a pin name in a patch, say): the
// nearest names, so that an error can say "did you mean 'Pitch'?". The
// lookup itself stays exact; a hint only helps the reader fix the name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vxhost {

// The number of single-character insertions, deletions, substitutions and
// swaps of two neighbouring characters that turn a into b (bytes compared as
// they are).
size_t EditDistance(const std::string& a, const std::string& b);

// "did you mean 'X'?" for the names nearest to name, or "" when none is near.
// A name equal to name but for letter case or spaces at either end is named
// with what differs ("did you mean 'Trigger MIDI from '? (the names differ
// only in spaces at the ends)"). Otherwise the names at the smallest edit
// distance, letter case ignored, are near when that distance is at most a
// third of name's length (at least 1); up to three of them are given.
std::string NearestNames(const std::string& name, const std::vector<std::string>& names);

}  // namespace vxhost
