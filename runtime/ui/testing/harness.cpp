/*
 * Drives forms from tests as a user would: it finds components by object name, sends them keys and
 * clicks, and reads back what they show. app() must run before widgets are made, since it creates
 * the one application object. findObject reports a missing component as a test failure and returns
 * null, and the helpers built on it then return without acting, so the test itself goes on.
 * processEvents lets the effects of an action settle before the next step looks at them.
 */
#include "runtime/ui/testing/harness.h"

#include "runtime/ui/application.h"
#include "runtime/ui/dbgrid.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <cstdlib>

namespace rt::ui::testing {

namespace {
// Runs a user action as the event loop would: an exception that leaves a
// handler goes to the application's exception handler.
template <class F>
void asUser(F f) {
  try {
    f();
  } catch (...) {
    Application::handleException(std::current_exception());
  }
}

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string u(const QString& s) { return s.toUtf8().toStdString(); }

QObject* search(QObject* root, const QString& name) {
  if (!root) return nullptr;
  // The root itself counts as a match, so a form can be addressed by its own name.
  if (root->objectName() == name) return root;
  // Widgets first, then actions (menus hold their actions as children of
  // the menu or of the form).
  const auto objs = root->findChildren<QObject*>(name);
  // With duplicate names the first one found is used, and no failure is reported.
  if (!objs.isEmpty()) return objs.front();
  if (auto* w = qobject_cast<QWidget*>(root)) {
    // An action can be added to a widget that is not its parent, and findChildren misses it then.
    // Only the root's own action list is checked.
    for (QAction* a : w->actions())
      if (a->objectName() == name) return a;
  }
  return nullptr;
}
}  // namespace

QApplication& app() {
  // QApplication keeps referring to argc and argv for as long as it lives, so they must be static.
  static int argc = 1;
  static char arg0[] = "tarsa-test";
  static char* argv[] = {arg0, nullptr};
  static QApplication* instance = [] {
    // Qt reads this when the application object is constructed, so it has to be set first. A value
    // already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* a = new Application(argc, argv);
    // Sizes that forms derive from font metrics depend on this font.
    a->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    // No test waits for a user: a box that no script answers fails.
    static DialogScript unscripted([](const std::string& message) { ADD_FAILURE() << message << " outside any ScriptedDialogs"; });
    return a;
  }();
  return *instance;
}

// Keeps the backend it replaces and the destructor puts it back, so nested guards must end in
// reverse order.
RealDialogs::RealDialogs() : previous_(setDialogBackend(nullptr)) {}
RealDialogs::~RealDialogs() { setDialogBackend(previous_); }

ScriptedDialogs::ScriptedDialogs() : script_([](const std::string& message) { ADD_FAILURE() << message; }) {}

ScriptedDialogs::~ScriptedDialogs() {
  // A leftover answer means that a box the test expected never asked, so it fails at the end of
  // the scope.
  if (script_.pending() != 0) ADD_FAILURE() << script_.pending() << " scripted answer(s) were not used by any box";
}

QObject* findObject(QObject* root, std::string_view name) {
  QObject* o = search(root, q(name));
  // ADD_FAILURE marks the test as failed but does not stop it, so callers must check for null.
  if (!o) ADD_FAILURE() << "no component named " << name;
  return o;
}

QWidget* findWidget(QObject* root, std::string_view name) {
  QObject* o = findObject(root, name);
  auto* w = qobject_cast<QWidget*>(o);
  // Only a wrong type is reported here; findObject has already reported a missing object, so one
  // mistake gives one failure.
  if (o && !w) ADD_FAILURE() << "component " << name << " is not a widget";
  return w;
}

QAction* findAction(QObject* root, std::string_view name) {
  QObject* o = findObject(root, name);
  auto* a = qobject_cast<QAction*>(o);
  if (o && !a) ADD_FAILURE() << "component " << name << " is not an action";
  return a;
}

void typeInto(QObject* root, std::string_view name, std::string_view text) {
  QWidget* w = findWidget(root, name);
  if (!w) return;
  if (!w->isEnabled()) {
    ADD_FAILURE() << "edit " << name << " is disabled";
    return;
  }
  QWidget* target = w;
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (!combo->isEditable()) {
      ADD_FAILURE() << "combo box " << name << " is not editable";
      return;
    }
    // The inner line edit of an editable combo box takes the keys and holds the selection.
    target = combo->lineEdit();
  }
  target->setFocus();
  // Selects the old text so that the Backspace below removes all of it. An empty text therefore
  // clears the edit.
  if (auto* e = qobject_cast<QLineEdit*>(target)) e->selectAll();
  else if (auto* m = qobject_cast<QPlainTextEdit*>(target)) m->selectAll();
  else if (auto* t = qobject_cast<QTextEdit*>(target)) t->selectAll();
  asUser([&] {
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(target, &del);
  });
  // Keystrokes carry their text, so Cyrillic letters type like any other.
  for (QChar ch : q(text)) {
    QString t(ch);
    // Qt's key codes for ASCII letters and digits equal the upper-case character: 'a' gives 0x41
    // and '7' gives 0x37. Other characters go as Key_unknown and are entered through their text
    // alone.
    QKeyEvent down(QEvent::KeyPress, ch.isLetterOrNumber() && ch.unicode() < 128 ? int(ch.toUpper().unicode()) : Qt::Key_unknown,
                   Qt::NoModifier, t);
    QKeyEvent up(QEvent::KeyRelease, down.key(), Qt::NoModifier, t);
    asUser([&] {
      QApplication::sendEvent(target, &down);
      QApplication::sendEvent(target, &up);
    });
  }
}

