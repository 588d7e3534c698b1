/*
 * Builds and edits the outline of a document: a list of sections, each with a tick, an optional
 * chapter number and a title. A constant table gives the order and conditions; FillDefaults turns
 * it into rows of an in-memory dataset using the object's hazard class, its new-object flag and
 * switches read from the database. The grid edits those rows in place, and SectionNumber looks up
 * a section's number from them. The main form reaches FillDefaults and ShowContents through
 * callbacks set while this form lives, so it must exist before the form is constructed.
 */
#include "docgen/fcont.h"

#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cmath>

#include "common/fileops.h"
#include "common/ui/errors.h"
#include "docgen/dat.h"
#include "docgen/datrtf.h"
#include "docgen/main.h"
#include "docgen/start.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"

namespace docgen {

using namespace rt::ui;
using rt::data::FieldType;

TFormCont* FormCont = nullptr;

namespace {

// When a row's default tick holds; Inc: a public-part switch of COM.DB (0
// includes the part).
enum class When { Always, ClassBelow3, Class1, Inc1, Inc2, Inc3Class1, Inc4ClassBelow3, Inc5 };

// One row of the default outline. The row's position matters, because FillDefaults walks the table
// once with a running counter and a number depends on the rows before it.
struct OutlineRow {
  const char* idx;
  const char* nam;
  bool main;        // a numbered main section
  // For a new object such a row is left unticked and without a number, yet its counting flags
  // still apply.
  bool existing;    // ticked only for an existing object (INT to CTR)
  When when;
  // Applies even to an unticked row: with class 3 PRO_PRO is unticked, but still moves the counter
  // from PRO's 2 to 3 for GEN.
  bool countsAlways;  // the chapter counter goes up after it
  bool countsWhen;    // ... only when its condition holds
};

// The outline in its order. After PRO and GEO the counter waits for their
// last sub-section (PRO_PRO, GEO_MET); PRD and PUB count after theirs
// (PRD_POT, PUB_PRP).
constexpr OutlineRow kOutline[] = {
    {"INT", "ВСТУПНА ЧАСТИНА", true, true, When::Always, true, false},
    {"PRO", "ВИРОБНИЦТВО", true, true, When::Always, false, false},
    {"PRO_LNK", "Технологічні зв'язки", false, false, When::ClassBelow3, false, false},
    {"PRO_PRO", "Продукція", false, false, When::ClassBelow3, true, false},
    {"GEN", "ГЕНЕРАЛЬНИЙ ПЛАН", true, true, When::Always, true, false},
    {"SZZ", "САНІТАРНА ЗОНА", true, true, When::Always, true, false},
    {"MAT", "СИРОВИНА", true, true, When::Always, true, false},
    {"GEO", "РАЙОН", true, true, When::Always, false, false},
    {"GEO_MET", "Метеохарактеристики", false, false, When::ClassBelow3, true, false},
    {"POL", "СТАН ЗАБРУДНЕННЯ", true, true, When::ClassBelow3, false, true},
    {"VIB", "ВИКИДИ", true, true, When::Always, true, false},
    {"EST", "РОЗРАХУНОК РОЗСІЮВАННЯ", true, true, When::ClassBelow3, false, true},
    {"BST", "НАЙКРАЩІ ТЕХНОЛОГІЇ", true, true, When::Class1, false, true},
    {"CMP", "АНАЛІЗ ВІДПОВІДНОСТІ ВИКИДІВ НОРМАТИВАМ", true, true, When::Always, true, false},
    {"PRP", "ПРОПОЗИЦІЇ ПО ВИКИДАМ", true, true, When::Always, true, false},
    {"MER", "ЗАХОДИ ПО СКОРОЧЕННЮ", true, true, When::ClassBelow3, false, true},
    {"APK", "ВИТРАТИ", true, true, When::Class1, false, true},
    {"CTR", "ЗАХОДИ ПО КОНТРОЛЮ", true, true, When::ClassBelow3, false, true},
    {"PRD", "ПРОПОЗИЦІЇ ДОЗВОЛУ", true, false, When::Always, false, false},
    {"PRD_PRO", "Виробництво", false, false, When::Always, false, false},
    {"PRD_MAT", "Сировина", false, false, When::Always, false, false},
    {"PRD_BST", "Найкращі технології", false, false, When::Class1, false, false},
    {"PRD_MER", "Заходи по скороченню", false, false, When::ClassBelow3, false, false},
    {"PRD_CMP", "Аналіз відповідності викидів", false, false, When::Always, false, false},
    {"PRD_PRP", "Пропозиції по викидам", false, false, When::Always, false, false},
    {"PRD_CTR", "Заходи по контролю", false, false, When::ClassBelow3, false, false},
    {"PRD_POT", "Потенційні викиди", false, false, When::Always, true, false},
    {"PUB", "ГРОМАДСЬКІСТЬ", true, false, When::Always, false, false},
    {"PUB_PRO", "Виробництво", false, false, When::Inc1, false, false},
    {"PUB_VIB", "Викиди", false, false, When::Inc2, false, false},
    {"PUB_BST", "Найкращі технології", false, false, When::Inc3Class1, false, false},
    {"PUB_MER", "Заходи по скороченню", false, false, When::Inc4ClassBelow3, false, false},
    {"PUB_PRP", "Пропозиції по викидам", false, false, When::Inc5, true, false},
    {"INF", "ДЖЕРЕЛА ІНФОРМАЦІЇ", true, false, When::Always, false, false},
};

// A switch of 0 includes its part, so an all-zero array includes everything the class permits.
// Element 0 is unused, which lets the indexes match the field names Inc1 to Inc5. Class 2
// satisfies ClassBelow3 but not Class1.
bool holds(When when, int cls, const int (&inc)[6]) {
  switch (when) {
    case When::Always: return true;
    case When::ClassBelow3: return cls < 3;
    case When::Class1: return cls == 1;
    case When::Inc1: return inc[1] == 0;
    case When::Inc2: return inc[2] == 0;
    case When::Inc3Class1: return cls == 1 && inc[3] == 0;
    case When::Inc4ClassBelow3: return cls < 3 && inc[4] == 0;
    case When::Inc5: return inc[5] == 0;
  }
  // Reached just for a value outside the enumeration; such a row would stay unticked.
  return false;
}

// The one box of a damaged table the outline reads; its defaults stand.
void databaseErrorBox(const std::exception& e) {
  MessageBox(common::ui::ErrorSubject(e.what()), "Помилка БД", MB_OK | MB_ICONERROR);
}

constexpr int kPanelHeight = 22;

}  // namespace

TFormCont::TFormCont() : Form("FormCont") {
  SetCaption("ЗМІСТ Обгрунтування");
  SetBorderStyle(BorderStyle::ToolWindow);
  SetPosition(FormPosition::ScreenCenter);
  setBackground(this, Qt::white);

  CDSContents.Name = "CDSContents";
  DataSourceContents.SetDataSet(&CDSContents);

  auto* body = new QWidget(this);
  client()->add(body, Align::Client);
  auto* v = new QVBoxLayout(body);

  DBCtrlGrid1 = new DBCtrlGrid(body, "DBCtrlGrid1");
  DBCtrlGrid1->SetRowCount(20);
  DBCtrlGrid1->SetPanelHeight(kPanelHeight);
  DBCtrlGrid1->SetColor(Qt::white);
  DBCtrlGrid1->SetSelectedColor(QColor(255, 251, 240));
  QWidget* panel = DBCtrlGrid1->Panel();
  DBCheckBoxCHK = new DBCheckBox(panel, "DBCheckBoxCHK", "");
  // These strings must match the integers 1 and 0 that FillDefaults writes to CHK and
  // SectionNumber tests.
  DBCheckBoxCHK->ValueChecked = "1";
  DBCheckBoxCHK->ValueUnchecked = "0";
  DBCheckBoxCHK->setGeometry(6, 2, 18, 18);
  DBEditCHP = new DBEdit(panel, "DBEditCHP");
  DBEditCHP->setGeometry(28, 1, 34, 20);
  // A chapter number: digits only, and it may be cleared.
  DBEditCHP->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), DBEditCHP));
  DBTextNAM = new DBText(panel, "DBTextNAM");
  DBTextNAM->setGeometry(70, 2, 380, 18);
  for (DataControl* c : {static_cast<DataControl*>(DBCheckBoxCHK), static_cast<DataControl*>(DBEditCHP),
                         static_cast<DataControl*>(DBTextNAM)})
    c->SetDataSource(&DataSourceContents);
  DBCheckBoxCHK->SetDataField("CHK");
  DBEditCHP->SetDataField("CHP");
  DBTextNAM->SetDataField("NAM");
  DBCtrlGrid1->SetDataSource(&DataSourceContents);
  DBCtrlGrid1->setFixedSize(480, DBCtrlGrid1->sizeHint().height());
  v->addWidget(DBCtrlGrid1);

  Label1 = makeLabel(body, "Label1", "Підрозділи не позначаються номером ");
  Label2 = makeLabel(body, "Label2", "та входять до всіх копій свого головного розділу (якщо позначені)");
  v->addWidget(Label1);
  v->addWidget(Label2);
  auto* buttons = new QHBoxLayout();
  Button1 = make<QPushButton>(body, "Button1", qs("Обрати за замовчанням"));
  connect(Button1, &QPushButton::clicked, this, guard([this](bool) { Button1Click(); }));
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addStretch(1);
  v->addLayout(buttons);
  // Must follow the filling of the layouts, since the size hint is taken from their contents.
  setFixedSize(sizeHint());

  if (MainForm) {
    // The callbacks capture this form's pointer, so the destructor has to clear them.
    MainForm->Services.FillDefaults = [this] { FillDefaults(); };
    MainForm->Services.ShowContents = [this] { ShowContents(); };
  }
}

