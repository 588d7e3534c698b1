/*
 * Builds the modal editor of the fill rules and prepares the two emission queries that the fill
 * runs read. Rules sit in TabFill as codes; field handlers swap codes for captions on the way to
 * the grid and back, and radio buttons change the table's filter. A session runs PrepareEditor,
 * ShowModal, CloseEditor in that order, because the first fills pick lists that the last empties.
 * CreateFormVibrFill hangs this session and the rule set-up on the shell's services, which reach
 * the form through one global pointer.
 */
#include "prep/emissions/f_vibrfill.h"

#include <QHBoxLayout>

#include "common/layouts.h"
#include "prep/kit/actions.h"
#include "prep/kit/widgets.h"
#include "prep/shell/f_main.h"
#include "prep/shell/f_progress.h"
#include "runtime/paths/paths.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"

namespace prep {

// Null before CreateFormVibrFill and again after DestroyFormVibrFill, so the service callbacks
// test it on each call.
TFormVibrFill* FormVibrFill = nullptr;

using rt::data::Field;
using rt::data::FieldType;
using rt::ui::qs;

// The position in this array is the group number passed to selectGroup and also pairs each entry
// with its button in the constructor. The last filter negates the eight prefixes of the other
// four, so a prefix added to one of them must be excluded there too.
const std::array<FillGroup, 5> FillGroups = {{
    {"RadioButton1", "Викиди", "(DST = 'A_*') OR (DST = 'N_*')"},
    {"RadioButton2", "Дж.викидів", "(DST = 'AI_*') OR (DST = 'NI_*')"},
    {"RadioButton3", "Дж.виділення", "(DST = 'AIV_*') OR (DST = 'NIV_*')"},
    {"RadioButton5", "ГОУ", "(DST = 'NIG_*') OR (DST = 'NEG_*')"},
    {"RadioButton4", "Інше",
     "(DST <> 'A_*') AND (DST <> 'N_*') AND (DST <> 'AI_*') AND (DST <> 'NI_*') AND (DST <> 'AIV_*') AND "
     "(DST <> 'NIV_*') AND (DST <> 'NIG_*') AND (DST <> 'NEG_*')"},
}};
// Holds the same two terms as FillGroups[0]. The constructor checks RadioButton1 to agree with it,
// so change the two together.
const char* const kFillInitialFilter = "(DST = 'N_*')or(DST = 'A_*')";

namespace {

// The grid's columns that hold descriptor codes and condition texts.
enum FillColumn { ColDst = 0, ColSpacer = 1, ColSrc = 2, ColValue = 3, ColCondition = 4, ColFirst = 5, ColSecond = 6 };

// The left joins keep a SOST_VID row that has no partner in the other tables; its joined fields
// are then null.
const char* const kKaldorVibrSql =
    "SELECT SV.ISTOCHN, SV.VENT, SV.CODE_PUS, SV.SUBST, SV.MAX_FC, SV.MIN_FC, SV.PC, SV.TR_C,\n"
    "  S.V_F_GS, S.VIBR_GOD, S.VIBR_05, S.V_05_TG, S.V_P_GS, S.V_P_TG, S.V_R_GS, S.V_R_TG, S.CODE_METOD,\n"
    "  I.NRASHOD, IV.RASHOD\n"
    "FROM \"SOST_VID.DBF\" SV\n"
    "LEFT JOIN \"SOSTAV.DBF\" S ON (S.ISTOCHN = SV.ISTOCHN) AND (S.SUBST = SV.SUBST)\n"
    "LEFT JOIN \"DOZVIL\\IST.DB\" I ON I.ISTOCHN = SV.ISTOCHN\n"
    "LEFT JOIN \"DOZVIL\\ISTV.DB\" IV ON (IV.ISTOCHN = SV.ISTOCHN) AND (IV.CODE_PUS = SV.CODE_PUS)\n"
    "ORDER BY SV.ISTOCHN, SV.VENT, SV.CODE_PUS, SV.SUBST";

// Totals from VIBRS are joined by source and substance alone, so they repeat on each release row:
// two releases of substance 7 from source 1 both carry the same VIBR_05.
const char* const kOwnVibrSql =
    "SELECT V.ISTOCHN, V.VENT, V.CODE_PUS, V.SUBST, V.MAX_FC, V.MIN_FC, V.PC, V.TR_C, V.V_PUS_05, V.V_PUS_KG,\n"
    "  S.V_F_GS, S.VIBR_GOD, S.VIBR_05, S.V_05_KG, S.V_05_TG, S.V_PT_GS, S.V_PT_TG,\n"
    "  I.NRASHOD, IV.RASHOD\n"
    "FROM \"DOZVIL\\VIBR.DB\" V\n"
    "LEFT JOIN \"DOZVIL\\VIBRS.DB\" S ON (S.ISTOCHN = V.ISTOCHN) AND (S.SUBST = V.SUBST)\n"
    "LEFT JOIN \"DOZVIL\\IST.DB\" I ON I.ISTOCHN = V.ISTOCHN\n"
    "LEFT JOIN \"DOZVIL\\ISTV.DB\" IV ON (IV.ISTOCHN = V.ISTOCHN) AND (IV.CODE_PUS = V.CODE_PUS) AND (IV.VENT = V.VENT)\n"
    "ORDER BY V.ISTOCHN, V.VENT, V.CODE_PUS, V.SUBST";

// The query's fields as the engine's rules read them: numbers, except the
// code of the source of release (text of 5) and the method (text of 255).
void defineFields(rt::data::Query& q, const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    // A name not tested here becomes a number, so a new text column needs its own branch.
    if (n == "CODE_PUS")
      q.AddField(n, FieldType::String, 5);
    else if (n == "CODE_METOD")
      q.AddField(n, FieldType::String, 255);
    else
      q.AddField(n, FieldType::Float);
  }
}

}  // namespace

