/*
 * Builds the document's data sets from embedded text declarations and decides which one serves
 * each number. ParseDataSetDecls turns a text into DataSetDecl records line by line,
 * CheckDataSetDecls then tests what no single block can show, and DocumentDataSets makes one query
 * or in-memory object per declaration, in declaration order. Calculated fields get their code
 * afterwards through the Attach methods, and CalcFieldsWithoutHandler tells which are still bare.
 * Register comes last, filling the slot array according to the settings. A broken rule or an
 * unknown name ends in a DataSetDeclError.
 */
#include "xmlgen/datasets.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "runtime/data/clientdataset.h"
#include "runtime/data/dataset.h"
#include "runtime/data/query.h"
#include "runtime/text/strings.h"
#include "xmlgen/elements.h"

namespace xmlgen {

// Made by the build from xmlgen/datasets.txt (cmake/EmbedLayouts.cmake).
extern const DataSetSource kDataSetSources[];
extern const int kDataSetSourceCount;

using rt::data::FieldType;
using rt::text::equalsNoCase;
using rt::text::words;

// Compares names without regard to case and gives null when none matches. The pointer goes into
// the fields vector, so adding a field may leave it dangling.
const FieldDecl* DataSetDecl::FindField(std::string_view name) const {
  for (const FieldDecl& f : fields)
    if (equalsNoCase(f.name, name)) return &f;
  return nullptr;
}

namespace {

// The whole text must be the number: "12" passes, while "12x", "+5" and an empty text fail. After
// "12x" out already holds 12, so callers must not use it when the result is false.
bool parseInt(std::string_view s, int& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end && !s.empty();
}

// The word a declaration must write for an element's flags; an empty word stands for an element
// without a flag.
const char* flagWord(uint32_t flags) {
  if (flags == kOmissible) return "omissible";
  if (flags == kNillable) return "nillable";
  return "";
}

// Reads one text and is then spent, since run moves the result out. Between calls current_ is
// either null or the last element of out_, and the member lines of a block write straight into it.
class Parser {
 public:
  explicit Parser(std::string_view file) : file_(file) {}

  std::vector<DataSetDecl> run(std::string_view text) {
    size_t pos = 0;
    // The bound is inclusive so that a last line without a newline is still read. For "a\nb" pos
    // goes 0, 2, 4 and the loop ends at 4, past the size of 3. A text ending in a newline yields
    // one more empty line, which parseLine ignores.
    while (pos <= text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++lineNo_;
      // Renewed before the line is parsed, because both the error messages and the declarations
      // made from the line take their position from it.
      where_ = std::string(file_) + ":" + std::to_string(lineNo_);
      parseLine(line);
      pos = end + 1;
    }
    // A block is otherwise closed only by the header of the next one, so the last block would go
    // unchecked without this call.
    finish();
    return std::move(out_);
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw DataSetDeclError(where_ + ": " + what); }

  // The indent decides the meaning of a line: text in the first column opens a block, text after
  // blanks belongs to the open block.
  void parseLine(std::string_view line) {
    const size_t first = line.find_first_not_of(' ');
    // A "#" starts a comment only as the first nonblank character; further along it is part of the
    // line. Standing before the tab test, this lets comment lines contain tabs.
    if (first == std::string_view::npos || line[first] == '#') return;
    if (line.find('\t') != std::string_view::npos) fail("a tab: blanks only");
    if (first == 0) {
      startBlock(words(line));
      return;
    }
    if (!current_) fail("a line outside a set or source block");
    const std::string_view body = line.substr(first);
    const std::vector<std::string> w = words(body);
    const std::string& key = w[0];
    // The statement is cut from the raw line after the three letters of the keyword, not put
    // together from the words, so its inner spacing stays as written.
    if (key == "sql") {
      if (!current_->sql.empty()) fail(current_->component + " has two sql lines");
      current_->sql = rt::text::trim(body.substr(3));
      if (current_->sql.empty()) fail("an empty sql line");
    } else if (key == "element") {
      element(w);
    } else if (key == "handler") {
      if (w.size() != 2 || !current_->handler.empty()) fail("expected: handler NAME, once");
      current_->handler = w[1];
    } else if (key == "filled") {
      if (w.size() < 2 || w.size() > 3 || !current_->filledBy.empty()) fail("expected: filled BY [SOURCE], once");
      current_->filledBy = w[1];
      if (w.size() == 3) current_->fillSource = w[2];
    } else {
      // Anything that is not one of the four keywords is taken as a field name, so no field can be
      // called sql, element, handler or filled in exactly that spelling.
      field(w);
    }
  }

