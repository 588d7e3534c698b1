/*
 * Moves values both ways between widgets and data-set fields. FieldLink turns notifications from
 * its DataSource into calls of the control's refresh, which looks the field up again and redraws
 * it. In the other direction, text controls pass typing to userChanged, which marks it as pending
 * and starts editing; UpdateData later writes it. The lookup box, check box and radio group write
 * on the click itself and never hold pending text. Two flags keep the directions apart: updating_
 * marks changes made by the control's own code, and modified protects pending text from being
 * redrawn.
 */
#include "runtime/ui/dbcontrols.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>

#include "runtime/ui/application.h"
#include "runtime/ui/dbgrid.h"
#include "runtime/ui/dialogs.h"

namespace rt::ui {

using rt::data::DataSetState;

namespace {
// Runs f and turns whatever it throws into a report and a false result. The callers are mostly
// slots and notifications started by Qt, and an exception must not travel through Qt's event
// dispatch. It also lets a refresh reach the line that sets updating_ back after a failed read.
template <class F>
bool guardedCall(F f) {
  try {
    f();
    return true;
  } catch (...) {
    Application::handleException(std::current_exception());
    return false;
  }
}
}  // namespace

// --- FieldLink ----------------------------------------------------------------------

FieldLink::~FieldLink() {
  // The source keeps a pointer to this link, so it has to be removed before the link goes. After
  // SourceDestroyed the pointer is null and nothing is called.
  if (source_) source_->RemoveLink(this);
}

// Setting the same source again changes nothing and keeps pending text. A different source drops
// the pending text without writing it, because it belonged to the old field.
void FieldLink::SetDataSource(rt::data::DataSource* source) {
  if (source == source_) return;
  if (source_) source_->RemoveLink(this);
  source_ = source;
  if (source_) source_->AddLink(this);
  modified = false;
  refresh_();
}

void FieldLink::SetFieldName(std::string name) {
  fieldName_ = std::move(name);
  // Cleared before the refresh, since the text controls leave their content alone while modified
  // is set.
  modified = false;
  refresh_();
}

// Looked up by name on each call and not stored, so no field pointer is kept here while the data
// set is closed or its source changes. Callers must expect null.
rt::data::Field* FieldLink::field() const {
  if (!source_ || fieldName_.empty()) return nullptr;
  rt::data::DataSet* ds = source_->DataSet();
  if (!ds || !ds->Active()) return nullptr;
  return ds->FindField(fieldName_);
}

bool FieldLink::canModify() const {
  rt::data::Field* f = field();
  return f && !f->ReadOnly && !f->IsCalculated() && f->DataSet().CanModify();
}

bool FieldLink::edit() {
  if (!canModify()) return false;
  // Starting to edit can send notifications back to this link before Edit returns. While entering_
  // is set they leave modified alone, so the first typed character is not replaced by the old
  // field value.
  entering_ = true;
  bool ok = guardedCall([&] { source_->Edit(); });
  entering_ = false;
  if (!ok) return false;
  // Edit returning without an error does not prove that editing began, so the state decides the
  // result.
  DataSetState s = source_->State();
  return s == DataSetState::Edit || s == DataSetState::Insert;
}

void FieldLink::SourceDestroyed(rt::data::DataSource* source) {
  if (source != source_) return;
  source_ = nullptr;
  modified = false;
  refresh_();
}

// A change that does not come from edit() discards pending text, and the control shows the field
// again.
void FieldLink::DataSetChanged() {
  if (!entering_) modified = false;
  refresh_();
}

void FieldLink::RecordChanged(rt::data::Field* f) {
  // A null field stands for the whole record and always refreshes. For a named one, the second
  // test lets through a field whose name is spelled differently from fieldName_ but which the
  // lookup still finds.
  if (f && f->FieldName() != fieldName_ && field() != f) return;
  if (!entering_) modified = false;
  refresh_();
}

void FieldLink::StateChanged() {
  rt::data::DataSetState s = source_ ? source_->State() : DataSetState::Inactive;
  // Leaving the editing states ends the life of pending text, as after a cancel. A change to Edit
  // or Insert keeps it.
  if ((s == DataSetState::Browse || s == DataSetState::Inactive) && !entering_) modified = false;
  refresh_();
}

// The whole window is searched, not just the control's parent, and the first label with this buddy
// wins. A label "&Price :" becomes "Price :", loses its colon and is trimmed to "Price".
std::string controlLabel(const QWidget* control) {
  if (!control) return {};
  for (const QLabel* label : control->window()->findChildren<QLabel*>()) {
    if (label->buddy() != control) continue;
    QString text = label->text().remove(QLatin1Char('&')).trimmed();
    while (text.endsWith(QLatin1Char(':'))) text.chop(1);
    return us(text.trimmed());
  }
  return {};
}

// When the field refuses the text, the exception skips the line in writePending that clears
// modified, so the text is not marked as written.
bool DataControl::commit() {
  try {
    UpdateData();
    return true;
  } catch (rt::data::ConvertError& e) {
    // Named as the form shows it: the field's own label, else the control's.
    if (e.Label.empty()) {
      // A label already in the error is kept. A display label equal to the field name tells the
      // user nothing new, so the form's label is used instead. The error is caught by reference,
      // so the exception reported below carries the label set here.
      const rt::data::Field* f = link_.field();
      if (f && f->DisplayLabel() != f->FieldName()) e.Label = f->DisplayLabel();
      else e.Label = controlLabel(dynamic_cast<const QWidget*>(this));
    }
    Application::handleException(std::current_exception());
  } catch (...) {
    Application::handleException(std::current_exception());
  }
  return false;
}

bool commitPendingEdits(QWidget* root) {
  bool ok = true;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    // commit() stands before "&& ok" so that it runs even after an earlier failure; the other way
    // round, the first refusal would leave later controls unwritten.
    if (auto* c = dynamic_cast<DataControl*>(w)) ok = c->commit() && ok;
    else if (auto* g = qobject_cast<DBGrid*>(w)) ok = g->commitEditor() && ok;
  }
  return ok;
}

