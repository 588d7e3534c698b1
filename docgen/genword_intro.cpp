// The Word route's introductory chapter: the object, its production sites
// with their count, the other subjects' objects on the site, the
// neighbouring objects and the developer of the documents.
#include <string>

#include "common/storedtext.h"
#include "docgen/datw.h"
#include "docgen/genword.h"
#include "docgen/genword_chapters.h"
#include "docgen/genword_ops.h"
#include "runtime/ini/ini.h"

namespace docgen {

using namespace rt::office;

namespace {

constexpr const char* kAmendmentTarget = "внесення змін до існуючого дозволу на викиди";

// T6.INI [PRPL] prpl_total: the number of sites to print, 0 the rows.
int sitesToPrint() {
  return rt::ini::IniFile(wordShell().DBPath() + "\\T6.INI").ReadInteger("PRPL", "prpl_total", 0);
}

}  // namespace

void WordWriteIntro() {
  if (!DataW) throw std::runtime_error("the Word-route data module is not created");
  TDataW& w = *DataW;
  // 1, 2: the introduction counts as a chapter even for a new object.
  Amendment = false;
  SkipTable102 = false;
  ChapterStart(true);

  // 3: the object, from the system's own table when there is one.
  if (DbFileExists("DOZVIL\\OBJ.DB")) {
    OpenOnDatabase(w.QueryIntroD);
    FillFieldMarkers(w.QueryIntroD);
    Amendment = w.QueryIntroD.FieldByName("DT").AsString() == common::EncodeStoredText(kAmendmentTarget);
    w.QueryIntroD.Close();
  } else {
    OpenOnDatabase(w.QueryIntro);
    FillFieldMarkers(w.QueryIntro);
    w.QueryIntro.Close();
  }

  // 4 to 6: one two-line block per production site, then their count. The
  // companion's table fills a block per row too, as the system's does.
  const ForwardBlock sites{"PR_PL", 2, 0, true, false, ""};
  const bool selected = SelectForwardBlock(sites);
  const bool own = DbFileExists("DOZVIL\\PRPL.DB");
  rt::data::Query& siteSet = own ? w.QueryPrPlD : w.QueryPrPl;
  OpenOnDatabase(siteSet);
  if (selected) FillForwardBlock(sites, siteSet);
  Selection().MoveUp(kWdScreen, 2, kWdMove);
  if (FindRequired("PRPLCOUNT")) {
    const int total = own ? sitesToPrint() : 0;
    Selection().TypeText(std::to_string(total != 0 ? total : siteSet.RecordCount()));
  }
  siteSet.Close();

  // 7, 8: the other subjects' objects (four heading lines) and the
  // neighbouring objects (three).
  RepeatForwardBlock({"NOSTRA_NAME", 1, 4, true, true, "DOZVIL\\OTH.DB"}, w.QueryNostraD);
  RepeatForwardBlock({"NEIGHB_NAME", 1, 3, true, true, "DOZVIL\\OTH.DB"}, w.QueryNeigD);

  // 9: the developer.
  if (DbFileExists("DOZVIL\\DEV.DB")) {
    OpenOnDatabase(w.QueryDevD);
    FillFieldMarkers(w.QueryDevD);
    w.QueryDevD.Close();
  }
}

}  // namespace docgen
