/*
 * Checks the settings store: its INI format, where its file lies, and what happens when that file
 * cannot be made. The chosen file is shared by the process, so the tests clear it with an empty
 * name when done.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/os/settings.h"
#include "runtime/os/tests/tempdir.h"

using namespace rt::os;

TEST(Settings, StoreReadsAndWritesAnIniFile) {
  TempDir t;
  setSettingsFile(t / "config/tarsa/settings.ini");
  EXPECT_EQ(settingsRead("PARADOX", "LANGDRIVER", "none"), "none");
  EXPECT_FALSE(settingsHas("PARADOX", "LANGDRIVER"));
  // Neither config nor tarsa exists yet; the write creates them along with the file.
  settingsWrite("PARADOX", "LANGDRIVER", "db866ru0");
  settingsWrite("DBASE", "LANGDRIVER", "DBWINUS0");
  EXPECT_EQ(settingsRead("paradox", "langdriver"), "db866ru0");
  EXPECT_TRUE(settingsHas("Dbase", "LangDriver"));
  // Sections stand in the order written, with CRLF line ends and a blank line between them.
  EXPECT_EQ(t.get("config/tarsa/settings.ini"),
            "[PARADOX]\r\nLANGDRIVER=db866ru0\r\n\r\n[DBASE]\r\nLANGDRIVER=DBWINUS0\r\n");
  setSettingsFile("");
}

TEST(Settings, LocationFromTheEnvironment) {
  TempDir t;
  setSettingsFile("");
  ::setenv("TARSA_SETTINGS_FILE", (t / "s.ini").c_str(), 1);
  // With no file set, TARSA_SETTINGS_FILE is taken as it is; XDG_CONFIG_HOME below only gives the
  // folder.
  EXPECT_EQ(settingsFile(), t / "s.ini");
  ::unsetenv("TARSA_SETTINGS_FILE");
  ::setenv("XDG_CONFIG_HOME", t.path().c_str(), 1);
  EXPECT_EQ(settingsFile(), t / "tarsa/settings.ini");
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST(Settings, AStoreThatCannotBeWrittenThrows) {
  TempDir t;
  t.put("file", "x");
  setSettingsFile(t / "file/settings.ini");
  // The path runs through a regular file, so reading falls back to the default while writing
  // throws.
  EXPECT_EQ(settingsRead("A", "b", "d"), "d");
  EXPECT_THROW(settingsWrite("A", "b", "c"), std::runtime_error);
  setSettingsFile("");
}
