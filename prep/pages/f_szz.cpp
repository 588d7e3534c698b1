/*
 * Edits a one-row table through data-bound controls and fills in a zone size when the class
 * changes. The constructor defines QuerySzz and binds the controls to it through DataSourceSzz;
 * BuildTables then makes sure the table exists, and OpenPage opens it. A change of CLASS reaches
 * DBComboBox1Change through the field's OnChange, which looks the size up with ZoneSizeOfClass and
 * writes SIZESZZ.
 */
#include "prep/pages/f_szz.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/rebuild.h"
#include "prep/kit/widgets.h"
#include "prep/pages/attach.h"
#include "runtime/ui/controls.h"

namespace prep {

TFormSzz* FormSzz = nullptr;

using rt::data::DataSet;
using rt::data::Field;

// The text must match exactly: "3" gives 300, while "03", " 3" and an empty class give nothing.
std::optional<int> ZoneSizeOfClass(const std::string& objectClass) {
  static const std::pair<const char*, int> kSizes[] = {{"1", 1000}, {"2", 500}, {"3", 300}, {"4", 100}, {"5", 50}};
  for (const auto& [c, size] : kSizes)
    if (objectClass == c) return size;
  return std::nullopt;
}

TFormSzz::TFormSzz() : PageForm("FormSzz") {
  SetBorderStyle(rt::ui::BorderStyle::None);
  DefineQuery(QuerySzz, "QuerySzz", "DOZVIL\\SZZ.DB");
  UseOneRowUpdate(QuerySzz);
  // DefineQuery has to come first, because the CLASS field must exist before a handler can be hung
  // on it. Hooking the field and not the box also catches a change made in code.
  QuerySzz.FieldByName("CLASS").OnChange = [this](Field&) { DBComboBox1Change(); };
  DataSourceSzz.SetDataSet(&QuerySzz);

  QWidget* body;
  QVBoxLayout* v = MakeBody(body);
  LabelTitle = MakeHeading(body, "LabelTitle", "Санітарно-захисна зона");
  v->addWidget(LabelTitle);

  v->addWidget(rt::ui::makeLabel(body, "Label1", "Обгрунтування"));
  Memo1 = new rt::ui::DBMemo(body, "Memo1");
  Memo1->SetDataSource(&DataSourceSzz);
  Memo1->SetDataField("BASICS");
  v->addWidget(Memo1, 1);

  auto* g = new QGridLayout();
  DBComboBox1 = new rt::ui::DBComboBox(body, "DBComboBox1", false);
  // These items must match the keys of ZoneSizeOfClass, or a chosen class would leave the size as
  // it was.
  DBComboBox1->SetItems({"1", "2", "3", "4", "5"});
  DBComboBox1->SetDataSource(&DataSourceSzz);
  DBComboBox1->SetDataField("CLASS");
  DBComboBox1->setMinimumContentsLength(3);
  DBEdit1 = new rt::ui::DBEdit(body, "DBEdit1");
  DBEdit1->SetDataSource(&DataSourceSzz);
  DBEdit1->SetDataField("SIZESZZ");
  DBEdit1->setFixedWidth(DBEdit1->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 12);
  DBEdit2 = new rt::ui::DBEdit(body, "DBEdit2");
  DBEdit2->SetDataSource(&DataSourceSzz);
  DBEdit2->SetDataField("FILEHEAD");
  DBEditFileName = new rt::ui::DBEdit(body, "DBEditFileName");
  DBEditFileName->SetDataSource(&DataSourceSzz);
  DBEditFileName->SetDataField("FILESZZ");
  BitBtnBrowse = MakeButton(body, "BitBtnBrowse", "...", [this] { BitBtnBrowseClick(); });
  BitBtnBrowse->setFixedWidth(BitBtnBrowse->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
  auto* file = new QHBoxLayout();
  file->addWidget(DBEditFileName, 1);
  file->addWidget(BitBtnBrowse);
  g->addWidget(rt::ui::makeLabel(body, "Label2", "Клас небезпечності"), 0, 0);
  g->addWidget(DBComboBox1, 0, 1, Qt::AlignLeft);
  g->addWidget(rt::ui::makeLabel(body, "Label3", "Нормативний розмір СЗЗ, м"), 1, 0);
  g->addWidget(DBEdit1, 1, 1, Qt::AlignLeft);
  g->addWidget(rt::ui::makeLabel(body, "Label4", "Обгрунтування розміру СЗЗ:"), 2, 0, 1, 2);
  g->addWidget(rt::ui::makeLabel(body, "Label5", "Заголовок"), 3, 0);
  g->addWidget(DBEdit2, 3, 1);
  g->addWidget(rt::ui::makeLabel(body, "Label6", "Файл (DOC, RTF)"), 4, 0);
  g->addLayout(file, 4, 1);
  g->setColumnStretch(1, 1);
  v->addLayout(g);

  BitBtn2 = MakeButton(body, "BitBtn2", "Сформувати заново", [this] { BitBtn2Click(); });
  BitBtnApply = AddSaveRow(v, body, {}, {BitBtn2});
}

// Closes the page while QuerySzz is still alive; by the time the base destructor runs, the members
// of this class are gone.
TFormSzz::~TFormSzz() { ClosePage(); }

bool TFormSzz::BuildTables() {
  // The page lets go of the table before EnsureTable may have to make it again.
  ClosePage();
  // An older SZZ.DB holding the justification in a string is made again
  // with a memo, its row keeping its values.
  return Attempt("Помилка при створенні \"СЗЗ\"", [] { EnsureTable(Data->DozvilPath, "SZZ.DB"); });
}

bool TFormSzz::OpenPage() {
  return Attempt("Помилка при відкритті \"СЗЗ\"", [this] { PageForm::OpenPage(); });
}

// The class sets the standard size of its zone; a size typed afterwards
// stays until the class is changed again.
void TFormSzz::DBComboBox1Change() {
  const auto size = ZoneSizeOfClass(QuerySzz.FieldByName("CLASS").AsString());
  // An empty or unknown class keeps the size already entered.
  if (!size) return;
  // SIZESZZ can be set only in an editing state, which a change arriving from elsewhere may not
  // have started. Setting it does not come back here, as the handler hangs on CLASS alone.
  if (QuerySzz.State() != rt::data::DataSetState::Edit && QuerySzz.State() != rt::data::DataSetState::Insert)
    QuerySzz.Edit();
  QuerySzz.FieldByName("SIZESZZ").SetAsInteger(*size);
}

void TFormSzz::BitBtnBrowseClick() { pages::ChooseAttachment(QuerySzz, "FILESZZ", "Word DOC|*.doc|RTF|*.rtf"); }

void TFormSzz::BitBtn2Click() {
  // The lambda gets the user's answer as keep and passes it on to RebuildTables.
  AskRebuildTable([this](bool keep) { RebuildTables({"SZZ.DB"}, keep); });
}

}  // namespace prep
