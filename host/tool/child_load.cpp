#include "child_load.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>

#include "tool_error.h"

namespace vxtool {

namespace {

// The child's answer: 'O' and the text, or 'E' and the error message.
constexpr char kAnswered = 'O';
constexpr char kFailed = 'E';

void WriteAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        done += static_cast<size_t>(wrote);
    }
}

// Reads fd to its end; false when the deadline passed first.
bool ReadAll(int fd, std::string& text, std::chrono::steady_clock::time_point deadline) {
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return ready < 0;  // an error ends the reading as an end would
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return true;
        text.append(buffer, static_cast<size_t>(got));
    }
}

[[noreturn]] void Child(int fd, const std::function<std::string()>& describe) {
    std::string answer;
    try {
        answer = kAnswered + describe();
    } catch (const std::bad_alloc&) {
        answer = std::string(1, kFailed) + "out of memory";
    } catch (const std::exception& e) {
        answer = kFailed + std::string(e.what());
    }
    WriteAll(fd, answer);
    _exit(0);
}

}  // namespace

std::string DescribeInChild(const std::string& path,
                            const std::function<std::string()>& describe) {
    // What waits in the buffers would be written again by a child that
    // ends through exit.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw ToolError(path + ": cannot start a process to load it: " + std::strerror(errno));
    const pid_t pid = fork();
    if (pid < 0) {
        const int why = errno;
        close(fds[0]);
        close(fds[1]);
        throw ToolError(path + ": cannot start a process to load it: " + std::strerror(why));
    }
    if (pid == 0) {
        close(fds[0]);
        Child(fds[1], describe);
    }
    close(fds[1]);
    std::string answer;
    const bool answered =
        ReadAll(fds[0], answer,
                std::chrono::steady_clock::now() + std::chrono::seconds(kChildAnswerSeconds));
    close(fds[0]);
    if (!answered) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!answered)
        throw ToolError(path + ": did not answer within " + std::to_string(kChildAnswerSeconds) +
                        " s");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !answer.empty()) {
        if (answer[0] == kAnswered) return answer.substr(1);
        throw ToolError(answer.substr(1));
    }
    if (WIFSIGNALED(status))
        throw ToolError(path + ": ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                        strsignal(WTERMSIG(status)) + ") while loading");
    throw ToolError(path + ": exited with status " + std::to_string(WEXITSTATUS(status)) +
                    " while loading");
}

}  // namespace vxtool
