#include "io/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "basics/errors.h"

namespace dfe_convert {
namespace {

constexpr std::size_t kFlushSize = 1 << 20;

[[noreturn]] void throwOutputError(const std::string &name) {
    throw OutputError(name + ": " + std::strerror(errno));
}

// ".NAME.XXXXXX" in the folder of `path`, so that the rename stays on one
// file system.
std::string temporaryPattern(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".XXXXXX";
}

// The file `path` names at the end of its links, whether it exists or not.
std::string linkTarget(const std::string &path) {
    constexpr int kMostLinks = 40;  // as the kernel follows
    std::string target = path;
    for (int links = 0; links < kMostLinks; ++links) {
        char next[PATH_MAX];
        const ssize_t length = readlink(target.c_str(), next, sizeof next);
        // Not a link, or nothing there: the file to write.
        if (length < 0 || static_cast<std::size_t>(length) == sizeof next) return target;
        const std::string named(next, static_cast<std::size_t>(length));
        const std::size_t slash = target.rfind('/');
        target = named[0] == '/' || slash == std::string::npos ? named : target.substr(0, slash + 1) + named;
    }
    errno = ELOOP;
    throwOutputError(path);
}

}  // namespace

void refuseOutputOverInput(const std::string &outputPath, const std::string &inputPath) {
    struct stat output, input;
    if (outputPath.empty() || stat(outputPath.c_str(), &output) != 0) return;
    const int inputFound =
        inputPath == "-" ? fstat(STDIN_FILENO, &input) : stat(inputPath.c_str(), &input);
    if (inputFound != 0) return;
    if (output.st_dev == input.st_dev && output.st_ino == input.st_ino)
        throw UsageError(outputPath + ": is the input file; write the output to another file");
}

void checkStdoutOpen() {
    if (fcntl(STDOUT_FILENO, F_GETFL) < 0) throwOutputError("stdout");
}

Output::Output(const std::string &path) : path_(path), name_(path.empty() ? "stdout" : path) {
    if (path.empty()) {
        descriptor_ = STDOUT_FILENO;
        return;
    }
    // A device or a pipe (/dev/null, a FIFO) is written as it is: a file
    // renamed over it would take its place.
    struct stat status;
    const bool exists = stat(path.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        descriptor_ = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (descriptor_ < 0) throwOutputError(name_);
        ownsDescriptor_ = true;
        return;
    }
    // Through a link, the file it names is replaced or made, not the link.
    path_ = linkTarget(path);
    if (path_ != path) name_ = path + " (a link to " + path_ + ")";
    temporaryPath_ = temporaryPattern(path_);
    descriptor_ = mkostemp(temporaryPath_.data(), O_CLOEXEC);
    if (descriptor_ < 0) throwOutputError(name_);
    // mkstemp makes the file private; give it the mode a new file gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor_, 0666 & ~mask);
}

Output::Output(int descriptor, std::string name) : name_(std::move(name)), descriptor_(descriptor) {}

Output::~Output() {
    if (ownsDescriptor_) close(descriptor_);
    if (temporaryPath_.empty()) return;
    close(descriptor_);
    unlink(temporaryPath_.c_str());
}

void Output::write(std::string_view bytes) {
    if (pending_.size() + bytes.size() >= kFlushSize) {
        flush();
        if (bytes.size() >= kFlushSize) {
            writeAll(bytes);
            return;
        }
    }
    pending_ += bytes;
}

void Output::flush() {
    writeAll(pending_);
    pending_.clear();
}

void Output::writeAll(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throwOutputError(name_);
        done += static_cast<std::size_t>(count);
    }
}

void Output::finish() {
    flush();
    if (temporaryPath_.empty()) return;
    if (fsync(descriptor_) != 0 || close(descriptor_) != 0) {
        descriptor_ = -1;
        throwOutputError(name_);
    }
    if (rename(temporaryPath_.c_str(), path_.c_str()) != 0) throwOutputError(name_);
    temporaryPath_.clear();
}

}  // namespace dfe_convert
