/*
 * Turns one statement of the program's SQL dialect into text that SQLite can run, together with
 * what a caller needs beside that text: parameter order, result columns, fields touched and index
 * hints. The statement is first cut into tokens, then a recursive translator walks half-open
 * ranges of token indexes and writes SQLite text as it goes, looking names up through a chain of
 * scopes, one for a SELECT and one for each SELECT around it. Order counts: FROM is read before
 * the select list because it fills the scope, and parameters get their numbers in the order they
 * are translated. Side results gather in one Translation object that the nested calls share, and
 * an error leaves as an SqlError carrying its position.
 */
#include "runtime/sql/translator.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <unordered_map>

#include "runtime/text/codepage.h"
#include "runtime/text/strings.h"

namespace rt::sql::detail {

namespace {

// Bytes from 0x80 up count as letters, so a name with multi-byte characters stays one token. The
// argument is an unsigned char because isalpha and isalnum are undefined for negative values.
bool isIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool isIdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

using text::equalsNoCase;
using text::toUpper;

// Quotes inside the text are doubled, so O'Brien becomes 'O''Brien' and the literal ends where it
// should.
std::string quoteString(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// Words of the dialect that are never a column or an alias where they stand.
const std::set<std::string>& reservedWords() {
  // Entries are upper case, so callers fold a word before looking it up. These words stop tableRef
  // and the select list from taking the start of the next clause for an alias: in FROM t WHERE,
  // the word WHERE is not one.
  static const std::set<std::string> words = {
      "SELECT", "FROM",  "WHERE",   "GROUP",    "HAVING", "ORDER",   "UNION", "BY",     "AND",    "OR",
      "NOT",    "IS",    "NULL",    "IN",       "LIKE",   "ESCAPE",  "BETWEEN", "EXISTS", "CASE",   "WHEN",
      "THEN",   "ELSE",  "END",     "AS",       "ASC",    "DESC",    "DISTINCT", "ALL",   "LEFT",   "RIGHT",
      "FULL",   "INNER", "OUTER",   "CROSS",    "JOIN",   "ON",      "NATURAL", "SET",    "VALUES", "INTO",
      "INSERT", "UPDATE", "DELETE", "ASCENDING", "DESCENDING"};
  return words;
}

// Keywords passed through into SQLite text inside expressions.
const std::set<std::string>& expressionKeywords() {
  // Each word here is in the reserved set too. The translator tests this set first, so a word such
  // as AND passes through, while one found only in the reserved set, such as FROM, is an error
  // inside an expression.
  static const std::set<std::string> words = {"AND", "OR",   "NOT",  "IS",   "NULL", "IN",  "LIKE", "ESCAPE",
                                              "BETWEEN", "EXISTS", "CASE", "WHEN", "THEN", "ELSE", "END",
                                              "ASC", "DESC", "DISTINCT", "ALL"};
  return words;
}

// Expects the name already in upper case.
bool isAggregate(const std::string& u) { return u == "COUNT" || u == "SUM" || u == "MIN" || u == "MAX" || u == "AVG"; }

}  // namespace

// Doubling an inner double quote keeps any field or alias name in one piece, and quoting lets a
// name that is an SQLite keyword work as a name.
std::string quoteIdent(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Tables are read under the "c" name (see fromClause) and written under the "v" name (see target
// and insertStmt). For id 3 these are c3 and v3.
std::string cacheName(int id) { return "c" + std::to_string(id); }
std::string vtabName(int id) { return "v" + std::to_string(id); }

// Several storage types fold into one result type: Currency and Bcd are reported as Float, for
// example. There is no default label, so a compiler can warn about an enumerator left out; a value
// outside the enumeration ends as String.
ColumnType columnTypeOf(tables::FieldType t) {
  using tables::FieldType;
  switch (t) {
    case FieldType::String: return ColumnType::String;
    case FieldType::Memo:
    case FieldType::FmtMemo: return ColumnType::Memo;
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::Ole:
    case FieldType::Bytes: return ColumnType::Blob;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd: return ColumnType::Float;
    case FieldType::Integer:
    case FieldType::AutoInc: return ColumnType::Integer;
    case FieldType::SmallInt: return ColumnType::SmallInt;
    case FieldType::Logical: return ColumnType::Boolean;
    case FieldType::Date: return ColumnType::Date;
    case FieldType::Time: return ColumnType::Time;
    case FieldType::Timestamp: return ColumnType::DateTime;
  }
  return ColumnType::String;
}

// Turns a byte offset into a line and column, both counted from 1. UTF-8 continuation bytes
// (10xxxxxx) do not move the column: in "é x" the x is at byte 3 but in column 3, not 4. An offset
// past the end stops at the end.
std::string positionText(const std::string& statement, size_t pos) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < pos && i < statement.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(statement[i]);
    if (c == '\n') {
      ++line;
      col = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

std::string errorText(const std::string& statement, size_t pos, const std::string& what) {
  return what + " at " + positionText(statement, pos) + " in SQL: " + statement;
}

// Quoted tokens hold their text without the quotes, and a parameter holds its name without the
// colon. The position of a token is the byte offset of its first character, quote or colon
// included.
std::vector<Token> tokenize(const std::string& s) {
  std::vector<Token> out;
  size_t i = 0;
  const size_t n = s.size();
  auto fail = [&](size_t pos, const std::string& what) { throw SqlError(errorText(s, pos, what)); };
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    // Tested before the operators, or the two dashes would become two minus signs. The newline is
    // left for the whitespace branch above.
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      if (end == std::string::npos) fail(i, "Unterminated comment");
      i = end + 2;
      continue;
    }
    Token t;
    t.pos = i;
    if (c == '"' || c == '\'') {
      t.kind = c == '"' ? TokKind::DQuoted : TokKind::SQuoted;
      ++i;
      for (;;) {
        if (i >= n) fail(t.pos, std::string("Unterminated string ") + static_cast<char>(c));
        if (static_cast<unsigned char>(s[i]) == c) {
          // A doubled quote stands for one quote and the text goes on: 'it''s' gives it's. A quote
          // followed by anything else ends the token.
          if (i + 1 < n && static_cast<unsigned char>(s[i + 1]) == c) {
            t.text += s[i];
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        t.text += s[i++];
      }
    } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      t.kind = TokKind::Number;
      while (i < n && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) t.text += s[i++];
      // The exponent is taken only when a digit follows the e and its optional sign. For 1e+5 the
      // "e+" is copied first and the digits after it; for 1e nothing is taken, and the identifier
      // test below rejects it.
      if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) {
          t.text += s.substr(i, j - i);
          i = j;
          while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) t.text += s[i++];
        }
      }
      // The loop above takes digits and dots in any mix, so 1.2.3 arrives here as one text and is
      // refused as a whole.
      if (std::count(t.text.begin(), t.text.end(), '.') > 1) fail(t.pos, "Malformed number " + t.text);
      if (i < n && isIdentStart(static_cast<unsigned char>(s[i]))) fail(t.pos, "Malformed number " + t.text + s[i]);
    } else if (isIdentStart(c)) {
      t.kind = TokKind::Ident;
      while (i < n && isIdentChar(static_cast<unsigned char>(s[i]))) t.text += s[i++];
    } else if (c == ':' && i + 1 < n && isIdentStart(static_cast<unsigned char>(s[i + 1]))) {
      t.kind = TokKind::Param;
      ++i;
      while (i < n && isIdentChar(static_cast<unsigned char>(s[i]))) t.text += s[i++];
    } else {
      t.kind = TokKind::Op;
      // Two-character operators are tried first, otherwise "<=" would split into "<" and "=". At
      // the last byte substr gives a single character, which matches none of them.
      std::string two = s.substr(i, 2);
      if (two == "<>" || two == "<=" || two == ">=" || two == "!=" || two == "||") {
        t.text = two;
        i += 2;
      } else if (std::string("(),.*+-/=<>;").find(static_cast<char>(c)) != std::string::npos) {
        t.text = std::string(1, static_cast<char>(c));
        ++i;
      } else {
        std::string ch;
        size_t j = i;
        // Moves j past the whole character, so the message does not show half of a multi-byte one.
        text::nextCodePoint(s, j);
        ch = s.substr(i, j - i);
        fail(i, "Unexpected character " + ch);
      }
    }
    out.push_back(std::move(t));
  }
  // One trailing semicolon ends the statement.
  if (!out.empty() && out.back().kind == TokKind::Op && out.back().text == ";") out.pop_back();
  // The closing End token is not part of the statement, but tk() falls back to it for a look past
  // the end. Its position is the text's length, so errors there point behind the last character.
  Token end;
  end.kind = TokKind::End;
  end.pos = n;
  out.push_back(end);
  return out;
}

// Lists each name once, in order of first appearance, compared without case and spelled as first
// met. This can differ from the order in Translation::params: in SELECT :a FROM t JOIN u ON u.x =
// :b this gives a, b, while the translator reads FROM first and numbers b as 1.
std::vector<std::string> parameterNames(const std::string& statement) {
  std::vector<std::string> names;
  for (const Token& t : tokenize(statement)) {
    if (t.kind != TokKind::Param) continue;
    bool seen = false;
    for (const std::string& n : names) seen = seen || equalsNoCase(n, t.text);
    if (!seen) names.push_back(t.text);
  }
  return names;
}

namespace {

// Serves one statement and then is spent, since run() moves the result out. Methods take token
// indexes, and a range [b, e) excludes e.
class Translator {
 public:
  Translator(const std::string& stmt, Resolver& r) : stmt_(stmt), toks_(tokenize(stmt)), res_(r) {}