void press(QObject* root, std::string_view name) {
  QObject* o = findObject(root, name);
  if (!o) return;
  if (auto* b = qobject_cast<QAbstractButton*>(o)) {
    // Tests isHidden and not isVisible, so a button on a form that has not been shown yet can
    // still be pressed.
    if (!b->isEnabled() || b->isHidden()) {
      ADD_FAILURE() << "button " << name << " is disabled or hidden";
      return;
    }
    // click() runs the handlers before it returns, so a handler that opens a modal form keeps
    // press waiting until that form is done.
    asUser([&] { b->click(); });
    return;
  }
  if (auto* a = qobject_cast<QAction*>(o)) {
    if (!a->isEnabled() || !a->isVisible()) {
      ADD_FAILURE() << "menu item " << name << " is disabled or hidden";
      return;
    }
    asUser([&] { a->trigger(); });
    return;
  }
  ADD_FAILURE() << "component " << name << " cannot be pressed";
}

void pick(QObject* root, std::string_view name, std::string_view itemText) {
  QObject* o = findObject(root, name);
  if (!o) return;
  const QString text = q(itemText);
  if (auto* c = qobject_cast<QComboBox*>(o)) {
    // findText compares the whole text with regard to case and gives the first match, or -1.
    int i = c->findText(text);
    if (i < 0) {
      ADD_FAILURE() << "combo box " << name << " has no item " << itemText;
      return;
    }
    asUser([&] {
      c->setCurrentIndex(i);
      // setCurrentIndex does not emit activated, which Qt keeps for choices by the user, so it is
      // emitted by hand. It goes out even when the item was already current.
      emit c->activated(i);
    });
    return;
  }
  if (auto* l = qobject_cast<QListWidget*>(o)) {
    auto items = l->findItems(text, Qt::MatchExactly);
    if (items.isEmpty()) {
      ADD_FAILURE() << "list " << name << " has no item " << itemText;
      return;
    }
    l->setCurrentItem(items.front());
    return;
  }
  if (auto* t = qobject_cast<QTreeWidget*>(o)) {
    // Searches the first column of top-level items; nested items are not found without
    // MatchRecursive.
    auto items = t->findItems(text, Qt::MatchExactly, 0);
    if (items.isEmpty()) {
      ADD_FAILURE() << "list view " << name << " has no item " << itemText;
      return;
    }
    t->setCurrentItem(items.front());
    return;
  }
  if (auto* tw = qobject_cast<QTabWidget*>(o)) {
    // A hidden tab is passed over like a missing one, since a user could not choose it, and the
    // search goes on to later tabs with the same text.
    for (int i = 0; i < tw->count(); ++i)
      if (tw->tabText(i) == text && tw->isTabVisible(i)) {
        tw->setCurrentIndex(i);
        return;
      }
    ADD_FAILURE() << "page control " << name << " shows no tab " << itemText;
    return;
  }
  if (auto* tb = qobject_cast<QTabBar*>(o)) {
    for (int i = 0; i < tb->count(); ++i)
      if (tb->tabText(i) == text && tb->isTabVisible(i)) {
        tb->setCurrentIndex(i);
        return;
      }
    ADD_FAILURE() << "tab control " << name << " shows no tab " << itemText;
    return;
  }
  if (auto* g = qobject_cast<QGroupBox*>(o)) {
    for (QRadioButton* r : g->findChildren<QRadioButton*>())
      if (r->text() == text) {
        // A click and not setChecked, so that handlers of clicked run as well.
        asUser([&] { r->click(); });
        return;
      }
    ADD_FAILURE() << "radio group " << name << " has no item " << itemText;
    return;
  }
  ADD_FAILURE() << "component " << name << " has no items to pick";
}

std::string shownText(QObject* root, std::string_view name) {
  QObject* o = findObject(root, name);
  if (!o) return {};
  // Our own controls (panels, rich logs, radio groups ...) expose what they
  // show in the property "shownText".
  QVariant own = o->property("shownText");
  // Asked before the type tests, so a control's own account of its text wins over that of its Qt
  // base class. Panel gives its caption this way.
  if (own.isValid()) return u(own.toString());
  if (auto* l = qobject_cast<QLabel*>(o)) return u(l->text());
  if (auto* e = qobject_cast<QLineEdit*>(o)) return u(e->text());
  if (auto* m = qobject_cast<QPlainTextEdit*>(o)) return u(m->toPlainText());
  if (auto* t = qobject_cast<QTextEdit*>(o)) return u(t->toPlainText());
  if (auto* c = qobject_cast<QComboBox*>(o)) return u(c->currentText());
  if (auto* b = qobject_cast<QAbstractButton*>(o)) return u(b->text());
  if (auto* g = qobject_cast<QGroupBox*>(o)) return u(g->title());
  if (auto* s = qobject_cast<QStatusBar*>(o)) return u(s->currentMessage());
  if (auto* a = qobject_cast<QAction*>(o)) return u(a->text());
  // Must stay last, because the widget types tested above would match here too. A form gives its
  // caption.
  if (auto* w = qobject_cast<QWidget*>(o)) return u(w->windowTitle());
  return {};
}

