// The technological-norms picker "Технологічні нормативи": a modal window
// over the reference tables of standards in the program folder's technorm
// (common/layouts/technorm.txt), documents TNDOC.DB, their items TNSEC.DB,
// the standards of an item TNRULE.DB and the substances of an item TNSUB.DB
// with their names from the reference bases PDK.DBF and OBLIK.DBF. Each
// level follows its master's current record. The choice is the current
// record of every level when the window is closed with "ОК" (result 1).
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <functional>
#include <string>
#include <vector>

#include "runtime/data/query.h"
#include "runtime/ui/dbgrid.h"
#include "runtime/ui/forms.h"

namespace prep {

// A view of whole records of a data set, `RowCount` of them one under
// another, each drawn as text by `format` from the visible row's position;
// the current record is marked and always among those shown, a click on
// another makes it current, the bar at the right moves the cursor. A
// double click on a record runs OnDblClick.
class RecordView : public QWidget, private rt::data::DataLink {
  Q_OBJECT

 public:
  using Format = std::function<QString(rt::data::DataSet& dataSet, int row)>;
  RecordView(QWidget* parent, const char* name, rt::data::DataSource* source, Format format);
  ~RecordView() override;

  void SetRowCount(int count);
  int RowCount() const { return static_cast<int>(cells_.size()); }
  // The text of the record shown at place `i` ("" for an empty place).
  QString CellText(int i) const;
  std::function<void()> OnDblClick;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void DataSetChanged() override { refresh(); }
  void RecordChanged(rt::data::Field*) override { refresh(); }
  void Scrolled(int) override { refresh(); }
  void SourceDestroyed(rt::data::DataSource* source) override;
  void refresh();
  rt::data::DataSet* dataSet() const;

  rt::data::DataSource* source_;
  Format format_;
  std::vector<QLabel*> cells_;
  QWidget* cellBox_;
  QScrollBar* bar_;
  int top_ = -1;
  bool refreshing_ = false;
};

class TFormTNorm : public rt::ui::Form {
  Q_OBJECT

 public:
  TFormTNorm();
  ~TFormTNorm() override;

  // The four queries closed, pointed at the program folder's technorm (the
  // substances' SQL naming PDK.DBF and OBLIK.DBF of the reference folder)
  // and opened in order. A missing table throws its error; the queries
  // are closed again then.
  void OpenNorms();
  // Each query closed when open, the substances first.
  void CloseNorms();
  // Whether the four queries are open.
  bool NormsOpen() const;

  // A level's title bar clicked (or its record's text double-clicked): a
  // level showing one record shows six in a panel of 360 pixels, the other
  // levels hidden, titled "... (закрити)"; else back to one record, 81
  // pixels, every level shown.
  void PanelDocTClick();
  void PanelSecTClick();
  void PanelRuleTClick();

  // The display text of the picker's text and memo fields.
  static void TabTNDocNAMEGetText(rt::data::Field& Sender, std::string& Text, bool DisplayText);

  rt::data::Query QueryTNDoc, QueryTNSec, QueryTNRule, QueryTNSub;
  rt::data::DataSource DSTNDoc, DSTNSec, DSTNRule, DSTNSub;

  // One level of the picker: its panel, title bar, record view and title.
  struct Level {
    QFrame* Panel;
    QPushButton* Title;
    RecordView* View;
    const char* caption;
  };
  Level Doc, Sec, Rule;
  rt::ui::DBGrid* DBGridSub;
  QPushButton* ButtonOk;
  QPushButton* ButtonCancel;

 private:
  void toggle(Level& level);
  Level makeLevel(QWidget* parent, const char* name, const char* caption, rt::data::DataSource* source,
                  RecordView::Format format, void (TFormTNorm::*click)());
  std::string subSql_;  // the substances' SQL with its placeholders
};

extern TFormTNorm* FormTNorm;

}  // namespace prep
