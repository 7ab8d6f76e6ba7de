// The 4 GiB limit of one Buffer, at its boundary: 4 GiB - 1 bytes are
// accepted, exactly 4 GiB refused, and an endless input stops being read just
// past the limit. The streams are generated (a pipe from /dev/zero, sparse
// files), nothing of that size is kept on disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gzip_support.h"
#include "har_support.h"

namespace {

using namespace har_test;

constexpr unsigned long long kLargest = 4294967295ULL;  // 4 GiB - 1
const std::string kTooLarge = ": larger than 4294967295 bytes, the most one field holds\n";

// A file of `size` bytes that takes no room: `head` followed by NULs.
std::string sparseFile(const TempDir &dir, const std::string &name, const std::string &head,
                       unsigned long long size) {
    const std::string path = dir.write(name, head);
    if (truncate(path.c_str(), static_cast<off_t>(size)) != 0) throw std::runtime_error("truncate failed");
    return path;
}

ProcessResult rawFromPipe(unsigned long long bytes) {
    return runProcess({"/bin/sh", "-c",
                       "head -c " + std::to_string(bytes) + " /dev/zero | " + quoted(kProgram) +
                           " raw > /dev/null"});
}

// NULs are not URL-encoded text: accepted, they convert to nothing, which
// raw mode's exit status 1 and result line say.
const std::string kNotConverted =
    "result 384 (0x180): kinds [] faults [ DFE empty entity field  DFE incorrect input data format ]\n";

TEST(LargeRaw, FourGiBMinusOneFromAPipeIsAccepted) {
    const ProcessResult run = rawFromPipe(kLargest);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(run.err, kNotConverted);
}

TEST(LargeRaw, FourGiBMinusOneAndALineFeedFromAPipeIsAccepted) {
    const ProcessResult run = runProcess({"/bin/sh", "-c",
                                          "{ head -c " + std::to_string(kLargest) + " /dev/zero; printf '\\r\\n'; } | " +
                                              quoted(kProgram) + " raw > /dev/null"});
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(run.err, kNotConverted);
}

TEST(LargeRaw, FourGiBFromAPipeIsRefused) {
    const ProcessResult run = rawFromPipe(kLargest + 1);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, "dfe-convert: stdin" + kTooLarge);
}

TEST(LargeRaw, FourGiBMinusOneInAFileIsAccepted) {
    TempDir dir;
    const ProcessResult run =
        runHostRedirected({"raw", sparseFile(dir, "largest", "", kLargest)}, "> /dev/null");
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(run.err, kNotConverted);
}

TEST(LargeRaw, FourGiBAndAByteOtherThanALineFeedIsRefused) {
    const ProcessResult run = runProcess({"/bin/sh", "-c",
                                          "{ head -c " + std::to_string(kLargest) + " /dev/zero; printf 'x\\n'; } | " +
                                              quoted(kProgram) + " raw > /dev/null"});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, "dfe-convert: stdin" + kTooLarge);
}

TEST(LargeRaw, FourGiBInAFileIsRefusedNamingIt) {
    TempDir dir;
    const std::string path = sparseFile(dir, "too-large", "", kLargest + 1);
    const ProcessResult run = runHostRedirected({"raw", path}, "> /dev/null");
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, "dfe-convert: " + path + kTooLarge);
}

TEST(LargeRaw, DevZeroStopsBeingReadPastTheLimit) {
    const ProcessResult file = runHostRedirected({"raw", "/dev/zero"}, "> /dev/null");
    EXPECT_EQ(file.exitStatus, 2);
    EXPECT_EQ(file.err, "dfe-convert: /dev/zero" + kTooLarge);
    const ProcessResult standardInput = runHostRedirected({"raw"}, "< /dev/zero > /dev/null");
    EXPECT_EQ(standardInput.exitStatus, 2);
    EXPECT_EQ(standardInput.err, "dfe-convert: stdin" + kTooLarge);
}

TEST(LargeHar, TwoGigabytesOfNulsAfterTheDocumentAreRefused) {
    TempDir dir;
    const std::string recording = readFile(fixture("chromium-visit.har"));
    const std::string path = sparseFile(dir, "nuls.har", recording, 2000000000ULL);
    const ProcessResult run = runHostRedirected({"har", path}, "> /dev/null");
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, "dfe-convert: " + path + ":" + positionOf(recording + '\0', recording.size()) +
                           ": not valid JSON: unexpected data after the HAR document\n");
}

// 4096 members of 1 MiB of blanks each: 4 GiB of text from 4 MB of gzip.
// The inflation stops at the limit and leaves nothing in the temporary
// folder.
TEST(LargeHar, AGzipBombStopsAtTheLimit) {
    TempDir dir, temporary;
    const std::string member = gzipped(std::string(1 << 20, ' '));
    std::string bomb;
    for (int i = 0; i < 4096; ++i) bomb += member;
    const std::string path = dir.write("bomb.har.gz", bomb);
    const ProcessResult run =
        runHostRedirected({"har", path}, "> /dev/null", "TMPDIR=" + quoted(temporary.path()) + " ");
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, "dfe-convert: " + path + kTooLarge);
    EXPECT_TRUE(temporary.names().empty());
}

}  // namespace
