// Forms: the base class of every form of the programs (main windows, page
// forms docked into a panel of another form, modal dialogs, non-modal
// windows, splash windows), the align layout their children are placed by,
// and the panel control that docked pages live in.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QLayout>
#include <QPointer>
#include <QWidget>
#include <string>
#include <string_view>
#include <vector>


class QEventLoop;
class QMenuBar;

namespace rt::ui {

QString qs(std::string_view utf8);
std::string us(const QString& s);

// --- Align layout ------------------------------------------------------------

// Where a child sits in its parent: all Top children stacked from the top
// (in the order added), then Bottom ones from the bottom, Left, Right, and
// Client children fill what is left. None leaves the child where it is.
enum class Align { None, Top, Bottom, Left, Right, Client };

class AlignLayout final : public QLayout {
 public:
  explicit AlignLayout(QWidget* parent = nullptr);
  ~AlignLayout() override;

  // extent: the height of a Top/Bottom child or the width of a Left/Right
  // one; 0 takes the child's size hint.
  void add(QWidget* w, Align align, int extent = 0);
  void SetAlign(QWidget* w, Align align, int extent = 0);

  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  struct Entry {
    QLayoutItem* item;
    Align align;
    int extent;
  };
  int extentOf(const Entry& e, bool vertical) const;
  std::vector<Entry> items_;
};

// The align layout of a widget, created on first use.
AlignLayout* alignLayout(QWidget* parent);
// Puts w into its parent's align layout.
void SetAlign(QWidget* w, Align align, int extent = 0);

// --- Panel -------------------------------------------------------------------

enum class Bevel { None, Raised, Lowered };

// A panel with a bevel and a caption drawn in its middle (seen where no
// child covers it); children are placed by its align layout.
class Panel : public QFrame {
  Q_OBJECT
  Q_PROPERTY(QString shownText READ caption)

 public:
  explicit Panel(QWidget* parent, const char* name, std::string_view caption = {});
  void SetCaption(std::string_view caption);
  QString caption() const { return caption_; }
  void SetBevel(Bevel outer);
  void SetColor(const QColor& background);
  void SetFontColor(const QColor& color);
  AlignLayout* layoutAlign() { return alignLayout(this); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
};

// --- Forms -------------------------------------------------------------------

enum class BorderStyle { Sizeable, Dialog, Single, ToolWindow, None };
enum class FormPosition { Designed, ScreenCenter, MainFormCenter };

class Form : public QWidget {
  Q_OBJECT

 public:
  // name: the form's class name without the leading T ("FormVibr"), used
  // as objectName.
  explicit Form(const char* name, QWidget* parent = nullptr);
  ~Form() override;

  void SetCaption(std::string_view caption);
  std::string Caption() const;

  void SetBorderStyle(BorderStyle style);
  // Without border icons the frame has no system menu and no buttons of
  // its own (no close box): the form closes through its own buttons.
  void SetBorderIcons(bool shown);
  void SetStayOnTop(bool onTop);
  void SetPosition(FormPosition position) { position_ = position; }
  void SetClientSize(int width, int height);

  // Shows the form as a window (not modal) and brings it to the front.
  void Show();
  void Hide();
  // Asks the form to close (FormCloseQuery, then FormClose); a modal form
  // closed this way answers mrCancel.
  void Close();
  bool Visible() const { return isVisible(); }

  // Runs the form modally: returns when ModalResult is set (or the form is
  // closed: mrCancel). Under a DialogScript the script answers it.
  int ShowModal();
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result);
  bool inModalLoop() const { return loop_ != nullptr; }
  // A button that sets the form's modal result when clicked (after its own
  // handlers ran).
  void SetButtonModalResult(QAbstractButton* button, int result);
  // Enter presses the default button, Esc the cancel button.
  void SetDefaultButton(QAbstractButton* button) { default_ = button; }
  void SetCancelButton(QAbstractButton* button) { cancel_ = button; }
  // Esc closes a form without a cancel button (a window of its own with no
  // close button of its own), when nothing inside it took the key.
  void SetCloseOnEscape(bool on) { closeOnEscape_ = on; }

  // Docks the form, borderless, into the panel's client area and shows it;
  // undock takes it out again (hidden, no parent).
  void dockInto(QWidget* panel);
  void undock();
  bool docked() const { return dockedIn_ != nullptr; }
  // The form docked in the panel, if any.
  static Form* dockedForm(QWidget* panel);

  // The align layout of the form's client area.
  AlignLayout* client() { return alignLayout(this); }

 protected:
  // Events of the form, for the forms of the programs to override.
  virtual void FormShow() {}
  virtual void FormActivate() {}
  virtual bool FormCloseQuery() { return true; }
  virtual void FormClose() {}

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void applyFlags();
  void placeOnScreen();

  int modalResult_ = 0;
  QEventLoop* loop_ = nullptr;
  BorderStyle border_ = BorderStyle::Sizeable;
  bool borderIcons_ = true;
  bool onTop_ = false;
  bool placed_ = false;
  FormPosition position_ = FormPosition::Designed;
  QPointer<QWidget> dockedIn_;
  QPointer<QAbstractButton> default_;
  QPointer<QAbstractButton> cancel_;
  bool closeOnEscape_ = false;
};

// The program's main window: a menu bar above the client area; closing it
// ends the program's message loop.
class MainWindowForm : public Form {
  Q_OBJECT

 public:
  explicit MainWindowForm(const char* name, QWidget* parent = nullptr);
  QMenuBar* menuBar() { return menuBar_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QMenuBar* menuBar_;
};

// A splash window: no frame, centred on the screen, above other windows.
class SplashForm : public Form {
  Q_OBJECT

 public:
  explicit SplashForm(const char* name, QWidget* parent = nullptr);
};

// Lets pending window messages through (repaints, input, timers).
void ProcessMessages();

}  // namespace rt::ui
