/*
 * Runs a program as a child process with its output captured in files, and helps tests write and
 * inspect the files around such a run. Both RunTool forms end in RunProgram, which builds the
 * argument and environment arrays, forks, applies the options in the child, waits, and reads both
 * captures into a ToolResult. A failed fork or a timeout is recorded as a gtest failure and the
 * function still returns a result, so callers go on with what it holds. The file helpers keep no
 * state between calls.
 */
#include "tool_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

extern char** environ;

namespace tooltest {

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& args, const std::string& cwd) {
    RunOptions options;
    options.cwd = cwd;
    return RunTool(args, options);
}

ToolResult RunTool(const std::vector<std::string>& args, const RunOptions& options) {
    std::vector<std::string> argv_text{VXHOST_EXE};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    return RunProgram(argv_text, options);
}

ToolResult RunProgram(const std::vector<std::string>& args, const RunOptions& options) {
    // The folder and both captures go when this function returns, so they are read into the result
    // before that.
    TempDir capture;
    const std::string out_path = capture / "stdout";
    const std::string err_path = capture / "stderr";

    // execvpe takes pointers to writable strings, so the arguments are copied. argv points into
    // the copies, which must not change from here on.
    std::vector<std::string> argv_text = args;
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The environment is built before the fork because building it allocates memory, which the
    // child of a threaded process may not do.
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // The comparison runs up to and including the '=', so "PATH=/x" replaces PATH but leaves
        // PATHS alone. Each addition must therefore hold an '='.
        for (const std::string& add : options.environment)
            replaced = replaced || entry.compare(0, add.find('=') + 1, add, 0, add.find('=') + 1) == 0;
        if (!replaced) env_text.push_back(entry);
    }
    env_text.insert(env_text.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    ToolResult result;
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "cannot fork";
        return result;
    }
    if (pid == 0) {
        // The child: only async-signal-safe calls until execve.
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Status 126 stands for a failed preparation in the child, and 127 below for a program
        // that could not be started.
        if (in < 0 || out < 0 || err < 0 || dup2(in, STDIN_FILENO) < 0 ||
            dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
            _exit(126);
        // Only the three standard descriptors go to the program: not the
        // ones opened here, nor those the test inherited (from ctest).
        if (close_range(STDERR_FILENO + 1, ~0U, 0) != 0)
            for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) close(fd);
        // This comes before execvpe, so a relative program path holding a '/' is resolved from the
        // new folder.
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        // Limits are set in the child, which leaves the test process as it was. Soft and hard
        // limit are equal, so an unprivileged program cannot raise its own.
        if (options.address_space_limit != 0) {
            const struct rlimit limit = {options.address_space_limit, options.address_space_limit};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
        }
        if (options.file_size_limit != 0) {
            const struct rlimit limit = {options.file_size_limit, options.file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        if (options.open_file_limit != 0) {
            const struct rlimit limit = {options.open_file_limit, options.open_file_limit};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
        }
        // An ignored signal stays ignored across exec, whereas a handler would be reset.
        for (int s : options.ignored_signals)
            if (signal(s, SIG_IGN) == SIG_ERR) _exit(126);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child runs. With 10 ms per round, 6000 rounds reach
    // the limit of 60000 ms.
    for (int waited_ms = 0; waitpid(pid, &status, WNOHANG) == 0; waited_ms += 10) {
        if (waited_ms >= 60000) {
            kill(pid, SIGKILL);
            // The killed child is reaped here, which also fills status: SIGKILL is 9, so the exit
            // code becomes 137.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << args[0] << " did not end within a minute";
            break;
        }
        usleep(10000);
    }
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(out_path);
    result.err = ReadFile(err_path);
    return result;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

std::string ReadText(const std::string& path) { return ReadFile(path); }

std::vector<std::string> Snapshot(const std::string& path) {
    std::vector<std::string> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(path, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = fs::relative(it->path(), path).string();
        // symlink_status does not follow links, so a link is listed with "|". A FIFO is listed
        // that way too and not opened, since reading it could block.
        const fs::file_status status = it->symlink_status();
        if (fs::is_directory(status)) entries.push_back(name + "/");
        else if (fs::is_regular_file(status)) entries.push_back(name + "=" + ReadFile(it->path()));
        else entries.push_back(name + "|");
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string HelpSamplePatch() {
    const ToolResult help = RunTool({"render", "--help"});
    const size_t open = help.out.find("\n{\n");
    const size_t close = help.out.find("\n}\n", open);
    if (open == std::string::npos || close == std::string::npos) {
        ADD_FAILURE() << "no example patch in the help:\n" << help.out;
        return "";
    }
    // Skips the line feed before "{" and ends after "}". In "x\n{\nA\n}\n" open is 1 and close is
    // 5, so 5 characters from index 2 give "{\nA\n}".
    return help.out.substr(open + 1, close + 2 - open - 1);
}

bool Exists(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

std::vector<std::string> FolderNames(const std::string& path) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(path, error); !error && it != fs::directory_iterator();
         it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void WriteWav(const std::string& path, const std::vector<float>& samples, int sample_rate,
              int channels) {
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
    sf_close(file);
}

Sound ReadWav(const std::string& path) {
    Sound sound;
    // libsndfile wants format to be 0 before it opens a file for reading, hence the zeroed struct.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return sound;
    }
    sound.sample_rate = info.samplerate;
    sound.channels = info.channels;
    sound.format = info.format;
    sound.samples.resize(static_cast<size_t>(info.frames * info.channels));
    EXPECT_EQ(sf_readf_float(file, sound.samples.data(), info.frames), info.frames);
    sf_close(file);
    return sound;
}

std::string WithoutProgress(const std::string& err) {
    std::istringstream lines(err);
    std::string line, kept;
    // Each kept line gets a line feed back, even a last one that had none.
    while (std::getline(lines, line))
        if (line.rfind("vxhost: rendered ", 0) != 0) kept += line + "\n";
    return kept;
}

}  // namespace tooltest
