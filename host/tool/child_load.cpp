/*
 * Runs a describe function in forked children and brings each result back through a pipe. A Loader
 * owns one child and its pipe from the fork until the result is set; Advance moves it on without
 * blocking, and Wait sleeps until some loader may have news. DescribeInChildren keeps a limited
 * number of loaders going and holds early answers back until they can be handed over in path
 * order. DescribeInChild is the same run with a single path, its failure turned into an exception.
 */
#include "child_load.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <list>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "loader_signals.h"
#include "tool_error.h"

namespace vxtool {

namespace {

using Clock = std::chrono::steady_clock;

// The loader's answer: a kind, the length of the text (4 bytes, in the
// machine's order), the text. 'O': the description; 'E': the error message.
constexpr char kAnswered = 'O';
constexpr char kFailed = 'E';
// Five bytes, so the answer "abc" takes eight in the pipe.
constexpr size_t kHeadBytes = 1 + sizeof(uint32_t);

// write may take only part of the text, so the loop goes on from what was taken. Other errors than
// an interruption end it silently: the parent then sees an incomplete answer and reports how the
// child ended.
void WriteAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        done += static_cast<size_t>(wrote);
    }
}

// Catches every exception, since one that escaped would unwind into the child's copy of the
// parent's stack. bad_alloc has to come before std::exception, its base class.
[[noreturn]] void Child(int fd, const std::string& path,
                        const std::function<std::string(const std::string&)>& describe) {
    char kind = kAnswered;
    std::string text;
    try {
        text = describe(path);
    } catch (const std::bad_alloc&) {
        kind = kFailed;
        text = "out of memory";
    } catch (const std::exception& e) {
        kind = kFailed;
        text = e.what();
    } catch (...) {
        kind = kFailed;
        text = path + ": failed while loading";
    }
    const uint32_t length = static_cast<uint32_t>(text.size());
    char head[kHeadBytes] = {kind};
    std::memcpy(head + 1, &length, sizeof length);
    WriteAll(fd, std::string(head, kHeadBytes) + text);
    // _exit skips exit handlers, static destructors and stdio buffers, which the child has
    // inherited from the parent.
    _exit(0);
}

// The answer in what was read, once all of it is there.
std::optional<ChildAnswer> Answer(const std::string& read) {
    if (read.size() < kHeadBytes || (read[0] != kAnswered && read[0] != kFailed))
        return std::nullopt;
    uint32_t length = 0;
    // The length starts at an odd offset, so it is copied out and not read through a cast pointer.
    std::memcpy(&length, read.data() + 1, sizeof length);
    // The size check above keeps this subtraction from wrapping. With a length of 3, seven bytes
    // read leave 2 and the answer is not yet there; the eighth completes it.
    if (read.size() - kHeadBytes < length) return std::nullopt;
    return ChildAnswer{read[0] == kAnswered, read.substr(kHeadBytes, length)};
}

std::string EndedWithoutAnswer(const std::string& path, const siginfo_t& ended) {
    // si_status is the exit status after a normal exit and the signal number otherwise.
    if (ended.si_code == CLD_EXITED)
        return path + ": exited with status " + std::to_string(ended.si_status) +
               " while loading";
    return path + ": ended by signal " + std::to_string(ended.si_status) + " (" +
           strsignal(ended.si_status) + ") while loading";
}