void DataControl::userChanged() {
  // Filling the widget from the field can raise the same signals as typing; without this test a
  // mere refresh would put the data set into editing.
  if (updating_) return;
  // Marked first: going into editing refreshes the controls.
  link_.modified = true;
  if (ReadOnly || !link_.edit()) {
    // Editing was refused: with the mark gone, refresh replaces what was typed with the field's
    // value.
    link_.modified = false;
    refresh();
  }
}

// modified is cleared only after SetText returns. Exceptions go on to the caller: commit reports
// them, while a post gets them directly and can be stopped by them.
bool DataControl::writePending(const QString& text) {
  rt::data::Field* f = link_.field();
  if (!link_.modified || !f) return false;
  f->SetText(us(text));
  link_.modified = false;
  return true;
}

// --- DBEdit ---------------------------------------------------------------------------

DBEdit::DBEdit(QWidget* parent, const char* name) : QLineEdit(parent), DataControl() {
  setObjectName(QString::fromLatin1(name));
  // textEdited comes only from the user, not from setText.
  connect(this, &QLineEdit::textEdited, this, [this] { userChanged(); });
  refresh();
}

void DBEdit::refresh() {
  updating_ = true;
  rt::data::Field* f = link_.field();
  if (!link_.modified) {
    std::string text;
    // The focused edit shows the text meant for editing, otherwise the formatted display text. If
    // reading fails, the edit is left empty.
    if (f) guardedCall([&] { text = hasFocus() ? f->Text() : f->DisplayText(); });
    setText(qs(text));
    if (!hasFocus()) setCursorPosition(0);  // a long value shows its beginning
  }
  // A field that cannot be changed leaves the edit enabled but read-only, so its text can still be
  // selected; only a missing field disables it.
  setReadOnly(ReadOnly || !link_.canModify());
  setEnabled(f != nullptr);
  updating_ = false;
}

void DBEdit::UpdateData() {
  // After a write the field's own version of the text is shown, which may differ from what was
  // typed.
  if (writePending(text())) refresh();
}

void DBEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  refresh();  // the edit text (EditFormat) while focused
}

void DBEdit::focusOutEvent(QFocusEvent* event) {
  // A refused value returns without a refresh, so the user's text is not replaced by this handler.
  // Otherwise the refresh below is needed even when nothing was pending, to change the edit text
  // back to the display text.
  if (!commit()) {
    QLineEdit::focusOutEvent(event);
    return;
  }
  QLineEdit::focusOutEvent(event);
  refresh();
}

void DBEdit::keyPressEvent(QKeyEvent* event) {
  // Escape with pending text only restores the field's value and is consumed, so a dialog does not
  // close on it. Without pending text it goes on as usual.
  if (event->key() == Qt::Key_Escape && link_.modified) {
    link_.modified = false;
    refresh();
    return;
  }
  // Written before the base class handles the key, so that slots on returnPressed run after the
  // write.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) commit();
  QLineEdit::keyPressEvent(event);
}

// --- DBMemo ---------------------------------------------------------------------------

DBMemo::DBMemo(QWidget* parent, const char* name) : QPlainTextEdit(parent), DataControl() {
  setObjectName(QString::fromLatin1(name));
  // Unlike textEdited, textChanged also fires for setPlainText, so the updating_ guard is
  // essential here.
  connect(this, &QPlainTextEdit::textChanged, this, [this] { userChanged(); });
  refresh();
}

void DBMemo::refresh() {
  updating_ = true;
  rt::data::Field* f = link_.field();
  if (!link_.modified) {
    std::string text;
    if (f) guardedCall([&] { text = f->Text(); });
    setPlainText(qs(text));
  }
  setReadOnly(ReadOnly || !link_.canModify());
  updating_ = false;
}

void DBMemo::UpdateData() { writePending(toPlainText()); }

void DBMemo::focusOutEvent(QFocusEvent* event) {
  commit();
  QPlainTextEdit::focusOutEvent(event);
}

// --- DBComboBox -------------------------------------------------------------------------

DBComboBox::DBComboBox(QWidget* parent, const char* name, bool editable) : QComboBox(parent), DataControl() {
  setObjectName(QString::fromLatin1(name));
  setEditable(editable);
  auto changed = [this] { userChanged(); };
  // activated means a choice by the user, which is written at once. If editing is refused,
  // userChanged has cleared modified and commit writes nothing.
  connect(this, &QComboBox::activated, this, [this, changed] {
    changed();
    commit();
  });
  // Typed text stays pending until the focus leaves or the data set posts.
  if (editable) connect(this, &QComboBox::editTextChanged, this, changed);
  refresh();
}

void DBComboBox::SetItems(const std::vector<std::string>& items) {
  // Clearing and filling the list changes the current item and the edit text; the flag keeps this
  // from counting as typing.
  updating_ = true;
  clear();
  for (const std::string& s : items) addItem(qs(s));
  updating_ = false;
  refresh();
}

void DBComboBox::refresh() {
  updating_ = true;
  rt::data::Field* f = link_.field();
  if (!link_.modified) {
    std::string text;
    if (f) guardedCall([&] { text = f->Text(); });
    int i = findText(qs(text));
    if (isEditable()) setEditText(qs(text));
    setCurrentIndex(i);
    // Set again because setCurrentIndex can overwrite the edit line. With items A and B and the
    // field text C, findText gives -1, that index empties the line, and this call puts C back.
    if (isEditable()) setEditText(qs(text));
  }
  setEnabled(f != nullptr && !ReadOnly && link_.canModify());
  updating_ = false;
}

void DBComboBox::UpdateData() { writePending(currentText()); }

void DBComboBox::focusOutEvent(QFocusEvent* event) {
  commit();
  QComboBox::focusOutEvent(event);
}

// --- DBLookupComboBox -------------------------------------------------------------------

DBLookupComboBox::DBLookupComboBox(QWidget* parent, const char* name)
    : QComboBox(parent), DataControl(), listLink_([this] { reloadList(); }) {
  setObjectName(QString::fromLatin1(name));
  setEditable(false);
  // Connected to activated and not to currentIndexChanged, so selecting an item in refresh does
  // not write to the field.
  connect(this, &QComboBox::activated, this, [this](int index) { picked(index); });
  refresh();
}

