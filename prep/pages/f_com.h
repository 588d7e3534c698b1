// The switches of the information for the public over DOZVIL\COM.DB: its
// text TextRes and, for each of five parts, whether the information
// includes it (Inc1 to Inc5: 0 includes the part, 1 leaves it out). The
// summary page edits the same table. Created at start-up and never shown.
#pragma once

#include <array>

#include "prep/kit/page.h"
#include "runtime/data/table.h"
#include "runtime/ui/dbcontrols.h"

namespace prep {

// The parts of the information for the public that Inc1 to Inc5 switch.
extern const std::array<const char*, 5> kPublicInfoParts;

class TFormCom : public PageForm {
  Q_OBJECT

 public:
  TFormCom();
  ~TFormCom() override;

  // COM.DB of the DOZVIL folder; a post writes at once.
  rt::data::Table TabCom;
  rt::data::DataSource DataSourceCom;
  rt::ui::DBEdit* DBEditTextRes;
  // Ticked for 0 (the part included); ticking writes 0, clearing 1, into
  // the table at once.
  std::array<rt::ui::DBCheckBox*, 5> DBCheckBoxes;
};

extern TFormCom* FormCom;

}  // namespace prep
