/*
 * Builds a "did you mean" hint for a name that was not found. NearestNames first looks for a
 * candidate that differs only in case or outer spaces, and only then ranks the candidates by
 * EditDistance, ignoring case.
 */
#include "vx_host/name_hint.h"

#include <algorithm>
#include <cctype>

namespace vxhost {

namespace {

std::string Lower(std::string text) {
    // The cast matters: tolower is undefined for a negative char, which bytes above 127 can be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trimmed(const std::string& text) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    size_t begin = 0, end = text.size();
    while (begin < end && space(text[begin])) ++begin;
    while (end > begin && space(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

}  // namespace

// Counts insertions, deletions, substitutions and swaps of two neighbouring characters, each as 1.
// "ab" to "ba" costs 1 through the swap, where the other edits would need 2.
size_t EditDistance(const std::string& a, const std::string& b) {
    // Rows of the distance table: before the previous, the previous, this.
    std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t substitute = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, substitute});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // The rows move back by one without copying, and the oldest becomes scratch space. The
        // last finished row therefore ends up in previous, also when a is empty.
        before.swap(previous);
        previous.swap(row);
    }
    return previous[b.size()];
}

std::string NearestNames(const std::string& name, const std::vector<std::string>& names) {
    const std::string folded = Lower(Trimmed(name));
    for (const std::string& candidate : names) {
        if (candidate.empty() || Lower(Trimmed(candidate)) != folded) continue;
        // For "gain " against "Gain" both flags are true: the trimmed texts differ in case, and
        // the lowered ones in the space.
        const bool case_differs = Trimmed(candidate) != Trimmed(name);
        const bool spaces_differ = Lower(candidate) != Lower(name);
        return "did you mean " + Quoted(candidate) + "? (the names differ only in " +
               (case_differs && spaces_differ ? "case and spaces at the ends"
                : case_differs                ? "case"
                                              : "spaces at the ends") +
               ")";
    }
    // One edit is allowed for every three characters, and at least one: a name of 10 allows 3, a
    // name of 2 allows 1.
    const size_t limit = std::max<size_t>(1, name.size() / 3);
    size_t best = limit + 1;
    std::vector<std::string> nearest;
    for (const std::string& candidate : names) {
        if (candidate.empty()) continue;
        const size_t d = EditDistance(Lower(name), Lower(candidate));
        if (d > limit) continue;
        // A closer candidate discards those found so far; ties are kept in list order, up to three
        // and without duplicates.
        if (d < best) {
            best = d;
            nearest.clear();
        }
        if (d == best && nearest.size() < 3 &&
            std::find(nearest.begin(), nearest.end(), candidate) == nearest.end())
            nearest.push_back(candidate);
    }
    if (nearest.empty()) return "";
    std::string hint = "did you mean ";
    // Three names are joined as 'a', 'b' or 'c'.
    for (size_t i = 0; i < nearest.size(); ++i)
        hint += (i == 0 ? "" : i + 1 == nearest.size() ? " or " : ", ") + Quoted(nearest[i]);
    return hint + "?";
}

}  // namespace vxhost
