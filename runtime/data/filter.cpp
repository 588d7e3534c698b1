/*
 * Parses the text of a filter into a tree and tests rows against it. The FilterExpr constructor
 * parses; bind then resolves field names to slots of a row and converts constants to the type of
 * the field they are compared with, so that eval has little left to do per row. bind has to run
 * before eval, and again when the fields change, because the slots are stored in the tree. bind
 * also collects the equality terms that a matching row must fulfil. EqualityIndex hashes rows by
 * the slots and kinds of such terms and gives back candidates, which share just a hash with the
 * filter and still have to be evaluated.
 */
#include "runtime/data/filter.h"

#include <cmath>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/data/textfmt.h"
#include "runtime/text/codepage.h"
#include "runtime/text/strings.h"

namespace rt::data::detail {

namespace {

enum class Tok { End, Ident, String, Number, Date, LParen, RParen, Op, And, Or, Not, Is, Null, True, False };

// For a string, text holds the contents without the outer quotes and with doubled quotes made
// single. For a date, num holds serial days, with the time as a fraction.
struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier, string contents, number/date source, operator
  double num = 0;
  size_t pos = 0;    // byte offset
};

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

}  // namespace

// One side of a comparison. num is the number, the serial days of a date, or 1 and 0 for True and
// False. slot and type are set by bindOperand, for field references alone; pos is kept so that
// errors found while binding can still point into the text.
struct Operand {
  enum Kind { FieldRef, String, Number, Date, Bool, Null } kind = Null;
  std::string text;
  double num = 0;
  size_t pos = 0;
  // bound
  int slot = -1;
  FieldType type = FieldType::String;
};

// The kind decides which members count: a for Not, items for And and Or, l alone for the null
// tests and BoolField, and l, op and r for Cmp. The mode and the constants below it are filled by
// bindNode for Cmp nodes.
struct FilterNode {
  enum Kind { And, Or, Not, Cmp, IsNull, IsNotNull, BoolField } kind = Cmp;
  std::unique_ptr<FilterNode> a;                  // Not
  std::vector<std::unique_ptr<FilterNode>> items;  // And, Or: a chain of any length stays flat
  Operand l, r;
  Op op = Op::Eq;
  // bound comparison of a field with a constant
  enum Mode { Generic, TextConst, NumConst, BoolConst, Never } mode = Generic;
  // The constant as text for TextConst; when prefix is set, its trailing "*" has been removed.
  std::string ctext;
  double cnum = 0;
  bool prefix = false;
};

namespace {

// Parentheses and NOT nest no deeper than this (the parser and the
// evaluation recurse once per level).
constexpr int kMaxNesting = 200;

// Recursive descent with one token of lookahead in tok_. OR binds loosest, then AND, then NOT,
// then the comparison: "a = 1 OR b = 2 AND NOT c = 3" becomes Or(a = 1, And(b = 2, Not(c = 3))).
class Parser {
 public:
  // Reads the first token already, so a bad character at the start throws from the constructor.
  explicit Parser(const std::string& t) : s_(t) { advance(); }

  std::unique_ptr<FilterNode> parse() {
    // parseOr stops at the first token it can't use, so whatever is left here is an error; a
    // surplus ")" gets its own message.
    if (tok_.kind == Tok::End) fail("empty expression", tok_.pos);
    auto n = parseOr();
    if (tok_.kind == Tok::RParen) fail("unexpected \")\"", tok_.pos);
    if (tok_.kind != Tok::End) fail("unexpected \"" + tokenText(tok_) + "\"", tok_.pos);
    return n;
  }

  // Turns the byte offset into a character position counted from 1 by skipping UTF-8 continuation
  // bytes. In "é=5" the 5 is at byte 3; the é and the = count once each, which gives position 3.
  [[noreturn]] void fail(const std::string& what, size_t bytePos) const {
    size_t chars = 1;
    for (size_t i = 0; i < bytePos && i < s_.size(); ++i)
      if ((static_cast<unsigned char>(s_[i]) & 0xC0) != 0x80) ++chars;
    throw DatabaseError("Filter expression \"" + s_ + "\": " + what + " at position " + std::to_string(chars));
  }