TFormVibrFill::TFormVibrFill() : Form("FormVibrFill") {
  SetCaption("Правила заповнення даних");
  SetClientSize(900, 460);
  SetPosition(rt::ui::FormPosition::MainFormCenter);
  SetCloseOnEscape(true);  // it has no close button of its own

  QueryKaldorVibr.Name = "QueryKaldorVibr";
  QueryKaldorVibr.SQL.SetText(kKaldorVibrSql);
  // These names must match the columns of the SELECT above; a column added to one belongs in the
  // other.
  defineFields(QueryKaldorVibr, {"ISTOCHN", "VENT", "CODE_PUS", "SUBST", "MAX_FC", "MIN_FC", "PC", "TR_C", "V_F_GS",
                                 "VIBR_GOD", "VIBR_05", "V_05_TG", "V_P_GS", "V_P_TG", "V_R_GS", "V_R_TG",
                                 "CODE_METOD", "NRASHOD", "RASHOD"});
  QueryOwnVibr.Name = "QueryOwnVibr";
  QueryOwnVibr.SQL.SetText(kOwnVibrSql);
  QueryOwnVibr.SetCachedUpdates(true);
  defineFields(QueryOwnVibr, {"ISTOCHN", "VENT", "CODE_PUS", "SUBST", "MAX_FC", "MIN_FC", "PC", "TR_C", "V_PUS_05",
                              "V_PUS_KG", "V_F_GS", "VIBR_GOD", "VIBR_05", "V_05_KG", "V_05_TG", "V_PT_GS",
                              "V_PT_TG", "NRASHOD", "RASHOD"});

  TabFill.Name = "TabFill";
  TabFill.SetTableName(std::string(kFillTableName));
  // Fields are created from the FILL layout before the table is ever opened, which gives the cell
  // handlers something to attach to.
  for (const auto& def : common::GetLayout(kFillTableFile).fields) {
    Field& f = TabFill.AddField(def.name, rt::data::fieldTypeOf(def.type), def.size);
    // SRC2 gets its own pair because a condition may be free text as well as a known code. SRC
    // gets no handlers and shows its stored value.
    if (def.name == "SRC2") {
      f.OnGetText = [this](Field& s, std::string& t, bool d) { TabFillSRC2GetText(s, t, d); };
      f.OnSetText = [this](Field& s, const std::string& t) { TabFillSRC2SetText(s, t); };
    } else if (def.name != "SRC") {
      f.OnGetText = [this](Field& s, std::string& t, bool d) { GetText(s, t, d); };
      f.OnSetText = [this](Field& s, const std::string& t) { SetText(s, t); };
    }
  }
  TabFill.SetFilter(kFillInitialFilter);
  TabFill.SetFiltered(true);
  DSourceFill.SetDataSet(&TabFill);

  auto* top = rt::ui::make<QWidget>(this, "Panel1");
  auto* row = new QHBoxLayout(top);
  row->setContentsMargins(8, 6, 8, 6);
  // Both arrays follow the order of FillGroups, so RadioButton5 stands before RadioButton4. Index
  // 3 must mean the same group in all three.
  QRadioButton** buttons[] = {&RadioButton1, &RadioButton2, &RadioButton3, &RadioButton5, &RadioButton4};
  void (TFormVibrFill::*clicks[])() = {&TFormVibrFill::RadioButton1Click, &TFormVibrFill::RadioButton2Click,
                                       &TFormVibrFill::RadioButton3Click, &TFormVibrFill::RadioButton5Click,
                                       &TFormVibrFill::RadioButton4Click};
  for (std::size_t i = 0; i < FillGroups.size(); ++i) {
    QRadioButton* b = rt::ui::make<QRadioButton>(top, FillGroups[i].Button, qs(FillGroups[i].Caption));
    *buttons[i] = b;
    row->addWidget(b);
    // The member pointer is copied into the lambda, since the local array is gone by the time a
    // button is clicked.
    OnClick(b, [this, click = clicks[i]] { (this->*click)(); });
  }
  RadioButton1->setChecked(true);
  row->addStretch(1);
  BitBtn2 = MakeButton(top, "BitBtn2", "Сформувати заново", [this] { BitBtn2Click(); });
  row->addWidget(BitBtn2);
  rt::ui::SetAlign(top, rt::ui::Align::Top);

  DBNavigator1 = MakeNavigator(this, "DBNavigator1", &DSourceFill);
  rt::ui::SetAlign(DBNavigator1, rt::ui::Align::Top);

  // The columns must stay in the order of FillColumn: SRC4 is ColValue (3), SRC2 is ColCondition
  // (4), SRC3 and SRC5 are ColFirst and ColSecond (5 and 6). Pick lists are filled by these
  // positions.
  DBGridFill = MakeGrid(this, "DBGridFill", &DSourceFill,
                        {{"DST", "Результат", 220},
                         {"", "", 8},
                         {"SRC", "№", 30},
                         {"SRC4", "Значення", 200},
                         {"SRC2", "Умова", 160},
                         {"SRC3", "Множник", 120},
                         {"SRC5", "Множник", 120}});
  // The spacer is bound to no field, so there is nothing an edit could be stored in.
  DBGridFill->Columns()[ColSpacer].ReadOnly = true;
  DBGridFill->columnsChanged();
  DBGridFill->SetOptions(rt::ui::dgEditing | rt::ui::dgTitles | rt::ui::dgIndicator | rt::ui::dgColLines |
                         rt::ui::dgRowLines | rt::ui::dgTabs | rt::ui::dgCancelOnExit);
  rt::ui::SetAlign(DBGridFill, rt::ui::Align::Client);

  // Without a progress window, pending messages are still processed so that the program keeps
  // responding during a run.
  OnProgress = [](int position) {
    if (FormProgress)
      FormProgress->SetProgress(position);
    else
      rt::ui::ProcessMessages();
  };
}