void pressKey(QObject* root, std::string_view name, int key, Qt::KeyboardModifiers modifiers) {
  QWidget* w = findWidget(root, name);
  if (!w) return;
  // Shortcuts need the window active and the focus in place.
  w->window()->activateWindow();
  w->setFocus();
  // Activation and focus changes may arrive as events, so they are let through before the key is
  // sent.
  processEvents();
  asUser([&] { QTest::keyClick(w, static_cast<Qt::Key>(key), modifiers); });
}

void clickCell(QObject* root, std::string_view gridName, int row, int column, Qt::KeyboardModifiers modifiers) {
  auto* grid = find<DBGrid>(root, gridName);
  if (!grid) return;
  // Rows count from 0 among those the grid shows, so with 5 shown the last valid row is 4.
  if (row < 0 || row >= grid->rowsShown() || column < 0 || column >= grid->columnCount()) {
    ADD_FAILURE() << "grid " << gridName << " has no cell " << row << "," << column;
    return;
  }
  grid->setFocus();
  QModelIndex index = grid->model()->index(row, column);
  // A cell outside the visible part has no place to click, so it is scrolled in and events are run
  // before its rectangle is read.
  grid->scrollTo(index);
  processEvents();
  QRect r = grid->visualRect(index);
  // visualRect is in viewport coordinates, and the viewport is the widget that receives an item
  // view's mouse events.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, r.center());
  processEvents();
}

void typeIntoCell(QObject* root, std::string_view gridName, int row, int column, std::string_view text) {
  auto* grid = find<DBGrid>(root, gridName);
  if (!grid) return;
  // Clicks only when the cell is not current yet, so a cell that is already current gets no extra
  // click.
  if (grid->currentGridRow() != row || grid->SelectedIndex() != column) clickCell(root, gridName, row, column);
  // Asked again because the click may not have moved the grid; typing then would change another
  // row.
  if (grid->currentGridRow() != row) {
    ADD_FAILURE() << "grid " << gridName << " did not move to row " << row;
    return;
  }
  grid->SetEditorMode(true);
  processEvents();
  QWidget* editor = grid->findChild<QWidget*>(QStringLiteral("InplaceEditor"));
  // Both must hold: an editor widget exists and the grid says it is in editor mode. A cell that
  // refuses editing fails here, before a key is sent.
  if (!editor || !grid->EditorMode()) {
    ADD_FAILURE() << "the cell " << row << "," << column << " of grid " << gridName << " cannot be edited";
    return;
  }
  QWidget* target = editor;
  if (auto* combo = qobject_cast<QComboBox*>(editor)) target = combo->lineEdit();
  if (auto* e = qobject_cast<QLineEdit*>(target)) e->selectAll();
  {
    // Deletes the selected old text (typing an empty text clears the cell).
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(target, &del);
  }
  for (QChar ch : q(text)) {
    QString t(ch);
    // Characters carry only their text and no key code, so a handler that looks at key() sees
    // Key_unknown for each of them.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, t);
    QApplication::sendEvent(target, &down);
  }
  // No Enter key is sent, so the entry is ended explicitly.
  grid->commitEditor();
  processEvents();
}

std::string cellText(QObject* root, std::string_view gridName, int row, int column) {
  auto* grid = find<DBGrid>(root, gridName);
  if (!grid) return {};
  return grid->cellText(row, column);
}

void processEvents() {
  // Handlers may post further events, and the repeated rounds give those a turn too.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
  // processEvents does not carry out each deleteLater, so these deletions are forced here.
  // Pointers to objects waiting for deletion are invalid afterwards.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string screenshot(QWidget* widget, const std::string& fileName) {
  QString path = QString::fromStdString(fileName);
  // An absolute path is used as it is, and its directory is not created. A relative one goes under
  // TARSA_SCREENSHOT_DIR, or the temp directory when that is unset or empty.
  if (QDir::isRelativePath(path)) {
    QString dir = qEnvironmentVariable("TARSA_SCREENSHOT_DIR");
    if (dir.isEmpty()) dir = QDir::tempPath();
    QDir().mkpath(dir);
    path = QDir(dir).filePath(path);
  }
  // The widget must be shown and its events run so that its layout is settled before the grab. It
  // stays visible afterwards.
  if (!widget->isVisible()) widget->show();
  processEvents();
  // A failed write marks the test as failed, and the path is still returned.
  if (!widget->grab().save(path, "PNG")) ADD_FAILURE() << "cannot write the screenshot " << u(path);
  return u(path);
}

}  // namespace rt::ui::testing
