// Bringing a process's window to the front on a private X server (Xvfb on
// a display it picks itself), with the windows made here: once without a
// window manager, once with this test answering as an EWMH window manager.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/ui/finder.h"

extern char** environ;

namespace rt::ui {
namespace {

// An X server of this test: Xvfb told to pick a free display and write its
// number into a pipe once it accepts clients.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "640x480x24"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) pid_ = 0;
    std::string number;
    char ch = 0;
    while (pid_ > 0 && ::read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

class ProcessWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    c = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  }
  void TearDown() override {
    if (c) xcb_disconnect(c);
  }
  xcb_atom_t atom(const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
  }
  void set32(xcb_window_t w, const char* name, xcb_atom_t type, const std::vector<uint32_t>& values) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(name), type, 32, static_cast<uint32_t>(values.size()),
                        values.data());
  }
  // A top-level window of the process `pid`, mapped when asked.
  xcb_window_t window(uint32_t pid, bool mapped) {
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 10, 10, 100, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    set32(w, "_NET_WM_PID", XCB_ATOM_CARDINAL, {pid});
    if (mapped) xcb_map_window(c, w);
    sync();
    return w;
  }
  void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
  // The root's children, lowest first.
  std::vector<xcb_window_t> stacking() {
    auto* r = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    std::vector<xcb_window_t> out(xcb_query_tree_children(r), xcb_query_tree_children(r) + xcb_query_tree_children_length(r));
    std::free(r);
    return out;
  }
  bool mapped(xcb_window_t w) {
    auto* r = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool viewable = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(r);
    return viewable;
  }
  xcb_window_t focus() {
    auto* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t w = r ? r->focus : xcb_window_t{XCB_WINDOW_NONE};
    std::free(r);
    return w;
  }

  XServer server;
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
};

TEST_F(ProcessWindowTest, WithoutAWindowManagerTheWindowIsRaisedAndFocused) {
  const xcb_window_t mine = window(4001, true);
  const xcb_window_t hidden = window(4002, false);
  const xcb_window_t other = window(4003, true);
  ASSERT_EQ(stacking().back(), other);

  EXPECT_TRUE(bringProcessWindowToFront(4001, server.display()));
  EXPECT_EQ(stacking().back(), mine);
  EXPECT_EQ(focus(), mine);
  // A window that is not shown and that no window manager keeps is none
  // to bring forward; nor is a process without windows.
  EXPECT_FALSE(bringProcessWindowToFront(4002, server.display()));
  EXPECT_FALSE(mapped(hidden));
  EXPECT_FALSE(bringProcessWindowToFront(4999, server.display()));
  EXPECT_FALSE(bringProcessWindowToFront(0, server.display()));
  // A minimised window (WM_STATE kept, unmapped) is shown again.
  set32(hidden, "WM_STATE", atom("WM_STATE"), {3, XCB_WINDOW_NONE});
  sync();
  EXPECT_TRUE(bringProcessWindowToFront(4002, server.display()));
  EXPECT_TRUE(mapped(hidden));
  EXPECT_EQ(stacking().back(), hidden);
}

// The test is the window manager: it lists the managed windows, supports
// _NET_ACTIVE_WINDOW and takes the requests sent to the root window.
TEST_F(ProcessWindowTest, AWindowManagerIsAskedToActivateTheWindow) {
  const xcb_window_t other = window(4003, true);
  const xcb_window_t mine = window(4001, false);  // minimised: only the manager can tell
  const xcb_window_t dialog = window(4001, true);
  set32(root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, {other, mine, dialog});
  set32(root, "_NET_SUPPORTED", XCB_ATOM_ATOM, {atom("_NET_CLIENT_LIST"), atom("_NET_ACTIVE_WINDOW")});
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
  xcb_generic_error_t* error = xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask));
  ASSERT_EQ(error, nullptr) << "another client manages the root window";
  sync();

  ASSERT_TRUE(bringProcessWindowToFront(4001, server.display()));
  // The request has reached the server; the guard only ends a broken run.
  pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
  xcb_generic_event_t* event = nullptr;
  while (!(event = xcb_poll_for_event(c)) && ::poll(&fd, 1, 10000) > 0) {
  }
  ASSERT_NE(event, nullptr);
  ASSERT_EQ(event->response_type & 0x7f, XCB_CLIENT_MESSAGE);
  const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
  EXPECT_EQ(message->type, atom("_NET_ACTIVE_WINDOW"));
  EXPECT_EQ(message->window, mine);  // the first it lists: the main window
  EXPECT_EQ(message->format, 32);
  EXPECT_EQ(message->data.data32[0], 2u);  // on the user's behalf
  std::free(event);
  // Nothing was changed behind the manager's back.
  EXPECT_FALSE(mapped(mine));
  EXPECT_EQ(stacking().back(), dialog);
}

TEST(ProcessWindow, NoDisplayFindsNothing) {
  EXPECT_FALSE(bringProcessWindowToFront(1, ":not-a-display"));
}

}  // namespace
}  // namespace rt::ui