TFormVibrFill::~TFormVibrFill() {
  // The table and its data source are members and die before the child widgets, which the base
  // class deletes. Detaching here keeps the widgets from reaching a destroyed source.
  DBGridFill->SetDataSource(nullptr);
  DBNavigator1->SetDataSource(nullptr);
}

void TFormVibrFill::pointTable() {
  // The table is closed before its folder changes and is left closed; a caller that needs it open
  // opens it itself.
  if (TabFill.Active()) TabFill.Close();
  TabFill.SetDatabaseName(rt::os::programFolder());
}

void TFormVibrFill::EnsureRules() {
  try {
    pointTable();
  } catch (...) {
  }
  // Runs even when closing or repointing the editor's table failed, since it takes the folder
  // directly.
  EnsureRulesTable(rt::os::programFolder());
}

// A failed open is swallowed, and the pick lists are filled all the same. Captions are appended,
// so a second call without CloseEditor between would list each one twice.
void TFormVibrFill::PrepareEditor() {
  try {
    pointTable();
    TabFill.Open();
  } catch (...) {
  }
  auto& cols = DBGridFill->Columns();
  for (const FillRuleDescriptor& d : FillRuleDescriptors) {
    const std::string caption(d.Caption);
    // A field can be the destination or the value. A formula can be the value or either
    // multiplier, so its caption goes into columns 3, 5 and 6.
    if (isFieldKind(d.Kind)) {
      cols[ColDst].PickList.push_back(caption);
      cols[ColValue].PickList.push_back(caption);
    } else if (d.Kind == FillKind::Formula) {
      cols[ColValue].PickList.push_back(caption);
      cols[ColFirst].PickList.push_back(caption);
      cols[ColSecond].PickList.push_back(caption);
    } else if (d.Kind == FillKind::Multiplier) {
      cols[ColFirst].PickList.push_back(caption);
      cols[ColSecond].PickList.push_back(caption);
    } else if (d.Kind == FillKind::Condition) {
      cols[ColCondition].PickList.push_back(caption);
    }
  }
  DBGridFill->columnsChanged();
}

