// The validator's reference run: the deliverable at 44100 Hz in blocks of
// 64, audio inputs fed with tame noise, tame changes of its inputs and
// settings at random cuts, every output recorded. Everything depends on the
// seed alone, so that two processes must arrive at the same bits.
#pragma once

#include <cstdint>
#include <string>

namespace validator {

// A digest of every output sample and value of the run.
uint64_t ReferenceDigest(const std::string& path, uint64_t seed);

}  // namespace validator
