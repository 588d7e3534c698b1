// The data sets of TDataRtf: each one's statement, its persistent fields
// (docgen/fieldlist.h) and its markers.
//
// Markers: items FIELD=LABEL[/TAG] separated by ";", in field order: the
// field's DisplayLabel is LABEL and its Tag TAG (1 when not written; 2 a
// picture, 4 a table fragment, negative a nested block of that slot). The
// marked fields come first in each field list, in the order the templates
// hold their markers; the other fields read by the handlers follow with
// Tag 0. Table names are relative to the database folder.
#include <stdexcept>
#include <string>

#include "common/storedtext.h"
#include "docgen/datrtf.h"
#include "docgen/fieldlist.h"
#include "runtime/text/strings.h"

namespace docgen {

namespace {

using rt::data::Field;
using rt::data::FieldType;
using rt::data::Query;

// One row of kSets. The set is given as a pointer to member, so one static table serves whichever
// TDataRtf object runs declare().
struct RtfSetDecl {
  Query TDataRtf::*set;
  const char* name;
  // May hold parameters named after a column of the set one level up: QueryTehop and QueryEqR take
  // :NAME_IND, a column of QueryIndust, QueryBal takes :CODE_PRO of QueryTehop, and QueryEqReg
  // takes :EQGROUP of QueryEqR. Renaming such a column means changing both statements.
  const char* sql;
  const char* fields;
  // A negative tag is tied to the slot a writer gives the nested set: the -2 of __BAL__ in
  // QueryTehop works because WriteIndustries puts QueryBal in DataSets[2]. Moving a set to another
  // slot there means changing the tag here.
  const char* markers;
};

// The enterprise with each numbered production site; an enterprise without
// one keeps its row, with empty site fields.
constexpr const char* kObjWithSites = R"(SELECT NDO.*, NDO.DOZVILTARGET AS DT, NDO.EDRPOU AS EDRPOU2,
  NDO.NAME_OBJ AS NAME_OBJ2, NDO.TEL AS TEL3, NDO.EMAIL AS EMAIL3,
  PP.EMAIL AS EMAIL2, PP.TEL AS TEL2, PP.ZIP AS ZIPF, PP.REGION AS REGIONF, PP.TOWN AS TOWNF,
  PP.STREET AS STREETF, PP.HOUSE AS HOUSEF, PP.OFFICE AS OFFICEF, PP.CP
FROM "DOZVIL\OBJ.DB" NDO LEFT JOIN "DOZVIL\PRPL.DB" PP ON NOT (PP.PROMPL IS NULL)
ORDER BY PP.PROMPL)";

// The columns of kObjWithSites besides those of OBJ.DB that the sets read
// without printing them.
#define OBJ_SITE_ADDRESS " DT:A:120 ZIPF:N REGIONF:A:120 TOWNF:A:120 STREETF:A:120 HOUSEF:A:20 OFFICEF:A:20"
// A macro because neighbouring literals are joined at compile time. The leading blank keeps the
// first name apart from the field before it: without it "A:20" and "EDRPOU2" would run together.
// QueryZayava alone adds this part; the two other sets on kObjWithSites list these fields among
// their marked ones.
#define OBJ_SITE_CONTACTS " EDRPOU2:A:20 NAME_OBJ2:A:255 TEL3:A:20 EMAIL3:A:120 EMAIL2:A:120 CP:A:120"

// Shared by QueryTer, QueryNeig and QueryTLink, which read the same table and differ just in the
// TYPE they select. In the template they are told apart by the block marker their writer passes to
// Fill.
constexpr const char* kOtherFields = "NAME:A:255 =_FULL_ADDR:A:512 *OTH.DB";
constexpr const char* kOtherMarkers = "NAME=НАЗВА;_FULL_ADDR=АДРЕСА";

// declare() walks this table in order, and queries_ keeps that order. Where a statement joins
// IST.DB with LEFT JOIN but tests I.TYPE_IST in WHERE, rows without a match drop out, because a
// comparison with NULL is not true. The type letter is compared there in its Cyrillic and its
// Latin form, which look the same, so neither literal may be removed as a duplicate.
const RtfSetDecl kSets[] = {
    // --- filled into the documents
    {&TDataRtf::QueryIntroBases, "QueryIntroBases", R"(SELECT O.*, O.DOZVILTARGET AS DT FROM "DOZVIL\OBJ.DB" O)",
     "DT:A:120 =ATTRIB:A:255 =HAZARD:A:40 NAME_OBJ:A:255 =PRPLC:I =_FULL_ADDR:A:512 =__PRPL__:A:1 EDRPOU:A:20 "
     "KVED:A:20 *OBJ.DB",
     "DT=МЕТА;ATTRIB=РЕКВІЗИТИ;HAZARD=ГРУПИ;NAME_OBJ=НАЗВА;PRPLC=ПРОММАЙДАНЧИКІВ;_FULL_ADDR=АДРЕСА;"
     "__PRPL__=ПРОММАЙДАНЧИК/-1;EDRPOU=ЄДРПОУ;KVED=КВЕД"},
    {&TDataRtf::QueryPrPl, "QueryPrPl", R"(SELECT * FROM "DOZVIL\PRPL.DB" ORDER BY PROMPL)",
     "PROMPL:N NAME_PR_PL:A:255 =_FULL_ADDR:A:512 CP:A:120 POSCP:A:120 TEL:A:20 EMAIL:A:120 *PRPL.DB",
     "PROMPL=НОМЕР МАЙДАНЧИКА;NAME_PR_PL=НАЗВА МАЙДАНЧИКА;_FULL_ADDR=АДРЕСА МАЙДАНЧИКА;CP=КОНТАКТНА ОСОБА;"
     "POSCP=ПОСАДА КОНТАКТНОЇ ОСОБИ;TEL=ТЕЛЕФОН;EMAIL=ЕЛЕКТРОННА ПОШТА"},
    {&TDataRtf::QueryTer, "QueryTer", R"(SELECT * FROM "DOZVIL\OTH.DB" WHERE TYPE = 'O' ORDER BY NAME)", kOtherFields,
     kOtherMarkers},
    {&TDataRtf::QueryNeig, "QueryNeig", R"(SELECT * FROM "DOZVIL\OTH.DB" WHERE TYPE = 'N' ORDER BY NAME)", kOtherFields,
     kOtherMarkers},
    {&TDataRtf::QueryTLink, "QueryTLink", R"(SELECT * FROM "DOZVIL\OTH.DB" WHERE TYPE = 'T' ORDER BY NAME)",
     kOtherFields, kOtherMarkers},
    {&TDataRtf::QueryDev, "QueryDev", R"(SELECT * FROM "DOZVIL\DEV.DB")",
     "NAME:A:120 PERNUM:A:20 PERDATE:D =_FULL_ADDR:A:512 TEL:A:20 *DEV.DB",
     "NAME=НАЗВА РОЗРОБНИКА;PERNUM=НОМЕР СВІДОЦТВА;PERDATE=ДАТА СВІДОЦТВА;_FULL_ADDR=АДРЕСА РОЗРОБНИКА;TEL=ТЕЛЕФОН"},
    {&TDataRtf::QueryIndust, "QueryIndust", R"(SELECT * FROM "DOZVIL\IND.DB" ORDER BY CODE_IND)",
     "CODE_IND:A:20 NAME_IND:A:120 TYPE:A:20 DESCR:M ILLFILE:A:255 ILLUSTR:A:120 =__PRO__:A:1 =__EQ__:A:1 *IND.DB",
     "CODE_IND=КОД ГАЛУЗІ;NAME_IND=НАЗВА ГАЛУЗІ;TYPE=ТИП ПРОЦЕСУ;DESCR=ОПИС ГАЛУЗІ;ILLFILE=ІЛЮСТРАЦІЯ/2;"
     "ILLUSTR=ПІДПИС ПІД ІЛЮСТРАЦІЄЮ;__PRO__=ВИРОБНИЧИЙ ПРОЦЕС/-1;__EQ__=ГРУПА ОБЛАДНАННЯ/-3"},
    // The productions of the branch with the number of their balance rows.
    {&TDataRtf::QueryTehop, "QueryTehop", R"(SELECT P.CODE_PRO, P.TCODE, P.TNAME, P.INDUST, P.EQGROUP, P.BEST,
  P.BALOPER, P.BALUNIT, COUNT(B.CODE_PRO) AS BALC
FROM "DOZVIL\PRO.DB" P LEFT JOIN "DOZVIL\BAL.DB" B ON B.CODE_PRO = P.CODE_PRO
WHERE P.INDUST = :NAME_IND
GROUP BY P.CODE_PRO, P.TCODE, P.TNAME, P.INDUST, P.EQGROUP, P.BEST, P.BALOPER, P.BALUNIT
ORDER BY P.TCODE, P.CODE_PRO)",
     "TCODE:N TNAME:A:255 =BALANCE:A:512 =__BAL__:A:1 BALC:N *PRO.DB",
     "TCODE=КОД ВИРОБНИЦТВА;TNAME=НАЗВА ВИРОБНИЦТВА;BALANCE=БАЛАНС;__BAL__=ЗАПИС БАЛАНСУ/-2"},
    {&TDataRtf::QueryBal, "QueryBal", R"(SELECT * FROM "DOZVIL\BAL.DB" WHERE CODE_PRO = :CODE_PRO)",
     "MATIN:A:120 QUANIN:N MATOUT:A:120 QUANOUT:N *BAL.DB",
     "MATIN=ВХ МАТЕРІАЛ;QUANIN=ВХ КІЛЬКІСТЬ;MATOUT=ВИХ МАТЕРІАЛ;QUANOUT=ВИХ КІЛЬКІСТЬ"},
    {&TDataRtf::QueryEqR, "QueryEqR", R"(SELECT IE.NAME_IND, E.* FROM "DOZVIL\IEQ.DB" IE
  JOIN "DOZVIL\EQ.DB" E ON E.EQGROUP = IE.EQGROUP
WHERE IE.NAME_IND = :NAME_IND
ORDER BY E.EQGROUP)",
     "EQGROUP:A:120 =PRPOWER:A:255 =FACTPOWER:A:255 =RESPOWER:A:255 TERMIN:D AMORT:N LASTMOD:D =__REG__:A:1 "
     "NAME_IND:A:255 *EQ.DB",
     "EQGROUP=НАЗВА ГРУПИ ОБЛАДНАННЯ;PRPOWER=ПРОЕКТНА ПОТУЖНІСТЬ;FACTPOWER=ФАКТИЧНА ПОТУЖНІСТЬ;"
     "RESPOWER=РЕЗЕРВНА ПОТУЖНІСТЬ;TERMIN=ТЕРМІН ВВЕДЕННЯ;AMORT=СТРОК АМОРТИЗАЦІЇ;LASTMOD=МОДЕРНІЗАЦІЯ;"
     "__REG__=РЕЖИМ/-4"},
    {&TDataRtf::QueryEqReg, "QueryEqReg", R"(SELECT * FROM "DOZVIL\EQR.DB" WHERE EQGROUP = :EQGROUP ORDER BY RTYPE)",
     "=_TYPE:A:120 RDESC:A:220 WORKHOUR:N STOPHOUR:N DAYSPER:N *EQR.DB",
     "_TYPE=НАЗВА РЕЖИМУ;RDESC=ОПИС РЕЖИМУ;WORKHOUR=ГОДИН РОБОТИ;STOPHOUR=ГОДИН ПРОСТОЮ;DAYSPER=ПЕРІОД"},
    {&TDataRtf::QuerySzz, "QuerySzz", R"(SELECT * FROM "DOZVIL\SZZ.DB")", "BASICS:M CLASS:N SIZESZZ:N FILEHEAD:A:120 *SZZ.DB",
     "BASICS=ОПИС СЗЗ;CLASS=КЛАС НЕБЕЗПЕКИ;SIZESZZ=РОЗМІР СЗЗ;FILEHEAD=ДОДАТКОВА ІНФОРМАЦІЯ ПРО СЗЗ"},
    {&TDataRtf::QueryEst, "QueryEst", R"(SELECT * FROM "DOZVIL\EST.DB" WHERE PERIOD = -1)", "COMMENT:M *EST.DB",
     "COMMENT=РЕЗУЛЬТАТ РОЗРАХУНКУ"},
    {&TDataRtf::QueryInfo, "QueryInfo", R"(SELECT * FROM "DOZVIL\REF.DB" ORDER BY ID)", "ID:N NAME:A:255 *REF.DB",
     "ID=НОМЕР;NAME=НАЗВА"},
    {&TDataRtf::QueryResume, "QueryResume", R"(SELECT * FROM "DOZVIL\RESUME.DB")", "RESUM:M *RESUME.DB",
     "RESUM=ПОПУЛЯРНЕ РЕЗЮМЕ"},
    {&TDataRtf::QueryIntroDozvil, "QueryIntroDozvil", kObjWithSites,
     "NAME_OBJ:A:255 =_FULL_ADDR:A:512 EDRPOU:A:20 =OBLAST:A:255 NAME_OBJ2:A:255 EDRPOU2:A:20 DIRECTOR:A:120 "
     "TEL:A:20 EMAIL:A:120 =_FULL_ADDR3:A:512 =_FULL_ADDR4:A:512 TEL3:A:20 EMAIL3:A:120 =_FULL_ADDR2:A:512 "
     "CP:A:120 TEL2:A:20 EMAIL2:A:120" OBJ_SITE_ADDRESS " *OBJ.DB",
     "NAME_OBJ=НАЗВА;_FULL_ADDR=АДРЕСА;EDRPOU=ЄДРПОУ;OBLAST=ОБЛАСТІ;NAME_OBJ2=НАЗВА;EDRPOU2=ЄДРПОУ;"
     "DIRECTOR=КЕРІВНИК;TEL=ТЕЛЕФОН;EMAIL=ЕЛЕКТРОННА ПОШТА;_FULL_ADDR3=АДРЕСА;_FULL_ADDR4=АДРЕСА;TEL3=ТЕЛЕФОН;"
     "EMAIL3=ЕЛЕКТРОННА ПОШТА;_FULL_ADDR2=АДРЕСА;CP=КОНТАКТНА ОСОБА;TEL2=ТЕЛЕФОН;EMAIL2=ЕЛЕКТРОННА ПОШТА"},
    {&TDataRtf::QueryIntroProposal, "QueryIntroProposal", kObjWithSites,
     "=_PROTARG:A:120 NAME_OBJ2:A:255 EDRPOU2:A:20 DIRECTOR:A:120 TEL:A:20 EMAIL:A:120 =_FULL_ADDR3:A:512 "
     "=_FULL_ADDR4:A:512 TEL3:A:20 EMAIL3:A:120 =_FULL_ADDR2:A:512 CP:A:120 TEL2:A:20 EMAIL2:A:120 DATE_R_END:D "
     "=_FULL_ADDR:A:512 =OBLAST:A:255" OBJ_SITE_ADDRESS " *OBJ.DB",
     "_PROTARG=МЕТА ПРОПОЗИЦІЙ;NAME_OBJ2=НАЗВА;EDRPOU2=ЄДРПОУ;DIRECTOR=КЕРІВНИК;TEL=ТЕЛЕФОН;EMAIL=ЕЛЕКТРОННА ПОШТА;"
     "_FULL_ADDR3=АДРЕСА;_FULL_ADDR4=АДРЕСА;TEL3=ТЕЛЕФОН;EMAIL3=ЕЛЕКТРОННА ПОШТА;_FULL_ADDR2=АДРЕСА;"
     "CP=КОНТАКТНА ОСОБА;TEL2=ТЕЛЕФОН;EMAIL2=ЕЛЕКТРОННА ПОШТА;DATE_R_END=ТЕРМІН ДОЗВОЛУ"},
    {&TDataRtf::QueryZayava, "QueryZayava", kObjWithSites,
     "=OBLAST:A:255 NAME_OBJ:A:255 EDRPOU:A:20 DIRECTOR:A:120 =_FULL_ADDR:A:512 TEL:A:20 =_FULL_ADDR2:A:512 "
     "TEL2:A:20 =_FULL_ADDR3:A:512 =_FULL_ADDR4:A:512" OBJ_SITE_ADDRESS OBJ_SITE_CONTACTS " *OBJ.DB",
     "OBLAST=ОБЛАСТІ;NAME_OBJ=НАЗВА;EDRPOU=ЄДРПОУ;DIRECTOR=КЕРІВНИК;_FULL_ADDR=АДРЕСА;TEL=ТЕЛЕФОН;"
     "_FULL_ADDR2=АДРЕСА;TEL2=ТЕЛЕФОН"},

    // --- read by the runs and the writers
    // The organised sources with rows in tables 9.x.
    {&TDataRtf::QueryIst, "QueryIst", R"(SELECT DISTINCT T.ISTOCHN, I.TYPE_IST, I.BASE_IST
FROM "DOZVIL\T9X.DB" T LEFT JOIN "DOZVIL\IST.DB" I ON I.ISTOCHN = T.ISTOCHN
WHERE I.TYPE_IST = 'О' OR I.TYPE_IST = 'O'
ORDER BY I.TYPE_IST, T.ISTOCHN, I.BASE_IST)",
     "ISTOCHN:N TYPE_IST:A:20 BASE_IST:A:20", ""},
    // The base source of each group of alike sources.
    {&TDataRtf::QueryIstS, "QueryIstS", R"(SELECT DISTINCT S.ISTOCHN_BASE AS ISTOCHN, I.TYPE_IST, I.BASE_IST
FROM "DOZVIL\TSAME.DB" S LEFT JOIN "DOZVIL\IST.DB" I ON I.ISTOCHN = S.ISTOCHN_BASE
WHERE I.TYPE_IST = 'О' OR I.TYPE_IST = 'O'
ORDER BY S.ISTOCHN_BASE, I.TYPE_IST, I.BASE_IST)",
     "ISTOCHN:N TYPE_IST:A:20 BASE_IST:A:20", ""},
    {&TDataRtf::QueryIstAll, "QueryIstAll", R"(SELECT DISTINCT ISTOCHN FROM "DOZVIL\IST.DB" ORDER BY ISTOCHN)",
     "ISTOCHN:N", ""},
    {&TDataRtf::QueryIstNAll, "QueryIstNAll",
     R"(SELECT DISTINCT ISTOCHN, CODE_PUS FROM "DOZVIL\TN.DB" ORDER BY ISTOCHN, CODE_PUS)", "ISTOCHN:N CODE_PUS:A:20",
     ""},
    {&TDataRtf::QueryPro, "QueryPro", R"(SELECT * FROM "DOZVIL\PRO.DB" ORDER BY TCODE, CODE_PRO)", "*PRO.DB", ""},
    {&TDataRtf::QueryCond, "QueryCond",
     R"(SELECT * FROM "DOZVIL\UmDozV.DB" ORDER BY Code1, Code2, Code3, Code4)",
     "=TotalNum:A:40 TextMemo:M =Tab:A:255 *UmDozV.DB", "TotalNum=ПУНКТ;TextMemo=ТЕКСТ;Tab=Tab/4"},
    {&TDataRtf::QueryFiles, "QueryFiles", R"(SELECT * FROM "DOZVIL\FILES.DB")", "*FILES.DB", ""},
    {&TDataRtf::QueryInd, "QueryInd", R"(SELECT * FROM "DOZVIL\IND.DB" ORDER BY CODE_IND)", "*IND.DB", ""},
    {&TDataRtf::QueryInfoParts, "QueryInfoParts", R"(SELECT * FROM "DOZVIL\COM.DB")", "*COM.DB", ""},
};

