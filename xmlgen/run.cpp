/*
 * Carries out one generation of the document: it builds the working tables, fills the in-memory
 * sets, opens the queries in a fixed order, registers them by number and sets the tags that switch
 * parts of the template on or off. The template engine then pulls the records through XmlDataSets,
 * so all of this has to be finished before it starts. One run object serves the whole program, and
 * its data sets, with their SQL texts and field tags, are used again by the next run. That is why
 * a run begins and ends by closing them and adjusts texts in a way that can be repeated.
 */
#include "xmlgen/run.h"

#include <map>
#include <set>

#include "common/fileops.h"
#include "common/sqltext.h"
#include "common/ventshares.h"
#include "common/worktables.h"
#include "runtime/data/clientdataset.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/os/process.h"
#include "runtime/paths/paths.h"
#include "runtime/text/strings.h"
#include "runtime/ui/forms.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/progress.h"
#include "xmlgen/calcfields.h"
#include "xmlgen/dat.h"
#include "xmlgen/generator.h"
#include "xmlgen/genrep.h"
#include "xmlgen/worktables.h"
#include "xmlgen/xmltemplate.h"

namespace xmlgen {

namespace {

using rt::data::DataSet;
using rt::data::Field;
using rt::data::FieldKind;
using rt::ui::MB_ICONERROR;
using rt::ui::MB_OK;
using rt::ui::MB_YESNO;

// Holds for every row, so it filters nothing. The two conditions are replaced by each other and
// must match the text in the queries apart from letter case. Neither contains the other: this one
// begins "and ((", the next "and (T", so a replacement cannot hit part of the wrong one.
constexpr std::string_view kAllRows = "and ((T.FLAG IS NULL)or(not (T.FLAG IS NULL)))";
constexpr std::string_view kUnflaggedRows = "and (T.FLAG IS NULL)";

// The range queries whose rows the rule of T9RMode chooses.
constexpr const char* kRangeQueries[] = {"QueryBSrcRangeAF", "QueryBSrcRangeAFG", "QueryBSrcRangeNF",
                                         "QueryBSrcRangeNNF", "QuerySrcRangeAF",  "QuerySrcRangeAFG",
                                         "QuerySrcRangeNF",  "QuerySrcRangeNNF"};

// The opening order, in the groups that end at the progress marks.
constexpr const char* kOpenTo10[] = {"QueryBasesMain",    "QueryBasesPro", "QueryBasesProdList",
                                     "QueryBasesIndDesc", "QueryBasesIndTeh", "QueryBasesIndTehEq"};
// The group before mark 40 is only begun by this list; prepare opens the rest one by one, because
// those sets need table paths put into their SQL or depend on the settings.
constexpr const char* kOpenTo40Head[] = {"QueryBasesIndEqDet", "QueryBasesIndArea", "QueryBasesMat",
                                         "QueryBasesGeo", "QueryBasesMeteo"};
// QueryBasesGouEqPol needs the path of PDK.DBF in its SQL first, so prepare replaces the
// placeholder before it walks this list.
constexpr const char* kOpenTo60[] = {
    "QueryBasesEvoPol", "QueryBasesGou",   "QueryBasesGouEq", "QueryBasesGouEqPol", "QueryBasesSalvo",
    "QueryBasesUnorg",  "QueryBasesUnorgPol", "QueryBasesMero", "QueryBasesAddr",   "QueryBasesIA",
    "QueryDev",         "QueryBasesCodes", "QueryNostra",     "QueryNeigh",         "QueryTLink",
    "QueryBal",         "QueryBalItem",    "QueryEqGr",       "QueryReg",           "QuerySzz",
    "QueryFuel"};
constexpr const char* kOpenTo80[] = {
    "QueryBasesSalvoSub", "QueryEst",          "QueryEstP",          "QueryReq1",         "QueryReq11",
    "QueryReq111",        "QueryReq1111",      "QueryBSrcRangeF",    "QueryBSrcRangeAF",  "QueryBSrcRangeAFG",
    "QueryBSrcRangeACF",  "QueryBSrcRangeACFG", "QueryBSrcRangeNF",  "QueryBSrcRangeNNF", "QueryBSrcRangeNSF",
    "QuerySrcRangeF",     "QuerySrcRangeAF",   "QuerySrcRangeAFG",   "QuerySrcRangeACF",  "QuerySrcRangeACFG",
    "QuerySrcRangeNF",    "QuerySrcRangeNNF",  "QuerySrcRangeNSF",   "QuerySrcRangeFI",   "QueryTechRange"};
constexpr const char* kOpenTo100[] = {"QueryResume",      "QueryInfoRes",      "QueryUnorgRange",
                                      "QuerySalvoRange",  "QueryBasesRegInfo", "QueryBasesInfoNull"};

// Messages are processed even without a progress window, so the program's windows can repaint
// between the groups of queries.
void progress(int position) {
  if (rt::ui::ProgressForm* p = Generator.FormProgress) p->SetProgress(position);
  rt::ui::ProcessMessages();
}

// Copies the data fields of `to`'s new record from the namesakes of the
// current record of `from`; fields without a namesake stay null.
void appendCopy(DataSet& from, DataSet& to) {
  to.Append();
  for (int i = 0; i < to.FieldCount(); ++i) {
    Field& f = to.Fields(i);
    // The loop goes over the target's fields, so an extra field in the source is ignored. A target
    // field that is not a data field is skipped and takes no copied value.
    if (f.Kind() != FieldKind::Data) continue;
    if (Field* source = from.FindField(f.FieldName())) f.SetValue(source->Value());
  }
  to.Post();
}

// The two letters look alike but are the Cyrillic and the Latin one; both occur as accepted
// spellings. The whole value must match, so a longer text does not count.
bool isOrganised(const std::string& type) { return type == "О" || type == "O"; }

// Closes every data set of the document when the run ends, however it
// ends: the next run opens them afresh.
struct CloseAtEnd {
  DocumentDataSets& sets;
  ~CloseAtEnd() {
    // An exception leaving a destructor would end the program, all the more while another one is
    // being passed on, so a failed closing is swallowed and the progress window is still hidden.
    try {
      sets.CloseAll();
    } catch (...) {
    }
    if (rt::ui::ProgressForm* p = Generator.FormProgress) p->Hide();
  }
};

// The run's end without a document after a failed comparison of the
// evolving sources.
struct EvolvingMismatch {};

}  // namespace

std::string FinishedText(const std::string& outputPath) {
  return "Формування завершено. Файл збережено як:\n" + outputPath + "\n\nВідкрити документ?";
}

std::string DamagedText(const std::string& outputPath) {
  return "Згенерований файл\n" + outputPath + "\n\nмає некоректну структуру і не пройде перевірку на сумісність";
}

// Works in both directions because the query keeps its text between runs: after a run with mode 0
// the SQL holds the narrow condition, and a run with mode 1 has to widen it again. Text that
// already has the wanted form comes back unchanged.
std::string RangeRowsText(const std::string& sql, int t9rMode) {
  if (t9rMode == 0) return rt::text::replaceAllNoCase(sql, kAllRows, kUnflaggedRows);
  return rt::text::replaceAllNoCase(sql, kUnflaggedRows, kAllRows);
}

BasesRun::BasesRun() {
  sets_.AttachCalcFields([](std::string_view component) { return CalcFieldsHandler(CalcFieldsHandlerOf(component)); });
  OpenDocument = [](const std::string& path) { return rt::os::openDocument(path); };
}

BasesRun::~BasesRun() = default;

void BasesRun::open(const char* component) {
  // A set that is already open is left as it is, with its position.
  DataSet& ds = sets_.Component(component);
  if (!ds.Active()) ds.Open();
}

void BasesRun::GenerateBasesDocument(TData& data) {
  // Created before the preparation, so the sets are closed after a failure there as well. It lasts
  // to the end of the method: the sets are still open while the closing question is shown.
  const CloseAtEnd closing{sets_};
  if (!OpenDocumentSets(data)) return;

  // 10. The document.
  const int objClass = DocumentClass(data.ObjHazardClass);
  // The folder name is appended without a separator, which relies on programFolder ending in one.
  const std::string folder = TemplateFolder.empty() ? rt::os::programFolder() + "TEMPXML" : TemplateFolder;
  GenerateXmlFromTemplate(folder + "\\" + TemplateFileName(objClass, Generator.NewFormat));

  // 11, 12. The check, then the closing question.
  const std::string output = common::RealPath(OutputFileName());
  // A document cut short by a failed write also ends here, since the check is then false. The file
  // stays on disk, but the user is not offered to open it.
  if (!CheckOutputBrackets()) {
    rt::ui::MessageBox(DamagedText(output), "Помилка", MB_OK);
    return;
  }
  if (rt::ui::MessageBox(FinishedText(output), "XML", MB_YESNO) == rt::ui::IDYES && OpenDocument) OpenDocument(output);
}

bool BasesRun::OpenDocumentSets(TData& data) {
  try {
    // Only the mismatch becomes a box and a false result; other exceptions pass on to the caller.
    return prepare(data);
  } catch (const EvolvingMismatch&) {
    rt::ui::MessageBox(
        "Дані про джерела виділення не повністю відповідають даним про викиди. Слід виправити невідповідності або "
        "змінити налаштування для т.6.3 - формувати для усіх джерел.",
        "Помилка", MB_OK | MB_ICONERROR);
    return false;
  }
}

bool BasesRun::prepare(TData& data) {
  const std::string& db = data.DBPath;
  const int objClass = DocumentClass(data.ObjHazardClass);
  const bool newFormat = Generator.NewFormat;
  // Closed before the folder is set, so that no set stays open on the database of an earlier run.
  sets_.CloseAll();
  sets_.SetDatabaseName(db);

  // 1. The working tables; a failed vent-share table ends the run silently.
  if (!common::BuildVentShares(db)) return false;
  // A failure here also ends the run without a box from this method.
  if (!common::BuildVentEmissions(db, common::EmissionWeight::TonnesPerYear)) return false;
  common::BuildSameSourcesTable(db, data.T92SMode);
  // The same setting goes into DataSetChoice below; the table is built when it is 1 or more, and
  // with 0 the step is skipped.
  if (data.T13Group2TP >= 1 && !common::BuildTable2tp(db, data.NSIPath)) {
    rt::ui::MessageBox("Помилка при генерації т.6.1", "Можливо, довідник речовин пошкоджено, і його слід поновити.",
                       MB_OK | MB_ICONERROR);
    return false;
  }

  // 2. The assets: the cash flows of class 1, or the always empty set 64.
  int assetTag = 60;
  // Class 1 with a built cash-flow table keeps 60 and without one gets 64. Other classes skip the
  // building and keep 60.
  if (objClass == 1) assetTag = BuildCashFlowTable(db) ? 60 : 64;

  // 3. The substances of the gas cleaning.
  open("QueryGouSNM");

  // 4, 5. The in-memory sets that the run fills.
  fillEvolvingSources(data);
  fillEquipment(data);

  // 6. The rows of the range queries.
  for (const char* name : kRangeQueries) {
    // All eight queries are opened in the group before mark 80, so their texts have to be settled
    // by now.
    rt::data::Query& q = sets_.QueryComponent(name);
    const std::string text = q.SQL.Text();
    const std::string changed = RangeRowsText(text, data.T9RMode);
    if (changed != text) q.SQL.SetText(changed);
  }

  // 7. Opening, with the progress marks.
  if (rt::ui::ProgressForm* p = Generator.FormProgress) {
    p->ProgressBar->setRange(0, 100);
    p->Show();
  }
  progress(0);
  for (const char* name : kOpenTo10) open(name);
  progress(10);
  for (const char* name : kOpenTo40Head) open(name);
  const std::string pdk = common::TableReference(data.NSIPath + "\\PDK.DBF");
  const std::string oblik = common::TableReference(data.NSIPath + "\\OBLIK.DBF");
  {
    rt::data::Query& q = sets_.QueryComponent("QueryBasesPolState");
    std::string text = q.SQL.Text();
    // The SQL names these two tables by placeholders, so the query can be opened only after the
    // real paths have been put in.
    common::ReplaceInSQL(text, "PDK_BASE_FILE", pdk);
    common::ReplaceInSQL(text, "OBLIK_BASE_FILE", oblik);
    if (text != q.SQL.Text()) q.SQL.SetText(text);
  }
  open("QueryBasesPolState");
  // Used twice, here to pick the sets 12, 13 and 14 to open and at registration to pick those the
  // engine reads. Sharing one value keeps the opened and the registered sets the same.
  const DataSetChoice choice{data.T13Group2TP, data.T62Mode, data.T9NMode};
  for (int number : {12, 13, 14}) {
    DataSet& ds = sets_.Chosen(number, choice);
    if (!ds.Active()) ds.Open();
  }
  open("QueryBasesSrcEmisEq");
  open("QueryBasesSrcEmisPol");
  progress(40);
  {
    rt::data::Query& q = sets_.QueryComponent("QueryBasesGouEqPol");
    std::string text = q.SQL.Text();
    common::ReplaceInSQL(text, "PDK_BASE_FILE", pdk);
    if (text != q.SQL.Text()) q.SQL.SetText(text);
  }
  for (const char* name : kOpenTo60) open(name);
  progress(60);
  for (const char* name : kOpenTo80) open(name);
  BuildTechNormSets(db, sets_.MemoryComponent("cdsTechAllow"), sets_.MemoryComponent("cdsTechCtrl"),
                    sets_.MemoryComponent("cdsTechNorm"));
  progress(80);
  open("QueryOMero");
  BuildMeasuresSets(db, sets_.MemoryComponent("CdsAMero"), sets_.MemoryComponent("CdsAMero2"),
                    sets_.MemoryComponent("CdsAMero3"), sets_.MemoryComponent("CdsAMero4"));
  for (const char* name : kOpenTo100) open(name);
  // Matches the cash-flow table above, which is built for class 1 alone.
  if (objClass == 1) {
    open("QueryAsset");
    open("QueryAssetS");
    open("QueryAssetSP");
  }
  open("QueryVisProcDesc");
  progress(100);
  open("QueryAssetsNull");
  // CloseAtEnd hides the window as well, but only at the end of the run; here it goes before the
  // engine starts writing.
  if (rt::ui::ProgressForm* p = Generator.FormProgress) p->Hide();

  // 8. Registration of the 91 numbers.
  sets_.Register(XmlDataSets, choice);

  // 9. The switch tags of this class and format.
  setSwitchTags(objClass, newFormat, assetTag);
  return true;
}

void BasesRun::setSwitchTags(int objClass, bool newFormat, int assetTag) {
  DataSet& main = sets_.Component("QueryBasesMain");
  main.First();
  // All three fields must be null: a registration number alone, without dates, already makes this
  // false. The values come from the first record, so the set has to be open.
  const bool noPermit = main.FieldByName("DATE_R").IsNull() && main.FieldByName("REG_N_R").IsNull() &&
                        main.FieldByName("DATE_R_END").IsNull();
  for (const SwitchSetting& s : SwitchSettings(objClass, newFormat, assetTag, noPermit)) {
    Field& f = sets_.Component(s.component).FieldByName(s.field);
    // The tag decides what the engine does with the field: 64, for instance, makes it expand data
    // set 64 there, and 0 with a label other than "ID" or "REF" makes it ignore the field. Nothing
    // here puts the earlier tag back after the run.
    f.Tag = s.tag;
    if (s.setLabel) f.SetDisplayLabel(s.label);
  }
}

void BasesRun::fillEvolvingSources(TData& data) {
  rt::data::Query& source = sets_.QueryComponent("QueryBasesEvo");
  rt::data::ClientDataSet& evo = sets_.MemoryComponent("cdsBasesEvo");
  // Clears any filter left on the query, so that the loops below see every record.
  source.SetFilter({});
  source.SetFiltered(false);
  source.Open();
  evo.CreateDataSet();
  // The set outlives the run, so records of an earlier document must go before new ones are
  // appended.
  evo.EmptyDataSet();
  switch (data.T63Mode) {
    case 0:  // every source of release
      for (source.First(); !source.Eof(); source.Next()) appendCopy(source, evo);
      break;
    case 1: {  // those sharing a source of emission, or with a technological standard
      std::map<std::string, int> sharing;
      try {
        // Two passes are needed, since a source's count is known only after the last record. With
        // ISTVIBR values 1, 1 and 2 the counts are 2 and 1: both records of 1 are copied, that of
        // 2 only when T63TN is 1 and its TNSUB is filled.
        for (source.First(); !source.Eof(); source.Next()) {
          const Field& f = source.FieldByName("ISTVIBR");
          if (f.IsNull()) throw EvolvingMismatch{};
          ++sharing[f.AsString()];
        }
        for (source.First(); !source.Eof(); source.Next()) {
          const Field& tn = source.FieldByName("TNSUB");
          if (sharing[source.FieldByName("ISTVIBR").AsString()] > 1 ||
              (data.T63TN == 1 && !tn.IsNull() && !tn.AsString().empty()))
            appendCopy(source, evo);
        }
      } catch (const std::exception&) {
        // Any standard exception of the two passes, a failed field access included, is reported as
        // the mismatch. The query then stays open until CloseAtEnd closes it.
        throw EvolvingMismatch{};
      }
      break;
    }
    case 3:  // every organised source
      for (source.First(); !source.Eof(); source.Next())
        if (isOrganised(source.FieldByName("TYPE_IST").AsString())) appendCopy(source, evo);
      break;
    // The set is created and empty, so the engine finds no record in it.
    default:  // none
      break;
  }
  evo.First();
  source.Close();
}

void BasesRun::fillEquipment(TData& data) {
  rt::data::Query& source = sets_.QueryComponent("QueryBasesIndEq");
  rt::data::ClientDataSet& eq = sets_.MemoryComponent("cdsBasesIndEq");
  source.Open();
  rt::data::Table groups;
  groups.Name = "TabBasesIndEq";
  groups.SetDatabaseName(data.DBPath + "\\DOZVIL");
  groups.SetTableName("IEQ.DB");
  groups.Open();
  eq.CreateDataSet();
  eq.EmptyDataSet();
  std::set<std::string> branches;
  for (groups.First(); !groups.Eof(); groups.Next()) {
    // A null branch and an empty one share the key "", so together they give at most one record.
    // The search below still uses the original value, null included.
    const rt::data::Variant branch = groups.FieldByName("NAME_IND").Value();
    const std::string key = branch.isNull() ? std::string() : groups.FieldByName("NAME_IND").AsString();
    if (branches.count(key)) continue;
    // A branch counts as done only when a record was found, so a later group can still stand in
    // for it. With the rows A/1, A/2, B/1 and no match for A/1, the records of A/2 and B/1 are
    // copied. Locate also moves the query to the record that appendCopy reads.
    if (source.Locate("NAME_IND;EQGROUP", {branch, groups.FieldByName("EQGROUP").Value()})) {
      appendCopy(source, eq);
      branches.insert(key);
    }
  }
  eq.First();
  groups.Close();
  source.Close();
}

BasesRun& ProgramRun() {
  // Made at the first call and kept until the program ends, which is what carries the data sets
  // from one run to the next.
  static BasesRun run;
  return run;
}

void BindRun(TData& data) {
  // Binding creates nothing yet: the run object comes into being when the first document is
  // generated.
  data.GenerateBasesDocument = [](TData& d) { ProgramRun().GenerateBasesDocument(d); };
}

}  // namespace xmlgen
