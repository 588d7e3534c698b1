// The rules form: the editor over FILL.DB in a temporary program folder,
// the services it gives the main window, and the emissions page's two
// source queries.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <algorithm>
#include <filesystem>

#include "prep/emissions/f_vibrfill.h"
#include "prep/emissions/tests/fillfixture.h"
#include "prep/kit/testing/fixture.h"
#include "prep/shell/f_main.h"
#include "runtime/text/format.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
using rt::ui::BoxIcon;
using rt::ui::mrNo;
using rt::ui::mrOk;
using rt::ui::mrYes;
using testing::E;
using testing::N;
using testing::S;

// The editor tests put rules into FILL.DB first, either the defaults through EnsureRules or a few
// of their own through writeRules, then call PrepareEditor and act on the form through its
// widgets. The outcome is compared at up to three levels: shown() gives the captions in the grid,
// stored() the codes in the current row, and ReadFillRules what has reached the file. CloseEditor
// ends a session and comes before the file is replaced under the form. Message boxes and modal
// forms are answered from a queue that has to be filled before the action that raises them.
class RulesEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first widget exists, so this comes before the
    // form is built.
    th::app();
    // Default-constructed settings replace whatever an earlier test left; the expected texts
    // depend on them, for example the decimal comma in "3,6".
    rt::text::setFormatSettings({});
    form = std::make_unique<TFormVibrFill>();
  }
  // The name is appended directly, so inst.program has to end with a path separator.
  std::string fill() const { return inst.program + "FILL.DB"; }
  // What the grid shows, one "|"-joined line per row.
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (int r = 0; r < form->DBGridFill->rowsShown(); ++r) {
      std::string line;
      // The bar depends on the column number and not on the text, so empty cells keep their place:
      // seven columns give six bars, as in "ZZ||1|5|||".
      for (int c = 0; c < form->DBGridFill->columnCount(); ++c)
        line += (c ? "|" : "") + form->DBGridFill->cellText(r, c);
      out.push_back(line);
    }
    return out;
  }
  // The stored fields of the current row.
  std::string stored(const char* field) { return form->TabFill.FieldByName(field).AsString(); }

  // Declaration order matters here: inst is built from dir, and destruction runs backwards, so the
  // form goes first and the temporary folder last.
  prep::testing::TempDir dir;
  prep::testing::Installation inst{dir};
  std::unique_ptr<TFormVibrFill> form;
};

TEST_F(RulesEditor, ShowsCaptionsOfTheFirstGroupAtFirst) {
  form->EnsureRules();
  form->PrepareEditor();
  EXPECT_EQ(form->Caption(), "Правила заповнення даних");
  EXPECT_TRUE(form->RadioButton1->isChecked());
  // The filter set on opening is worded differently from the one RadioButton1 sets when pressed,
  // but both select the same 28 rows. The trailing asterisk makes each part a prefix match.
  EXPECT_EQ(form->TabFill.Filter(), "(DST = 'N_*')or(DST = 'A_*')");
  EXPECT_EQ(form->DBGridFill->Columns()[0].Title, "Результат");
  EXPECT_EQ(form->DBGridFill->Columns()[2].Title, "№");
  EXPECT_EQ(form->DBGridFill->Columns()[3].Title, "Значення");
  EXPECT_EQ(form->DBGridFill->Columns()[4].Title, "Умова");
  EXPECT_EQ(form->DBGridFill->Columns()[5].Title, "Множник");
  EXPECT_EQ(form->DBGridFill->Columns()[6].Title, "Множник");

  std::vector<std::string> rows = shown();
  // An ASSERT, because the lines below index up to rows[27] and would read past the end of a
  // shorter list.
  ASSERT_EQ(rows.size(), 28u);
  EXPECT_EQ(rows[0], "мг/м3 дж.вид.||1|мг/м3 максимальні (Калдор)|||");
  EXPECT_EQ(rows[2], "г/с дж.вид.||1|г/с визначені|своє дж.вик.||");
  // The multiplier is a written number and is shown as it stands, while codes are shown as
  // captions. It turns g/s into kg/h: 1 g/s is 3600 g/h, or 3.6 kg/h.
  EXPECT_EQ(rows[4], "кг/год дж.вид.||1|г/с дж.вид.||3,6|");
  EXPECT_EQ(rows[6], "мг/м3 не приведені||2||неорг. дж.вик.||");
  EXPECT_EQ(rows[10], "мг/м3 визначені||1|мг/м3 не приведені||коеф.кисн.|");
  EXPECT_EQ(rows[27], "т/рік фактичні (Калдор)||1|т/рік фактичні|||");
  form->CloseEditor();
  EXPECT_FALSE(form->TabFill.Active());
}