// Signals a mistake in kSets itself, hence logic_error. Being [[noreturn]], it lets setMarkers go
// on to use eq and f after the checks without another branch.
[[noreturn]] void declarationFault(const std::string& set, const std::string& what) {
  throw std::logic_error("TDataRtf." + set + ": " + what);
}

// Turns each item into a Tag and a DisplayLabel on an already declared field. For
// "ILLFILE=ІЛЮСТРАЦІЯ/2" the field is ILLFILE, the tag 2 and the label ІЛЮСТРАЦІЯ; for
// "NAME=НАЗВА" no slash is found and the tag stays 1.
void setMarkers(Query& q, const char* markers) {
  for (const std::string& item : rt::text::split(markers, ';')) {
    // An item with nothing in it, such as one left by a doubled separator, is passed over instead
    // of being reported.
    if (item.empty()) continue;
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) declarationFault(q.Name, "bad marker " + item);
    std::string label = item.substr(eq + 1);
    int tag = 1;
    // The first slash ends the label, so a label cannot contain one itself. std::stoi accepts the
    // minus sign of "/-3" and throws when no number follows the slash.
    if (const std::size_t slash = label.find('/'); slash != std::string::npos) {
      tag = std::stoi(label.substr(slash + 1));
      label.resize(slash);
    }
    Field* f = q.FindField(item.substr(0, eq));
    // A misspelt field name stops the declaration here, instead of showing up later as a marker
    // that no field answers to.
    if (!f) declarationFault(q.Name, "no field for the marker " + item);
    f->Tag = tag;
    f->SetDisplayLabel(label);
  }
}

}  // namespace

