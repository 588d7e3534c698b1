// The checks of production: the annual output of the kinds of products
// (PDC.DB), the yearly use and kind of the materials (MATER.DB), and the
// productions (PRO.DB) against their branches (IND.DB), their sources of
// release (ISTV.DB) and the approved production-code directory Technol.db
// of the reference folder.
#include <set>

#include "prep/control/f_check.h"
#include "prep/kit/dat.h"
#include "runtime/os/files.h"

namespace prep {
namespace {

const std::string kProducts = "[ Тарса6Х ]->[ Виробництво ]->[ Види продукції ]";
const std::string kMaterials = "[ Тарса6Х ]->[ Матеріали ]";
const std::string kProductions = "[ Тарса6Х ]->[ Виробництво ]->[ Вир.та мат.бал. ]:Вир.та тех.проц.";
const std::string kCompanionReleases = "[ Калдор ]->[ Данные ]->[ Источники ]->[ Ист. выделения ]";

}  // namespace

void TFormCheck::CheckProducts() {
  rt::data::Table& t = OpenTab(Data->DozvilPath, "PDC.DB");
  for (t.First(); !t.Eof(); t.Next()) {
    const std::string name = ShownText(t.FieldByName("NAME_PROD"));
    CheckNatural(t.FieldByName("QUON_PROD"), kProducts, Quoted(name) + ".Річний випуск = ", kErrorDataType, false);
  }
  t.Close();
}

void TFormCheck::CheckMaterials() {
  rt::data::Table& t = OpenTab(Data->DozvilPath, "MATER.DB");
  for (t.First(); !t.Eof(); t.Next()) {
    const std::string name = ShownText(t.FieldByName("MATNAME"));
    CheckNatural(t.FieldByName("QUON_SM"), kMaterials, Quoted(name) + ".Використання(на рік) = ", kErrorDataType,
                 false);
    const std::string kind = ShownText(t.FieldByName("MATKIND"));
    if (kind.empty())
      WriteBlock({&kRemarkNotGiven, {kMaterials}, RowValue(name, "Тип", kind),
                  "Значення зі списку не вказане. Буде підставлено \"Інші\"!"});
    else if (!IsMaterialKind(kind))
      WriteBlock({&kErrorValue, {kMaterials}, RowValue(name, "Тип", kind), "Не відповідає жодному варіанту зі списку!"});
  }
  t.Close();
}

void TFormCheck::CheckProductions() {
  // 1. Branches whose productions have no source of release (with a site):
  // the site of such a production cannot be told.
  rt::data::Query& q = OpenQuery(
      "select P.INDUST, count(IV.PROM_PL) as PLCOUNT FROM \"DOZVIL\\PRO.DB\" P left join \"DOZVIL\\ISTV.DB\" IV "
      "on IV.CODE_PRO = P.CODE_PRO group by P.INDUST order by P.INDUST");
  for (q.First(); !q.Eof(); q.Next()) {
    if (q.FieldByName("PLCOUNT").AsFloat() != 0) continue;
    WriteBlock({&kErrorLinks,
                {kProductions, kCompanionReleases},
                "Для виробництв галузі " + Quoted(ShownText(q.FieldByName("INDUST"))) + "\nне задано джерел виділення.",
                "Неможливо визначити проммайданчик!"});
  }
  q.Close();

  // 2. Branches that no production names.
  OpenQuery(
      "select distinct IND.NAME_IND, COUNT(P.TNAME) as PCOUNT FROM \"DOZVIL\\IND.DB\" IND left join "
      "\"DOZVIL\\PRO.DB\" P on P.INDUST = IND.NAME_IND group by IND.NAME_IND order by IND.NAME_IND");
  for (q.First(); !q.Eof(); q.Next()) {
    if (q.FieldByName("PCOUNT").AsFloat() != 0) continue;
    WriteBlock({&kRemarkWrongChoice,
                {kProductions},
                "Галузь " + Quoted(ShownText(q.FieldByName("NAME_IND"))) + "\nне вибрана для жодного виробництва.",
                "Помилка заповнення або зайва галузь!"});
  }
  q.Close();

  // 3. Production codes against the approved directory, when there is one.
  QueryTechnol.Close();
  QueryTechnol.SetDatabaseName(Data->NSIPath);
  if (rt::os::fileExists(Data->NSIPath + "\\Technol.db")) {
    QueryTechnol.Open();
    std::set<double> approved;
    for (QueryTechnol.First(); !QueryTechnol.Eof(); QueryTechnol.Next()) {
      const rt::data::Field& code = QueryTechnol.FieldByName("CODE");
      if (!code.IsNull()) approved.insert(code.AsFloat());
    }
    OpenQuery("select * from \"DOZVIL\\PRO.DB\" order by CODE_PRO");
    for (q.First(); !q.Eof(); q.Next()) {
      const rt::data::Field& code = q.FieldByName("TCODE");
      if (!code.IsNull() && approved.count(code.AsFloat())) continue;
      WriteBlock({&kErrorProductionCode,
                  {kProductions},
                  "Код виробництва " + code.AsString() + "\n " + Quoted(ShownText(q.FieldByName("TNAME"))) +
                      " не знайдено у затвердженому довіднику виробництв",
                  "Можлива помилка при відкритті XML!"});
    }
    q.Close();
  } else {
    WriteBlock({&kRemarkNoDirectory,
                {kProductions},
                "Файл довідника кодів виробництв TECHNOL.DB не знайдено",
                "Помилка конфігурації програми або файл видалено"});
  }
  QueryTechnol.Close();
}

}  // namespace prep
