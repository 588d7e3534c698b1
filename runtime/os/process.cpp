/*
 * Starts programs without waiting for them, tells whether they still run, and pauses the calling
 * thread. Both ways of starting check the path first and then go through spawn, which records the
 * process id and leaves a detached thread to wait for the end. The set of running ids is shared
 * with those threads under one mutex, the pause hook with its callers under another.
 */
#include "runtime/os/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "runtime/paths/paths.h"

extern char** environ;

namespace rt::os {
namespace {

std::mutex gHookMutex;
PauseHook gPauseHook;

// The programs started here that have not ended yet.
std::mutex gRunningMutex;
std::set<pid_t> gRunning;

void setError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Spawns argv[0] (searched in PATH when `search`), in a process group of
// its own with default signal handling, and reaps it when it ends: first
// it is seen to end and leaves the running set, then its id is freed.
bool spawn(const std::vector<std::string>& argv, bool search, std::string* error, int* started) {
  std::vector<char*> args;
  // The pointers lead into the strings of argv, which must stay unchanged until the spawn call
  // returns.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  // A started program would otherwise inherit this thread's blocked signals and the signals this
  // process ignores.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  const int rc = search ? ::posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ)
                        : ::posix_spawn(&pid, args[0], nullptr, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns its error code instead of setting errno.
  if (rc != 0) {
    setError(error, argv[0] + ": " + std::strerror(rc));
    return false;
  }
  {
    std::lock_guard lock(gRunningMutex);
    // The id is entered before the waiting thread exists; the other way round a short-lived
    // program could be erased first and then stay listed for good.
    gRunning.insert(pid);
  }
  if (started) *started = static_cast<int>(pid);
  std::thread([pid] {
    siginfo_t info{};
    // WNOWAIT reports the end but leaves the process unreaped, so its id cannot be given to a new
    // process until it has left the set. Only the waitpid below releases it.
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    {
      std::lock_guard lock(gRunningMutex);
      gRunning.erase(pid);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

bool startProgram(const std::string& program, const std::vector<std::string>& args, std::string* error, int* pid) {
  std::string spelled = toNativeSeparators(program);
  if (spelled.empty()) {
    setError(error, "no program given");
    return false;
  }
  if (spelled[0] != '/') spelled = programFolder() + spelled;
  const std::string path = resolvePath(spelled);
  struct stat st {};
  // The regular-file test is needed beside X_OK, because a folder with search permission passes
  // X_OK too.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0) {
    setError(error, "no such program: " + path);
    return false;
  }
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  return spawn(argv, false, error, pid);
}

bool programRunning(int pid) {
  std::lock_guard lock(gRunningMutex);
  // Zero and negative numbers are no process ids here and give false.
  return pid > 0 && gRunning.count(static_cast<pid_t>(pid)) > 0;
}

bool openDocument(const std::string& path, std::string* error) {
  const std::string p = resolvePath(path);
  struct stat st {};
  if (p.empty() || ::stat(p.c_str(), &st) != 0) {
    setError(error, "no such document: " + p);
    return false;
  }
  // A name that begins with '-' must not be read as an option.
  const std::string arg = p[0] == '-' ? "./" + p : p;
  return spawn({"xdg-open", arg}, true, error, nullptr);
}

void setPauseHook(PauseHook hook) {
  std::lock_guard lock(gHookMutex);
  gPauseHook = std::move(hook);
}

void pause(int ms) {
  PauseHook hook;
  {
    std::lock_guard lock(gHookMutex);
    // The hook is copied and then called without the lock, so a hook that itself pauses or sets
    // another hook does not block on the mutex.
    hook = gPauseHook;
  }
  if (ms < 0) ms = 0;
  if (hook) {
    hook(ms);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

}  // namespace rt::os
