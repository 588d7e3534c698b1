/*
 * Turns requests for message, file, folder and text prompts into a BoxRequest and hands it through
 * showBox to the current DialogBackend. With none installed that is a Qt backend, which shows real
 * dialogs; a DialogScript puts itself in that place for its lifetime and answers from a queue in
 * the order the answers were added. The installed backend and the application title are
 * process-wide state behind function-local statics. Answers travel back as a modal result plus
 * text, which the public functions reduce to a code, an optional path or a changed string.
 */
#include "runtime/ui/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <stdexcept>

namespace rt::ui {

namespace {

// The size is passed along because a string_view need not end in a null byte.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string u(const QString& s) { return s.toUtf8().toStdString(); }

std::string& titleStore() {
  static std::string title;
  return title;
}

// The modal widget is asked first so that a box opened from a modal dialog gets that dialog as its
// parent. The result is null when the application has no active window, and the box then has no
// parent.
QWidget* activeParent() {
  QWidget* w = QApplication::activeModalWidget();
  if (!w) w = QApplication::activeWindow();
  return w;
}

// A box shown while a window that stays on top (the progress window, the
// splash) is up must stay on top too, or that window would hide it.
void keepAboveStayOnTopWindows(QWidget& box) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != &box && w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint)) {
      // Has to happen before the box is shown, since Qt hides a visible widget when its window
      // flags change.
      box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
      return;
    }
}

// The answer of Esc: Cancel, else No, else the only button (OK).
int escapeOf(const std::vector<int>& buttons) {
  for (int r : {int(mrCancel), int(mrNo)})
    if (std::find(buttons.begin(), buttons.end(), r) != buttons.end()) return r;
  if (buttons.size() == 1) return buttons.front();
  // Several buttons with neither Cancel nor No, such as Abort with Retry, have no Esc answer.
  // QtBackend::message and DialogScript::run turn this mrNone into mrCancel when they need a
  // fallback result.
  return mrNone;
}

class QtBackend final : public DialogBackend {
 public:
  BoxAnswer run(const BoxRequest& box) override {
    switch (box.kind) {
      case BoxKind::Message: return message(box);
      case BoxKind::OpenFile:
      case BoxKind::SaveFile: return file(box);
      case BoxKind::Folder: {
        // A non-empty fileName wins over initialDir as the starting folder. Qt returns an empty
        // string on cancel.
        QString dir = QFileDialog::getExistingDirectory(activeParent(), q(box.title), q(box.fileName.empty() ? box.initialDir : box.fileName));
        if (dir.isEmpty()) return {mrCancel, {}};
        return {mrOk, u(QDir::cleanPath(dir))};
      }
      case BoxKind::Input: {
        bool ok = false;
        QString text = QInputDialog::getText(activeParent(), q(box.title), q(box.text), QLineEdit::Normal, q(box.fileName), &ok);
        // For an input box fileName carries the initial text, so a cancelled box hands that text
        // back unchanged.
        if (!ok) return {mrCancel, box.fileName};
        return {mrOk, u(text)};
      }
      case BoxKind::ModalForm: break;
    }
    return {};
  }
  bool runModal(QWidget&, int&) override { return false; }