  Translation run() {
    // Leaves out the End token. The count is zero for blank text, for comments alone and for a
    // single semicolon.
    const size_t n = toks_.size() - 1;
    if (n == 0) fail(0, "Empty statement");
    for (size_t i = 0; i < n; ++i)
      if (op(i, ";")) fail(i, "Only one statement can be run at a time");
    // Called only for its check that parentheses balance over the whole statement; the positions
    // are thrown away. Later scans that merely count depth depend on this having passed.
    topLevel(0, n, [](size_t) { return false; });
    if (kw(0, "SELECT")) {
      out_.kind = Translation::Kind::Select;
      // Only this call passes a place for the result columns and sets the top flag; sub-queries
      // and INSERT ... SELECT pass neither.
      out_.sql = select(0, n, nullptr, &out_.columns, true);
    } else if (kw(0, "INSERT")) {
      insertStmt(n);
    } else if (kw(0, "UPDATE")) {
      updateStmt(n);
    } else if (kw(0, "DELETE")) {
      deleteStmt(n);
    } else {
      fail(0, "Unknown statement " + quoted(0));
    }
    return std::move(out_);
  }

 private:
  // One table of a FROM list, or the target of an UPDATE or DELETE. The id is the resolver's
  // number for the table.
  struct ScopeEntry {
    std::string alias;  // as emitted (the statement's alias or a made-up one)
    int id = -1;
  };
  // The names one SELECT can see. The outer pointer leads to the enclosing SELECT, which is how a
  // correlated sub-query reaches its columns; it points at a local of a call still running, so a
  // Scope must not be kept after that call returns.
  struct Scope {
    std::vector<ScopeEntry> tables;
    const Scope* outer = nullptr;
    std::vector<std::string> outputNames;  // usable in GROUP BY, HAVING, ORDER BY
    bool outputsVisible = false;
  };
  // An id of -1 marks an output name of the select list, which has no table or field behind it, so
  // test the id before indexing fields with it.
  struct ColumnRef {
    int id = -1;
    int field = -1;
    std::string name;  // the field's or output's name as SQLite knows it
  };

  // Clamps the index to the End token, so callers can look several tokens ahead without checking
  // the range.
  const Token& tk(size_t i) const { return toks_[std::min(i, toks_.size() - 1)]; }
  // The word must be passed in upper case. A quoted name has another token kind, so "select" in
  // quotes is not taken for the keyword.
  bool kw(size_t i, const char* w) const { return tk(i).kind == TokKind::Ident && toUpper(tk(i).text) == w; }
  bool op(size_t i, const char* o) const { return tk(i).kind == TokKind::Op && tk(i).text == o; }
  bool reserved(size_t i) const {
    return tk(i).kind == TokKind::Ident && reservedWords().count(toUpper(tk(i).text)) > 0;
  }
  // How a token is shown in an error message; the quotes or colon that the tokenizer removed are
  // put back.
  std::string quoted(size_t i) const {
    const Token& t = tk(i);
    if (t.kind == TokKind::End) return "end of statement";
    if (t.kind == TokKind::DQuoted) return "\"" + t.text + "\"";
    if (t.kind == TokKind::SQuoted) return "'" + t.text + "'";
    if (t.kind == TokKind::Param) return ":" + t.text;
    return "\"" + t.text + "\"";
  }
  // Takes a token index, not a byte offset. Being noreturn, it can end a branch of a function that
  // otherwise has to return a value.
  [[noreturn]] void fail(size_t i, const std::string& what) const { throw SqlError(errorText(stmt_, tk(i).pos, what)); }
  void expect(size_t i, const char* o) const {
    if (!op(i, o)) fail(i, std::string("Expected ") + o + " instead of " + quoted(i));
  }

  // Token i must be the opening parenthesis. Returns the index of its partner inside the range,
  // and fails if that lies at e or beyond.
  size_t matchParen(size_t i, size_t e) const {
    int depth = 0;
    for (size_t j = i; j < e; ++j) {
      if (op(j, "(")) ++depth;
      if (op(j, ")") && --depth == 0) return j;
    }
    fail(i, "Unbalanced parenthesis");
  }

  // Positions of depth-0 tokens in [b, e) satisfying pred.
  template <class Pred>
  std::vector<size_t> topLevel(size_t b, size_t e, Pred pred) const {
    // The open stack holds the positions of unclosed parentheses, so an error can point at the one
    // left open. In "a, f(b, c), d" a search for commas finds two, because the one inside the call
    // has a non-empty stack. The predicate is not asked about parentheses themselves.
    std::vector<size_t> at, open;
    for (size_t j = b; j < e; ++j) {
      if (op(j, "(")) open.push_back(j);
      else if (op(j, ")")) {
        if (open.empty()) fail(j, "Unbalanced parenthesis");
        open.pop_back();
      } else if (open.empty() && pred(j)) {
        at.push_back(j);
      }
    }
    if (!open.empty()) fail(open.back(), "Unbalanced parenthesis");
    return at;
  }

  // Gives the numbered SQLite placeholder of a parameter. A name met again, in any case, gets its
  // old number: :id, :name, :ID become ?1, ?2, ?1, so the caller binds one value for both uses.
  std::string param(const std::string& name) {
    for (size_t i = 0; i < out_.params.size(); ++i)
      if (equalsNoCase(out_.params[i], name)) return "?" + std::to_string(i + 1);
    out_.params.push_back(name);
    return "?" + std::to_string(out_.params.size());
  }

  // ---- table references -------------------------------------------------

  struct TableRefSyntax {
    // The table's name as written, with the parts around dots joined again: orders.db is three
    // tokens but one name here.
    std::string spelled;
    size_t tokIndex = 0;
    std::string alias;
    // The first token behind the reference and its alias, where the caller goes on.
    size_t next = 0;
  };

  TableRefSyntax tableRef(size_t i, size_t e, bool allowAlias) {
    TableRefSyntax r;
    r.tokIndex = i;
    if (tk(i).kind == TokKind::DQuoted) {
      r.spelled = tk(i).text;
      ++i;
    } else if (tk(i).kind == TokKind::Ident && !reserved(i)) {
      r.spelled = tk(i).text;
      ++i;
      // After a dot only the token kind is checked, so a reserved word is accepted as a later part
      // of a name, while the first part must not be reserved unless quoted.
      while (i + 1 < e && op(i, ".") && tk(i + 1).kind == TokKind::Ident) {
        r.spelled += "." + tk(i + 1).text;
        i += 2;
      }
    } else if (op(i, "(")) {
      fail(i, "Sub-queries in FROM are not supported");
    } else {
      fail(i, "Expected a table name instead of " + quoted(i));
    }
    if (r.spelled.empty()) fail(r.tokIndex, "Empty table name");
    if (allowAlias && i < e) {
      if (kw(i, "AS")) {
        ++i;
        if (tk(i).kind != TokKind::Ident || reserved(i)) fail(i, "Expected an alias instead of " + quoted(i));
      }
      // AS is optional, so any following word that is not reserved is an alias. "orders.db o LEFT
      // JOIN" gives alias o, and without the o the word LEFT would stop here.
      if (tk(i).kind == TokKind::Ident && !reserved(i)) {
        r.alias = tk(i).text;
        ++i;
      }
    }
    r.next = i;
    return r;
  }

  int resolveTable(const TableRefSyntax& r) {
    int id = res_.table(r.spelled, tk(r.tokIndex).pos);
    return id;
  }

  // Derives an alias from a table name by dropping the folder and all from the first dot on:
  // "data/orders.db" gives orders. The result is empty for a name such as ".db", and addToScope
  // then makes one up.
  static std::string baseName(const std::string& spelled) {
    size_t s = spelled.find_last_of("\\/");
    std::string b = s == std::string::npos ? spelled : spelled.substr(s + 1);
    size_t dot = b.find('.');
    if (dot != std::string::npos) b = b.substr(0, dot);
    return b;
  }

  // Registers a table and returns the alias to write. An alias given in the statement that is
  // already taken is an error, but one derived from the table's name is just replaced: FROM
  // orders, orders gives orders and t1. The counter runs over the whole statement, so nested
  // SELECTs do not get the same made-up name.
  std::string addToScope(Scope& scope, const TableRefSyntax& r, int id) {
    std::string alias = r.alias.empty() ? baseName(r.spelled) : r.alias;
    bool clash = alias.empty();
    for (const ScopeEntry& s : scope.tables) clash = clash || equalsNoCase(s.alias, alias);
    if (clash && !r.alias.empty()) fail(r.tokIndex, "Alias " + r.alias + " is used twice");
    if (clash) alias = "t" + std::to_string(++aliasCounter_);
    scope.tables.push_back({alias, id});
    return alias;
  }

  // ---- columns ---------------------------------------------------------

  const ScopeEntry* findAlias(const Scope* scope, const std::string& name) const {
    // Goes from the inner scope outward, so an alias in a sub-query hides the same alias outside.
    // The pointer returned goes into a scope's vector and is valid only until a table is added to
    // that scope.
    for (const Scope* s = scope; s; s = s->outer)
      for (const ScopeEntry& e : s->tables)
        if (equalsNoCase(e.alias, name)) return &e;
    return nullptr;
  }

  // Index of the field, compared without case, or -1. It does not mark the field as used; column()
  // does that.
  int fieldOf(int id, const std::string& name) {
    const auto& f = res_.fields(id);
    for (size_t i = 0; i < f.size(); ++i)
      if (equalsNoCase(f[i].name, name)) return static_cast<int>(i);
    return -1;
  }