void DBLookupComboBox::SetListSource(rt::data::DataSource* source, std::string keyField, std::string listField) {
  // Both names are stored first, because SetFieldName and SetDataSource can each trigger
  // reloadList, which reads them.
  keyField_ = std::move(keyField);
  listField_ = std::move(listField);
  listLink_.SetFieldName(listField_);
  listLink_.SetDataSource(source);
  reloadList();
}

// Keeps keys_ parallel to the items: keys_[i] belongs to item i. Rows are read by number, with no
// call that moves the list's current record. Without an open data set or either field, the list
// stays empty.
void DBLookupComboBox::reloadList() {
  updating_ = true;
  clear();
  keys_.clear();
  rt::data::DataSource* src = listLink_.DataSource();
  rt::data::DataSet* ds = src ? src->DataSet() : nullptr;
  if (ds && ds->Active()) {
    rt::data::Field* key = ds->FindField(keyField_);
    rt::data::Field* text = ds->FindField(listField_);
    if (key && text) {
      guardedCall([&] {
        for (int row = 0; row < ds->RecordCount(); ++row) {
          keys_.push_back(ds->RowValue(row, *key));
          addItem(qs(ds->RowDisplayText(row, *text)));
        }
      });
    }
  }
  updating_ = false;
  refresh();
}

void DBLookupComboBox::refresh() {
  // While reloadList is filling the list, keys_ and the items are incomplete; it calls refresh
  // itself at the end.
  if (updating_) return;
  updating_ = true;
  rt::data::Field* f = link_.field();
  int index = -1;
  if (f) {
    rt::data::Variant v = f->Value();
    for (std::size_t i = 0; i < keys_.size(); ++i)
      if (!v.isNull() && keys_[i] == v) {
        index = static_cast<int>(i);
        break;
      }
  }
  setCurrentIndex(index);
  setEnabled(f != nullptr && !ReadOnly && link_.canModify());
  updating_ = false;
}

void DBLookupComboBox::picked(int index) {
  if (updating_ || index < 0 || index >= static_cast<int>(keys_.size())) return;
  rt::data::Field* f = link_.field();
  // edit() can refresh the control and so put the old item back, which is why the key is taken
  // from the index argument and not from currentIndex().
  if (!f || ReadOnly || !link_.edit()) {
    refresh();
    return;
  }
  // Copied, so the value stays valid if writing it causes the list to be reloaded.
  rt::data::Variant key = keys_[static_cast<std::size_t>(index)];
  if (!guardedCall([&] { f->SetValue(key); })) refresh();
}

// --- DBCheckBox -------------------------------------------------------------------------

DBCheckBox::DBCheckBox(QWidget* parent, const char* name, std::string_view caption)
    : QCheckBox(qs(caption), parent), DataControl() {
  setObjectName(QString::fromLatin1(name));
  // clicked is not raised by setChecked, so refresh does not write back.
  connect(this, &QCheckBox::clicked, this, [this](bool checked) { clickedByUser(checked); });
  refresh();
}

void DBCheckBox::refresh() {
  updating_ = true;
  rt::data::Field* f = link_.field();
  bool on = false;
  // The comparison is exact: a text other than ValueChecked, an empty one included, shows as
  // unchecked.
  if (f) guardedCall([&] { on = f->Text() == ValueChecked; });
  setChecked(on);
  setEnabled(f != nullptr && !ReadOnly && link_.canModify());
  updating_ = false;
}

void DBCheckBox::clickedByUser(bool checked) {
  if (updating_) return;
  rt::data::Field* f = link_.field();
  if (!f || ReadOnly || !link_.edit()) {
    refresh();
    return;
  }
  // Uses the state passed by the click, since edit() may already have set the box back to the
  // field's old value.
  if (!guardedCall([&] { f->SetText(checked ? ValueChecked : ValueUnchecked); })) refresh();
}

// --- DBRadioGroup -------------------------------------------------------------------------

