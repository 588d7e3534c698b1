// Test harness for forms: a QApplication for the test process, scripted
// boxes that fail the test through GoogleTest, and helpers that find
// components by name, type, press, pick and read what is shown.
// GUI tests run on Qt's offscreen platform (CTest label gui).
#pragma once

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <QWidget>
#include <string>
#include <string_view>

#include "runtime/ui/dialogs.h"

class QAction;

namespace rt::ui::testing {

// The process's QApplication, created on first use (offscreen platform when
// QT_QPA_PLATFORM is not set).
QApplication& app();

// A DialogScript whose failures are GoogleTest failures (ADD_FAILURE with the
// box's title and text) and which fails when answers are left unused.
class ScriptedDialogs {
 public:
  ScriptedDialogs();
  ~ScriptedDialogs();
  DialogScript& script() { return script_; }
  DialogScript* operator->() { return &script_; }
  const std::vector<BoxRequest>& boxes() const { return script_.boxes(); }

 private:
  DialogScript script_;
};

// While alive, boxes and modal forms are shown for real (Qt dialogs and
// modal loops), for tests that drive them with timers. Elsewhere in the
// test process a box without a ScriptedDialogs fails the test instead of
// waiting for a user.
class RealDialogs {
 public:
  RealDialogs();
  ~RealDialogs();
  RealDialogs(const RealDialogs&) = delete;
  RealDialogs& operator=(const RealDialogs&) = delete;

 private:
  DialogBackend* previous_;
};

// The descendant widget or action with this objectName (the root itself
// when it has the name). Fails the test (and returns nullptr) when absent.
QObject* findObject(QObject* root, std::string_view name);
QWidget* findWidget(QObject* root, std::string_view name);
QAction* findAction(QObject* root, std::string_view name);
template <class T>
T* find(QObject* root, std::string_view name) {
  QObject* o = findObject(root, name);
  T* t = qobject_cast<T*>(o);
  if (o && !t) ADD_FAILURE_AT(__FILE__, __LINE__) << "component " << name << " has another type";
  return t;
}

// Types text into an edit, memo or editable combo box by keystrokes (the
// old text is selected first and replaced).
void typeInto(QObject* root, std::string_view name, std::string_view text);
// Presses a button, tool button, check box, radio button or action (menu
// item, tool bar item). A disabled or hidden one fails the test.
void press(QObject* root, std::string_view name);
// Picks the item with this text in a combo box, list, list view, tab bar,
// tab widget or radio group.
void pick(QObject* root, std::string_view name, std::string_view itemText);
// The text shown by a label, edit, memo, combo box, button, panel caption,
// check box, window caption, status bar or rich log.
std::string shownText(QObject* root, std::string_view name);
// Grids: types into the cell (grid row and shown column, 0-based) through
// the cell editor and commits it with Enter; reads what a cell shows.
void typeIntoCell(QObject* root, std::string_view gridName, int row, int column, std::string_view text);
std::string cellText(QObject* root, std::string_view gridName, int row, int column);
// Makes the cell current (moving the data set there).
void clickCell(QObject* root, std::string_view gridName, int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Sends a key (with modifiers) to the component.
void pressKey(QObject* root, std::string_view name, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Lets queued events run (timers, deferred deletes, repaints).
void processEvents();

// Grabs the widget (shown and laid out first) into a PNG file; returns the path.
// Relative names go into TARSA_SCREENSHOT_DIR, else the system temp folder.
std::string screenshot(QWidget* widget, const std::string& fileName);

}  // namespace rt::ui::testing
