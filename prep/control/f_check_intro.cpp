// The checks of the introductory part: the enterprise record (OBJ.DB), its
// production sites (PRPL.DB against the companion's PROM_PL.DBF), the
// developer of the documents (DEV.DB) and the other subjects (OTH.DB).
#include <algorithm>

#include "prep/control/f_check.h"
#include "prep/kit/choices.h"
#include "prep/kit/dat.h"

namespace prep {
namespace {

using rt::data::Field;

const std::string kIntroduction = "[ Тарса6Х ]->[ Вступна частина ]";
const std::string kEnterprise = "[ Тарса6Х ]->[ Вступна частина ]->[ Суб'єкт господарювання ]";
const std::string kSites = "[ Тарса6Х ]->[ Вступ. частина ]->[ Суб'єкт госп. ]:Проммайданчики";
const std::string kDeveloper = "[ Тарса6Х ]->[ Вступна частина ]->[ Роробник документів ]";

// The codes of the enterprise. The KVED pattern's full stops stand for any
// character, so "01,11" passes as "01.11" does, which stored codes may rely on.
const char* const kEdrpouPattern = "[0-9]{8,10}";
const char* const kKoatuuPattern = "[0-9]{9,10}";
const char* const kKvedPattern = "[0-9]{2}|[0-9]{2}.[0-9]{1,2}|[0-9]{1,2}.[0-9]{1,2}.[0-9]{1,2}";

// The path of another subject by its TYPE, compared as stored.
std::string OtherSubjectPath(const std::string& type) {
  std::string path = "[ Тарса6Х ]->";
  if (type == "O") return path + "[ Вступ. частина ]->[ Ін.суб'єкти ]:На території";
  if (type == "N") return path + "[ Вступ. частина ]->[ Ін.суб'єкти ]:Що межують";
  if (type == "T") return path + "[ Виробництво ]->[ Вир.структура ]:Тех.зв'язки";
  return path + "???";
}

}  // namespace

// The e-mail, region and postal-index rules: `valueLine` is the block's
// value line for the field.
void TFormCheck::CheckEmail(const Field& field, const std::string& path, const std::string& valueLine) {
  // The pattern reads the text as stored: the characters it accepts are
  // stored unchanged.
  if (!IsEmail(field.AsString()))
    WriteBlock({&kErrorValue, {path}, valueLine, "Некоректний e-mail!"});
}

void TFormCheck::CheckRegion(const Field& field, const std::string& path, const std::string& valueLine) {
  const std::string region = ShownText(field);
  if (IsRegion(region)) return;
  if (!region.empty())
    WriteBlock({&kErrorValue, {path}, valueLine, "Значення не зі списку!"});
  else
    WriteBlock({&kRemarkNotGiven, {path}, valueLine, "Значення зі списку не вказане. Буде замінене на \"Місто Київ\"!"});
}

void TFormCheck::CheckPostalIndex(const Field& field, const std::string& path, const std::string& valueLine) {
  if (!field.IsNull() && !FitsPostalIndex(field.AsString()))
    WriteBlock({&kErrorValue, {path}, valueLine, "Має бути 5-значним!"});
}

void TFormCheck::CheckIntro() {
  // The first row; an empty table is one record whose fields are all empty.
  rt::data::Table& t = OpenTab(Data->DozvilPath, "OBJ.DB");
  t.First();
  auto record = [&](const char* field, const char* label) {
    return RecordValue(label, ShownText(t.FieldByName(field)));
  };

  const std::string target = ShownText(t.FieldByName("DOZVILTARGET"));
  const std::string targetLine = record("DOZVILTARGET", "Мета надання документів");
  if (target.empty())
    WriteBlock({&kRemarkNotGiven, {kIntroduction}, targetLine,
                "Значення зі списку не вказане. Тоді дозвіл для існуючого об'єкта!"});
  else if (std::find(kDozvilTargets.begin(), kDozvilTargets.end(), target) == kDozvilTargets.end())
    WriteBlock({&kErrorValue, {kIntroduction}, targetLine, "Значення не зі списку!"});

  if (t.FieldByName("DATA").IsNull())
    WriteBlock({&kRemarkNotGiven, {kIntroduction}, record("DATA", "Звіт на"),
                "Обов'язкова дата не вказана. Буде підставлене значення з шаблону!"});

  // The code rule: empty is a remark, a code that does not fit its pattern
  // an error; the pattern reads the code as stored.
  const std::pair<const char*, const char*> codes[] = {
      {"EDRPOU", "ЄДРПОУ"}, {"KOATUU", "КОАТУУ"}, {"KVED", "КВЕД"}};
  const char* const patterns[] = {kEdrpouPattern, kKoatuuPattern, kKvedPattern};
  for (int i = 0; i < 3; ++i) {
    const std::string code = t.FieldByName(codes[i].first).AsString();
    const std::string line = record(codes[i].first, codes[i].second);
    if (code.empty())
      WriteBlock({&kRemarkNotGiven, {kEnterprise}, line, "Код не вказаний. Буде підставлене значення з шаблону!"});
    else if (!MatchesPattern(code, patterns[i]))
      WriteBlock({&kErrorValue, {kEnterprise}, line, "Некоректний код!"});
  }

  CheckEmail(t.FieldByName("EMAIL"), kEnterprise, record("EMAIL", "E-mail"));
  CheckRegion(t.FieldByName("REGION"), kEnterprise, record("REGION", "Область"));
  CheckPostalIndex(t.FieldByName("P_INDEX"), kEnterprise, record("P_INDEX", "Поштовий індекс"));
  t.Close();
}

void TFormCheck::CheckSites() {
  // Every site once; PROM_PL is the companion's site of that code, with no
  // value when it has none (PRPL.DB's own fields keep their names).
  rt::data::Query& q = OpenQuery(
      "select PP.*, P.* from \"DOZVIL\\PRPL.DB\" PP left join \"PROM_PL.DBF\" P on P.PROM_PL = PP.PROMPL");
  for (q.First(); !q.Eof(); q.Next()) {
    const std::string name = ShownText(q.FieldByName("NAME_PR_PL"));
    auto row = [&](const char* field, const char* label) { return RowValue(name, label, ShownText(q.FieldByName(field))); };
    const Field& code = q.FieldByName("PROMPL");
    if (!IsNatural(code.AsFloat()) || !IsNatural(q.FieldByName("PROM_PL").AsFloat()))
      WriteBlock({&kErrorValue, {kSites}, row("PROMPL", "Код"), "Має бути натуральним числом!"});
    CheckEmail(q.FieldByName("EMAIL"), kSites, row("EMAIL", "E-mail"));
    CheckRegion(q.FieldByName("REGION"), kSites, row("REGION", "Область"));
    CheckPostalIndex(q.FieldByName("ZIP"), kSites, row("ZIP", "Поштовий індекс"));
  }
  q.Close();
}

void TFormCheck::CheckDeveloper() {
  rt::data::Table& t = OpenTab(Data->DozvilPath, "DEV.DB");
  t.First();
  auto record = [&](const char* field, const char* label) {
    return RecordValue(label, ShownText(t.FieldByName(field)));
  };
  CheckEmail(t.FieldByName("EMAIL"), kDeveloper, record("EMAIL", "E-mail"));
  CheckRegion(t.FieldByName("REGION"), kDeveloper, record("REGION", "Область"));
  CheckPostalIndex(t.FieldByName("ZIP"), kDeveloper, record("ZIP", "Поштовий індекс"));
  t.Close();
}

void TFormCheck::CheckOtherSubjects() {
  rt::data::Table& t = OpenTab(Data->DozvilPath, "OTH.DB");
  for (t.First(); !t.Eof(); t.Next()) {
    const std::string path = OtherSubjectPath(t.FieldByName("TYPE").AsString());
    const std::string name = ShownText(t.FieldByName("NAME"));
    if (name.empty()) WriteBlock({&kRemarkNotGiven, {path}, RecordValue("Назва", name), "Назва не вказана!"});
    CheckRegion(t.FieldByName("REGION"), path, RowValue(name, "Область", ShownText(t.FieldByName("REGION"))));
    CheckPostalIndex(t.FieldByName("ZIP"), path, RowValue(name, "Поштовий індекс", ShownText(t.FieldByName("ZIP"))));
  }
  t.Close();
}

}  // namespace prep