TEST_F(RulesEditor, GroupButtonsShowTheirDestinations) {
  form->EnsureRules();
  form->PrepareEditor();
  // The counts add up to the whole default table: 25 + 8 + 5 + 0 + 28 = 66. RadioButton1 is
  // already checked when the editor opens, so its place at the end makes the press a real change,
  // and the filter checked after the loop is the one it set.
  const std::pair<const char*, std::size_t> groups[] = {
      {"RadioButton2", 25}, {"RadioButton3", 8}, {"RadioButton5", 5}, {"RadioButton4", 0}, {"RadioButton1", 28}};
  std::vector<std::string> captions;
  for (const auto& [button, count] : groups) {
    th::press(form.get(), button);
    EXPECT_EQ(shown().size(), count) << button;
    EXPECT_TRUE(form->TabFill.Filtered());
  }
  EXPECT_EQ(form->TabFill.Filter(), "(DST = 'A_*') OR (DST = 'N_*')");
  th::press(form.get(), "RadioButton3");
  EXPECT_EQ(shown()[0], "діаметр дж.вид.||1|діаметр дж.вик.|||");
  // The buttons from left to right.
  std::vector<std::string> order;
  for (auto* b : {form->RadioButton1, form->RadioButton2, form->RadioButton3, form->RadioButton5, form->RadioButton4})
    order.push_back(rt::ui::us(b->text()));
  EXPECT_EQ(order, (std::vector<std::string>{"Викиди", "Дж.викидів", "Дж.виділення", "ГОУ", "Інше"}));
  // Widget positions are settled only once the form is shown and its events have run, so the x()
  // comparisons wait for both.
  form->Show();
  th::processEvents();
  EXPECT_LT(form->RadioButton3->x(), form->RadioButton5->x());
  EXPECT_LT(form->RadioButton5->x(), form->RadioButton4->x());
  form->Hide();
  // A row of no group shows under "Інше".
  form->CloseEditor();
  // The values are in stored order DST, SRC, SRC2, SRC3, SRC4, SRC5, which is not the grid's
  // order. The 5 is SRC4 and shows in column 3, right after the number in column 2.
  testing::writeRules(inst.program, {{"ZZ", "1", "", "", "5", ""}});
  form->PrepareEditor();
  // "ZZ" starts with none of the prefixes the other groups filter on, so the row is in the table
  // but not in the grid.
  EXPECT_TRUE(shown().empty());
  th::press(form.get(), "RadioButton4");
  EXPECT_EQ(shown(), std::vector<std::string>{"ZZ||1|5|||"});
}

