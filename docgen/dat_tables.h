// What the routines of the table documents (dat_tables*.cpp) share besides
// TData's pattern (docgen/dat.h): the data sets a routine opens, closed and
// put back when it ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/data/dataset.h"

namespace docgen {

class TData;
class TDataW;

// The Word-route data module whose data sets the routines read
// (std::logic_error when it is not created).
TDataW& TablesDataW();

// A routine's error box: the text and the title, the error icon, one button.
void TableErrorBox(std::string_view text, std::string_view title);

// Data sets a routine has opened: each closed when the routine ends (also
// when an error leaves it), in the order opened, unless the routine closed
// it already, and its filter put back as it was before (the routine's own
// or one its handlers set), so that no later table reads a set filtered.
class OpenedSets {
 public:
  explicit OpenedSets(TData& data) : data_(data) {}
  OpenedSets(const OpenedSets&) = delete;
  OpenedSets& operator=(const OpenedSets&) = delete;
  ~OpenedSets();
  // Opens the set as TData::OpenForTable does.
  rt::data::DataSet& open(rt::data::DataSet& ds);
  // A set the routine opens in its own way (an in-memory table it fills).
  rt::data::DataSet& add(rt::data::DataSet& ds);

 private:
  struct Entry {
    rt::data::DataSet* ds;
    std::string filter;
    bool filtered;
  };
  TData& data_;
  std::vector<Entry> sets_;
};

// Sets the filter and turns it on.
void FilterBy(rt::data::DataSet& ds, const std::string& filter);

}  // namespace docgen