 private:
  static BoxAnswer message(const BoxRequest& box) {
    QMessageBox mb(activeParent());
    mb.setWindowTitle(q(box.title));
    mb.setText(q(box.text));
    // Qt's default guesses the format and would render text that looks like HTML; plain text shows
    // its markup characters as they are.
    mb.setTextFormat(Qt::PlainText);
    keepAboveStayOnTopWindows(mb);
    switch (box.icon) {
      case BoxIcon::None: mb.setIcon(QMessageBox::NoIcon); break;
      case BoxIcon::Error: mb.setIcon(QMessageBox::Critical); break;
      case BoxIcon::Warning: mb.setIcon(QMessageBox::Warning); break;
      case BoxIcon::Question: mb.setIcon(QMessageBox::Question); break;
      case BoxIcon::Information: mb.setIcon(QMessageBox::Information); break;
    }
    std::vector<std::pair<QPushButton*, int>> made;
    for (int r : box.buttons) {
      // All buttons share ActionRole, so Qt reads no accept or reject meaning into them. The pairs
      // in made lead from the clicked button back to its modal result.
      QPushButton* b = mb.addButton(q(buttonCaption(r)), QMessageBox::ActionRole);
      made.emplace_back(b, r);
      if (r == box.defaultButton) mb.setDefaultButton(b);
      if (r == box.escapeButton) mb.setEscapeButton(b);
    }
    mb.exec();
    // For custom buttons the value returned by exec() is opaque, so the answer is found by
    // comparing clickedButton().
    for (auto& [b, r] : made)
      if (mb.clickedButton() == b) return {r, {}};
    return {box.escapeButton == mrNone ? int(mrCancel) : box.escapeButton, {}};
  }

  static BoxAnswer file(const BoxRequest& box) {
    QFileDialog dlg(activeParent(), q(box.title), q(box.initialDir), QString::fromStdString(qtFilter(box.filter)));
    dlg.setAcceptMode(box.kind == BoxKind::SaveFile ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    keepAboveStayOnTopWindows(dlg);
    // AnyFile lets the user name a file that does not exist yet; ExistingFile refuses one.
    dlg.setFileMode(box.kind == BoxKind::SaveFile ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!box.defaultExt.empty()) dlg.setDefaultSuffix(q(box.defaultExt));
    QStringList filters = dlg.nameFilters();
    // filterIndex counts from 1: with three filters, 2 selects filters[1]. Zero or a number past
    // the end leaves Qt's own choice.
    if (box.filterIndex >= 1 && box.filterIndex <= filters.size()) dlg.selectNameFilter(filters[box.filterIndex - 1]);
    if (!box.fileName.empty()) dlg.selectFile(q(box.fileName));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {mrCancel, {}};
    return {mrOk, u(dlg.selectedFiles().front())};
  }
};

QtBackend& qtBackend() {
  static QtBackend backend;
  return backend;
}

// Null means that no backend is installed and dialogBackend() falls back to QtBackend. Returning a
// reference to the pointer lets setDialogBackend assign through it.
DialogBackend*& currentBackend() {
  static DialogBackend* backend = nullptr;
  return backend;
}

BoxRequest messageRequest(std::string_view text, std::string_view title, BoxIcon icon, std::vector<int> buttons, int def) {
  BoxRequest box;
  box.kind = BoxKind::Message;
  box.title = std::string(title);
  box.text = std::string(text);
  box.icon = icon;
  box.buttons = std::move(buttons);
  box.defaultButton = def;
  // Reads box.buttons, not the parameter, which was moved from above.
  box.escapeButton = escapeOf(box.buttons);
  return box;
}

const char* kindName(BoxKind kind) {
  switch (kind) {
    case BoxKind::Message: return "message box";
    case BoxKind::OpenFile: return "file-open box";
    case BoxKind::SaveFile: return "file-save box";
    case BoxKind::Folder: return "folder box";
    case BoxKind::Input: return "input box";
    case BoxKind::ModalForm: return "modal form";
  }
  return "box";
}

}  // namespace

std::string_view buttonCaption(int modalResult) {
  switch (modalResult) {
    case mrOk: return "OK";
    case mrCancel: return "Скасувати";
    case mrAbort: return "Перервати";
    case mrRetry: return "Повторити";
    case mrIgnore: return "Пропустити";
    case mrYes: return "Так";
    case mrNo: return "Ні";
    case mrAll: return "Усі";
    case mrNoToAll: return "Ні для всіх";
    case mrYesToAll: return "Так для всіх";
    default: return "?";
  }
}

void setApplicationTitle(std::string title) { titleStore() = std::move(title); }
const std::string& applicationTitle() { return titleStore(); }

DialogBackend& dialogBackend() {
  DialogBackend* b = currentBackend();
  return b ? *b : qtBackend();
}

