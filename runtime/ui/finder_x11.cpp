// Bringing the window of a started process to the front on an X11 display.
//
// The window is found by the process id every client sets on its windows
// (_NET_WM_PID): among the managed windows the window manager lists on the
// root window (_NET_CLIENT_LIST), or, with a window manager that keeps no
// such list, among the top-level windows and the windows their frames hold.
// A window manager that supports _NET_ACTIVE_WINDOW is asked to activate it
// (which also restores a minimised window); without one the window is
// mapped, raised and given the focus directly.
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/ui/finder.h"

namespace rt::ui {

namespace {

struct Disconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

template <class Reply>
std::unique_ptr<Reply, decltype(&std::free)> own(Reply* r) {
  return {r, &std::free};
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  auto reply = own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name),
                                         nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A property of 32-bit values (windows, atoms, cardinals); empty when absent.
std::vector<uint32_t> property32(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type) {
  if (name == XCB_ATOM_NONE) return {};
  auto reply = own(xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 1 << 16), nullptr));
  if (!reply || reply->format != 32 || reply->type != type) return {};
  const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

std::vector<xcb_window_t> children(xcb_connection_t* c, xcb_window_t w) {
  auto reply = own(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
  if (!reply) return {};
  const xcb_window_t* list = xcb_query_tree_children(reply.get());
  return {list, list + xcb_query_tree_children_length(reply.get())};
}

bool viewable(xcb_connection_t* c, xcb_window_t w) {
  auto reply = own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
  return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

struct Atoms {
  xcb_atom_t clientList, wmPid, activeWindow, supported, wmState;
};

bool ofProcess(xcb_connection_t* c, const Atoms& a, xcb_window_t w, int pid) {
  const std::vector<uint32_t> owner = property32(c, w, a.wmPid, XCB_ATOM_CARDINAL);
  return !owner.empty() && owner[0] == static_cast<uint32_t>(pid);
}

// The process's window to bring forward, or XCB_WINDOW_NONE.
xcb_window_t findWindow(xcb_connection_t* c, const Atoms& a, xcb_window_t root, int pid) {
  // Managed windows in the order they were mapped: the main window first.
  for (uint32_t w : property32(c, root, a.clientList, XCB_ATOM_WINDOW))
    if (ofProcess(c, a, w, pid)) return w;
  // No list: a top-level window, or a client window inside a frame, that
  // is shown or that a window manager keeps (WM_STATE, minimised ones).
  xcb_window_t kept = XCB_WINDOW_NONE;
  for (xcb_window_t top : children(c, root)) {
    const std::vector<xcb_window_t> candidates = ofProcess(c, a, top, pid) ? std::vector{top} : children(c, top);
    for (xcb_window_t w : candidates) {
      if (!ofProcess(c, a, w, pid)) continue;
      if (viewable(c, w)) return w;
      if (kept == XCB_WINDOW_NONE && a.wmState != XCB_ATOM_NONE && !property32(c, w, a.wmState, a.wmState).empty())
        kept = w;
    }
  }
  return kept;
}

bool supports(xcb_connection_t* c, const Atoms& a, xcb_window_t root, xcb_atom_t feature) {
  for (uint32_t s : property32(c, root, a.supported, XCB_ATOM_ATOM))
    if (s == feature) return true;
  return false;
}

}  // namespace

bool bringProcessWindowToFront(int pid, const std::string& display) {
  if (pid <= 0) return false;
  int screenNumber = 0;
  Connection c(xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber));
  if (!c || xcb_connection_has_error(c.get())) return false;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem <= 0) return false;
  const xcb_window_t root = screens.data->root;

  const Atoms a{atom(c.get(), "_NET_CLIENT_LIST"), atom(c.get(), "_NET_WM_PID"), atom(c.get(), "_NET_ACTIVE_WINDOW"),
                atom(c.get(), "_NET_SUPPORTED"), atom(c.get(), "WM_STATE")};
  if (a.wmPid == XCB_ATOM_NONE) return false;  // no client ever named its process
  const xcb_window_t w = findWindow(c.get(), a, root, pid);
  if (w == XCB_WINDOW_NONE) return false;

  if (a.activeWindow != XCB_ATOM_NONE && supports(c.get(), a, root, a.activeWindow)) {
    // Source 2: a request on the user's behalf (a press of the switching
    // command), which window managers honour without focus-stealing checks.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = a.activeWindow;
    event.data.data32[0] = 2;
    event.data.data32[1] = XCB_CURRENT_TIME;
    event.data.data32[2] = XCB_WINDOW_NONE;
    xcb_send_event(c.get(), 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
  } else {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_map_window(c.get(), w);
    xcb_configure_window(c.get(), w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(c.get(), XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
  }
  // A round trip, so that the server has the requests before the
  // connection closes.
  std::free(xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr));
  return !xcb_connection_has_error(c.get());
}

}  // namespace rt::ui
