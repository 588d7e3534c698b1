// Filter expressions of data sets: field names, = <> < > <= >=, IS [NOT]
// NULL, AND, OR, NOT, parentheses, 'strings' ('' for a quote; a trailing *
// makes = and <> a prefix test), numbers with a dot, dates dd.mm.yyyy with
// an optional time. Parsed once, bound to a data set's fields, evaluated
// over rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/data/dataset.h"

namespace rt::data::detail {

struct FilterNode;

// A term "field = constant" or "field IS NULL" that every row a filter
// accepts meets: a text constant without the trailing * (compared byte for
// byte with the field's text, a value of another kind counting as ''), a
// number or date (compared with the field's numeric value; a value without
// one never equals it), or a null test.
struct EqualityTerm {
  enum Kind : uint8_t { Text, Number, Null } kind = Text;
  int slot = -1;
  std::string text;
  double num = 0;
};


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
  // After bind: the equality terms of the expression's top-level
  // conjunction (or of its one comparison) on stored fields; empty when it
  // has none or reads calculated fields.
  const std::vector<EqualityTerm>& equalityTerms() const { return terms_; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::unique_ptr<FilterNode> root_;
  bool bound_ = false;
  bool usesCalc_ = false;
  std::vector<EqualityTerm> terms_;
};

// The rows of a data set by the values of the fields of some equality
// terms (their slots and kinds), as the terms compare them: made once over
// the rows, it gives for the constants of a filter with those terms the
// rows that may meet them, so that a filter changed for every record of
// another data set (the key of a parent record) looks only at the rows of
// that key instead of all of them.
class EqualityIndex {
 public:
  // rows: the data set's rows in natural order.
  EqualityIndex(const std::vector<EqualityTerm>& terms, const std::vector<const Record*>& rows);
  // The index serves filters whose terms have these slots and kinds.
  bool serves(const std::vector<EqualityTerm>& terms) const;
  // False when some row's value cannot be indexed (a number that is not
  // one): every filter then looks at every row.
  bool usable() const { return usable_; }
  // The positions (ascending) of the rows that may meet every term: all
  // that do, perhaps a few more (the filter itself decides).
  const std::vector<uint32_t>& candidates(const std::vector<EqualityTerm>& terms) const;

 private:
  std::vector<std::pair<int, EqualityTerm::Kind>> key_;
  bool usable_ = true;
  std::unordered_map<std::size_t, std::vector<uint32_t>> rows_;
};

}  // namespace rt::data::detail
