// The RTF route's three document runs: the conversion stages with their
// questions, the composition, and the offer to open the result.
#include <string>

#include "common/fileops.h"
#include "docgen/datrtf.h"
#include "runtime/paths/paths.h"
#include "runtime/ui/dialogs.h"

namespace docgen {

namespace {

using rt::ui::IDCANCEL;
using rt::ui::IDNO;
using rt::ui::IDYES;
using rt::ui::MB_ICONQUESTION;
using rt::ui::MB_YESNO;
using rt::ui::MB_YESNOCANCEL;

int ask(const std::string& text, const char* title, unsigned buttons) {
  return rt::ui::MessageBox(text, title, buttons | MB_ICONQUESTION);
}

const std::string kFormatQuestion =
    "Для великих за обсягом документів подальша робота у форматі RTF є надто повільною.\n\n"
    "Для прискорення роботи з документом та зменшення розміру файлу рекомендується зберегти документ у форматі "
    "Word (DOC).\n\n"
    "Зберегти у форматі MS Word DOC та прибрати старий файл RTF?";

}  // namespace

// Returns false only when the user cancels after a failed attempt; skipping the stage or going on
// despite errors lets the document be composed from the fragments at hand.
bool TDataRtf::TableStageBases() {
  ConvertMode = ask(
      "Для формування документу слід конвертувати таблиці Excel у формат RTF.\n"
      "Якщо з моменту попередньої конвертації таблиці Excel не змінювались, повторювати цей етап не потрібно.\n\n"
      "Виконати конвертацію для усіх таблиць?\n"
      "Так - конвертувати усі таблиці\n"
      "Ні - конвертувати лише не сконвертовані таблиці\n"
      "Відміна - пропустити конвертацію",
      "Конвертація таблиць", MB_YESNOCANCEL);
  if (ConvertMode == IDCANCEL) return true;
  ConvertLog.clear();
  const std::string logPath = rt::os::programFolder() + "convert.log";
  for (;;) {
    // A flag left set from an earlier attempt would make ConvertTable refuse every table at once.
    if (Generator.Closing) *Generator.Closing = false;
    // The counts start anew with each attempt, so the question shows the figures of the last one,
    // while ConvertLog goes on collecting over all of them.
    NotConvertedCount = 0;
    NotFoundCount = 0;
    ConvertedAny = false;
    if (ConvertTables()) {
      SaveConvertLog();
      ConvertLog.clear();
      return true;
    }
    // An attempt that failed but wrote something is repeated without asking, now for the missing
    // fragments alone. Existing fragments do not set ConvertedAny, so each further repeat needs a
    // newly written one; the first attempt that writes none ends the repeats and brings up the
    // question.
    if (ConvertedAny) {
      ConvertLog.push_back("повтор конвертації");
      ConvertMode = IDNO;
      continue;
    }
    const int answer = ask("Етап конвертації таблиць пройшов не без помилок.\n" + std::to_string(NotConvertedCount) +
                               " файлів не сконвертовано, " + std::to_string(NotFoundCount) +
                               " таблиць не знайдено.\n"
                               "Звіт з конвертації буде збережено як: " +
                               logPath +
                               "\n"
                               "Продовжити формувати документ?\n"
                               "Так - продовжити попри помилки (у звіті можуть бути не всі таблиці)\n"
                               "Ні - повторити конвертацію.\n"
                               "Відміна - перервати формування звітності",
                           "Конвертація таблиць", MB_YESNOCANCEL);
    if (answer == IDCANCEL) {
      ConvertLog.push_back("формування скасовано.");
      SaveConvertLog();
      ConvertLog.clear();
      return false;
    }
    if (answer == IDNO) {
      ConvertLog.push_back("повтор конвертації");
      // Keeps the fragments already there, even if the user first chose to convert everything.
      ConvertMode = IDNO;
      continue;
    }
    ConvertLog.push_back("формування продовжено попри помилки конвертації.");
    SaveConvertLog();
    ConvertLog.clear();
    return true;
  }
}

// Declining the conversion is a success. After errors the user decides whether the run goes on
// without the failed pictures.
bool TDataRtf::PictureStage() {
  if (ask("Для формування документу слід конвертувати рисунки (якщо вони є) у формат RTF.\n\n"
          "Якщо з моменту попередньої конвертації рисунки не змінювались, повторювати цей етап не потрібно.\n\n"
          "Виконати конвертацію?",
          "Конвертація рисунків", MB_YESNO) != IDYES)
    return true;
  if (ConvertPictures()) return true;
  return ask("Помилки на етапі конвертації рисунків.\n\nПродовжити формувати документ?", "Помилки", MB_YESNO) == IDYES;
}

// Unlike the stage for the bases, this makes a single attempt and has no choice of missing tables
// alone.
bool TDataRtf::TableStagePermit() {
  if (ask("Для формування документу слід конвертувати таблиці Excel у формат RTF.\n\n"
          "Якщо з моменту попередньої конвертації таблиці Excel не змінювались, повторювати цей етап не потрібно.\n\n"
          "Виконати конвертацію?",
          "Конвертація таблиць", MB_YESNO) != IDYES)
    return true;
  // The stage's own log, not saved.
  const std::vector<std::string> kept = std::move(ConvertLog);
  ConvertLog.clear();
  const bool ok = ConvertTables();
  // Put back before either return, so the earlier log survives a failed pass too.
  ConvertLog = kept;
  if (ok) return true;
  return ask("Помилки на етапі конвертації таблиць.\n\nПродовжити формувати документ?", "Помилки", MB_YESNO) == IDYES;
}

void TDataRtf::BuildBases() {
  ShowProgressWindow();
  // Set before the stages, since ConvertTables and ConvertPictures choose their work by it.
  DocKind = 0;
  // The hazard class becomes part of the second name: class 3 gives bases3.
  PreparePaths("bases", "bases" + std::to_string(Generator.ObjHazardClass));
  // A cancelled table stage ends the run before the picture question is asked.
  if (!TableStageBases() || !PictureStage()) return;
  if (!ComposeBases()) return;
  // Without a result on disk the run ends without offering to open it.
  if (!common::FileExists(OutPath)) return;
  if (ask("Формування матеріалів завершено. Файл збережено як:\n" + OutPath +
              "\n\nВідкрити документ у MS Word?",
          "Обгрунтовуючі матеріали", MB_YESNO) == IDYES)
    OpenResult(true, kFormatQuestion);
}

void TDataRtf::BuildPermit() {
  ShowProgressWindow();
  // Kind 1 limits ConvertTables to the permit's rows and leaves out table 13.2; there is no
  // picture stage.
  DocKind = 1;
  PreparePaths("dozvil", "");
  if (!TableStagePermit()) return;
  if (!ComposePermit()) return;
  if (!common::FileExists(OutPath)) return;
  if (ask("Формування дозволу завершено. Файл збережено як:\n" + OutPath +
              "\n\nВідкрити документ у MS Word?",
          "Дозвіл на викиди", MB_YESNO) == IDYES)
    OpenResult(false, kFormatQuestion);
}

// Goes straight to the composition, with no conversion stage and so no office server until the
// result is opened. The contents are not updated on opening, as with the permit.
void TDataRtf::BuildApplication() {
  ShowProgressWindow();
  DocKind = 2;
  PreparePaths("zayava", "");
  if (!ComposeApplication()) return;
  if (!common::FileExists(OutPath)) return;
  if (ask("Формування заяви завершено. Файл збережено як:\n" + OutPath +
              "\n\nВідкрити документ у MS Word?",
          "Дозвіл на викиди", MB_YESNO) == IDYES)
    OpenResult(false, "Бажаєте зберегти у форматі MS Word DOC та прибрати старий файл RTF?");
}

}  // namespace docgen
