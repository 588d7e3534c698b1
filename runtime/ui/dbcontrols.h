// Data-aware controls bound to one field of a data source: edit, memo,
// combo box, lookup combo box, check box, radio group and label, and the
// navigator with a chosen set of buttons.
//
// A control shows the field of the current row and follows the data set.
// What the user types is written to the field (through its text, so the
// field's OnSetText runs) when the control loses the focus, when Enter is
// pressed in an edit, and when its data set posts the row (Post, and the
// implicit posts of moves: DataLink::UpdateData). commitPendingEdits writes
// every control's text at once, reporting a refusal instead of raising it.
// A control whose source is destroyed shows nothing.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "runtime/data/dataset.h"
#include "runtime/ui/controls.h"

namespace rt::ui {

// The link of one control to a field of a data source.
class FieldLink final : public rt::data::DataLink {
 public:
  explicit FieldLink(std::function<void()> refresh) : refresh_(std::move(refresh)) {}
  // Shows the field's value in the control again.
  void refreshControl() { refresh_(); }
  ~FieldLink() override;
  FieldLink(const FieldLink&) = delete;
  FieldLink& operator=(const FieldLink&) = delete;

  void SetDataSource(rt::data::DataSource* source);
  rt::data::DataSource* DataSource() const { return source_; }
  void SetFieldName(std::string name);
  const std::string& FieldName() const { return fieldName_; }
  // The field when the data set is open and has it.
  rt::data::Field* field() const;
  bool canModify() const;
  // Puts the data set into editing (AutoEdit); false when it cannot be.
  bool edit();

  bool modified = false;  // the control holds text not yet written
  // Called when the data set posts the row (DataLink::UpdateData).
  std::function<void()> OnUpdateData;

 private:
  void UpdateData() override {
    if (OnUpdateData) OnUpdateData();
  }
  void DataSetChanged() override;
  void RecordChanged(rt::data::Field* f) override;
  void StateChanged() override;
  void Scrolled(int) override { refresh_(); }
  void SourceDestroyed(rt::data::DataSource* source) override;

  std::function<void()> refresh_;
  rt::data::DataSource* source_ = nullptr;
  std::string fieldName_;
  bool entering_ = false;  // inside edit(): keep what the control holds
};

// How the form labels a control: the text of the label whose buddy it is,
// without its mnemonic mark and closing colon; empty when none.
std::string controlLabel(const QWidget* control);

// Every data-aware control under root writes its pending text to its field;
// false when one of them failed (its error was reported).
bool commitPendingEdits(QWidget* root);

// Common part of the text controls.
class DataControl {
 public:
  virtual ~DataControl() = default;
  void SetDataSource(rt::data::DataSource* source) { link_.SetDataSource(source); }
  void SetDataField(std::string name) { link_.SetFieldName(std::move(name)); }
  rt::data::Field* Field() const { return link_.field(); }
  FieldLink& link() { return link_; }
  // Writes pending text to the field; raises what the field raises (the
  // data set calls it before a post).
  virtual void UpdateData() {}
  // UpdateData with a refusal reported to the user; false then.
  virtual bool commit();
  bool ReadOnly = false;

 protected:
  DataControl() : link_([this] { refresh(); }) {
    link_.OnUpdateData = [this] { UpdateData(); };
  }
  // Shows the field's value (unless text is pending) and the control's state.
  virtual void refresh() = 0;
  // The user changed the control's text: the data set goes into editing, or
  // the control shows the field again when it cannot.
  void userChanged();
  // Writes the pending text to the field; false when none was pending.
  bool writePending(const QString& text);
  FieldLink link_;
  bool updating_ = false;  // the control is being set from the field
};

class DBEdit : public QLineEdit, public DataControl {
  Q_OBJECT

 public:
  DBEdit(QWidget* parent, const char* name);
  void UpdateData() override;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh() override;
};

class DBMemo : public QPlainTextEdit, public DataControl {
  Q_OBJECT