  // The previous block is closed first, while blockWhere_ still points at its header. The same
  // number may open several sets here; those become the variants of that number.
  void startBlock(const std::vector<std::string>& w) {
    finish();
    DataSetDecl d;
    d.where = where_;
    if (w[0] == "set") {
      if (w.size() != 4) fail("expected: set NUMBER COMPONENT query|memory");
      if (!parseInt(w[1], d.number) || d.number < 0 || d.number >= kXmlDataSetCount)
        fail("the number " + w[1] + " is not one of 0 to " + std::to_string(kXmlDataSetCount - 1));
      d.component = w[2];
      if (w[3] == "query") d.kind = DataSetKind::Query;
      else if (w[3] == "memory") d.kind = DataSetKind::Memory;
      else fail("unknown kind " + w[3] + ": query or memory");
    } else if (w[0] == "source") {
      if (w.size() != 2) fail("expected: source COMPONENT");
      d.component = w[1];
      d.kind = DataSetKind::Source;
    } else {
      fail("expected set or source instead of " + w[0]);
    }
    out_.push_back(std::move(d));
    // Taken after the push_back, which may move the whole vector; an address from before it would
    // dangle.
    current_ = &out_.back();
    blockWhere_ = where_;
  }

  // A tag of 0 means that no element line has been read yet, which finish relies on too.
  void element(const std::vector<std::string>& w) {
    if (current_->kind == DataSetKind::Source) fail("a source fills no element");
    if (current_->tag != 0) fail(current_->component + " has two element lines");
    if (w.size() < 3 || w.size() > 4) fail("expected: element TAG NAME [omissible|nillable]");
    const int tag = elementTag(w[1], w[2]);
    const std::string flag = w.size() == 4 ? w[3] : "";
    // The flag must agree with the element table both ways: leaving out "nillable" on a nillable
    // element fails just as adding it to a plain one does. The tag is in range by now, since
    // elementTag has checked it.
    if (flag != flagWord(XmlElementFlags[tag]))
      fail("the element " + std::to_string(tag) + " is " +
           (XmlElementFlags[tag] ? flagWord(XmlElementFlags[tag]) : "neither omissible nor nillable"));
    current_->tag = tag;
  }

  // A tag of the element table with its name as the table spells it.
  int elementTag(const std::string& tagText, const std::string& name) const {
    // The range test has to come before the tag is used as an index into XmlElementNames. The name
    // comparison after it is case-sensitive, unlike the lookups by component and field name.
    int tag = 0;
    if (!parseInt(tagText, tag) || !isElementTag(tag))
      fail("the element tag " + tagText + " is not one of " + std::to_string(kFirstElementTag) + " to " +
           std::to_string(kLastElementTag));
    if (XmlElementNames[tag] != name)
      fail("the element " + tagText + " is " + std::string(XmlElementNames[tag]) + ", not " + name);
    return tag;
  }

