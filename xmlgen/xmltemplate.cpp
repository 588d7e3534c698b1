#include "xmlgen/xmltemplate.h"

#include <map>

#include "runtime/text/codepage.h"
#include "runtime/text/strings.h"
#include "xmlgen/elements.h"

namespace xmlgen {

namespace {

// The class table of the switch fields: the tag for classes 1, 2 and 3;
// -1 stands for the asset tag.
struct ClassSwitch {
  const char* component;
  const char* field;
  int tags[3];
};

constexpr ClassSwitch kClassSwitches[] = {
    {"QueryBasesMain", "MERO", {25, 0, 0}},
    {"QueryBasesMain", "ASSET", {-1, 0, 0}},
    {"QueryBasesMain", "POL_STATE", {11, 11, 0}},
    {"QueryBasesMain", "EST", {40, 40, 0}},
    {"QueryBasesMain", "OMERO", {54, 54, 0}},
    {"QueryBasesPro", "TLINK", {32, 32, 0}},
    {"QueryBasesPro", "PRODUCTION_LIST", {2, 2, 0}},
    {"QueryBasesPro", "BAL", {33, 33, 0}},
    {"QueryBasesIndDesc", "TYPE", {250, 250, 0}},
    {"QueryBasesIndDesc", "DESCR", {252, 252, 0}},
    {"QueryBasesIndDesc", "VIS", {61, 61, 0}},
    {"QueryBasesIndDesc", "BEST", {5, 5, 0}},
};

// The namespaces of the prefixes that the element table and the category
// text use; the root element declares them.
constexpr std::pair<const char*, const char*> kNamespaces[] = {
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance"},
    {"req", "urn:tarsa:xml:requirements"},
    {"re", "urn:tarsa:xml:requirement-refs"},
    {"bases", "urn:tarsa:xml:bases"},
    {"disp", "urn:tarsa:xml:dispersion"},
    {"emisrang", "urn:tarsa:xml:emission-ranges"},
};

constexpr int kCategoryTag = 333;  // written with the prefix its calculated text reopens it with

std::string lower(std::string_view s) { return rt::text::toLower(s); }

class Writer {
 public:
  Writer(const std::vector<DataSetDecl>& decls, int objClass, bool newFormat) {
    for (const DataSetDecl& d : decls)
      if (d.number >= 0) byNumber_[d.number].push_back(&d);
    for (const SwitchSetting& s : SwitchSettings(objClass, newFormat, 60, false))
      switches_[lower(s.component) + "." + lower(s.field)] = s;
  }

  std::string Run() {
    text_ = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n";
    element(0, 0, {}, 0);
    return text_;
  }

 private:
  [[noreturn]] void fail(const DataSetDecl& d, const std::string& what) const {
    throw DataSetDeclError(d.where + ": " + d.component + ": " + what);
  }

  // The variant a template is laid out by: the one with the most child
  // links (a child's element then wraps leaves that another variant fills
  // itself, and the template's wrapper stays as it is for that one). Every
  // variant must fill the same leaves in the same order.
  const DataSetDecl& declOf(int number) const {
    auto it = byNumber_.find(number);
    if (it == byNumber_.end()) throw DataSetDeclError("no data set " + std::to_string(number) + " is declared");
    const DataSetDecl* layout = it->second.front();
    for (const DataSetDecl* v : it->second)
      if (links(*v) > links(*layout)) layout = v;
    for (const DataSetDecl* v : it->second)
      if (leaves(*v) != leaves(*layout))
        fail(*v, "fills other elements than its variant " + layout->component + ": " + leaves(*v) + " against " + leaves(*layout));
    return *layout;
  }

  static int links(const DataSetDecl& d) {
    int n = 0;
    for (const FieldDecl& f : d.fields) n += f.child;
    return n;
  }

  // The leaves and attributes a data set fills, its children's included.
  std::string leaves(const DataSetDecl& d) const {
    std::string s;
    for (const FieldDecl& f : d.fields) {
      const std::string& label = f.label;
      if (f.tag == 0 && label != "ID" && label != "REF") continue;
      if (f.child) {
        s += leaves(declOf(f.tag));
        continue;
      }
      s += "|" + std::to_string(f.tag);
      if (label == "ID" || label == "REF" || label == "F" || label == "SKIP") s += ":" + label;
    }
    return s;
  }

  // The field as the run sets it for this document.
  FieldDecl effective(const DataSetDecl& d, const FieldDecl& f) const {
    FieldDecl e = f;
    auto it = switches_.find(lower(d.component) + "." + lower(f.name));
    if (it != switches_.end()) {
      e.tag = it->second.tag;
      if (it->second.setLabel) e.label = it->second.label;
      if (e.tag == 0) e.child = false;
    }
    return e;
  }

  static std::string labelOf(const FieldDecl& f) { return f.label.empty() ? f.name : f.label; }

  static std::string leafName(int tag) {
    const std::string name(XmlElementNames[tag]);
    return tag == kCategoryTag ? "emisrang:" + name : name;
  }

  void indent(int depth) { text_.append(static_cast<size_t>(depth) * 2, ' '); }

  // The engine finds a data set's element by its bare name from the
  // cursor; it must find this one.
  void checkFound(const DataSetDecl& d, const std::string& name, size_t cursor, size_t at) const {
    const size_t found = text_.find(name, cursor);
    if (found != at) fail(d, "the element " + name + " would be found elsewhere first");
  }

