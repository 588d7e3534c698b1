// Temporary folders and files for the shell's tests.
#pragma once

#include <string>

namespace prep::testing {

// A fresh folder under the system temp folder, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + relative, with '\\' taken as a separator too.
  std::string operator/(const std::string& relative) const;

 private:
  std::string path_;
};

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
bool exists(const std::string& path);
void makeDirs(const std::string& path);

// A program folder (with a trailing separator) and a settings store inside
// the temp folder for the lifetime of the object; the drivers are set right
// unless told otherwise.
class Installation {
 public:
  explicit Installation(const TempDir& dir, bool driversRight = true);
  ~Installation();
  std::string program;  // "<dir>/prog/"
  std::string nsi;      // "<dir>/NSI"
  std::string db;       // "<dir>/DB" with CITY.DBF
  std::string settings; // settings store file
  void writeKaldor(const std::string& body) const;
};

// Whether the settings store can be written in this build (the store is
// filled by the os layer).
bool settingsStoreWritable();

}  // namespace prep::testing