// Returns the raw stored pointer, null included, so passing it back later restores the earlier
// state exactly. Ownership stays with the caller.
DialogBackend* setDialogBackend(DialogBackend* backend) {
  DialogBackend* previous = currentBackend();
  currentBackend() = backend;
  return previous;
}

BoxAnswer showBox(const BoxRequest& box) { return dialogBackend().run(box); }

// Unpacks flags by nibble: the lowest picks the buttons, the next the icon, the third the index of
// the default button. The ID values go into a list that buttonCaption and escapeOf read as mr
// values, so both sets must agree number for number.
int MessageBox(std::string_view text, std::string_view caption, unsigned flags) {
  std::vector<int> buttons;
  switch (flags & 0xF) {
    case MB_OKCANCEL: buttons = {IDOK, IDCANCEL}; break;
    case MB_ABORTRETRYIGNORE: buttons = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: buttons = {IDYES, IDNO, IDCANCEL}; break;
    case MB_YESNO: buttons = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: buttons = {IDRETRY, IDCANCEL}; break;
    default: buttons = {IDOK}; break;
  }
  BoxIcon icon = BoxIcon::None;
  switch (flags & 0xF0) {
    case MB_ICONERROR: icon = BoxIcon::Error; break;
    case MB_ICONQUESTION: icon = BoxIcon::Question; break;
    case MB_ICONWARNING: icon = BoxIcon::Warning; break;
    case MB_ICONINFORMATION: icon = BoxIcon::Information; break;
    default: break;
  }
  std::size_t def = (flags & 0xF00) >> 8;
  // With Yes and No, a third nibble of 1 makes No the default; 2 lies past the end and falls back
  // to Yes.
  if (def >= buttons.size()) def = 0;
  return showBox(messageRequest(text, caption, icon, buttons, buttons[def])).result;
}

int MessageDlg(std::string_view text, MsgDlgType type, MsgDlgButtons buttonSet, int /*helpContext*/) {
  // The table fixes the order of the buttons, whatever the bit values in the set are.
  static constexpr std::pair<MsgDlgButtons, int> order[] = {
      {mbYes, mrYes},     {mbNo, mrNo},         {mbOK, mrOk},          {mbCancel, mrCancel}, {mbAbort, mrAbort},
      {mbRetry, mrRetry}, {mbIgnore, mrIgnore}, {mbAll, mrAll},        {mbNoToAll, mrNoToAll},
      {mbYesToAll, mrYesToAll}};
  std::vector<int> buttons;
  for (auto [bit, result] : order)
    if (buttonSet & bit) buttons.push_back(result);
  // An empty set still gets an OK button, which also keeps buttons.front() below valid.
  if (buttons.empty()) buttons.push_back(mrOk);
  int def = buttons.front();
  // The first Yes or OK becomes the default, and Yes wins when both are present because the table
  // lists it earlier. Abort with Retry has neither, so Abort stays.
  for (int r : buttons)
    if (r == mrOk || r == mrYes) {
      def = r;
      break;
    }
  std::string_view title;
  BoxIcon icon = BoxIcon::None;
  switch (type) {
    case MsgDlgType::mtWarning: title = "Попередження"; icon = BoxIcon::Warning; break;
    case MsgDlgType::mtError: title = "Помилка"; icon = BoxIcon::Error; break;
    case MsgDlgType::mtInformation: title = "Інформація"; icon = BoxIcon::Information; break;
    case MsgDlgType::mtConfirmation: title = "Підтвердження"; icon = BoxIcon::Question; break;
    case MsgDlgType::mtCustom: title = applicationTitle(); break;
  }
  return showBox(messageRequest(text, title, icon, buttons, def)).result;
}

void ShowMessage(std::string_view text) { showBox(messageRequest(text, applicationTitle(), BoxIcon::None, {mrOk}, mrOk)); }

