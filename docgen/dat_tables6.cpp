// The routines of the emission tables 6.1 to 6.4 and 6.6 and of the cash
// flows of table 11.1. The section-6 routines choose their data sets,
// templates, filters and orders by the options of REPORT.INI (TData's
// T13Group2TP, T62Mode, T62tgMode, T62proMode, T63Mode, T63TN); table 11.1
// widens its template to the quarters of DOZVIL\Kvart.DB before the table
// engine fills it, and cuts the filled table into blocks of 12 quarters.
#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "docgen/dat.h"
#include "docgen/dat_tables.h"
#include "docgen/datw.h"
#include "docgen/genrep.h"
#include "runtime/data/clientdataset.h"
#include "runtime/data/query.h"
#include "runtime/office/excel.h"
#include "runtime/os/files.h"
#include "runtime/paths/paths.h"
#include "runtime/text/strings.h"
#include "runtime/ui/forms.h"
#include "runtime/ui/progress.h"

namespace docgen {

using rt::data::DataSet;
using rt::data::Field;
using rt::data::FieldType;

namespace {

// The filter that keeps the organised sources: the Cyrillic letter О, then
// the Latin O (both are found in the data).
const std::string kOrganised = "TYPE_IST = 'О' OR TYPE_IST = 'O'";

}  // namespace

// --- table 6.1 ----------------------------------------------------------------------

// The substances with their emissions, then the four categories, each list
// followed by its total: by substance, or by 2-TP group when T13Group2TP is
// set (the 2-TP table built first).
void TData::MakeTable61() {
  const bool dozvil = DozvilPresent({"SUBA.DB", "VIBR.DB", "SUB.DB"});
  if (dozvil && T13Group2TP > 0 && !BuildTable2tp()) {
    TableErrorBox("Помилка при генерації т.6.1", "Можливо, довідник речовин пошкоджено, і його слід поновити.");
    return;
  }
  // The lists open first, then their totals; each list is printed followed
  // by its total.
  auto fill = [this](std::array<DataSet*, 5> lists, std::array<DataSet*, 5> totals) {
    OpenedSets opened(*this);
    for (DataSet* ds : lists) opened.open(*ds);
    for (DataSet* ds : totals) opened.open(*ds);
    MakeTable("t6_1.xlt", {lists[0], totals[0], lists[1], totals[1], lists[2], totals[2], lists[3], totals[3],
                           lists[4], totals[4]});
  };
  if (dozvil) {
    TDataW& w = TablesDataW();
    DataSet& first = T13Group2TP < 1 ? static_cast<DataSet&>(w.Query_6_1_FULL) : w.Query_6_1_FULLg;
    fill({&first, &w.Query_6_1_GR_1, &w.Query_6_1_GR_2, &w.Query_6_1_GR_3, &w.Query_6_1_GR_4},
         {&w.Query_6_1_FULL_SUMMA, &w.Query_6_1_GR_1_SUMMA, &w.Query_6_1_GR_2_SUMMA, &w.Query_6_1_GR_3_SUMMA,
          &w.Query_6_1_GR_4_SUMMA});
  } else {
    // The companion queries take the reference bases and the hazard-class
    // bounds as they open.
    fill({&Query_6_1_FULL, &Query_6_1_GR_1, &Query_6_1_GR_2, &Query_6_1_GR_3, &Query_6_1_GR_4},
         {&Query_6_1_FULL_SUMMA, &Query_6_1_GR_1_SUMMA, &Query_6_1_GR_2_SUMMA, &Query_6_1_GR_3_SUMMA,
          &Query_6_1_GR_4_SUMMA});
  }
}

// --- table 6.2 ----------------------------------------------------------------------

// The parameters of the emission sources with their emissions. The
// productions' sources of release open first: the calculated fields of the
// list look them up. T62Mode 1 keeps the organised sources; T62tgMode 1
// takes the layout without the tonnes per year (t6_ under the same workbook
// name t6_2.xls).
void TData::MakeTable62() {
  if (!BuildVentShares() || !BuildVentEmissions()) return;
  if (!DozvilPresent({"SUBA.DB", "VIBR.DB", "IST.DB", "ISTV.DB", "PRO.DB"})) {
    FillTable("t6_2.xlt", {&Query_6_2});
    return;
  }
  TDataW& w = TablesDataW();
  OpenedSets opened(*this);
  opened.open(w.Query_6_2_pro_add);
  DataSet& list = opened.open(w.Query_6_2_pro);
  if (T62Mode == 1) FilterBy(list, kOrganised);
  if (T62tgMode != 0)
    MakeTable("t6_.xlt", {&list}, "2");
  else
    MakeTable("t6_2.xlt", {&list});
}

// --- table 6.3 ----------------------------------------------------------------------

namespace {

// The rows of the sources of release that table 6.3 keeps by T63Mode 1: a
// source of release whose emission source another source of release works
// on too (the same ISTOCHN, another CODE_PUS), or, alone on its emission
// source, one with a technological standard (TNSUB) when `withStandards`.
// Counted in one pass over the set, by the values themselves (no filter
// text to be read back).
void keepSharedSources(DataSet& sources, rt::data::ClientDataSet& kept, bool withStandards) {
  using Key = std::pair<std::string, std::string>;
  std::map<std::string, int> perSource;  // rows per emission source
  std::map<Key, int> perRelease;         // rows per emission source and source of release
  auto sourceKey = [&] {
    const Field& f = sources.FieldByName("ISTOCHN");
    return f.IsNull() ? std::optional<std::string>() : std::optional<std::string>(f.AsString());
  };
  for (sources.First(); !sources.Eof(); sources.Next()) {
    const auto source = sourceKey();
    if (!source) continue;
    ++perSource[*source];
    ++perRelease[{*source, sources.FieldByName("CODE_PUS").AsString()}];
  }
  // The fields the two share, by name.
  std::vector<std::pair<const Field*, Field*>> shared;
  for (int i = 0; i < kept.FieldCount(); ++i) {
    Field& to = kept.Fields(i);
    if (const Field* from = sources.FindField(to.FieldName())) shared.emplace_back(from, &to);
  }
  for (sources.First(); !sources.Eof(); sources.Next()) {
    const auto source = sourceKey();
    int others = 0;
    if (source) others = perSource[*source] - perRelease[{*source, sources.FieldByName("CODE_PUS").AsString()}];
    const bool keep =
        others >= 1 || (withStandards && !rt::text::trim(sources.FieldByName("TNSUB").AsString()).empty());
    if (!keep) continue;
    kept.Append();
    for (const auto& [from, to] : shared) to->SetValue(from->Value());
    kept.Post();
  }
  sources.First();
}

}  // namespace

// The sources of release with their emissions, by T63Mode: 0 all, 1 those
// that work on a common emission source, 2 none, 3 those of the organised
// sources.
void TData::MakeTable63() {
  if (!BuildVentShares() || !BuildVentEmissions()) return;
  if (!DozvilPresent({"SUBA.DB", "VIBR.DB", "IST.DB", "ISTV.DB", "TN.DB"})) {
    FillTable("t6_3.xlt", {&Query_6_3});
    return;
  }
  TDataW& w = TablesDataW();
  switch (T63Mode) {
    case 0:
      FillTable("t6_3.xlt", {&w.Query_6_3});
      return;
    case 1: {
      OpenedSets opened(*this);
      DataSet& sources = opened.open(w.Query_6_3);
      try {
        rt::data::ClientDataSet& kept = w.cds_6_3;
        kept.Close();
        opened.add(kept);
        kept.CreateDataSet();
        keepSharedSources(sources, kept, T63TN == 1);
        if (!kept.IsEmpty()) MakeTable("t6_3.xlt", {&kept});
      } catch (const std::exception&) {
        TableErrorBox(
            "Дані про джерела виділення не повністю відповідають даним про викиди. Слід виправити "
            "невідповідності або змінити налаштування для т.6.3 - формувати для усіх джерел.",
            "Помилка");
      }
      return;
    }
    case 3: {
      OpenedSets opened(*this);
      DataSet& sources = opened.open(w.Query_6_3);
      FilterBy(sources, kOrganised);
      MakeTable("t6_3.xlt", {&sources});
      return;
    }
    default:  // 2: "Не формувати"
      return;
  }
}

// --- table 6.4 ----------------------------------------------------------------------

namespace {

// The gas-cleaning units with their efficiency per substance, the printed
// substance number and its 2-TP group from DOZVIL\SUBA.DB.
const char* const kGasCleaningUnits =
    "SELECT G.ISTOCHN, G.VENT, G.N_GOU, G.CLASS_GOU, G.NAME_GOU, G.RASH_IN, G.RASH_OUT,\n"
    "  E.C_GOU_IN, E.EFFECT, E.C_GOU_OUT, SA.SUBST_N AS SUBST, SA.NAME_SUBST, SA.GR_OBLIK\n"
    "FROM \"IST_V_GO.DBF\" G\n"
    "  LEFT JOIN \"EFF_GOU.DBF\" E ON E.ISTOCHN = G.ISTOCHN AND E.VENT = G.VENT AND E.N_GOU = G.N_GOU\n"
    "    AND E.CLASS_GOU = G.CLASS_GOU AND E.CODE_GOU = G.CODE_GOU\n"
    "  JOIN \"DOZVIL\\SUBA.DB\" SA ON SA.SUBST = E.SUBST\n"
    "  JOIN \"DOZVIL\\SUB.DB\" N ON N.SUBST = E.SUBST\n"
    "WHERE N.EXCL IS NULL OR NOT (N.EXCL LIKE '%6.4%')\n"
    "ORDER BY G.ISTOCHN, G.VENT, G.N_GOU, SA.GR_OBLIK, SA.SUBST_N";
const char* const kPrintedSubstances = "SELECT SUBST, SUBST_N, GR_OBLIK, NAME_SUBST FROM \"DOZVIL\\SUBA.DB\"";

void defineUnitsTable(rt::data::ClientDataSet& units) {
  units.Name = "cds_6_4";
  auto& defs = units.FieldDefs();
  for (const char* n : {"ISTOCHN", "VENT", "N_GOU"}) defs.Add(n, FieldType::Float);
  defs.Add("CLASS_GOU", FieldType::String, 6);
  defs.Add("NAME_GOU", FieldType::String, 255);
  for (const char* n : {"RASH_IN", "RASH_OUT", "SUBST"}) defs.Add(n, FieldType::Float);
  defs.Add("NAME_SUBST", FieldType::String, 255);
  for (const char* n : {"C_GOU_IN", "EFFECT", "C_GOU_OUT", "GR_OBLIK"}) defs.Add(n, FieldType::Float);
  defs.Add("COR_CODE", FieldType::String, 25);
  units.SetIndexFieldNames("ISTOCHN;VENT;N_GOU;COR_CODE");
}

}  // namespace

// The gas-cleaning units. Each row's substance is printed under its number
// of DOZVIL\SUBA.DB (SUBST_N) with that row's name and 2-TP group; the rows
// are ordered by source, source of release, unit and substance code.
void TData::MakeTable64() {
  if (!DozvilPresent({"SUBA.DB", "SUB.DB"})) {
    FillTable("t6_4.xlt", {&Query_6_4});
    return;
  }
  rt::data::ClientDataSet units;
  defineUnitsTable(units);
  rt::data::Query list, printed;
  list.Name = "Query_6_4_list";
  list.SQL.SetText(kGasCleaningUnits);
  printed.Name = "Query_6_4_subst";
  printed.SQL.SetText(kPrintedSubstances);
  OpenedSets opened(*this);
  opened.add(units);
  units.CreateDataSet();
  opened.open(list);
  opened.open(printed);
  for (list.First(); !list.Eof(); list.Next()) {
    units.Append();
    for (const char* n : {"ISTOCHN", "VENT", "N_GOU", "CLASS_GOU", "NAME_GOU", "RASH_IN", "RASH_OUT", "C_GOU_IN",
                          "EFFECT", "C_GOU_OUT"})
      units.FieldByName(n).SetAsString(list.FieldByName(n).AsString());
    // The list's SUBST is the printed number SUBST_N: the row of that number.
    const Field& subst = list.FieldByName("SUBST");
    if (!subst.IsNull() && printed.Locate("SUBST_N", subst.Value())) {
      units.FieldByName("SUBST").SetValue(printed.FieldByName("SUBST_N").Value());
      units.FieldByName("NAME_SUBST").SetAsString(printed.FieldByName("NAME_SUBST").AsString());
      units.FieldByName("GR_OBLIK").SetValue(printed.FieldByName("GR_OBLIK").Value());
      units.FieldByName("COR_CODE")
          .SetAsString(TDataW::SubstanceCode(printed.FieldByName("GR_OBLIK"), printed.FieldByName("SUBST_N"), true));
    }
    units.Post();
  }
  MakeTable("t6_4.xlt", {&units});
}

// --- table 6.6 ----------------------------------------------------------------------

namespace {

// Every occurrence of `from` in the line replaced by `to`.
std::string replaced(std::string line, const std::string& from, const std::string& to) {
  for (size_t at = line.find(from); at != std::string::npos; at = line.find(from, at + to.size()))
    line.replace(at, from.size(), to);
  return line;
}

}  // namespace

// The unorganised sources with their emissions: by production, then
// source, when T62proMode names the production's code (2 and up), else by
// source.
void TData::MakeTable66() {
  if (!DozvilPresent({"SUBA.DB", "VIBR.DB", "IST.DB", "ISTV.DB", "PRO.DB"})) {
    FillTable("t6_6.xlt", {&Query_6_6});
    return;
  }
  TDataW& w = TablesDataW();
  const std::string bySource = "ORDER BY I.ISTOCHN", byProduction = "ORDER BY P.TCODE, I.ISTOCHN";
  const bool production = T62proMode >= 2;
  rt::data::Query& list = w.Query_6_6;
  list.Close();
  for (int i = 0; i < list.SQL.Count(); ++i) {
    const std::string line =
        production ? replaced(list.SQL[i], bySource, byProduction) : replaced(list.SQL[i], byProduction, bySource);
    if (line != list.SQL[i]) list.SQL.Set(i, line);
  }
  OpenedSets opened(*this);
  opened.open(w.Query_6_2_pro_add);
  opened.open(list);
  LastSourceName.clear();
  MakeTable("t6_6.xlt", {&list});
}

// --- table 11.1 ---------------------------------------------------------------------

namespace {

// A block of the table engine holds at most 255 fields; the two before the
// quarters (the clause and the value at the start) leave 253, the bound of
// the cash-flow page too.
constexpr int kMaxQuarters = kMaxBlockFields - 2;
constexpr int kQuartersPerBlock = 12;

const char* const kPeriodMessage = "Період аналізу потоків коштів має бути від 1 до 253 кварталів";

struct Period {
  int firstQuarter = 0, firstYear = 0, count = 0;
  int quarter(int i) const { return (firstQuarter + i - 1) % 4 + 1; }
  int year(int i) const { return firstYear + (firstQuarter + i - 1) / 4; }
};

// A whole number in a field (the quarters are texts "1" to "4").
std::optional<int> wholeNumber(const Field& f) {
  const std::string text = rt::text::trim(f.AsString());
  if (text.empty() || text.size() > 9) return std::nullopt;
  size_t at = text[0] == '-' ? 1 : 0;
  if (at == text.size()) return std::nullopt;
  for (size_t i = at; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  return std::stoi(text);
}

// The period of DOZVIL\Kvart.DB (its first row); none when the table has
// no row, a quarter is not 1 to 4, or the count is out of 1 to 253.
std::optional<Period> readPeriod(DataSet& kvart) {
  std::optional<int> n1, y1, n2, y2;
  if (!kvart.IsEmpty()) {
    kvart.First();
    n1 = wholeNumber(kvart.FieldByName("Number1"));
    y1 = wholeNumber(kvart.FieldByName("Year1"));
    n2 = wholeNumber(kvart.FieldByName("Number2"));
    y2 = wholeNumber(kvart.FieldByName("Year2"));
  }
  if (!n1 || !y1 || !n2 || !y2 || *n1 < 1 || *n1 > 4 || *n2 < 1 || *n2 > 4) return std::nullopt;
  const long long count = (static_cast<long long>(*y2) - *y1) * 4 + *n2 - *n1 + 1;
  if (count < 1 || count > kMaxQuarters) return std::nullopt;
  return Period{*n1, *y1, static_cast<int>(count)};
}

// The program's template widened to the period: on the table sheet the
// first quarter's heading and band cell (rows 3 to 7 of column 3) copied to
// the right, one column per quarter, each with its quarter number (row 4)
// and year (row 6) and the first quarter's width; in the descriptor the
// field kvartal<i> of each quarter (row 4 + i) and the block's field count
// and last column (row 2). Saved under `working`.
void widenTemplate(rt::office::ExcelApplication& excel, const std::string& programTemplate, const std::string& working,
                   const Period& period) {
  rt::office::Workbook book = excel.Workbooks().Add(programTemplate);
  struct Closer {
    rt::office::Workbook& book;
    ~Closer() {
      try {
        book.Close();
      } catch (const std::exception&) {
      }
    }
  } closer{book};
  const rt::office::Worksheet table = book.WorkSheets(2), desc = book.WorkSheets(1);
  const int q = period.count;
  // The heading doubles with each copy: a few calls for any period.
  for (int have = 1; have < q; have *= 2) {
    const int n = std::min(have, q - have);
    table.Range(table.Cells(3, 3), table.Cells(7, 2 + n)).Copy(table.Cells(3, 3 + have));
  }
  if (q > 1) table.Range(table.Cells(1, 4), table.Cells(1, q + 2)).SetColumnWidth(table.Cells(1, 3).ColumnWidth());
  for (int i = 0; i < q; ++i) {
    table.Cells(4, i + 3).SetValue(period.quarter(i));
    table.Cells(6, i + 3).SetValue(period.year(i));
  }
  for (int i = 0; i < q; ++i) {
    desc.Cells(i + 5, 1).SetValue("kvartal" + std::to_string(i + 1));
    desc.Cells(i + 5, 2).SetValue(7);
    desc.Cells(i + 5, 3).SetValue(i + 3);
    desc.Cells(i + 5, 4).SetValue(0);
  }
  desc.Cells(2, 2).SetValue(q + 2);
  desc.Cells(2, 7).SetValue(q + 2);
  book.SaveAs(working);
}

// The filled workbook cut into blocks of 12 quarters one below the other:
// each further block repeats the texts of column 1 and holds its quarters
// in columns 2 to 13, h + 1 rows below the start of the block before (h + 1
// the rows from the heading to the first empty row after the band).
void splitIntoBlocks(const rt::office::Workbook& book, const Period& period, int records) {
  const rt::office::Worksheet sheet = book.WorkSheets(2);
  // The first row at or below the band's rows whose column 1 shows nothing.
  int r = 7 + std::max(records, 0);
  const auto column = sheet.Range(sheet.Cells(r, 1), sheet.Cells(r + 1023, 1)).Values();
  for (const auto& row : column) {
    const auto& v = row.empty() ? rt::office::CellValue() : row.front();
    if (std::holds_alternative<std::monostate>(v) ||
        (std::holds_alternative<std::string>(v) && std::get<std::string>(v).empty()))
      break;
    ++r;
  }
  const int h = r - 3;
  const int blocks = (period.count - 1) / kQuartersPerBlock;
  for (int j = 0; j < blocks; ++j) {
    const int s = (j + 1) * (h + 1) + 3;
    sheet.Range(sheet.Cells(3, 1), sheet.Cells(h + 3, 1)).Copy(sheet.Cells(s, 1));
    sheet.Range(sheet.Cells(3, (j + 1) * kQuartersPerBlock + 3), sheet.Cells(h + 3, (j + 2) * kQuartersPerBlock + 2))
        .Cut(sheet.Cells(s, 2));
  }
  book.Save();
}

}  // namespace

// The cash flows by quarter: without DOZVIL\APK.DB the template t11_
// unfilled under t11_1.xls. Otherwise the period of DOZVIL\Kvart.DB (1 to
// 253 quarters, else a box and no table) widens the program's template into
// the working template <db>\Tables\t11_1.xlt, which the engine fills over
// QueryAPK; the workbook it leaves open is then cut into blocks of 12
// quarters. The working template is deleted however the routine ends.
void TData::MakeTable111() {
  if (!DozvilPresent({"APK.DB"})) {
    MakeTable("t11_.xlt", {}, "1");
    return;
  }
  TDataW& w = TablesDataW();
  std::optional<Period> period;
  try {
    OpenedSets opened(*this);
    period = readPeriod(opened.open(w.QueryKvart));
  } catch (const std::exception& e) {
    TableErrorBox(e.what(), "Помилка");
    return;
  }
  if (!period) {
    TableErrorBox(kPeriodMessage, "Помилка");
    return;
  }
  const std::string tables = DBPath + "\\Tables";
  const std::string working = tables + "\\t11_1.xlt";
  const std::string workbook = tables + "\\t11_1.xls";

  // Whatever happens from here on: the progress window hidden, the server
  // released, QueryAPK closed and the working template gone.
  struct Tidy {
    rt::data::Query& apk;
    const std::string& working;
    ~Tidy() {
      if (rt::ui::ProgressForm* p = genrepShell().FormProgress) p->Hide();
      ReleaseExcel();
      apk.Close();
      if (rt::os::fileExists(working)) rt::os::deleteFile(working);
    }
  } tidy{w.QueryAPK, working};

  {
    std::optional<rt::office::ExcelApplication> excel;
    StartExcel(excel);
    if (!excel) return;
    try {
      if (!rt::os::folderExists(tables) && !rt::os::createFolder(tables))
        throw std::runtime_error("Не вдалося створити папку " + tables);
      if (rt::os::fileExists(working) && !rt::os::deleteFile(working))
        throw std::runtime_error("Не вдалося видалити файл " + working);
      widenTemplate(*excel, TemplatePath("t11_1.xlt"), working, *period);
    } catch (const std::exception& e) {
      ReleaseExcel();
      TableErrorBox(e.what(), "Помилка");
      return;
    }
    ReleaseExcel();
  }

  OpenForTable(w.QueryAPK);
  const int records = w.QueryAPK.RecordCount();
  ReportDataSet[0] = w.QueryAPK;
  TableEngine(working, "");
  // A period of up to 12 quarters is one block: the workbook stays as the
  // engine saved it.
  if (!TableMade || period->count <= kQuartersPerBlock) return;

  if (rt::ui::ProgressForm* p = genrepShell().FormProgress) p->Show();
  rt::ui::ProcessMessages();
  std::optional<rt::office::ExcelApplication> excel;
  StartExcel(excel);
  if (!excel) return;
  // The engine's workbook of this folder (another folder's t11_1.xls may be
  // open in the server as well).
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::weakly_canonical(rt::os::resolvePath(workbook), ec);
  const rt::office::Workbooks books = excel->Workbooks();
  for (int i = 1; i <= books.Count(); ++i) {
    const rt::office::Workbook book = books.Item(i);
    if (book.Name() != "t11_1.xls" || std::filesystem::weakly_canonical(book.FullName(), ec) != target) continue;
    splitIntoBlocks(book, *period, records);
    return;
  }
}

}  // namespace docgen