  // Resolves qualifier.name (qualifier may be empty); -1 id for an output
  // name. Throws on an unknown one.
  ColumnRef column(const Scope* scope, const std::string& qualifier, const std::string& name, size_t at) {
    // Here `at` is the token of the qualifier. The column name is two tokens on, behind the dot,
    // which is where an unknown column is reported.
    if (!qualifier.empty()) {
      const ScopeEntry* e = findAlias(scope, qualifier);
      if (!e) fail(at, "Unknown table or alias " + qualifier);
      int f = fieldOf(e->id, name);
      if (f < 0) fail(at + 2, "Unknown column " + qualifier + "." + name);
      return used(e->id, f);
    }
    // Each scope is searched in full before the one around it. Inside a scope visible output names
    // win over table fields, and among the tables the first in FROM order wins.
    for (const Scope* s = scope; s; s = s->outer) {
      if (s->outputsVisible)
        for (const std::string& o : s->outputNames)
          if (equalsNoCase(o, name)) return {-1, -1, o};
      for (const ScopeEntry& e : s->tables) {
        int f = fieldOf(e.id, name);
        if (f >= 0) return used(e.id, f);
      }
    }
    fail(at, "Unknown column " + name);
  }

  // A field the statement names.
  ColumnRef used(int id, int field) {
    // Marks the field in the table's set of used fields. The set is created empty on first use and
    // sized to the table then; later calls find it at full size and resize does nothing.
    const auto& fields = res_.fields(id);
    tables::FieldSet& set = out_.fieldsUsed[id];
    set.resize(fields.size(), false);
    set[static_cast<size_t>(field)] = true;
    return {id, field, fields[static_cast<size_t>(field)].name};
  }

  // ---- expressions ------------------------------------------------------

  struct Nesting {
    // Counts the levels of expr, infer and select together while the object lives. The limit turns
    // very deep nesting into an SqlError before the recursion can use up the stack.
    Nesting(Translator& t, size_t at) : t_(t) {
      if (++t_.depth_ > 150) t_.fail(at, "Statement nested too deeply");
    }
    ~Nesting() { --t_.depth_; }
    Translator& t_;
  };

  // Copies the range token by token, replacing what SQLite would read differently. A parenthesis
  // starts a nested call with its own b, so code that looks at the token before b sees the
  // surrounding text.
  std::string expr(size_t b, size_t e, const Scope& scope) {
    Nesting guard(*this, b);
    if (b >= e) fail(b, "Expected an expression instead of " + quoted(b));
    std::string out;
    auto add = [&](const std::string& piece) {
      // The blanks keep pieces apart that would change meaning when joined: in "a - -1" the two
      // minus signs would otherwise form "--" and start an SQLite comment.
      if (!out.empty() && out.back() != '(' && piece != ")" && piece != "," && piece != ".") out += ' ';
      out += piece;
    };
    // The loop header does not advance i; each case has to do it, or the loop would not end.
    for (size_t i = b; i < e;) {
      const Token& t = tk(i);
      // Where the operand begins in the tokens and in the output, kept so that it can be wrapped
      // afterwards if it turns out to stand beside ||.
      const size_t first = i, mark = out.size();
      switch (t.kind) {
        // Both kinds of quotes mean text here and are written with single quotes, since SQLite
        // reads double quotes as a name first. A double-quoted column is recognised only behind a
        // qualifier and a dot, where identifier() consumes it.
        case TokKind::SQuoted:
        case TokKind::DQuoted:
          // A text compared with a date field is read as a date.
          add(besideDateField(i, b, e, scope) ? "rt_date(" + quoteString(t.text) + ")" : quoteString(t.text));
          ++i;
          break;
        case TokKind::Number: add(wholeNumberText(t.text)); ++i; break;
        case TokKind::Param: add(param(t.text)); ++i; break;
        case TokKind::End: fail(i, "Unexpected end of statement");
        case TokKind::Op: {
          if (t.text == "(") {
            size_t j = matchParen(i, e);
            // The sub-query gets the current scope as its outer one, so it can name columns of
            // this SELECT.
            if (kw(i + 1, "SELECT")) {
              add("(" + select(i + 1, j, &scope, nullptr, false) + ")");
            } else if (j == i + 1) {
              fail(i, "Empty parentheses");
            } else {
              // A list (IN (...)) or a parenthesized expression.
              std::string inner;
              // Each item is translated by its own expr call over exactly its tokens.
              // besideDateField relies on this to recognise a literal that is a whole list item.
              size_t k = i + 1;
              for (size_t c : topLevel(i + 1, j, [&](size_t x) { return op(x, ","); })) {
                inner += (inner.empty() ? "" : ", ") + expr(k, c, scope);
                k = c + 1;
              }
              inner += (inner.empty() ? "" : ", ") + expr(k, j, scope);
              add("(" + inner + ")");
            }
            i = j + 1;
          } else if (t.text == ")") {
            fail(i, "Unbalanced parenthesis");
          } else if (t.text == ";") {
            fail(i, "Only one statement can be run at a time");
          } else if (t.text == ",") {
            fail(i, "Unexpected ,");
          } else if (t.text == ".") {
            fail(i, "Unexpected .");
          } else if (t.text == "/") {
            // Division gives a fraction, whole numbers too (7 / 2 is 3.5):
            // the term so far is made a float first.
            add("* 1.0 /");
            ++i;
          } else {
            add(t.text == "!=" ? "<>" : t.text);
            ++i;
          }
          break;
        }
        case TokKind::Ident: i = identifier(i, e, scope, add); break;
      }
      // The operand is to the right of ||, directly or behind a sign: in x || -y the token before
      // y is the minus and the one before that is ||. The operand on the left is recognised by the
      // || that follows it.
      const bool afterConcat = first > b && (op(first - 1, "||") || (first > b + 1 && op(first - 2, "||") &&
                                                                      (op(first - 1, "-") || op(first - 1, "+"))));
      if ((i < e && op(i, "||")) || afterConcat) concatOperand(first, i, scope, out, mark);
    }
    return out;
  }

  // An operand of || written as the dialect writes values into text: a
  // number as CAST to CHAR gives it (1, not 1.0). A date or time has no
  // text form here, as with CAST.
  void concatOperand(size_t first, size_t end, const Scope& scope, std::string& out, size_t mark) {
    // Wraps the piece of output from `mark` on in rt_text(). Text literals are text already, and a
    // sign is not an operand by itself.
    const Token& t = tk(first);
    if (t.kind == TokKind::SQuoted || t.kind == TokKind::DQuoted) return;
    if (t.kind == TokKind::Op && t.text != "(") return;
    if (t.kind == TokKind::Ident && (expressionKeywords().count(toUpper(t.text)) || reservedWords().count(toUpper(t.text))))
      return;
    // The type comes from the tokens, not from the text written so far. An operand whose type is
    // unknown is let through and wrapped.
    const OutputColumn type = infer(first, end, scope);
    if (type.typed && (type.type == ColumnType::Date || type.type == ColumnType::Time || type.type == ColumnType::DateTime))
      fail(first, "Concatenation of a date or time is not supported");
    // add() may have put a blank at `mark`; it stays outside the wrapper.
    const size_t at = mark < out.size() && out[mark] == ' ' ? mark + 1 : mark;
    const std::string piece = out.substr(at);
    out.resize(at);
    out += "rt_text(" + piece + ")";
  }

  // 5.0 written as 5: against a text it reads "5", as the number does;
  // its type as a result column still comes from the text as written.
  static std::string wholeNumberText(const std::string& n) {
    // 5.0 and "5." become 5, while 5.10, .0 and 1.0e3 stay as they are. At most 15 digits may
    // stand before the dot, a length that both a 64-bit integer and a double hold exactly.
    const size_t dot = n.find('.');
    if (dot == std::string::npos || dot == 0 || dot > 15 || n.find_first_of("eE") != std::string::npos ||
        n.find_first_not_of('0', dot + 1) != std::string::npos)
      return n;
    return n.substr(0, dot);
  }

  bool comparison(size_t i) const {
    return op(i, "=") || op(i, "<>") || op(i, "!=") || op(i, "<") || op(i, ">") || op(i, "<=") || op(i, ">=");
  }

  // Here `last` is inclusive, unlike the end of other ranges. Only a bare column or
  // qualifier.column can match, and only the Date type counts, not Timestamp. An unknown name
  // gives false rather than an error, because this is only a look at the neighbours.
  bool dateField(size_t first, size_t last, const Scope& scope) {
    std::string qualifier, name;
    if (first == last && tk(first).kind == TokKind::Ident) {
      name = tk(first).text;
    } else if (last == first + 2 && tk(first).kind == TokKind::Ident && op(first + 1, ".")) {
      qualifier = tk(first).text;
      name = tk(last).text;
    } else {
      return false;
    }
    const Scope* sc = &scope;
    if (!qualifier.empty()) {
      const ScopeEntry* en = findAlias(sc, qualifier);
      if (!en) return false;
      int f = fieldOf(en->id, name);
      return f >= 0 && res_.fields(en->id)[static_cast<size_t>(f)].type == tables::FieldType::Date;
    }
    // The first table with a field of that name decides, in the same order column() uses, so a
    // date field of the same name in a later table does not count.
    for (; sc; sc = sc->outer)
      for (const ScopeEntry& en : sc->tables) {
        int f = fieldOf(en.id, name);
        if (f >= 0) return res_.fields(en.id)[static_cast<size_t>(f)].type == tables::FieldType::Date;
      }
    return false;
  }

