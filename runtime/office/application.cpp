/*
 * Keeps the view settings and the life of the two applications that share one server session. Each
 * object carries only its role; the flags sit in the session, so all objects of a role see the
 * same state. attach must succeed first, and Quit undoes it, ending the server when the other role
 * is idle.
 */
#include "runtime/office/application.h"

#include <algorithm>

#include "runtime/office/session_p.h"

namespace rt::office {

using namespace detail;

bool OfficeApplication::attach(OfficeRole role) {
  if (!Session::get().ensureStarted()) return false;
  Session::get().app(role).attached = true;
  return true;
}

bool OfficeApplication::Visible() const { return Session::get().app(role_).visible; }

void OfficeApplication::SetVisible(bool visible) const {
  Session& s = Session::get();
  s.app(role_).visible = visible;
  guarded("Visible", s.generation(), [&] {
    for (auto& d : s.documents())
      if (d->role == role_) s.applyView(*d);
  });
}

bool OfficeApplication::ScreenUpdating() const { return Session::get().app(role_).screenUpdating; }
void OfficeApplication::SetScreenUpdating(bool on) const {
  Session::get().checkAlive(Session::get().generation());
  Session::get().app(role_).screenUpdating = on;
}
bool OfficeApplication::DisplayAlerts() const { return Session::get().app(role_).displayAlerts; }
void OfficeApplication::SetDisplayAlerts(bool on) const {
  Session::get().checkAlive(Session::get().generation());
  Session::get().app(role_).displayAlerts = on;
}

void OfficeApplication::Quit() const {
  Session& s = Session::get();
  if (!s.running()) return;
  guarded("Quit", s.generation(), [&] {
    // A copy, so that closing documents cannot disturb the loop over the session's list.
    auto docs = s.documents();
    for (auto& d : docs)
      if (d->role == role_) closeDocument(*d, false);
  });
  s.app(role_).attached = false;
  // The server ends with the last of the two applications.
  const Role other = role_ == Role::Sheet ? Role::Text : Role::Sheet;
  // Either is enough to keep the server: an attached application without documents, or a document
  // whose application has quit.
  const bool otherInUse = s.app(other).attached || std::any_of(s.documents().begin(), s.documents().end(),
                                                                  [&](auto& d) { return d->role == other; });
  if (!otherInUse) s.shutdown(false);
}

}  // namespace rt::office
