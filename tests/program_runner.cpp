/*
 * Starts a child process with pipes for its standard streams, gathers what it writes until both
 * output pipes end, then reaps it. The parent's pipe ends travel in a StartedProgram:
 * finishProgram takes them over and marks the fields -1, so a started program is finished once.
 * runProgram joins the two steps and feeds the input from a second thread while the calling thread
 * drains the output.
 */
#include "program_runner.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// The result points into the strings of texts, so texts must outlive it and stay unchanged. The
// null at the end is how posix_spawn finds the end of argv and envp.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

}  // namespace

StartedProgram startProgram(const std::string& path, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& extraEnvironment, OutputTarget output,
                            const std::string& inputPath) {
    int in[2];
    int out[2];
    int err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inputPath.empty()) {
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
    }
    switch (output) {
        case OutputTarget::Pipe: posix_spawn_file_actions_adddup2(&actions, out[1], 1); break;
        case OutputTarget::Full:
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
            break;
        // With Full or Closed nothing in the child holds the output pipe, so the parent reads its
        // end at once and the collected output stays empty.
        case OutputTarget::Closed: posix_spawn_file_actions_addclose(&actions, 1); break;
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // Runs in the child after the redirections above, as actions apply in the order added. A child
    // that kept in[1] would hold its own input open and never see it end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    std::vector<std::string> argumentTexts = {path};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    // The extra entries go first: where a name is also in the inherited environment, a lookup that
    // stops at the first match finds the extra one.
    std::vector<std::string> environmentTexts = extraEnvironment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environmentTexts.emplace_back(*entry);
    }
    auto argv = pointers(argumentTexts);
    auto envp = pointers(environmentTexts);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends; holding out[1] or err[1] open would keep the reads in
    // finishProgram from ever reaching the end.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        throw std::runtime_error("cannot start " + path);
    }
    // A child that stops reading must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    return StartedProgram{child, in[1], out[0], err[0]};
}

ProgramRun finishProgram(StartedProgram& program, int timeoutSeconds) {
    if (program.input >= 0) {
        close(program.input);
        program.input = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    ProgramRun run;
    pollfd fds[2] = {{program.output, POLLIN, 0}, {program.error, POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    bool killed = false;
    while (open > 0) {
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            kill(program.pid, SIGKILL);  // hung: end it rather than the whole suite
            killed = true;
        }
        // The 100 ms limit brings a silent child back to the deadline check above.
        if (poll(fds, 2, 100) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hangup also sets revents, so leftover data is still read before read gives 0. poll
            // skips an entry whose fd is -1, which retires a finished stream.
            if (fds[i].fd >= 0 && fds[i].revents != 0) {
                char chunk[65536];
                const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
                if (got > 0) {
                    sinks[i]->append(chunk, static_cast<std::size_t>(got));
                } else {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }
    program.output = -1;
    program.error = -1;
    int status = 0;
    waitpid(program.pid, &status, 0);
    // A child ended by a signal, including the SIGKILL above, gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ProgramRun runProgram(const std::string& path, const std::vector<std::string>& arguments,
                      const std::string& input, const std::vector<std::string>& extraEnvironment,
                      OutputTarget output, const std::string& inputPath) {
    StartedProgram program = startProgram(path, arguments, extraEnvironment, output, inputPath);
    // A writer of its own, so that a child that writes before reading all
    // its input never blocks against us.
    std::thread writer([fd = program.input, &input] {
        std::size_t done = 0;
        while (done < input.size()) {
            // A pipe may take only part of the input, so done moves on by what was written.
            const ssize_t wrote = write(fd, input.data() + done, input.size() - done);
            if (wrote <= 0) {
                break;  // the child stopped reading
            }
            done += static_cast<std::size_t>(wrote);
        }
        close(fd);
    });
    program.input = -1;  // the writer closes it
    ProgramRun run = finishProgram(program);
    // The thread uses input by reference, so it must end before this returns. If the child is
    // gone, the write fails and the loop stops.
    writer.join();
    return run;
}
