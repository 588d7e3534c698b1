// A scripted stand-in for the SQL session, for testing the query kind
// before the SQL layer is linked: every statement goes to a handler.
#pragma once

#include <functional>
#include <string>

#include "runtime/sql/sql.h"

namespace fakesql {

using Handler = std::function<rt::sql::Result(const std::string& statement, const std::string& folder,
                                              const rt::sql::Params& params)>;
void setHandler(Handler h);

}  // namespace fakesql
