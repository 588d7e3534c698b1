/*
 * Builds the controls that pages share, each created under the given parent, which then owns it.
 * The field form adds rows in sequence, and its address block combines the region list and the
 * country box with plain edits. The free functions return a control already bound or styled, so a
 * page just places it. Creation order matters, because it sets the tab order.
 */
#include "prep/kit/widgets.h"

#include <QAbstractItemView>
#include <QLabel>

#include "prep/kit/actions.h"
#include "runtime/ui/controls.h"

namespace prep {

using rt::ui::qs;

rt::ui::DBComboBox* FieldForm::region(const char* field) {
  auto* c = new rt::ui::DBComboBox(parent(), ("DBComboBox" + prefix() + field).c_str(), false);
  c->SetItems(kRegions);
  c->SetDataSource(source());
  c->SetDataField(field);
  // The list opens as wide as its longest region; the box itself takes the
  // width of its column.
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c->setMinimumContentsLength(14);
  // The width is measured from the items, so this has to come after SetItems.
  c->view()->setMinimumWidth(c->view()->sizeHintForColumn(0) + 24);
  return c;
}

QLineEdit* FieldForm::country() {
  auto* e = rt::ui::make<QLineEdit>(parent(), ("EditCountry" + prefix()).c_str());
  e->setText(qs("Україна"));
  e->setReadOnly(true);
  // The Tab key passes over this box, going from the postal index straight to the region. The
  // width below is measured from the text, so the text is set first.
  e->setFocusPolicy(Qt::NoFocus);
  e->setFixedWidth(e->fontMetrics().horizontalAdvance(e->text()) + 16);
  return e;
}

void FieldForm::address(const char* zip, const char* region, const char* town, const char* street, const char* house,
                        const char* office) {
  newRow();
  // Each control made before the next, in the order the tab key visits them.
  QWidget* zipEdit = edit(zip, 6);
  add("Пошт.інд.", joined(zipEdit, "Країна", country()));
  // The parameter hides the method of the same name, hence this->.
  add("Область", this->region(region));
  add("Місто", edit(town));
  add("Вулиця", edit(street));
  // Made in its own statement because C++ does not fix the order in which arguments are evaluated,
  // and the office could otherwise be created first.
  QWidget* houseEdit = edit(house, 7);
  add("Буд.", joined(houseEdit, "(офіс)", edit(office, 7)));
}

rt::ui::DBNavigator* MakeNavigator(QWidget* parent, const char* name, rt::data::DataSource* source) {
  auto* n = new rt::ui::DBNavigator(parent, name,
                                    rt::ui::nbFirst | rt::ui::nbPrior | rt::ui::nbNext | rt::ui::nbLast |
                                        rt::ui::nbInsert | rt::ui::nbDelete | rt::ui::nbPost);
  n->SetDataSource(source);
  n->ConfirmDelete = false;
  return n;
}

rt::ui::DBGrid* MakeGrid(QWidget* parent, const char* name, rt::data::DataSource* source,
                         const std::vector<GridColumn>& columns) {
  auto* g = new rt::ui::DBGrid(parent, name);
  g->SetDataSource(source);
  for (const auto& c : columns) g->addColumn(c.field, c.title, c.width);
  rt::ui::stretchLastColumn(g);
  return g;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, std::function<void()> action) {
  auto* b = rt::ui::make<QPushButton>(parent, name, qs(caption));
  // Without an action no handler is connected, and the caller can attach one later.
  if (action) OnClick(b, std::move(action));
  return b;
}

QLabel* MakeHeading(QWidget* parent, const char* name, const char* text) {
  QLabel* l = rt::ui::makeLabel(parent, name, text);
  l->setWordWrap(true);
  rt::ui::setFontStyle(l, true);
  return l;
}

}  // namespace prep