 public:
  DBMemo(QWidget* parent, const char* name);
  void UpdateData() override;

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void refresh() override;
};

// A combo box whose items are fixed texts; editable or a drop-down list.
class DBComboBox : public QComboBox, public DataControl {
  Q_OBJECT

 public:
  DBComboBox(QWidget* parent, const char* name, bool editable = false);
  void SetItems(const std::vector<std::string>& items);
  void UpdateData() override;

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void refresh() override;
};

// A drop-down list of ListField from the list source; picking one writes its
// KeyField value into the data field.
class DBLookupComboBox : public QComboBox, public DataControl {
  Q_OBJECT

 public:
  DBLookupComboBox(QWidget* parent, const char* name);
  void SetListSource(rt::data::DataSource* source, std::string keyField, std::string listField);
  // Re-reads the list (after the list data set changed).
  void reloadList();

 private:
  void refresh() override;
  void picked(int index);
  FieldLink listLink_;
  std::string keyField_, listField_;
  std::vector<rt::data::Variant> keys_;
};

// Checked when the field's text equals ValueChecked; writes ValueChecked or
// ValueUnchecked.
class DBCheckBox : public QCheckBox, public DataControl {
  Q_OBJECT

 public:
  DBCheckBox(QWidget* parent, const char* name, std::string_view caption);
  std::string ValueChecked = "True";
  std::string ValueUnchecked = "False";

 private:
  void refresh() override;
  void clickedByUser(bool checked);
};

// The item whose value (Values, else the item's caption) equals the field's
// text is checked; a click writes that value.
class DBRadioGroup : public RadioGroup, public DataControl {
  Q_OBJECT

 public:
  DBRadioGroup(QWidget* parent, const char* name, std::string_view caption = {});
  void SetValues(std::vector<std::string> values);

 private:
  void refresh() override;
  void clickedItem(int index);
  std::vector<std::string> values_;
};

// A label showing the field's display text.
class DBText : public QLabel, public DataControl {
  Q_OBJECT

 public:
  DBText(QWidget* parent, const char* name);

 private:
  void refresh() override;
};

// --- Navigator ----------------------------------------------------------------------

enum NavigateBtn : unsigned {
  nbFirst = 1u << 0,
  nbPrior = 1u << 1,
  nbNext = 1u << 2,
  nbLast = 1u << 3,
  nbInsert = 1u << 4,
  nbDelete = 1u << 5,
  nbEdit = 1u << 6,
  nbPost = 1u << 7,
  nbCancel = 1u << 8,
  nbRefresh = 1u << 9,
};
inline constexpr unsigned kAllNavigateButtons = (1u << 10) - 1;

class DBNavigator : public QWidget, private rt::data::DataLink {
  Q_OBJECT

 public:
  DBNavigator(QWidget* parent, const char* name, unsigned visibleButtons = kAllNavigateButtons);
  ~DBNavigator() override;
  void SetDataSource(rt::data::DataSource* source);
  void SetVisibleButtons(unsigned buttons);
  // Delete asks "Видалити запис?" (OK/Cancel) first when set.
  bool ConfirmDelete = true;
  // The button of one kind (objectName: navigator name + "First", "Prior" ...).
  QToolButton* button(NavigateBtn which) const;
  void BtnClick(NavigateBtn which);
  // Runs before the button's action; set handled to skip the action.
  std::function<void(DBNavigator& Sender, NavigateBtn Button, bool& handled)> BeforeAction;
  std::function<void(DBNavigator& Sender, NavigateBtn Button)> OnClick;

 private:
  void DataSetChanged() override;
  void StateChanged() override { updateButtons(); }
  void RecordChanged(rt::data::Field*) override { updateButtons(); }
  void Scrolled(int) override { updateButtons(); }
  void SourceDestroyed(rt::data::DataSource* source) override;
  void updateButtons();

  rt::data::DataSource* source_ = nullptr;
  std::vector<std::pair<NavigateBtn, QToolButton*>> buttons_;
};

}  // namespace rt::ui