TEST_F(RulesEditor, PickListsHoldEachCaptionOncePerDescriptor) {
  form->EnsureRules();
  // The second round shows that the lists are built anew on each opening: if they were only
  // appended to, the first would hold 110 entries instead of 55.
  for (int round = 0; round < 2; ++round) {
    form->PrepareEditor();
    // The reference is used again after CloseEditor, so closing may empty the pick lists but must
    // keep the column objects.
    auto& cols = form->DBGridFill->Columns();
    EXPECT_EQ(cols[0].PickList.size(), 55u);  // kinds 0 to 8
    // The 23 entries more than in column 0 come from kind 10, which leaves one entry of kind 9
    // among the 24 multipliers below.
    EXPECT_EQ(cols[3].PickList.size(), 78u);  // kinds 0 to 8 and 10
    EXPECT_EQ(cols[4].PickList.size(), 8u);   // kind 12
    EXPECT_EQ(cols[5].PickList.size(), 24u);  // kinds 9 and 10
    EXPECT_EQ(cols[5].PickList, cols[6].PickList);
    EXPECT_TRUE(cols[1].PickList.empty() && cols[2].PickList.empty());
    EXPECT_EQ(cols[0].PickList.front(), "мг/м3 дж.вид.");
    EXPECT_EQ(cols[0].PickList.back(), "методика (Калдор)");
    EXPECT_EQ(cols[4].PickList.front(), "1-ше з дж.вид.");
    // Two descriptors share this caption and both are listed, so equal texts are not merged. Which
    // code a typed caption then gets is checked in the next test.
    EXPECT_EQ(std::count(cols[5].PickList.begin(), cols[5].PickList.end(), "коеф.темп."), 2);
    EXPECT_EQ(std::count(cols[6].PickList.begin(), cols[6].PickList.end(), "коеф.тиск."), 2);
    form->CloseEditor();
    for (int c : {0, 3, 4, 5, 6}) EXPECT_TRUE(cols[static_cast<std::size_t>(c)].PickList.empty());
  }
}

TEST_F(RulesEditor, TypedCaptionsAreStoredAsCodes) {
  testing::writeRules(inst.program, {{"N_FC", "1", "", "", "", ""}});
  form->PrepareEditor();
  ASSERT_EQ(shown().size(), 1u);
  struct Case {
    int column;
    const char* typed;
    const char* field;
    const char* stored;
    const char* shownAfter;
  };
  // The cases run one after another on the same row, so later ones overwrite earlier ones. Columns
  // 3, 4, 5 and 6 hold SRC4, SRC2, SRC3 and SRC5. A condition is stored with a word for its
  // symbol, so ">= 100" becomes "GEQ 100", and it is shown again with a space on both sides of the
  // symbol. The new DST still begins with "N_", which keeps the row in the shown group and at
  // index 0.
  const Case cases[] = {
      {0, "г/с визначені", "DST", "N_VIBR_05", "г/с визначені"},
      {3, "коеф.темп.", "SRC4", "NI_KT", "коеф.темп."},   // the field's code, not the operator's
      {5, "коеф.кисн.", "SRC3", "NI_KO2", "коеф.кисн."},
      {6, "3,6", "SRC5", "3,6", "3,6"},                    // a written number as typed
      {3, "Мг/м3 дж.вид.", "SRC4", "Мг/м3 дж.вид.", "Мг/м3 дж.вид."},  // captions match exactly
      {3, "1/(к.темп.*к.тиск.)", "SRC4", "x1/KT/KP", "1/(к.темп.*к.тиск.)"},
      {4, "1-ше з дж.вид.", "SRC2", "?FIRST", "1-ше з дж.вид."},
      {4, "т-ра дж.вик. >= 100", "SRC2", "NI_T GEQ 100", "т-ра дж.вик. >= 100"},
      {4, "модель/кут (Калдор)<>діаметр дж.вик.(Калдор)", "SRC2", "AI_MODEL NEQ AI_D",
       "модель/кут (Калдор) <> діаметр дж.вик.(Калдор)"},
      {4, "т-ра дж.вик. 100", "SRC2", "", ""},           // no comparison symbol: no condition
      {5, "", "SRC3", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    th::typeIntoCell(form.get(), "DBGridFill", 0, c.column, c.typed);
    // Typing leaves the row in the edit state; this ends the edit, so the checks below see the
    // posted value.
    form->TabFill.CheckBrowseMode();
    EXPECT_EQ(stored(c.field), c.stored);
    EXPECT_EQ(form->DBGridFill->cellText(0, c.column), c.shownAfter);
  }
  form->CloseEditor();
  // What is left of all the cases: SRC4 has the last of its three values, SRC2 was cleared by the
  // condition without a symbol, SRC3 by the empty text, and SRC5 keeps "3,6".
  EXPECT_EQ(ReadFillRules(fill()), (std::vector<FillRule>{{"N_VIBR_05", "1", "", "", "x1/KT/KP", "3,6"}}));
}

TEST_F(RulesEditor, AnEditStillOpenWhenTheEditorClosesIsKept) {
  testing::writeRules(inst.program, {{"N_FC", "1", "", "", "", ""}});
  form->PrepareEditor();
  th::typeIntoCell(form.get(), "DBGridFill", 0, 3, "7");
  // Confirms that the edit is still unposted; otherwise the value in the file would say nothing
  // about CloseEditor.
  EXPECT_EQ(form->TabFill.State(), rt::data::DataSetState::Edit);
  form->CloseEditor();
  EXPECT_EQ(ReadFillRules(fill()).at(0).SRC4, "7");
}

// Text that FILL.DB's code page cannot hold: the refusal is shown and the
// editor stays open with the edit; corrected, it is written as the editor
// closes.
TEST_F(RulesEditor, AnEditTheTableRefusesIsShownAndKept) {
  testing::writeRules(inst.program, {{"N_FC", "1", "", "", "", ""}});
  th::ScriptedDialogs boxes;
  form->PrepareEditor();
  // The form has to be visible, or the later isVisible checks could not tell a refused close from
  // a completed one.
  form->show();
  th::typeIntoCell(form.get(), "DBGridFill", 0, 3, "café");
  boxes->answer(mrOk);
  form->Close();
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes().back().title, "Помилка");
  EXPECT_EQ(boxes.boxes().back().icon, BoxIcon::Error);
  EXPECT_EQ(boxes.boxes().back().text,
            "Поле «Значення» не може зберегти символ «é»: його немає в кодуванні таблиці. Замініть або вилучіть його.");
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->TabFill.State(), rt::data::DataSetState::Edit);
  EXPECT_EQ(form->DBGridFill->cellText(0, 3), "café");
  // The editor closed while the edit is still refused: shown, not written.
  boxes->answer(mrOk);
  // Unlike Close, this cannot be refused: the message appears once more, the edit is dropped and
  // the file keeps its empty SRC4.
  form->CloseEditor();
  EXPECT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes().back().title, "Помилка");
  EXPECT_EQ(ReadFillRules(fill()).at(0).SRC4, "");

  form->PrepareEditor();
  th::typeIntoCell(form.get(), "DBGridFill", 0, 3, "cafe");
  form->Close();
  EXPECT_FALSE(form->isVisible());
  form->CloseEditor();
  EXPECT_EQ(ReadFillRules(fill()).at(0).SRC4, "cafe");
  // The list of boxes is cumulative, so still two means that the corrected text was accepted
  // without a message.
  EXPECT_EQ(boxes.boxes().size(), 2u);
}

