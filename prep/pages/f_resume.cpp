/*
 * Edits two single-row tables side by side: the summary text and its file name through a query on
 * RESUME.DB, and five switches through a table component on COM.DB. The two have separate data
 * sources, so a change in one does not put the other into editing. Both tables are ensured before
 * the page opens, but the rebuild button deals with RESUME.DB alone.
 */
#include "prep/pages/f_resume.h"

#include <QHBoxLayout>

#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/rebuild.h"
#include "prep/kit/widgets.h"
#include "prep/pages/f_com.h"
#include "prep/pages/attach.h"
#include "runtime/ui/controls.h"

namespace prep {

TFormResume* FormResume = nullptr;

TFormResume::TFormResume() : PageForm("FormResume") {
  SetBorderStyle(rt::ui::BorderStyle::None);
  DefineQuery(QueryResume, "QueryResume", "DOZVIL\\RESUME.DB");
  // The table has one row, so no key columns are named here, unlike on the page of sources.
  UseOneRowUpdate(QueryResume);
  DefineTable(TabCom, "TabCom", "COM.DB");
  DataSourceResume.SetDataSet(&QueryResume);
  DataSourceCom.SetDataSet(&TabCom);

  QWidget* body;
  QVBoxLayout* v = MakeBody(body);
  LabelTitle = MakeHeading(body, "LabelTitle", "Популярне резюме та інформація для ознайомлення громадськості");
  v->addWidget(LabelTitle);
  Memo1 = new rt::ui::DBMemo(body, "Memo1");
  Memo1->SetDataSource(&DataSourceResume);
  Memo1->SetDataField("RESUM");
  v->addWidget(Memo1, 1);

  auto* file = new QHBoxLayout();
  DBEditFileName = new rt::ui::DBEdit(body, "DBEditFileName");
  DBEditFileName->SetDataSource(&DataSourceResume);
  DBEditFileName->SetDataField("RESFILE");
  BitBtnBrowse = MakeButton(body, "BitBtnBrowse", "...", [this] { BitBtnBrowseClick(); });
  BitBtnBrowse->setFixedWidth(BitBtnBrowse->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
  file->addWidget(rt::ui::makeLabel(body, "Label1", "Файл (DOC, RTF)"));
  file->addWidget(DBEditFileName, 1);
  file->addWidget(BitBtnBrowse);
  v->addLayout(file);

  QLabel* parts =
      rt::ui::makeLabel(body, "Label2", "Інформація про отримання дозволу для ознайомлення з нею громадськості включає:");
  parts->setWordWrap(true);
  v->addWidget(parts);
  // The box number is the index plus one: index 0 makes DBCheckBox1, bound to Inc1 and captioned
  // with kPublicInfoParts[0]. The captions must have at least as many entries as the array, and in
  // the order of the Inc fields.
  for (std::size_t i = 0; i < DBCheckBox.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    auto* box = new rt::ui::DBCheckBox(body, ("DBCheckBox" + n).c_str(), kPublicInfoParts[i]);
    box->ValueChecked = "0";
    box->ValueUnchecked = "1";
    box->SetDataSource(&DataSourceCom);
    box->SetDataField("Inc" + n);
    DBCheckBox[i] = box;
    v->addWidget(box);
  }

  BitBtn2 = MakeButton(body, "BitBtn2", "Сформувати заново", [this] { BitBtn2Click(); });
  // No navigator is passed, as there are no rows to move between.
  BitBtnApply = AddSaveRow(v, body, {}, {BitBtn2});
}

// Closes the page while the query and the table, both members, still exist.
TFormResume::~TFormResume() { ClosePage(); }

bool TFormResume::BuildTables() {
  ClosePage();
  // An older RESUME.DB holding the summary in a string is made again with a
  // memo, its row keeping its values; COM.DB is made when missing, with
  // every part included.
  return Attempt("Помилка при створенні \"Резюме\"", [] {
    EnsureTable(Data->DozvilPath, "RESUME.DB");
    EnsureTable(Data->DozvilPath, "COM.DB");
  });
}

bool TFormResume::OpenPage() {
  return Attempt("Помилка при відкритті \"Резюме\"", [this] { PageForm::OpenPage(); });
}

void TFormResume::BitBtnBrowseClick() { pages::ChooseAttachment(QueryResume, "RESFILE", "DOC|*.doc|RTF|*.rtf"); }

// COM.DB is never made again.
void TFormResume::BitBtn2Click() {
  // The user's answer arrives as keep and decides whether the present summary is carried over into
  // the new table.
  AskRebuildTable([this](bool keep) { RebuildTables({"RESUME.DB"}, keep); });
}

}  // namespace prep
