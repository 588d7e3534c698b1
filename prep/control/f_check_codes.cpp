// The checks of the site coordinates (GEO.DB), the stratification
// coefficient of the city (the companion's CITY.DBF), the years and the
// quarterly table of the cash flows (Kvart.DB, APK.DB), the numbers of the
// emission sources and sources of release (IST.DB, ISTV.DB) and the classes
// of the gas-cleaning units (the companion's IST_V_GO.DBF).
#include "prep/control/f_check.h"
#include "prep/kit/dat.h"
#include "runtime/os/files.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"

namespace prep {
namespace {

using rt::data::Field;

const std::string kDistrict = "[ Тарса6Х ]->[ Район ]";
const std::string kMeteo = "[ Тарса6Х ]->[ Метеоумови ]";
const std::string kCashFlows = "[ Тарса6Х ]->[ Потоки коштів ]";
const std::string kSources = "[ Тарса6Х ]->[ Джерела викидів ]";
const std::string kReleases = "[ Тарса6Х ]->[ Джерела виділення ]";
const std::string kCleaning = "[ Тарса6Х ]->[ ГОУ ]";

// A coordinate: its field, label, the range accepted (bounds included),
// the explanation of a value outside it, and the whole-number test with its
// explanation. The ranges reach beyond the whole numbers the explanations
// name: a fraction inside a range is reported as one that will be rounded.
struct Coordinate {
  const char* Field;
  const char* Label;
  double Low, High;
  const char* OutOfRange;
  bool (*Whole)(double);
  const char* NotWhole;
};

const char* const kNotNatural = "Дробове число, а має бути натуральне. Буде округлене!";
const char* const kNotWhole = "Дробове число, а має бути ціле. Буде округлене!";
const char* const kMinutes = "Може бути лише в діапазоні [0..59]!";

const Coordinate kCoordinates[] = {
    {"GRADLO", "Градус СД = ", 21.5, 40.4, "Може бути лише в діапазоні [22..40]!", TFormCheck::IsNatural, kNotNatural},
    {"GRADLA", "Градус ПШ = ", 43.5, 52.4, "Може бути лише в діапазоні [44..52]!", TFormCheck::IsNatural, kNotNatural},
    {"MINLO", "Хвилин СД = ", 0, 59.99, kMinutes, TFormCheck::IsWholeNonNegative, kNotWhole},
    {"MINLA", "Хвилин ПШ = ", 0, 59.99, kMinutes, TFormCheck::IsWholeNonNegative, kNotWhole},
    {"SECLO", "Секунд СД = ", 0, 59.99, kMinutes, TFormCheck::IsWholeNonNegative, kNotWhole},
    {"SECLA", "Секунд ПШ = ", 0, 59.99, kMinutes, TFormCheck::IsWholeNonNegative, kNotWhole},
};

}  // namespace

void TFormCheck::CheckCoordinates() {
  rt::data::Query& q = OpenQuery("select * from \"DOZVIL\\GEO.DB\"");
  for (q.First(); !q.Eof(); q.Next()) {
    for (const Coordinate& c : kCoordinates) {
      const Field& field = q.FieldByName(c.Field);
      const std::string line = c.Label + field.AsString();
      const double x = field.AsFloat();
      if (field.IsNull())
        WriteBlock({&kRemarkEmpty, {kDistrict}, line, "Порожнє значення. Буде підставлене з шаблону!"});
      else if (x < c.Low || x > c.High)
        WriteBlock({&kErrorValue, {kDistrict}, line, c.OutOfRange});
      else if (!c.Whole(x))
        WriteBlock({&kRemarkDataType, {kDistrict}, line, c.NotWhole});
    }
  }
  q.Close();
}

void TFormCheck::CheckStratification() {
  rt::data::Query& q = OpenQuery("select * from \"CITY.DBF\"");
  for (q.First(); !q.Eof(); q.Next()) {
    const Field& koef = q.FieldByName("KOEF");
    // To the nearest whole number, a half to the even neighbour; an empty
    // coefficient is 0.
    const double rounded = rt::text::roundHalfEven(koef.AsFloat());
    if (rounded == 200 || rounded == 180) continue;
    WriteBlock({.Kind = &kErrorValue,
                .Paths = {kMeteo},
                .Value = "Вказано: " + koef.AsString(),
                .Explanation = "Коефіцієнт стратифікації атмосфери має бути рівним 180 або 200",
                .ValueLast = true});
  }
  q.Close();
}

void TFormCheck::CheckQuarterlyCashFlows() {
  rt::data::Query& q = OpenQuery("select * from \"DOZVIL\\KVART.DB\"");
  for (q.First(); !q.Eof(); q.Next()) {
    const std::pair<const char*, const char*> years[] = {{"Year1", "Початковий рік = "}, {"Year2", "Кінцевий рік = "}};
    for (const auto& [name, label] : years) {
      const Field& year = q.FieldByName(name);
      if (!year.IsNull() && !IsNatural(year.AsFloat()))
        WriteBlock({&kErrorValue, {kCashFlows}, label + year.AsString(), "Має бути натуральним!"});
    }
  }
  q.Close();
  if (Data->ObjHazardClass == 1 && !rt::os::fileExists(Data->DozvilPath + "\\APK.DB"))
    WriteBlock({&kErrorMissing, {kCashFlows}, std::nullopt,
                "Таблиця потоків коштів по кварталам має бути заповнена для об'єктів 1ї групи"});
}

void TFormCheck::CheckSourceCodes() {
  rt::data::Table& t = OpenTab(Data->DBPath, "DOZVIL\\IST.DB");
  for (t.First(); !t.Eof(); t.Next()) {
    const Field& code = t.FieldByName("ISTOCHN");
    if (!IsNatural(code.AsFloat()))
      WriteBlock({&kErrorDataType, {kSources},
                  RowValue(ShownText(t.FieldByName("NAME_IST")), "Код джерела", code.AsString()),
                  "Має бути натуральне число!"});
  }
  t.Close();
  // The codes of the sources of release are text: one that is no number
  // gets the same block.
  OpenTab(Data->DBPath, "DOZVIL\\ISTV.DB");
  for (t.First(); !t.Eof(); t.Next()) {
    bool natural = false;
    try {
      natural = IsNatural(t.FieldByName("CODE_PUS").AsFloat());
    } catch (const std::exception&) {
    }
    if (natural) continue;
    std::string name, code;
    try {
      name = ShownText(t.FieldByName("NAME_PUS"));
      code = t.FieldByName("CODE_PUS").AsString();
    } catch (const std::exception&) {
    }
    WriteBlock({&kErrorDataType, {kReleases}, RowValue(name, "Код джерела виділення", code),
                "Має бути натуральне число!"});
  }
  t.Close();
}

void TFormCheck::CheckCleaningClasses() {
  rt::data::Query& q = OpenQuery("select distinct CLASS_GOU, NAME_GOU from \"IST_V_GO.DBF\"");
  for (q.First(); !q.Eof(); q.Next()) {
    std::string text, name;
    bool passes = false;
    try {
      text = q.FieldByName("CLASS_GOU").AsString();
      name = ShownText(q.FieldByName("NAME_GOU"));
      // "USER" in any letter case, else a natural number of 5 characters.
      passes = rt::text::toLower(text) == "user" ||
               (IsNatural(q.FieldByName("CLASS_GOU").AsFloat()) && rt::text::utf8Length(text) == 5);
    } catch (const std::exception&) {
    }
    if (passes) continue;
    WriteBlock({&kErrorValue, {kCleaning}, RowValue(name, "Клас ГОУ", text), "Має бути 5-значним числом або \"USER\"!"});
  }
  q.Close();
}

}  // namespace prep