TEST_F(RulesEditor, RebuildAnsweredNoChangesNothing) {
  testing::writeRules(inst.program, {{"N_FC", "1", "", "", "5", ""}});
  form->PrepareEditor();
  th::ScriptedDialogs boxes;
  boxes->answer(mrNo);
  th::press(form.get(), "BitBtn2");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  const rt::ui::BoxRequest& box = boxes.boxes()[0];
  EXPECT_EQ(box.title, "Таблиця буде переформавана!");
  EXPECT_EQ(box.text, "Переформувати цю таблицю за замовчанням?");
  EXPECT_EQ(box.buttons, (std::vector<int>{mrYes, mrNo}));
  EXPECT_TRUE(form->TabFill.Active());
  // A rebuild would have left the 66 default rules here instead of the single one.
  EXPECT_EQ(ReadFillRules(fill()).size(), 1u);
}

TEST_F(RulesEditor, RebuildReplacesTheWholeTableWhateverGroupIsShown) {
  form->EnsureRules();
  form->PrepareEditor();
  // Changes in two groups: a rule deleted from the first, one added to the
  // third, which stays shown.
  form->TabFill.Delete();
  th::press(form.get(), "RadioButton3");
  form->TabFill.Append();
  // The prefix "NIV_" belongs to the third group, so the new row stays inside the filter in force.
  form->TabFill.FieldByName("DST").SetAsString("NIV_T");
  form->TabFill.FieldByName("SRC").SetAsString("3");
  form->TabFill.Post();
  // One rule less and one more gives 66 again, the default count. The size alone therefore cannot
  // prove a rebuild, which is why the contents are compared afterwards. It also shows that posted
  // changes reach the file while the editor is open.
  ASSERT_EQ(ReadFillRules(fill()).size(), 66u);

  th::ScriptedDialogs boxes;
  boxes->answer(mrYes);
  th::press(form.get(), "BitBtn2");
  EXPECT_EQ(boxes.boxes().size(), 1u);

  EXPECT_EQ(testing::fileRules(fill()), testing::defaultRules());
  // The editor is open again on the group that was shown.
  EXPECT_TRUE(form->TabFill.Active());
  EXPECT_TRUE(form->RadioButton3->isChecked());
  EXPECT_EQ(form->TabFill.Filter(), "(DST = 'AIV_*') OR (DST = 'NIV_*')");
  // Eight rows, not nine: the added rule is gone.
  EXPECT_EQ(shown().size(), 8u);
  EXPECT_EQ(form->DBGridFill->Columns()[4].PickList.size(), 8u);
}

