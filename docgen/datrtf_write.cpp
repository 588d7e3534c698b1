// The RTF route's section writers and the composition of its three
// documents. A writer moves through the working copy from SourcePos:
// filling the field markers of a data set (the fill pattern) or putting
// table and picture fragments where its insertion markers stand; each first
// sets the progress window's step labels. Sub-section markers repeat the
// names of main sections: every search starts at SourcePos, so a writer
// always finds the next copy, the one of the part being written.
#include <cmath>

#include "common/fileops.h"
#include "common/storedtext.h"
#include "docgen/datrtf.h"
#include "runtime/ui/forms.h"
#include "runtime/ui/progress.h"

namespace docgen {

using rt::data::Query;

// --- helpers -------------------------------------------------------------------------

void TDataRtf::Labels(std::string_view subInfo, std::string_view subSubInfo) {
  if (Generator.Progress) {
    Generator.Progress->SetSubInfo(subInfo);
    Generator.Progress->SetSubSubInfo(subSubInfo);
  }
  rt::ui::ProcessMessages();
}

void TDataRtf::SubSubLabel(std::string_view text) {
  if (Generator.Progress) Generator.Progress->SetSubSubInfo(text);
  rt::ui::ProcessMessages();
}

void TDataRtf::SetProgress(int position) {
  if (Generator.Progress) Generator.Progress->SetProgress(position);
  rt::ui::ProcessMessages();
}

int TDataRtf::ProgressPosition() const { return Generator.Progress ? Generator.Progress->progress() : 0; }

// The generator's SectionNumber callback is optional; without one a section gets an empty number
// text.
std::string TDataRtf::ChapterText(const std::string& code) const {
  return Generator.SectionNumber ? Generator.SectionNumber(code) : std::string();
}

// Fills one set through slot 0 and moves SourcePos on to where the next search begins. Sets whose
// fields carry negative tags need their nested sets opened and slotted too, so WriteIntroduction
// and WriteIndustries do these steps themselves.
void TDataRtf::Fill(Query& q, std::string_view blockMarker) {
  // Stands before Reopen so that the set is closed even when opening or filling throws.
  const ClosedAtEnd closer(q);
  Reopen(q);
  DataSets[0] = &q;
  SourcePos = FillDatasetRtf(0, SourcePos, blockMarker.empty() ? std::string() : RtfEscape(blockMarker));
}

// Copies the text up to the marker and steps over the marker itself, leaving the output ready for
// a fragment. With SourcePos 1000 and the marker found at 1500, 40 bytes long once escaped, it
// copies from 1000 up to 1500 and SourcePos becomes 1540. If the marker is not found, it copies
// nothing and keeps SourcePos.
bool TDataRtf::Insertion(std::string_view marker) {
  // The file is searched for the escaped form, so it is the length of this form, not that of
  // marker, that must be added below.
  const std::string escaped = RtfEscape(marker);
  const int64_t m = FindInFile(WorkHandle, SourcePos, escaped);
  if (m < 0) return false;
  CopyRange(WorkHandle, OutHandle, SourcePos, m);
  SourcePos = m + static_cast<int64_t>(escaped.size());
  return true;
}

std::string TDataRtf::PictureName(const std::string& storedFileName) {
  std::string name = common::DecodeStoredText(storedFileName);
  // Cuts at the first dot, not the last: "plan.v2.jpg" gives "plan". A name that begins with a dot
  // becomes empty, which InsertFilesPicture treats as no picture.
  if (const std::size_t dot = name.find('.'); dot != std::string::npos) name.erase(dot);
  // Only a plain file name of FILES: one with a separator counts as missing.
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return {};
  return name;
}

// Reads the given column of the first row of FILES.DB. The inner block closes the set before the
// picture goes in. With no row or no usable name nothing is inserted, though the caller's
// Insertion has already dropped the marker.
void TDataRtf::InsertFilesPicture(const char* field) {
  std::string name;
  {
    const ClosedAtEnd closer(QueryFiles);
    Reopen(QueryFiles);
    if (!QueryFiles.Eof()) name = PictureName(QueryFiles.FieldByName(field).AsString());
  }
  if (!name.empty()) InsertPictureFragment(name);
}

// The sources of a filtered source set in order, with their labels and the
// progress: `each` gets the table name of each source (table + "(" + source
// + ")").
void TDataRtf::EachSource(Query& sources, const char* filter, const std::string& label, const char* table,
                          const std::function<void(const std::string& name)>& each) {
  sources.SetFilter(filter);
  sources.SetFiltered(true);
  sources.First();
  // RecNo of the first matching record less one, so that this record counts as 1. With a first
  // RecNo of 4, base is 3, and among 8 sources the first gives 1/8, that is 12.5, rounded to 13
  // percent.
  const int base = sources.RecNo() - 1;
  // May be zero: the loop then does not run and nothing is divided by it.
  const int count = sources.RecordCount();
  while (!sources.Eof()) {
    const std::string source = sources.FieldByName("ISTOCHN").AsString();
    SubSubLabel(label + source);
    SetProgress(static_cast<int>(std::lround(static_cast<double>(sources.RecNo() - base) / count * 100)));
    each(std::string(table) + "(" + source + ")");
    sources.Next();
  }
  // QueryIst serves table 9.1 and table 9.2 with opposite filters, so none is left switched on.
  sources.SetFiltered(false);
}

// --- the writers ---------------------------------------------------------------------------

void TDataRtf::WriteTitlePage() {
  Labels("Титульна сторінка", "");
  if (Insertion("*ТИТУЛЬНА СТОРІНКА*")) InsertTableFragment("title");
}

// The first block fills enterprise and sites in one pass. The calls after it have to follow the
// order of the template, since each search starts where the last one stopped.
void TDataRtf::WriteIntroduction() {
  Labels("Вступна частина", "Відомості щодо суб'єкта господарювання");
  {
    const ClosedAtEnd sites(QueryPrPl);
    const ClosedAtEnd entity(QueryIntroBases);
    // The sites first: the number of sites counts them when T6.INI has none.
    Reopen(QueryPrPl);
    Reopen(QueryIntroBases);
    DataSets[0] = &QueryIntroBases;
    // Slot 1 has to match the tag -1 of __PRPL__ in QueryIntroBases, which prints the sites as its
    // nested block.
    DataSets[1] = &QueryPrPl;
    SourcePos = FillDatasetRtf(0, SourcePos, "");
  }
  Labels("Вступна частина", "Об'єкти інших суб'єктів господарювання, на території об'єкта");
  Fill(QueryTer, "*НА ТЕРИТОРІЇ*");
  Labels("Вступна частина", "Об'єкти інших суб'єктів господарювання, що межують із об'єктом");
  Fill(QueryNeig, "*МЕЖУЮТЬ*");
  Labels("Вступна частина", "Розробник");
  Fill(QueryDev, "");
}

void TDataRtf::WriteProduction() {
  ReplaceSection(RtfEscape("*ТЕХНОЛОГІЧНІ ЗВЯЗКИ*"), ChapterText("PRO_LNK"), [this] { WriteTechLinks(); });
  ReplaceSection(RtfEscape("*ПРОДУКЦІЯ*"), ChapterText("PRO_PRO"), [this] { WriteProducts(); });
  WriteIndustries();
}

void TDataRtf::WriteTechLinks() {
  Labels("Опис виробництв", "Технологічні зв'язки");
  Fill(QueryTLink, "*ЗВЯЗОК*");
}

void TDataRtf::WriteProducts() {
  Labels("Опис виробництв", "Таблиця 2.1");
  if (Insertion("*ТАБЛИЦЯ ВИДІВ ПРОДУКЦІЇ*")) InsertTableFragment("t2_1");
}

void TDataRtf::WriteIndustries() {
  Labels("Опис виробництв", "Виробництва");
  // The index is the slot number that the negative tags refer to: -1 QueryTehop, -2 QueryBal, -3
  // QueryEqR, -4 QueryEqReg. Reordering this list would nest the wrong sets.
  Query* const sets[] = {&QueryIndust, &QueryTehop, &QueryBal, &QueryEqR, &QueryEqReg};
  struct Closer {
    Query* const (&sets)[5];
    // Closes the detail sets before their masters, also when a Reopen or the fill throws.
    ~Closer() {
      for (int i = 4; i >= 0; --i) sets[i]->Close();
    }
  } closer{sets};
  // Opens each master before the sets whose parameters carry its column names.
  for (int i = 0; i < 5; ++i) {
    Reopen(*sets[i]);
    DataSets[static_cast<std::size_t>(i)] = sets[i];
  }
  SourcePos = FillDatasetRtf(0, SourcePos, RtfEscape("*ГАЛУЗЬ*"));
}

void TDataRtf::WriteGeneralPlan() {
  Labels("Генеральний план", "");
  if (Insertion("*РИСУНОК ГЕНЕРАЛЬНОГО ПЛАНУ*")) InsertFilesPicture("GENPLAN");
}

void TDataRtf::WriteSanitaryZone() {
  Labels("Санітарно-захисна зона", "");
  Fill(QuerySzz, "");
}

// Table 4.2 is tried only after table 4.1 has found its marker. Without that marker the method
// ends and leaves SourcePos alone.
void TDataRtf::WriteMaterials() {
  Labels("Відомості щодо сировини", "Таблиця 4.1");
  if (!Insertion("*ТАБЛИЦЯ ВІДОМОСТЕЙ ПРО МАТЕРІАЛИ*")) return;
  InsertTableFragment("t4_1");
  SubSubLabel("Таблиця 4.2");
  if (Insertion("*ТАБЛИЦЯ ВІДОМОСТЕЙ ПРО ПАЛИВО*")) InsertTableFragment("t4_2");
}

void TDataRtf::WriteDistrict() {
  Labels("Відомості про район", "Таблиця 5.1");
  if (!Insertion("*ТАБЛИЦЯ КООРДИНАТ*")) return;
  InsertTableFragment("t5_1");
  ReplaceSection(RtfEscape("*МЕТЕОХАРАКТЕРИСТИКИ*"), ChapterText("GEO_MET"), [this] { WriteMeteo(); });
  Labels("Відомості про район", "Ситуаційна карта-схема");
  if (Insertion("*РИСУНОК КАРТИ*")) InsertFilesPicture("KARTA");
}

void TDataRtf::WriteMeteo() {
  Labels("Відомості про район", "Таблиця 5.2");
  if (Insertion("*ТАБЛИЦЯ МЕТЕОРОЛОГІЧНИХ ХАРАКТЕРИСТИК*")) InsertTableFragment("t5_2");
}

void TDataRtf::WritePollution() {
  Labels("Відомості щодо стану забруднення", "Таблиця 5.3");
  if (Insertion("*ТАБЛИЦЯ СТАНУ ЗАБРУДНЕННЯ*")) InsertTableFragment("t5_3");
}

void TDataRtf::WriteEmissions() {
  static const char* const kChain[][3] = {
      {"*ТАБЛИЦЯ РЕЧОВИН*", "t6_1", "Таблиця 6.1"},
      {"*ТАБЛИЦЯ ДЖЕРЕЛ ВИКИДІВ*", "t6_2", "Таблиця 6.2"},
      {"*ТАБЛИЦЯ ВИКИДІВ ОБЛАДНАННЯ*", "t6_3", "Таблиця 6.3"},
      {"*ТАБЛИЦЯ ГОУ*", "t6_4", "Таблиця 6.4"},
      {"*ТАБЛИЦЯ ЗАЛПОВИХ ВИКИДІВ*", "t6_5", "Таблиця 6.5"},
      {"*ТАБЛИЦЯ НЕОРГАНІЗОВАНИХ ДЖЕРЕЛ*", "t6_6", "Таблиця 6.6"},
  };
  for (const auto& step : kChain) {
    Labels("Відомості щодо виду та обсягів викидів", step[2]);
    // The first marker not found ends the chain. If the one for t6_4 is absent, tables 6.1 to 6.3
    // stand, and 6.5 and 6.6 are not tried.
    if (!Insertion(step[0])) return;
    InsertTableFragment(step[1]);
  }
}

void TDataRtf::WriteDispersion() {
  Labels("Результати розрахунку розсіювання", "");
  Fill(QueryEst, "");
}

void TDataRtf::WriteBestTechnologies() {
  Labels("Заходи щодо впровадження найкращих технологій", "Таблиця 7.1");
  if (Insertion("*ТАБЛИЦЯ НАЙКРАЩИХ ТЕХНОЛОГІЙ*")) InsertTableFragment("t7_1");
}

void TDataRtf::WriteCompliance() {
  Labels("Аналіз відповідності викидів нормативам", "Таблиця 8.1");
  if (!Insertion("*ТАБЛИЦЯ ВІДПОВІДНОСТІ НОРМАТИВАМ*")) return;
  InsertTableFragment("t8_1");
  // Has no marker of its own: it goes right behind t8_1, at the same place in the output.
  if (Generator.TNMode > 0) InsertTableFragment("t8_11");
}

void TDataRtf::WriteProposals() {
  WriteTables91();
  WriteTables92();
  WritePermitConditions();
}

// One marker stands for all the tables of the main sources, one fragment per source. The bar shows
// the progress within these tables, from 0 to 100, so callers have to set their own position
// afterwards.
void TDataRtf::WriteTables91() {
  Labels("Пропозиції по основним джерелам", "");
  SetProgress(0);
  if (!Insertion("*ТАБЛИЦІ ПРОПОЗИЦІЙ ПО ОСНОВНИМ ДЖЕРЕЛАМ*")) return;
  {
    const ClosedAtEnd closer(QueryIst);
    Reopen(QueryIst);
    // The letter is tested in its Cyrillic and its Latin form. WriteTables92 filters on the
    // opposite, so the two conditions must be changed together.
    EachSource(QueryIst, "BASE_IST = 'О' OR BASE_IST = 'O'", "Таблиця 9.1 - джерело № ", "t9_1",
               [this](const std::string& name) { InsertTableFragment(name); });
  }
  SetProgress(100);
}

void TDataRtf::WriteTables92() {
  Labels("Пропозиції по іншим джерелам", "");
  SetProgress(0);
  if (!Insertion("*ТАБЛИЦІ ПРОПОЗИЦІЙ ПО ІНШИМ ДЖЕРЕЛАМ*")) return;
  // Grouped sources need both the table and the mode: without TSAME.DB the statement of QueryIstS
  // would have nothing to read. Either set suits EachSource, as QueryIstS returns ISTOCHN_BASE
  // under the name ISTOCHN.
  Query& sources =
      common::FileExists(Generator.DBPath + "\\DOZVIL\\TSAME.DB") && Generator.T92SMode == 1 ? QueryIstS : QueryIst;
  {
    const ClosedAtEnd closer(sources);
    Reopen(sources);
    EachSource(sources, "BASE_IST <> 'О' AND BASE_IST <> 'O'", "Таблиця 9.2 - джерело № ", "t9_2",
               [this](const std::string& name) { InsertTableFragment(name); });
    // The technological-standard tables of table 9, one for each source and
    // source of release of TN.DB (the names their workbooks have), when they
    // are not placed after the permit conditions.
    if (Generator.TNMode > 0 && Generator.TNUMode == 0) {
      const ClosedAtEnd tnCloser(QueryIstNAll);
      Reopen(QueryIstNAll);
      const int count = QueryIstNAll.RecordCount();
      for (QueryIstNAll.First(); !QueryIstNAll.Eof(); QueryIstNAll.Next()) {
        const std::string source = QueryIstNAll.FieldByName("ISTOCHN").AsString();
        const std::string release = QueryIstNAll.FieldByName("CODE_PUS").AsString();
        SubSubLabel("Таблиця 9.X(ТН) - джерело № " + source + ", дж.вид. № " + release);
        // The set is unfiltered, so RecNo needs no base here: record 3 of 8 gives 37.5, shown as
        // 38.
        SetProgress(static_cast<int>(std::lround(static_cast<double>(QueryIstNAll.RecNo()) / count * 100)));
        // Both parts are needed, since a source has one row for each of its CODE_PUS values:
        // source 12 with release 1 gives "t9_T(12.1)".
        InsertTableFragment("t9_T(" + source + "." + release + ")");
      }
    }
  }
  SetProgress(100);
}

void TDataRtf::WritePermitConditions() {
  Labels("Умови, що встановлюються в дозволі", "");
  const ClosedAtEnd conditions(ClientDataSetCond);
  const ClosedAtEnd stored(QueryCond);
  Reopen(QueryCond);
  QueryCond.First();
  // WriteProposals serves the rows PRP, PRD_PRP and PUB_PRP of one ComposeBases run, so the set
  // may have been created before; it is closed and built again from nothing.
  ClientDataSetCond.Close();
  ClientDataSetCond.CreateDataSet();
  ClientDataSetCond.EmptyDataSet();
  for (; !QueryCond.Eof(); QueryCond.Next()) {
    ClientDataSetCond.Append();
    ClientDataSetCond.FieldByName("Id").SetAsString(QueryCond.FieldByName("TotalNum").AsString());
    const ConditionReference ref = ReadConditionReference(QueryCond.FieldByName("TextMemo").AsString());
    ClientDataSetCond.FieldByName("Text").SetAsString(ref.Text);
    ClientDataSetCond.FieldByName("Tab").SetAsString(ref.Tab);
    ClientDataSetCond.Post();
  }
  ClientDataSetCond.First();
  rt::data::Field& id = ClientDataSetCond.FieldByName("Id");
  id.Tag = 1;
  id.SetDisplayLabel("ПУНКТ");
  rt::data::Field& text = ClientDataSetCond.FieldByName("Text");
  text.Tag = 1;
  text.SetDisplayLabel("ТЕКСТ");
  // Tag 4 makes Tab a table fragment of its condition; 0 leaves it unmarked. The test is the
  // counterpart of TNUMode == 0 in WriteTables92, so the technological-standard tables are called
  // for in one place or the other, not in both.
  ClientDataSetCond.FieldByName("Tab").Tag = Generator.TNMode > 0 && Generator.TNUMode > 0 ? 4 : 0;
  DataSets[0] = &ClientDataSetCond;
  SourcePos = FillDatasetRtf(0, SourcePos, RtfEscape("*УМОВА*"));
}

void TDataRtf::WriteMeasures() {
  WriteTable101();
  WriteTable102();
}

void TDataRtf::WriteTable101() {
  Labels("Заходи щодо скорочення викидів забруднюючих речовин", "Таблиця 10.1");
  if (Insertion("*ТАБЛИЦЯ ЗАХОДІВ ПО СКОРОЧЕННЮ ВИКИДІВ*")) InsertTableFragment("t10_1");
}

void TDataRtf::WriteTable102() {
  Labels("Заходи щодо скорочення викидів забруднюючих речовин", "Таблиця 10.2");
  if (Insertion("*ТАБЛИЦЯ ЗАХОДІВ НА ВИПАДОК НАДЗВИЧАЙНИХ СИТУАЦІЙ*")) InsertTableFragment("t10_2");
}

void TDataRtf::WriteCashFlows() {
  Labels("Потоки коштів", "Таблиця 11.1");
  if (Insertion("*ТАБЛИЦЯ ПОТОКІВ КОШТІВ*")) InsertTableFragment("t11_1");
}

void TDataRtf::WriteControl() {
  Labels("Перелік заходів щодо здійснення контролю", "Таблиця 12.1");
  if (!Insertion("*ТАБЛИЦЯ ЗАХОДІВ ПО КОНТРОЛЮ*")) return;
  InsertTableFragment("t12_1");
  if (Generator.TNMode > 0 && Generator.TNUMode == 0) InsertTableFragment("t12_T");
}

// Fills the contact data, then runs writers of the main sections again on the copies of their
// markers inside this section. Only WritePotentialEmissions belongs to this section alone.
void TDataRtf::WritePermitProposals() {
  Labels("Пропозиції для отримання дозволу", "Контактні дані");
  Fill(QueryIntroProposal, "");
  struct Part {
    const char* code;
    const char* marker;
    void (TDataRtf::*writer)();
    // Relative, unlike Section::position: the eight steps add up to 13, so a start at 56 ends at
    // 69, below the 80 of the next section.
    int step;
  };
  static const Part kParts[] = {
      {"PRD_PRO", "*ВИРОБНИЦТВО*", &TDataRtf::WriteProduction, 1},
      {"PRD_MAT", "*СИРОВИНА*", &TDataRtf::WriteMaterials, 1},
      {"PRD_BST", "*НАЙКРАЩІ ТЕХНОЛОГІЇ*", &TDataRtf::WriteBestTechnologies, 1},
      {"PRD_MER", "*ЗАХОДИ ПО СКОРОЧЕННЮ*", &TDataRtf::WriteMeasures, 1},
      {"PRD_CMP", "*АНАЛІЗ ВИКИДІВ*", &TDataRtf::WriteCompliance, 1},
      {"PRD_PRP", "*ПРОПОЗИЦІЇ ВИКИДІВ*", &TDataRtf::WriteProposals, 5},
      {"PRD_CTR", "*ЗАХОДИ ПО КОНТРОЛЮ*", &TDataRtf::WriteControl, 1},
      {"PRD_POT", "*ПОТЕНЦІЙНІ ВИКИДИ*", &TDataRtf::WritePotentialEmissions, 2},
  };
  for (const Part& p : kParts) {
    // Taken before the writer runs, because writers such as WriteTables91 drive the bar from 0 to
    // 100.
    const int position = ProgressPosition();
    ReplaceSection(RtfEscape(p.marker), ChapterText(p.code), [this, &p] { (this->*p.writer)(); });
    SetProgress(position + p.step);
  }
}

// Table 13.1 goes in as a single fragment; a second marker then takes one table 13.2 for each row
// of PRO.DB, in the order of TCODE, where code 5 gives "t13_2(5)". Each marker is a condition for
// going on.
void TDataRtf::WritePotentialEmissions() {
  Labels("Потенційні обсяги викидів", "Таблиця 13.1");
  if (!Insertion("*ТАБЛИЦЯ ПОТЕНЦІЙНИХ ВИКИДІВ*")) return;
  InsertTableFragment("t13_1");
  SubSubLabel("");
  SetProgress(0);
  if (!Insertion("*ТАБЛИЦІ ПОТЕНЦІЙНИХ ВИКИДІВ*")) return;
  {
    const ClosedAtEnd closer(QueryPro);
    Reopen(QueryPro);
    const int count = QueryPro.RecordCount();
    for (QueryPro.First(); !QueryPro.Eof(); QueryPro.Next()) {
      const std::string code = QueryPro.FieldByName("TCODE").AsString();
      SubSubLabel("Таблиця 13.2 - виробництво " + code);
      SetProgress(static_cast<int>(std::lround(static_cast<double>(QueryPro.RecNo()) / count * 100)));
      InsertTableFragment("t13_2(" + code + ")");
    }
  }
  SetProgress(100);
}

void TDataRtf::WritePublicSummary() {
  Labels("Популярне резюме для громадськості", "");
  const ClosedAtEnd closer(QueryInfoParts);
  Reopen(QueryInfoParts);
  struct Part {
    const char* code;
    const char* marker;
    void (TDataRtf::*writer)();
  };
  static const Part kParts[] = {
      {"PUB_PRO", "*ВИРОБНИЦТВО*", &TDataRtf::WriteProduction},
      {"PUB_VIB", "*ВИКИДИ*", &TDataRtf::WriteEmissions},
      {"PUB_BST", "*НАЙКРАЩІ ТЕХНОЛОГІЇ*", &TDataRtf::WriteBestTechnologies},
      {"PUB_MER", "*ЗАХОДИ ПО СКОРОЧЕННЮ*", &TDataRtf::WriteMeasures},
      {"PUB_PRP", "*ПРОПОЗИЦІЇ ВИКИДІВ*", &TDataRtf::WriteProposals},
  };
  for (const Part& p : kParts) {
    const int position = ProgressPosition();
    ReplaceSection(RtfEscape(p.marker), ChapterText(p.code), [this, &p] { (this->*p.writer)(); });
    SetProgress(position + 1);
  }
  Labels("Популярне резюме для громадськості", "");
  Fill(QueryResume, "");
}

void TDataRtf::WriteInformationSources() {
  Labels("Джерела інформації", "");
  Fill(QueryInfo, "*ДЖЕРЕЛО*");
}

void TDataRtf::WritePermitTitle() {
  Labels("Титульна частина", "");
  Fill(QueryIntroDozvil, "");
}

// --- the documents ------------------------------------------------------------------------

namespace {

struct Section {
  const char* code;
  const char* marker;
  int position;
  void (TDataRtf::*writer)();
};

// The order must be that of the template, because the search goes forward from SourcePos. It also
// decides the chapter numbers, as ComposeBases counts one chapter per row.
const Section kSections[] = {
    {"INT", "*ВСТУПНА ЧАСТИНА*", 2, &TDataRtf::WriteIntroduction},
    {"PRO", "*ВИРОБНИЦТВО*", 4, &TDataRtf::WriteProduction},
    {"GEN", "*ГЕНЕРАЛЬНИЙ ПЛАН*", 8, &TDataRtf::WriteGeneralPlan},
    {"SZZ", "*САНІТАРНА ЗОНА*", 10, &TDataRtf::WriteSanitaryZone},
    {"MAT", "*СИРОВИНА*", 12, &TDataRtf::WriteMaterials},
    {"GEO", "*РАЙОН*", 15, &TDataRtf::WriteDistrict},
    {"POL", "*СТАН ЗАБРУДНЕННЯ*", 20, &TDataRtf::WritePollution},
    {"VIB", "*ВИКИДИ*", 21, &TDataRtf::WriteEmissions},
    {"EST", "*РОЗРАХУНОК РОЗСІЮВАННЯ*", 30, &TDataRtf::WriteDispersion},
    {"BST", "*НАЙКРАЩІ ТЕХНОЛОГІЇ*", 32, &TDataRtf::WriteBestTechnologies},
    {"CMP", "*АНАЛІЗ ВИКИДІВ*", 34, &TDataRtf::WriteCompliance},
    {"PRP", "*ПРОПОЗИЦІЇ ВИКИДІВ*", 36, &TDataRtf::WriteProposals},
    {"MER", "*ЗАХОДИ ПО СКОРОЧЕННЮ*", 50, &TDataRtf::WriteMeasures},
    {"APK", "*ВИТРАТИ*", 52, &TDataRtf::WriteCashFlows},
    {"CTR", "*ЗАХОДИ ПО КОНТРОЛЮ*", 54, &TDataRtf::WriteControl},
    {"PRD", "*ПРОПОЗИЦІЇ НА ДОЗВІЛ*", 56, &TDataRtf::WritePermitProposals},
    {"PUB", "*ГРОМАДСЬКІСТЬ*", 80, &TDataRtf::WritePublicSummary},
    {"INF", "*ДЖЕРЕЛА*", 98, &TDataRtf::WriteInformationSources},
};

}  // namespace

void TDataRtf::ShowProgressWindow() {
  if (!Generator.Progress) return;
  Generator.Progress->ProgressBar->setRange(0, 100);
  Generator.Progress->SetProgress(0);
  Generator.Progress->Show();
  rt::ui::ProcessMessages();
}

// A run that an error leaves: the working copy goes, the error passes on.
template <class F>
void TDataRtf::Composing(F compose) {
  try {
    compose();
  } catch (...) {
    AbandonDocument();
    throw;
  }
}

bool TDataRtf::ComposeBases() {
  // Stays outside Composing: when opening fails the caller gets false, while errors during writing
  // come out as exceptions.
  if (!OpenOutput()) {
    ShowError("Помилка при відкритті файлу");
    return false;
  }
  Composing([this] {
    WriteTitlePage();
    ChapterNo = 1;
    for (const Section& s : kSections) {
      SetProgress(s.position);
      // With NewObject 1 the count starts anew: PRD, the sixteenth row, gets 1 instead of 16, then
      // PUB 2 and INF 3. The string_view makes this a comparison of text rather than of pointers.
      if (std::string_view(s.code) == "PRD" && NewObject == 1) ChapterNo = 1;
      ReplaceSection(RtfEscape(s.marker), ChapterText(s.code), [this, &s] { (this->*s.writer)(); });
      ChapterNo += 1;
    }
    SetProgress(100);
    Labels("Матеріали", "сформовано");
    // Inside Composing, so an error while closing also abandons the document.
    CloseDocument();
  });
  return true;
}

bool TDataRtf::ComposePermit() {
  if (!OpenOutput()) {
    ShowError("Помилка при відкритті файлу");
    return false;
  }
  Composing([this] {
    WritePermitTitle();
    SetProgress(10);
    WritePermitConditions();
    SetProgress(25);
    // The tables of the permit start in chapter 3, after the conditions. ChapterTableNo returns to
    // 1 at each new chapter and is left alone between the two table writers of chapters 3 and 4.
    ChapterNo = 3;
    ChapterTableNo = 1;
    WriteTables91();
    // WriteTables91 leaves the bar at 100, or at 0 when its marker is absent; this puts it back on
    // the scale of the whole permit.
    SetProgress(50);
    WriteTables92();
    SetProgress(75);
    ChapterNo = 4;
    ChapterTableNo = 1;
    WriteTable101();
    SetProgress(80);
    WriteTable102();
    SetProgress(90);
    ChapterNo = 5;
    ChapterTableNo = 1;
    WriteControl();
    SetProgress(100);
    Labels("Дозвіл", "сформовано");
    CloseDocument();
  });
  return true;
}

bool TDataRtf::ComposeApplication() {
  if (!OpenOutput()) {
    ShowError("Помилка при відкритті файлу");
    return false;
  }
  Composing([this] {
    Labels("Заява", "");
    SetProgress(100);
    {
      // Takes the steps of Fill in a block of its own, so the set is closed before CloseDocument
      // runs.
      const ClosedAtEnd closer(QueryZayava);
      Reopen(QueryZayava);
      DataSets[0] = &QueryZayava;
      SourcePos = FillDatasetRtf(0, SourcePos, "");
    }
    CloseDocument();
  });
  return true;
}

}  // namespace docgen
