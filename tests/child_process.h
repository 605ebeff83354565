#pragma once

// Runs a tool as a shell would, with its standard output and standard error
// kept apart, and standard output optionally sent to a file or a device, or
// closed, to see how the tool meets a failing output.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pd::testing_support {

struct ChildOutcome {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;  // standard output, when captured
    std::string err;  // standard error
};

struct ChildOptions {
    std::string input;          // standard input, from a file holding this
    std::string output_path;    // when not empty: standard output opened on this path
    bool close_output = false;  // standard output closed
};

namespace detail {

inline void read_into(int fd, std::string& text, bool& open)
{
    char buffer[65536];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    else if (got == 0 || errno != EINTR)
        open = false;
}

}  // namespace detail

inline ChildOutcome run_child(const std::vector<std::string>& arguments, const ChildOptions& options = {})
{
    ChildOutcome outcome;
    char input_path[] = "/tmp/pd_child_input_XXXXXX";
    const int input_fd = ::mkstemp(input_path);
    if (input_fd < 0)
        return outcome;
    ::unlink(input_path);
    for (std::size_t done = 0; done < options.input.size();) {
        const ssize_t n = ::write(input_fd, options.input.data() + done, options.input.size() - done);
        if (n <= 0)
            return outcome;
        done += static_cast<std::size_t>(n);
    }
    ::lseek(input_fd, 0, SEEK_SET);

    int out_pipe[2], err_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0)
        return outcome;
    const pid_t child = ::fork();
    if (child < 0)
        return outcome;
    if (child == 0) {
        ::dup2(input_fd, 0);
        if (options.close_output) {
            ::close(1);
        } else if (!options.output_path.empty()) {
            const int fd = ::open(options.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd < 0)
                ::_exit(126);
            ::dup2(fd, 1);
            ::close(fd);
        } else {
            ::dup2(out_pipe[1], 1);
        }
        ::dup2(err_pipe[1], 2);
        for (const int fd : {input_fd, out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            ::close(fd);
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 1);
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(input_fd);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    bool out_open = true, err_open = true;
    while (out_open || err_open) {
        pollfd fds[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0}, {err_open ? err_pipe[0] : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents != 0)
            detail::read_into(out_pipe[0], outcome.out, out_open);
        if (fds[1].revents != 0)
            detail::read_into(err_pipe[0], outcome.err, err_open);
    }
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

}  // namespace pd::testing_support