  // Whether the literal at i is compared with a date field next to it.
  bool besideDateField(size_t i, size_t b, size_t e, const Scope& scope) {
    // The literal is on the right, as in d = '...'. If the token before the column is a dot, it is
    // the tail of a qualified name and must be looked up with its qualifier, two tokens further
    // back, instead of as a bare name.
    if (i >= b + 2 && comparison(i - 1)) {
      size_t last = i - 2;
      if ((dateField(last, last, scope) && !(last >= b + 1 && op(last - 1, "."))) ||
          (last >= b + 2 && dateField(last - 2, last, scope)))
        return true;
    }
    // The literal is on the left, as in '...' = d. A name followed by a parenthesis is a function
    // call and not a column, even if a date field has the same name.
    if (i + 2 < e && comparison(i + 1)) {
      size_t first = i + 2;
      if (first + 2 < e && op(first + 1, ".")) return dateField(first, first + 2, scope);
      return !(first + 1 < e && (op(first + 1, ".") || op(first + 1, "("))) && dateField(first, first, scope);
    }
    // A bound of BETWEEN or an item of an IN list: the operand before them.
    auto dateBefore = [&](size_t word) {
      if (word == 0) return false;
      size_t last = word - 1;
      if (kw(last, "NOT")) {
        if (last == 0) return false;
        --last;
      }
      return (dateField(last, last, scope) && !(last >= 1 && op(last - 1, "."))) ||
             (last >= 2 && dateField(last - 2, last, scope));
    };
    // (The bounds of NOT BETWEEN are translated as ranges of their own:
    // the look goes back past b.)
    if (i > 0 && kw(i - 1, "BETWEEN")) return dateBefore(i - 1);
    // For an upper bound, walk back from the AND to its BETWEEN on the same level. BETWEEN is
    // tested before the general stop at reserved words, because it is one itself; an opening
    // parenthesis or another reserved word means this AND joins two conditions.
    if (i > 1 && kw(i - 1, "AND")) {
      int depth = 0;
      for (size_t j = i - 1; j-- > 0;) {
        if (op(j, ")")) ++depth;
        else if (op(j, "(") && --depth < 0) break;
        else if (depth == 0 && kw(j, "BETWEEN")) return dateBefore(j);
        else if (depth == 0 && reserved(j)) break;
      }
    }
    // The range is this one token, which is what expr is given for a literal item of a list.
    if (i == b && e == b + 1 && b > 0) {
      // Back over the earlier items of the list to its parenthesis; where
      // an earlier item went is kept, so a list of n items costs n steps.
      size_t j = b - 1;
      while (j > 0 && op(j, ",") && (tk(j - 1).kind == TokKind::SQuoted || tk(j - 1).kind == TokKind::DQuoted ||
                                     tk(j - 1).kind == TokKind::Param)) {
        // In d IN ('a', 'b', 'c') the tokens are d 0, IN 1, ( 2, 'a' 3, a comma 4, 'b' 5. For 'b'
        // the walk starts at 4, finds that item 3 ended at 2 and jumps there; the token before it
        // is IN, so the column d is tested.
        if (auto known = listStart_.find(j - 1); known != listStart_.end()) {
          j = known->second;
          break;
        }
        j -= 2;
      }
      listStart_[b] = j;
      if (op(j, "(") && j > 0 && kw(j - 1, "IN")) return dateBefore(j - 1);
    }
    return false;
  }

  // The operand of a prefix NOT: up to the next AND/OR of the same level
  // (the AND of a BETWEEN and those inside CASE belong to the operand).
  size_t notOperandEnd(size_t b, size_t e) const {
    // For NOT a BETWEEN 1 AND 2 AND b = 3 the first AND lowers `betweens` to 0 and the second one
    // ends the operand. WHEN, THEN, ELSE and END stop it too when they belong to a CASE around the
    // NOT.
    int depth = 0, cases = 0, betweens = 0;
    for (size_t j = b; j < e; ++j) {
      if (op(j, "(")) ++depth;
      else if (op(j, ")")) --depth;
      else if (depth == 0) {
        if (kw(j, "CASE")) ++cases;
        else if (kw(j, "END") && cases > 0) --cases;
        else if (kw(j, "BETWEEN")) ++betweens;
        else if (cases == 0 && kw(j, "AND") && betweens > 0) --betweens;
        else if (cases == 0 && (kw(j, "AND") || kw(j, "OR") || kw(j, "WHEN") || kw(j, "THEN") || kw(j, "ELSE") ||
                                kw(j, "END")))
          return j;
      }
    }
    return e;
  }

  // Translates the word at i with everything that belongs to it and returns the index behind that.
  // The order of the tests matters: the NOT forms come before the general keywords, and a call or
  // a qualified name before a bare column.
  template <class Add>
  size_t identifier(size_t i, size_t e, const Scope& scope, Add& add) {
    const std::string u = toUpper(tk(i).text);
    // Conditions are two-valued: a comparison with an empty (null) value is
    // false, so NOT of it is true.
    if (u == "NOT" && (i == 0 || op(i - 1, "(") || op(i - 1, ",") || kw(i - 1, "AND") || kw(i - 1, "OR") ||
                       kw(i - 1, "NOT") || kw(i - 1, "WHERE") || kw(i - 1, "ON") || kw(i - 1, "WHEN") ||
                       kw(i - 1, "HAVING") || kw(i - 1, "THEN") || kw(i - 1, "ELSE") || kw(i - 1, "SELECT") ||
                       kw(i - 1, "DISTINCT"))) {
      // This is the NOT in front of a whole condition; one after an operand, as in x NOT LIKE, is
      // passed on as a keyword. With a null, a = 1 is NULL in SQLite, coalesce makes it 0, and NOT
      // gives 1.
      size_t end = notOperandEnd(i + 1, e);
      add("NOT coalesce(" + expr(i + 1, end, scope) + ", 0)");
      return end;
    }
    // x NOT IN (...), x NOT BETWEEN a AND b: true as well when x is empty,
    // as NOT (x IN (...)) is.
    if (u == "NOT" && kw(i + 1, "IN") && op(i + 2, "(")) {
      // The range includes the parentheses, so a list and a sub-query both go through the same
      // branch of expr. A null x makes IN give NULL, and NULL IS NOT 1 is true. SQLite gives IN
      // and IS one precedence and groups them from the left, so the test applies to the result of
      // IN.
      const size_t close = matchParen(i + 2, e);
      add("IN " + expr(i + 2, close + 1, scope) + " IS NOT 1");
      return close + 1;
    }
    if (u == "NOT" && kw(i + 1, "BETWEEN")) {
      // The first AND on this level separates the bounds. The upper bound ends at the next AND or
      // OR: in x NOT BETWEEN 1 AND 5 AND y = 2 it is just 5.
      auto ands = topLevel(i + 2, e, [&](size_t x) { return kw(x, "AND"); });
      if (ands.empty()) fail(i + 1, "Expected AND after BETWEEN");
      const size_t end = notOperandEnd(ands[0] + 1, e);
      add("BETWEEN " + expr(i + 2, ands[0], scope) + " AND " + expr(ands[0] + 1, end, scope) + " IS NOT 1");
      return end;
    }
    // A word before a parenthesis is a function unless it is a keyword, so IN ( and AND ( go on to
    // the keyword handling below.
    if (op(i + 1, "(") && i + 1 < e && !reservedWords().count(u) && !expressionKeywords().count(u))
      return function(i, e, scope, add);
    if (op(i + 1, ".") && i + 2 < e) {
      const Token& f = tk(i + 2);
      if (f.kind != TokKind::Ident && f.kind != TokKind::DQuoted) fail(i + 2, "Expected a column name instead of " + quoted(i + 2));
      const std::string name = column(&scope, tk(i).text, f.text, i).name;
      // Cannot be null: column() has already failed if the alias is unknown. The names are written
      // as the scope and the table spell them, not as the statement does.
      const ScopeEntry* en = findAlias(&scope, tk(i).text);
      add(quoteIdent(en->alias) + "." + quoteIdent(name));
      return i + 3;
    }
    // Tested before the column lookup, so a column with one of these names can be reached only
    // through a qualifier.
    if (u == "TRUE" || u == "FALSE") {
      add(u == "TRUE" ? "1" : "0");
      return i + 1;
    }
    // Without a BY behind them these two words may be column names. The clause search in core()
    // asks for the BY as well, so both places agree on which meaning applies.
    if (u == "ORDER" || u == "GROUP") {
      if (kw(i + 1, "BY")) fail(i, "Unexpected " + tk(i).text);
    } else if (expressionKeywords().count(u)) {
      add(u);
      return i + 1;
    } else if (reservedWords().count(u)) {
      fail(i, "Unexpected " + tk(i).text);
    }
    add(quoteIdent(column(&scope, "", tk(i).text, i).name));
    return i + 1;
  }

