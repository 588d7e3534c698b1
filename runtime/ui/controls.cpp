/*
 * Builds the program's widgets on top of Qt and gives them object names: tool bars, menus, a
 * coloured log, button groups, a one-column list and a picture view. The factory functions leave
 * ownership to Qt parents, while the classes keep some state of their own beside Qt's, such as the
 * selected row or the list of buttons. That state stays in step only when changes go through their
 * methods. JPEG files are decoded with libjpeg, whose errors come back by a long jump. The screen
 * cursor is one shared state that HourGlass sets and later restores.
 */
#include "runtime/ui/controls.h"

#include <jpeglib.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>

namespace rt::ui {

// --- Tool bars and menus -----------------------------------------------------

QToolBar* makeToolBar(QWidget* parent, const char* name) {
  auto* bar = make<QToolBar>(parent, name);
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  bar->setIconSize(QSize(20, 20));
  return bar;
}

QToolButton* addToolButton(QToolBar* bar, const char* name, std::string_view hint, const QIcon& icon) {
  auto* action = new QAction(icon, qs(hint), bar);
  // Button and action need different names for a lookup to tell them apart: "Save" names the
  // button and "SaveAction" the action.
  action->setObjectName(QString::fromLatin1(name) + QStringLiteral("Action"));
  action->setToolTip(qs(hint));
  auto* button = new QToolButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setDefaultAction(action);
  button->setAutoRaise(true);
  // With no icon the button shows the text of its action, which is the hint.
  if (icon.isNull()) button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->addWidget(button);
  return button;
}

QAction* addToolSeparator(QToolBar* bar) { return bar->addSeparator(); }

QMenu* addMenu(QMenuBar* bar, const char* name, std::string_view caption) {
  QMenu* m = bar->addMenu(qs(caption));
  m->setObjectName(QString::fromLatin1(name));
  // The menu takes the plain name and the entry that opens it gets "Item" added, so "File" and
  // "FileItem" can both be found.
  m->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
  return m;
}

QMenu* addSubMenu(QMenu* menu, const char* name, std::string_view caption) {
  QMenu* m = menu->addMenu(qs(caption));
  m->setObjectName(QString::fromLatin1(name));
  m->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
  return m;
}

QAction* addMenuItem(QMenu* menu, const char* name, std::string_view caption, const QKeySequence& shortcut) {
  QAction* a = menu->addAction(qs(caption));
  a->setObjectName(QString::fromLatin1(name));
  if (!shortcut.isEmpty()) {
    a->setShortcut(shortcut);
    // The shortcut works while the menu's window is active, menu closed.
    if (QWidget* top = menu->parentWidget() ? menu->parentWidget()->window() : nullptr) top->addAction(a);
  }
  return a;
}

QAction* addMenuItem(QMenuBar* bar, const char* name, std::string_view caption) {
  QAction* a = bar->addAction(qs(caption));
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

QAction* addMenuSeparator(QMenu* menu) { return menu->addSeparator(); }

QAction* addCheckItem(QMenu* menu, const char* name, std::string_view caption, bool checked) {
  QAction* a = addMenuItem(menu, name, caption);
  a->setCheckable(true);
  a->setChecked(checked);
  return a;
}

QAction* addRadioItem(QMenu* menu, QActionGroup* group, const char* name, std::string_view caption, bool checked) {
  QAction* a = addCheckItem(menu, name, caption, checked);
  group->setExclusive(true);
  // The menu still owns the action; the group only makes the check marks exclude each other.
  group->addAction(a);
  return a;
}

void setPopupMenu(QWidget* control, QMenu* menu) {
  control->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu is the context object of the connection, so the handler goes away when the menu is
  // destroyed.
  QObject::connect(control, &QWidget::customContextMenuRequested, menu, [control, menu](const QPoint& at) {
    QWidget* w = control;
    // A scroll area reports the point relative to its viewport. Mapping it from the outer widget
    // would shift the menu by the frame and any headers.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) w = area->viewport();
    menu->popup(w->mapToGlobal(at));
  });
}

QStatusBar* makeStatusBar(QWidget* parent, const char* name) {
  auto* bar = make<QStatusBar>(parent, name);
  bar->setSizeGripEnabled(false);
  return bar;
}

// No timeout is given, so the text stays until another message replaces it or it is cleared.
void setSimpleText(QStatusBar* bar, std::string_view text) { bar->showMessage(qs(text)); }

// --- Labels, colours and fonts -----------------------------------------------

QLabel* makeLabel(QWidget* parent, const char* name, std::string_view caption) {
  auto* l = make<QLabel>(parent, name, qs(caption));
  return l;
}

// Entry fields and lists paint with Base and plain widgets with Window, so both are set. A plain
// widget such as a label paints its background only with auto-fill on.
void setBackground(QWidget* w, const QColor& color) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, color);
  p.setColor(QPalette::Window, color);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

// Labels, entry fields and buttons each read a different role for their text, so all three are
// set.
void SetFontColor(QWidget* w, const QColor& color) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::Text, color);
  p.setColor(QPalette::ButtonText, color);
  w->setPalette(p);
}

