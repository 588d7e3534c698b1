// The private office server of this program run and the call gate.
#include "runtime/office/session_p.h"

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "runtime/paths/paths.h"

extern char** environ;

namespace rt::office {

namespace detail {

OUString toU(std::string_view s) { return OUString(s.data(), static_cast<sal_Int32>(s.size()), RTL_TEXTENCODING_UTF8); }

std::string fromU(const OUString& s) {
  OString o = OUStringToOString(s, RTL_TEXTENCODING_UTF8);
  return std::string(o.getStr(), static_cast<size_t>(o.getLength()));
}

OUString fileUrl(const std::string& path) {
  std::string p = rt::os::resolvePath(path);
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(p, ec);
  if (!ec) p = abs.lexically_normal().string();
  OUString url;
  if (osl::FileBase::getFileURLFromSystemPath(toU(p), url) != osl::FileBase::E_None)
    throw OfficeError("not a usable file path: " + path);
  return url;
}

std::string urlToPath(const OUString& url) {
  OUString sys;
  if (url.isEmpty() || osl::FileBase::getSystemPathFromFileURL(url, sys) != osl::FileBase::E_None) return {};
  return fromU(sys);
}

css::beans::PropertyValue prop(const char* name, const css::uno::Any& value) {
  css::beans::PropertyValue p;
  p.Name = OUString::createFromAscii(name);
  p.Value = value;
  return p;
}

namespace {

std::mutex g_optMutex;
ServerOptions* g_options = nullptr;

ServerOptions defaultOptions() {
  ServerOptions o;
  const char* h = std::getenv("TARSA_OFFICE_HEADLESS");
  const char* d = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  o.headless = (h && std::strcmp(h, "1") == 0) || ((!d || !*d) && (!w || !*w));
  return o;
}

// The watchdog: ends the server group when one call takes too long.
struct Watchdog {
  std::mutex m;
  std::condition_variable cv;
  std::chrono::steady_clock::time_point deadline{};
  bool armed = false;
  long pgid = 0;
  std::atomic<bool> fired{false};
  bool threadStarted = false;

  void run() {
    std::unique_lock lock(m);
    for (;;) {
      if (!armed) {
        cv.wait(lock);
        continue;
      }
      if (cv.wait_until(lock, deadline) == std::cv_status::timeout && armed &&
          std::chrono::steady_clock::now() >= deadline) {
        if (pgid > 0) ::kill(static_cast<pid_t>(-pgid), SIGKILL);
        fired = true;
        armed = false;
      }
    }
  }
};

Watchdog& watchdogState() {
  static Watchdog* w = new Watchdog;  // lives to the end of the process
  return *w;
}

void atExitHandler() { Session::get().shutdown(true); }

// In the keeper process: ends its process group (the server and itself).
void endGroup(int) {
  ::kill(0, SIGKILL);
  ::_exit(1);
}

// In the keeper process: the server outlives this program (it shows
// documents to the user), so the end of the program no longer ends it.
void releaseGroup(int) {
  ::prctl(PR_SET_PDEATHSIG, 0);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGTERM, &ignore, nullptr);
}

// Whether the process ignores SIGTERM (its "SigIgn" mask in /proc).
bool ignoresTerm(long pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("SigIgn:", 0) != 0) continue;
    unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
    return (mask >> (SIGTERM - 1)) & 1ULL;
  }
  return false;
}

std::string findProgram(const ServerOptions& o) {
  if (!o.program.empty()) return o.program;
  if (const char* e = std::getenv("TARSA_SOFFICE"); e && *e) return e;
  return TARSA_LO_PROGRAM_DIR "/soffice";
}

}  // namespace

Session& Session::get() {
  static Session* s = new Session;  // lives to the end of the process
  return *s;
}

bool Session::running() const { return up_; }

long Session::pid() const { return up_ ? pid_ : 0; }