// Gives the Query members their names, statements, fields and markers, then sets up the in-memory
// set of permit conditions. It appends to queries_ without clearing it, so a second call on the
// same object would list the sets twice.
void TDataRtf::declare() {
  for (const RtfSetDecl& d : kSets) {
    Query& q = this->*d.set;
    // Set first: the fault messages of setMarkers and the lookup in FindQuery both go by this
    // name.
    q.Name = d.name;
    q.SQL.SetText(d.sql);
    // The fields have to exist before setMarkers, which looks them up by name and throws for one
    // it cannot find.
    DeclareFields(q, d.fields);
    setMarkers(q, d.markers);
    // Stores the address of a member, so the pointer is good only as long as this object lives and
    // stays where it is.
    queries_.push_back(&q);
  }
  // Every postal code shows five digits.
  for (Query* q : queries_)
    for (const char* name : {"ZIP", "ZIPF", "P_INDEX"})
      if (Field* f = q->FindField(name); f && rt::data::isNumericType(f->DataType())) f->DisplayFormat = "00000";

  // Has no row in kSets and is not put into queries_, so FindQuery does not return it. It gets
  // only field definitions here; WritePermitConditions creates it, fills it and sets its labels
  // and tags.
  ClientDataSetCond.Name = "ClientDataSetCond";
  ClientDataSetCond.FieldDefs().Add("Id", FieldType::String, 255);
  ClientDataSetCond.FieldDefs().Add("Text", FieldType::Memo);
  // WritePermitConditions looks the three fields up as "Id", "Text" and "Tab", so the names have
  // to agree.
  ClientDataSetCond.FieldDefs().Add("Tab", FieldType::String, 255);
}

// Compares whole names over queries_, in the order of kSets. The pointer refers to a member of
// this object, so the caller must not delete it.
Query* TDataRtf::FindQuery(const std::string& name) const {
  for (Query* q : queries_)
    if (q->Name == name) return q;
  // An unknown name is not an error here; callers have to test for null.
  return nullptr;
}

}  // namespace docgen
