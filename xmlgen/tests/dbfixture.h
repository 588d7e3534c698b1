// A database folder for the XML generator's tests: tables of their layouts
// with rows given as the layout files write values, and a database with one
// row on every chain from the root of the document to each data set.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/layouts.h"
#include "common/storedtext.h"
#include "runtime/tables/table.h"
#include "runtime/text/strings.h"

namespace xmlgen::testing {

using Cells = std::vector<std::pair<std::string, std::string>>;

// A table of its layout with rows given as the layout files write values;
// text of stored fields goes into the stored text form.
inline void makeTable(const std::string& db, const std::string& rel, const std::vector<Cells>& rows) {
  // The layout is looked up by file name alone, so "DOZVIL/OBJ.DB" is found as "OBJ.DB" and the
  // folder plays no part in the choice.
  const common::Layout& layout = common::GetLayout(std::filesystem::path(rel).filename().string());
  const std::string path = db + "/" + rel;
  // The parent folder must exist before the table is created. The first "DOZVIL/..." table makes
  // that subfolder, and later calls find it there, which create_directories does not treat as an
  // error.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The table is created from the layout's field definitions and then opened separately for
  // writing, so an empty `rows` still leaves a table with its fields and no records.
  rt::tables::Table::create(path, layout.fieldDefs());
  auto table = rt::tables::Table::open(path, rt::tables::OpenMode::ReadWrite);
  for (const Cells& cells : rows) {
    // The record has one slot per layout field, in layout order. A field that a row doesn't name
    // keeps the value a new Record gives it, so rows may list just the fields they need.
    rt::tables::Record r(layout.fields.size());
    for (const auto& [name, text] : cells) {
      // A linear search that ignores case finds the field's position. Cells can therefore come in
      // any order, and `i` ends equal to the field count when no name matches.
      size_t i = 0;
      while (i < layout.fields.size() && !rt::text::equalsNoCase(layout.fields[i].name, name)) ++i;
      // A misspelt field name stops the fixture here, before the row is appended. The table file
      // and any earlier rows are already in place by then.
      if (i == layout.fields.size()) throw std::runtime_error(rel + " has no field " + name);
      // Encoding comes before parsing, since ParseValue receives the text in the form the field is
      // to hold. The field's own definition decides how the text is read, and if a row names a
      // field twice the later value wins.
      r[i] = common::ParseValue(layout.stored(name) ? common::EncodeStoredText(text) : text, layout.fields[i].def());
    }
    // Appending waits until all cells are parsed, so a row that throws halfway is never added.
    table->append(r);
  }
}

// The database with one row on every chain from the root: source 1 an
// organised main source (Cyrillic О) with its boiler, source 2 an organised
// other source (Latin O) with gas cleaning, source 3 unorganised; nitrogen
// dioxide (2-TP 4001) from source 1, particles (2-TP 3001) from 2 and 3.
inline void makeFixture(const std::string& db) {
  // The braces nest as rows, then cells of a row, then name and value. The eight ROZA_ values add
  // up to 100: four of 10 and four of 15.
  makeTable(db, "CITY.DBF",
            {{{"CITY", "1"}, {"NAME_CITY", "Місто"}, {"KOEF", "200"}, {"RELIEF", "1"}, {"T_MAX", "25.5"},
              {"T_MIN", "-7.5"}, {"ROZA_S", "10"}, {"ROZA_SV", "15"}, {"ROZA_V", "10"}, {"ROZA_UV", "15"},
              {"ROZA_U", "10"}, {"ROZA_UZ", "15"}, {"ROZA_Z", "10"}, {"ROZA_SZ", "15"}, {"V", "5"}, {"UGOL", "0"}}});
  makeTable(db, "OBJECT.DBF", {{{"NAME_OBJ", "Test"}}});
  // ISTOCHN 2, VENT 2 and N_GOU 1, with the class and code, are repeated in EFF_GOU below; change
  // them in both tables together.
  makeTable(db, "IST_V_GO.DBF",
            {{{"ISTOCHN", "2"}, {"VENT", "2"}, {"N_GOU", "1"}, {"CLASS_GOU", "USER"}, {"CODE_GOU", "12"},
              {"NAME_GOU", "Cyclone"}, {"RASH_IN", "1.5"}, {"RASH_OUT", "1.4"}}});
  // The figures agree with each other: 500 reduced by 85.5 % leaves 72.5, which is also the MAX_FC
  // and FC of source 2 in VIBR.
  makeTable(db, "EFF_GOU.DBF",
            {{{"ISTOCHN", "2"}, {"VENT", "2"}, {"N_GOU", "1"}, {"SUBST", "2902"}, {"CLASS_GOU", "USER"},
              {"CODE_GOU", "12"}, {"NUM_STUP", "1"}, {"C_GOU_IN", "500"}, {"EFFECT", "85.5"}, {"C_GOU_OUT", "72.5"}}});
  // V_ZALP 0.45 reappears in ISTZV as V_Z_MG 450, a thousand times larger, under the same Z_IST 1
  // and SUBST 301.
  makeTable(db, "IST_Z_V.DBF",
            {{{"Z_IST", "1"}, {"SUBST", "301"}, {"V_ZALP", "0.45"}, {"PERIOD", "12"}, {"TIME", "1.3"},
              {"V_Z_GOD", "0.0125"}}});
  // Dates are written year-month-day. DATE_R to DATE_R_END spans seven years, counting both end
  // days.
  makeTable(db, "DOZVIL/OBJ.DB",
            {{{"NAME_OBJ", "ТОВ Тест"}, {"DATA", "2025-01-01"}, {"STATUS_R", "директор"}, {"DIRECTOR", "Петренко"},
              {"P_INDEX", "10001"}, {"REGION", "Київська"}, {"NAME_CITY", "Місто"}, {"STREET", "Садова"},
              {"HOUSE", "1"}, {"EDRPOU", "12345678"}, {"KVED", "35.30"}, {"KOATUU", "3210100000"},
              {"REG_N_R", "15"}, {"DATE_R", "2020-01-10"}, {"DATE_R_END", "2027-01-09"}}});
  makeTable(db, "DOZVIL/FILES.DB", {{{"GENPLAN", "plan.jpg"}, {"KARTA", "map.bmp"}}});
  makeTable(db, "DOZVIL/PDC.DB", {{{"NAME_PROD", "Теплова енергія"}, {"QUON_PROD", "9800"}, {"SI_PROD", "Гкал"}}});
  makeTable(db, "DOZVIL/IND.DB",
            {{{"CODE_IND", "35.30"}, {"NAME_IND", "Енергетика"}, {"TYPE", "основний"}, {"DESCR", "Котельня"},
              {"ILLUSTR", "Схема"}, {"ILLFILE", "scheme.jpg"}}});
  // Process 1 has BEST 1 and is the one with rows in BEST, BAL and MER. Process 2 has BEST 0, no
  // rows there, and no BALOPER or BALUNIT given.
  makeTable(db, "DOZVIL/PRO.DB",
            {{{"CODE_PRO", "1"}, {"TCODE", "1"}, {"TNAME", "Котельня"}, {"INDUST", "Енергетика"}, {"EQGROUP", "Котли"},
              {"BEST", "1"}, {"BALOPER", "Спалювання"}, {"BALUNIT", "т"}},
             {{"CODE_PRO", "2"}, {"TCODE", "2"}, {"TNAME", "Майстерня"}, {"INDUST", "Енергетика"}, {"EQGROUP", "Котли"},
              {"BEST", "0"}}});
  // This row pairs an industry with an equipment group by their text, so both strings must stay
  // identical to those in IND, PRO, EQ and EQR.
  makeTable(db, "DOZVIL/IEQ.DB", {{{"NAME_IND", "Енергетика"}, {"EQGROUP", "Котли"}}});
  // FACTPOW 3 and RESPOW 1 together make PRPOW 4.
  makeTable(db, "DOZVIL/EQ.DB",
            {{{"EQGROUP", "Котли"}, {"PRPOW", "4"}, {"FACTPOW", "3"}, {"RESPOW", "1"}, {"POWUNIT", "МВт"},
              {"POWUNIT2", "Гкал/год"}, {"TERMIN", "2010-05-20"}, {"AMORT", "25"}, {"LASTMOD", "2020-10-05"}}});
  makeTable(db, "DOZVIL/EQR.DB",
            {{{"EQGROUP", "Котли"}, {"RTYPE", "1"}, {"DAYSPER", "180"}, {"WORKHOUR", "4300"}, {"STOPHOUR", "100"},
              {"RDESC", "опалення"}}});
  // CODE_PUS keeps its leading zeros, and VIBR and TN use the same spelling. Source 1 belongs to
  // process 1, sources 2 and 3 to process 2. The third row gives no speed, flow, diameter or
  // temperature.
  makeTable(db, "DOZVIL/ISTV.DB",
            {{{"PROM_PL", "1"}, {"CODE_PUS", "001"}, {"NAME_PUS", "Котел"}, {"VENT", "1"}, {"ISTOCHN", "1"},
              {"CODE_PRO", "1"}, {"NSPEED", "8.5"}, {"RASHOD", "2.25"}, {"ND", "0.5"}, {"T", "140"}, {"SAMPL", "Т1"}},
             {{"PROM_PL", "1"}, {"CODE_PUS", "002"}, {"NAME_PUS", "Верстат"}, {"VENT", "2"}, {"ISTOCHN", "2"},
              {"CODE_PRO", "2"}, {"NSPEED", "5"}, {"RASHOD", "1.5"}, {"ND", "0.3"}, {"T", "20"}, {"SAMPL", "Т2"}},
             {{"PROM_PL", "1"}, {"CODE_PUS", "003"}, {"NAME_PUS", "Склад"}, {"VENT", "3"}, {"ISTOCHN", "3"},
              {"CODE_PRO", "2"}}});
  // The quantity 1420 recurs as QUANIN in BAL and YearVik in VikPal.
  makeTable(db, "DOZVIL/MATER.DB",
            {{{"MATNAME", "Газ"}, {"MATKIND", "паливо"}, {"STORAGE", "мережа"}, {"DESTIN", "котли"},
              {"QUON_SM", "1420"}, {"SI_SM", "тис. м3"}}});
  makeTable(db, "DOZVIL/GEO.DB",
            {{{"GRADLA", "50"}, {"MINLA", "27"}, {"SECLA", "10"}, {"GRADLO", "30"}, {"MINLO", "31"}, {"SECLO", "20"}}});
  // SUBST and GR_OBLIK form the pairs 301/4001 and 2902/3001, which recur in SUBA, VIBR (by
  // SUBST), T9X, T12 and 2TP. The second row leaves out QUAL, BG, AVYEAR and MAXC, so it exercises
  // a substance without them.
  makeTable(db, "DOZVIL/SUB.DB",
            {{{"SUBST", "301"}, {"GR_OBLIK", "4001"}, {"NAME_SUBST", "Азоту діоксид"}, {"GR_NORM", "4"},
              {"HAZ_CLASS", "2"}, {"PDK", "0.2"}, {"POROG", "1.5"}, {"KAT", "C"}, {"QUAL", "1"}, {"BG", "0.05"},
              {"AVYEAR", "0.04"}, {"MAXC", "0.1"}},
             {{"SUBST", "2902"}, {"GR_OBLIK", "3001"}, {"NAME_SUBST", "Частинки"}, {"GR_NORM", "1"},
              {"HAZ_CLASS", "3"}, {"PDK", "0.5"}, {"POROG", "1.5"}, {"KAT", "C"}}});
  makeTable(db, "DOZVIL/SUBA.DB",
            {{{"SUBST", "301"}, {"GR_OBLIK", "4001"}, {"NAME_SUBST", "Азоту діоксид"}, {"SUBST_N", "301"}},
             {{"SUBST", "2902"}, {"GR_OBLIK", "3001"}, {"NAME_SUBST", "Частинки"}, {"SUBST_N", "2902"}}});
  // Each row's V_05_KG is its V_05_TG times 1000: 2.5 gives 2500, 0.5 gives 500, 0.25 gives 250.
  // In row two V_PT_TG is 3 while VIBR_GOD is 0.5, so the two fields can be told apart there. Row
  // three has no MAX_FC or FC. The VIBR_05 values are binary fractions, so substance 2902 sums
  // exactly: 0.125 + 0.0625 = 0.1875.
  makeTable(db, "DOZVIL/VIBR.DB",
            {{{"CITY", "1"}, {"PROM_PL", "1"}, {"ISTOCHN", "1"}, {"VENT", "1"}, {"CODE_PUS", "001"}, {"SUBST", "301"},
              {"MAX_FC", "150"}, {"FC", "150"}, {"VIBR_05", "0.25"}, {"V_05_TG", "2.5"}, {"VIBR_GOD", "2.5"},
              {"V_PT_TG", "2.5"}, {"V_05_KG", "2500"}, {"V_PUS_05", "0.25"}, {"V_PUS_KG", "2500"}},
             {{"CITY", "1"}, {"PROM_PL", "1"}, {"ISTOCHN", "2"}, {"VENT", "2"}, {"CODE_PUS", "002"}, {"SUBST", "2902"},
              {"MAX_FC", "72.5"}, {"FC", "72.5"}, {"VIBR_05", "0.125"}, {"V_05_TG", "0.5"}, {"VIBR_GOD", "0.5"},
              {"V_PT_TG", "3"}, {"V_05_KG", "500"}, {"V_PUS_05", "0.125"}, {"V_PUS_KG", "500"}},
             {{"CITY", "1"}, {"PROM_PL", "1"}, {"ISTOCHN", "3"}, {"VENT", "3"}, {"CODE_PUS", "003"}, {"SUBST", "2902"},
              {"VIBR_05", "0.0625"}, {"V_05_TG", "0.25"}, {"VIBR_GOD", "0.25"}, {"V_PT_TG", "0.25"},
              {"V_05_KG", "250"}, {"V_PUS_05", "0.0625"}, {"V_PUS_KG", "250"}}});
  // The TYPE_IST letters of rows one and two look alike but are different characters, so retyping
  // one can turn one kind of source into the other. L is negative for source 2: -8 here against H
  // 8 in T9X. Row one gives X_2, Y_2 and ANGLE as explicit zeros, while row two omits them.
  makeTable(db, "DOZVIL/IST.DB",
            {{{"ISTOCHN", "1"}, {"NAME_IST", "Труба"}, {"TYPE_IST", "О"}, {"BASE_IST", "О"}, {"MODEL", "444"},
              {"KLASS", "3"}, {"X_1", "100"}, {"Y_1", "50"}, {"X_2", "0"}, {"Y_2", "0"}, {"ANGLE", "0"},
              {"NSPEED", "8.5"}, {"NRASHOD", "2.25"}, {"ND", "0.5"}, {"T", "140"}, {"SAMPL", "Т1"}, {"L", "30"}},
             {{"ISTOCHN", "2"}, {"NAME_IST", "Витяжка"}, {"TYPE_IST", "O"}, {"BASE_IST", "Н"}, {"MODEL", "444"},
              {"KLASS", "7"}, {"X_1", "200"}, {"Y_1", "60"}, {"NSPEED", "5"}, {"NRASHOD", "1.5"}, {"ND", "0.3"},
              {"T", "20"}, {"L", "-8"}},
             {{"ISTOCHN", "3"}, {"NAME_IST", "Склад"}, {"TYPE_IST", "Н"}, {"BASE_IST", "Н"}, {"MODEL", "45"},
              {"KLASS", "4"}, {"X_1", "300"}, {"Y_1", "70"}, {"X_2", "310"}, {"Y_2", "80"}, {"L", "2"}}});
  // This row is keyed to source 1, unit 001 and substance 301. Its ZGDV 250 and TNORM 200 match
  // MG_M3 and NORM_MG in T9X, and its dates match T12.
  makeTable(db, "DOZVIL/TN.DB",
            {{{"ISTOCHN", "1"}, {"CODE_PUS", "001"}, {"SUBST", "301"}, {"ZGDV", "250"}, {"TEND", "2030-01-01"},
              {"TNORM", "200"}, {"DOC_NUM", "23"}, {"EQUIP", "котел"}, {"FUEL", "газ"}, {"CONDITION", "O2 3%"},
              {"TBEGIN", "2026-01-01"}, {"PERIOD", "1 раз на рік"}, {"METOD", "М1"}, {"SAMPL", "Т1"}}});
  makeTable(db, "DOZVIL/ISTZV.DB", {{{"Z_IST", "1"}, {"SUBST", "301"}, {"V_Z_MG", "450"}}});
  makeTable(db, "DOZVIL/BEST.DB",
            {{{"CODE_PRO", "1"}, {"CODE", "1"}, {"NAME", "Пальники"}, {"COST", "100.5"}, {"EFF", "0.25"}}});
  // The site number is called PROMPL here and PROM_PL in ISTV and VIBR; the value 1 is the same in
  // all three.
  makeTable(db, "DOZVIL/PRPL.DB",
            {{{"PROMPL", "1"}, {"ZIP", "10001"}, {"REGION", "Київська"}, {"TOWN", "Місто"}, {"STREET", "Садова"},
              {"HOUSE", "1"}, {"CP", "Петров"}, {"POSCP", "механік"}, {"TEL", "123"}, {"EMAIL", "a@b.ua"},
              {"NAME_PR_PL", "Майданчик"}}});
  makeTable(db, "DOZVIL/DEV.DB",
            {{{"NAME", "Розробник"}, {"ZIP", "10002"}, {"REGION", "Київська"}, {"TOWN", "Київ"}, {"DIR", "Сидоренко"},
              {"POSDIR", "директор"}, {"RP", "Коваль"}, {"POSRP", "інженер"}, {"QUALIFY", "так"}, {"PERNUM", "12"},
              {"PERDATE", "2020-01-10"}, {"PERTERMIN", "2022-01-09"}, {"DATA", "2025-01-01"}}});
  // The three rows differ in TYPE, one each of O, N and T.
  makeTable(db, "DOZVIL/OTH.DB",
            {{{"NAME", "Власний"}, {"ZIP", "1"}, {"TYPE", "O"}},
             {{"NAME", "Сусід"}, {"ZIP", "2"}, {"TYPE", "N"}},
             {{"NAME", "Партнер"}, {"ZIP", "3"}, {"TYPE", "T"}}});
  makeTable(db, "DOZVIL/BAL.DB",
            {{{"CODE_PRO", "1"}, {"MATIN", "Газ"}, {"QUANIN", "1420"}, {"MATOUT", "Тепло"}, {"QUANOUT", "9800"}}});
  makeTable(db, "DOZVIL/SZZ.DB",
            {{{"BASICS", "норми"}, {"CLASS", "5"}, {"SIZESZZ", "50"}, {"FILEHEAD", "зона"}, {"FILESZZ", "szz.rtf"}}});
  // NVTechPot, NVVirElAll and NVVirPTAll add up to YearVik: 1400 + 10 + 10 = 1420.
  makeTable(db, "DOZVIL/VikPal.DB",
            {{{"TypePal", "Газ природний (тис. м3)"}, {"YearVik", "1420"}, {"Kalor", "33.5"}, {"NVTechPot", "1400"},
              {"NVVirElAll", "10"}, {"NVVirPTAll", "10"}}});
  // One row has a negative PERIOD and one a positive, each with its own comment and file.
  makeTable(db, "DOZVIL/EST.DB",
            {{{"PERIOD", "-1"}, {"COMMENT", "висновок"}, {"ESTFILE", "est.rtf"}},
             {{"PERIOD", "1"}, {"COMMENT", "зараз"}, {"ESTFILE", "p1.rtf"}}});
  // The four codes form a hierarchy in which 0 marks an unused level. The rows run 1, then 1.1,
  // then 1.1.1, then 1.1.1.а, each a child of the row before, and the last level is a letter, not
  // a digit.
  makeTable(db, "DOZVIL/UmDozV.DB",
            {{{"Code1", "1"}, {"Code2", "0"}, {"Code3", "0"}, {"Code4", "0"}, {"TextMemo", "Загальні умови"}},
             {{"Code1", "1"}, {"Code2", "1"}, {"Code3", "0"}, {"Code4", "0"},
              {"TextMemo", "Викиди не перевищують нормативів [т.9.2 (1.001)]"}},
             {{"Code1", "1"}, {"Code2", "1"}, {"Code3", "1"}, {"Code4", "0"}, {"TextMemo", "Контроль"}},
             {{"Code1", "1"}, {"Code2", "1"}, {"Code3", "1"}, {"Code4", "а"}, {"TextMemo", "щороку"}}});
  // Sources 1 and 2 have rows here and source 3 has none. GS and KGG repeat VIBR_05 and V_05_KG
  // from VIBR, and X and Y repeat X_1 and Y_1 from IST. MG_M3 exceeds NORM_MG in both rows: 250
  // over 200 and 75 over 50.
  makeTable(db, "DOZVIL/T9X.DB",
            {{{"BASE_IST", "О"}, {"ISTOCHN", "1"}, {"GR_OBLIK", "4001"}, {"SUBST", "301"},
              {"NAME_SUBST", "Азоту діоксид"}, {"MG_M3", "250"}, {"GS", "0.25"}, {"NORM_MG", "200"},
              {"NORM_GR", "A"}, {"TEND", "2030-01-01"}, {"NORM_COND", "O2 3%"}, {"H", "30"}, {"RASHOD", "2.25"},
              {"X", "100"}, {"Y", "50"}, {"KGG", "2500"}},
             {{"BASE_IST", "Н"}, {"ISTOCHN", "2"}, {"GR_OBLIK", "3001"}, {"SUBST", "2902"}, {"NAME_SUBST", "Частинки"},
              {"MG_M3", "75"}, {"GS", "0.125"}, {"NORM_MG", "50"}, {"NORM_GR", "B"}, {"TEND", "2030-01-01"},
              {"H", "8"}, {"RASHOD", "1.5"}, {"X", "200"}, {"Y", "60"}, {"KGG", "500"}}});
  makeTable(db, "DOZVIL/T12.DB",
            {{{"ISTOCHN", "1"}, {"GR_OBLIK", "4001"}, {"SUBST", "301"}, {"PERIODX", "1 раз на рік"},
              {"TBEGIN", "2026-01-01"}, {"METOD", "М1"}, {"SAMPL", "Т1"}, {"TEND", "2030-01-01"}},
             {{"ISTOCHN", "2"}, {"GR_OBLIK", "3001"}, {"SUBST", "2902"}, {"PERIODX", "1 раз на рік"},
              {"TBEGIN", "2026-01-01"}, {"METOD", "М2"}, {"SAMPL", "Т2"}, {"TEND", "2030-01-01"}}});
  // TERMIN is written "2027,2" here but as a full date in EQ; the same field name follows a
  // different layout in each table.
  makeTable(db, "DOZVIL/MER.DB",
            {{{"CODE_PRO", "1"}, {"ISTOCHN", "1"}, {"NAME", "Заміна"}, {"COST", "50"}, {"EFF", "0.5"},
              {"TERMIN", "2027,2"}, {"NAMEB", "Заміна пальників"}}});
  makeTable(db, "DOZVIL/RESUME.DB", {{{"RESFILE", "resume.rtf"}, {"RESUM", "резюме"}}});
  makeTable(db, "DOZVIL/REF.DB", {{{"ID", "1"}, {"NAME", "Звіт"}}});
  makeTable(db, "DOZVIL/ZachNS.DB",
            {{{"NebOb", "Склад фарб"}, {"Misce", "цех"}, {"NRName", "Фарба"}, {"NRMasa", "0.5"}, {"NRMasaU", "т"},
              {"NRKateg", "ЛЗР"}, {"Ident", "Фарба"}, {"Zachod", "заходи"}, {"Likvid", "ліквідація"},
              {"ZabRech", "301"}}});
  // Sources 1 and 2 each name themselves as their base, so neither is merged into another number.
  makeTable(db, "DOZVIL/TSAME.DB", {{{"ISTOCHN", "1"}, {"ISTOCHN_BASE", "1"}}, {{"ISTOCHN", "2"}, {"ISTOCHN_BASE", "2"}}});
  // This table sits in the database root, not in DOZVIL. GR_OBLIK_G is GR_OBLIK followed by five
  // zeros: 4001 becomes 400100000.
  makeTable(db, "2TP.DB",
            {{{"SUBST", "301"}, {"GR_OBLIK", "4001"}, {"GR_OBLIK_G", "400100000"}, {"NAME_OBLIK", "Азоту діоксид"}},
             {{"SUBST", "2902"}, {"GR_OBLIK", "3001"}, {"GR_OBLIK_G", "300100000"}, {"NAME_OBLIK", "Частинки"}}});
  // Both rows share CLAUSE and YEAR and differ in KVART, so they are two quarters of one item,
  // 10.5 and 4, with a sum of 14.5.
  makeTable(db, "DOZVIL/APKX.DB",
            {{{"CLAUSE", "Витрати"}, {"YEAR", "2026"}, {"KVART", "1"}, {"MONEY", "10.5"}},
             {{"CLAUSE", "Витрати"}, {"YEAR", "2026"}, {"KVART", "2"}, {"MONEY", "4"}}});
}

}  // namespace xmlgen::testing