DBRadioGroup::DBRadioGroup(QWidget* parent, const char* name, std::string_view caption)
    : RadioGroup(parent, name, caption), DataControl() {
  connect(this, &RadioGroup::itemClicked, this, [this](int i) { clickedItem(i); });
}

// Values belong to the buttons by position. The refresh looks only at buttons that exist, so
// SetItems should come first for the right one to be checked at once.
void DBRadioGroup::SetValues(std::vector<std::string> values) {
  values_ = std::move(values);
  refresh();
}

void DBRadioGroup::refresh() {
  updating_ = true;
  rt::data::Field* f = link_.field();
  int index = -1;
  if (f) {
    std::string text;
    guardedCall([&] { text = f->Text(); });
    for (int i = 0; i < count(); ++i) {
      // A button beyond the end of values_ is compared by its caption: with two values and three
      // buttons, the third uses its caption. clickedItem chooses in the same way, and the two must
      // agree, or a clicked item would not be found again.
      std::string v = i < static_cast<int>(values_.size()) ? values_[static_cast<std::size_t>(i)] : us(button(i)->text());
      if (v == text) {
        index = i;
        break;
      }
    }
  }
  SetItemIndex(index);
  setEnabled(f != nullptr && !ReadOnly && link_.canModify());
  updating_ = false;
}

void DBRadioGroup::clickedItem(int index) {
  if (updating_) return;
  rt::data::Field* f = link_.field();
  if (!f || ReadOnly || !link_.edit()) {
    refresh();
    return;
  }
  std::string v = index < static_cast<int>(values_.size()) ? values_[static_cast<std::size_t>(index)] : us(button(index)->text());
  if (!guardedCall([&] { f->SetText(v); })) refresh();
}

// --- DBText -------------------------------------------------------------------------------

DBText::DBText(QWidget* parent, const char* name) : QLabel(parent), DataControl() {
  setObjectName(QString::fromLatin1(name));
  refresh();
}

// Nothing can be typed here, so modified plays no part and the display text is set each time.
void DBText::refresh() {
  rt::data::Field* f = link_.field();
  std::string text;
  if (f) guardedCall([&] { text = f->DisplayText(); });
  setText(qs(text));
}

// --- DBNavigator ----------------------------------------------------------------------------

namespace {
struct NavInfo {
  NavigateBtn which;
  const char* suffix;
  const char* hint;
  QStyle::StandardPixmap icon;
};
// The order of the rows is the order of the buttons from left to right. The suffix completes each
// button's objectName, so changing one breaks lookups by that name.
constexpr NavInfo kNav[] = {
    {nbFirst, "First", "Перший запис", QStyle::SP_MediaSkipBackward},
    {nbPrior, "Prior", "Попередній запис", QStyle::SP_MediaSeekBackward},
    {nbNext, "Next", "Наступний запис", QStyle::SP_MediaSeekForward},
    {nbLast, "Last", "Останній запис", QStyle::SP_MediaSkipForward},
    {nbInsert, "Insert", "Вставити запис", QStyle::SP_FileDialogNewFolder},
    {nbDelete, "Delete", "Видалити запис", QStyle::SP_DialogDiscardButton},
    {nbEdit, "Edit", "Редагувати запис", QStyle::SP_FileDialogDetailedView},
    {nbPost, "Post", "Зберегти зміни", QStyle::SP_DialogApplyButton},
    {nbCancel, "Cancel", "Скасувати зміни", QStyle::SP_DialogCancelButton},
    {nbRefresh, "Refresh", "Оновити дані", QStyle::SP_BrowserReload},
};
}  // namespace