void setFontStyle(QWidget* w, bool bold, bool italic, int pointSize) {
  QFont f = w->font();
  f.setBold(bold);
  f.setItalic(italic);
  // A size of 0 or less keeps the present one.
  if (pointSize > 0) f.setPointSize(pointSize);
  w->setFont(f);
}

// --- RichLog -----------------------------------------------------------------

RichLog::RichLog(QWidget* parent, const char* name) : QTextEdit(parent) {
  setObjectName(QString::fromLatin1(name));
  setReadOnly(true);
  setLineWrapMode(QTextEdit::WidgetWidth);
}

void RichLog::addLine(std::string_view text, const QColor& color, bool bold) {
  QTextCursor c(document());
  c.movePosition(QTextCursor::End);
  QTextCharFormat f;
  f.setForeground(color);
  f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
  // The break goes before the new line, not after it, so the log has no empty line at its end.
  // appendLine does the opposite, so mixing the two changes where the lines fall.
  if (!document()->isEmpty()) c.insertBlock();
  c.insertText(qs(text), f);
}

std::vector<std::string> RichLog::lines() const {
  std::vector<std::string> out;
  // Even an empty document holds one block, which would otherwise be returned as an empty line.
  if (document()->isEmpty()) return out;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) out.push_back(us(b.text()));
  return out;
}

QColor RichLog::lineColor(int line) const {
  QTextBlock b = document()->findBlockByNumber(line);
  if (!b.isValid()) return {};
  // The first piece of text decides the colour of the whole line. A line without text, or a number
  // outside the document, gives an invalid colour.
  for (auto it = b.begin(); !it.atEnd(); ++it) return it.fragment().charFormat().foreground().color();
  return {};
}

// Adds the text and then a break, so the next call starts on a fresh line. The caret is moved to
// the end, where caretPosition can read it as the start of a later colorRange: "abc" in an empty
// log leaves it at 4, three characters and the break.
void RichLog::appendLine(std::string_view line) {
  QTextCursor c(document());
  c.movePosition(QTextCursor::End);
  QTextCharFormat f;
  f.setForeground(newTextColor_.isValid() ? newTextColor_ : windowTextColor());
  c.insertText(qs(line), f);  // a line feed becomes a line break
  c.insertBlock(QTextBlockFormat(), f);
  setTextCursor(c);
}

int RichLog::caretPosition() const { return textCursor().position(); }