 private:
  static std::string tokenText(const Token& t) {
    if (t.kind == Tok::String) return "'" + t.text + "'";
    return t.text;
  }

  // Bytes from 0x80 up are taken as letters, so names may hold any non-ASCII characters without
  // being decoded.
  static bool identStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
  static bool identChar(unsigned char c) { return identStart(c) || (c >= '0' && c <= '9'); }
  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // Reads the token at p_ into tok_ and moves p_ behind it. At the end of the text the token is
  // End, and calling again gives End again.
  void advance() {
    // Must be saved before tok_ is replaced: the previous kind decides below whether a "-" starts
    // a number.
    prev_ = tok_.kind;
    size_t i = p_;
    while (i < s_.size() && (s_[i] == ' ' || s_[i] == '\t' || s_[i] == '\r' || s_[i] == '\n')) ++i;
    tok_ = Token{};
    tok_.pos = i;
    if (i >= s_.size()) {
      p_ = i;
      return;
    }
    char c = s_[i];
    if (c == '(') {
      tok_.kind = Tok::LParen;
      tok_.text = "(";
      p_ = i + 1;
    } else if (c == ')') {
      tok_.kind = Tok::RParen;
      tok_.text = ")";
      p_ = i + 1;
    } else if (c == '\'') {
      size_t j = i + 1;
      std::string v;
      for (;;) {
        if (j >= s_.size()) fail("unterminated string", i);
        // Two quotes in a row stand for one quote in the text: 'it''s' reads as it's.
        if (s_[j] == '\'') {
          if (j + 1 < s_.size() && s_[j + 1] == '\'') {
            v.push_back('\'');
            j += 2;
            continue;
          }
          break;
        }
        v.push_back(s_[j++]);
      }
      tok_.kind = Tok::String;
      tok_.text = v;
      p_ = j + 1;
    } else if (c == '=' || c == '<' || c == '>') {
      size_t j = i + 1;
      // "=<" and "=>" are not operators: "=" becomes a token by itself and the next sign then
      // fails as an operand.
      if (c == '<' && j < s_.size() && (s_[j] == '>' || s_[j] == '=')) ++j;
      if (c == '>' && j < s_.size() && s_[j] == '=') ++j;
      tok_.kind = Tok::Op;
      tok_.text = s_.substr(i, j - i);
      p_ = j;
    } else if (digit(c) || (c == '.' && i + 1 < s_.size() && digit(s_[i + 1])) ||
               (c == '-' && i + 1 < s_.size() && (digit(s_[i + 1]) || s_[i + 1] == '.') && prev_ == Tok::Op)) {
      // A minus belongs to a number only right after a comparison operator: "a > -5" compares with
      // -5, while "a -5" ends in the unexpected character error.
      size_t j = i + (c == '-' ? 1 : 0);
      // The number of dots tells a number from a date: 3.5 has one, 31.12.2024 has two and goes to
      // parseDate. Three or more, or two after a minus, are an error.
      int dots = 0;
      while (j < s_.size() && (digit(s_[j]) || s_[j] == '.')) dots += s_[j++] == '.';
      std::string src = s_.substr(i, j - i);
      if (j < s_.size() && identChar(static_cast<unsigned char>(s_[j])) && !isKeywordAt(j))
        fail("invalid number \"" + src + s_[j] + "\"", i);
      if (dots <= 1) {
        tok_.kind = Tok::Number;
        tok_.text = src;
        tok_.num = std::strtod(src.c_str(), nullptr);
      } else if (dots == 2 && c != '-') {
        auto d = fmt::parseDate(src);
        if (!d) fail("invalid date \"" + src + "\"", i);
        double v = *d;
        // an optional time after a blank
        size_t k = j;
        while (k < s_.size() && s_[k] == ' ') ++k;
        // The time is taken only if a blank separates it and it has a colon. Otherwise the date
        // stands alone and j stays put, so that the digits are read as the next token.
        if (k > j && k < s_.size() && digit(s_[k])) {
          size_t e = k;
          while (e < s_.size() && (digit(s_[e]) || s_[e] == ':')) ++e;
          std::string ts = s_.substr(k, e - k);
          if (ts.find(':') != std::string::npos) {
            auto t = fmt::parseTime(ts);
            if (!t) fail("invalid time \"" + ts + "\"", k);
            // Milliseconds become a fraction of a day: 8:30 is 30600000 ms and adds about 0.354.
            v += static_cast<double>(*t) / 86400000.0;
            src = s_.substr(i, e - i);
            j = e;
          }
        }
        tok_.kind = Tok::Date;
        tok_.text = src;
        tok_.num = v;
      } else {
        fail("invalid number \"" + src + "\"", i);
      }
      p_ = j;
    } else if (c == '[') {
      // Brackets allow names with blanks, and names that spell a keyword, since this branch skips
      // the keyword test below: [Not] is a field. A name containing "]" can't be written.
      size_t j = s_.find(']', i + 1);
      if (j == std::string::npos) fail("missing \"]\"", i);
      tok_.kind = Tok::Ident;
      tok_.text = s_.substr(i + 1, j - i - 1);
      p_ = j + 1;
    } else if (identStart(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < s_.size() && identChar(static_cast<unsigned char>(s_[j]))) ++j;
      tok_.text = s_.substr(i, j - i);
      // Keywords match in any letter case; the token keeps the spelling of the source for messages
      // and field lookup.
      std::string u = text::toUpper(tok_.text);
      tok_.kind = u == "AND" ? Tok::And
                  : u == "OR" ? Tok::Or
                  : u == "NOT" ? Tok::Not
                  : u == "IS" ? Tok::Is
                  : u == "NULL" ? Tok::Null
                  : u == "TRUE" ? Tok::True
                  : u == "FALSE" ? Tok::False
                                 : Tok::Ident;
      p_ = j;
    } else {
      size_t j = i;
      std::string ch;
      text::appendUtf8(ch, text::nextCodePoint(s_, j));
      fail("unexpected character \"" + ch + "\"", i);
    }
  }