DBNavigator::DBNavigator(QWidget* parent, const char* name, unsigned visibleButtons) : QWidget(parent) {
  setObjectName(QString::fromLatin1(name));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  // A button is made for each row, hidden ones too, so SetVisibleButtons can show it later without
  // rebuilding the layout.
  for (const NavInfo& n : kNav) {
    auto* b = new QToolButton(this);
    b->setObjectName(objectName() + QString::fromLatin1(n.suffix));
    b->setToolTip(QString::fromUtf8(n.hint));
    b->setIcon(QApplication::style()->standardIcon(n.icon));
    b->setAutoRaise(false);
    NavigateBtn which = n.which;
    connect(b, &QToolButton::clicked, this, [this, which] { BtnClick(which); });
    row->addWidget(b);
    buttons_.emplace_back(n.which, b);
  }
  // Takes up the spare width, so the buttons stay together at the start of the row.
  row->addStretch(1);
  SetVisibleButtons(visibleButtons);
}

DBNavigator::~DBNavigator() {
  if (source_) source_->RemoveLink(this);
}

void DBNavigator::SetDataSource(rt::data::DataSource* source) {
  if (source == source_) return;
  if (source_) source_->RemoveLink(this);
  source_ = source;
  if (source_) source_->AddLink(this);
  updateButtons();
}

void DBNavigator::SetVisibleButtons(unsigned buttons) {
  // The mask is tested bit by bit: nbFirst | nbLast is 1 + 8 = 9 and shows just those two.
  for (auto& [which, b] : buttons_) b->setVisible(buttons & which);
  updateButtons();
}

QToolButton* DBNavigator::button(NavigateBtn which) const {
  for (auto& [w, b] : buttons_)
    if (w == which) return b;
  return nullptr;
}

// Without an open data set neither callback runs. Otherwise BeforeAction comes first, and OnClick
// follows even when BeforeAction handled the click itself. An exception from a callback or the
// data set is reported and ends the sequence, so OnClick does not run after a failed action.
void DBNavigator::BtnClick(NavigateBtn which) {
  rt::data::DataSet* ds = source_ ? source_->DataSet() : nullptr;
  if (!ds || !ds->Active()) return;
  guardedCall([&] {
    bool handled = false;
    if (BeforeAction) BeforeAction(*this, which, handled);
    if (!handled) {
      // Text still in the controls goes into the row as the data set posts it.
      switch (which) {
        case nbFirst: ds->First(); break;
        case nbPrior: ds->Prior(); break;
        case nbNext: ds->Next(); break;
        case nbLast: ds->Last(); break;
        case nbInsert: ds->Insert(); break;
        case nbDelete:
          // This return leaves the whole lambda, so a declined delete skips OnClick as well.
          if (ConfirmDelete && MessageDlg("Видалити запис?", MsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
          ds->Delete();
          break;
        case nbEdit: ds->Edit(); break;
        case nbPost: ds->Post(); break;
        case nbCancel: ds->Cancel(); break;
        case nbRefresh: ds->Refresh(); break;
      }
    }
    if (OnClick) OnClick(*this, which);
  });
}

void DBNavigator::DataSetChanged() { updateButtons(); }

void DBNavigator::SourceDestroyed(rt::data::DataSource* source) {
  if (source != source_) return;
  // Only forgotten, with no RemoveLink call, because the source is already being destroyed.
  source_ = nullptr;
  updateButtons();
}

// Derives every button's state afresh from the data set. For an open, modifiable data set without
// rows, in browse state, Insert and Refresh are on while Delete, Edit, Post and Cancel are off.
void DBNavigator::updateButtons() {
  rt::data::DataSet* ds = source_ ? source_->DataSet() : nullptr;
  bool active = ds && ds->Active();
  bool editing = active && (ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert);
  bool canModify = active && ds->CanModify();
  // A missing or closed data set counts as empty, and the test order keeps IsEmpty from being
  // called on it.
  bool empty = !active || ds->IsEmpty();
  for (auto& [which, b] : buttons_) {
    bool on = false;
    switch (which) {
      case nbFirst:
      case nbPrior: on = active && !ds->Bof(); break;
      case nbNext:
      case nbLast: on = active && !ds->Eof(); break;
      case nbInsert: on = canModify; break;
      case nbDelete: on = canModify && !empty; break;
      case nbEdit: on = canModify && !editing && !empty; break;
      case nbPost:
      case nbCancel: on = editing; break;
      case nbRefresh: on = active; break;
    }
    b->setEnabled(on);
  }
}

}  // namespace rt::ui
