/*
 * Shows the one row of GEO.DB as two lines of three boxes, latitude over longitude, all bound to a
 * single query. The constructor lays out the boxes from a small table of fields, units and hints.
 * BuildTables sees to it that the table is there, and OpenPage opens it; both report a failure
 * only by their result.
 */
#include "prep/pages/f_geo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "prep/kit/dat.h"
#include "prep/kit/rebuild.h"
#include "prep/kit/widgets.h"
#include "runtime/ui/controls.h"

namespace prep {

TFormGeo* FormGeo = nullptr;

TFormGeo::TFormGeo() : PageForm("FormGeo") {
  SetBorderStyle(rt::ui::BorderStyle::None);
  DefineQuery(QueryGeo, "QueryGeo", "DOZVIL\\GEO.DB");
  UseOneRowUpdate(QueryGeo);
  DataSourceGeo.SetDataSet(&QueryGeo);

  QWidget* body;
  QVBoxLayout* v = MakeBody(body);
  LabelTitle = MakeHeading(body, "LabelTitle",
                           "Відомості про район, де розташовано підприємство, умови навколишнього середовища");
  v->addWidget(LabelTitle);
  LabelCoordinates = rt::ui::makeLabel(body, "LabelCoordinates",
                                       "Геодезичні координати об’єкта, виробництв та технологічного устаткування, на "
                                       "яких повинні впроваджуватися найкращі доступні технології та методи керування.");
  LabelCoordinates->setWordWrap(true);
  v->addWidget(LabelCoordinates);

  // Latitude above, longitude below: degrees, minutes, seconds, each with
  // its unit and the range it usually takes.
  struct Box {
    const char* field;
    const char* unit;
    const char* range;
  };
  // The order sets the place: the first three entries fill the upper line, the last three the
  // lower one. It is also the order of the DBEdit array.
  const Box boxes[6] = {{"GRADLA", "град.", "44...52"}, {"MINLA", "мін.", "0...59"}, {"SECLA", "сек.", "0...59"},
                        {"GRADLO", "град.", "22...40"}, {"MINLO", "мін.", "0...59"}, {"SECLO", "сек.", "0...59"}};
  auto* g = new QGridLayout();
  g->setHorizontalSpacing(6);
  // The counter names the labels in the order they are added: Label1 and Label2 for the two lines,
  // then a unit and a hint for each box, up to Label14.
  int label = 1;
  auto addLabel = [&](const char* text, int row, int col) {
    g->addWidget(rt::ui::makeLabel(body, ("Label" + std::to_string(label++)).c_str(), text), row, col);
  };
  addLabel("ПШ", 0, 0);
  addLabel("СД", 1, 0);
  for (int i = 0; i < 6; ++i) {
    // Each box takes three grid columns, for the edit, its unit and its hint. For i = 4 this gives
    // row 1 and column 4, with the unit in column 5 and the hint in 6.
    const int row = i / 3, col = 1 + (i % 3) * 3;
    DBEdit[static_cast<std::size_t>(i)] = new rt::ui::DBEdit(body, ("DBEdit" + std::to_string(i + 1)).c_str());
    rt::ui::DBEdit* e = DBEdit[static_cast<std::size_t>(i)];
    e->SetDataSource(&DataSourceGeo);
    e->SetDataField(boxes[i].field);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000000000")) + 12);
    g->addWidget(e, row, col);
    addLabel(boxes[i].unit, row, col + 1);
    addLabel(boxes[i].range, row, col + 2);
  }
  // The last hint stands in column 9, so the empty column 10 takes up the spare width and the
  // boxes stay together on the left.
  g->setColumnStretch(10, 1);
  v->addLayout(g);
  LabelNote = rt::ui::makeLabel(body, "LabelNote", "Скрізь цілі додатні числа");
  v->addWidget(LabelNote);
  v->addStretch(1);
  BitBtnApply = AddSaveRow(v, body);
}

TFormGeo::~TFormGeo() { ClosePage(); }

bool TFormGeo::BuildTables() {
  // The page lets go of the table before it is checked or made.
  ClosePage();
  return AttemptQuietly([] { EnsureTable(Data->DozvilPath, "GEO.DB"); });
}

bool TFormGeo::OpenPage() {
  return AttemptQuietly([this] { PageForm::OpenPage(); });
}

}  // namespace prep