void RichLog::colorRange(int start, int end, const QColor& color) {
  const int last = document()->characterCount() - 1;  // the position after the last character
  // Both ends are forced into the document and into order. With last at 10, the range 4 to 20
  // becomes 4 to 10, and 4 to 2 becomes empty at 4.
  start = std::clamp(start, 0, last);
  end = std::clamp(end, start, last);
  QTextCursor c(document());
  c.setPosition(start);
  c.setPosition(end, QTextCursor::KeepAnchor);
  QTextCharFormat f;
  f.setForeground(color);
  // Merging changes only the colour set in f, so bold text stays bold.
  c.mergeCharFormat(f);
  // Drops the selection before the cursor goes to the widget; otherwise the coloured range would
  // show as selected.
  c.setPosition(end);
  setTextCursor(c);
  // The next appendLine falls back to the window's text colour.
  newTextColor_ = QColor();
}

QColor RichLog::windowTextColor() const { return palette().color(QPalette::Text); }

std::string RichLog::text(std::string_view lineBreak) const {
  std::string out;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    // Breaks go between blocks only. After appendLine the last block is empty, so the text still
    // ends with a break.
    if (b != document()->begin()) out += lineBreak;
    out += us(b.text());
  }
  return out;
}

// --- RadioGroup ----------------------------------------------------------------

RadioGroup::RadioGroup(QWidget* parent, const char* name, std::string_view caption)
    : QGroupBox(qs(caption), parent), group_(new QButtonGroup(this)) {
  setObjectName(QString::fromLatin1(name));
  group_->setExclusive(true);
  // Becomes the layout of this box; SetItems casts layout() back to a grid and depends on it.
  new QGridLayout(this);
  // The signal comes from clicks only, so SetItemIndex does not raise itemClicked.
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) { emit itemClicked(id); });
}

void RadioGroup::SetItems(const std::vector<std::string>& items, int columns) {
  // Old buttons leave the group before they are deleted, because the new ones use the same ids
  // from 0 up.
  for (QRadioButton* b : buttons_) {
    group_->removeButton(b);
    delete b;
  }
  buttons_.clear();
  auto* grid = static_cast<QGridLayout*>(layout());
  if (columns < 1) columns = 1;
  // Rounds up and fills column by column. Five items in two columns give (5 + 1) / 2 = 3 rows, so
  // item 3 lands in row 0 of column 1. Without items rows is 0, but then the loop that divides by
  // it does not run.
  int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(qs(items[i]), this);
    b->setObjectName(objectName() + QStringLiteral("_") + QString::number(i));
    int n = static_cast<int>(i);
    group_->addButton(b, n);
    grid->addWidget(b, n % rows, n / rows);
    buttons_.push_back(b);
  }
}

// Ids equal the item positions, and -1 means that no button is checked.
int RadioGroup::ItemIndex() const { return group_->checkedId(); }

void RadioGroup::SetItemIndex(int index) {
  if (index < 0 || index >= count()) {
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted while
    // all are cleared.
    group_->setExclusive(false);
    for (QRadioButton* b : buttons_) b->setChecked(false);
    group_->setExclusive(true);
    return;
  }
  buttons_[static_cast<std::size_t>(index)]->setChecked(true);
}

QRadioButton* RadioGroup::button(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return buttons_[static_cast<std::size_t>(index)];
}

// --- Speed buttons -------------------------------------------------------------

QToolButton* makeSpeedButton(QWidget* parent, const char* name, std::string_view caption, const QIcon& icon) {
  auto* b = make<QToolButton>(parent, name);
  b->setText(qs(caption));
  b->setIcon(icon);
  b->setAutoRaise(true);
  // No icon shows the text, an icon without a caption stands alone, and otherwise the text goes
  // beside the icon.
  b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : caption.empty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
  return b;
}

SpeedButtonGroup::SpeedButtonGroup(QObject* parent, bool allowAllUp) : QObject(parent), allowAllUp_(allowAllUp) {}

