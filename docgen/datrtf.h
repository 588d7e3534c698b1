// The RTF route's data module: the composer that streams an RTF template
// into the output document byte by byte and replaces its markers with field
// values of data sets, table fragments and picture fragments.
//
// Template format (Template\bases.rtf, dozvil.rtf, zayava.rtf): RTF in code
// page 1251 as a word processor saves it, every byte of 0x80 or above written
// as \' and two lower-case hexadecimal digits. A marker is "*" + name + "*" in
// that escaped form (RtfEscape) and stands as one run of text; only the line
// breaks (CR LF) that the RTF writer puts inside a marker are allowed, and
// they are removed in the working copy. A marker spans at most 1000 bytes.
//   - Section markers and block markers come in pairs around their content;
//     both occurrences are consumed.
//   - Field markers "*" + DisplayLabel + "*" are replaced by field values;
//     several fields of one label take the label's markers in field order.
//   - Insertion markers are replaced by fragments (the section writers).
//   - The first "$" inside a section is replaced by its chapter number.
//
// Fragments in RtfFolder: a table fragment is copied from its first "\trowd"
// to its last byte but one, its caption cell's sentinel letter "Ъ" (\'da)
// replaced by the caption; a picture fragment is copied from its first
// "\par" to its last byte but one.
//
// The composer works on byte positions of files read in blocks of 1000 bytes;
// nothing of the template or of a fragment is held beyond one block.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <optional>

#include "runtime/data/clientdataset.h"
#include "runtime/data/datasource.h"
#include "runtime/data/query.h"
#include "runtime/office/excel.h"
#include "runtime/office/word.h"

namespace rt::ui {
class ProgressForm;
}

namespace docgen {

// A failed read or write of a file of the composition ("Unable to write to
// <file>: <reason>"); it ends the document run.
class RtfFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One file of the composition: read at byte positions, written at its end.
class RtfFile {
 public:
  RtfFile() = default;
  RtfFile(const RtfFile&) = delete;
  RtfFile& operator=(const RtfFile&) = delete;
  RtfFile(RtfFile&& other) noexcept;
  RtfFile& operator=(RtfFile&& other) noexcept;
  ~RtfFile();

  // An existing file for reading; false when it cannot be opened.
  bool OpenRead(const std::string& path);
  // A new empty file for writing and reading (an existing one is replaced);
  // false when it cannot be created.
  bool Create(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  void Close();
  const std::string& Path() const { return path_; }

  int64_t Size() const;
  // Up to n bytes at the position; the count read (0 at the end).
  std::size_t ReadAt(int64_t position, char* buffer, std::size_t n) const;
  // Appends every byte.
  void Write(std::string_view bytes);

 private:
  int fd_ = -1;
  std::string path_;
};

// What the RTF route reads of the rest of the document generator: the shell
// copies TData's fields into it whenever they change and before every run
// (LinkDataModules); tests set it themselves.
struct RtfGeneratorLink {
  std::string DBPath;      // TData.DBPath: the database folder, no trailing separator
  int NumMode = 0;         // TData.NumMode: caption mode of the inserted tables
  int ObjHazardClass = 0;  // TData.ObjHazardClass
  int TNMode = 1;          // TData.TNMode: technological-standard tables
  int TNUMode = 1;         // TData.TNUMode: 1 places them after the permit conditions
  int T92SMode = 0;        // TData.T92SMode: 1 prints one table 9.2 per group of alike sources
  int Delay = 3000;        // TData.Delay: the pause after each converted file, ms
  int Pack = 0;            // TData.Pack: restart the office server after so many files
  std::string IniName = "T6.INI";  // TMainForm.IniName: the per-database INI file
  bool* Closing = nullptr;         // TData.Closing: set while the main window closes
  rt::ui::ProgressForm* Progress = nullptr;  // FormProgress
  // The permit target in stored form: the field DT of the first row of
  // QueryIntroDozvil reopened on DBPath (the default), empty when DOZVIL
  // holds no OBJ.DB.
  std::function<std::string()> PermitTarget;
  // TFormCont.SectionNumber: the chapter text of a section of the
  // substantiation ("0" leaves it out); none writes every section unnumbered.
  std::function<std::string(const std::string& code)> SectionNumber;
};

// Closes a data set when the scope ends, its filter off (the writers and
// the conversion reopen their data sets for each use).
class ClosedAtEnd {
 public:
  explicit ClosedAtEnd(rt::data::DataSet& dataSet) : ds_(dataSet) {}
  ~ClosedAtEnd() {
    ds_.SetFiltered(false);
    ds_.Close();
  }
  ClosedAtEnd(const ClosedAtEnd&) = delete;
  ClosedAtEnd& operator=(const ClosedAtEnd&) = delete;

