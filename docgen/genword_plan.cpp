// The Word route's chapters of the general plan, the sanitary protection
// zone, the dispersion summary, raw materials and fuel (tables 4.1 and 4.2)
// and the district (tables 5.1 to 5.3 and the situation map).
#include "docgen/datw.h"
#include "docgen/genword.h"
#include "docgen/genword_chapters.h"
#include "docgen/genword_ops.h"

namespace docgen {

using namespace rt::office;

namespace {

// The picture that FILES.DB names in `field`; empty without one.
std::string filesTablePicture(const char* field) {
  if (!DbFileExists("DOZVIL\\FILES.DB")) return std::string();
  rt::data::Query& q = RouteData().QueryFilesD;
  OpenOnDatabase(q);
  std::string picture;
  try {
    picture = FilesPicture(q.FieldByName(field).AsString());
  } catch (...) {
    q.Close();
    throw;
  }
  q.Close();
  return picture;
}

// The picture two lines below its heading.
void pictureUnder(const char* heading, const std::string& picture) {
  if (picture.empty() || !FindRequired(heading)) return;
  Selection().MoveDown(kWdLine, 2, kWdMove);
  InsertPicture(picture);
}

bool belowClass3() { return wordShell().ObjHazardClass() < 3; }

}  // namespace

void WordWriteGenplan() {
  ChapterStart();
  pictureUnder("Генеральний план", filesTablePicture("GENPLAN"));
}

void WordWriteSanitaryZone() {
  ChapterStart();
  if (!DbFileExists("DOZVIL\\SZZ.DB")) return;
  if (!FindRequired("Відомості щодо санітарно-захисної зони")) return;
  Selection().MoveDown(kWdLine, 1, kWdMove);
  rt::data::Query& q = RouteData().QuerySzz;
  OpenOnDatabase(q);
  try {
    FillFieldMarkers(q);
  } catch (...) {
    q.Close();
    throw;
  }
  q.Close();
}

void WordWriteEstimate() {
  if (wordShell().ObjHazardClass() == 3) return;
  ChapterStart();
  // The marker's line: the fill searches forward from the line above.
  if (!FindRequired("ESTRESUME")) return;
  Selection().MoveUp(kWdLine, 1, kWdMove);
  if (!DbFileExists("DOZVIL\\EST.DB")) return;
  rt::data::Query& q = RouteData().QueryEst;
  OpenOnDatabase(q);
  try {
    FillFieldMarkers(q);
    Selection().MoveDown(kWdLine, 1, kWdMove);
  } catch (...) {
    q.Close();
    throw;
  }
  q.Close();
}

void WordWriteMaterialsTable() {
  ChapterStart();
  InsertTableGuarded({.workbook = "t4_1.xls",
                      .caption = "Таблиця 4.1",
                      .heading = "Відомості щодо сировини",
                      .headingLines = 4,
                      .paragraphAfter = true});
}

// Table 4.2 where table 4.1 left the cursor, on a new page of its own
// section, in the chapter of table 4.1.
void WordWriteFuelTable() {
  InsertTableGuarded(
      {.workbook = "t4_2.xls", .caption = "Таблиця 4.2", .layout = TableInsertion::Layout::OwnSection});
}

void WordWriteDistrict() {
  ChapterStart();
  InsertTableGuarded(
      {.workbook = "t5_1.xls", .caption = "Таблиця 5.1", .heading = "Відомості про район", .headingLines = 2});
  // Table 5.2 one paragraph below table 5.1.
  GuardedStep("t5_2.xls", [] {
    if (!belowClass3()) return;
    InsertTable({.workbook = "t5_2.xls", .caption = "Таблиця 5.2", .beforePaste = [] { Selection().TypeParagraph(); }});
  });
  pictureUnder("Ситуаційна карта-схема", filesTablePicture("KARTA"));
  // Table 5.3 in a chapter of its own.
  if (belowClass3() && TableWorkbookExists("t5_3.xls")) {
    ChapterStart();
    GuardedStep("t5_3.xls", [] {
      if (!belowClass3() || !TableWorkbookExists("t5_3.xls")) return;
      InsertTable(
          {.workbook = "t5_3.xls", .caption = "Таблиця 5.3", .heading = "Відомості щодо стану", .headingLines = 2});
    });
  }
}

}  // namespace docgen