  // Translates the call whose name is at i and returns the index behind its closing parenthesis.
  // Arguments are split on the level of this call only, so in SUBSTRING(TRIM(BOTH FROM x) FROM 2)
  // the inner FROM is not mistaken for the outer one.
  template <class Add>
  size_t function(size_t i, size_t e, const Scope& scope, Add& add) {
    const std::string u = toUpper(tk(i).text);
    const size_t open = i + 1;
    const size_t close = matchParen(open, e);
    const size_t b = open + 1;
    auto findKw = [&](const char* w) { return topLevel(b, close, [&](size_t x) { return kw(x, w); }); };
    if (isAggregate(u)) {
      std::string inner;
      size_t k = b;
      if (kw(k, "DISTINCT")) {
        inner = "DISTINCT ";
        ++k;
      } else if (kw(k, "ALL")) {
        // ALL is the default for an aggregate, so it is dropped.
        ++k;
      }
      // The star is an argument only for COUNT and only when it stands alone; elsewhere expr would
      // copy it as a multiplication sign.
      if (u == "COUNT" && op(k, "*") && k + 1 == close) inner += "*";
      else inner += expr(k, close, scope);
      add(u + "(" + inner + ")");
    } else if (u == "UPPER" || u == "LOWER") {
      add(u + "(" + expr(b, close, scope) + ")");
    } else if (u == "SUBSTRING") {
      auto from = findKw("FROM");
      auto commas = topLevel(b, close, [&](size_t x) { return op(x, ","); });
      std::string args;
      // Two spellings lead to the same call: SUBSTRING(n FROM 2 FOR 3) and SUBSTRING(n, 2, 3) both
      // become substr("n", 2, 3). The length may be left out in either.
      if (from.size() == 1) {
        auto forAt = findKw("FOR");
        args = expr(b, from[0], scope);
        if (forAt.size() == 1 && forAt[0] > from[0]) {
          args += ", " + expr(from[0] + 1, forAt[0], scope) + ", " + expr(forAt[0] + 1, close, scope);
        } else if (forAt.empty()) {
          args += ", " + expr(from[0] + 1, close, scope);
        } else {
          fail(forAt[0], "Unexpected FOR");
        }
      } else if (from.empty() && (commas.size() == 1 || commas.size() == 2)) {
        size_t k = b;
        for (size_t c : commas) {
          args += expr(k, c, scope) + ", ";
          k = c + 1;
        }
        args += expr(k, close, scope);
      } else {
        fail(open, "SUBSTRING needs (text FROM start [FOR length])");
      }
      add("substr(" + args + ")");
    } else if (u == "TRIM") {
      std::string fn = "trim";
      // k moves past LEADING, TRAILING or BOTH. Such a word needs a FROM after it, which is why k
      // != b is an error further down when none is found.
      size_t k = b;
      if (kw(k, "LEADING")) fn = "ltrim", ++k;
      else if (kw(k, "TRAILING")) fn = "rtrim", ++k;
      else if (kw(k, "BOTH")) ++k;
      auto from = topLevel(k, close, [&](size_t x) { return kw(x, "FROM"); });
      if (from.size() > 1) fail(from[1], "Unexpected FROM");
      if (from.empty()) {
        if (k != b) fail(close, "Expected FROM in TRIM");
        add("trim(" + expr(b, close, scope) + ")");
      } else {
        // The dialect names the characters first and SQLite the text first: TRIM(LEADING '0' FROM
        // code) becomes ltrim("code", '0'). With nothing before FROM, blanks are trimmed.
        std::string chars = from[0] == k ? "' '" : expr(k, from[0], scope);
        add(fn + "(" + expr(from[0] + 1, close, scope) + ", " + chars + ")");
      }
    } else if (u == "CAST") {
      auto as = findKw("AS");
      if (as.size() != 1) fail(open, "CAST needs (value AS type)");
      std::string value = expr(b, as[0], scope);
      size_t t = as[0] + 1;
      const std::string type = toUpper(tk(t).text);
      // The size of CHAR or VARCHAR as written, or 255 without one. Any other shape than a single
      // number in parentheses is an error.
      auto sizeArg = [&]() -> std::string {
        if (t + 1 == close) return "255";
        if (op(t + 1, "(") && tk(t + 2).kind == TokKind::Number && op(t + 3, ")") && t + 4 == close) return tk(t + 2).text;
        fail(t + 1, "Expected the size of " + type);
      };
      // For types that take no size; NUMERIC(10, 2) is refused here.
      auto single = [&]() {
        if (t + 1 != close) fail(t + 1, "Unexpected " + quoted(t + 1));
      };
      if (tk(t).kind != TokKind::Ident) fail(t, "Expected a type instead of " + quoted(t));
      if (type == "FLOAT" || type == "DOUBLE" || type == "NUMERIC" || type == "MONEY") {
        single();
        add("CAST(" + value + " AS REAL)");
      } else if (type == "INTEGER" || type == "SMALLINT") {
        single();
        add("CAST(" + value + " AS INTEGER)");
      } else if (type == "CHAR" || type == "VARCHAR") {
        // A date or time is refused only when the type can be inferred; a value of unknown type
        // goes to rt_char.
        const OutputColumn from = infer(b, as[0], scope);
        if (from.typed && (from.type == ColumnType::Date || from.type == ColumnType::Time ||
                           from.type == ColumnType::DateTime))
          fail(b, "CAST of a date or time to " + type + " is not supported");
        add("rt_char(" + value + ", " + sizeArg() + ")");
      } else if (type == "DATE") {
        single();
        add("rt_date(" + value + ")");
      } else {
        fail(t, "Unknown type " + tk(t).text + " in CAST");
      }
    } else if (u == "EXTRACT") {
      // The part goes into the text inside quotes, and only the three words checked below get that
      // far. EXTRACT(YEAR FROM d) becomes rt_extract('YEAR', "d").
      const std::string part = toUpper(tk(b).text);
      if (tk(b).kind != TokKind::Ident || (part != "YEAR" && part != "MONTH" && part != "DAY"))
        fail(b, "EXTRACT takes YEAR, MONTH or DAY instead of " + quoted(b));
      if (!kw(b + 1, "FROM")) fail(b + 1, "Expected FROM in EXTRACT");
      add("rt_extract('" + part + "', " + expr(b + 2, close, scope) + ")");
    } else {
      fail(i, "Unknown function " + tk(i).text);
    }
    return close + 1;
  }

  // ---- result types ---------------------------------------------------------

  OutputColumn infer(size_t b, size_t e, const Scope& scope) {
    // Works out the result type of an expression from its tokens, without writing any text. A
    // result whose `typed` is still false means the type is unknown, which is not an error; an
    // unknown column is one. Parentheses around the whole range are peeled off first, so (x) is
    // typed like x.
    Nesting guard(*this, b);
    OutputColumn c;
    while (op(b, "(") && e > b + 1 && matchParen(b, e) == e - 1) ++b, --e;
    auto typed = [&](ColumnType t, int size = 0) {
      c.typed = true;
      c.type = t;
      c.size = size;
      return c;
    };
    // A plain column.
    if (e == b + 1 && tk(b).kind == TokKind::Ident) {
      ColumnRef r = column(&scope, "", tk(b).text, b);
      // An output name carries no table id, and its type is left unknown.
      if (r.id >= 0) return fromField(r);
      return c;
    }
    if (e == b + 3 && tk(b).kind == TokKind::Ident && op(b + 1, ".")) {
      return fromField(column(&scope, tk(b).text, tk(b + 2).text, b));
    }
    // The size is counted in bytes and is at least 1, so an empty text still has a width.
    if (e == b + 1 && (tk(b).kind == TokKind::SQuoted || tk(b).kind == TokKind::DQuoted))
      return typed(ColumnType::String, std::max<int>(1, static_cast<int>(tk(b).text.size())));
    if (e == b + 1 && tk(b).kind == TokKind::Number)
      return typed(tk(b).text.find_first_of(".eE") == std::string::npos ? ColumnType::Integer : ColumnType::Float);
    // Tested before arithmetic, because the whole is text whatever its operands are. Sizes add up:
    // a field of 20 beside 'ab' gives 22. An operand that is not text of known size counts as 255,
    // which is also the upper limit of the sum.
    auto concat = topLevel(b, e, [&](size_t x) { return op(x, "||"); });
    if (!concat.empty()) {
      int size = 0;
      size_t k = b;
      concat.push_back(e);
      for (size_t at : concat) {
        OutputColumn part = infer(k, at, scope);
        size += part.typed && part.type == ColumnType::String && part.size > 0 ? part.size : 255;
        k = at + 1;
      }
      return typed(ColumnType::String, std::min(size, 255));
    }
    // An operator at b is a sign and not arithmetic, so -x alone stays untyped. Any real
    // arithmetic is reported as Float, even between whole numbers.
    auto arith = topLevel(b, e, [&](size_t x) {
      return (op(x, "+") || op(x, "-") || op(x, "*") || op(x, "/")) && x > b;
    });
    if (!arith.empty()) return typed(ColumnType::Float);
    // The whole range must be one call: in UPPER(a) = UPPER(b) the first parenthesis closes too
    // early and the type stays unknown.
    if (tk(b).kind == TokKind::Ident && op(b + 1, "(") && matchParen(b + 1, e) == e - 1) {
      const std::string u = toUpper(tk(b).text);
      if (u == "SUM" || u == "AVG") return typed(ColumnType::Float);
      if (u == "COUNT") return typed(ColumnType::Integer);
      if (u == "EXTRACT") return typed(ColumnType::SmallInt);
      if (u == "MIN" || u == "MAX" || u == "UPPER" || u == "LOWER" || u == "SUBSTRING" || u == "TRIM") {
        // Narrows [k, end) to the argument that decides the type: the part before FROM in
        // SUBSTRING, the part behind it in TRIM.
        size_t k = b + 2;
        if (kw(k, "DISTINCT") || kw(k, "ALL")) ++k;
        size_t end = e - 1;
        if (u == "SUBSTRING" || u == "TRIM") {
          auto from = topLevel(k, end, [&](size_t x) { return kw(x, "FROM"); });
          if (u == "SUBSTRING" && !from.empty()) end = from[0];
          if (u == "TRIM" && !from.empty()) k = from[0] + 1;
          if (u == "TRIM" && from.empty() && (kw(k, "LEADING") || kw(k, "TRAILING") || kw(k, "BOTH"))) ++k;
        }
        OutputColumn inner = k < end ? infer(k, end, scope) : OutputColumn{};
        // The type is the argument's, but the value is no longer a plain column. Without this,
        // core() would give MAX(price) the field's name.
        inner.tableId = -1;
        inner.field.clear();
        if (u == "MIN" || u == "MAX") return inner;
        return typed(ColumnType::String, inner.typed && inner.type == ColumnType::String ? inner.size : 255);
      }
      if (u == "CAST") {
        auto as = topLevel(b + 2, e - 1, [&](size_t x) { return kw(x, "AS"); });
        if (as.size() == 1) {
          const std::string t = toUpper(tk(as[0] + 1).text);
          if (t == "FLOAT" || t == "DOUBLE" || t == "NUMERIC" || t == "MONEY") return typed(ColumnType::Float);
          if (t == "INTEGER") return typed(ColumnType::Integer);
          if (t == "SMALLINT") return typed(ColumnType::SmallInt);
          if (t == "DATE") return typed(ColumnType::Date);
          // CHAR(20) gives 20 and no size gives 255. The number is held between 1 and 32767 before
          // the conversion to int, so an oversized one cannot overflow.
          if (t == "CHAR" || t == "VARCHAR")
            return typed(ColumnType::String,
                         op(as[0] + 2, "(")
                             ? static_cast<int>(std::clamp(std::strtod(tk(as[0] + 3).text.c_str(), nullptr), 1.0, 32767.0))
                             : 255);
        }
      }
    }
    return c;
  }