  // "5AND" and "5OR": a keyword may follow a number directly.
  bool isKeywordAt(size_t j) const {
    // Compares the whole word, so "5ORDER" is still an invalid number and not 5 followed by OR.
    size_t e = j;
    while (e < s_.size() && identChar(static_cast<unsigned char>(s_[e]))) ++e;
    std::string u = text::toUpper(s_.substr(j, e - j));
    return u == "AND" || u == "OR";
  }

  // A term without OR comes back unwrapped. This lets bind recognize a single comparison or an And
  // at the root; "a OR b OR c" gives one node with three items.
  std::unique_ptr<FilterNode> parseOr() {
    auto n = parseAnd();
    if (tok_.kind != Tok::Or) return n;
    auto m = std::make_unique<FilterNode>();
    m->kind = FilterNode::Or;
    m->items.push_back(std::move(n));
    while (tok_.kind == Tok::Or) {
      advance();
      m->items.push_back(parseAnd());
    }
    return m;
  }
  std::unique_ptr<FilterNode> parseAnd() {
    auto n = parseNot();
    if (tok_.kind != Tok::And) return n;
    auto m = std::make_unique<FilterNode>();
    m->kind = FilterNode::And;
    m->items.push_back(std::move(n));
    while (tok_.kind == Tok::And) {
      advance();
      m->items.push_back(parseNot());
    }
    return m;
  }
  // One level deeper (a parenthesis or NOT) while it lives.
  struct Level {
    // When the limit is passed, the constructor throws and the destructor doesn't run, so depth_
    // stays raised. That is harmless because the error ends the parse.
    Level(Parser& p, size_t pos) : p_(p) {
      if (++p_.depth_ > kMaxNesting) p_.fail("expression nested too deeply", pos);
    }
    ~Level() { --p_.depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    Parser& p_;
  };
  // NOT takes in the whole comparison after it but no following AND: "NOT a = 1 AND b = 2" is
  // And(Not(a = 1), b = 2).
  std::unique_ptr<FilterNode> parseNot() {
    if (tok_.kind == Tok::Not) {
      Level level(*this, tok_.pos);
      advance();
      auto m = std::make_unique<FilterNode>();
      m->kind = FilterNode::Not;
      m->a = parseNot();
      return m;
    }
    return parsePrimary();
  }
  std::unique_ptr<FilterNode> parsePrimary() {
    if (tok_.kind == Tok::LParen) {
      Level level(*this, tok_.pos);
      advance();
      // Tested before parseOr, which would otherwise complain about a missing operand.
      if (tok_.kind == Tok::RParen) fail("empty parentheses", tok_.pos);
      auto n = parseOr();
      if (tok_.kind != Tok::RParen) fail("missing \")\"", tok_.pos);
      advance();
      return n;
    }
    Operand l = parseOperand();
    auto n = std::make_unique<FilterNode>();
    n->l = l;
    if (tok_.kind == Tok::Is) {
      advance();
      bool neg = false;
      if (tok_.kind == Tok::Not) {
        neg = true;
        advance();
      }
      if (tok_.kind != Tok::Null) fail("expected NULL", tok_.pos);
      advance();
      n->kind = neg ? FilterNode::IsNotNull : FilterNode::IsNull;
      return n;
    }
    if (tok_.kind != Tok::Op) {
      if (l.kind == Operand::FieldRef &&
          (tok_.kind == Tok::And || tok_.kind == Tok::Or || tok_.kind == Tok::RParen || tok_.kind == Tok::End)) {
        n->kind = FilterNode::BoolField;  // a logical field standing alone
        return n;
      }
      fail(tok_.kind == Tok::End ? std::string("expected a comparison operator at the end")
                                 : "expected a comparison operator before \"" + tokenText(tok_) + "\"",
           tok_.pos);
    }
    // o refers to the text inside tok_, so the operator has to be mapped before advance() replaces
    // the token. The tokenizer yields six operators, hence the last case needs no test.
    const std::string& o = tok_.text;
    n->op = o == "=" ? Op::Eq : o == "<>" ? Op::Ne : o == "<" ? Op::Lt : o == ">" ? Op::Gt : o == "<=" ? Op::Le : Op::Ge;
    advance();
    n->r = parseOperand();
    n->kind = FilterNode::Cmp;
    return n;
  }
  Operand parseOperand() {
    Operand o;
    o.pos = tok_.pos;
    switch (tok_.kind) {
      case Tok::Ident: {
        o.kind = Operand::FieldRef;
        o.text = tok_.text;
        // Copied together with its position because advance() overwrites the token, and only the
        // next token shows whether the name was meant as a function call.
        std::string name = tok_.text;
        size_t at = tok_.pos;
        advance();
        if (tok_.kind == Tok::LParen) fail("unknown function \"" + name + "\"", at);
        return o;
      }
      case Tok::String: o.kind = Operand::String; break;
      case Tok::Number: o.kind = Operand::Number; break;
      case Tok::Date: o.kind = Operand::Date; break;
      case Tok::True:
      case Tok::False:
        o.kind = Operand::Bool;
        o.num = tok_.kind == Tok::True ? 1 : 0;
        break;
      case Tok::Null: o.kind = Operand::Null; break;
      case Tok::End: fail("expected a field or a value at the end", tok_.pos);
      default: fail("expected a field or a value before \"" + tokenText(tok_) + "\"", tok_.pos);
    }
    o.text = tok_.text;
    // For True and False the token's num is 0, so copying it would turn True into False.
    if (o.kind != Operand::Bool) o.num = tok_.num;
    advance();
    return o;
  }

