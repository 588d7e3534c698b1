// The fixture of the engine's tests: a temporary database folder, data sets
// built in code and registered by number, templates written in their code
// page, documents read back as text and checked by xmllint.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/data/clientdataset.h"
#include "runtime/os/tests/tempdir.h"
#include "xmlgen/tests/readback.h"
#include "runtime/text/codepage.h"
#include "runtime/text/datetime.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"
#include "runtime/ui/dialogs.h"
#include "xmlgen/generator.h"
#include "xmlgen/genrep.h"

namespace xmlgen::testing {

using rt::data::ClientDataSet;
using rt::data::FieldType;
using rt::data::Variant;
using rt::text::CodePage;

inline Variant S(const char* s) { return Variant::string(s); }
inline Variant R(double d) { return Variant::real(d); }
inline Variant I(int64_t i) { return Variant::integer(i); }
inline Variant Day(int y, int m, int d) { return Variant::date(*rt::text::encodeDate(y, m, d)); }
inline const Variant N = Variant::null();

struct Col {
  Col(std::string n, FieldType t = FieldType::String, int tg = 0, std::string l = {}, std::string f = {})
      : name(std::move(n)), type(t), tag(tg), label(std::move(l)), format(std::move(f)) {}
  std::string name;
  FieldType type;
  int tag;
  std::string label;   // empty: none (the label reads the field name)
  std::string format;  // display format
};

inline std::string crlf(std::string_view lf) { return rt::text::replaceAll(lf, "\n", "\r\n"); }

// The head and tail that every case's template and document share: the
// declaration, the root element Report with its namespaces.
inline const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
    "<Report xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:pl=\"urn:pl\" "
    "xmlns:emisrang=\"urn:emisrang\">\n";
inline const std::string kTail = "</Report>\n";

class Genrep : public ::testing::Test {
 public:
  Genrep() : script([](const std::string& m) { ADD_FAILURE() << m; }) {
    rt::text::setFormatSettings(rt::text::FormatSettings{});
    point.emplace();
    db = dir / "DB";
    std::filesystem::create_directories(db);
    Generator = GeneratorSeam{db, "doc", nullptr};
    XmlDataSets.fill(nullptr);
  }
  ~Genrep() override {
    XmlDataSets.fill(nullptr);
    Generator = GeneratorSeam{};
  }

  // Registers data set `number` with its element tag, fields and rows.
  ClientDataSet& set(int number, const std::string& name, int tag, const std::vector<Col>& cols,
                     const std::vector<std::vector<Variant>>& rows) {
    auto ds = std::make_unique<ClientDataSet>();
    ds->Name = name;
    ds->Tag = tag;
    for (const Col& c : cols) ds->FieldDefs().Add(c.name, c.type, c.type == FieldType::String ? 250 : 0);
    ds->CreateDataSet();
    for (const Col& c : cols) {
      rt::data::Field& f = ds->FieldByName(c.name);
      f.Tag = c.tag;
      if (!c.label.empty()) f.SetDisplayLabel(c.label);
      f.DisplayFormat = c.format;
    }
    for (const auto& row : rows) {
      ds->Append();
      for (size_t i = 0; i < row.size(); ++i) ds->Fields(static_cast<int>(i)).SetValue(row[i]);
      ds->Post();
    }
    ds->First();
    XmlDataSets[static_cast<size_t>(number)] = ds.get();
    sets.push_back(std::move(ds));
    return *sets.back();
  }
  // A root data set of one record.
  ClientDataSet& root(const std::vector<Col>& cols, const std::vector<Variant>& values) {
    return set(0, "Root", 100, cols, {values});
  }

  std::string templatePath() const { return dir / "bases1.xml"; }
  std::string documentPath() const { return db + "/xml/doc.xml"; }

  // Writes the template (UTF-8 text) in the code page, generates the
  // document and returns it as UTF-8.
  std::string generate(const std::string& text, std::optional<CodePage> cp = CodePage::CP1251) {
    dir.put("bases1.xml", cp ? rt::text::fromUtf8(text, *cp) : text);
    GenerateXmlFromTemplate(templatePath());
    std::string bytes = dir.get("DB/xml/doc.xml");
    return cp ? rt::text::toUtf8(bytes, *cp) : bytes;
  }

  // xmllint's complaints about the document; empty when it is well-formed.
  std::string xmllint() const { return xmllintFile(documentPath()); }

  TempDir dir;
  std::string db;
  rt::ui::DialogScript script;
  std::optional<RunDecimalPoint> point;
  std::vector<std::unique_ptr<ClientDataSet>> sets;
};

}  // namespace xmlgen::testing
