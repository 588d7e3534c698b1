#include "runtime/tables/engine.h"
namespace rt::tables::detail {
std::unique_ptr<Table> openParadox(const std::string& path, OpenMode, bool) { fail(path, "Paradox not yet"); }
void createParadox(const std::string& path, const std::vector<FieldDef>&, text::CodePage) { fail(path, "Paradox not yet"); }
}
