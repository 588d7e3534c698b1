// The controls of the salvo-emissions page: the grid of the salvo emissions
// with its navigator, the buttons and the multiplicity check box.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <initializer_list>

#include "prep/emissions/f_zalp.h"
#include "prep/kit/actions.h"
#include "prep/kit/widgets.h"
#include "runtime/ui/controls.h"

namespace prep {

using rt::ui::qs;

TFormZalp::TFormZalp() : PageForm("FormZalp") {
  SetCaption("Залпові викиди");
  SetBorderStyle(rt::ui::BorderStyle::None);
  setupDataSets();
  buildControls();
}

void TFormZalp::buildControls() {
  QWidget* body = nullptr;
  QVBoxLayout* v = MakeBody(body);
  v->setContentsMargins(2, 2, 2, 2);
  v->setSpacing(2);

  // The source and the substance are chosen through the pickers only; the
  // duration carries its unit above its title.
  DBGrid1 = MakeGrid(body, "DBGrid1", &DSourceZV,
                     {{"Z_IST", "Код дж.", 60},
                      {"NAME_IST", "Назва джерела", 140},
                      {"SUBST", "Код р.", 56},
                      {"NAME_SUBST", "Назва речовини", 160},
                      {"PERIOD", "Періодичн.", 80},
                      {"TME", "Тривалість", 80},
                      {"V_Z_MG", "мг/м3", 64},
                      {"V_ZALP", "Залп.вик.", 76},
                      {"V_Z_GOD", "За рік", 72},
                      {"KRAT", "(Кратність)^", 96}});
  auto& cols = DBGrid1->Columns();
  for (std::size_t i = 0; i < 4; ++i) {
    cols[i].ReadOnly = true;
    cols[i].Color = QColor(255, 251, 240);
    cols[i].ButtonStyle = rt::ui::ColumnButton::Ellipsis;
  }
  cols[5].Band = "год,хв";
  DBGrid1->columnsChanged();
  DBGrid1->OnDblClick = [this](rt::ui::DBGrid&) { RunAction([this] { DBGrid1DblClick(); }); };
  DBGrid1->OnEditButtonClick = [this](rt::ui::DBGrid&, rt::ui::Column&) { RunAction([this] { DBGrid1DblClick(); }); };
  v->addWidget(DBGrid1, 1);

  DBNavigator1 = MakeNavigator(body, "DBNavigator1", &DSourceZV);
  ButtonAddIst = MakeButton(body, "ButtonAddIst", "Додати викиди з джерела...", [this] { ButtonAddIstClick(); });
  ButtonRecalc = MakeButton(body, "ButtonRecalc", "Перерахувати", [this] { ButtonRecalcClick(); });
  CheckBoxMg = rt::ui::make<QCheckBox>(body, "CheckBoxMg", qs("кратність Х мг/м3 ?"));
  BitBtn2 = MakeButton(body, "BitBtn2", "Сформувати заново", [this] { BitBtn2Click(); });
  // The navigator with the commands of the rows, then the multiplicity
  // switch and the table's buttons, so that a narrow page cuts no caption.
  auto* rows = new QHBoxLayout();
  for (QWidget* w : std::initializer_list<QWidget*>{DBNavigator1, ButtonAddIst, ButtonRecalc})
    rows->addWidget(w);
  rows->addStretch(1);
  v->addLayout(rows);
  BitBtnApply = AddSaveRow(v, body, {CheckBoxMg}, {BitBtn2});
  for (QPushButton* b : {ButtonAddIst, ButtonRecalc, BitBtn2, BitBtnApply})
    b->setMinimumWidth(b->sizeHint().width() + 16);
}

}  // namespace prep
