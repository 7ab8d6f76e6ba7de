/*
 * Runs one program to its end and gives back its exit status and what it wrote. The pipes are made
 * before the fork, so both processes hold all the ends; each drops those it has no use for, and
 * pump() moves data until stdout and stderr have both ended. The child is waited for only then,
 * since one blocked on a full pipe would not exit.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
};

Pipe makePipe() {
    int ends[2];
    // Without close-on-exec the program would inherit a write end of its own stdin and never see
    // it end. The copies dup2 makes lack the flag, so descriptors 0 to 2 survive.
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    return {ends[0], ends[1]};
}

[[noreturn]] void execChild(const std::vector<std::string> &argv, Pipe in, Pipe out, Pipe err) {
    dup2(in.read, STDIN_FILENO);
    dup2(out.write, STDOUT_FILENO);
    dup2(err.write, STDERR_FILENO);
    std::vector<char *> arguments;
    for (const std::string &argument : argv) arguments.push_back(const_cast<char *>(argument.c_str()));
    arguments.push_back(nullptr);
    execv(arguments[0], arguments.data());
    // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied from
    // the test process.
    _exit(127);
}

void closeEnd(int &descriptor) {
    if (descriptor >= 0) close(descriptor);
    // poll ignores a negative descriptor, which takes a closed end out of the loop.
    descriptor = -1;
}

// Feeds stdin and drains stdout and stderr together, so that neither side
// blocks on a full pipe.
void pump(const std::string &input, int &in, int &out, int &err, ProcessResult &result) {
    std::size_t written = 0;
    if (input.empty()) closeEnd(in);
    while (out >= 0 || err >= 0) {
        pollfd fds[3] = {{in, POLLOUT, 0}, {out, POLLIN, 0}, {err, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0 && errno != EINTR) throw std::runtime_error("poll failed");
        if (fds[0].revents != 0) {
            const ssize_t n = write(in, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            if (n < 0 || written == input.size()) closeEnd(in);
        }
        char chunk[65536];
        for (int i = 1; i < 3; ++i) {
            if (fds[i].revents == 0) continue;
            int &descriptor = i == 1 ? out : err;
            const ssize_t n = read(descriptor, chunk, sizeof chunk);
            if (n <= 0) closeEnd(descriptor);
            else (i == 1 ? result.out : result.err).append(chunk, static_cast<std::size_t>(n));
        }
    }
    closeEnd(in);
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string> &argv, const std::string &input) {
    // A program that stops reading its stdin early must not kill the test.
    signal(SIGPIPE, SIG_IGN);
    Pipe in = makePipe(), out = makePipe(), err = makePipe();
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) execChild(argv, in, out, err);
    // While this process held a write end, reading stdout or stderr would never reach the end.
    close(in.read);
    close(out.write);
    close(err.write);
    ProcessResult result{-1, "", ""};
    pump(input, in.write, out.read, err.read, result);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    return result;
}
