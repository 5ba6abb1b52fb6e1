// The hints for a name that is not found: the edit distance, counted by hand,
// and which names a misspelling is pointed to.
#include <gtest/gtest.h>

#include "vx_host/name_hint.h"

namespace vxhost {
namespace {

TEST(NameHint, EditDistanceCountsEachEditOnce) {
    struct Case {
        const char* a;
        const char* b;
        size_t distance;
        const char* why;
    };
    const Case cases[] = {
        {"", "", 0, "nothing to do"},
        {"", "abc", 3, "three insertions"},
        {"abc", "", 3, "three deletions"},
        {"Pitch", "Pitch", 0, "equal"},
        {"Pich", "Pitch", 1, "one insertion"},
        {"Pitchh", "Pitch", 1, "one deletion"},
        {"Pitch", "Patch", 1, "one substitution"},
        {"Gian", "Gain", 1, "one swap of neighbours"},
        {"ab", "ba", 1, "a swap at the start"},
        {"abc", "ca", 3, "a swap is of neighbours only: no edit inside a swapped pair"},
        {"pitch", "Pitch", 1, "case counts here: bytes as they are"},
        {"kitten", "sitting", 3, "two substitutions and an insertion"},
        {"Trigger MIDI from", "Trigger MIDI from ", 1, "the trailing space"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditDistance(c.a, c.b), c.distance) << c.a << " / " << c.b << ": " << c.why;
        EXPECT_EQ(EditDistance(c.b, c.a), c.distance) << c.b << " / " << c.a << ": symmetric";
    }
}

TEST(NameHint, NearestNamesPointsToWhatWasMeant) {
    const std::vector<std::string> osc = {"",          "Pitch",         "Pulse Width", "Active",
                                          "Sync Phase In", "Soft Sync", "Output"};
    const std::vector<std::string> rewriter = {"MIDI In", "Trigger MIDI from ", "Trigger"};
    struct Case {
        const char* name;
        std::vector<std::string> names;
        const char* hint;
    };
    const Case cases[] = {
        {"Pich", osc, "did you mean 'Pitch'?"},
        {"pich", osc, "did you mean 'Pitch'?"},  // case ignored in the distance
        {"Pulse Widht", osc, "did you mean 'Pulse Width'?"},
        {"pitch", osc, "did you mean 'Pitch'? (the names differ only in case)"},
        {"ACTIVE", osc, "did you mean 'Active'? (the names differ only in case)"},
        {"Trigger MIDI from", rewriter,
         "did you mean 'Trigger MIDI from '? (the names differ only in spaces at the ends)"},
        {" trigger midi from", rewriter,
         "did you mean 'Trigger MIDI from '? (the names differ only in case and spaces at the "
         "ends)"},
        {"Output ", osc, "did you mean 'Output'? (the names differ only in spaces at the ends)"},
        {" Output ", osc, "did you mean 'Output'? (the names differ only in spaces at the ends)"},
        // Six letters: a third is 2 edits, so two are near and three are not.
        {"Actxyz", osc, ""},
        {"Actixy", osc, "did you mean 'Active'?"},
        // Three letters or fewer: one edit at most.
        {"Ou", osc, ""},
        {"Xn", rewriter, ""},
        {"Frequency", osc, ""},
        {"", osc, ""},  // the unnamed pin is never offered
        // Ties at the smallest distance are all named.
        {"Sync", std::vector<std::string>{"Sync A", "Sync B", "Sync C", "Sync D", "Other"},
         ""},  // 2 edits from each, over a third of 4
        {"Sync X", std::vector<std::string>{"Sync A", "Sync B", "Sync C", "Sync D"},
         "did you mean 'Sync A', 'Sync B' or 'Sync C'?"},
        {"Mix 1", std::vector<std::string>{"Mix 2", "Mix 12", "Max 1"},
         "did you mean 'Mix 2', 'Mix 12' or 'Max 1'?"},
        {"Mix 1", std::vector<std::string>{"Mix 2", "Mix 2"}, "did you mean 'Mix 2'?"},
        // A nearer name found later replaces the near ones found before it.
        {"Sync Phase Inn", std::vector<std::string>{"Sync Phase Out", "Sync Phase In"},
         "did you mean 'Sync Phase In'?"},
    };
    for (const Case& c : cases) EXPECT_EQ(NearestNames(c.name, c.names), c.hint) << c.name;
}

}  // namespace
}  // namespace vxhost