// The group keeps plain pointers and does not own the buttons, so they must live as long as the
// group is in use.
void SpeedButtonGroup::add(QToolButton* button) {
  button->setCheckable(true);
  buttons_.push_back(button);
  connect(button, &QToolButton::toggled, this, [this, button](bool on) {
    if (on) {
      // Each setChecked(false) enters this handler again for the other button. By then the new
      // button is already down, so down() finds it and the other is not pressed again.
      for (QToolButton* other : buttons_)
        if (other != button && other->isChecked()) other->setChecked(false);
    } else if (!allowAllUp_ && !down()) {
      button->setChecked(true);  // the last down button stays down
    }
  });
}

QToolButton* SpeedButtonGroup::down() const {
  for (QToolButton* b : buttons_)
    if (b->isChecked()) return b;
  return nullptr;
}

// --- ReportListView ------------------------------------------------------------

ReportListView::ReportListView(QWidget* parent, const char* name) : QTreeWidget(parent) {
  setObjectName(QString::fromLatin1(name));
  setColumnCount(1);
  setHeaderHidden(true);
  setRootIsDecorated(false);
  setIndentation(0);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformRowHeights(true);
  setIconSize(QSize(16, 16));
  setStyleSheet(QStringLiteral("QTreeView::item { border-bottom: 1px solid palette(midlight); padding: 2px; }"
                              "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }"));
  header()->setSectionResizeMode(0, QHeaderView::Stretch);
  // Turns Qt's selection change into one signal for the row left and one for the row entered:
  // going from 2 to 5 emits (2, false) and then (5, true). No selection counts as -1 and emits
  // nothing for itself.
  connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
    int now = -1;
    auto sel = selectedItems();
    if (!sel.isEmpty()) now = indexOfTopLevelItem(sel.front());
    if (now == selected_) return;
    int was = selected_;
    // Stored before the signals, so a handler that calls ItemIndex gets the new row.
    selected_ = now;
    if (was >= 0) emit selectItem(was, false);
    if (now >= 0) emit selectItem(now, true);
  });
}

void ReportListView::addItem(std::string_view caption, const QIcon& icon) {
  // Passing the tree as parent appends the row and makes the tree its owner.
  auto* item = new QTreeWidgetItem(this);
  item->setText(0, qs(caption));
  item->setIcon(0, icon);
}

int ReportListView::ItemIndex() const { return selected_; }

void ReportListView::SetItemIndex(int index) {
  // Any index outside the list, such as -1, clears both the selection and the current item.
  if (index < 0 || index >= topLevelItemCount()) {
    clearSelection();
    setCurrentItem(nullptr);
    return;
  }
  setCurrentItem(topLevelItem(index));
}

QString ReportListView::itemText(int index) const {
  QTreeWidgetItem* item = topLevelItem(index);
  return item ? item->text(0) : QString();
}

// --- ImageView -------------------------------------------------------------------

ImageView::ImageView(QWidget* parent, const char* name) : QWidget(parent) { setObjectName(QString::fromLatin1(name)); }

void ImageView::SetPicture(const QImage& image) {
  image_ = image;
  // Texts belong to the picture they were drawn on, so drawText has to be called after the picture
  // is set.
  texts_.clear();
  update();
}

bool ImageView::loadPicture(const std::string& path) {
  QString ext = QFileInfo(QString::fromStdString(path)).suffix().toLower();
  QImage img;
  if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) img = loadJpeg(path);
  else if (ext == QLatin1String("bmp")) img.load(QString::fromStdString(path), "BMP");
  // A failed load or another file extension also ends here, with an empty image that removes the
  // previous picture.
  SetPicture(img);
  return !img.isNull();
}

void ImageView::clear() {
  image_ = QImage();
  texts_.clear();
  update();
}

// The point is in widget coordinates and does not move or scale with the picture. The text is kept
// because every repaint draws it again.
void ImageView::drawText(int x, int y, std::string_view text) {
  texts_.emplace_back(QPoint(x, y), qs(text));
  update();
}

