// The dialog service: every message box, file dialog, folder dialog and input
// box of the programs goes through here. In the program it shows a Qt dialog;
// under a DialogScript (tests) the queued answers are taken instead and every
// box is recorded with its title, text, icon and buttons.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace rt::ui {

// Modal results, as the system code compares them.
enum ModalResultValue : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10,
};

// Results of MessageBox: the same numbers as the modal results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Flags of MessageBox: one button set, one icon, one default button.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONASTERISK = 0x40;
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;

// MessageDlg: a box whose title and icon follow its type.
enum class MsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
using MsgDlgButtons = unsigned;
inline constexpr MsgDlgButtons mbYes = 1u << 0;
inline constexpr MsgDlgButtons mbNo = 1u << 1;
inline constexpr MsgDlgButtons mbOK = 1u << 2;
inline constexpr MsgDlgButtons mbCancel = 1u << 3;
inline constexpr MsgDlgButtons mbAbort = 1u << 4;
inline constexpr MsgDlgButtons mbRetry = 1u << 5;
inline constexpr MsgDlgButtons mbIgnore = 1u << 6;
inline constexpr MsgDlgButtons mbAll = 1u << 7;
inline constexpr MsgDlgButtons mbNoToAll = 1u << 8;
inline constexpr MsgDlgButtons mbYesToAll = 1u << 9;
inline constexpr MsgDlgButtons mbYesNo = mbYes | mbNo;
inline constexpr MsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr MsgDlgButtons mbOKCancel = mbOK | mbCancel;
inline constexpr MsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

enum class BoxIcon { None, Error, Warning, Question, Information };
enum class BoxKind { Message, OpenFile, SaveFile, Folder, Input, ModalForm };

// One box as it is shown (and recorded by a script).
struct BoxRequest {
  BoxKind kind = BoxKind::Message;
  std::string title;
  std::string text;  // the message; the prompt of an input box; the form's name for a modal form
  BoxIcon icon = BoxIcon::None;
  std::vector<int> buttons;  // modal results in the order shown
  int defaultButton = mrNone;
  int escapeButton = mrNone;  // the answer of Esc or the window's close button
  // File, folder and input boxes.
  std::string filter;  // "Text (*.txt)|*.txt|All files|*"
  int filterIndex = 1;
  std::string initialDir;
  std::string fileName;  // suggested file name, folder or input text
  std::string defaultExt;
};

// The answer to one box: the modal result and, for file, folder and input
// boxes, the chosen path or entered text.
struct BoxAnswer {
  int result = mrCancel;
  std::string text;
};

std::string_view buttonCaption(int modalResult);

// --- Message boxes ---------------------------------------------------------

// A box with the caption as title and the button set, icon and default button
// of the flags; returns IDOK ... IDNO.
int MessageBox(std::string_view text, std::string_view caption, unsigned flags = MB_OK);
// A box titled after its type ("Попередження", "Помилка", "Інформація",
// "Підтвердження"; the program's title for mtCustom); returns the modal result
// of the button pressed. The default button is OK or Yes when present.
int MessageDlg(std::string_view text, MsgDlgType type, MsgDlgButtons buttons, int helpContext = 0);
// An OK box titled with the program's title and no icon.
void ShowMessage(std::string_view text);

// The program's title used by ShowMessage and mtCustom boxes.
void setApplicationTitle(std::string title);
const std::string& applicationTitle();

// --- File, folder and input boxes -----------------------------------------

struct FileDialogOptions {
  std::string title;
  std::string filter;  // "Description|pattern;pattern|Description|pattern"
  int filterIndex = 1;
  std::string initialDir;
  std::string fileName;
  std::string defaultExt;  // added (with a dot) to a typed name without an extension
};

// The chosen file (full path), or nothing when cancelled.
std::optional<std::string> OpenFileDialog(const FileDialogOptions& options);
std::optional<std::string> SaveFileDialog(const FileDialogOptions& options);
// The chosen folder (no trailing separator), or nothing when cancelled.
std::optional<std::string> SelectDirectory(std::string_view caption, std::string_view initialDir);
// Returns the entered text, or defaultValue when cancelled.
std::string InputBox(std::string_view caption, std::string_view prompt, std::string_view defaultValue);
// Returns true and the entered text in value when confirmed.
bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value);

// The box's filter turned into Qt's form ("Description (pattern);;...").
std::string qtFilter(std::string_view filter);

// --- The service behind the functions above --------------------------------

class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  virtual BoxAnswer run(const BoxRequest& box) = 0;
  // A form about to be run modally; returns true when the backend answered it
  // (result in modalResult) and the form must not run its own loop. The
  // backend may set up the form and leave it to run: then it returns false.
  virtual bool runModal(QWidget& form, int& modalResult) = 0;
};

// The backend in use (the Qt one unless a script is installed).
DialogBackend& dialogBackend();
// Installs a backend (nullptr: back to the Qt one); returns the previous one.
DialogBackend* setDialogBackend(DialogBackend* backend);
// Shows one box through the backend in use.
BoxAnswer showBox(const BoxRequest& box);

// --- Scripted answers (tests) ----------------------------------------------

// While alive, answers every box from its queue in order and records it.
// A box that finds no queued answer, or an answer of the wrong kind or with a
// button the box does not have, is a failure: the failure handler gets a
// message naming the box's title and text (default: throws
// std::logic_error). After a failure the box answers its escape button.
class DialogScript final : public DialogBackend {
 public:
  using FailureHandler = std::function<void(const std::string& message)>;
  using ModalHandler = std::function<void(QWidget& form)>;

  explicit DialogScript(FailureHandler onFailure = {});
  ~DialogScript() override;
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  // The next message box answers this button.
  DialogScript& answer(int modalResult);
  // The next file, folder or input box answers this path or text (OK), or is
  // cancelled (result mrCancel).
  DialogScript& answerText(std::string text, int modalResult = mrOk);
  // The next modal form must have this objectName; the handler runs once the
  // form shows and is expected to end it (set the modal result, press a
  // button). Without a handler the form ends at once with modalResult.
  DialogScript& answerModal(std::string formName, ModalHandler handler);
  DialogScript& answerModal(std::string formName, int modalResult);

  const std::vector<BoxRequest>& boxes() const { return boxes_; }
  std::size_t pending() const { return queue_.size(); }
  void clear();

  BoxAnswer run(const BoxRequest& box) override;
  bool runModal(QWidget& form, int& modalResult) override;

 private:
  struct Entry {
    bool modal = false;
    bool text = false;
    int result = mrCancel;
    std::string value;  // text answer or form name
    ModalHandler handler;
  };
  void fail(const std::string& message);

  FailureHandler onFailure_;
  DialogBackend* previous_ = nullptr;
  std::vector<Entry> queue_;
  std::vector<BoxRequest> boxes_;
};

// One line describing a box, for failure messages and test output.
std::string describeBox(const BoxRequest& box);

}  // namespace rt::ui