  // A leaf's name is found after "<" or after ":", whichever comes first.
  void checkLeafFound(const DataSetDecl& d, const std::string& bare, size_t cursor, size_t at) const {
    const size_t a = text_.find("<" + bare, cursor);
    const size_t b = text_.find(":" + bare, cursor);
    const size_t found = (b != std::string::npos && (a == std::string::npos || b < a)) ? b + 1 : a + 1;
    if (found != at) fail(d, "the leaf " + bare + " would be found elsewhere first");
  }

  // The element of data set `number` at `depth`, which the engine looks
  // for from `cursor`; `outer` are the names of the data-set elements it
  // stands in.
  void element(int number, int depth, std::vector<std::string> outer, size_t cursorFrom) {
    const DataSetDecl& d = declOf(number);
    const std::string name(XmlElementNames[d.tag]);
    for (const std::string& o : outer)
      if (o == name) fail(d, "its element " + name + " stands inside an element of the same name");
    outer.push_back(name);

    const size_t blockStart = text_.size();
    std::vector<FieldDecl> fields;
    for (const FieldDecl& f : d.fields) fields.push_back(effective(d, f));

    // The opening tag: the namespaces of the root, the ID and REF
    // attributes of the leading Tag-0 fields.
    indent(depth);
    const size_t nameAt = text_.size() + 1;
    text_ += "<" + name;
    checkFound(d, name, cursorFrom, nameAt);
    if (number == 0)
      for (const auto& [prefix, uri] : kNamespaces) text_ += std::string(" xmlns:") + prefix + "=\"" + uri + "\"";
    bool elementSeen = false;
    bool ownText = false;
    for (const FieldDecl& f : fields) {
      const std::string label = labelOf(f);
      if (f.tag == 0) {
        if (label != "ID" && label != "REF") continue;
        if (elementSeen) fail(d, "the " + label + " field " + f.name + " comes after an element");
        text_ += " " + label + "=\"\"";
        continue;
      }
      elementSeen = true;
      if (!f.child && f.tag == d.tag && label != "SKIP") ownText = true;
    }
    text_ += ">";
    if (ownText) {
      for (const FieldDecl& f : fields)
        if (f.tag != 0 && !(f.tag == d.tag && !f.child))
          fail(d, "fills its own text and the element of " + f.name);
      text_ += " </" + name + ">\n";
      return;
    }
    text_ += "\n";

    size_t cursor = blockStart;
    for (const FieldDecl& f : fields) {
      if (f.tag == 0) continue;
      const std::string label = labelOf(f);
      if (f.child) {
        element(f.tag, depth + 1, outer, cursor);
        cursor = text_.size();
        continue;
      }
      const int tag = f.tag < 0 ? -f.tag : f.tag;
      // A SKIP field passes over its element, which keeps what the
      // template holds (it is empty); the next field of the tag fills the
      // next one.
      const std::string leaf = leafName(tag);
      const std::string bare(XmlElementNames[tag]);
      indent(depth + 1);
      const size_t at = text_.size() + 1 + (leaf.size() - bare.size());
      text_ += "<" + leaf;
      checkLeafFound(d, bare, cursor, at);
      if (XmlElementFlags[tag] & kNillable) text_ += " xsi:nil=\"false\"";
      if (label == "F") text_ += " type=\"\" ID=\"\"";
      text_ += "></" + leaf + ">\n";
      cursor = text_.size();
    }
    indent(depth);
    const size_t closeAt = text_.size();
    text_ += "</" + name + ">\n";
    if (text_.find("</" + name + ">", nameAt) != closeAt) fail(d, "the element " + name + " is closed early");
  }

  std::map<int, std::vector<const DataSetDecl*>> byNumber_;
  std::map<std::string, SwitchSetting> switches_;
  std::string text_;
};

}  // namespace

std::vector<SwitchSetting> SwitchSettings(int objClass, bool newFormat, int assetTag, bool noPermit) {
  const int c = DocumentClass(objClass);
  std::vector<SwitchSetting> out;
  out.push_back({"QueryBasesMain", "REGINF", noPermit ? 66 : 65, false, {}});
  out.push_back({"QueryBasesMain", "BSRCRANGE", 46, false, {}});
  out.push_back({"QueryBasesMain", "SRCRANGE", 50, false, {}});
  out.push_back({"QueryBasesMain", "TECHRANGE", newFormat ? 86 : 0, false, {}});
  out.push_back({"QueryReq11", "ref", 0, true, newFormat ? "REF" : ""});
  out.push_back({"QueryReq1111", "ref", 0, true, newFormat ? "REF" : ""});
  for (const ClassSwitch& s : kClassSwitches) {
    const int tag = s.tags[c - 1];
    out.push_back({s.component, s.field, tag == -1 ? assetTag : tag, false, {}});
  }
  return out;
}

std::string DocumentTemplate(const std::vector<DataSetDecl>& decls, int objClass, bool newFormat) {
  return Writer(decls, DocumentClass(objClass), newFormat).Run();
}

std::string TemplateFileName(int objClass, bool newFormat) {
  return "bases" + std::to_string(DocumentClass(objClass)) + (newFormat ? "new" : "") + ".xml";
}

std::string TemplateFileBytes(const std::string& utf8Lf) {
  return rt::text::fromUtf8(rt::text::replaceAll(utf8Lf, "\n", "\r\n"), rt::text::CodePage::CP1251);
}

}  // namespace xmlgen
