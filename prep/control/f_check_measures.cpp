// The checks of the equipment groups and their operating modes (EQ.DB,
// EQR.DB), the hazard classes of the substances (SUB.DB with SUBA.DB), the
// presence of the cash-flow analysis (APK.DB), the emergency measures
// (ZachNS.DB), the control periods of the proposals (CTRL.DB) and the
// permit-condition items (UmDozV.DB).
#include <algorithm>
#include <array>

#include "prep/control/f_check.h"
#include "prep/kit/dat.h"
#include "runtime/os/files.h"
#include "runtime/text/format.h"

namespace prep {
namespace {

using rt::data::Field;

const std::string kEquipment = "[ Тарса6Х ]->[ Виробництво ]->[ Опис груп обладнання ]";
const std::string kSubstances = "[ Тарса6Х ]->[ Речовини ]";
const std::string kCashFlowAnalysis = "[ Тарса6Х ]->[ Аналіз потоків коштів ]";
const std::string kEmergencyMeasures = "[ Тарса6Х ]->[ Заходи ]->[ Заходи на випадок НС ]";
const std::string kControl = "[ Тарса6Х ]->[ Заходи ]->[ Контроль ]";
const std::string kPermitConditions = "[ Тарса6Х ]->[ Умови дозволу ]";

// The codes of the operating modes, compared exactly.
const std::array<std::string, 5> kModes = {"base", "averageWinter", "averageSummer", "accident", "salvo"};

}  // namespace

// Both passes share one query object: the second OpenQuery call does not take its result, and the
// loop after it reads the new rows through the same q. The EQ.DB pass must therefore be finished
// and closed before EQR.DB is opened, and neither loop body may call OpenQuery itself.
void TFormCheck::CheckEquipment() {
  rt::data::Query& q = OpenQuery("select * from \"DOZVIL\\EQ.DB\" order by EQGROUP");
  for (q.First(); !q.Eof(); q.Next()) {
    const std::string group = Quoted(ShownText(q.FieldByName("EQGROUP")));
    // Emptiness is tested on the stored value, while the messages name the group by its shown
    // text.
    if (q.FieldByName("EQGROUP").AsString().empty())
      WriteBlock({&kRemarkEmpty, {kEquipment}, std::nullopt, "Порожня назва групи обладнання!"});
    // Only a group with TERMIN set and AMORT empty gets this remark; with both empty nothing is
    // written.
    if (!q.FieldByName("TERMIN").IsNull() && q.FieldByName("AMORT").IsNull())
      WriteBlock({&kRemarkEmpty, {kEquipment}, group + ".Норм.строк амортизації = ?",
                  "Порожнє значення. Буде підставлене з шаблону!"});
    CheckNatural(q.FieldByName("PRPOW"), kEquipment, group + ".Проектна потужність = ", kErrorValue, true);
    CheckNatural(q.FieldByName("FACTPOW"), kEquipment, group + ".Фактична потужність = ", kErrorValue, true);
    CheckNatural(q.FieldByName("RESPOW"), kEquipment, group + ".Резервна потужність = ", kErrorValue, true);
  }
  q.Close();

  // The modes of the groups that EQ.DB holds; the mode code as stored.
  OpenQuery(
      "select  R.* from \"DOZVIL\\EQR.DB\" R left join \"DOZVIL\\EQ.DB\" E on E.EQGROUP=R.EQGROUP "
      "where not (E.EQGROUP is null) order by R.EQGROUP, R.RTYPE");
  for (q.First(); !q.Eof(); q.Next()) {
    const std::string group = Quoted(ShownText(q.FieldByName("EQGROUP")));
    const std::string mode = q.FieldByName("RTYPE").AsString();
    // An empty mode is a remark, a code outside kModes an error. Letter case counts: "base"
    // passes, "Base" is reported.
    if (mode.empty())
      WriteBlock({&kRemarkEmpty, {kEquipment}, group + ".Режими роботи.Режим = ?",
                  "Значення зі списку не вказане. Буде замінене на \"Базовий\"!"});
    else if (std::find(kModes.begin(), kModes.end(), mode) == kModes.end())
      WriteBlock({&kErrorValue, {kEquipment}, group + ".Режими роботи.Режим = " + mode, "Значення не зі списку!"});
    // The three numbers are checked whatever the mode turned out to be, so a row with a wrong mode
    // can give further blocks under the same head.
    const std::string head = group + "." + Quoted(mode);
    CheckNatural(q.FieldByName("DAYSPER"), kEquipment, head + ".Днів/період = ", kErrorValue, true);
    CheckNatural(q.FieldByName("WORKHOUR"), kEquipment, head + ".Годин роботи = ", kErrorValue, true);
    CheckNatural(q.FieldByName("STOPHOUR"), kEquipment, head + ".Годин простою = ", kErrorValue, true);
  }
  q.Close();
}

// The inner join supplies the substance's name for the message, so a row of SUB.DB whose code
// SUBA.DB lacks is not checked here. An empty class is accepted.
void TFormCheck::CheckHazardClasses() {
  rt::data::Query& q = OpenQuery(
      "select S.*, Sa.NAME_SUBST from \"DOZVIL\\SUB.DB\" S join \"DOZVIL\\SUBA.DB\" Sa on Sa.SUBST=S.SUBST");
  for (q.First(); !q.Eof(); q.Next()) {
    const Field& hazard = q.FieldByName("HAZ_CLASS");
    if (hazard.IsNull()) continue;
    // A half goes to the even neighbour: 4.5 is class 4, 0.5 class 0.
    const double rounded = rt::text::roundHalfEven(hazard.AsFloat());
    // The range is tested after rounding, the message shows the stored value: 0.6 becomes 1 and
    // passes, 4.6 becomes 5 and is reported as 4.6.
    if (rounded >= 1 && rounded <= 4) continue;
    WriteBlock({&kErrorValue, {kSubstances},
                Quoted(ShownText(q.FieldByName("NAME_SUBST"))) + ".Клас небезпеки = " + hazard.AsString(),
                "Може бути лише в діапазоні [1..4] або порожнім!"});
  }
  q.Close();
}

void TFormCheck::CheckCashFlowAnalysis() {
  // Only the existence of the file is tested, not its rows, and only for objects whose
  // ObjHazardClass is 1.
  if (Data->ObjHazardClass != 1 || rt::os::fileExists(Data->DozvilPath + "\\APK.DB")) return;
  WriteBlock({&kErrorNoTable, {kCashFlowAnalysis}, std::nullopt, "Для об'єктів 1 групи має бути сформована ця таблиця!"});
}

// Each row is tested inside its own try, so that one unreadable field gives a block for that row
// and the loop goes on to the next.
void TFormCheck::CheckEmergencyMeasures() {
  rt::data::Query& q = OpenQuery("select * from \"DOZVIL\\ZachNS.DB\"");
  for (q.First(); !q.Eof(); q.Next()) {
    // A row that cannot be tested gets the same block as a bad mass.
    auto report = [&] {
      // Declared outside the try, so that a name already read still reaches the message when
      // reading the mass fails; a part that could not be read stays empty.
      std::string name, mass;
      try {
        name = ShownText(q.FieldByName("NRName"));
        mass = q.FieldByName("NRMasa").AsString();
      } catch (const std::exception&) {
      }
      WriteBlock({&kErrorData, {kEmergencyMeasures}, "Маса речовини " + Quoted(name) + " = " + mass,
                  "Має бути натуральне число!"});
    };
    try {
      const Field& mass = q.FieldByName("NRMasa");
      // An empty mass is accepted without a block.
      if (!mass.IsNull() && !IsNatural(mass.AsFloat())) report();
    } catch (const std::exception&) {
      report();
    }
  }
  q.Close();
}

// The inner join supplies the substance's name, so proposals whose substance SUBA.DB lacks are
// passed over.
void TFormCheck::CheckControlPeriods() {
  rt::data::Query& q = OpenQuery(
      "select C.*, SA.NAME_SUBST from \"DOZVIL\\CTRL.DB\" C join \"DOZVIL\\SUBA.DB\" SA on SA.SUBST=C.SUBST");
  for (q.First(); !q.Eof(); q.Next()) {
    const std::string period = ShownText(q.FieldByName("PERIOD"));
    // The shown text is what gets compared with the list; an empty period is allowed.
    if (period.empty() || IsControlPeriod(period)) continue;
    WriteBlock({&kErrorValue, {kControl},
                "Дж.№" + ShownText(q.FieldByName("ISTOCHN")) + "." + Quoted(ShownText(q.FieldByName("NAME_SUBST"))) +
                    ".Пер.вим(xml) = " + period,
                "Не відповідає жодному варіанту зі списку!"});
  }
  q.Close();
}

// Works in three passes over one shared query object: the number of rows, the number of rows whose
// first code is 2, then a walk in code order that judges each group of equal Code1. Each pass
// closes the query before the next one opens it.
void TFormCheck::CheckPermitConditions() {
  // The items saved in the table; none gives no block.
  rt::data::Query& q = OpenQuery("select * from \"DOZVIL\\UmDozV.DB\"");
  // Kept from the first pass because both later totals, second and outside, are compared with it.
  // Zero returns early, so the two comparisons below cannot hold merely because the table is
  // empty.
  const int items = q.RecordCount();
  q.Close();
  if (items == 0) return;

  OpenQuery("select count(CODE1) as C1 from \"DOZVIL\\UmDozV.DB\" where CODE1 = 2");
  const int64_t second = q.FieldByName("C1").AsInteger();
  q.Close();
  // The remark needs the 2 in every row: five items all starting with 2 give it once, four out of
  // five give nothing.
  if (second == items)
    WriteBlock({&kRemarkItemCode, {kPermitConditions}, std::nullopt,
                "Першу \"двійку\" в коді, що позначає 2 розділ Дозволу, в якому і наводяться дані умови, не потрібно "
                "заносити в базу першою цифрою усіх пунктів. Наприклад, замість 2.1.0.0 слід заносити 1.0.0.0"});

  // The groups of equal Code1 in code order: a main item X.0.0.0 needs a
  // first-level sub-item X.Y.0.0, and a group without its main item is out
  // of the hierarchy, every row of it.
  OpenQuery("select * from \"DOZVIL\\UmDozV.DB\"order by CODE1, CODE2, CODE3, CODE4");
  // Marks that no group is open yet. The starting value 0 of group cannot do this, since a first
  // row with Code1 = 0 would then look like a continuation.
  bool first = true;
  double group = 0;
  bool main = false, sub = false;
  int outside = 0;
  auto closeGroup = [&] {
    if (first || !main || sub) return;
    const std::string x = rt::text::floatToStr(group);
    WriteBlock({&kErrorData, {kPermitConditions},
                "Пункт " + Quoted(x + ".0.0.0") + " не має підпункта " + Quoted(x + ".1.0.0"),
                "Кожен головний пункт повинен мати хоча б 1 підпункт першого рівня!"});
  };
  for (q.First(); !q.Eof(); q.Next()) {
    const Field& code1 = q.FieldByName("Code1");
    const double code2 = q.FieldByName("Code2").AsFloat();
    const double code3 = q.FieldByName("Code3").AsFloat();
    // Code4 is a letter in the stored form: shown as the page shows it.
    const std::string code = code1.AsString() + "." + q.FieldByName("Code2").AsString() + "." +
                             q.FieldByName("Code3").AsString() + "." + ShownText(q.FieldByName("Code4"));
    if (q.FieldByName("TextMemo").AsString().empty())
      WriteBlock({&kErrorData, {kPermitConditions}, "Пункт " + Quoted(code) + " не має тексту!",
                  "Кожен пункт повинен мати хоча б якийсь текст"});
    if (first || code1.AsFloat() != group) {
      closeGroup();
      first = false;
      group = code1.AsFloat();
      // Decided by the group's first row alone. This relies on the ORDER BY, which puts the lowest
      // CODE2 first: if that is already above 0, no row of the group can be the main item.
      main = code2 <= 0;
      sub = false;
    }
    if (code2 != 0 && code3 == 0) sub = true;
    if (!main) {
      ++outside;
      WriteBlock({&kRemarkItemCode, {kPermitConditions},
                  "Для пункту " + Quoted(code) + " не знайдено його " + Quoted("головного") + " пункту " +
                      Quoted(code1.AsString() + ".0.0.0"),
                  "Пункт не буде включений до XML через порушення ієрархічності!"});
    }
  }
  // No change of code follows the last group, so it has to be closed here.
  closeGroup();
  q.Close();
  // Every item lay in a group without a main item, so the note for the whole table follows the
  // blocks of the single rows.
  if (outside == items)
    WriteNote({"УВАГА!", "ЖОДЕН З ПУНКТІВ \"УМОВ ДОЗВОЛУ\" НЕ БУДЕ ПЕРЕНЕСЕНИЙ ДО XML ЧЕРЕЗ ПОМИЛКИ В ЇХ КОДАХ!"});
}

}  // namespace prep
