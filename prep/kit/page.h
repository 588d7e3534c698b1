// The page contract between the main window and its page forms, carried out
// by the PageForm base, and the registration table of the pages.
//
// A page registers its data sets once (DefineQuery, AddDataSet); the base's
// OpenPage points them at their folders and opens them, ClosePage closes
// them, SaveChanges writes what the controls hold, posts pending edits and
// applies the cached updates, and BindSave makes a button "Зберегти" with
// Ctrl+S anywhere on the page. A page overrides only what is its own.
#pragma once

#include <QAbstractButton>
#include <QBoxLayout>
#include <QPushButton>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "runtime/data/dataset.h"
#include "common/layout.h"
#include "common/ui/startup.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/data/updatesql.h"
#include "runtime/ui/forms.h"

namespace prep {

// The folder a page's data set is pointed at when the page opens.
enum class DataFolder { Database, Dozvil, Reference };
std::string FolderPath(DataFolder folder);  // Data->DBPath, DozvilPath, NSIPath

// A field that a query over a declared table reads from another table
// joined to it (DefineQuery): the column as the statement names it
// ("P.TCODE", or "P.TCODE AS CODE"), its type and size, and whether it holds
// text in the stored text form.
struct JoinedField {
  std::string column;
  rt::data::FieldType type = rt::data::FieldType::Float;
  int size = 0;
  bool stored = false;
};

// How a query over a table of a declared layout reads it (DefineQuery).
struct QueryParts {
  // Layout fields in the order read; "FIELD AS ALIAS" reads one under
  // another name. Empty: every field of the layout.
  std::vector<std::string> columns = {};
  std::vector<std::string> except = {};  // with every field: those left out
  std::string where = {};                // the condition, without WHERE
  std::string orderBy = {};              // the order, without ORDER BY
  DataFolder folder = DataFolder::Database;
  // Other tables joined to it: the alias the table is read under ("IVA";
  // its own columns are then read as "IVA.FIELD"), the join clauses after
  // it, and the fields read from the joined tables, which the update
  // statements never write: where `columns` names one (by its field name)
  // in that place, else after the table's own.
  std::string alias = {};
  std::string joins = {};
  std::vector<JoinedField> joined = {};
};

class PageForm : public rt::ui::Form {
  Q_OBJECT

 public:
  using Form::Form;

  // --- the contract (a success flag where the page reports one; the main
  // window does not look at it)
  // Once for every page at each database open (under the progress window):
  // creates, upgrades and fills the page's tables.
  virtual bool BuildTables() { return true; }
  // When the user picks the page: ClosePage, then the registered data sets
  // pointed at their folders and opened, in the order registered.
  virtual bool OpenPage();
  // When the user leaves the page (and when a database is opened or the
  // window closes): the registered data sets closed; unapplied edits are
  // dropped.
  virtual bool ClosePage();
  // Right after OpenPage of the emission-source, source-of-release,
  // emissions and gas-cleaning pages: loads the page's field captions into
  // the field/constraint filter dialog.
  virtual void SetupFilterFields() {}
  // Asked before the page is left (the proposals page); false keeps it.
  virtual bool ConfirmLeave() { return true; }

  // Whether the page holds edits that "Зберегти" writes: a data-aware
  // control's text not yet written into its field, or a registered data
  // set's edit not posted or cached updates not applied. A page with edits
  // of its own elsewhere adds them.
  virtual bool HasPendingEdits() const;
  // Before the page is left (another page picked, another database opened,
  // the program closed): with pending edits, the question "Увага!" whether
  // to save them. Yes saves (SaveChanges through the error policy of page
  // actions) and answers true only when nothing is left pending, so a save
  // that fails keeps the page and its edits; No drops the edits
  // (DropPendingEdits) and answers true; Cancel answers false and nothing
  // changes. Without pending edits it answers true and asks nothing.
  bool AskToSaveOnLeave();
  // The pending edits of the registered data sets dropped: an edit
  // cancelled, cached updates cancelled; the controls show the fields again.
  virtual void DropPendingEdits();