// One deliverable being loaded: its child, the pipe the answer comes
// through, and what has come so far.
class Loader {
public:
    Loader(LoaderSignals& signals, size_t index, const std::string& path,
           const std::function<std::string(const std::string&)>& describe)
        : m_signals(signals), m_index(index), m_path(path),
          m_deadline(Clock::now() + std::chrono::seconds(kChildAnswerSeconds)) {
        // What waits in the buffers would be written again by a child that
        // ends through exit.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        int fds[2];
        // O_CLOEXEC keeps the pipe out of programs that a deliverable starts through exec.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            Fail("cannot start a process to load it: " + std::string(std::strerror(errno)));
            return;
        }
        const pid_t pid = m_signals.Fork();
        if (pid == 0) {
            close(fds[0]);
            Child(fds[1], path, describe);
        }
        // close may change errno, so the reason for a failed fork is saved first.
        const int why = errno;
        // While the parent held the writing end, the pipe would never report its end, and loaders
        // forked later would inherit it too.
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            Fail("cannot start a process to load it: " + std::string(std::strerror(why)));
            return;
        }
        m_pid = pid;
        m_fd = fds[0];
        // Read drains the pipe until it is empty; a blocking read would let one silent loader
        // stall all the others.
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~Loader() { Finish(); }
    // A copy would end the same child and close the same descriptor a second time.
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    size_t Index() const { return m_index; }
    int Fd() const { return m_fd; }
    Clock::time_point Deadline() const { return m_deadline; }
    const std::optional<ChildAnswer>& Result() const { return m_result; }

    // Reads what the pipe holds and looks whether the loader has ended or
    // run out of time; sets the result once there is one.
    void Advance() {
        // The constructor may already have set a failure, in which case there is no child to look
        // at.
        if (m_result) return;
        Read();
        if (m_result) return;
        siginfo_t ended{};
        // WNOWAIT leaves the child waitable, so its pid cannot be reused before Finish passes it
        // to End. With WNOHANG, waitid also returns 0 when nothing has ended; si_pid is then 0,
        // hence the comparison.
        if (waitid(P_PID, static_cast<id_t>(m_pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == m_pid) {
            // The child can write its answer and end between the first Read and waitid, so the
            // pipe is read once more before this counts as a failure.
            Read();  // what it wrote before it ended
            if (!m_result) Fail(EndedWithoutAnswer(m_path, ended), false);
        } else if (Clock::now() >= m_deadline) {
            Fail("did not answer within " + std::to_string(kChildAnswerSeconds) + " s");
        }
    }

private:
    void Read() {
        char buffer[4096];
        while (m_fd >= 0) {
            const ssize_t got = read(m_fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && errno == EAGAIN) return;
            if (got <= 0) {
                // The end (or an error, taken as one): the loader's exit tells.
                close(m_fd);
                // A closed pipe is left out of Wait; polled further, its hang-up would wake the
                // loop again and again until the child is gone.
                m_fd = -1;
                return;
            }
            m_read.append(buffer, static_cast<size_t>(got));
            if (std::optional<ChildAnswer> answer = Answer(m_read)) {
                m_result = std::move(answer);
                Finish();
                return;
            }
        }
    }

    void Fail(const std::string& why, bool name_path = true) {
        m_result = ChildAnswer{false, name_path ? m_path + ": " + why : why};
        Finish();
    }

    // Ends the loader's group and closes the pipe.
    void Finish() {
        // Runs again from the destructor after a result was set; the -1 marks make that second run
        // do nothing.
        if (m_pid > 0) m_signals.End(m_pid);
        m_pid = -1;
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }

    LoaderSignals& m_signals;
    size_t m_index;
    std::string m_path;
    Clock::time_point m_deadline;
    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_read;
    std::optional<ChildAnswer> m_result;
};

// Waits until a loader's pipe has something, a child ends (SIGCHLD) or the
// earliest deadline passes.
void Wait(const std::list<Loader>& loaders, const LoaderSignals& signals) {
    std::vector<pollfd> fds;
    Clock::time_point deadline = Clock::time_point::max();
    for (const Loader& loader : loaders) {
        if (loader.Fd() >= 0) fds.push_back(pollfd{loader.Fd(), POLLIN, 0});
        deadline = std::min(deadline, loader.Deadline());
    }
    // A deadline already passed counts as zero, since ppoll rejects a negative timeout.
    const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    // 2.5 s left become 2 s and 500000000 ns.
    const timespec timeout{static_cast<time_t>(seconds.count()),
                           static_cast<long>(
                               std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds)
                                   .count())};
    // ppoll sets the signal mask and starts waiting in one step. Its result is not needed, because
    // Advance looks at every loader again whatever ended the wait.
    ppoll(fds.data(), fds.size(), &timeout, &signals.WakeMask());
}

}  // namespace

size_t LoaderLimit() {
    const size_t processors = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number is unknown; the lower bound covers that
    // too.
    return std::min(std::max<size_t>(processors, 4), LoaderSignals::kMaxLoaders);
}

void DescribeInChildren(const std::vector<std::string>& paths,
                        const std::function<std::string(const std::string& path)>& describe,
                        const std::function<void(size_t, const ChildAnswer&)>& done) {
    LoaderSignals signals;
    std::list<Loader> loaders;  // declared after signals: ended before it goes
    std::vector<std::optional<ChildAnswer>> answers(paths.size());
    size_t started = 0;
    size_t handed = 0;
    while (handed < paths.size()) {
        while (loaders.size() < LoaderLimit() && started < paths.size()) {
            loaders.emplace_back(signals, started, paths[started], describe);
            ++started;
        }
        for (auto it = loaders.begin(); it != loaders.end();) {
            it->Advance();
            if (it->Result()) {
                answers[it->Index()] = *it->Result();
                // Destroying the loader frees its place for the next path.
                it = loaders.erase(it);
            } else {
                ++it;
            }
        }
        // If path 2 answers first, it stays in its slot until 0 and 1 have been handed over; the
        // loop stops at the first empty slot.
        for (; handed < paths.size() && answers[handed]; ++handed) {
            done(handed, *answers[handed]);
            answers[handed].reset();
        }
        // With no loader left but paths still to start, the loop must turn at once: Wait would
        // have no deadline to wake it.
        if (!loaders.empty() && handed < paths.size()) Wait(loaders, signals);
    }
}

std::string DescribeInChild(const std::string& path,
                            const std::function<std::string()>& describe) {
    ChildAnswer answer;
    DescribeInChildren(
        {path}, [&describe](const std::string&) { return describe(); },
        [&answer](size_t, const ChildAnswer& a) { answer = a; });
    if (!answer.answered) throw ToolError(answer.text);
    return answer.text;
}

}  // namespace vxtool
