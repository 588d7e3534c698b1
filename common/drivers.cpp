/*
 * Looks up a code page for each engine's language driver setting and passes both on in one call; a
 * name without one leaves that engine's default.
 */
#include "common/drivers.h"

#include "runtime/os/settings.h"
#include "runtime/tables/table.h"

namespace common {

void UseBdeDrivers() {
  rt::tables::DriverCodePages cps;
  if (auto cp = rt::tables::codePageOfDriver(
          rt::os::settingsRead(kParadoxDriverSection, kLangDriverValue, kParadoxLangDriver)))
    cps.paradox = *cp;
  if (auto cp =
          rt::tables::codePageOfDriver(rt::os::settingsRead(kDBaseDriverSection, kLangDriverValue, kDBaseLangDriver)))
    cps.dbase = *cp;
  rt::tables::setDriverCodePages(cps);
}

}  // namespace common