bool Session::processAlive() {
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t r = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
  if (r == 0) return true;
  if (r == static_cast<pid_t>(pid_) || (r < 0 && errno == ECHILD)) {
    // Gone; the rest of its group (the office process proper) goes too.
    ::kill(static_cast<pid_t>(-pid_), SIGKILL);
    pid_ = -pid_;  // remember the group, but not as a live child
    return false;
  }
  return true;
}

void Session::killServer() {
  long group = pid_ > 0 ? pid_ : -pid_;
  if (group > 0) {
    ::kill(static_cast<pid_t>(-group), SIGKILL);
    if (pid_ > 0) ::waitpid(static_cast<pid_t>(pid_), nullptr, 0);
  }
  pid_ = 0;
}

void Session::markDead() {
  Watchdog& w = watchdogState();
  {
    std::lock_guard lock(w.m);
    w.pgid = 0;
  }
  killServer();
  up_ = false;
  ++generation_;
  sheetApp_ = AppState();
  textApp_ = AppState();
  std::vector<std::string> held;
  for (auto& d : docs_) {
    d->closed = true;
    if (!d->file.empty()) held.push_back(d->file);
  }
  docs_.clear();
  puts_.clear();
  clipboard_.data.clear();
  desktop_.clear();
  ctx_.clear();
  std::error_code ec;
  if (!profileDir_.empty()) {
    std::filesystem::remove_all(profileDir_, ec);
    profileDir_.clear();
  }
  // The locks the server kept beside its documents are stale now.
  for (const std::string& p : held)
    if (!p.empty()) lockedByAnotherOfficeProgram(p);
  if (!pipeName_.empty()) {
    // A server that was ended leaves its pipe behind.
    std::filesystem::remove("/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_" + pipeName_, ec);
    pipeName_.clear();
  }
}

bool Session::ensureStarted() {
  if (up_ && processAlive()) return true;
  if (up_) markDead();
  return start();
}

