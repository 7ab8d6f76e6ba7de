// Memory stays in proportion to the file: a generated HAR of a few thousand
// entries converts with a peak RSS of at most 1.5 times its size plus a small
// constant (the program, the plug-in, libcurl and the worker threads).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "har_support.h"

namespace {

using namespace har_test;

constexpr long long kMiB = 1024 * 1024;
constexpr long long kConstant = 24 * kMiB;

// Runs argv with stdout to `outputPath`; answers its peak RSS in bytes, or -1
// when it did not exit with 0.
long long peakRss(const std::vector<std::string> &argv, const std::string &outputPath) {
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        std::vector<char *> arguments;
        for (const std::string &argument : argv) arguments.push_back(const_cast<char *>(argument.c_str()));
        arguments.push_back(nullptr);
        execv(arguments[0], arguments.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

class StreamingMemory : public testing::TestWithParam<const char *> {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        har_ = dir_->file("generated.har");
        ASSERT_GT(peakRss({DFE_HAR_GENERATOR, "entries", "4000"}, har_), 0) << "generator failed";
    }
    static void TearDownTestSuite() { delete dir_; }
    static TempDir *dir_;
    static std::string har_;
};
TempDir *StreamingMemory::dir_ = nullptr;
std::string StreamingMemory::har_;

TEST_P(StreamingMemory, PeakRssIsAtMostOneAndAHalfTimesTheFile) {
    const long long size = static_cast<long long>(fs::file_size(har_));
    ASSERT_GT(size, 20 * kMiB);
    const long long rss = peakRss({kProgram, "--format", GetParam(), "har", har_}, dir_->file("out"));
    ASSERT_GT(rss, 0) << "dfe-convert failed";
    EXPECT_LE(rss, size * 3 / 2 + kConstant)
        << "peak RSS " << rss / kMiB << " MiB for a file of " << size / kMiB << " MiB";
    EXPECT_GT(fs::file_size(dir_->file("out")), 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, StreamingMemory, testing::Values("har", "report", "jsonl"));

// Running out of memory anywhere (reading, converting, on a worker thread)
// ends the run with exit status 2 and one line, never with a signal. The
// address-space limits step through the points where allocations fail.
// A worker thread that gets no malloc arena of its own under such a limit
// makes glibc map every allocation singly: the run crawls, and a run that
// has not ended after 20 s fails.
TEST(OutOfMemory, EndsWithOneLineWhereverItHappens) {
    TempDir dir;
    const std::string entries = dir.file("entries.har"), body = dir.file("body.har");
    ASSERT_GT(peakRss({DFE_HAR_GENERATOR, "entries", "4000"}, entries), 0);
    ASSERT_GT(peakRss({DFE_HAR_GENERATOR, "body", "64"}, body), 0);
    const std::vector<std::pair<std::string, std::vector<int>>> cases = {
        {entries, {40, 43, 46, 49, 52, 55, 58, 61, 64, 70, 80, 100}},
        {body, {60, 100, 120, 150, 200, 300, 500, 1000, 2000}}};
    for (const auto &[file, limitsMiB] : cases) {
        for (int limitMiB : limitsMiB) {
            const std::string command = "ulimit -v " + std::to_string(limitMiB * 1024) +
                                        "; exec timeout -k 5 20 " + quoted(kProgram) +
                                        " --format har har " + quoted(file) + " > /dev/null";
            const ProcessResult run = runProcess({"/bin/sh", "-c", command});
            const std::string where =
                fs::path(file).filename().string() + " at " + std::to_string(limitMiB) + " MiB";
            ASSERT_TRUE(run.exitStatus == 0 || run.exitStatus == 2)
                << where << ": exit " << run.exitStatus
                << (run.exitStatus == 124 ? " (hung, ended after 20 s) " : " ") << run.err;
            if (run.exitStatus == 0) continue;
            EXPECT_EQ(run.err.rfind("dfe-convert: ", 0), 0u) << where << ": " << run.err;
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << where << ": " << run.err;
        }
    }
}

}  // namespace