QRect ImageView::pictureRect() const {
  if (image_.isNull()) return {};
  // The picture grows or shrinks to fit with its proportions kept: 400 x 200 in a 200 x 200 widget
  // becomes 200 x 100, with about 50 pixels free above and below.
  QSize s = image_.size().scaled(size(), Qt::KeepAspectRatio);
  QRect r(QPoint(0, 0), s);
  r.moveCenter(rect().center());
  return r;
}

void ImageView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!image_.isNull()) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(pictureRect(), image_);
  }
  p.setPen(palette().color(QPalette::WindowText));
  // drawText expects the baseline, so adding the ascent makes the stored y the top of the text.
  for (const auto& [at, text] : texts_) p.drawText(at + QPoint(0, fontMetrics().ascent()), text);
}

namespace {
// mgr has to stay the first member: libjpeg knows only its address, and onJpegError casts that
// back to the whole struct.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
// libjpeg's own error_exit ends the process. This one jumps back into loadJpeg instead, and it
// must not return because libjpeg does not expect to go on.
[[noreturn]] void onJpegError(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  std::longjmp(err->jump, 1);
}
}  // namespace

QImage loadJpeg(const std::string& path) {
  // Closes the file on every way out, the error branch included.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return {};
  jpeg_decompress_struct info{};
  JpegError err{};
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = onJpegError;
  // Only plain C objects live between setjmp and longjmp.
  QImage* out = new QImage();
  // The first pass returns 0 and goes on; an error in any later libjpeg call comes back here with
  // 1. info starts zeroed, so destroying it also works when the error comes before it is fully set
  // up.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    delete out;
    return {};
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file.get());
  jpeg_read_header(&info, TRUE);
  // Has to stand between reading the header, which picks a default, and starting the decoder. It
  // gives three bytes per pixel, as Format_RGB888 expects.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  *out = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height), QImage::Format_RGB888);
  while (info.output_scanline < info.output_height) {
    // libjpeg advances output_scanline itself. Asking for each row's address matters because
    // QImage pads rows to four bytes: 5 pixels take 15 bytes in a row of 16.
    JSAMPROW row = out->scanLine(static_cast<int>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  QImage result = std::move(*out);
  delete out;
  return result;
}

// --- Screen cursor, key bindings, clipboard --------------------------------------

namespace {
Cursor& cursorState() {
  static Cursor c = Cursor::Default;
  return c;
}
}  // namespace

void setScreenCursor(Cursor cursor) {
  // Setting the same cursor twice must do nothing. Qt stacks override cursors, and a second push
  // would outlast the single restore below.
  if (cursor == cursorState()) return;
  cursorState() = cursor;
  if (cursor == Cursor::HourGlass) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}

Cursor screenCursor() { return cursorState(); }

// Objects may be nested: an inner one remembers HourGlass and leaves it in place, and only the
// outermost brings back the earlier cursor.
HourGlass::HourGlass() : previous_(screenCursor()) { setScreenCursor(Cursor::HourGlass); }
HourGlass::~HourGlass() { setScreenCursor(previous_); }

void bindKey(QWidget* widget, const QKeySequence& key, std::function<void()> action, bool wholeWindow) {
  auto* s = new QShortcut(key, widget);
  // A hidden widget's shortcut is off, so of the pages only the one shown
  // takes the key.
  s->setContext(wholeWindow ? Qt::WindowShortcut : Qt::WidgetWithChildrenShortcut);
  // The widget owns the shortcut and is the context of the connection, so the action cannot run
  // after the widget is gone.
  QObject::connect(s, &QShortcut::activated, widget, [action = std::move(action)] { action(); });
}

std::string clipboardText() { return us(QGuiApplication::clipboard()->text()); }
void setClipboardText(std::string_view text) { QGuiApplication::clipboard()->setText(qs(text)); }
bool clipboardHasText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasText();
}

}  // namespace rt::ui