  // A reference, not a copy: the text must outlive the parser.
  const std::string& s_;
  size_t p_ = 0;
  Token tok_;
  Tok prev_ = Tok::End;
  int depth_ = 0;
};

// The operator to use once the two sides are swapped: "5 < a" becomes "a > 5". Eq and Ne are
// symmetric and stay.
Op flip(Op o) {
  switch (o) {
    case Op::Lt: return Op::Gt;
    case Op::Gt: return Op::Lt;
    case Op::Le: return Op::Ge;
    case Op::Ge: return Op::Le;
    default: return o;
  }
}

// c is the sign of a three-way comparison of left with right, as cmpNum and std::string::compare
// give it.
bool holds(Op o, int c) {
  switch (o) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    case Op::Ge: return c >= 0;
  }
  return false;
}

// Puts numbers, logicals, dates and times on one scale of doubles so that different kinds can be
// compared; times are fractions of a day, so noon is 0.5. Null, text and bytes give false and
// leave out untouched.
bool numberOf(const Variant& v, double& out) {
  switch (v.kind()) {
    case tables::ValueKind::Float: out = v.asFloat(); return true;
    case tables::ValueKind::Integer: out = static_cast<double>(v.asInteger()); return true;
    case tables::ValueKind::Logical: out = v.asLogical() ? 1 : 0; return true;
    case tables::ValueKind::Date: out = v.asDate(); return true;
    case tables::ValueKind::Time: out = v.asTime() / 86400000.0; return true;
    case tables::ValueKind::DateTime: out = v.asDateTime(); return true;
    default: return false;
  }
}

// NaN is neither less nor greater, so it gives 0 and counts as equal to any number. equalityTerm
// and EqualityIndex both have to allow for that.
int cmpNum(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }

bool isTextType(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }
bool isTimeType(FieldType t) { return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime; }

// Same message form as Parser::fail, for errors found when the parser is gone.
[[noreturn]] void bindFail(const std::string& text, const std::string& what, size_t bytePos) {
  size_t chars = 1;
  for (size_t i = 0; i < bytePos && i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++chars;
  throw DatabaseError("Filter expression \"" + text + "\": " + what + " at position " + std::to_string(chars));
}

}  // namespace

// Syntax errors throw here; unknown fields and mismatched types show up in bind.
FilterExpr::FilterExpr(const std::string& text) : text_(text) {
  Parser p(text_);
  root_ = p.parse();
}

FilterExpr::~FilterExpr() = default;

namespace {

// Sets usesCalc but doesn't clear it, so one flag can gather the answer over the whole tree.
void bindOperand(const std::string& text, Operand& o, const DataSet& ds, bool& usesCalc) {
  if (o.kind != Operand::FieldRef) return;
  Field* f = ds.FindField(o.text);
  if (!f) bindFail(text, "field \"" + o.text + "\" not found", o.pos);
  o.slot = f->Index();
  o.type = f->DataType();
  if (f->IsCalculated()) usesCalc = true;
}

void bindNode(const std::string& text, FilterNode& n, const DataSet& ds, bool& usesCalc) {
  switch (n.kind) {
    case FilterNode::And:
    case FilterNode::Or:
      for (auto& item : n.items) bindNode(text, *item, ds, usesCalc);
      return;
    case FilterNode::Not: bindNode(text, *n.a, ds, usesCalc); return;
    case FilterNode::IsNull:
    case FilterNode::IsNotNull:
    case FilterNode::BoolField: bindOperand(text, n.l, ds, usesCalc); return;
    case FilterNode::Cmp: break;
  }
  bindOperand(text, n.l, ds, usesCalc);
  bindOperand(text, n.r, ds, usesCalc);
  // Puts the field on the left, so that the modes below need to handle a field against a constant
  // in that order only.
  if (n.l.kind != Operand::FieldRef && n.r.kind == Operand::FieldRef) {
    std::swap(n.l, n.r);
    n.op = flip(n.op);
  }
  n.mode = FilterNode::Generic;
  // Two fields or two constants stay Generic and are left to evalGeneric.
  if (n.l.kind != Operand::FieldRef || n.r.kind == Operand::FieldRef) return;
  const Operand& c = n.r;
  if (c.kind == Operand::Null) {
    n.mode = FilterNode::Never;  // "= NULL" compares with nothing; IS NULL tests for null
    return;
  }
  FieldType t = n.l.type;
  if (isTextType(t)) {
    n.mode = FilterNode::TextConst;
    // Uses the constant as written, even a number: a text field compared with 007 is compared with
    // "007", not with "7".
    n.ctext = c.text;
    // 'Sm*' with = or <> tests for the prefix "Sm". With the other operators, the star is an
    // ordinary character.
    if (c.kind == Operand::String && !n.ctext.empty() && n.ctext.back() == '*' && (n.op == Op::Eq || n.op == Op::Ne)) {
      n.prefix = true;
      n.ctext.pop_back();
    }
    return;
  }
  if (t == FieldType::Boolean) {
    n.mode = FilterNode::BoolConst;
    if (c.kind == Operand::Bool || c.kind == Operand::Number) {
      n.cnum = c.num != 0;
    } else if (c.kind == Operand::String) {
      std::string u = text::toUpper(c.text);
      if (u == "TRUE" || u == "T")
        n.cnum = 1;
      else if (u == "FALSE" || u == "F")
        n.cnum = 0;
      else
        bindFail(text, "type mismatch for field \"" + n.l.text + "\"", c.pos);
    } else {
      bindFail(text, "type mismatch for field \"" + n.l.text + "\"", c.pos);
    }
    return;
  }
  n.mode = FilterNode::NumConst;
  // A plain number is accepted for a date field too and is then read as serial days; a date for a
  // number field is refused below.
  if (c.kind == Operand::Number || c.kind == Operand::Bool) {
    n.cnum = c.num;
  } else if (c.kind == Operand::Date) {
    if (!isTimeType(t)) bindFail(text, "type mismatch for field \"" + n.l.text + "\"", c.pos);
    n.cnum = c.num;
  } else {  // a string constant for a number or date field
    std::optional<double> v;
    // The result must be in the unit numberOf gives for the row's value: a time of six hours,
    // 21600000 ms, becomes 0.25.
    if (isTimeType(t)) {
      v = t == FieldType::Time ? (fmt::parseTime(c.text) ? std::optional<double>(*fmt::parseTime(c.text) / 86400000.0)
                                                        : std::nullopt)
                               : fmt::parseDateTime(c.text);
    } else {
      // The decimal point is tried first and the current separator only if that fails, so a text
      // that both could read follows the point.
      v = fmt::parseFloat(c.text, '.');
      if (!v) v = fmt::parseFloat(c.text, fmt::decimalSeparator());
    }
    if (!v) bindFail(text, "type mismatch for field \"" + n.l.text + "\"", c.pos);
    n.cnum = *v;
  }
}

Variant constValue(const Operand& o) {
  switch (o.kind) {
    case Operand::String: return Variant::string(o.text);
    case Operand::Number: return Variant::real(o.num);
    case Operand::Date: return Variant::dateTime(o.num);
    case Operand::Bool: return Variant::logical(o.num != 0);
    default: return Variant::null();
  }
}

// Values that are neither text nor bytes go through their number, so a date becomes the text of
// its serial days and true that of 1.
std::string textOf(const Variant& v) {
  switch (v.kind()) {
    case tables::ValueKind::Null: return {};
    case tables::ValueKind::String: return v.asString();
    case tables::ValueKind::Bytes: return v.asBytes();
    default: {
      double d = 0;
      numberOf(v, d);
      return fmt::floatToStr(d);
    }
  }
}

bool evalGeneric(const FilterNode& n, const Record& r) {
  Variant a = n.l.kind == Operand::FieldRef ? r[static_cast<size_t>(n.l.slot)] : constValue(n.l);
  Variant b = n.r.kind == Operand::FieldRef ? r[static_cast<size_t>(n.r.slot)] : constValue(n.r);
  // A null in a text field counts as text and reads as empty. Two null text fields are therefore
  // equal, while two null number fields match under no operator.
  bool aText = a.kind() == tables::ValueKind::String || (a.isNull() && n.l.kind == Operand::FieldRef && isTextType(n.l.type));
  bool bText = b.kind() == tables::ValueKind::String || (b.isNull() && n.r.kind == Operand::FieldRef && isTextType(n.r.type));
  if (aText && bText) return holds(n.op, textOf(a).compare(textOf(b)));
  double x, y;
  if (numberOf(a, x) && numberOf(b, y)) return holds(n.op, cmpNum(x, y));
  // Text against a number is compared as text, by character: "10" against 9 is less, because "1"
  // sorts before "9". Null matches nothing here.
  if (aText || bText) {
    if (a.isNull() || b.isNull()) return false;
    return holds(n.op, textOf(a).compare(textOf(b)));
  }
  return false;
}

bool evalNode(const FilterNode& n, const Record& r) {
  switch (n.kind) {
    case FilterNode::And:
      for (auto& item : n.items)
        if (!evalNode(*item, r)) return false;
      return true;
    case FilterNode::Or:
      for (auto& item : n.items)
        if (evalNode(*item, r)) return true;
      return false;
    // Plain inversion without a third, unknown state: for a null number field "Price = 5" is
    // false, so "NOT Price = 5" is true, although "Price <> 5" is false as well.
    case FilterNode::Not: return !evalNode(*n.a, r);
    case FilterNode::IsNull:
      return n.l.kind == Operand::FieldRef ? r[static_cast<size_t>(n.l.slot)].isNull() : n.l.kind == Operand::Null;
    case FilterNode::IsNotNull:
      return n.l.kind == Operand::FieldRef ? !r[static_cast<size_t>(n.l.slot)].isNull() : n.l.kind != Operand::Null;
    // Any nonzero number counts as true; null and text give false.
    case FilterNode::BoolField: {
      const Variant& v = r[static_cast<size_t>(n.l.slot)];
      double d = 0;
      return numberOf(v, d) && d != 0;
    }
    case FilterNode::Cmp: break;
  }
  switch (n.mode) {
    case FilterNode::Never: return false;
    case FilterNode::TextConst: {
      const Variant& v = r[static_cast<size_t>(n.l.slot)];
      static const std::string empty;
      // A null reads as empty text, so it passes both Name <> 'A' and Name < 'A'.
      const std::string& s = v.kind() == tables::ValueKind::String ? v.asString() : empty;
      if (n.prefix) {
        bool starts = s.compare(0, n.ctext.size(), n.ctext) == 0 && s.size() >= n.ctext.size();
        return n.op == Op::Eq ? starts : !starts;
      }
      // Compares byte by byte with regard to letter case. Equal thus means identical bytes, which
      // the hashing in EqualityIndex depends on.
      return holds(n.op, s.compare(n.ctext));
    }
    case FilterNode::NumConst:
    case FilterNode::BoolConst: {
      double d;
      // A null passes no operator, not even <>.
      if (!numberOf(r[static_cast<size_t>(n.l.slot)], d)) return false;
      if (n.mode == FilterNode::BoolConst) d = d != 0;
      return holds(n.op, cmpNum(d, n.cnum));
    }
    case FilterNode::Generic: break;
  }
  return evalGeneric(n, r);
}

// The equality term a bound node is, if it is one.
std::optional<EqualityTerm> equalityTerm(const FilterNode& n) {
  EqualityTerm t;
  // IS NULL works as an equality because null can be hashed like a fixed value.
  if (n.kind == FilterNode::IsNull && n.l.kind == Operand::FieldRef) {
    t.kind = EqualityTerm::Null;
    t.slot = n.l.slot;
    return t;
  }
  // A term left out merely makes the candidates more numerous, whereas a wrong one would lose
  // rows; so anything but a plain equality gives none.
  if (n.kind != FilterNode::Cmp || n.op != Op::Eq || n.l.kind != Operand::FieldRef) return std::nullopt;
  t.slot = n.l.slot;
  // A prefix can't be found by the hash of the whole text.
  if (n.mode == FilterNode::TextConst && !n.prefix) {
    t.kind = EqualityTerm::Text;
    t.text = n.ctext;
    return t;
  }
  if (n.mode == FilterNode::NumConst && !std::isnan(n.cnum)) {
    t.kind = EqualityTerm::Number;
    t.num = n.cnum;
    return t;
  }
  return std::nullopt;
}

// The result depends on the order of the calls, so building and lookup must go through the terms
// in the same order.
std::size_t mix(std::size_t h, std::size_t k) { return h ^ (k + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); }

std::size_t textHash(std::string_view s) { return std::hash<std::string_view>{}(s); }
// 0.0 and -0.0 compare equal, so both must give the same hash.
std::size_t numberHash(double d) { return std::hash<double>{}(d == 0 ? 0.0 : d); }
std::size_t nullHash(bool isNull) { return isNull ? 0x51ed27 : 0x2f0b3c; }

}  // namespace

void FilterExpr::bind(const DataSet& ds) {
  usesCalc_ = false;
  bindNode(text_, *root_, ds, usesCalc_);
  bound_ = true;
  terms_.clear();
  // One calculated field anywhere leaves terms_ empty, even if other parts are plain equalities.
  if (usesCalc_) return;
  // Under And every item must hold, so the equalities narrow the rows even when other items give
  // no term: "a = 1 AND b > 3" yields the term for a. Or and Not yield none, since rows may match
  // without the equality.
  if (root_->kind == FilterNode::And) {
    for (auto& item : root_->items)
      if (auto t = equalityTerm(*item)) terms_.push_back(std::move(*t));
  } else if (auto t = equalityTerm(*root_)) {
    terms_.push_back(std::move(*t));
  }
}

// values must have the field order of the data set given to bind; before binding the slots are -1
// and index nothing.
bool FilterExpr::eval(const Record& values) const { return evalNode(*root_, values); }

// Takes only slot and kind from the terms, not their constants, so an index built for "a = 1" also
// serves "a = 7". The numbers stored are positions in rows, so they hold only while that list
// keeps its order and values.
EqualityIndex::EqualityIndex(const std::vector<EqualityTerm>& terms, const std::vector<const Record*>& rows) {
  for (const EqualityTerm& t : terms) key_.emplace_back(t.slot, t.kind);
  for (size_t i = 0; i < rows.size(); ++i) {
    const Record& r = *rows[i];
    std::size_t h = 0;
    bool never = false;
    for (const auto& [slot, kind] : key_) {
      const Variant& v = r[static_cast<size_t>(slot)];
      switch (kind) {
        case EqualityTerm::Text:
          // Null hashes as empty text, matching how evalNode compares it.
          h = mix(h, textHash(v.kind() == tables::ValueKind::String ? std::string_view(v.asString()) : std::string_view()));
          break;
        case EqualityTerm::Number: {
          double d = 0;
          if (!numberOf(v, d)) {
            never = true;  // equals no number
            break;
          }
          if (std::isnan(d)) {
            usable_ = false;  // compares equal to every number
            // Such a row would have to be in the bucket of each number, so the whole index is
            // given up and later rows aren't read.
            rows_.clear();
            return;
          }
          h = mix(h, numberHash(d));
          break;
        }
        case EqualityTerm::Null: h = mix(h, nullHash(v.isNull())); break;
      }
      if (never) break;
    }
    // Rows are added in rising order, so each bucket keeps the order of rows.
    if (!never) rows_[h].push_back(static_cast<uint32_t>(i));
  }
}

// Slots and kinds must agree position by position: the same terms in another order are refused,
// since their hash would differ.
bool EqualityIndex::serves(const std::vector<EqualityTerm>& terms) const {
  if (terms.size() != key_.size()) return false;
  for (size_t i = 0; i < terms.size(); ++i)
    if (terms[i].slot != key_[i].first || terms[i].kind != key_[i].second) return false;
  return true;
}

// Meaningful only for terms that serves() accepts and while usable_ holds. Different keys can
// share a hash, so the rows returned may include some that don't match. The reference points into
// the index, or to the static empty list when no row has the hash.
const std::vector<uint32_t>& EqualityIndex::candidates(const std::vector<EqualityTerm>& terms) const {
  static const std::vector<uint32_t> none;
  std::size_t h = 0;
  for (const EqualityTerm& t : terms) {
    switch (t.kind) {
      case EqualityTerm::Text: h = mix(h, textHash(t.text)); break;
      case EqualityTerm::Number: h = mix(h, numberHash(t.num)); break;
      case EqualityTerm::Null: h = mix(h, nullHash(true)); break;
    }
  }
  auto it = rows_.find(h);
  return it == rows_.end() ? none : it->second;
}

}  // namespace rt::data::detail
