#include "prep/pages/f_meteo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/layouts.h"
#include "prep/kit/dat.h"
#include "prep/kit/datasets.h"
#include "prep/kit/fileops.h"
#include "prep/kit/rebuild.h"
#include "prep/kit/widgets.h"
#include "prep/shell/f_main.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/ui/controls.h"

namespace prep {

TFormMeteo* FormMeteo = nullptr;

using rt::data::UpdateAction;
using rt::data::UpdateKind;

namespace {

// The fields the page writes, in the order of its boxes.
const char* const kFields[14] = {"NAME_CITY", "KOEF",    "RELIEF", "T_MAX",   "T_MIN",  "V",      "ROZA_S",
                                 "ROZA_SV",   "ROZA_V",  "ROZA_UV", "ROZA_U", "ROZA_UZ", "ROZA_Z", "ROZA_SZ"};

}  // namespace

TFormMeteo::TFormMeteo() : PageForm("FormMeteo") {
  SetBorderStyle(rt::ui::BorderStyle::None);
  std::vector<std::string> columns(std::begin(kFields), std::end(kFields));
  columns.emplace_back("CITY");
  DefineQuery(QueryMeteo, "QueryMeteo", "CITY.DBF", {.columns = columns});
  QueryMeteo.OnUpdateRecord = [this](rt::data::DataSet&, UpdateKind kind, UpdateAction& action) {
    QueryMeteoUpdateRecord(kind, action);
  };
  DataSourceMeteo.SetDataSet(&QueryMeteo);

  QWidget* body;
  QVBoxLayout* v = MakeBody(body);
  LabelTitle = MakeHeading(body, "LabelTitle",
                           "Метеорологічні характеристики і коефіцієнти, які визначають умови розсіювання "
                           "забруднюючих речовин в атмосферному повітрі населеного пункту");
  v->addWidget(LabelTitle);

  int labels = 1;
  auto label = [&](QWidget* parent, const char* text) {
    return rt::ui::makeLabel(parent, ("Label" + std::to_string(labels++)).c_str(), text);
  };
  for (std::size_t i = 0; i < DBEdit.size(); ++i) {
    DBEdit[i] = new rt::ui::DBEdit(body, ("DBEdit" + std::to_string(i + 1)).c_str());
    DBEdit[i]->SetDataSource(&DataSourceMeteo);
    DBEdit[i]->SetDataField(kFields[i]);
    const int chars = i == 0 ? 16 : 8;
    const int width = DBEdit[i]->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 12;
    if (i == 0)
      DBEdit[i]->setMinimumWidth(width);
    else
      DBEdit[i]->setFixedWidth(width);
  }

  // The settlement and the five values, one to a row.
  auto* values = new QGridLayout();
  const char* const captions[6] = {
      "Назва населеного пункту:",
      "Коефіцієнт, який залежить від стратифікації атмосфери, А",
      "Коефіцієнт рельєфу місцевості",
      "Сер.макс. т-ра зовн. повітря найб. жаркого місяця Т, 0 С",
      "Сер. т-ра зовн. повітря найб. холодного місяця Т, 0 С",
      "Швидкість вітру (за середніми багаторічними даними) V, м/с",
  };
  for (int i = 0; i < 6; ++i) {
    values->addWidget(label(body, captions[i]), i, 0);
    values->addWidget(DBEdit[static_cast<std::size_t>(i)], i, 1, i == 0 ? Qt::Alignment() : Qt::AlignLeft);
  }
  values->setColumnStretch(1, 1);
  v->addLayout(values);

  // The wind rose as a compass around its caption.
  struct Point {
    const char* name;
    int row, col;
  };
  const Point points[8] = {{"Пн", 0, 1}, {"ПнСх", 0, 2}, {"Сх", 1, 2}, {"ПдСх", 2, 2},
                           {"Пд", 2, 1}, {"ПдЗх", 2, 0}, {"Зх", 1, 0}, {"ПнЗх", 0, 0}};
  auto* rose = new QGridLayout();
  rose->setHorizontalSpacing(16);
  LabelRose = rt::ui::makeLabel(body, "LabelRose", "Середньорічна роза вітрів, %");
  rose->addWidget(LabelRose, 1, 1, Qt::AlignCenter);
  for (int i = 0; i < 8; ++i) {
    auto* cell = new QWidget(body);
    auto* h = new QHBoxLayout(cell);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(label(cell, points[i].name));
    DBEdit[static_cast<std::size_t>(6 + i)]->setParent(cell);
    h->addWidget(DBEdit[static_cast<std::size_t>(6 + i)]);
    rose->addWidget(cell, points[i].row, points[i].col, Qt::AlignCenter);
  }
  auto* roseRow = new QHBoxLayout();
  roseRow->addLayout(rose);
  roseRow->addStretch(1);
  v->addSpacing(12);
  v->addLayout(roseRow);
  v->addStretch(1);
  BitBtnApply = AddSaveRow(v, body);

  // The city code of every opened database comes from this page's query.
  if (MainForm) MainForm->Services.MeteoCity = [this] { return CityOfFirstRow(); };
}

TFormMeteo::~TFormMeteo() {
  if (MainForm) MainForm->Services.MeteoCity = nullptr;
  ClosePage();
}

bool TFormMeteo::OpenPage() {
  return AttemptQuietly([this] { PageForm::OpenPage(); });
}

rt::tables::Value TFormMeteo::CityOfFirstRow() {
  if (!QueryMeteo.Active() || QueryMeteo.IsEmpty()) return {};
  QueryMeteo.First();
  return QueryMeteo.FieldByName("CITY").Value();
}

// The page's one row: a change sets its fields in every row of CITY.DBF; a
// new row (an empty CITY.DBF) is written with the city code 1; nothing is
// deleted.
void TFormMeteo::QueryMeteoUpdateRecord(UpdateKind kind, UpdateAction& action) {
  std::string set, columns, values;
  for (const char* f : kFields) {
    set += (set.empty() ? "" : ", ") + std::string(f) + " = :" + f;
    columns += std::string(", ") + f;
    values += std::string(", :") + f;
  }
  if (kind == UpdateKind::Modify) RunStatement("UPDATE \"CITY.DBF\" SET " + set, QueryMeteo);
  if (kind == UpdateKind::Insert)
    RunStatement("INSERT INTO \"CITY.DBF\" (CITY" + columns + ") VALUES (1" + values + ")", QueryMeteo);
  action = UpdateAction::Applied;
}

bool TFormMeteo::BuildTables() {
  ClosePage();
  const std::string city = Data->DBPath + "\\CITY.DBF";
  if (!FileExists(city)) return true;
  const common::Layout& layout = common::GetLayout("CITY.DBF");
  if (!layout.outdated(rt::tables::Table::readFields(RealPath(city)))) return true;
  // The old file is given up only for a template that is there, and only
  // once the new file holds its rows; a folder that takes no new file keeps
  // the old one as it is.
  const std::string empty = rt::os::programFolder() + "EmptyDbf\\CITY.DBF";
  if (!FileExists(empty)) return true;
  RebuildFromTemplate(Data->DBPath, "CITY.DBF", empty, MergeKeysOf(layout));
  return true;
}

}  // namespace prep