TEST_F(RulesEditor, RebuildReportsATableThatCannotBeReplaced) {
  // A folder where the table file should be: nothing can be renamed over it.
  std::filesystem::create_directory(fill());
  // Opening the editor has to get past a FILL.DB that is not a readable table, since the rebuild
  // button is pressed from here.
  form->PrepareEditor();
  th::ScriptedDialogs boxes;
  // Answers are taken in order: yes to the question, then OK to the error message.
  boxes->answer(mrYes).answer(mrOk);
  th::press(form.get(), "BitBtn2");
  ASSERT_EQ(boxes.boxes().size(), 2u);
  const rt::ui::BoxRequest& box = boxes.boxes()[1];
  EXPECT_EQ(box.title, "Помилка");
  EXPECT_EQ(box.icon, BoxIcon::Error);
  // rfind with start position 0 is a prefix test. Only the first line of the message is fixed; the
  // detail after the line break is left open.
  EXPECT_EQ(box.text.rfind("Таблицю правил не сформовано заново, вона залишилась як була.\n", 0), 0u) << box.text;
  EXPECT_TRUE(std::filesystem::is_directory(fill()));
  // Nothing staged is left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(inst.program)) ++entries;
  EXPECT_EQ(entries, 2);  // KALDOR.INI and the folder
}

TEST_F(RulesEditor, ServicesOfTheMainWindow) {
  ShellServices services;
  // Fills in the service callbacks and sets the global FormVibrFill, a second form separate from
  // the fixture's own.
  CreateFormVibrFill(&services);
  ASSERT_NE(FormVibrFill, nullptr);
  ASSERT_TRUE(services.EnsureRules && services.RulesEditor);

  // The set-up at a database open writes the defaults once; later opens
  // leave the user's table alone.
  services.EnsureRules();
  EXPECT_EQ(ReadFillRules(fill()).size(), 66u);
  testing::writeRules(inst.program, {{"NI_T", "1", "", "", "AI_T", ""}});
  services.EnsureRules();
  EXPECT_EQ(ReadFillRules(fill()).size(), 1u);

  // The menu item: the editor prepared, shown modally, closed again.
  th::ScriptedDialogs boxes;
  bool seen = false;
  // The callback runs while the form is shown modally, so it sees the editor between its
  // preparation and its closing. It has to set a modal result itself to end the dialog.
  boxes->answerModal("FormVibrFill", [&](QWidget&) {
    seen = true;
    EXPECT_TRUE(FormVibrFill->TabFill.Active());
    th::press(FormVibrFill, "RadioButton2");
    EXPECT_EQ(th::cellText(FormVibrFill, "DBGridFill", 0, 0), "т-ра дж.вик.");
    EXPECT_EQ(FormVibrFill->DBGridFill->Columns()[4].PickList.size(), 8u);
    FormVibrFill->SetModalResult(rt::ui::mrCancel);
  });
  services.RulesEditor();
  // Without this flag the test would pass even if the callback, with all its checks, had never
  // run.
  EXPECT_TRUE(seen);
  EXPECT_FALSE(FormVibrFill->TabFill.Active());
  EXPECT_TRUE(FormVibrFill->DBGridFill->Columns()[4].PickList.empty());

  // The engine of the form reads the same table.
  auto source = testing::dataSet({"ISTOCHN", "T"}, {{N(1), N(20)}});
  auto target = testing::dataSet({"ISTOCHN", "T"}, {{N(1), E}});
  // The table now holds one rule, NI_T taken from AI_T. Rows are paired by ISTOCHN, so the
  // source's T of 20 for source 1 goes into the empty T of the target's source 1. ApplyToAll works
  // only between BeginFill and EndFill.
  ASSERT_TRUE(FormVibrFill->BeginFill(source.get(), target.get(), FillKind::OwnSources, 0, "ISTOCHN"));
  FormVibrFill->ApplyToAll("");
  FormVibrFill->EndFill();
  EXPECT_EQ(target->FieldByName("T").AsFloat(), 20);
  DestroyFormVibrFill();
  EXPECT_EQ(FormVibrFill, nullptr);
}

