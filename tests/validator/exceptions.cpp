#include "exceptions.h"

#include <iterator>

namespace validator {

namespace {

const Exception kExceptions[] = {
    // deliverable, check, pin, reason, finding
    {"", Check::Finite, "", "", false},  // (no exceptions yet)
};

}  // namespace

const Exception* FindException(const std::string& deliverable, Check check,
                               const std::string& pin) {
    for (const Exception& e : kExceptions) {
        if (deliverable != e.deliverable || check != e.check) continue;
        if (std::string(e.pin) == "*" || pin == e.pin) return &e;
    }
    return nullptr;
}

}  // namespace validator