void TFormVibrFill::postPendingEdit() {
  // The cell's text goes into the field first, and only then is the row posted; the other way
  // round, the row would be posted without the text still being typed.
  if (DBGridFill->EditorMode()) DBGridFill->commitEditor();
  if (TabFill.Active()) TabFill.CheckBrowseMode();
}

bool TFormVibrFill::FormCloseQuery() {
  bool posted = false;
  RunAction([&] {
    postPendingEdit();
    // Reached only when posting did not throw, so a refused edit leaves the flag false and the
    // form open.
    posted = true;
  });
  return posted;
}

void TFormVibrFill::CloseEditor() {
  // What the grid still holds is kept: the rules are written as they are
  // posted, and the editor has no other save. A post the table refuses is
  // shown (the form's closing has kept the editor open for it already).
  RunAction([this] { postPendingEdit(); });
  try {
    TabFill.Close();
  } catch (...) {
  }
  // Covers exactly the columns PrepareEditor fills; a column given a pick list there must be added
  // here.
  for (int c : {ColDst, ColValue, ColCondition, ColFirst, ColSecond})
    DBGridFill->Columns()[static_cast<std::size_t>(c)].PickList.clear();
  DBGridFill->columnsChanged();
}

void TFormVibrFill::GetText(Field& Sender, std::string& Text, bool) {
  const std::string stored = Sender.AsString();
  const FillRuleDescriptor& d = FindByCode(stored);
  // An empty Code marks the descriptor returned for an unknown code, and the stored text is then
  // shown unchanged.
  Text = d.Code.empty() ? stored : std::string(d.Caption);
}

void TFormVibrFill::SetText(Field& Sender, const std::string& Text) {
  const FillRuleDescriptor& d = FindByCaption(Text);
  // Text that matches no caption is stored as typed, so a value outside the pick list is kept.
  Sender.SetAsString(d.Code.empty() ? Text : std::string(d.Code));
}

void TFormVibrFill::TabFillSRC2GetText(Field& Sender, std::string& Text, bool) {
  const std::string stored = Sender.AsString();
  const FillRuleDescriptor& d = FindByCode(stored);
  // A condition that is not a known code is converted for display with mode 1; TabFillSRC2SetText
  // converts it back with mode 2, so the two modes must remain inverses.
  Text = d.Code.empty() ? ConvertConditionText(stored, 1) : std::string(d.Caption);
}

void TFormVibrFill::TabFillSRC2SetText(Field& Sender, const std::string& Text) {
  const FillRuleDescriptor& d = FindByCaption(Text);
  Sender.SetAsString(d.Code.empty() ? ConvertConditionText(Text, 2) : std::string(d.Code));
}

// The group must be 0 to 4, as the index is not checked.
void TFormVibrFill::selectGroup(int group) {
  TabFill.SetFilter(FillGroups[static_cast<std::size_t>(group)].Filter);
  TabFill.SetFiltered(true);
}

void TFormVibrFill::RadioButton1Click() { selectGroup(0); }
void TFormVibrFill::RadioButton2Click() { selectGroup(1); }
void TFormVibrFill::RadioButton3Click() { selectGroup(2); }
// Group 3, not 4: the numbers follow the buttons from left to right, not their names.
void TFormVibrFill::RadioButton5Click() { selectGroup(3); }
void TFormVibrFill::RadioButton4Click() { selectGroup(4); }

void TFormVibrFill::BitBtn2Click() {
  if (rt::ui::MessageBox("Переформувати цю таблицю за замовчанням?", "Таблиця буде переформавана!", rt::ui::MB_YESNO) !=
      rt::ui::IDYES)
    return;
  // Closes the table before it is replaced. A pending edit is posted first, then lost with the
  // other rules if the reset succeeds.
  CloseEditor();
  try {
    ResetRulesTable(rt::os::programFolder());
  } catch (const std::exception& e) {
    ErrorBox(std::string("Таблицю правил не сформовано заново, вона залишилась як була.\n") + e.what());
  }
  // Reopens the table and refills the lists after success and failure alike, because the form is
  // still on screen.
  PrepareEditor();
}

void CreateFormVibrFill(ShellServices* services) {
  FormVibrFill = new TFormVibrFill();
  // With no services the form still exists, but nothing is connected to it.
  if (!services) return;
  services->EnsureRules = [] {
    if (FormVibrFill) FormVibrFill->EnsureRules();
  };
  services->RulesEditor = [] {
    if (!FormVibrFill) return;
    FormVibrFill->PrepareEditor();
    FormVibrFill->ShowModal();
    FormVibrFill->CloseEditor();
  };
}

void DestroyFormVibrFill() {
  delete FormVibrFill;
  // Clearing the pointer turns the service callbacks, which outlive the form, into no-ops.
  FormVibrFill = nullptr;
}

}  // namespace prep
