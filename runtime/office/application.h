// What the spreadsheet and the word-processor applications share: each is
// the office server seen in one role, with its own view settings, and the
// server ends with the last of the two.
#pragma once

#include <optional>

#include "runtime/office/server.h"

namespace rt::office {

// The role of a document and of the application that holds it.
enum class OfficeRole { Sheet, Text };

class OfficeApplication {
 public:
  bool Visible() const;
  // Shows or hides the role's open documents.
  void SetVisible(bool visible) const;
  bool ScreenUpdating() const;
  void SetScreenUpdating(bool on) const;
  bool DisplayAlerts() const;
  void SetDisplayAlerts(bool on) const;
  // Closes every document of the role without saving; the server ends
  // when the other application is not attached (or has quit) and has no
  // document open.
  void Quit() const;

 protected:
  explicit OfficeApplication(OfficeRole role) : role_(role) {}
  // Starts the server when none runs and attaches the role's application;
  // false when no server is available (lastStartError()).
  static bool attach(OfficeRole role);

 private:
  OfficeRole role_;
};

}  // namespace rt::office