namespace {
// Any result other than mrOk becomes nullopt, so callers can tell a cancelled box from an answer.
std::optional<std::string> fileBox(BoxKind kind, const FileDialogOptions& o) {
  BoxRequest box;
  box.kind = kind;
  box.title = o.title;
  box.filter = o.filter;
  box.filterIndex = o.filterIndex;
  box.initialDir = o.initialDir;
  box.fileName = o.fileName;
  box.defaultExt = o.defaultExt;
  box.buttons = {mrOk, mrCancel};
  box.defaultButton = mrOk;
  box.escapeButton = mrCancel;
  BoxAnswer a = showBox(box);
  if (a.result != mrOk) return std::nullopt;
  return a.text;
}
}  // namespace

std::optional<std::string> OpenFileDialog(const FileDialogOptions& options) { return fileBox(BoxKind::OpenFile, options); }
std::optional<std::string> SaveFileDialog(const FileDialogOptions& options) { return fileBox(BoxKind::SaveFile, options); }

std::optional<std::string> SelectDirectory(std::string_view caption, std::string_view initialDir) {
  FileDialogOptions o;
  o.title = std::string(caption);
  o.fileName = std::string(initialDir);
  o.initialDir = std::string(initialDir);
  auto r = fileBox(BoxKind::Folder, o);
  // Strips trailing slashes but keeps the root: "/data//" becomes "/data", while "/" stays.
  if (r) {
    while (r->size() > 1 && r->back() == '/') r->pop_back();
  }
  return r;
}

// value is both the initial text and the output; it is overwritten only on OK, and an accepted
// empty text counts as an answer.
bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value) {
  BoxRequest box;
  box.kind = BoxKind::Input;
  box.title = std::string(caption);
  box.text = std::string(prompt);
  box.fileName = value;
  box.buttons = {mrOk, mrCancel};
  box.defaultButton = mrOk;
  box.escapeButton = mrCancel;
  BoxAnswer a = showBox(box);
  if (a.result != mrOk) return false;
  value = a.text;
  return true;
}

std::string InputBox(std::string_view caption, std::string_view prompt, std::string_view defaultValue) {
  std::string value(defaultValue);
  if (!InputQuery(caption, prompt, value)) return std::string(defaultValue);
  return value;
}

std::string qtFilter(std::string_view filter) {
  // "Description|pattern|Description|pattern" -> "Description (pattern);;..."
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The <= keeps an empty last part: "A|" gives "A" and "", and an empty filter gives one empty
  // part.
  while (start <= filter.size()) {
    std::size_t bar = filter.find('|', start);
    if (bar == std::string_view::npos) bar = filter.size();
    parts.emplace_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::string out;
  // Takes the parts in pairs, so "Text|*.txt;*.csv|All|*.*" becomes "Text (*.txt *.csv);;All (*)".
  // A last part without a partner is dropped.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (!out.empty()) out += ";;";
    std::string patterns = parts[i + 1];
    std::replace(patterns.begin(), patterns.end(), ';', ' ');
    // As a wildcard "*.*" needs a dot in the name, while "*" also matches names without an
    // extension.
    if (patterns == "*.*") patterns = "*";
    out += parts[i] + " (" + patterns + ")";
  }
  // Text without any bar is passed on unchanged, which lets a filter already in Qt's form through.
  if (parts.size() == 1 && !parts[0].empty()) out = parts[0];
  return out;
}

std::string describeBox(const BoxRequest& box) {
  std::string s = kindName(box.kind);
  s += " \"" + box.title + "\": \"" + box.text + "\"";
  if (box.kind == BoxKind::Message && !box.buttons.empty()) {
    s += " [";
    for (std::size_t i = 0; i < box.buttons.size(); ++i) {
      if (i) s += "/";
      s += buttonCaption(box.buttons[i]);
    }
    s += "]";
  }
  return s;
}

// --- DialogScript ----------------------------------------------------------

DialogScript::DialogScript(FailureHandler onFailure) : onFailure_(std::move(onFailure)) {
  // Nested scripts must be destroyed in reverse order, since each destructor puts back the backend
  // its constructor found.
  previous_ = setDialogBackend(this);
}

DialogScript::~DialogScript() { setDialogBackend(previous_); }

