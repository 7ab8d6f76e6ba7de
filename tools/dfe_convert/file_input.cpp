/*
 * Reads a file or stdin to its end into one string, in chunks of up to 64 KiB; a read error
 * becomes an InputError with the name and the system's reason.
 */
#include "file_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "errors.h"

namespace dfe_convert {
namespace {

[[noreturn]] void throwReadError(const std::string &path) {
    throw InputError(displayName(path) + ": " + std::strerror(errno));
}

std::string readDescriptor(int descriptor, const std::string &path) {
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t count = read(descriptor, chunk, sizeof chunk);
        if (count == 0) return bytes;
        // A signal cut the read short before it got bytes: try again.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throwReadError(path);
        bytes.append(chunk, static_cast<size_t>(count));
    }
}

}  // namespace

std::string displayName(const std::string &path) { return path == "-" ? "stdin" : path; }

std::string readAllBytes(const std::string &path) {
    if (path == "-") return readDescriptor(STDIN_FILENO, path);
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throwReadError(path);
    // readDescriptor can throw on a read error or for lack of memory, so the descriptor is closed
    // on both ways out.
    try {
        std::string bytes = readDescriptor(descriptor, path);
        close(descriptor);
        return bytes;
    } catch (...) {
        close(descriptor);
        throw;
    }
}

}  // namespace dfe_convert
