/*
 * Gives the SQL session a test double: execute() hands its arguments to one handler shared by all
 * sessions and returns that handler's result.
 */
#include "runtime/data/tests/fake_sql.h"

namespace fakesql {
namespace {
Handler& handler() {
  static Handler h;
  return h;
}
}  // namespace
void setHandler(Handler h) { handler() = std::move(h); }
}  // namespace fakesql

namespace rt::sql {

struct Session::Impl {};

Session::Session() : impl_(std::make_unique<Impl>()) {}
Session::~Session() = default;

Result Session::execute(const std::string& statement, const std::string& folder, const Params& params) {
  // Without a handler the call fails as SqlError, the type that Query turns into DatabaseError.
  if (!fakesql::handler()) throw SqlError("no handler");
  return fakesql::handler()(statement, folder, params);
}

// Colons inside quotes are skipped: "a = ':x' AND b = :Id" gives only Id. Names are compared
// case-sensitively, so Id and ID are both listed.
std::vector<std::string> Session::parameterNames(const std::string& s) {
  std::vector<std::string> out;
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ':' && i + 1 < s.size() && (isalpha(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '_')) {
      size_t j = i + 1;
      while (j < s.size() && (isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
      std::string n = s.substr(i + 1, j - i - 1);
      bool seen = false;
      for (auto& o : out) seen = seen || o == n;
      if (!seen) out.push_back(n);
      i = j - 1;
    }
  }
  return out;
}

Session& defaultSession() {
  static Session s;
  return s;
}

}  // namespace rt::sql