  // Needs a reference with a real table and field, as it indexes with both. A size is kept only
  // for String; memo and blob columns report 0.
  OutputColumn fromField(const ColumnRef& r) {
    OutputColumn c;
    const tables::FieldDef& f = res_.fields(r.id)[static_cast<size_t>(r.field)];
    c.typed = true;
    c.type = columnTypeOf(f.type);
    c.size = c.type == ColumnType::String ? f.size : 0;
    c.tableId = r.id;
    c.field = f.name;
    return c;
  }

  // ---- SELECT ----------------------------------------------------------------

  std::string select(size_t b, size_t e, const Scope* outer, std::vector<OutputColumn>* cols, bool top) {
    Nesting guard(*this, b);
    // Splits the range at the UNIONs of this level, with e as the end of the last part, so a
    // SELECT without UNION is simply one part.
    auto unions = topLevel(b, e, [&](size_t x) { return kw(x, "UNION"); });
    std::string sql;
    size_t k = b;
    unions.push_back(e);
    bool first = true;
    for (size_t u : unions) {
      if (!kw(k, "SELECT")) fail(k, "Expected SELECT instead of " + quoted(k));
      // Only the first SELECT describes the result columns. The top flag is passed on only without
      // a UNION, because emptyGroupSql has to stand for the whole statement.
      sql += core(k, u, outer, first ? cols : nullptr, top && unions.size() == 1);
      if (u < e) {
        sql += " UNION ";
        k = u + 1;
        if (kw(k, "ALL")) {
          sql += "ALL ";
          ++k;
        }
      }
      first = false;
    }
    return sql;
  }

  // Translates one SELECT without UNION. The clauses are located first and then handled in the
  // order that names need: FROM, the select list, WHERE, and last GROUP BY, HAVING and ORDER BY,
  // which may use the output names.
  std::string core(size_t b, size_t e, const Scope* outer, std::vector<OutputColumn>* cols, bool top) {
    size_t i = b + 1;
    std::string head = "SELECT ";
    if (kw(i, "DISTINCT")) {
      head += "DISTINCT ";
      ++i;
    } else if (kw(i, "ALL")) {
      ++i;
    }
    // Position of a clause word on this level, or e if it is missing; a second one is an error.
    // With `by` set the word counts only before BY.
    auto clause = [&](const char* w, bool by) {
      auto at = topLevel(i, e, [&](size_t x) { return kw(x, w) && (!by || kw(x + 1, "BY")); });
      if (at.size() > 1) fail(at[1], std::string("Unexpected ") + w);
      return at.empty() ? e : at[0];
    };
    const size_t from = clause("FROM", false), where = clause("WHERE", false), group = clause("GROUP", true),
                 having = clause("HAVING", false), order = clause("ORDER", true);
    std::vector<size_t> marks = {from, where, group, having, order};
    // A clause ends at the nearest mark behind its start. Missing clauses have the mark e and so
    // never shorten it.
    auto endOf = [&](size_t start) {
      size_t m = e;
      for (size_t x : marks)
        if (x > start && x < m) m = x;
      return m;
    };
    if (from == e) fail(e, "Expected FROM");
    for (size_t x : marks)
      if (x != e && x < from) fail(x, "Unexpected " + tk(x).text);
    if (from == i) fail(i, "Expected a select list");

    Scope scope;
    scope.outer = outer;
    // Has to come before the select list: columns and stars are looked up in the tables this call
    // puts into the scope.
    const std::string fromSql = fromClause(from + 1, endOf(from), scope);

    // The select list.
    std::vector<OutputColumn> items;
    std::vector<std::string> itemSql;
    auto commas = topLevel(i, from, [&](size_t x) { return op(x, ","); });
    commas.push_back(from);
    bool aggregates = false;
    size_t k = i;
    for (size_t c : commas) {
      if (k >= c) fail(k, "Expected a column instead of " + quoted(k));
      // A lone star takes the fields of each table in FROM order.
      if (op(k, "*") && c == k + 1) {
        for (const ScopeEntry& t : scope.tables) star(t, items, itemSql);
      } else if (tk(k).kind == TokKind::Ident && op(k + 1, ".") && op(k + 2, "*") && c == k + 3) {
        const ScopeEntry* t = findAlias(&scope, tk(k).text);
        // findAlias also searches the enclosing SELECTs. Comparing addresses makes sure the table
        // belongs to this FROM, so a sub-query cannot expand a table of its outer query.
        if (!t || std::find_if(scope.tables.begin(), scope.tables.end(), [&](const ScopeEntry& s) { return &s == t; }) ==
                      scope.tables.end())
          fail(k, "Unknown table or alias " + tk(k).text);
        star(*t, items, itemSql);
      } else {
        size_t exprEnd = c;
        std::string alias;
        if (c >= k + 4 && kw(c - 4, "AS") && tk(c - 3).kind == TokKind::Ident && op(c - 2, ".") &&
            tk(c - 1).kind == TokKind::Ident) {
          alias = tk(c - 1).text;  // "as S.VIBR_GOD" names the column VIBR_GOD
          exprEnd = c - 4;
        } else if (c >= k + 2 && kw(c - 2, "AS") &&
                   (tk(c - 1).kind == TokKind::Ident || tk(c - 1).kind == TokKind::DQuoted)) {
          alias = tk(c - 1).text;
          exprEnd = c - 2;
        } else if (c >= k + 2 && tk(c - 1).kind == TokKind::Ident && !reserved(c - 1) && !reserved(c - 2) &&
                   !op(c - 2, ".") && (op(c - 2, ")") || tk(c - 2).kind != TokKind::Op)) {
          // An alias without AS, as in "price total". The token before it must be an operand or a
          // closing parenthesis, so the b in a + b or in t.b is not taken for one.
          alias = tk(c - 1).text;
          exprEnd = c - 1;
        }
        if (exprEnd <= k) fail(k, "Expected an expression instead of " + quoted(k));
        // Looks at the tokens of the item at any depth, so 1 + SUM(x) counts as well.
        for (size_t x = k; x < exprEnd; ++x)
          aggregates = aggregates || (tk(x).kind == TokKind::Ident && isAggregate(toUpper(tk(x).text)) && op(x + 1, "("));
        OutputColumn col = infer(k, exprEnd, scope);
        // The name is the alias, else the field's name for a plain column (three tokens are enough
        // for t.x), else the text of the expression as written, such as SUM(qty).
        if (!alias.empty()) col.name = alias;
        else if (!col.field.empty() && exprEnd - k <= 3) col.name = col.field;
        else col.name = stmt_.substr(tk(k).pos, tk(exprEnd - 1).pos + tk(exprEnd - 1).text.size() - tk(k).pos);
        items.push_back(col);
        itemSql.push_back(expr(k, exprEnd, scope));
      }
      k = c + 1;
    }
    // Output names: a repeated name gets _1, _2 ...
    std::vector<std::string> names;
    for (OutputColumn& col : items) {
      std::string name = col.name;
      auto taken = [&](const std::string& n) {
        return std::any_of(names.begin(), names.end(), [&](const std::string& x) { return equalsNoCase(x, n); });
      };
      // Each candidate is checked against the names given so far, without case: a, a_1, a becomes
      // a, a_1, a_2, because a_1 is taken already.
      for (int s = 1; taken(name); ++s) name = col.name + "_" + std::to_string(s);
      col.name = name;
      names.push_back(name);
    }
    // Every item gets an explicit AS, so the names SQLite reports are those in the column list.
    for (size_t x = 0; x < items.size(); ++x) head += (x ? ", " : "") + itemSql[x] + " AS " + quoteIdent(items[x].name);
    head += " FROM " + fromSql;
    if (where != e) {
      head += " WHERE " + expr(where + 1, endOf(where), scope);
      // Skipped for a sub-query, whose WHERE gives no hints.
      if (!outer) lookupHints(where + 1, endOf(where), scope);
    }

    // Set only now, so the select list and WHERE above resolve names to table fields alone. From
    // here on an output name wins over a field of the same name.
    scope.outputNames = names;
    scope.outputsVisible = true;
    std::string groupSql, havingSql, orderSql;
    if (group != e) groupSql = " GROUP BY " + exprList(group + 2, endOf(group), scope, false);
    if (having != e) havingSql = " HAVING " + expr(having + 1, endOf(having), scope);
    if (order != e) orderSql = " ORDER BY " + exprList(order + 2, endOf(order), scope, true);
    if (cols) *cols = items;
    // The same statement without its GROUP BY, for a grouped aggregate without HAVING. Over no
    // input rows SQLite returns one row for the ungrouped form and none for the grouped one.
    if (top && group != e && having == e && aggregates) out_.emptyGroupSql = head + orderSql;
    return head + groupSql + havingSql + orderSql;
  }

