// The one error policy of page actions, the boxes the pages show, and the
// "Сформувати заново" question.
#pragma once

#include <QAbstractButton>
#include <exception>
#include <functional>
#include <string>

namespace prep {

// Runs an action of a page (a button, a key, a menu item): Abort ends it
// silently; an error of the data sets, the SQL, the tables or a conversion
// shows a box "Помилка" with its message; anything else goes to the
// application's exception handler.
void RunAction(const std::function<void()>& action);
// The button's clicks run the action through RunAction.
void OnClick(QAbstractButton* button, std::function<void()> action);

// An error box: the text (ErrorText of it), the caption, the error icon, OK.
void ErrorBox(const std::string& text, const std::string& caption = "Помилка");
// The same for an error: its ErrorText.
void ErrorBox(const std::exception& error, const std::string& caption = "Помилка");
// The text a box shows for an error's message: a write that a table's
// folder does not allow is told in Ukrainian with the table and its folder,
// a text that a table's code page cannot hold with the field (as the page
// shown labels it, FieldCaption) and the characters, without the table's
// path or the statement; other messages as they are.
std::string ErrorText(const std::string& message);
// The text a box shows for an error: a text a field refused (a letter in a
// number, 31.02 in a date, a number too large) in Ukrainian with the field
// as the form labels it and the text as typed; other errors ErrorText of
// their message. The errors themselves keep the data layer's English words,
// which the generators' handlers look for.
std::string ErrorText(const std::exception& error);
// How the page shown labels a field or a column of its tables: the field's
// display label, else the caption of its control or its column's title;
// the name itself when the page shows it nowhere (or no page is shown).
std::string FieldCaption(const std::string& name);

// The question of a "Сформувати заново" button (Yes/No/Cancel with the
// caption and text): Yes rebuilds keeping the entered data, No builds the
// tables afresh, Cancel does nothing.
void AskRebuild(const std::string& caption, const std::string& text, const std::function<void(bool keepData)>& rebuild);
// The same question for one table of a page, in the words most pages ask it:
// "Таблиця буде переформована!", "Переформувати цю таблицю та зберегти
// введені дані?" with what Yes and No do.
void AskRebuildTable(const std::function<void(bool keepData)>& rebuild);

}  // namespace prep