TFormCont::~TFormCont() {
  // Without this reset the main form could call into a destroyed object.
  if (MainForm) {
    MainForm->Services.FillDefaults = {};
    MainForm->Services.ShowContents = {};
  }
}

// Fills elements 1 to 5 from the first record of the query. A missing file, an empty result or an
// error all leave zeros, meaning every public part is included.
void TFormCont::readSwitches(int (&inc)[6]) {
  for (int& i : inc) i = 0;
  // No COM.DB: every public part is included, as with a COM.DB without a row.
  if (!common::FileExists(Data->DBPath + "\\DOZVIL\\COM.DB")) return;
  rt::data::Query& q = DataRtf->QueryInfoParts;
  try {
    DataRtf->Reopen(q);
    if (!q.Eof())
      for (int k = 1; k <= 5; ++k) inc[k] = static_cast<int>(std::lround(q.FieldByName("Inc" + std::to_string(k)).AsFloat()));
  } catch (const std::exception& e) {
    // A failure at, say, Inc3 would leave the first two switches already read; clearing them all
    // keeps the result from being a mixture.
    for (int& i : inc) i = 0;
    databaseErrorBox(e);
  }
  q.Close();
}

// Rebuilds the outline from scratch, so ticks and numbers the user has changed are lost. The field
// definitions are cleared first because the form's button can run this repeatedly and they would
// otherwise be added twice.
void TFormCont::FillDefaults() {
  CDSContents.Close();
  CDSContents.FieldDefs().Clear();
  CDSContents.FieldDefs().Add("IDX", FieldType::String, 20);
  CDSContents.FieldDefs().Add("CHK", FieldType::Integer);
  CDSContents.FieldDefs().Add("CHP", FieldType::Integer);
  CDSContents.FieldDefs().Add("NAM", FieldType::String, 255);
  CDSContents.CreateDataSet();

  // The new-object flag of the open database (and the RTF route's folders).
  LinkDataModules();
  // This must precede the read of NewObject below. On failure the object is treated as an existing
  // one and the outline is still built.
  try {
    DataRtf->PreparePaths("", "");
  } catch (const std::exception& e) {
    DataRtf->NewObject = 0;
    databaseErrorBox(e);
  }
  const int isNew = DataRtf->NewObject;
  const int cls = Data->ObjHazardClass;

  int inc[6] = {};
  int n = 1;
  CDSContents.DisableControls();
  for (const OutlineRow& r : kOutline) {
    // A new object has no numbered sections before PRD, so numbering restarts here: PRD gets 1,
    // PUB 2 and INF 3.
    if (std::string_view(r.idx) == "PRD" && isNew == 1) n = 1;
    // PUB_PRO is the first row whose condition looks at the switches; moving another Inc row above
    // it would test zeros instead of the stored values.
    if (std::string_view(r.idx) == "PUB_PRO") readSwitches(inc);
    const bool cond = holds(r.when, cls, inc);
    int chk = cond ? 1 : 0;
    if (r.existing && isNew == 1) chk = 0;
    CDSContents.Append();
    CDSContents.FieldByName("IDX").SetAsString(r.idx);
    CDSContents.FieldByName("CHK").SetAsInteger(chk);
    // CHP stays unset for sub-sections and for main sections that are off by default, and
    // SectionNumber relies on that to tell them from numbered ones.
    if (r.main && cond && !(r.existing && isNew == 1)) CDSContents.FieldByName("CHP").SetAsInteger(n);
    CDSContents.FieldByName("NAM").SetAsString(r.nam);
    CDSContents.Post();
    // For an existing object of class 3, VIB gets 7 because POL fails its condition and doesn't
    // count; EST and BST are skipped likewise, so CMP gets 8. With class 1, POL takes 7, VIB 8 and
    // CMP 11.
    if (r.countsAlways || (r.countsWhen && cond)) ++n;
  }
  CDSContents.MergeChangeLog();
  CDSContents.First();
  CDSContents.EnableControls();
}

