// The validator: checks one deliverable under stress through our host.
//
//   vx_validator --module=<file.vxm> [--group=<group>] [--seed=<n>] [gtest flags]
//   vx_validator --module=<file.vxm> --seed=<n> --digest
//
// Groups: scan, lifecycle, processing, pin_fuzz, invariants, panel (all when
// none is given). The seed comes from --seed, else VX_VALIDATOR_SEED, else a
// fixed default; it is printed first, so that any failure replays with it.
// A deliverable of the older interface (only `main`) that our host cannot
// load exits with code 77, which CTest reports as skipped. --digest prints the digest of the
// reference run (reference_run.h) and exits: the invariants group runs it in
// a fresh process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "reference_run.h"
#include "target.h"

namespace {

constexpr uint64_t kDefaultSeed = 17;
constexpr int kSkipped = 77;

const std::map<std::string, std::string> kGroups = {
    {"scan", "Scan.*"},         {"lifecycle", "Lifecycle.*"},   {"processing", "Processing.*"},
    {"pin_fuzz", "PinFuzz.*"},  {"invariants", "Invariants.*"}, {"panel", "PanelSide.*"},
};

std::string BaseName(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    return name.substr(0, name.find_last_of('.'));
}

bool TakeOption(const std::string& arg, const char* option, std::string* value) {
    const std::string prefix = std::string(option) + "=";
    if (arg.compare(0, prefix.size(), prefix) != 0) return false;
    *value = arg.substr(prefix.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    validator::Target target;
    std::string group, seed_text;
    bool digest = false;
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (TakeOption(arg, "--module", &target.path) || TakeOption(arg, "--group", &group) ||
            TakeOption(arg, "--seed", &seed_text))
            continue;
        if (arg == "--digest") {
            digest = true;
            continue;
        }
        rest.push_back(argv[i]);
    }
    if (target.path.empty() || (!group.empty() && !kGroups.count(group))) {
        std::fprintf(stderr,
                     "usage: %s --module=<deliverable> [--group=scan|lifecycle|processing|"
                     "pin_fuzz|invariants|panel] [--seed=<n>] [--digest]\n",
                     argv[0]);
        return 2;
    }
    if (seed_text.empty() && std::getenv("VX_VALIDATOR_SEED") != nullptr)
        seed_text = std::getenv("VX_VALIDATOR_SEED");
    target.seed = seed_text.empty() ? kDefaultSeed : std::strtoull(seed_text.c_str(), nullptr, 10);
    // dlopen searches the library path for a name without a slash.
    target.path = std::filesystem::absolute(target.path).string();
    target.name = BaseName(target.path);
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) > 0) target.self = self;
    validator::SetTarget(target);

    std::string why;
    const validator::Interface interface =
        validator::ProbeInterface(target.path, &why, &target.older_interface);
    validator::SetTarget(target);
    if (interface == validator::Interface::Older) {
        std::printf("validator: %s skipped: %s\n", target.name.c_str(), why.c_str());
        return kSkipped;
    }
    if (digest) {
        std::printf("digest %016llx\n",
                    static_cast<unsigned long long>(
                        validator::ReferenceDigest(target.path, target.seed)));
        return 0;
    }
    std::printf("validator: %s, seed %llu (replay: --seed=%llu, or VX_VALIDATOR_SEED=%llu "
                "under ctest)\n",
                target.name.c_str(), static_cast<unsigned long long>(target.seed),
                static_cast<unsigned long long>(target.seed),
                static_cast<unsigned long long>(target.seed));
    std::fflush(stdout);

    int count = static_cast<int>(rest.size());
    testing::InitGoogleTest(&count, rest.data());
    if (!group.empty()) testing::GTEST_FLAG(filter) = kGroups.at(group);
    return RUN_ALL_TESTS();
}
