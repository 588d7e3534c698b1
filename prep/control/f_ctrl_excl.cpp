// The exclusion of emissions under technological standards: an emission of a
// source that has a technological standard for its substance is not limited
// in mg/m3, so the three buttons of the sheet "Тех. нормативи" delete its
// rows from the built output tables (T9X.DB, T12.DB, T81.DB) and then offer
// to record the deletion as exclusion marks of the proposals, by which the
// later builds leave the rows out themselves.
//
// Every lookup is an exact match of its key fields and finds the first row
// in the table's order; each deletion and mark is written at once.
#include <QVBoxLayout>

#include "prep/control/f_ctrl.h"
#include "prep/kit/actions.h"
#include "prep/kit/widgets.h"
#include "runtime/ui/dialogs.h"

namespace prep {

using rt::data::Variant;

namespace {

const char* const kTitle = "Технологічні нормативи";

bool askedYes(const std::string& text) { return rt::ui::MessageBox(text, kTitle, rt::ui::MB_YESNO) == rt::ui::IDYES; }

// The first row of the table with these key values deleted; whether there
// was one.
bool deleteFirst(rt::data::Table& table, const std::string& keys, const std::vector<Variant>& values) {
  if (!table.Locate(keys, values)) return false;
  table.Delete();
  return true;
}

Variant textOf(const std::string& s) { return Variant::string(s); }

}  // namespace

QWidget* TFormCtrl::buildExclusionButtons() {
  PanelExcl = rt::ui::make<QWidget>(TabSheet1, "PanelExcl");
  auto* v = new QVBoxLayout(PanelExcl);
  v->setContentsMargins(0, 0, 0, 0);
  ButtonDelN = MakeButton(PanelExcl, "ButtonDelN", "Видалити з т.9.х ", [this] { ButtonDelNClick(); });
  ButtonDelN12 = MakeButton(PanelExcl, "ButtonDelN12", "т.12.1 ", [this] { ButtonDelN12Click(); });
  ButtonDelN8 = MakeButton(PanelExcl, "ButtonDelN8", "т.8.1 ", [this] { ButtonDelN8Click(); });
  for (QWidget* b : {ButtonDelN, ButtonDelN12, ButtonDelN8}) v->addWidget(b);

  // Every standard with the 2-TP code of its substance and the code and the
  // group under which tables 9.x show it.
  QueryTNS.Name = "QueryTNS";
  QueryTNS.SQL.SetText(
      "SELECT T.ISTOCHN, T.SUBST, A.GR_OBLIK, A.SUBST_GR, A.GR_OBLIK_GR\n"
      "FROM \"DOZVIL\\TN.DB\" T\n"
      "LEFT JOIN \"DOZVIL\\SUBA.DB\" A ON A.SUBST = T.SUBST");
  AddDataSet(QueryTNS, DataFolder::Database);
  return PanelExcl;
}

void TFormCtrl::excludeUnderStandards(rt::data::Table& table, const char* name,
                                      const std::function<void(rt::data::Table&)>& deleteRows, const char* marks) {
  if (askedYes(std::string("Ви впевнені, що хочете виключити усі викиди за тех. нормативами з т.") + name + "?")) {
    ClosePage();
    // The page opens again also after a failure; the second question is not
    // asked then.
    struct Reopen {
      TFormCtrl* page;
      ~Reopen() {
        page->QueryTNS.Close();
        page->OpenPage();
      }
    } reopen{this};
    OpenDataSet(QueryTNS);
    table.Close();
    OpenDataSet(table);
    deleteRows(table);
  }
  if (askedYes(std::string("Ви бажаєте додати виключення з т.") + name + " до таблиці розділу пропозицій?"))
    markProposals(marks);
}

void TFormCtrl::markProposals(const char* marks) {
  ClosePage();
  struct Reopen {
    TFormCtrl* page;
    ~Reopen() {
      page->TabCtrl.Close();
      page->QueryTNS.Close();
      page->OpenPage();
    }
  } reopen{this};
  OpenDataSet(QueryTNS);
  TabCtrl.Close();
  OpenDataSet(TabCtrl);
  for (QueryTNS.First(); !QueryTNS.Eof(); QueryTNS.Next()) {
    const Variant source = QueryTNS.FieldByName("ISTOCHN").Value();
    const Variant shown = QueryTNS.FieldByName("SUBST_GR").Value();
    // The proposals hold one row per source and substance, no group rows.
    if (!TabCtrl.Locate("ISTOCHN;SUBST", {source, QueryTNS.FieldByName("SUBST").Value()}) &&
        (shown.isNull() || !TabCtrl.Locate("ISTOCHN;SUBST", {source, shown})))
      continue;
    rt::data::Field& excl = TabCtrl.FieldByName("EXCL");
    const std::string marked = AppendExclusionMarks(excl.AsString(), marks);
    if (marked == excl.AsString()) continue;
    TabCtrl.Edit();
    excl.SetAsString(marked);
    TabCtrl.Post();
  }
}

// Tables 9.x and 12.1, for every standard: the row of the source and
// substance, else of the source and the code under which tables 9.x show
// the substance, else (the substance shown under its own code) of the
// source and its 2-TP group.
static void deleteSubstanceRows(rt::data::Table& table, rt::data::Query& standards) {
  for (standards.First(); !standards.Eof(); standards.Next()) {
    const Variant source = standards.FieldByName("ISTOCHN").Value();
    if (deleteFirst(table, "ISTOCHN;SUBST", {source, standards.FieldByName("SUBST").Value()})) continue;
    const Variant shown = standards.FieldByName("SUBST_GR").Value();
    if (!shown.isNull())
      deleteFirst(table, "ISTOCHN;SUBST", {source, shown});
    else
      deleteFirst(table, "ISTOCHN;GR_OBLIK", {source, standards.FieldByName("GR_OBLIK_GR").Value()});
  }
}

void TFormCtrl::ButtonDelNClick() {
  excludeUnderStandards(Tab9, "9.х", [this](rt::data::Table& t) { deleteSubstanceRows(t, QueryTNS); }, "9.1 9.2");
}

void TFormCtrl::ButtonDelN12Click() {
  excludeUnderStandards(Tab12, "12.1", [this](rt::data::Table& t) { deleteSubstanceRows(t, QueryTNS); }, "12.1");
}

void TFormCtrl::ButtonDelN8Click() {
  excludeUnderStandards(
      Tab8, "8.1",
      [this](rt::data::Table& t) {
        // The code texts of table 8.1: the substance's code, or its 2-TP code
        // (five digits) over the substance's; the group totals carry the bare
        // group number.
        for (QueryTNS.First(); !QueryTNS.Eof(); QueryTNS.Next()) {
          const Variant source = QueryTNS.FieldByName("ISTOCHN").Value();
          const std::string subst = QueryTNS.FieldByName("SUBST").AsString();
          const rt::data::Field& group = QueryTNS.FieldByName("GR_OBLIK");
          if (!deleteFirst(t, "ISTOCHN;SUBST", {source, textOf(subst)}))
            deleteFirst(t, "ISTOCHN;SUBST", {source, textOf(T81CodeText(group, subst))});
          if (!deleteFirst(t, "ISTOCHN;SUBST", {source, textOf(QueryTNS.FieldByName("GR_OBLIK_GR").AsString())}))
            deleteFirst(t, "ISTOCHN;SUBST", {source, textOf(group.AsString())});
        }
        // A production heading left without rows goes when another heading
        // follows it; the last row of the table stays.
        bool heading = false;
        t.First();
        while (!t.Eof()) {
          const bool isHeading = t.FieldByName("ISNORM").AsString() == "ВИР";
          if (isHeading && heading) {
            t.Prior();
            t.Delete();
            heading = false;
            continue;
          }
          heading = isHeading;
          t.Next();
        }
        t.First();
      },
      "8.1");
}

}  // namespace prep