  // Reads FIELD TYPE[:SIZE], then an optional role, then an optional "->" target, then label,
  // format and switch in free order. In an in-memory set "X text:20 -> set 12 label Y" gives size
  // 20, child true, tag 12 and label Y: the index i starts at 2, moves to 5 past the target and
  // reads the label there.
  void field(const std::vector<std::string>& w) {
    if (current_->kind == DataSetKind::Source) fail("a source takes the fields of its columns");
    if (w.size() < 2) fail("expected: FIELD TYPE[:SIZE] ...");
    FieldDecl f;
    f.name = w[0];
    f.where = where_;
    if (current_->FindField(f.name)) fail(current_->component + " declares the field " + f.name + " twice");
    std::string type = w[1];
    // "text:20" is split into size 20 and the type word "text". "text:", "text:0" and "number:8"
    // are all refused.
    if (size_t colon = type.find(':'); colon != std::string::npos) {
      if (!parseInt(std::string_view(type).substr(colon + 1), f.size) || f.size <= 0) fail("a bad size in " + type);
      type.resize(colon);
      if (type != "text") fail("only a text field takes a size");
    }
    static const std::pair<const char*, FieldType> kTypes[] = {
        {"text", FieldType::String}, {"number", FieldType::Float},  {"integer", FieldType::Integer},
        {"memo", FieldType::Memo},   {"date", FieldType::Date},     {"datetime", FieldType::DateTime}};
    bool known = false;
    for (const auto& [word, t] : kTypes)
      if (type == word) f.type = t, known = true;
    if (!known) fail("unknown type " + type + ": text, number, integer, memo, date or datetime");
    size_t i = 2;
    if (i < w.size()) {
      if (w[i] == "calc") f.role = FieldRole::Calculated, ++i;
      else if (w[i] == "empty") f.role = FieldRole::Empty, ++i;
      else if (w[i] == "link") f.role = FieldRole::Link, ++i;
    }
    if (i < w.size() && w[i] == "->") {
      // Both words after the arrow are read below, so they must exist.
      if (i + 2 >= w.size()) fail("expected: -> TAG NAME or -> set NUMBER");
      if (w[i + 1] == "set") {
        // For a child the tag holds the number of a data set, not an element tag; f.child tells
        // the two apart. Set 0 cannot be a child.
        if (!parseInt(w[i + 2], f.tag) || f.tag < 1 || f.tag >= kXmlDataSetCount)
          fail("a child data set is one of 1 to " + std::to_string(kXmlDataSetCount - 1) + ", not " + w[i + 2]);
        f.child = true;
      } else {
        f.tag = elementTag(w[i + 1], w[i + 2]);
      }
      i += 3;
    }
    // A second label or format, or one without a word after it, matches no branch and falls
    // through to the failure.
    for (; i < w.size(); ++i) {
      if (w[i] == "label" && i + 1 < w.size() && f.label.empty()) f.label = w[++i];
      else if (w[i] == "format" && i + 1 < w.size() && f.format.empty()) f.format = w[++i];
      else if (w[i] == "switch" && !f.switched) f.switched = true;
      else fail("unexpected " + w[i] + " in the field " + f.name);
    }
    if (f.role == FieldRole::Link && !f.child) fail("the link " + f.name + " names no child data set (-> set N)");
    if (!f.label.empty() && f.label == f.name) fail("the label of " + f.name + " is its own name");
    if (f.size && current_->kind != DataSetKind::Memory) fail("a size is given to text fields of in-memory sets only");
    // Only text fields with the data role must have a size here; calc, empty and link fields may
    // go without one.
    if (current_->kind == DataSetKind::Memory && f.role == FieldRole::Data && f.type == FieldType::String && !f.size)
      fail("the text field " + f.name + " of an in-memory set needs a size");
    current_->fields.push_back(std::move(f));
  }

  // Checks of a block once it is whole.
  void finish() {
    // Does nothing when no block is open, which is the case at the first header and in a text
    // without blocks.
    if (!current_) return;
    const DataSetDecl& d = *current_;
    // Reports the header of the block, as where_ has already moved on to the next header or to the
    // end of the text.
    auto bad = [&](const std::string& what) { throw DataSetDeclError(blockWhere_ + ": " + d.component + " " + what); };
    if (d.kind != DataSetKind::Source && d.tag == 0) bad("has no element line");
    if (d.kind == DataSetKind::Memory) {
      if (!d.sql.empty()) bad("is an in-memory set and has an sql line");
      if (d.filledBy.empty()) bad("has no filled line");
      if (d.filledBy == "run" && d.fillSource.empty()) bad("is filled by the run and names no source");
      if (d.filledBy != "run" && !d.fillSource.empty()) bad("names a source but is filled by " + d.filledBy);
    } else {
      // Sources come this way as well as queries: both need a statement and neither may have a
      // filled line.
      if (d.sql.empty()) bad("has no sql line");
      if (!d.filledBy.empty()) bad("is a query and has a filled line");
    }
    const bool computed = std::any_of(d.fields.begin(), d.fields.end(),
                                      [](const FieldDecl& f) { return f.role == FieldRole::Calculated; });
    // Handler and calc fields must come together; empty and link fields do not count as calculated
    // here.
    if (computed && d.handler.empty()) bad("has calc fields and names no handler");
    if (!computed && !d.handler.empty()) bad("names a handler and has no calc field");
    current_ = nullptr;
  }