// --- the emissions page's sources ------------------------------------------------

void makeTable(const std::string& path, const std::vector<std::string>& fields,
               const std::vector<std::vector<rt::data::Variant>>& rows) {
  // A field name ending in ":S" makes a text field of six characters without the suffix, so
  // "CODE_PUS:S" becomes CODE_PUS; other names make numeric fields.
  std::vector<rt::tables::FieldDef> defs;
  // A DBF number needs a declared width and decimals, here 18 and 8; the other format gets zeros.
  // The extension is compared in capitals only.
  const bool dbase = path.size() > 4 && path.substr(path.size() - 4) == ".DBF";
  for (const std::string& f : fields) {
    if (f.size() > 2 && f.compare(f.size() - 2, 2, ":S") == 0)
      defs.push_back({f.substr(0, f.size() - 2), rt::tables::FieldType::String, 6, 0});
    else
      defs.push_back({f, rt::tables::FieldType::Float, dbase ? 18 : 0, dbase ? 8 : 0});
  }
  rt::tables::Table::create(path, defs);
  auto t = rt::tables::Table::open(path, rt::tables::OpenMode::ReadWrite);
  // Values are matched to fields by position, so each row follows the order of the names in the
  // field list.
  for (const auto& r : rows) t->append(r);
}

std::vector<std::string> queryRows(rt::data::Query& q, const std::vector<std::string>& fields) {
  std::vector<std::string> out;
  for (q.First(); !q.Eof(); q.Next()) {
    std::string line;
    // The bar is left out while the line is still empty, so the first field asked for must have a
    // value, or the later ones would move left. The callers begin with ISTOCHN, which is filled in
    // each row.
    for (const std::string& f : fields) line += (line.empty() ? "" : "|") + q.FieldByName(f).AsString();
    out.push_back(line);
  }
  return out;
}