bool Session::start() {
  startError_.clear();
  // A server that dies mid-call closes its pipe; the next write to it must
  // fail the step (an error from the bridge), not end this program with
  // SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  ServerOptions opt = serverOptions();
  try {
    if (!localCtx_.is()) {
      ::setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:" TARSA_LO_PROGRAM_DIR "/fundamentalrc", 0);
      localCtx_ = cppu::defaultBootstrap_InitialComponentContext();
    }
  } catch (const cppu::BootstrapException& e) {
    startError_ = "UNO runtime: " + fromU(e.getMessage());
    return false;
  } catch (const css::uno::Exception& e) {
    startError_ = "UNO runtime: " + fromU(e.Message);
    return false;
  }

  std::string program = findProgram(opt);
  if (::access(program.c_str(), X_OK) != 0) {
    startError_ = "LibreOffice is not installed (" + program + ")";
    return false;
  }

  std::random_device rd;
  std::string name = "tarsa_" + std::to_string(::getpid()) + "_" + std::to_string(rd() % 1000000);
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec) / (name + "_profile");
  std::filesystem::create_directories(dir, ec);
  profileDir_ = dir.string();
  pipeName_ = name;

  std::vector<std::string> args = {program,
                                   opt.headless ? "--headless" : "--invisible",
                                   "--norestore",
                                   "--nologo",
                                   "--nodefault",
                                   "--nolockcheck",
                                   "--accept=pipe,name=" + name + ";urp;StarOffice.ComponentContext",
                                   "-env:UserInstallation=" + fromU(fileUrl(profileDir_))};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The server gets our environment without the UNO bootstrap of this
  // process.
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "URE_BOOTSTRAP=", 14) != 0) envp.push_back(*e);
  envp.push_back(nullptr);

  pid_t parent = ::getpid();
  pid_t child = ::fork();
  if (child < 0) {
    startError_ = "cannot start LibreOffice";
    return false;
  }
  if (child == 0) {
    // A small keeper heads the server's process group: it ends the whole
    // group when this program dies without ending the server. Only calls
    // that are safe after fork() are made here.
    ::setpgid(0, 0);
    int fd = ::open("/dev/null", O_RDWR);
    if (fd >= 0) {
      ::dup2(fd, 0);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    struct sigaction sa {};
    sa.sa_handler = endGroup;
    ::sigaction(SIGTERM, &sa, nullptr);
    struct sigaction release {};
    release.sa_handler = releaseGroup;
    sigemptyset(&release.sa_mask);
    sigaddset(&release.sa_mask, SIGTERM);
    ::sigaction(SIGUSR1, &release, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) endGroup(0);
    pid_t office = ::fork();
    if (office == 0) {
      ::signal(SIGTERM, SIG_DFL);
      ::signal(SIGPIPE, SIG_DFL);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    int status = 0;
    while (office > 0 && ::waitpid(office, &status, 0) < 0 && errno == EINTR) {
    }
    ::_exit(office > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 127);
  }
  ::setpgid(child, child);
  pid_ = child;

  auto deadline = std::chrono::steady_clock::now() + opt.startTimeout;
  OUString url = toU("uno:pipe,name=" + name + ";urp;StarOffice.ComponentContext");
  try {
    Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(localCtx_);
    for (;;) {
      if (!processAlive()) {
        startError_ = "LibreOffice ended while starting";
        break;
      }
      try {
        Reference<css::uno::XInterface> x = resolver->resolve(url);
        ctx_.set(x, css::uno::UNO_QUERY_THROW);
        desktop_ = css::frame::Desktop::create(ctx_);
        break;
      } catch (const css::connection::NoConnectException&) {
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        startError_ = "LibreOffice did not answer within " +
                      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(opt.startTimeout).count()) +
                      " s";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  } catch (const css::uno::Exception& e) {
    startError_ = "cannot connect to LibreOffice: " + fromU(e.Message);
  }
  if (!desktop_.is()) {
    if (startError_.empty()) startError_ = "cannot connect to LibreOffice";
    up_ = true;  // so that markDead tidies up
    markDead();
    return false;
  }
  up_ = true;
  ++generation_;
  Watchdog& w = watchdogState();
  {
    std::lock_guard lock(w.m);
    w.pgid = pid_;
    if (!w.threadStarted) {
      std::thread([&w] { w.run(); }).detach();
      w.threadStarted = true;
    }
  }
  if (!atexitRegistered_) {
    std::atexit(atExitHandler);
    atexitRegistered_ = true;
  }
  return true;
}

void Session::shutdown(bool atExit) {
  if (!up_) return;
  if (atExit && !serverOptions().headless) {
    // Documents shown in windows stay with the user.
    bool shown = false;
    for (auto& d : docs_)
      if (app(d->role).visible) shown = true;
    if (shown) {
      // The keeper lets the server live on once it has taken the request.
      if (pid_ > 0 && ::kill(static_cast<pid_t>(pid_), SIGUSR1) == 0)
        for (int i = 0; i < 100 && !ignoresTerm(pid_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      up_ = false;
      return;
    }
  }
  enter();  // a hung server is ended by the watchdog here too
  try {
    for (auto& d : docs_) {
      Reference<css::util::XCloseable> c(d->component, css::uno::UNO_QUERY);
      if (c.is()) c->close(true);
      d->closed = true;
    }
    docs_.clear();
    if (desktop_.is()) desktop_->terminate();
  } catch (...) {
  }
  leave();
  for (int i = 0; i < 100 && processAlive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  markDead();
}

void Session::enter() {
  if (depth_++ > 0) return;
  Watchdog& w = watchdogState();
  std::lock_guard lock(w.m);
  w.fired = false;
  w.deadline = std::chrono::steady_clock::now() + serverOptions().callTimeout;
  w.armed = true;
  w.cv.notify_all();
}

void Session::leave() {
  if (--depth_ > 0) return;
  Watchdog& w = watchdogState();
  std::lock_guard lock(w.m);
  w.armed = false;
}

void Session::checkAlive(uint64_t generation) const {
  if (!up_ || generation != generation_) throw OfficeError("the office server of this object has stopped");
}

void Session::fail(const char* what, const OUString& message, bool disposed) {
  bool timedOut = watchdogState().fired.exchange(false);
  bool dead = timedOut || !processAlive();
  for (int i = 0; disposed && !dead && i < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    dead = !processAlive();
  }
  if (dead) {
    markDead();
    throw OfficeError(std::string(what) +
                      (timedOut ? ": the office server did not answer in time and was ended"
                                : ": the office server stopped"));
  }
  throw OfficeError(std::string(what) + ": " + fromU(message));
}

void Session::addDocument(const std::shared_ptr<DocBase>& doc) {
  doc->generation = generation_;
  docs_.push_back(doc);
  setActive(doc);
}

void closeDocument(DocBase& d, bool save) {
  if (d.closed) return;
  if (save) {
    Reference<css::frame::XStorable> st(d.component, css::uno::UNO_QUERY);
    if (st.is() && st->hasLocation()) st->store();
  }
  Reference<css::util::XCloseable> cl(d.component, css::uno::UNO_QUERY);
  d.closed = true;
  Session::get().removeDocument(&d);
  if (cl.is()) cl->close(true);
}

void Session::removeDocument(const DocBase* doc) {
  std::erase_if(docs_, [doc](const std::shared_ptr<DocBase>& d) { return d.get() == doc; });
}

std::shared_ptr<DocBase> Session::active(Role role) const {
  auto a = (role == Role::Sheet ? activeSheet_ : activeText_).lock();
  if (a && !a->closed) return a;
  for (auto it = docs_.rbegin(); it != docs_.rend(); ++it)
    if ((*it)->role == role) return *it;
  return nullptr;
}

int Session::countOf(Role role) {
  checkAlive(generation());
  return static_cast<int>(std::count_if(docs_.begin(), docs_.end(), [&](auto& d) { return d->role == role; }));
}

std::shared_ptr<DocBase> Session::itemOf(Role role, int index) {
  checkAlive(generation());
  int i = 0;
  for (auto& d : docs_)
    if (d->role == role && ++i == index) return d;
  return nullptr;
}

std::string Session::pathToOpen(const std::string& path, const char* what) {
  std::string p = rt::os::resolvePath(path);
  if (::access(p.c_str(), R_OK) != 0) throw OfficeError(std::string(what) + ": no file " + path);
  lockedByAnotherOfficeProgram(p);  // a stale lock goes
  return p;
}

void Session::setActive(const std::shared_ptr<DocBase>& doc) {
  (doc->role == Role::Sheet ? activeSheet_ : activeText_) = doc;
}

Reference<css::lang::XComponent> Session::load(const OUString& url, bool asTemplate, bool allowMacros) {
  using namespace css::document;
  auto args = seqOf({prop("Hidden", css::uno::Any(true)), prop("AsTemplate", css::uno::Any(asTemplate)),
                     prop("MacroExecutionMode", css::uno::Any(allowMacros ? MacroExecMode::ALWAYS_EXECUTE_NO_WARN
                                                                          : MacroExecMode::NEVER_EXECUTE))});
  Reference<css::frame::XComponentLoader> loader(desktop_, css::uno::UNO_QUERY_THROW);
  Reference<css::lang::XComponent> c = loader->loadComponentFromURL(url, "_blank", 0, args);
  if (!c.is()) throw OfficeError("cannot open " + urlToPath(url));
  return c;
}

void Session::applyView(DocBase& doc) {
  if (!doc.model.is()) return;
  if (doc.role == Role::Text && doc.undoLocked == app(doc.role).visible) {
    // The steps of a hidden run are never undone: recording them costs the
    // server time on every change (the font of a pasted table over all its
    // cells) and memory for as long as the run goes on. A document that is
    // shown records its user's changes again.
    Reference<css::document::XUndoManagerSupplier> us(doc.model, css::uno::UNO_QUERY);
    if (us.is()) {
      if (doc.undoLocked)
        us->getUndoManager()->unlock();
      else
        us->getUndoManager()->lock();
      doc.undoLocked = !doc.undoLocked;
    }
  }
  if (serverOptions().headless) return;
  if (!doc.controller.is()) doc.controller = doc.model->getCurrentController();
  if (!doc.controller.is()) return;
  Reference<css::frame::XFrame> frame = doc.controller->getFrame();
  if (!frame.is()) return;
  Reference<css::awt::XWindow> win = frame->getContainerWindow();
  if (win.is()) win->setVisible(app(doc.role).visible);
}

}  // namespace detail

using detail::Session;

ServerOptions serverOptions() {
  std::lock_guard lock(detail::g_optMutex);
  if (!detail::g_options) detail::g_options = new ServerOptions(detail::defaultOptions());
  return *detail::g_options;
}

void setServerOptions(const ServerOptions& options) {
  std::lock_guard lock(detail::g_optMutex);
  if (!detail::g_options) detail::g_options = new ServerOptions(options);
  *detail::g_options = options;
}

bool serverRunning() { return Session::get().running(); }
long serverProcessId() { return Session::get().pid(); }
std::string lastStartError() { return Session::get().lastStartError(); }
void shutdownServer() { Session::get().shutdown(false); }

namespace detail {

namespace {

std::filesystem::path lockFileOf(const std::string& path) {
  std::filesystem::path p(rt::os::resolvePath(path));
  return p.parent_path() / (".~lock." + p.filename().string() + "#");
}

enum class Lock { None, Live, Own, Stale };

// The lock file an office program keeps beside a document it has open:
// ",user,host,time,profile URL;", a comma, semicolon or backslash inside a
// field (a user's name, a folder of the profile) escaped by a backslash. A
// lock is live when it comes from another machine or its profile folder
// still exists; a server ended by force leaves its lock behind, and its
// temporary profile is gone.
Lock lockOf(const std::string& path) {
  std::ifstream f(lockFileOf(path), std::ios::binary);
  if (!f) return Lock::None;
  std::string line;
  std::getline(f, line);
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size() && line[i] != ';' && line[i] != '\r'; ++i) {
    if (line[i] == ',')
      fields.emplace_back();
    else if (line[i] == '\\' && i + 1 < line.size())
      fields.back() += line[++i];
    else
      fields.back() += line[i];
  }
  if (fields.size() < 5) return Lock::Live;
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || fields[2] != host) return Lock::Live;
  std::string profile = urlToPath(toU(fields[4]));
  if (profile.empty()) return Lock::Live;
  std::error_code ec;
  const std::string& own = Session::get().profileDir();
  if (!own.empty() && std::filesystem::equivalent(profile, own, ec)) return Lock::Own;
  return std::filesystem::exists(profile, ec) ? Lock::Live : Lock::Stale;
}

}  // namespace

bool lockedByAnotherOfficeProgram(const std::string& path) {
  Lock l = lockOf(path);
  if (l == Lock::Stale) {
    // It would stop the server from writing or editing the file.
    std::error_code ec;
    std::filesystem::remove(lockFileOf(path), ec);
  }
  return l == Lock::Live;
}

}  // namespace detail

bool isDocumentOpen(const std::string& path) {
  if (detail::lockedByAnotherOfficeProgram(path)) return true;
  Session& s = Session::get();
  if (!s.running()) return false;
  // The file each document was loaded from or saved to last.
  const std::string file = rt::os::resolvePath(path);
  return std::any_of(s.documents().begin(), s.documents().end(),
                     [&](const auto& d) { return !d->closed && d->file == file; });
}

}  // namespace rt::office