  // Only a view, so the caller's file name must outlive the parser.
  std::string_view file_;
  int lineNo_ = 0;
  std::string where_, blockWhere_;
  std::vector<DataSetDecl> out_;
  DataSetDecl* current_ = nullptr;
};

// The variant of a number that the settings choose; empty for a number
// without variants.
std::string_view chosenVariant(int number, const DataSetChoice& c) {
  // T13Group2TP counts from 1 upwards, so a negative value means off, whereas any nonzero value
  // turns the other two on.
  const bool by2tp = c.T13Group2TP >= 1, organisedOnly = c.T62Mode != 0, byGroup = c.T9NMode != 0;
  switch (number) {
    case 12: return by2tp ? "QueryBasesPolVolG" : "QueryBasesPolVol";
    case 13: return by2tp ? "QueryBasesPolPotG" : "QueryBasesPolPot";
    case 14: return organisedOnly ? "QueryBasesSrcEmis" : "QueryBasesSrcEmisAll";
    case 47: return byGroup ? "QueryBSrcRangeAFG" : "QueryBSrcRangeAF";
    case 48: return byGroup ? "QueryBSrcRangeACFG" : "QueryBSrcRangeACF";
    case 49: return byGroup ? "QueryBSrcRangeNF" : "QueryBSrcRangeNNF";
    case 51: return byGroup ? "QuerySrcRangeAFG" : "QuerySrcRangeAF";
    case 52: return byGroup ? "QuerySrcRangeACFG" : "QuerySrcRangeACF";
    case 53: return byGroup ? "QuerySrcRangeNF" : "QuerySrcRangeNNF";
    default: return {};
  }
}

}  // namespace

std::vector<DataSetDecl> ParseDataSetDecls(std::string_view text, std::string_view file) {
  return Parser(file).run(text);
}

// Run it on the joined declarations of all texts, since a link or a source may be declared in
// another text than its user.
void CheckDataSetDecls(const std::vector<DataSetDecl>& decls) {
  std::set<int> numbers;
  // All numbers are collected before any link is tested, so a field may link a set declared
  // further down.
  for (const DataSetDecl& d : decls)
    if (d.number >= 0) numbers.insert(d.number);
  std::set<std::string> used;
  for (size_t i = 0; i < decls.size(); ++i) {
    const DataSetDecl& d = decls[i];
    for (size_t j = 0; j < i; ++j)
      if (equalsNoCase(decls[j].component, d.component))
        throw DataSetDeclError(d.where + ": " + d.component + " is declared twice (first at " + decls[j].where + ")");
    for (const FieldDecl& f : d.fields)
      if (f.child && !numbers.count(f.tag))
        throw DataSetDeclError(f.where + ": " + f.name + " links the data set " + std::to_string(f.tag) +
                               ", which is not declared");
    if (d.fillSource.empty()) continue;
    const auto source = std::find_if(decls.begin(), decls.end(), [&](const DataSetDecl& s) {
      return s.kind == DataSetKind::Source && equalsNoCase(s.component, d.fillSource);
    });
    if (source == decls.end())
      throw DataSetDeclError(d.where + ": " + d.component + " is filled from " + d.fillSource +
                             ", which is not a declared source");
    // Kept in upper case so that the search below matches names as loosely as the comparison above
    // does.
    used.insert(rt::text::toUpper(d.fillSource));
  }
  for (const DataSetDecl& d : decls)
    if (d.kind == DataSetKind::Source && !used.count(rt::text::toUpper(d.component)))
      throw DataSetDeclError(d.where + ": the source " + d.component + " fills no in-memory set");
}

const std::vector<DataSetDecl>& DocumentDataSetDecls() {
  // Parsed once, on the first call, and shared from then on. If a declaration is wrong the
  // exception leaves the static unset, and the next call tries again.
  static const std::vector<DataSetDecl> all = [] {
    std::vector<DataSetDecl> out;
    for (int i = 0; i < kDataSetSourceCount; ++i)
      for (auto& d : ParseDataSetDecls(kDataSetSources[i].text, kDataSetSources[i].file)) out.push_back(std::move(d));
    CheckDataSetDecls(out);
    return out;
  }();
  return all;
}

// ---- DocumentDataSets --------------------------------------------------------

struct DocumentDataSets::Entry {
  // Points into decls_, which must therefore stay unchanged for as long as the entries live.
  const DataSetDecl* decl = nullptr;
  std::unique_ptr<rt::data::DataSet> ds;
  CalcFieldsHandler handler;
  std::vector<std::pair<rt::data::Field*, FieldCalc>> fieldCalcs;  // a calculated field, its handler
};

DocumentDataSets::DocumentDataSets() : DocumentDataSets(DocumentDataSetDecls()) {}

// Checks the list again because a caller may hand in one of its own. Sources are built as queries
// too; only in-memory sets become a ClientDataSet.
DocumentDataSets::DocumentDataSets(const std::vector<DataSetDecl>& decls) : decls_(decls) {
  CheckDataSetDecls(decls_);
  for (const DataSetDecl& d : decls_) {
    auto e = std::make_unique<Entry>();
    e->decl = &d;
    if (d.kind == DataSetKind::Memory) {
      e->ds = std::make_unique<rt::data::ClientDataSet>();
    } else {
      auto q = std::make_unique<rt::data::Query>();
      q->SQL.SetText(d.sql);
      e->ds = std::move(q);
    }
    rt::data::DataSet& ds = *e->ds;
    ds.Name = d.component;
    ds.Tag = d.tag;
    bool calculated = false;
    for (const FieldDecl& f : d.fields) {
      // Calc, empty and link fields all become calculated fields of the data set, so they are not
      // expected among the columns of the statement. Only the calc role makes the set need the
      // event below.
      const auto kind = f.role == FieldRole::Data ? rt::data::FieldKind::Data : rt::data::FieldKind::Calculated;
      rt::data::Field& field = ds.AddField(f.name, f.type, f.size, kind);
      field.Tag = f.tag;
      if (!f.label.empty()) field.SetDisplayLabel(f.label);
      field.DisplayFormat = f.format;
      calculated = calculated || f.role == FieldRole::Calculated;
    }
    if (calculated) {
      Entry* raw = e.get();
      // The entry sits behind a unique_ptr, so raw stays valid while entries_ grows. The event
      // also keeps this, so the object must stay at its address.
      ds.OnCalcFields = [this, raw](rt::data::DataSet& set) { computeCalcFields(*raw, set); };
    }
    entries_.push_back(std::move(e));
  }
}

DocumentDataSets::~DocumentDataSets() = default;

// The handler of the whole record runs first and the single-field ones after it, so they can read
// what it assigned and their value wins where both set the same field. Without either the fields
// are left alone.
void DocumentDataSets::computeCalcFields(Entry& e, rt::data::DataSet& ds) {
  if (e.handler) e.handler(ds);
  for (auto& [field, calc] : e.fieldCalcs) field->SetValue(calc(ds));
}

DocumentDataSets::Entry& DocumentDataSets::entry(std::string_view name) const {
  for (const auto& e : entries_)
    if (equalsNoCase(e->decl->component, name)) return *e;
  throw DataSetDeclError("no data set " + std::string(name) + " is declared");
}

rt::data::DataSet& DocumentDataSets::Component(std::string_view name) const { return *entry(name).ds; }

// The cast holds because the constructor makes a Query for every kind but Memory; a source can
// therefore be fetched here as well.
rt::data::Query& DocumentDataSets::QueryComponent(std::string_view name) const {
  Entry& e = entry(name);
  if (e.decl->kind == DataSetKind::Memory) throw DataSetDeclError(std::string(name) + " is an in-memory data set");
  return static_cast<rt::data::Query&>(*e.ds);
}

rt::data::ClientDataSet& DocumentDataSets::MemoryComponent(std::string_view name) const {
  Entry& e = entry(name);
  if (e.decl->kind != DataSetKind::Memory) throw DataSetDeclError(std::string(name) + " is a query");
  return static_cast<rt::data::ClientDataSet&>(*e.ds);
}

// Gives the sets of a number in declaration order; a negative number gives an empty list.
std::vector<rt::data::DataSet*> DocumentDataSets::Variants(int number) const {
  std::vector<rt::data::DataSet*> out;
  for (const auto& e : entries_)
    if (e->decl->number == number && number >= 0) out.push_back(e->ds.get());
  return out;
}

// A number with a variant rule must match by name even when just one set is declared. With
// T13Group2TP at 1, number 12 asks for QueryBasesPolVolG and throws if only QueryBasesPolVol
// exists. Several sets under a number without a rule throw too.
rt::data::DataSet& DocumentDataSets::Chosen(int number, const DataSetChoice& choice) const {
  const std::vector<rt::data::DataSet*> variants = Variants(number);
  if (variants.empty()) throw DataSetDeclError("no data set " + std::to_string(number) + " is declared");
  const std::string_view name = chosenVariant(number, choice);
  if (variants.size() == 1 && name.empty()) return *variants.front();
  for (rt::data::DataSet* ds : variants)
    if (equalsNoCase(ds->Name, name)) return *ds;
  throw DataSetDeclError("the data set " + std::to_string(number) + " has no variant " +
                         (name.empty() ? std::string("rule") : std::string(name)));
}

void DocumentDataSets::SetDatabaseName(const std::string& folder) {
  // In-memory sets are passed over: they read no folder, and the cast to Query would be wrong for
  // them.
  for (auto& e : entries_)
    if (e->decl->kind != DataSetKind::Memory) static_cast<rt::data::Query&>(*e->ds).SetDatabaseName(folder);
}

void DocumentDataSets::CloseAll() {
  for (auto& e : entries_) e->ds->Close();
}

// Attaches to each variant of the number that declares the field as calculated; variants without
// it are passed over, and only a complete miss throws.
void DocumentDataSets::AttachCalcField(int number, std::string_view field, FieldCalc calc) {
  bool attached = false;
  for (auto& e : entries_) {
    if (e->decl->number != number) continue;
    const FieldDecl* f = e->decl->FindField(field);
    if (!f || f->role != FieldRole::Calculated) continue;
    rt::data::Field* target = &e->ds->FieldByName(f->name);
    auto& calcs = e->fieldCalcs;
    // An earlier calculation of the same field is removed first, so attaching again replaces it.
    // The new one goes to the end and so runs after those already there.
    calcs.erase(std::remove_if(calcs.begin(), calcs.end(), [&](const auto& c) { return c.first == target; }),
                calcs.end());
    calcs.emplace_back(target, calc);
    attached = true;
  }
  if (!attached)
    throw DataSetDeclError("the data set " + std::to_string(number) + " declares no calculated field " +
                           std::string(field));
}

void DocumentDataSets::AttachCalcFields(std::string_view handler, CalcFieldsHandler calc) {
  bool attached = false;
  // One handler name may serve several data sets, so the search goes on after a match. A handler
  // set before is replaced.
  for (auto& e : entries_)
    if (!e->decl->handler.empty() && equalsNoCase(e->decl->handler, handler)) {
      e->handler = calc;
      attached = true;
    }
  if (!attached) throw DataSetDeclError("no data set names the handler " + std::string(handler));
}

void DocumentDataSets::AttachCalcFields(const std::function<CalcFieldsHandler(std::string_view component)>& handlerOf) {
  for (auto& e : entries_) {
    const bool computes = std::any_of(e->decl->fields.begin(), e->decl->fields.end(),
                                      [](const FieldDecl& f) { return f.role == FieldRole::Calculated; });
    if (!computes) continue;
    // An empty answer keeps whatever handler the entry already has, so this can follow the
    // attachment by handler name without undoing it.
    if (CalcFieldsHandler handler = handlerOf(e->decl->component)) e->handler = std::move(handler);
  }
}

std::vector<std::string> DocumentDataSets::CalcFieldsWithoutHandler() const {
  std::vector<std::string> out;
  for (const auto& e : entries_) {
    // A record handler is taken to cover all calc fields of its set; whether it really assigns
    // each of them is not examined.
    if (e->handler) continue;
    for (const FieldDecl& f : e->decl->fields) {
      if (f.role != FieldRole::Calculated) continue;
      const rt::data::Field* target = &e->ds->FieldByName(f.name);
      const bool covered = std::any_of(e->fieldCalcs.begin(), e->fieldCalcs.end(),
                                       [&](const auto& c) { return c.first == target; });
      if (!covered) out.push_back(std::to_string(e->decl->number) + " " + e->decl->component + " " + f.name);
    }
  }
  return out;
}

// Slots of undeclared numbers, and those from kDocumentDataSetCount on, stay null, so readers must
// test them. The pointers belong to this object and die with it. After a change of the settings it
// has to be called again, as the variants are picked here.
void DocumentDataSets::Register(std::array<rt::data::DataSet*, kXmlDataSetCount>& slots,
                                const DataSetChoice& choice) const {
  slots.fill(nullptr);
  for (int n = 0; n < kDocumentDataSetCount; ++n)
    if (!Variants(n).empty()) slots[static_cast<size_t>(n)] = &Chosen(n, choice);
}

}  // namespace xmlgen
