/*
 * Plays the module once through a rig and folds each recorded float, audio outputs first and then
 * the value trace, into a single hash, so a change in any order of these steps gives another
 * digest.
 */
#include "reference_run.h"

#include <cstring>

#include "rig_inputs.h"

namespace validator {

namespace {

uint64_t Mix(uint64_t hash, const std::vector<float>& samples) {
    for (float s : samples) {
        uint32_t bits;
        std::memcpy(&bits, &s, sizeof bits);
        // Shifting takes the low byte first on any machine, so byte order does not enter the
        // digest.
        for (int b = 0; b < 4; ++b) hash = (hash ^ ((bits >> (8 * b)) & 0xFF)) * 1099511628211ull;
    }
    return hash;
}

}  // namespace

uint64_t ReferenceDigest(const std::string& path, uint64_t seed) {
    RunRig rig(path, RunConfig(), DeriveSeed(seed, "reference cuts"));
    rig.FeedAudioInputs(SeededSamples(seed, Range::Tame));
    rig.RecordOutputs();
    ChangeOneValueAtEachCut(rig, seed, Range::Tame);
    rig.Run(4096);
    uint64_t hash = 1469598103934665603ull;
    for (const std::vector<float>& out : rig.AudioOutputs(0)) hash = Mix(hash, out);
    return Mix(hash, rig.ValueTrace(0));
}

}  // namespace validator