 private:
  rt::data::DataSet& ds_;
};

class TDataRtf {
 public:
  // A section writer: moves SourcePos forward through the working copy.
  using Writer = std::function<void()>;

  TDataRtf();
  TDataRtf(const TDataRtf&) = delete;
  TDataRtf& operator=(const TDataRtf&) = delete;
  ~TDataRtf();

  RtfGeneratorLink Generator;

  // --- composition state, valid during one document run
  std::string RtfFolder;     // DBPath + "\TABLES\RTF\": fragments and the working copy
  std::string TemplatePath;  // program folder + "Template\" + document name + ".rtf"
  std::string WorkPath;      // RtfFolder + document name + ".rtf"
  std::string OutPath;       // DBPath + "\DOCS\" + output name + ".rtf"
  RtfFile TemplateHandle, WorkHandle, OutHandle;
  // Position in the working copy up to which everything has been copied to
  // the output or consumed; it only moves forward.
  int64_t SourcePos = 0;
  // The data sets FillDatasetRtf addresses by index; writers set the slots.
  std::array<rt::data::DataSet*, 5> DataSets{};
  int TableNo = 1;         // running table number (caption mode 2)
  int ChapterNo = 0;       // chapter of caption mode 3, set by the runs
  int ChapterTableNo = 1;  // table within the chapter (caption mode 3)
  int NewObject = 0;       // 1: the permit is for a newly created object
  int DocKind = 0;         // 0 substantiation, 1 permit, 2 application

  // Every byte of 0x80 or above of the text in code page 1251 becomes \' and
  // two lower-case hexadecimal digits; other bytes pass unchanged. The
  // escaped form of markers and captions. (A character that code page 1251
  // lacks is written as \uN? .)
  static std::string RtfEscape(std::string_view text);
  // A field value as RTF text: RtfEscape, with backslash and braces escaped
  // as well, so that a value never turns into RTF markup.
  static std::string RtfValueText(std::string_view text);
  // A box with the text, title "Помилка" and the error icon.
  static void ShowError(std::string_view text);

  // Absolute position of the first occurrence of text at or after start, or
  // -1. Two passes over blocks of 1000 bytes, the second from start + 500,
  // so that any text of up to 500 bytes is found at its first occurrence.
  int64_t FindInFile(const RtfFile& file, int64_t start, std::string_view text) const;
  // Copies the source bytes [from, to) to the end of the target; returns the
  // count copied (0 for an empty or reversed range).
  int64_t CopyRange(const RtfFile& source, RtfFile& target, int64_t from, int64_t to);

  // Sets the paths (the output name defaults to the document name), creates
  // DOCS and TABLES\RTF when missing, sets NewObject and resets the table
  // counters. Two empty names only refresh NewObject.
  void PreparePaths(const std::string& documentName, const std::string& outputName);
  // Creates the output and the working copy; false when either cannot be
  // created or the template cannot be opened (the working copy is removed).
  bool OpenOutput();
  // The working copy: the template with the line breaks inside its markers
  // removed; it stays open for all later reading. Called by OpenOutput.
  bool PrepareWorkingCopy();
  // Copies the rest of the working copy, closes both files and deletes the
  // working copy (also when the copy fails).
  void CloseDocument();
  // Ends a run that failed: closes the files as they are and deletes the
  // working copy. Nothing happens when no document is open.
  void AbandonDocument();

  // The section between the two occurrences of the (escaped) marker: chapter
  // text "0" drops it; otherwise its first "$" becomes the chapter text, a
  // non-empty chapter text restarts the in-chapter table number, and the
  // writer fills it. Without both markers the writer runs where the
  // document stands.
  void ReplaceSection(std::string_view marker, std::string_view chapterText, const Writer& writer);
  // Fills DataSets[index] from its current record: with an (escaped) block
  // marker the block between its two occurrences once per record, without
  // one the field markers once. Field tags: 1 text, 2 picture, 4 table
  // fragment named by the value, 0 skipped, negative a nested block of
  // DataSets[-Tag]. Returns the position after what was consumed.
  int64_t FillDatasetRtf(int index, int64_t position, std::string_view blockMarker);
  // Table fragment at the end of the output, with its caption; returns the
  // bytes written.
  int64_t InsertRtfTable(const std::string& path);
  int64_t InsertTableFragment(const std::string& name);
  // Picture fragment RtfFolder + name + ".rtf"; returns the bytes written.
  int64_t InsertPictureFragment(const std::string& name);

