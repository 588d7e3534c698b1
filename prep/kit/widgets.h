// The form helpers of the pages: the field form with its address and
// contact rows, the region list every address picks from, a grid with its
// navigator, and buttons whose actions go through the error policy.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <string>
#include <vector>

#include "prep/kit/choices.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"
#include "runtime/ui/formgrid.h"

namespace prep {

// A field form of a data source (rt::ui::FieldGrid) with the pages' address
// rows.
class FieldForm : public rt::ui::FieldGrid {
 public:
  using FieldGrid::FieldGrid;
  // A drop-down list of the regions for the field.
  rt::ui::DBComboBox* region(const char* field);
  // The read-only country beside an address ("Україна"; no country is stored).
  QLineEdit* country();
  // The address on rows of its own: postal index with the country, region,
  // city, street, and house with office.
  void address(const char* zip, const char* region, const char* town, const char* street, const char* house,
               const char* office);
};

// The navigator of a page's grid: first, prior, next, last, insert, delete
// and post; it deletes without asking.
rt::ui::DBNavigator* MakeNavigator(QWidget* parent, const char* name, rt::data::DataSource* source);

// A grid's column: field, title, width.
struct GridColumn {
  const char* field;
  const char* title;
  int width;
};
// A grid over the source with these columns, its last column taking the
// room the others leave.
rt::ui::DBGrid* MakeGrid(QWidget* parent, const char* name, rt::data::DataSource* source,
                         const std::vector<GridColumn>& columns);

// A button whose clicks run the action through the error policy (RunAction).
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, std::function<void()> action = {});

// A page's heading: bold, wrapped to the page's width.
QLabel* MakeHeading(QWidget* parent, const char* name, const char* text);

}  // namespace prep
