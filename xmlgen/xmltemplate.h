// The XML templates of the substantiation (TEMPXML\bases<class>[new].xml)
// and the switch tags that a run gives the data sets before a document.
//
// The templates are made from the data-set declarations (datasets.txt) and
// nothing else, so that a field added to a data set cannot miss its
// element: the root element with the namespaces of the prefixes in use,
// every data set's element under its parent's link field, its leaves and
// its children in field order, nested as the links say. What the class and
// the format switch off is not in the template at all: the sections of
// classes 2 and 3 that their switch fields turn off, the technological
// emission ranges and the REF attributes in the old format.
//
// Shape of what is written (the engine's template contract, genrep.h):
// - a leaf is <name></name> with empty placeholder content; a nillable
//   leaf carries xsi:nil="false" first, an embedded file then type="" and
//   ID=""; the pollutant's category is written emisrang:pollutanTCategory;
// - the element of a data set that fills its own text holds one blank;
// - the ID and REF attributes of a data set's leading Tag-0 fields stand
//   in its element's opening tag;
// - the element a SKIP field passes over is there, empty, and the next
//   field of its tag fills the one after it.
// Lines end in CR LF in the file; the text is Windows-1251 as its XML
// declaration says.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xmlgen/datasets.h"

namespace xmlgen {

// The object class as the run reads it: 1 or 2, any other value 3.
inline int DocumentClass(int objHazardClass) { return objHazardClass == 1 || objHazardClass == 2 ? objHazardClass : 3; }

// One field whose Tag (and, for the requirement references, DisplayLabel)
// the run sets before every document.
struct SwitchSetting {
  std::string component;  // the data set
  std::string field;
  int tag = 0;
  bool setLabel = false;  // the label below is set too ("" reads the field name)
  std::string label;
};

// The settings of one document: by the class (1 to 3; DocumentClass), the
// format, the asset tag (60, or 64 when the cash flows could not be
// built) and whether the object has no permit data (REGINF 66).
std::vector<SwitchSetting> SwitchSettings(int objClass, bool newFormat, int assetTag, bool noPermit);

// The template of a class (DocumentClass) and format as UTF-8 text with LF
// line ends. Throws DataSetDeclError when the declarations cannot make a
// template the engine reads as meant: variants of one number filling
// different elements, an ID or REF field after an element, a data set's
// element inside an element of the same name, an element that the engine's
// search from its cursor would find elsewhere first.
std::string DocumentTemplate(const std::vector<DataSetDecl>& decls, int objClass, bool newFormat);

// The file of a class and format in the program folder's TEMPXML folder:
// "bases" + class digit + "new" in the new format + ".xml".
std::string TemplateFileName(int objClass, bool newFormat);

// The template as the file holds it: Windows-1251, CR LF.
std::string TemplateFileBytes(const std::string& utf8Lf);

}  // namespace xmlgen
