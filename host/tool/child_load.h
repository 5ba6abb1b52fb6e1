// `vxhost info` and `vxhost list` load each deliverable in a child process,
// as plug-in hosts and validators scan: a deliverable that calls exit,
// crashes or hangs while it is loaded and described ends or stalls only the
// child, is reported by name, and the tool goes on (list to the next file).
// list loads several side by side, so that deliverables that hang cost
// their time once, not one after another.
//
// Each loader leads a process group of its own (loader_signals.h), killed
// once the loader has answered, has ended or has run out of time, and when
// the tool is stopped: nothing the deliverable started stays behind. The
// loader's answer carries its own length, so that it counts as given when
// its last byte is read, even while a process the deliverable forked keeps
// the pipe open; a loader that ends without one is reported at once, by how
// it ended.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vxtool {

// How long a loader may take to answer before it is killed.
constexpr int kChildAnswerSeconds = 10;

// What loading one deliverable gave.
struct ChildAnswer {
    bool answered = false;
    // answered: the text describe returned. Otherwise the message, as
    // DescribeInChild throws it.
    std::string text;
};

// Loaders that run at one time in DescribeInChildren: as many as there are
// processors, at least 4 (a loader that hangs mostly waits), at most
// LoaderSignals::kMaxLoaders.
size_t LoaderLimit();

// Runs describe(paths[i]) for each path in a child process of its own,
// LoaderLimit() at a time, and calls done(i, answer) for each in the order
// of paths, as soon as its answer and all before it are in.
void DescribeInChildren(const std::vector<std::string>& paths,
                        const std::function<std::string(const std::string& path)>& describe,
                        const std::function<void(size_t, const ChildAnswer&)>& done);

// Runs describe (which loads the deliverable at path) in a child process and
// returns the text it returned. Throws ToolError: with the message of what
// describe threw, as it is; or "<path>: exited with status <n> while
// loading", "<path>: ended by signal <n> (<name>) while loading",
// "<path>: did not answer within 10 s", "<path>: cannot start a process to
// load it: <reason>".
std::string DescribeInChild(const std::string& path,
                            const std::function<std::string()>& describe);

}  // namespace vxtool