  // --- the document runs: the substantiation (DocKind 0, DOCS\bases<class>.rtf),
  // the permit (1, DOCS\dozvil.rtf) and the application (2, DOCS\zayava.rtf).
  // Each shows its own messages; errors leave the run after the working copy
  // was removed.
  void BuildBases();
  void BuildPermit();
  void BuildApplication();
  // Their composition from the paths PreparePaths set: false when the
  // output could not be opened ("Помилка при відкритті файлу" shown).
  bool ComposeBases();
  bool ComposePermit();
  bool ComposeApplication();

  // --- conversion of the table workbooks and pictures into fragments
  // (datrtf_convert.cpp, over the office server)
  std::optional<rt::office::WordApplication> Word;
  std::optional<rt::office::WordDocument> Doc;
  std::optional<rt::office::ExcelApplication> Excel;
  std::optional<rt::office::Workbook> Workbook;
  // The answer of the substantiation's conversion question: 6 all, 7 only
  // the missing fragments, 2 none; 0 before the first question. The permit
  // run converts by the last answer.
  int ConvertMode = 0;
  std::vector<std::string> ConvertLog;
  bool ConvertedAny = false;
  int NotConvertedCount = 0;
  int NotFoundCount = 0;
  int PackCounter = 1;
  // Called after the servers were restarted within a pass (TData.Pack).
  std::function<void()> AfterRestart;
  // Attaches to the office server ("Встановіть MS Office" when it cannot
  // start); false then.
  bool StartWord(bool visible);
  bool StartExcel(bool visible);
  // Closes what this pass opened and, of the rest of the server's
  // documents, those without unsaved changes; with quit the server ends
  // when nothing is left in it.
  void ReleaseWord(bool quit);
  void ReleaseExcel(bool quit);
  // The list of the current DocKind; true when every counted conversion
  // succeeded.
  bool ConvertTables();
  bool ConvertTable(const std::string& name, bool title);
  bool ConvertPictures();
  bool ConvertPicture(const std::string& fileName);
  // convert.log in the program folder: the log's lines in code page 1251,
  // CR LF, the file replaced.
  void SaveConvertLog() const;
  // The document shown in a window of the office server: its contents
  // updated (the substantiation), then the question of resaving it as DOC.
  void OpenResult(bool updateContents, const std::string& formatQuestion);
  // The path of the resaved document: the extension ".rtf" becomes ".doc".
  static std::string DocPathOf(const std::string& rtfPath);

  // --- section writers (datrtf_write.cpp): each moves SourcePos through its
  // part of the working copy
  void WriteTitlePage();
  void WriteIntroduction();
  void WriteProduction();
  void WriteTechLinks();
  void WriteProducts();
  void WriteIndustries();
  void WriteGeneralPlan();
  void WriteSanitaryZone();
  void WriteMaterials();
  void WriteDistrict();
  void WriteMeteo();
  void WritePollution();
  void WriteEmissions();
  void WriteDispersion();
  void WriteBestTechnologies();
  void WriteCompliance();
  void WriteProposals();
  void WriteTables91();
  void WriteTables92();
  void WritePermitConditions();
  void WriteMeasures();
  void WriteTable101();
  void WriteTable102();
  void WriteCashFlows();
  void WriteControl();
  void WritePermitProposals();
  void WritePotentialEmissions();
  void WritePublicSummary();
  void WriteInformationSources();
  void WritePermitTitle();

  // The fragment name of a picture file named in a table (stored form): the
  // decoded name up to its first "."; empty for a name with a separator.
  static std::string PictureName(const std::string& storedFileName);

