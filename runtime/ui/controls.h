// Controls that are not bound to data: most are Qt widgets made with the
// component's name as objectName; the few the form library has and Qt has
// not (rich log, radio group, report list view, image view, speed-button
// groups) are small classes here. Also the screen cursor, key bindings and
// the clipboard.
#pragma once

#include <QActionGroup>
#include <QButtonGroup>
#include <QColor>
#include <QGroupBox>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/forms.h"

class QLabel;

namespace rt::ui {

// A widget of type W named as the component.
template <class W, class... Args>
W* make(QWidget* parent, const char* name, Args&&... args) {
  W* w = new W(std::forward<Args>(args)..., parent);
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// --- Tool bars and menus -----------------------------------------------------

// A flat tool bar with images, no moving or floating.
QToolBar* makeToolBar(QWidget* parent, const char* name);
// A tool button with its hint (tool tip) and image; returns its action too
// through the button's defaultAction().
QToolButton* addToolButton(QToolBar* bar, const char* name, std::string_view hint, const QIcon& icon = {});
QAction* addToolSeparator(QToolBar* bar);

QMenu* addMenu(QMenuBar* bar, const char* name, std::string_view caption);
QMenu* addSubMenu(QMenu* menu, const char* name, std::string_view caption);
QAction* addMenuItem(QMenu* menu, const char* name, std::string_view caption, const QKeySequence& shortcut = {});
QAction* addMenuItem(QMenuBar* bar, const char* name, std::string_view caption);
QAction* addMenuSeparator(QMenu* menu);
QAction* addCheckItem(QMenu* menu, const char* name, std::string_view caption, bool checked = false);
// Radio items of one group: checking one unchecks the others.
QAction* addRadioItem(QMenu* menu, QActionGroup* group, const char* name, std::string_view caption, bool checked = false);

// The popup menu of a control: shown at the mouse on a right click (or the
// menu key); the menu's aboutToShow is its OnPopup.
void setPopupMenu(QWidget* control, QMenu* menu);

// A status bar with one simple panel.
QStatusBar* makeStatusBar(QWidget* parent, const char* name);
void setSimpleText(QStatusBar* bar, std::string_view text);

// --- Labels, colours and fonts -----------------------------------------------

QLabel* makeLabel(QWidget* parent, const char* name, std::string_view caption);
void setBackground(QWidget* w, const QColor& color);  // a cream edit: QColor(255, 251, 240)
void SetFontColor(QWidget* w, const QColor& color);
void setFontStyle(QWidget* w, bool bold, bool italic = false, int pointSize = 0);

// --- Rich-text log with coloured lines ----------------------------------------

// Read-only unless set otherwise. Lines are added either whole with their
// colour (addLine) or as a rich edit adds them at its caret (appendLine),
// coloured afterwards by character range; a log keeps to one of the two.
class RichLog : public QTextEdit {
  Q_OBJECT
  Q_PROPERTY(QString shownText READ shownText)

 public:
  RichLog(QWidget* parent, const char* name);
  // Appends one line in the colour given (black by default).
  void addLine(std::string_view text, const QColor& color = Qt::black, bool bold = false);
  // The lines shown; after appendLine the last one is the empty line that
  // the caret stands in.
  std::vector<std::string> lines() const;
  QColor lineColor(int line) const;
  QString shownText() const { return toPlainText(); }

  // --- the caret-based log
  // Adds the text and its line break at the end, in the colour of new text,
  // and puts the caret after it; a line feed in the text breaks it there.
  void appendLine(std::string_view text);
  // The caret position in characters from the start of the log, each line
  // break counting one.
  int caretPosition() const;
  // Colours the characters from start up to end (positions past the end of
  // the log stop there), then puts the caret at end and gives new text the
  // window-text colour again.
  void colorRange(int start, int end, const QColor& color);
  // The system window-text colour, in which text is added until a range is
  // coloured otherwise.
  QColor windowTextColor() const;
  // The whole text, each line break written as `lineBreak`.
  std::string text(std::string_view lineBreak) const;

 private:
  QColor newTextColor_;  // invalid: the window-text colour
};

// --- Radio group ---------------------------------------------------------------

// A framed group of radio buttons with a caption; ItemIndex is -1 when none
// is checked. itemClicked reports a click by the user (or the harness).
class RadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  RadioGroup(QWidget* parent, const char* name, std::string_view caption = {});
  void SetItems(const std::vector<std::string>& items, int columns = 1);
  int count() const { return static_cast<int>(buttons_.size()); }
  int ItemIndex() const;
  void SetItemIndex(int index);
  QRadioButton* button(int index) const;

 signals:
  void itemClicked(int index);

 private:
  QButtonGroup* group_;
  std::vector<QRadioButton*> buttons_;
};

// --- Speed buttons ---------------------------------------------------------------

// A flat tool button; in a group (GroupIndex > 0 in the form library) exactly
// one stays down; with allowAllUp the down one can be raised again.
QToolButton* makeSpeedButton(QWidget* parent, const char* name, std::string_view caption, const QIcon& icon = {});
class SpeedButtonGroup : public QObject {
  Q_OBJECT

