#include "prep/pages/f_mat.h"

#include <QHBoxLayout>
#include <algorithm>

#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/fileops.h"
#include "prep/kit/rebuild.h"
#include "prep/kit/widgets.h"
#include "runtime/data/query.h"
#include "runtime/tables/table.h"
#include "runtime/ui/controls.h"

namespace prep {

TFormMat* FormMat = nullptr;

namespace tb = rt::tables;

namespace {

// The materials with the attributes of the older table, per name, unit and
// attributes, with the summed use.
const char* const kQueryMat =
    "SELECT m.SI_SM, SUM(m.QUON_SM) AS QUON_SM, t.MATNAME, t.MATKIND, t.STORAGE, t.DESTIN\n"
    "FROM MATERIAL.DBF m, \"DOZVIL\\MAT.DB\" t\n"
    "WHERE t.MATNAME = m.NAME_SM\n"
    "GROUP BY m.SI_SM, t.MATNAME, t.MATKIND, t.STORAGE, t.DESTIN\n"
    "ORDER BY t.MATNAME";
// The materials of the productions PRO.DBF holds, per name and unit, with
// the summed use. A production comes once for each of its products in
// PRO.DBF, so it is looked up there rather than joined, and each material
// row is counted once.
const char* const kQueryTabMat =
    "SELECT m.NAME_SM, m.SI_SM, SUM(m.QUON_SM) AS QUON_SM\n"
    "FROM MATERIAL.DBF m\n"
    "WHERE m.CODE_PRO IN (SELECT p.CODE_PRO FROM PRO.DBF p)\n"
    "GROUP BY m.NAME_SM, m.SI_SM\n"
    "ORDER BY m.NAME_SM";

// The rows of a seeding query appended to the new MATER.DB (texts as they
// stand, in the stored form), when the first row's use is greater than 0.
void seed(const std::string& path, const char* sql, const std::vector<std::pair<const char*, const char*>>& fields) {
  rt::data::Query q;
  q.Name = "QueryMat";
  q.SetDatabaseName(Data->DBPath);
  q.SQL.SetText(sql);
  q.Open();
  q.First();
  if (!q.Eof() && !q.FieldByName("QUON_SM").IsNull() && q.FieldByName("QUON_SM").AsFloat() > 0) {
    for (; !q.Eof(); q.Next()) {
      NamedValues row;
      for (const auto& [to, from] : fields) row.emplace_back(to, q.FieldByName(from).Value());
      AppendRow(path, row);
    }
  }
  q.Close();
}

}  // namespace

TFormMat::TFormMat() : PageForm("FormMat") {
  SetBorderStyle(rt::ui::BorderStyle::None);
  DefineTable(TabMat, "TabMat", "MATER.DB");
  DataSourceMat.SetDataSet(&TabMat);

  QWidget* body;
  QVBoxLayout* v = MakeBody(body);
  LabelTitle = MakeHeading(body, "LabelTitle", "Сировина, допоміжні матеріали, які необхідні для випуску продукції");
  v->addWidget(LabelTitle);
  DBGrid1 = MakeGrid(body, "DBGrid1", &DataSourceMat,
                     {{"MATNAME", "Назва", 220},
                      {"MATKIND", "Тип", 180},
                      {"DESTIN", "Призначення", 160},
                      {"STORAGE", "Умови зберігання", 160},
                      {"QUON_SM", "Викор. (на рік)", 100},
                      {"SI_SM", "од.вим.", 60},
                      {"DOC", "Документація", 200}});
  // The hints over their columns; nothing enforces them here.
  DBGrid1->Columns()[0].Band = "унікальне ключове поле";
  DBGrid1->Columns()[1].Band = "слід вибрати";
  DBGrid1->Columns()[1].PickList = kMaterialKinds;
  DBGrid1->Columns()[4].Band = "натуральне число";
  DBGrid1->Columns()[4].Width =
      std::max(DBGrid1->Columns()[4].Width, DBGrid1->fontMetrics().horizontalAdvance(rt::ui::qs("натуральне число")) + 16);
  DBGrid1->columnsChanged();
  v->addWidget(DBGrid1, 1);

  DBNavigator3 = MakeNavigator(body, "DBNavigator3", &DataSourceMat);
  BitBtn1 = MakeButton(body, "BitBtn1", "Сформувати заново", [this] { BitBtn1Click(); });
  BitBtnApply = AddSaveRow(v, body, {DBNavigator3}, {BitBtn1});
}

TFormMat::~TFormMat() { ClosePage(); }

bool TFormMat::BuildTables() {
  ClosePage();
  return Attempt("Помилка при створенні \"Матеріали\"", [] {
    EnsureTable(Data->DozvilPath, "MATER.DB", [](const std::string& path) {
      if (FileExists(Data->DozvilPath + "\\MAT.DB"))
        seed(path, kQueryMat,
             {{"MATNAME", "MATNAME"}, {"QUON_SM", "QUON_SM"}, {"SI_SM", "SI_SM"}, {"MATKIND", "MATKIND"},
              {"STORAGE", "STORAGE"}, {"DESTIN", "DESTIN"}});
      else
        seed(path, kQueryTabMat, {{"MATNAME", "NAME_SM"}, {"QUON_SM", "QUON_SM"}, {"SI_SM", "SI_SM"}});
    });
  });
}

bool TFormMat::OpenPage() {
  return Attempt("Помилка при відкритті \"Матеріали\"", [this] { PageForm::OpenPage(); });
}

// The older attribute table goes too, so the fresh seed comes from the
// materials of the productions.
void TFormMat::RebuildMaterials(bool KeepData) {
  RebuildTables({"MATER.DB"}, KeepData, [this] {
    const std::string old = Data->DozvilPath + "\\MAT.DB";
    if (FileExists(old)) tb::Table::removeFiles(RealPath(old));
    return BuildTables();
  });
}

void TFormMat::BitBtn1Click() {
  AskRebuildTable([this](bool keep) { RebuildMaterials(keep); });
}

}  // namespace prep