  // "Зберегти": every control's pending text written, then, for each
  // registered data set with cached updates in the save order, a pending
  // edit posted and the cached updates applied; a data set that writes each
  // post at once has its pending edit posted. A failure stops there; what
  // was applied before it stays applied, the rest stays pending.
  virtual void SaveChanges();

  // How the page labels a field or a column of its declared tables: the
  // field's display label, else the caption of a control of it or the title
  // of its grid column; the name itself when the page shows it nowhere.
  std::string FieldCaption(const std::string& name) const;

  // The handlers of the text fields in the stored text form, bound by
  // DefineQuery to the fields the layout keeps stored.
  void GetText(rt::data::Field& Sender, std::string& Text, bool DisplayText);
  void SetText(rt::data::Field& Sender, const std::string& Text);
  // Binds the two handlers to a field (the stored fields of a page's own
  // lookup queries).
  void BindStoredText(rt::data::Field& field);

 protected:
  // Registers a data set: opened by OpenPage (in this order), closed by
  // ClosePage, its cached updates applied by SaveChanges.
  void AddDataSet(rt::data::DataSet& dataSet, DataFolder folder = DataFolder::Database);
  // The order SaveChanges applies in, when it is not the order registered.
  void SetSaveOrder(std::vector<rt::data::DataSet*> order) { saveOrder_ = std::move(order); }
  // A query over a declared table ("DOZVIL\\OBJ.DB" names DOZVIL's OBJ.DB
  // from the database folder): its SQL, persistent fields typed from the
  // layout, cached updates, the stored-text handlers on the stored fields,
  // registered (AddDataSet).
  void DefineQuery(rt::data::Query& query, const char* name, const std::string& table, const QueryParts& parts = {});
  // A declared table edited directly, each post written at once: its file,
  // persistent fields typed from the layout, the stored-text handlers on
  // the stored fields, registered (AddDataSet) on its folder.
  void DefineTable(rt::data::Table& table, const char* name, const std::string& fileName,
                   DataFolder folder = DataFolder::Dozvil);
  // Points a registered data set at its folder and opens it, for a page that
  // opens its data sets step by step.
  void OpenDataSet(rt::data::DataSet& dataSet);
  // A persistent field of a query, typed from the field `column` of the
  // declared table (its file name, "DEV.DB") and named `field` (the column
  // when empty), with the stored-text handlers when the layout keeps the
  // column stored: a query over several tables makes its fields so.
  rt::data::Field& AddLayoutField(rt::data::Query& query, const std::string& table, const std::string& column,
                                  const std::string& field = {});
  // The cached changes of a query over a one-row table (DefineQuery): a
  // change (or an insert, which an edit of an empty query is) sets every
  // field the query reads in every row of the table, and a table without a
  // row gets one with them; a delete of the query writes nothing.
  void UseOneRowUpdate(rt::data::Query& query);
  // The statements of a query over a keyed table (DefineQuery), in the
  // update object: insert of the fields it reads, update of them and delete
  // where the key fields equal their values as read. A field given a
  // constant is written by the insert with it and never updated; as a key
  // it is compared with the constant. A change or delete whose old key names
  // other than exactly one row fails ("Update failed") before anything is
  // written.
  void UseKeyedUpdate(rt::data::Query& query, rt::data::UpdateSQL& update, const std::vector<std::string>& keys,
                      const std::vector<std::pair<std::string, std::string>>& constants = {});
  // The cached changes of a query over a table whose rows may be alike in
  // every key, or in every field (PRO.DB, seeded with a row for each product
  // of one production): a change or delete is written to the row of the
  // table that holds the old values of every field the query reads, and
  // where several rows hold them all, to the first of them (rows alike in
  // every field differ in nothing a change could be meant for); a change
  // keeps the fields the query does not read. An insert appends the row. A
  // change or delete that finds no such row fails ("Update failed", with
  // the table and the row) before anything is written.
  void UseWholeRowUpdate(rt::data::Query& query);