 public:
  explicit SpeedButtonGroup(QObject* parent, bool allowAllUp = false);
  void add(QToolButton* button);
  QToolButton* down() const;

 private:
  bool allowAllUp_;
  std::vector<QToolButton*> buttons_;
};

// --- List view in report mode ----------------------------------------------------

// One auto-sized column without header, grid lines, read-only, an icon per
// item. selectItem reports first the item losing the selection (selected
// false), then the one gaining it (true); picking the selected item again
// reports nothing.
class ReportListView : public QTreeWidget {
  Q_OBJECT

 public:
  ReportListView(QWidget* parent, const char* name);
  void addItem(std::string_view caption, const QIcon& icon = {});
  int ItemIndex() const;
  void SetItemIndex(int index);  // -1 clears the selection
  QString itemText(int index) const;

 signals:
  void selectItem(int index, bool selected);

 private:
  int selected_ = -1;
};

// --- Image view --------------------------------------------------------------------

// Shows a picture scaled to its box keeping its proportions (centred), and
// text drawn over it at a point of the box.
class ImageView : public QWidget {
  Q_OBJECT

 public:
  ImageView(QWidget* parent, const char* name);
  void SetPicture(const QImage& image);
  // Loads a BMP or JPEG (JPEG through libjpeg) by the file's extension;
  // false (and the picture cleared) when it cannot be read.
  bool loadPicture(const std::string& path);
  void clear();
  void drawText(int x, int y, std::string_view text);
  const QImage& picture() const { return image_; }
  bool empty() const { return image_.isNull() && texts_.empty(); }
  // The rectangle the picture is drawn into.
  QRect pictureRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  std::vector<std::pair<QPoint, QString>> texts_;
};

// Decodes a JPEG file with libjpeg; a null image when it cannot be read.
QImage loadJpeg(const std::string& path);

// --- Screen cursor, key bindings, clipboard --------------------------------------

enum class Cursor { Default, HourGlass };
// The screen cursor as the programs set it: hourglass until set back to
// the default (setting it twice needs one reset).
void setScreenCursor(Cursor cursor);
Cursor screenCursor();
// The hourglass for the life of the object.
class HourGlass {
 public:
  HourGlass();
  ~HourGlass();
  HourGlass(const HourGlass&) = delete;
  HourGlass& operator=(const HourGlass&) = delete;

 private:
  Cursor previous_;
};

// Runs action when the key is pressed anywhere inside widget (its grids and
// edits having the focus); with wholeWindow, anywhere in the window that
// shows it while it is shown, wherever the focus is (a page docked in the
// main window: Ctrl+S presses the page's save button).
void bindKey(QWidget* widget, const QKeySequence& key, std::function<void()> action, bool wholeWindow = false);

std::string clipboardText();
void setClipboardText(std::string_view text);
// Whether the clipboard holds text (an empty text too).
bool clipboardHasText();

}  // namespace rt::ui