DialogScript& DialogScript::answer(int modalResult) {
  queue_.push_back(Entry{false, false, modalResult, {}, {}});
  return *this;
}

// Needed for every box run() handles except a message box, cancelling included: a cancelled file
// box is queued with mrCancel here, not through answer().
DialogScript& DialogScript::answerText(std::string text, int modalResult) {
  queue_.push_back(Entry{false, true, modalResult, std::move(text), {}});
  return *this;
}

// The result stays mrNone because runModal does not read it when there is a handler.
DialogScript& DialogScript::answerModal(std::string formName, ModalHandler handler) {
  queue_.push_back(Entry{true, false, mrNone, std::move(formName), std::move(handler)});
  return *this;
}

DialogScript& DialogScript::answerModal(std::string formName, int modalResult) {
  queue_.push_back(Entry{true, false, modalResult, std::move(formName), {}});
  return *this;
}

void DialogScript::clear() {
  queue_.clear();
  boxes_.clear();
}

// Returns only when a failure handler is set; callers must then still produce a usable answer,
// which is why each call is followed by a return.
void DialogScript::fail(const std::string& message) {
  if (onFailure_) {
    onFailure_(message);
    return;
  }
  throw std::logic_error(message);
}

BoxAnswer DialogScript::run(const BoxRequest& box) {
  // Recorded before any check, so boxes that fail are listed too.
  boxes_.push_back(box);
  BoxAnswer fallback{box.escapeButton == mrNone ? int(mrCancel) : box.escapeButton, box.kind == BoxKind::Input ? box.fileName : std::string()};
  if (queue_.empty()) {
    fail("unexpected " + describeBox(box) + " (no answer queued)");
    return fallback;
  }
  // The entry leaves the queue before it is checked, so a mismatch uses it up and the next box
  // meets the next answer.
  Entry e = std::move(queue_.front());
  queue_.erase(queue_.begin());
  bool wantsText = box.kind != BoxKind::Message;
  if (e.modal || e.text != wantsText) {
    fail("the " + describeBox(box) + " met a queued answer of another kind");
    return fallback;
  }
  // Only message boxes are checked against their buttons: a queued mrYes fails on a box that has
  // just OK.
  if (!wantsText && std::find(box.buttons.begin(), box.buttons.end(), e.result) == box.buttons.end()) {
    fail("the " + describeBox(box) + " has no button for the queued answer " + std::to_string(e.result));
    return fallback;
  }
  return {e.result, e.value};
}

bool DialogScript::runModal(QWidget& form, int& modalResult) {
  BoxRequest box;
  box.kind = BoxKind::ModalForm;
  box.title = u(form.windowTitle());
  box.text = u(form.objectName());
  boxes_.push_back(box);
  modalResult = mrCancel;
  // The front entry must be a modal one whose name equals the form's objectName; the window title
  // is only recorded.
  if (queue_.empty() || !queue_.front().modal || queue_.front().value != box.text) {
    std::string why = queue_.empty() ? "no answer queued" : queue_.front().modal ? "another form queued: " + queue_.front().value : "a box answer queued";
    if (!queue_.empty()) queue_.erase(queue_.begin());
    fail("unexpected " + describeBox(box) + " (" + why + ")");
    return true;
  }
  Entry e = std::move(queue_.front());
  queue_.erase(queue_.begin());
  if (!e.handler) {
    modalResult = e.result;
    return true;
  }
  QWidget* target = &form;
  // The zero timer fires once an event loop runs, which is after this method has returned and the
  // form is being shown. With the form as context, the call is dropped if the form is destroyed
  // first; the script itself must still exist when it fires.
  QTimer::singleShot(0, target, [this, target, handler = std::move(e.handler)]() {
    handler(*target);
    if (target->isVisible()) {
      fail("the modal form \"" + u(target->objectName()) + "\" was left open by its scripted handler");
      target->close();
    }
  });
  // False tells the caller that the result is not settled and the form has to run, unlike the true
  // returned above.
  return false;
}

}  // namespace rt::ui
