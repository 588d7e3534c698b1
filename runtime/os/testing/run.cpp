/*
 * Runs a program to its end and returns its exit status and printed text. Pipes are opened first,
 * the child's streams are tied to them while it is spawned, and the parent then drops its write
 * ends, reads until the streams end and only then collects the status. The order matters: waiting
 * before reading could leave a program stuck on a full pipe.
 */
#include "runtime/os/testing/run.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace rt::os::testing {

namespace {

// A pipe whose ends are closed in every program started meanwhile, ours or
// another thread's, but the one that gets an end as a standard stream.
struct Pipe {
  int read = -1, write = -1;
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
  // Takes the descriptor by reference and sets it to -1, so closing again, as the destructor does,
  // has no effect.
  static void close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  ~Pipe() {
    close(read);
    close(write);
  }
};

// Our environment with `overrides` (NAME=VALUE) put in place of the same
// names.
std::vector<std::string> environmentWith(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  // The part before '=' is the name: "LANG=C" gives "LANG", and an inherited LANG entry is then
  // left out in favour of the override.
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; e && *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const auto& o : overrides) replaced = replaced || nameOf(o) == nameOf(entry);
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

// The pointers borrow the strings' memory, so the vector passed in must outlive their use.
std::vector<char*> pointersTo(const std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (const auto& s : strings) p.push_back(const_cast<char*>(s.c_str()));
  p.push_back(nullptr);
  return p;
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& argv, const RunOptions& options) {
  ProgramRun run;
  if (argv.empty()) {
    run.err = "no program named";
    return run;
  }
  Pipe out, err;
  // The second pipe is opened only for Apart. Otherwise err.read stays -1, and the reading loop
  // passes over that stream.
  if (!out.open() || (options.errors == Errors::Apart && !err.open())) {
    run.err = std::string("pipe: ") + std::strerror(errno);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The copy made by dup2 does not carry the close-on-exec flag, so the program keeps its standard
  // stream while the pipe's own descriptors close.
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  switch (options.errors) {
    case Errors::Apart: posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO); break;
    case Errors::Merged: posix_spawn_file_actions_adddup2(&actions, out.write, STDERR_FILENO); break;
    case Errors::Dropped:
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
      break;
  }
  if (!options.dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.dir.c_str());
  const std::vector<std::string> env = environmentWith(options.env);
  std::vector<char*> args = pointersTo(argv), envp = pointersTo(env);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent still held a write end, read would never report the end of the stream and the
  // loop below would not finish.
  Pipe::close(out.write);
  Pipe::close(err.write);
  if (spawned != 0) {
    run.err = "cannot start " + argv[0] + ": " + std::strerror(spawned);
    return run;
  }
  // Both streams read as they come, so that neither fills up and stops the
  // program while the other is waited for.
  struct Stream {
    // A reference to the Pipe's own descriptor, so closing it here also marks it closed for the
    // destructor.
    int& fd;
    std::string& text;
  };
  Stream streams[] = {{out.read, run.out}, {err.read, run.err}};
  for (;;) {
    pollfd fds[2];
    nfds_t n = 0;
    for (auto& s : streams)
      if (s.fd >= 0) fds[n++] = {s.fd, POLLIN, 0};
    // Closed streams are not polled again; when none is left, all output has been read.
    if (n == 0) break;
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < n; ++i) {
      // POLLHUP can arrive while text is still in the pipe, so it leads to a read as well; only a
      // read of 0 bytes or a real error closes the stream.
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      for (auto& s : streams) {
        if (s.fd != fds[i].fd) continue;
        char buf[8192];
        const ssize_t got = ::read(s.fd, buf, sizeof buf);
        if (got > 0)
          s.text.append(buf, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
          Pipe::close(s.fd);
      }
    }
  }
  int status = 0;
  pid_t waited;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (waited != pid) return run.status = -1, run;
  // An exit with 3 gives 3; an end by signal 9 gives 128 + 9 = 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  return run;
}

ProgramRun runMerged(const std::vector<std::string>& argv) {
  RunOptions options;
  options.errors = Errors::Merged;
  return runProgram(argv, options);
}

}  // namespace rt::os::testing
