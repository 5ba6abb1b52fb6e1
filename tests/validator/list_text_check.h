// A strict reading of an enumeration list text, for the scan: items
// separated by commas, each a non-empty display text optionally followed by
// "=value" with an integer that fits 16 bits; or "range", one character,
// then "low,high" with low <= high.
#pragma once

#include <string>

namespace validator {

// Empty when the text reads; otherwise why it does not.
std::string ListTextProblem(const std::string& text);

}  // namespace validator