// Returns "0" for an unticked section, even if it has a number, and the number as text for a
// ticked one. An empty string covers a closed dataset, an unknown code, a ticked row without a
// number and any exception. Locate moves the dataset's current row, so the grid's position may
// change too.
std::string TFormCont::SectionNumber(const std::string& code) {
  try {
    if (!CDSContents.Active() || !CDSContents.Locate("IDX", rt::data::Variant::string(code))) return {};
    const rt::data::Field& chk = CDSContents.FieldByName("CHK");
    if (chk.IsNull() || chk.AsInteger() == 0) return "0";
    const rt::data::Field& chp = CDSContents.FieldByName("CHP");
    if (chp.IsNull()) return {};
    return std::to_string(chp.AsInteger());
  } catch (...) {
    return {};
  }
}

void TFormCont::Button1Click() { FillDefaults(); }

// Blocks until the dialog is closed. The outline isn't built here: with a closed dataset the form
// opens without rows.
void TFormCont::ShowContents() {
  if (CDSContents.Active()) CDSContents.First();
  ShowModal();
  if (CDSContents.Active()) CDSContents.CheckBrowseMode();
}

void TFormCont::FormClose() {
  // Text still held in an editor has to reach the dataset before CheckBrowseMode ends the row's
  // edit state; in the reverse order the last typed chapter number could be left out.
  commitPendingEdits(this);
  if (CDSContents.Active()) guard([this] { CDSContents.CheckBrowseMode(); })();
}

}  // namespace docgen
