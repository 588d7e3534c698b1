// Shared pieces of the office tests: one server for the test executable, a
// temporary folder per test, and an independent reader (a separate
// LibreOffice run that converts a file to text).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runtime/office/server.h"

namespace rt::office::testing {

class OfficeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

// The options the tests run the server with (headless, generous limits).
ServerOptions testOptions();

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);

// Converts a spreadsheet file with a LibreOffice of its own and returns the
// CSV text (raw values) of each sheet by sheet name.
std::map<std::string, std::string> sheetsAsCsv(const std::string& path);
// The first sheet of a spreadsheet file as an HTML page, the same way
// (merged cells show as column and row spans).
std::string sheetAsHtml(const std::string& path);
// Converts a text document to plain UTF-8 text the same way.
std::string documentAsText(const std::string& path);
// Converts a text document to a flat OpenDocument text (.fodt) the same way
// and returns its XML.
std::string documentAsFlatXml(const std::string& path);
// What a program run with these arguments (no shell) prints, standard
// output and error together; a failing run fails the test.
std::string commandOutput(const std::vector<std::string>& argv);

// RTF text with every character beyond ASCII as \uN?.
std::string rtfText(const std::string& utf8);
// An RTF document of the paragraphs, each in the one font.
std::string rtfDocument(const std::vector<std::string>& paragraphs);

}  // namespace rt::office::testing
