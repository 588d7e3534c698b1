/*
 * Binds a text edit and five check boxes to COM.DB through one data source. A click on a box
 * changes its field first and then posts the row, so the switches need no save button.
 */
#include "prep/pages/f_com.h"

#include <QVBoxLayout>

#include <string>

#include "prep/kit/actions.h"

namespace prep {

TFormCom* FormCom = nullptr;

const std::array<const char*, 5> kPublicInfoParts = {
    "опис промислового об'єкта", "викиди стаціонарних джерел",
    "заходи щодо впровадження найкращих існуючих технологій (1 група)",
    "перелік заходів щодо скорочення викидів (1,2 група)", "пропозиції щодо дозволених обсягів викидів"};

TFormCom::TFormCom() : PageForm("FormCom") {
  DefineTable(TabCom, "TabCom", "COM.DB");
  DataSourceCom.SetDataSet(&TabCom);

  QWidget* body = nullptr;
  QVBoxLayout* v = MakeBody(body);
  DBEditTextRes = new rt::ui::DBEdit(body, "DBEditTextRes");
  DBEditTextRes->SetDataSource(&DataSourceCom);
  DBEditTextRes->SetDataField("TextRes");
  v->addWidget(DBEditTextRes);
  for (std::size_t i = 0; i < DBCheckBoxes.size(); ++i) {
    // Box i takes caption i and field Inc(i + 1): the first caption goes with Inc1. Reordering
    // kPublicInfoParts would therefore change what the stored values mean.
    const std::string name = "DBCheckBox" + std::to_string(i + 1);
    auto* box = new rt::ui::DBCheckBox(body, name.c_str(), kPublicInfoParts[i]);
    box->ValueChecked = "0";
    box->ValueUnchecked = "1";
    box->SetDataSource(&DataSourceCom);
    box->SetDataField("Inc" + std::to_string(i + 1));
    // After the box has set its field: the switch is written at once.
    connect(box, &QCheckBox::clicked, this, [this] {
      // The post writes the whole row, so a change to TextRes already held in it goes along. In
      // the Browse state there is nothing to write.
      RunAction([this] {
        if (TabCom.State() != rt::data::DataSetState::Browse) TabCom.Post();
      });
    });
    v->addWidget(box);
    DBCheckBoxes[i] = box;
  }
  v->addStretch(1);
}

TFormCom::~TFormCom() { ClosePage(); }

}  // namespace prep
