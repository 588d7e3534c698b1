/*
 * Builds the fuel-use page and runs its table through making, opening and remaking. The
 * constructor ties one table to one data source, which the navigator and the grid share, so both
 * work on the same current row. BuildTables has to have made the file before OpenPage can open it,
 * and the remake button discards the rows after a confirmation.
 */
#include "prep/pages/f_vikpal.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "prep/kit/dat.h"
#include "prep/kit/rebuild.h"
#include "prep/kit/widgets.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/formgrid.h"

namespace prep {

TFormVikPal* FormVikPal = nullptr;

namespace {

// Titles of the thirteen columns; the last eight stand under the band
// "Направлення використання".
const std::vector<GridColumn> kColumns = {
    {"TypePal", "Вид палива\n(од. виміру)", 170},
    {"YearVik", "Річне\nвикористання", 90},
    {"VmistSir", "Вміст\nсірки, %", 64},
    {"VmistZol", "Вміст\nзоли, %", 64},
    {"Kalor", "Теплотворна\nздатність,\nккал/кг\n(ккал/м3)", 84},
    {"NVTechPot", "технологічні\nпотреби", 84},
    {"NVTran", "транспорт\n(внутрішній)", 84},
    {"NVVirElAll", "вироблення\nелектроенергії,\nКвт.год/рік:\nвсього", 96},
    {"NVVirElNVP", "вироблення\nелектроенергії,\nКвт.год/рік:\nдля власних\nпотреб", 96},
    {"NVVirElOther", "вироблення\nелектроенергії,\nКвт.год/рік:\nінше", 96},
    {"NVVirPTAll", "вироблення\nпари та тепла,\nГкал..рік:\nвсього", 96},
    {"NVVirPTNVP", "вироблення\nпари та тепла,\nГкал..рік:\nдля власних\nпотреб", 96},
    {"NVVirPTOther", "вироблення\nпари та тепла,\nГкал..рік:\nінше", 96},
};
// Zero-based index into kColumns: 0 to 4 (TypePal to Kalor) stand outside the band, 5 (NVTechPot)
// to 12 under it. A column inserted before NVTechPot must move this number too.
constexpr int kBandFrom = 5;

}  // namespace

TFormVikPal::TFormVikPal() : PageForm("FormVikPal") {
  SetBorderStyle(rt::ui::BorderStyle::None);
  DefineTable(TableVikPal, "TableVikPal", "VikPal.DB");
  DataSourceVikPal.SetDataSet(&TableVikPal);

  QWidget* body;
  // MakeBody sets body, which holds no value until then, so this call must come before any widget
  // is made on it.
  QVBoxLayout* v = MakeBody(body);
  LabelTitle = MakeHeading(body, "LabelTitle",
                           "Використання палива для технологічних потреб, вироблення тепла, пари та "
                           "електричної енергії, а також транспортних потреб на території підприємства");
  v->addWidget(LabelTitle);

  DBNavigator1 = MakeNavigator(body, "DBNavigator1", &DataSourceVikPal);
  v->addWidget(DBNavigator1, 0, Qt::AlignLeft);
  DBGrid1 = MakeGrid(body, "DBGrid1", &DataSourceVikPal, kColumns);
  for (int c = kBandFrom; c < DBGrid1->columnCount(); ++c) DBGrid1->column(c).Band = "Направлення використання";
  rt::ui::fitColumnsToTitles(DBGrid1);
  v->addWidget(DBGrid1, 1);

  auto* bottom = new QHBoxLayout();
  LabelNote = rt::ui::makeLabel(body, "LabelNote",
                                "Додавання та видалення рядків допускається лише для розкриття інших типів палива");
  LabelNote->setWordWrap(true);
  BitBtn1 = MakeButton(body, "BitBtn1", "Сформувати заново", [this] { BitBtn1Click(); });
  BitBtnApply = MakeButton(body, "BitBtnApply", "Зберегти");
  BindSave(BitBtnApply);
  bottom->addWidget(LabelNote, 1);
  bottom->addWidget(BitBtn1);
  bottom->addWidget(BitBtnApply);
  v->addLayout(bottom);
}

// Closed here, while the table and data source members still exist; they are destroyed before the
// base class destructor runs.
TFormVikPal::~TFormVikPal() { ClosePage(); }

bool TFormVikPal::BuildTables() {
  ClosePage();
  EnsureTable(Data->DozvilPath, "VikPal.DB");
  return true;
}

bool TFormVikPal::OpenPage() {
  // The qualified call reaches the base version; a plain OpenPage() would call this override again
  // without end.
  return AttemptQuietly([this] { PageForm::OpenPage(); });
}

void TFormVikPal::BitBtn1Click() {
  // Any answer other than Yes leaves the table untouched.
  if (rt::ui::MessageBox("Ви впевнені, що хочете переформувати цю таблицю?", "Таблиця буде очищена!",
                         rt::ui::MB_YESNO) != rt::ui::IDYES)
    return;
  // The false is the choice to keep data: the old rows are not carried over.
  RebuildTables({"VikPal.DB"}, false);
}

}  // namespace prep
