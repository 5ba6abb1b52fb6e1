// The render's output files on their own (host/tool/output_files.h): what a
// failure or a signal while writing leaves behind (nothing), and what a
// successful set replaces.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "output_files.h"
#include "tool_error.h"
#include "tool_harness.h"

namespace tooltest {
namespace {

namespace fs = std::filesystem;

const std::vector<float> kSamples(64, 0.5f);

TEST(ToolOutputFiles, UnfinishedSetLeavesNothingNotEvenTheFoldersItMade) {
    TempDir dir;
    {
        vxtool::OutputFiles files(dir / "new/deeper");
        files.Write("a.wav", kSamples, 44100);
        EXPECT_TRUE(Exists(dir / "new/deeper"));
    }  // no Commit: a later step failed
    EXPECT_EQ(Snapshot(dir.Path()), std::vector<std::string>{});
}

TEST(ToolOutputFiles, CommitReplacesEarlierFilesAndLeavesNoHiddenFile) {
    TempDir dir;
    WriteText(dir / "a.wav", "earlier");
    vxtool::OutputFiles files(dir.Path());
    files.Write("a.wav", kSamples, 44100);
    files.Write("b.wav", kSamples, 44100);
    EXPECT_EQ(files.Commit(), (std::vector<std::string>{dir / "a.wav", dir / "b.wav"}));
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"a.wav", "b.wav"}));
    EXPECT_EQ(ReadWav(dir / "a.wav").samples, kSamples);
}

// Every destination is checked again before the first rename: a folder that
// appeared at the second file's name while the set was written fails the
// commit with the first file's earlier contents untouched.
TEST(ToolOutputFiles, CommitChecksEveryDestinationBeforeTheFirstRename) {
    TempDir dir;
    WriteText(dir / "a.wav", "earlier");
    const std::vector<std::string> before_folder = Snapshot(dir.Path());
    {
        vxtool::OutputFiles files(dir.Path());
        files.Check("a.wav");
        files.Check("b.wav");
        files.Write("a.wav", kSamples, 44100);
        files.Write("b.wav", kSamples, 44100);
        fs::create_directory(dir / "b.wav");
        EXPECT_THROW(files.Commit(), vxtool::ToolError);
    }
    fs::remove(dir / "b.wav");
    EXPECT_EQ(Snapshot(dir.Path()), before_folder);
}

// Two sets of files for one folder at once (two renders): the second fails
// at its first file and leaves the first's alone; once the first is done,
// the folder is free again.
TEST(ToolOutputFiles, OneSetAtATimePerFolder) {
    TempDir dir;
    {
        vxtool::OutputFiles first(dir.Path());
        first.Write("a.wav", kSamples, 44100);
        {
            vxtool::OutputFiles second(dir.Path());
            try {
                second.Write("a.wav", kSamples, 44100);
                ADD_FAILURE() << "the second set wrote into a locked folder";
            } catch (const vxtool::ToolError& e) {
                EXPECT_EQ(std::string(e.what()),
                          dir.Path() + ": another vxhost render is writing here");
            }
        }
        first.Commit();
    }
    vxtool::OutputFiles third(dir.Path());
    third.Write("b.wav", kSamples, 44100);
    third.Commit();
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"a.wav", "b.wav"}));
}

// Waits for the child pid, which must have ended by sig, leaving folder
// empty (no temporary file, no folder made for the outputs).
void ExpectEndedBySignalLeavingNothing(pid_t pid, int sig, const std::string& folder) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(Snapshot(folder), std::vector<std::string>{});
}

// SIGTERM (or SIGINT, SIGHUP) while files are written ends the process by
// that signal once the temporaries and the folder made for them are removed.
TEST(ToolOutputFiles, SignalWhileWritingLeavesNoTemporaryFile) {
    TempDir dir;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        try {
            vxtool::OutputFiles files(dir / "out");
            files.Write("a.wav", kSamples, 44100);
            kill(getpid(), SIGTERM);  // caught: it ends the process once they are removed
            files.Write("b.wav", kSamples, 44100);
            files.Commit();
        } catch (const vxtool::ToolError&) {
        }
        _exit(0);  // reached only when the signal did not end the process
    }
    ExpectEndedBySignalLeavingNothing(pid, SIGTERM, dir.Path());
}

// A signal while a file is streamed ends it at the writer's next write, not
// only once the render asks: a long write does not make the signal wait.
TEST(ToolOutputFiles, SignalStopsAStreamedFileAtItsNextWrite) {
    TempDir dir;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        try {
            vxtool::OutputFiles files(dir / "out");
            const auto wav = files.StartWav("a.wav", 44100);
            kill(getpid(), SIGINT);
            // More than the writer keeps in memory: it has to write.
            const std::vector<float> block(vxtool::FloatWavWriter::kBufferBytes, 0.5f);
            wav->Append(block.data(), block.size());
            _exit(0);  // the writer did not notice the signal
        } catch (const vxtool::ToolError&) {
        }
        _exit(0);  // reached only when the signal did not end the process
    }
    ExpectEndedBySignalLeavingNothing(pid, SIGINT, dir.Path());
}

}  // namespace
}  // namespace tooltest