  // Expands a star into the table's fields and marks every one of them as used.
  void star(const ScopeEntry& t, std::vector<OutputColumn>& items, std::vector<std::string>& itemSql) {
    const auto& fields = res_.fields(t.id);
    for (size_t f = 0; f < fields.size(); ++f) {
      OutputColumn c = fromField(used(t.id, static_cast<int>(f)));
      c.name = fields[f].name;
      items.push_back(c);
      itemSql.push_back(quoteIdent(t.alias) + "." + quoteIdent(fields[f].name));
    }
  }

  // The items of GROUP BY or ORDER BY, with b behind the BY. Only an ordering may carry a
  // direction. A bare number passes through, and SQLite takes it as the position of a result
  // column.
  std::string exprList(size_t b, size_t e, const Scope& scope, bool ordering) {
    std::string out;
    auto commas = topLevel(b, e, [&](size_t x) { return op(x, ","); });
    commas.push_back(e);
    size_t k = b;
    for (size_t c : commas) {
      size_t end = c;
      std::string dir;
      if (ordering && end > k + 1 && (kw(end - 1, "ASC") || kw(end - 1, "DESC") || kw(end - 1, "ASCENDING") ||
                                      kw(end - 1, "DESCENDING"))) {
        // The first three letters tell the direction, so ASCENDING and DESCENDING are shortened to
        // the words SQLite knows.
        dir = toUpper(tk(end - 1).text).substr(0, 3) == "ASC" ? " ASC" : " DESC";
        --end;
      }
      out += (out.empty() ? "" : ", ") + expr(k, end, scope) + dir;
      k = c + 1;
    }
    return out;
  }

  // Words that begin the next join and so end an ON condition. OUTER is not needed, as it follows
  // LEFT, RIGHT or FULL.
  bool joinWord(size_t x) const {
    return kw(x, "JOIN") || kw(x, "LEFT") || kw(x, "RIGHT") || kw(x, "FULL") || kw(x, "INNER") || kw(x, "CROSS") ||
           kw(x, "NATURAL");
  }

  // Works in two passes. The first reads the tables into the scope and only notes where the ON
  // conditions are; the second translates them, when every alias is known and the scope's vector
  // no longer grows.
  std::string fromClause(size_t b, size_t e, Scope& scope) {
    if (b >= e) fail(b, "Expected a table after FROM");
    struct Part {
      std::string joinSql;  // ", " or " LEFT JOIN " ...
      std::string alias;
      int id = -1;
      // An onBegin of 0 means there is no ON, since token 0 is the first word of the statement. An
      // onEnd equal to onBegin means an ON with nothing behind it.
      size_t onBegin = 0, onEnd = 0;
    };
    std::vector<Part> parts;
    size_t i = b;
    std::string join;
    while (i < e) {
      TableRefSyntax r = tableRef(i, e, true);
      int id = resolveTable(r);
      Part p;
      // The join words were read in the turn before, in front of this table; the first table has
      // none.
      p.joinSql = join;
      p.id = id;
      p.alias = addToScope(scope, r, id);
      i = r.next;
      if (kw(i, "ON")) {
        if (parts.empty() || join == ", ") fail(i, "Unexpected ON");
        p.onBegin = i + 1;
        // The condition runs to the next join word or comma outside parentheses.
        int depth = 0;
        size_t j = i + 1;
        for (; j < e; ++j) {
          if (op(j, "(")) ++depth;
          else if (op(j, ")")) --depth;
          else if (depth == 0 && (joinWord(j) || op(j, ","))) break;
        }
        p.onEnd = j;
        i = j;
      }
      parts.push_back(p);
      if (i >= e) break;
      if (op(i, ",")) {
        join = ", ";
        ++i;
        continue;
      }
      join.clear();
      if (kw(i, "NATURAL")) fail(i, "NATURAL JOIN is not supported");
      if (kw(i, "LEFT") || kw(i, "RIGHT") || kw(i, "FULL")) {
        join = toUpper(tk(i).text);
        ++i;
        if (kw(i, "OUTER")) ++i;
      } else if (kw(i, "INNER") || kw(i, "CROSS")) {
        join = toUpper(tk(i).text);
        ++i;
      }
      if (!kw(i, "JOIN")) fail(i, "Expected JOIN instead of " + quoted(i));
      ++i;
      // Builds one fixed spelling: LEFT JOIN and LEFT OUTER JOIN both give " LEFT JOIN ". The
      // comparisons below depend on that exact text, blanks included.
      join = " " + (join.empty() ? std::string() : join + " ") + "JOIN ";
    }
    std::string out;
    bool leftJoinsOnly = true;
    // Stays true for a single table, which has nothing joined to it.
    for (size_t k = 1; k < parts.size(); ++k) leftJoinsOnly = leftJoinsOnly && parts[k].joinSql == " LEFT JOIN ";
    for (const Part& p : parts) {
      const bool left = p.joinSql == " LEFT JOIN ";
      out += p.joinSql + quoteIdent(cacheName(p.id)) + " AS " + quoteIdent(p.alias);
      if (p.onEnd > p.onBegin) {
        out += " ON " + expr(p.onBegin, p.onEnd, scope);
        // For a LEFT JOIN only the joined table is searched by key, so only its columns are noted;
        // for other joins the columns of both sides are.
        hints(p.onBegin, p.onEnd, scope, left ? &p.alias : nullptr);
      } else if (p.onBegin) {
        fail(p.onBegin, "Expected a condition after ON");
      }
      // One entry for each reference, so a table joined to itself is listed twice.
      out_.readTables.push_back(p.id);
    }
    // The first table is read in one pass when nothing is joined to it but
    // by LEFT JOIN (the plan keeps it outermost), in the statement itself.
    if (!scope.outer && leftJoinsOnly) out_.readOnce.push_back(parts.front().id);
    return out;
  }

  // Join keys worth an index: qualified columns beside "=", of the table
  // of the alias `only` where given (the inner table of a LEFT JOIN).
  void hints(size_t b, size_t e, const Scope& scope, const std::string* only) {
    // Collects, for each table, the distinct key columns of this one condition.
    std::map<int, std::vector<std::string>> together;
    // Slides over the tokens looking for alias.column with "=" on either side. In a.id = b.aid the
    // first name has it behind and the second in front, so both are found. A column without a
    // qualifier is passed over.
    for (size_t x = b; x + 2 < e; ++x) {
      if (tk(x).kind != TokKind::Ident || !op(x + 1, ".") || tk(x + 2).kind == TokKind::Op) continue;
      if (!(op(x + 3, "=") || (x > b && op(x - 1, "=")))) continue;
      const ScopeEntry* en = findAlias(&scope, tk(x).text);
      if (!en || (only && !equalsNoCase(en->alias, *only))) continue;
      int f = fieldOf(en->id, tk(x + 2).text);
      if (f < 0) continue;
      const std::string& name = res_.fields(en->id)[static_cast<size_t>(f)].name;
      out_.indexHints.emplace_back(en->id, name);
      std::vector<std::string>& keys = together[en->id];
      if (std::find(keys.begin(), keys.end(), name) == keys.end()) keys.push_back(name);
    }
    // A table matched by two or more columns also gets them as one combined key: a.x = b.x AND a.y
    // = b.y gives x and y together.
    for (auto& [id, keys] : together)
      if (keys.size() > 1) out_.keyHints.emplace_back(id, std::move(keys));
  }

  // Lookup keys worth an index on a copy read again: the columns of the
  // top-level terms "column = value" (a parameter or a literal) of a WHERE
  // whose terms are joined by AND only.
  void lookupHints(size_t b, size_t e, const Scope& scope) {
    // One OR on this level means a single term need not hold, so no column is certain to narrow
    // the search. The hints are only collected; the SQL text does not depend on them.
    if (!topLevel(b, e, [&](size_t x) { return kw(x, "OR"); }).empty()) return;
    // Leaves out the AND of a BETWEEN. Looking two tokens back covers a one-token bound such as 5,
    // and three covers a signed one such as -5.
    auto ands = topLevel(b, e, [&](size_t x) { return kw(x, "AND") && !kw(x - 2, "BETWEEN") && !kw(x - 3, "BETWEEN"); });
    ands.push_back(e);
    auto value = [&](size_t x) {
      const TokKind k = tk(x).kind;
      return k == TokKind::Param || k == TokKind::Number || k == TokKind::SQuoted;
    };
    auto name = [&](size_t x) { return tk(x).kind == TokKind::Ident || tk(x).kind == TokKind::DQuoted; };
    size_t from = b;
    for (size_t to : ands) {
      std::string qualifier;
      // Zero means no column was found, as token 0 is the first word of the statement.
      size_t col = 0;
      // Three tokens fit column = value in either order, and five fit a qualified column on the
      // left. Any other term gives no hint.
      if (to - from == 3 && name(from) && op(from + 1, "=") && value(from + 2)) col = from;
      else if (to - from == 3 && value(from) && op(from + 1, "=") && name(from + 2)) col = from + 2;
      else if (to - from == 5 && tk(from).kind == TokKind::Ident && op(from + 1, ".") && name(from + 2) &&
               op(from + 3, "=") && value(from + 4)) {
        qualifier = tk(from).text;
        col = from + 2;
      }
      // The column's table of the statement's own scope, if it names one.
      const ScopeEntry* owner = nullptr;
      int field = -1;
      if (col && !qualifier.empty()) {
        owner = findAlias(&scope, qualifier);
        field = owner ? fieldOf(owner->id, tk(col).text) : -1;
      } else if (col) {
        for (const ScopeEntry& t : scope.tables)
          if ((field = fieldOf(t.id, tk(col).text)) >= 0) {
            owner = &t;
            break;
          }
      }
      if (owner && field >= 0) out_.indexHints.emplace_back(owner->id, res_.fields(owner->id)[static_cast<size_t>(field)].name);
      from = to + 1;
    }
  }

