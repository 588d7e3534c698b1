// The widgets of the measures page: the heading, the three tabs with their
// grids, memos and buttons, and "Зберегти" under them.
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "prep/kit/actions.h"
#include "prep/kit/widgets.h"
#include "prep/pages/f_mat.h"
#include "prep/pages/f_zachns.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/formgrid.h"

namespace prep {

using rt::ui::qs;

namespace {

// A memo of a field of the source, empty and disabled while the table is
// closed.
rt::ui::DBMemo* memoOf(QWidget* parent, const char* name, rt::data::DataSource* source, const char* field) {
  auto* memo = new rt::ui::DBMemo(parent, name);
  memo->SetDataSource(source);
  memo->SetDataField(field);
  // The memo starts disabled because no table is open while the page is being built. After that
  // only the handlers set by follow, at the end of setupTabs, switch it, so a new memo must be
  // added to one of those lists or it stays disabled.
  memo->setEnabled(false);
  // The memos share what room the grid leaves by their layout's stretch.
  memo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
  // With the vertical policy Ignored the size hint no longer counts, so this minimum of three text
  // lines is what keeps a memo from being squeezed to nothing in a low window.
  memo->setMinimumHeight(memo->fontMetrics().lineSpacing() * 3);
  return memo;
}

// A memo under its heading.
QVBoxLayout* headed(QWidget* parent, const char* name, const char* heading, QWidget* memo) {
  auto* box = new QVBoxLayout();
  QLabel* label = rt::ui::makeLabel(parent, name, heading);
  label->setWordWrap(true);
  label->setBuddy(memo);
  box->addWidget(label);
  box->addWidget(memo, 1);
  return box;
}

// Gives every column at least the width of its band's text when the band
// is its own.
void fitBands(rt::ui::DBGrid* grid) {
  // The titles are fitted first, because the sums below must start from widths that already hold
  // them; a band can then only widen its last column, never narrow one.
  rt::ui::fitColumnsToTitles(grid);
  // A band's title over its columns: the last of them takes what they lack.
  for (int c = 0; c < grid->columnCount(); ++c) {
    rt::ui::Column& col = grid->column(c);
    const auto [first, last] = grid->bandSpan(c);
    // A band is handled once, at the last column of its span, so a band over two columns is not
    // paid for twice. Columns without a band keep the width their title gave them.
    if (col.Band.empty() || c != last) continue;
    int have = 0;
    for (int i = first; i <= last; ++i) have += grid->column(i).Width;
    // The 16 pixels are a margin around the text. If two columns of 70 stand under a band that
    // needs 180 with the margin, have is 140 and the last column grows by 40 to 110.
    const int need = grid->fontMetrics().horizontalAdvance(qs(col.Band)) + 16;
    if (have < need) col.Width += need - have;
  }
  // The widths were written straight into the column objects, so the grid is told of them once,
  // after the loop.
  grid->columnsChanged();
}

}  // namespace

// Builds the three sheets first and connects the events last, since the loop over the grids and
// the lists given to follow copy the widget pointers as they stand at that moment. The tables must
// be opened after this has run: one opened earlier would leave its memos disabled until its next
// opening.
void TFormZachNS::setupTabs() {
  QWidget* body;
  QVBoxLayout* v = MakeBody(body);
  LabelTitle = MakeHeading(body, "LabelTitle", "Перелік заходів ");
  v->addWidget(LabelTitle);
  PageControl1 = rt::ui::make<QTabWidget>(body, "PageControl1");
  v->addWidget(PageControl1, 1);
  const auto sheet = [this](const char* name, const char* caption, const char* hint) {
    QWidget* tab = rt::ui::make<QWidget>(PageControl1, name);
    PageControl1->addTab(tab, qs(caption));
    // addTab appends, so the tab just added is the one at count() - 1. A null hint leaves the tab
    // without a tooltip.
    if (hint) PageControl1->setTabToolTip(PageControl1->count() - 1, qs(hint));
    return tab;
  };

  // --- emergency measures
  TabSheet1 = sheet("TabSheet1", "Заходи на випадок НС", nullptr);
  auto* t1 = new QVBoxLayout(TabSheet1);
  // The settings below address these columns by position: 3 and 4 are NRMasa and NRMasaU, 5 is
  // NRKateg. A column inserted before them shifts those numbers, which then have to be changed as
  // well.
  DBGrid1 = MakeGrid(TabSheet1, "DBGrid1", &DataSourceZachNS,
                     {{"NebOb", "Потенційно небезпечний об'єкт", 200},
                      {"Misce", "Місце розташування", 150},
                      {"NRName", "Речовина (матеріал)", 150},
                      {"NRMasa", "Маса", 70},
                      {"NRMasaU", "Од. виміру", 70},
                      {"NRKateg", "Категорія речовини", 150},
                      {"Ident", "Речовина (категорія) для ідентифікації", 180},
                      {"ZR", "Забруднююча речовина", 200}});
  DBGrid1->column(3).Band = "маса - натуральне число";
  DBGrid1->column(4).Band = "маса - натуральне число";
  DBGrid1->column(5).PickList = kMaterialKinds;
  // Comes after the Band assignments because it reads them; a band set later would not be
  // measured.
  fitBands(DBGrid1);
  // The stretches 3, 2 and 1 share out the height the fixed rows leave: about half for the grid, a
  // third for the pair of memos and a sixth for the comment.
  t1->addWidget(DBGrid1, 3);
  t1->addWidget(rt::ui::makeLabel(TabSheet1, "Label1", "Для активного рядка:"));
  MemoN = memoOf(TabSheet1, "MemoN", &DataSourceZachNS, "Zachod");
  MemoL = memoOf(TabSheet1, "MemoL", &DataSourceZachNS, "Likvid");
  auto* memos = new QHBoxLayout();
  memos->addLayout(headed(TabSheet1, "Label2", "Заходи щодо захисту атмосферного повітря", MemoN));
  memos->addLayout(headed(TabSheet1, "Label3", "Заходи щодо ліквідації наслідків забруднення атмосферного повітря",
                          MemoL));
  t1->addLayout(memos, 2);
  // Bound to the comment table, so its text stays put while the active row of DBGrid1 moves; MemoN
  // and MemoL above change with that row.
  Memo2 = memoOf(TabSheet1, "Memo2", &DataSourceComment, "NS");
  t1->addLayout(headed(TabSheet1, "Label4", "Коментар (не для XML)", Memo2), 1);
  ButtonAdd = MakeButton(TabSheet1, "ButtonAdd", "додати ще 1 рядок для речовин", [this] { ButtonAddClick(); });
  BitBtn4 = MakeButton(TabSheet1, "BitBtn4", "Сформувати заново", [this] { BitBtn4Click(); });
  auto* row1 = new QHBoxLayout();
  row1->addWidget(ButtonAdd);
  row1->addStretch(1);
  row1->addWidget(BitBtn4);
  t1->addLayout(row1);

  // --- best technologies
  TabSheet2 = sheet("TabSheet2", "Кращі технології", "Заповнюється для об'єктів 1 групи");
  auto* t2 = new QVBoxLayout(TabSheet2);
  DBGrid2 = MakeGrid(TabSheet2, "DBGrid2", &DataSourceBest,
                     {{"LUP_TCODE", "Вир.пр.", 60},
                      {"NAME", "Назва заходу", 320},
                      {"CODE", "Код заходу", 80},
                      {"COST", "Заг. витрати (тис.грн.)", 140},
                      {"EFF", "Очік.зменш.вик.(т/рік)", 140}});
  std::vector<std::string> entries;
  // Codes start at 1 and the vector at 0, so the name at index 2 gets the entry of code 3. Both
  // pick lists thus keep the same order, a name and its code standing at the same place.
  for (std::size_t k = 0; k < kBestKinds.size(); ++k) entries.push_back(BestKindEntry(static_cast<int>(k) + 1));
  DBGrid2->column(0).ButtonStyle = rt::ui::ColumnButton::Ellipsis;
  DBGrid2->column(1).Band = "унікальне ключове поле";
  DBGrid2->column(1).PickList = kBestKinds;
  DBGrid2->column(2).PickList = entries;
  DBGrid2->column(3).Band = "до 1 дес. знаку";
  DBGrid2->column(4).Band = "до 1 дес. знаку";
  fitBands(DBGrid2);
  t2->addWidget(DBGrid2, 3);
  Memo3 = memoOf(TabSheet2, "Memo3", &DataSourceComment, "BEST");
  t2->addLayout(headed(TabSheet2, "Label5", "Коментар (не для XML)", Memo3), 1);
  BitBtn3 = MakeButton(TabSheet2, "BitBtn3", "Сформувати заново", [this] { BitBtn3Click(); });
  t2->addWidget(BitBtn3, 0, Qt::AlignRight);

  // --- emission reductions
  TabSheet3 = sheet("TabSheet3", "Скорочення викидів", "Заповнюється для об'єктів 1 та 2 групи");
  auto* t3 = new QVBoxLayout(TabSheet3);
  DBGrid3 = MakeGrid(TabSheet3, "DBGrid3", &DataSourceMer,
                     {{"LUP_TCODE", "Вир.пр.", 70},
                      {"ISTOCHN", "Код дж. викиду", 100},
                      {"TERMIN", "Термін^", 200},
                      {"COST", "Витрати (тис.грн.)", 130},
                      {"EFF", "Очік.змен.вик.(т/рік)", 140}});
  // Both key columns get a button, and both buttons reach the same handler below, which tries the
  // production picker and then the source picker.
  for (int c : {0, 1}) {
    DBGrid3->column(c).ButtonStyle = rt::ui::ColumnButton::Ellipsis;
    DBGrid3->column(c).Band = "унікальні ключові поля";
  }
  DBGrid3->column(2).Band = "спец.формат: \"рік,квартал\" чи точна дата";
  DBGrid3->column(3).Band = "до 1 дес. знаку";
  DBGrid3->column(4).Band = "до 1 дес. знаку";
  fitBands(DBGrid3);
  t3->addWidget(DBGrid3, 3);
  t3->addWidget(rt::ui::makeLabel(TabSheet3, "Label6", "^ - допускається не заповнювати"));
  Memo1 = memoOf(TabSheet3, "Memo1", &DataSourceMer, "NAMEB");
  t3->addLayout(headed(TabSheet3, "Label7", "Назва заходу", Memo1), 1);
  Memo4 = memoOf(TabSheet3, "Memo4", &DataSourceComment, "ZAH");
  t3->addLayout(headed(TabSheet3, "Label8", "Коментар (не для XML)", Memo4), 1);
  BitBtn1 = MakeButton(TabSheet3, "BitBtn1", "Сформувати заново", [this] { BitBtn1Click(); });
  t3->addWidget(BitBtn1, 0, Qt::AlignRight);

  // The pickers of the production and source columns.
  for (rt::ui::DBGrid* grid : {DBGrid2, DBGrid3}) {
    // Both pickers may be called for one click, since each checks the current column itself.
    // PickSource takes no grid and works on DBGrid3 alone, hence the test that keeps a click in
    // DBGrid2 away from it.
    auto pick = [this](rt::ui::DBGrid& g) {
      RunAction([this, &g] {
        PickProduction(g);
        if (&g == DBGrid3) PickSource();
      });
    };
    grid->OnDblClick = pick;
    grid->OnEditButtonClick = [pick](rt::ui::DBGrid& g, rt::ui::Column&) { pick(g); };
  }
  // The source list lent to the pick dialog; the page never shows it.
  DBGridCh = new rt::ui::DBGrid(this, "DBGridCh");
  DBGridCh->SetOptions(rt::ui::dgTitles | rt::ui::dgIndicator | rt::ui::dgColLines | rt::ui::dgRowLines);
  DBGridCh->ReadOnly = true;
  DBGridCh->SetDataSource(&DataSourceIs);
  DBGridCh->addColumn("ISTOCHN", "Код", 60);
  DBGridCh->addColumn("NAME_IST", "Джерело викиду", 200);
  DBGridCh->addColumn("TCODE", "Код вир.пр.", 80);
  DBGridCh->addColumn("TNAME", "Виробництво", 200);
  // A child widget is shown together with its parent unless hidden, and this one is in no layout,
  // so without this call it would lie over the page's top left corner.
  DBGridCh->hide();

  // Each memo is enabled while its table is open.
  const auto follow = [](rt::data::DataSet& table, std::vector<rt::ui::DBMemo*> shown) {
    // The list is copied into both handlers, so they do not depend on the argument that ends with
    // this call. The assignment replaces an earlier handler: code that sets AfterOpen or
    // AfterClose of these tables later would cut the memos off.
    table.AfterOpen = [shown](rt::data::DataSet&) {
      for (auto* m : shown) m->setEnabled(true);
    };
    table.AfterClose = [shown](rt::data::DataSet&) {
      for (auto* m : shown) m->setEnabled(false);
    };
  };
  follow(TableZachNS, {MemoN, MemoL});
  follow(TabMer, {Memo1});
  // One table serves a memo on each of the three tabs, so opening or closing it switches all three
  // together.
  follow(TabComment, {Memo2, Memo3, Memo4});

  BitBtnApply = AddSaveRow(v, body);
}

}  // namespace prep