  // The button whose click runs SaveChanges (through the error policy of
  // page actions), pressed by Ctrl+S anywhere on the page.
  void BindSave(QAbstractButton* button);
  // The page's body, a panel "PanelBody" filling the page, and its layout.
  QVBoxLayout* MakeBody(QWidget*& body);
  // "Зберегти" (BitBtnApply, bound by BindSave) at the right of a row of its
  // own at the end of the layout, after the widgets `right` ("Сформувати
  // заново" ...); the widgets `left` (a navigator ...) start the row.
  QPushButton* AddSaveRow(QBoxLayout* layout, QWidget* parent, std::initializer_list<QWidget*> left = {},
                          std::initializer_list<QWidget*> right = {});

  // Runs a step of the page; a failure shows an error box with its message
  // as text and the caption, closes the page and gives false. Abort gives
  // false without a box.
  bool Attempt(const std::string& caption, const std::function<void()>& step);
  // The same for the pages whose opening or building fails without a box:
  // any failure closes the page and gives false.
  bool AttemptQuietly(const std::function<void()>& step);

  // "Сформувати заново" of DOZVIL tables of the page: for each table in
  // turn, its rows are saved when keepData, the page is closed, the table is
  // set aside (TableSetAside), BuildTables makes it again as a missing table
  // and the saved rows come back by the layout's merge keys; then the page
  // opens again. `build` stands for BuildTables where another page builds
  // the table. A build that fails (it reports itself, or throws) or a merge
  // that fails ends the rebuild with the old table and its rows put back,
  // and the page opens again on it.
  void RebuildTables(const std::vector<std::string>& tables, bool keepData,
                     const std::function<bool()>& build = {});

  // "Копіювати з іншого об'єкта": the rows of DOZVIL\<table> in another
  // object's database folder replace this database's rows of that table,
  // field by field of the same name. The other table is read whole first,
  // so choosing this database itself changes nothing; the rows are written
  // whole or not at all. With no such table there, the box "Таблиця не
  // знайдена" and nothing else. The page is closed meanwhile and opened
  // again.
  void CopyTableFromObject(const std::string& folder, const std::string& table);

 private:
  struct Registered {
    rt::data::DataSet* dataSet;
    DataFolder folder;
  };
  // A query over a declared table: the table as named and, for each field
  // the query reads, the table's column.
  struct LayoutQuery {
    rt::data::Query* query;
    std::string table;
    std::vector<std::pair<std::string, std::string>> columns;  // field, column
  };
  const LayoutQuery& layoutQuery(const rt::data::Query& query) const;
  // A persistent field of a layout field, with the stored-text handlers
  // when the layout keeps it stored.
  rt::data::Field& addLayoutField(rt::data::DataSet& dataSet, const common::Layout& layout,
                                  const common::LayoutField& field, const std::string& name);

  std::vector<Registered> dataSets_;
  std::vector<rt::data::DataSet*> saveOrder_;
  std::vector<LayoutQuery> layoutQueries_;
};

// --- the registration table of the pages --------------------------------------

// The picture of a contents item: a page kept in grids or a document.
enum class ContentsIcon { Document, Grid };

// One item of the main window's contents list, in list order.
struct PageEntry {
  const char* className;  // "TFormIntro"
  const char* caption;    // "Вступна частина"
  ContentsIcon icon;
  // Creates the page form at start-up (setting its global instance), and
  // frees it at the end; nullptr while the page is not built.
  PageForm* (*create)() = nullptr;
  void (*destroy)() = nullptr;
};

// An entry whose form is the class T with the global instance *Instance.
template <class T, T** Instance>
constexpr PageEntry PageOf(const char* className, const char* caption, ContentsIcon icon) {
  return {className, caption, icon, []() -> PageForm* { return *Instance = new T(); },
          [] {
            delete *Instance;
            *Instance = nullptr;
          }};
}

// A form of the pages' library that the program creates at start-up besides
// the pages (one that is never shown, or a dialog whose create sets the
// main window's hooks that reach it), found by its class name: an entry of
// the start-up order (common/ui/startup.h).
using common::ui::FormEntry;
using common::ui::FormOf;

}  // namespace prep