TEST_F(RulesEditor, SourceQueriesOfTheEmissionsPage) {
  const std::string db = inst.db;
  prep::testing::makeDirs(db + "/DOZVIL");
  // The rows are deliberately out of order, so the expected result also shows the sorting by
  // source and then by release code.
  makeTable(db + "/SOST_VID.DBF", {"ISTOCHN", "VENT", "CODE_PUS:S", "SUBST", "MIN_FC", "MAX_FC", "PC", "TR_C"},
            {{N(2), N(1), S("001"), N(301), E, N(50), E, E},
             {N(1), N(1), S("002"), N(337), E, N(7), E, N(3)},
             {N(1), N(1), S("001"), N(301), N(1), N(5), N(4), E}});
  makeTable(db + "/SOSTAV.DBF",
            {"ISTOCHN", "SUBST", "VIBR_05", "V_05_TG", "V_F_GS", "VIBR_GOD", "V_P_GS", "V_P_TG", "V_R_GS", "V_R_TG",
             "CODE_METOD:S"},
            {{N(1), N(301), N(0.5), N(2), E, E, E, E, E, E, S("М1")}});
  makeTable(db + "/DOZVIL/IST.DB", {"ISTOCHN", "NRASHOD"}, {{N(1), N(3)}, {N(2), N(4)}});
  // Sources of release: matched by source and code, whatever the vent.
  makeTable(db + "/DOZVIL/ISTV.DB", {"ISTOCHN", "VENT", "CODE_PUS:S", "RASHOD"},
            {{N(1), N(9), S("001"), N(1.5)}, {N(2), N(1), S("001"), N(2.5)}});

  TFormVibrFill& f = *form;
  f.QueryKaldorVibr.SetDatabaseName(db);
  f.QueryKaldorVibr.Open();
  EXPECT_EQ(f.QueryKaldorVibr.FieldCount(), 19);
  EXPECT_EQ(f.QueryKaldorVibr.FieldByName("CODE_PUS").DataType(), rt::data::FieldType::String);
  // The sizes 5 and 255 are the query's own; the table was made with six characters for both
  // fields.
  EXPECT_EQ(f.QueryKaldorVibr.FieldByName("CODE_PUS").Size(), 5);
  EXPECT_EQ(f.QueryKaldorVibr.FieldByName("CODE_METOD").Size(), 255);
  EXPECT_EQ(f.QueryKaldorVibr.FieldByName("VIBR_05").DataType(), rt::data::FieldType::Float);
  // Source 1 with release 001 finds a partner in each table, and gets flow 1.5 although its vent
  // is 1 there and 9 in ISTV.DB. Release 002 has no composition total and no ISTV.DB row, so those
  // fields stay empty, yet NRASHOD is 3 because it is found by source alone. A missing partner
  // never drops the row.
  EXPECT_EQ(queryRows(f.QueryKaldorVibr, {"ISTOCHN", "CODE_PUS", "SUBST", "MAX_FC", "TR_C", "VIBR_05",
                                          "CODE_METOD", "NRASHOD", "RASHOD"}),
            (std::vector<std::string>{"1|001|301|5||0,5|М1|3|1,5", "1|002|337|7|3|||3|",
                                      "2|001|301|50||||4|2,5"}));
  f.QueryKaldorVibr.Close();

  // Source 1 now carries vent 9, the same as its ISTV.DB row, so the stricter match still finds
  // flow 1.5.
  makeTable(db + "/DOZVIL/VIBR.DB",
            {"ISTOCHN", "VENT", "CODE_PUS:S", "SUBST", "MAX_FC", "MIN_FC", "PC", "TR_C", "V_PUS_05", "V_PUS_KG"},
            {{N(2), N(1), S("001"), N(301), N(50), E, E, E, N(0.2), E},
             {N(1), N(9), S("001"), N(301), N(5), E, E, E, N(0.1), N(0.36)}});
  // Only source 1 has totals, so VIBR_05 and V_05_TG come out empty for source 2 while its own row
  // remains.
  makeTable(db + "/DOZVIL/VIBRS.DB",
            {"ISTOCHN", "SUBST", "V_F_GS", "VIBR_GOD", "VIBR_05", "V_05_KG", "V_05_TG", "V_PT_GS", "V_PT_TG"},
            {{N(1), N(301), E, E, N(0.1), N(0.36), N(1), E, E}});
  f.QueryOwnVibr.SetDatabaseName(db);
  f.QueryOwnVibr.Open();
  // With cached updates, edits to the joined rows are held in memory until they are applied.
  EXPECT_TRUE(f.QueryOwnVibr.CachedUpdates());
  EXPECT_EQ(f.QueryOwnVibr.FieldCount(), 19);
  // The source of release is matched with its vent as well.
  EXPECT_EQ(queryRows(f.QueryOwnVibr, {"ISTOCHN", "VENT", "MAX_FC", "V_PUS_05", "VIBR_05", "V_05_TG", "NRASHOD",
                                       "RASHOD"}),
            (std::vector<std::string>{"1|9|5|0,1|0,1|1|3|1,5", "2|1|50|0,2|||4|2,5"}));
  f.QueryOwnVibr.Close();
}

}  // namespace
}  // namespace prep