  // ---- INSERT, UPDATE, DELETE -------------------------------------------------

  void insertStmt(size_t n) {
    // Tokens 0 and 1 are INSERT and INTO, so the table starts at 2. An alias is not accepted here.
    out_.kind = Translation::Kind::Insert;
    if (!kw(1, "INTO")) fail(1, "Expected INTO instead of " + quoted(1));
    TableRefSyntax r = tableRef(2, n, false);
    const int id = resolveTable(r);
    out_.writeTable = id;
    size_t i = r.next;
    std::string sql = "INSERT INTO " + quoteIdent(vtabName(id));
    if (op(i, "(")) {
      size_t close = matchParen(i, n);
      std::string cols;
      // Each turn handles two tokens: the column, then the comma, which the loop's own ++k steps
      // over.
      for (size_t k = i + 1; k < close; ++k) {
        if (tk(k).kind != TokKind::Ident && tk(k).kind != TokKind::DQuoted) fail(k, "Expected a column instead of " + quoted(k));
        const int f = fieldOf(id, tk(k).text);
        if (f < 0) fail(k, "Unknown column " + tk(k).text);
        cols += (cols.empty() ? "" : ", ") + quoteIdent(res_.fields(id)[static_cast<size_t>(f)].name);
        ++k;
        if (k < close && !op(k, ",")) fail(k, "Expected , instead of " + quoted(k));
      }
      sql += " (" + cols + ")";
      i = close + 1;
    }
    // VALUES is translated against a scope without tables, so a column name in it fails as
    // unknown.
    Scope empty;
    if (kw(i, "VALUES")) {
      expect(i + 1, "(");
      size_t close = matchParen(i + 1, n);
      // Only one row of values is accepted; a second parenthesis list is an error.
      if (close + 1 != n) fail(close + 1, "Unexpected " + quoted(close + 1));
      // The range includes the parentheses, so the list branch of expr handles the items and
      // writes the parentheses itself.
      sql += " VALUES " + expr(i + 1, close + 1, empty);
    } else if (kw(i, "SELECT")) {
      sql += " " + select(i, n, nullptr, nullptr, false);
    } else {
      fail(i, "Expected VALUES or SELECT instead of " + quoted(i));
    }
    out_.sql = sql;
  }

  // The target of UPDATE/DELETE with its alias in a fresh scope.
  std::string target(size_t at, size_t n, Scope& scope, size_t& next) {
    // Reads the table, records it as the one written to and returns its text; `next` receives the
    // token behind it. The scope must be new, as keyTerms expects the target to be its only table.
    TableRefSyntax r = tableRef(at, n, true);
    if (!r.alias.empty() && (toUpper(r.alias) == "SET" || toUpper(r.alias) == "WHERE")) r.alias.clear();
    const int id = resolveTable(r);
    out_.writeTable = id;
    std::string alias = addToScope(scope, r, id);
    next = r.next;
    return quoteIdent(vtabName(id)) + " AS " + quoteIdent(alias);
  }

  // Beside the SQL text, recognises an update made only of "column = :parameter" pairs in both SET
  // and WHERE, and describes it as field and parameter indexes.
  void updateStmt(size_t n) {
    out_.kind = Translation::Kind::Update;
    Scope scope;
    size_t i = 0;
    std::string sql = "UPDATE " + target(1, n, scope, i);
    if (!kw(i, "SET")) fail(i, "Expected SET instead of " + quoted(i));
    ++i;
    const size_t where = [&] {
      auto at = topLevel(i, n, [&](size_t x) { return kw(x, "WHERE"); });
      return at.empty() ? n : at[0];
    }();
    auto commas = topLevel(i, where, [&](size_t x) { return op(x, ","); });
    commas.push_back(where);
    std::string sets;
    Translation::KeyedUpdate keyed;
    // Starts true only if there is a WHERE, and any assignment of another shape clears it for
    // good.
    bool byKey = where != n;
    for (size_t c : commas) {
      size_t k = i;
      std::string qualifier;
      if (tk(k).kind == TokKind::Ident && op(k + 1, ".")) {
        qualifier = tk(k).text;
        k += 2;
      }
      if (tk(k).kind != TokKind::Ident && tk(k).kind != TokKind::DQuoted) fail(k, "Expected a column instead of " + quoted(k));
      const ColumnRef col = column(&scope, qualifier, tk(k).text, qualifier.empty() ? k : k - 2);
      if (!op(k + 1, "=")) fail(k + 1, "Expected = instead of " + quoted(k + 1));
      // The target column is written without a qualifier, because SQLite does not accept one on
      // the left side in SET.
      sets += (sets.empty() ? "" : ", ") + quoteIdent(col.name) + " = " + expr(k + 2, c, scope);
      // The three tokens are column, "=" and parameter. expr has just registered the parameter, so
      // paramIndex finds it; the order of these two steps must stay.
      if (c == k + 3 && tk(k + 2).kind == TokKind::Param && col.id == out_.writeTable)
        keyed.sets.emplace_back(static_cast<size_t>(col.field), paramIndex(tk(k + 2).text));
      else
        byKey = false;
      i = c + 1;
    }
    sql += " SET " + sets;
    if (where != n) {
      // Kept apart from the statement because keyTerms compares it with a text of its own.
      // Translating it first also registers the parameters that keyTerms looks up.
      const std::string condition = expr(where + 1, n, scope);
      sql += " WHERE " + condition;
      lookupHints(where + 1, n, scope);
      // For UPDATE t SET a = :x WHERE id = :k the pairs are (field of a, 0) and (field of id, 1).
      // These indexes count from 0, while the placeholders in the text are ?1 and ?2.
      byKey = byKey && keyTerms(where + 1, n, scope, condition, keyed);
    }
    out_.sql = sql;
    if (byKey) out_.keyedUpdate = std::move(keyed);
  }

  // Only looks a parameter up and never adds one. An unknown name gives the size of the list,
  // which callers must treat as not found.
  size_t paramIndex(const std::string& name) const {
    for (size_t p = 0; p < out_.params.size(); ++p)
      if (equalsNoCase(out_.params[p], name)) return p;
    return out_.params.size();
  }

  // Whether an UPDATE's condition is only terms "column = :parameter" of
  // its own table joined by AND, translated as written (no column taken
  // for anything else): then its terms go into `keyed`.
  bool keyTerms(size_t b, size_t e, const Scope& scope, const std::string& translated,
                Translation::KeyedUpdate& keyed) {
    if (scope.tables.size() != 1) return false;
    const ScopeEntry& target = scope.tables.front();
    auto ands = topLevel(b, e, [&](size_t x) { return kw(x, "AND"); });
    ands.push_back(e);
    // The condition is written a second time from the simple reading of its terms. If expr
    // produced anything else, the texts differ and the update is not treated as keyed.
    std::string expected;
    size_t from = b;
    for (size_t to : ands) {
      size_t col = from;
      std::string text;
      if (to - from == 5 && tk(from).kind == TokKind::Ident && op(from + 1, ".")) {
        if (!equalsNoCase(tk(from).text, target.alias)) return false;
        col = from + 2;
        text = quoteIdent(target.alias) + ".";
      }
      // A double-quoted name does not qualify, because expr writes it as text and not as a column.
      if (to - col != 3 || tk(col).kind != TokKind::Ident || !op(col + 1, "=") || tk(col + 2).kind != TokKind::Param)
        return false;
      const int f = fieldOf(target.id, tk(col).text);
      const size_t p = paramIndex(tk(col + 2).text);
      if (f < 0 || p >= out_.params.size()) return false;
      // Has to match the output of expr to the blank. If the spacing in add() or the form of a
      // placeholder changes, change this too, or the comparison fails without an error and
      // keyedUpdate is no longer set.
      text += quoteIdent(res_.fields(target.id)[static_cast<size_t>(f)].name) + " = ?" + std::to_string(p + 1);
      expected += (expected.empty() ? "" : " AND ") + text;
      // Terms are added as they are read, so `keyed` may be partly filled when the result is
      // false; the caller then drops it.
      keyed.terms.emplace_back(static_cast<size_t>(f), p);
      from = to + 1;
    }
    return translated == expected;
  }

  void deleteStmt(size_t n) {
    out_.kind = Translation::Kind::Delete;
    if (!kw(1, "FROM")) fail(1, "Expected FROM instead of " + quoted(1));
    Scope scope;
    size_t i = 0;
    // DELETE and FROM are tokens 0 and 1. Without a WHERE the statement ends behind the target and
    // applies to all rows.
    std::string sql = "DELETE FROM " + target(2, n, scope, i);
    if (i < n) {
      if (!kw(i, "WHERE")) fail(i, "Expected WHERE instead of " + quoted(i));
      sql += " WHERE " + expr(i + 1, n, scope);
      lookupHints(i + 1, n, scope);
    }
    out_.sql = sql;
  }

  // A reference, so the statement's text must outlive the translator. It is needed for error
  // messages and for naming unaliased expressions.
  const std::string& stmt_;
  std::vector<Token> toks_;
  // Of a literal item of a list: the token where the walk back over the
  // items before it ended (the list's parenthesis).
  std::unordered_map<size_t, size_t> listStart_;
  Resolver& res_;
  // Filled from many methods during the walk. Its params list must only grow, because placeholders
  // already written refer to positions in it.
  Translation out_;
  int aliasCounter_ = 0;
  int depth_ = 0;
};

}  // namespace

// Throws SqlError for a statement it cannot translate. The translator lives only for this call, so
// no scope or parameter numbering carries over to the next statement.
Translation translate(const std::string& statement, Resolver& resolver) {
  return Translator(statement, resolver).run();
}

}  // namespace rt::sql::detail
