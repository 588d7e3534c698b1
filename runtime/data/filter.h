// Filter expressions of data sets: field names, = <> < > <= >=, IS [NOT]
// NULL, AND, OR, NOT, parentheses, 'strings' ('' for a quote; a trailing *
// makes = and <> a prefix test), numbers with a dot, dates dd.mm.yyyy with
// an optional time. Parsed once, bound to a data set's fields, evaluated
// over rows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/data/dataset.h"

namespace rt::data::detail {

struct FilterNode;

class FilterExpr {
 public:
  // Throws DatabaseError naming the position (1-based, in characters).
  explicit FilterExpr(const std::string& text);
  ~FilterExpr();
  FilterExpr(const FilterExpr&) = delete;
  FilterExpr& operator=(const FilterExpr&) = delete;

  // Resolves field names and literal types; throws DatabaseError.
  void bind(const DataSet& ds);
  bool bound() const { return bound_; }
  // A row's values in field order.
  bool eval(const Record& values) const;
  bool usesCalcFields() const { return usesCalc_; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::unique_ptr<FilterNode> root_;
  bool bound_ = false;
  bool usesCalc_ = false;
};

}  // namespace rt::data::detail
