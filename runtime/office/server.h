// The office server: one private LibreOffice process per program run that
// plays both automation servers, the spreadsheet and the word processor.
//
// It is started on demand by ExcelApplication::Attach or
// WordApplication::Attach with its own user profile in a temporary folder and
// a private pipe, found again by every later call, and ended when the program
// ends. When LibreOffice is missing or does not answer within the start time
// limit, Attach gives no application ("not available"); a call that does not
// come back within the call time limit ends the server, and the call fails.
// When the server dies in the middle of a run, the failing call throws
// OfficeError, objects of that server throw OfficeError from then on, and the
// next Attach starts a new server.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <variant>

namespace rt::office {

// Any failure of an automation call: a member that does not apply, a file
// that cannot be opened or written, a server that stopped.
class OfficeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ServerOptions {
  // The LibreOffice program; empty: $TARSA_SOFFICE, else the installed one.
  std::string program;
  // Without a window (tests, machines without a display). Default: true when
  // $TARSA_OFFICE_HEADLESS is "1" or no display is set.
  bool headless = true;
  // How long a start may take before the server counts as not available.
  std::chrono::milliseconds startTimeout{60000};
  // How long one automation call may take before the server is ended.
  std::chrono::milliseconds callTimeout{180000};
};

// The options in effect (defaults until setServerOptions is called). A change
// applies to the next start of the server.
ServerOptions serverOptions();
void setServerOptions(const ServerOptions& options);

// Whether a server of this run is up, and the id of its process group (0
// when none): signals sent to the group reach the whole server.
bool serverRunning();
long serverProcessId();

// The reason the last start failed (empty after a successful one).
std::string lastStartError();

// Ends the server now: documents still open are closed without saving. At the
// end of the program this happens by itself, except that a server showing
// documents in windows is left running for the user.
void shutdownServer();

// True when a document of this server was loaded from or saved to the file,
// or another office program (an earlier run's server still showing it, the
// user's own) has it open.
bool isDocumentOpen(const std::string& path);

// A cell's value: empty, a number, or a text.
using CellValue = std::variant<std::monostate, double, std::string>;

}  // namespace rt::office
