// The contents dialog of the substantiation ("ЗМІСТ Обгрунтування"): the
// outline of its 34 sections and sub-sections, each ticked or not and, for
// the main sections, numbered. The defaults follow the object's hazard
// class, whether the object is newly created and the public-part switches
// of DOZVIL\COM.DB; the user's changes last until the next FillDefaults
// (another database, the settings saved, "Обрати за замовчанням"). Nothing
// of the outline is stored. The RTF route asks SectionNumber for each
// section it writes.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <string>

#include "runtime/data/clientdataset.h"
#include "runtime/data/datasource.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbctrlgrid.h"
#include "runtime/ui/forms.h"

namespace docgen {

class TFormCont : public rt::ui::Form {
  Q_OBJECT

 public:
  TFormCont();
  ~TFormCont() override;

  // Rebuilds CDSContents with the defaults and moves to its first row.
  void FillDefaults();
  // The chapter text of a section: "" for a code not in the outline, "0"
  // for an unticked row, "" for a ticked row without a number, else the
  // number.
  std::string SectionNumber(const std::string& code);
  // "Обрати за замовчанням".
  void Button1Click();
  // "Зміст обгрунтування ..." of the main window: the first row, the dialog
  // shown modally.
  void ShowContents();

  // IDX (string 20), CHK (integer), CHP (integer, empty for sub-sections),
  // NAM (string 255), one row per outline entry in outline order.
  rt::data::ClientDataSet CDSContents;
  rt::data::DataSource DataSourceContents;

  rt::ui::DBCtrlGrid* DBCtrlGrid1;
  rt::ui::DBCheckBox* DBCheckBoxCHK;
  rt::ui::DBEdit* DBEditCHP;
  rt::ui::DBText* DBTextNAM;
  QLabel* Label1;
  QLabel* Label2;
  QPushButton* Button1;

 protected:
  void FormClose() override;

 private:
  void readSwitches(int (&inc)[6]);
};

extern TFormCont* FormCont;

}  // namespace docgen