  // --- data sets (datrtf_sets.cpp): queries over the DOZVIL tables, opened
  // by their readers on Generator.DBPath and closed after use
  rt::data::Query QueryIntroBases, QueryPrPl, QueryTer, QueryNeig, QueryTLink, QueryDev, QueryIndust, QueryTehop,
      QueryBal, QueryEqR, QueryEqReg, QuerySzz, QueryEst, QueryInfo, QueryResume, QueryIntroDozvil,
      QueryIntroProposal, QueryZayava;
  rt::data::Query QueryIst, QueryIstS, QueryIstAll, QueryIstNAll, QueryPro, QueryCond, QueryFiles, QueryInd,
      QueryInfoParts;
  // The permit conditions as the documents print them (Id, Text, Tab).
  rt::data::ClientDataSet ClientDataSetCond;
  // The masters of the detail sets: QueryTehop and QueryEqR follow
  // QueryIndust (NAME_IND), QueryBal QueryTehop (CODE_PRO), QueryEqReg
  // QueryEqR (EQGROUP).
  rt::data::DataSource DataSourceIndust, DataSourceTehop, DataSourceEqR;
  const std::vector<rt::data::Query*>& Queries() const { return queries_; }
  rt::data::Query* FindQuery(const std::string& name) const;
  // Closes the query, sets its database to Generator.DBPath and opens it.
  void Reopen(rt::data::Query& q);

  // --- calculated fields (datrtf_calc.cpp), in the stored text form
  void QueryIntroBasesCalcFields(rt::data::DataSet& DataSet);
  void QueryPrPlCalcFields(rt::data::DataSet& DataSet);
  void QueryIntroDozvilCalcFields(rt::data::DataSet& DataSet);
  void QueryIntroProposalCalcFields(rt::data::DataSet& DataSet);
  void QueryTehopCalcFields(rt::data::DataSet& DataSet);
  void QueryEqRCalcFields(rt::data::DataSet& DataSet);
  void QueryEqRegCalcFields(rt::data::DataSet& DataSet);
  void QueryCondCalcFields(rt::data::DataSet& DataSet);
  // Postal code (its display text: five digits) + " Укра#на, " + region,
  // then ", " + city, street and house where not empty, ", " + office
  // where not null.
  static std::string AddressText(const rt::data::Field& Zip, const rt::data::Field& Region,
                                 const rt::data::Field& City, const rt::data::Field& Street,
                                 const rt::data::Field& House, const rt::data::Field& Office);
  // The region in the locative case, of decoded text: "Київська область"
  // gives "Київській області", "Місто Київ" "м. Києва".
  static std::string RegionLocative(const std::string& region);
  // The number of a permit condition: "3.2.1.а)"; "2." before it in the
  // permit (docKind 1).
  static std::string ConditionNumber(int docKind, const rt::data::Field& Code1, const rt::data::Field& Code2,
                                     const rt::data::Field& Code3, const rt::data::Field& Code4);
  // A condition's text without its trailing bracketed table reference, and
  // the fragment that reference names: "… [Т.9.1(12)]" gives "t9_T(12)",
  // "… [Т.12.1]" "t12_T"; a text without a reference stays whole.
  struct ConditionReference {
    std::string Text;
    std::string Tab;
  };
  static ConditionReference ReadConditionReference(const std::string& text);

  // The permit target of QueryIntroDozvil (the default of
  // Generator.PermitTarget): empty without DOZVIL\OBJ.DB or a row.
  std::string ReadPermitTarget();

 private:
  // The progress window's step labels and bar; each lets messages through.
  void Labels(std::string_view subInfo, std::string_view subSubInfo);
  void SubSubLabel(std::string_view text);
  void SetProgress(int position);
  int ProgressPosition() const;
  void ShowProgressWindow();
  std::string ChapterText(const std::string& code) const;
  // The fill pattern: the data set reopened, in slot 0, filled from
  // SourcePos (block marker unescaped, or empty), closed.
  void Fill(rt::data::Query& q, std::string_view blockMarker);
  // The insertion pattern: the text before the marker copied and the marker
  // consumed; false when it is not found.
  bool Insertion(std::string_view marker);
  void InsertFilesPicture(const char* field);
  void EachSource(rt::data::Query& sources, const char* filter, const std::string& label, const char* table,
                  const std::function<void(const std::string& name)>& each);
  template <class F>
  void Composing(F compose);
  // Steps 13 and 14 of a conversion: the server's documents and workbooks
  // without unsaved changes closed.
  void ReleaseWordDocuments();
  void ReleaseWorkbooks();
  // The conversion stages of the runs: false ends the run.
  bool TableStageBases();
  bool PictureStage();
  bool TableStagePermit();
  // The caption that replaces a table fragment's sentinel, by NumMode.
  std::string TableCaption(const std::string& path) const;
  void WriteOut(std::string_view bytes);
  void declare();
  std::vector<rt::data::Query*> queries_;
};

// The one instance, created at start-up.
extern TDataRtf* DataRtf;

}  // namespace docgen
