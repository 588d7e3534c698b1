// The data sets of TDataW: each one's statement and its persistent fields.
//
// A field list is a line of items:
//   NAME:T[:SIZE]   a data field: T is A (text, SIZE characters), M (memo),
//                   N (number), I (integer) or D (date)
//   =NAME:T[:SIZE]  a calculated field, filled by the data set's handler
//   *TABLE          every field of the table's declared layout (common/layouts)
//                   that the list does not name elsewhere, in layout order
// The fields come in the order of the list; the statement may give more
// columns than the list names (they are not shown), never fewer.
//
// Markers (chapter data sets): items FIELD[>WORD][/3], the marker word being
// the field name when no WORD is given, Tag 1 unless "/3" is written.
//
// Conventions of the statements:
// - a table N of the document keeps the rows whose EXCL does not hold "N"
//   (NOT (x.EXCL LIKE '%N%') keeps a blank EXCL: a comparison with a blank
//   value is false, its NOT true);
// - an organised source has TYPE_IST "О" (Cyrillic) or "O" (Latin), a main
//   source BASE_IST "О" or "O"; any other value, a blank one too, is not;
// - the printed substance is SUBA.DB's SUBST_N, NAME_SUBST and GR_OBLIK of the
//   emission's SUBST ("_gr" sets: SUBST_GR, NAME_SUBST_GR, GR_OBLIK_GR), the
//   2-TP group the row of 2TP.DB whose GR_OBLIK_G is the substance's code or
//   100000 times its GR_OBLIK;
// - where the document orders by fewer columns than the rows are grouped by,
//   the other grouping columns follow, so that the order is always the same.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/layouts.h"
#include "docgen/datw.h"
#include "docgen/fieldlist.h"
#include "runtime/text/strings.h"

namespace docgen {

namespace {

using rt::data::Field;
using rt::data::FieldKind;
using rt::data::FieldType;
using rt::data::Query;

enum Flags : unsigned {
  kChapter = 1,  // the text fields carry the stored-text handlers
  kTag42 = 2,    // the data set's Tag is 42 (the fuel and cash-flow tables)
};

struct SetDecl {
  Query TDataW::*set;
  const char* name;
  const char* sql;
  const char* fields;  // nullptr: no persistent fields
  const char* markers = "";
  unsigned flags = 0;
};

// ---------------------------------------------------------------------------
// Chapters of the Word route.

constexpr const char* kObjAndTarget = R"(SELECT O.*, O.DOZVILTARGET AS DT
FROM "DOZVIL\OBJ.DB" O)";
// The fields that carry markers come first, in the order the templates hold
// their markers (the Word route fills a record's markers in field order).
constexpr const char* kObjFields =
    "DT:A:120 REG_N_R:N NAME_OBJ:A:255 =_FULL_ADDR:A:512 EDRPOU:A:20 KVED:A:20 DATE_R_END:D *OBJ.DB";

constexpr const char* kSites = R"(SELECT P.* FROM "DOZVIL\PRPL.DB" P
ORDER BY P.PROMPL)";
constexpr const char* kSiteFields =
    "=PROMPLI:A:20 NAME_PR_PL:A:255 =_FULL_ADDR:A:512 CP:A:120 POSCP:A:120 TEL:A:20 EMAIL:A:120 *PRPL.DB";

constexpr const char* kOtherFields = "*OTH.DB =_FULL_ADDR:A:512";

// The enterprise with each numbered production site (permit header).
constexpr const char* kObjWithSites = R"(SELECT O.*, O.DOZVILTARGET AS DT, O.EDRPOU AS EDRPOU2, O.EMAIL AS EMAIL2,
  O.NAME_OBJ AS NAME_OBJ2, O.TEL AS TEL3, O.EMAIL AS EMAIL3, O.TEL AS TEL2,
  P.ZIP AS ZIPF, P.REGION AS REGIONF, P.TOWN AS TOWNF, P.STREET AS STREETF, P.HOUSE AS HOUSEF, P.OFFICE AS OFFICEF
FROM "DOZVIL\OBJ.DB" O JOIN "DOZVIL\PRPL.DB" P ON NOT (P.PROMPL IS NULL)
ORDER BY P.PROMPL)";

const SetDecl kChapterSets[] = {
    {&TDataW::QueryIntroD, "QueryIntroD", kObjAndTarget, kObjFields,
     "DT>TARGET REG_N_R>ATTRIB NAME_OBJ>OBJNAME _FULL_ADDR>OBJADDR EDRPOU KVED", kChapter},
    {&TDataW::QueryIntro, "QueryIntro", R"(SELECT * FROM "OBJECT.DBF")",
     "=TARGET:A:120 REG_N_R:N ADRES:A:100 =EDRPOU:A:20 =KVED:A:20 *OBJECT.DBF",
     "REG_N_R>ATTRIB ADRES>OBJADDR EDRPOU KVED TARGET",
     kChapter},
    {&TDataW::QueryPrPlD, "QueryPrPlD", kSites, kSiteFields,
     "PROMPLI>PR_PL NAME_PR_PL>PR_PL_NAME _FULL_ADDR>PR_PL_ADDR CP POSCP TEL EMAIL", kChapter},
    {&TDataW::QueryPrPl, "QueryPrPl", R"(SELECT * FROM "PROM_PL.DBF")", "*PROM_PL.DBF =PR_PL_ADDR:A:512",
     "PROM_PL>PR_PL NAME_PR_PL>PR_PL_NAME PR_PL_ADDR", kChapter},
    {&TDataW::QueryNostraD, "QueryNostraD", R"(SELECT * FROM "DOZVIL\OTH.DB" WHERE TYPE = 'O' ORDER BY NAME)",
     kOtherFields, "NAME>NOSTRA_NAME _FULL_ADDR>NOSTRA_ADDR", kChapter},
    {&TDataW::QueryNeigD, "QueryNeigD", R"(SELECT * FROM "DOZVIL\OTH.DB" WHERE TYPE = 'N' ORDER BY NAME)",
     kOtherFields, "NAME>NEIGHB_NAME _FULL_ADDR>NEIGHB_ADDR", kChapter},
    {&TDataW::QueryDevD, "QueryDevD", R"(SELECT * FROM "DOZVIL\DEV.DB")",
     "NAME:A:120 PERNUM:A:20 PERDATE:D =_FULL_ADDR:A:512 TEL:A:20 *DEV.DB",
     "NAME>DEV_NAME PERNUM PERDATE _FULL_ADDR>DEV_ADDR TEL", kChapter},
    {&TDataW::QueryTLinkD, "QueryTLinkD", R"(SELECT * FROM "DOZVIL\OTH.DB" WHERE TYPE = 'T' ORDER BY NAME)",
     kOtherFields, "NAME>TLINK_NAME _FULL_ADDR>TLINK_ADDR", kChapter},
    {&TDataW::QueryInd, "QueryInd", R"(SELECT * FROM "DOZVIL\IND.DB" ORDER BY CODE_IND)", "*IND.DB",
     "CODE_IND NAME_IND TYPE>TYPE_IND DESCR>TEHOP_DESCR ILLUSTR>TEHOP_ILL", kChapter},
    // The equipment groups of the branch: those of its productions (a
    // production without a group gives a blank group) and those the branch
    // lists in IEQ.DB, each once.
    {&TDataW::QueryEq, "QueryEq", R"(SELECT P.INDUST AS NAME_IND, P.EQGROUP FROM "DOZVIL\PRO.DB" P
WHERE P.INDUST = :NAME_IND
UNION
SELECT IE.NAME_IND, IE.EQGROUP FROM "DOZVIL\IEQ.DB" IE
WHERE IE.NAME_IND = :NAME_IND
ORDER BY EQGROUP)",
     "NAME_IND:A:255 EQGROUP:A:120", "", kChapter},
    // The productions of the branch and equipment group (a blank group
    // matching a blank group).
    {&TDataW::QueryTehop, "QueryTehop", R"(SELECT P.*, P.BALUNIT AS BALUNIT2 FROM "DOZVIL\PRO.DB" P
WHERE P.INDUST = :NAME_IND AND (P.EQGROUP = :EQGROUP OR (P.EQGROUP IS NULL AND :EQGROUP IS NULL))
ORDER BY P.TCODE)",
     "*PRO.DB BALUNIT2:A:20", "TCODE TNAME BALOPER>OPER BALUNIT>BU BALUNIT2>BU", kChapter},
    {&TDataW::QueryBal, "QueryBal", R"(SELECT * FROM "DOZVIL\BAL.DB" WHERE CODE_PRO = :CODE_PRO)", "*BAL.DB",
     "MATIN>MATIN_NAME QUANIN>MATIN_QUAN MATOUT>MATOUT_NAME QUANOUT>MATOUT_QUAN", kChapter},
    // The equipment group of the branch, with the capacity units once for
    // each of the three capacities.
    {&TDataW::QueryEqR, "QueryEqR", R"(SELECT IE.NAME_IND, E.*, E.POWUNIT AS MU1, E.POWUNIT2 AS MU2,
  E.POWUNIT AS MU3, E.POWUNIT2 AS MU4, E.POWUNIT AS MU5, E.POWUNIT2 AS MU6
FROM "DOZVIL\IEQ.DB" IE JOIN "DOZVIL\EQ.DB" E ON E.EQGROUP = IE.EQGROUP
WHERE IE.NAME_IND = :NAME_IND AND (IE.EQGROUP = :EQGROUP OR (IE.EQGROUP IS NULL AND :EQGROUP IS NULL))
ORDER BY E.EQGROUP)",
     "NAME_IND:A:120 EQGROUP:A:120 PRPOW:N MU1:A:20 MU2:A:20 FACTPOW:N MU3:A:20 MU4:A:20 RESPOW:N MU5:A:20 "
     "MU6:A:20 *EQ.DB",
     "EQGROUP PRPOW>PR_POW MU1 MU2 FACTPOW>FACT_POW MU3>MU1 MU4>MU2 RESPOW>RES_POW MU5>MU1 MU6>MU2 TERMIN AMORT "
     "LASTMOD>MODERN",
     kChapter},
    {&TDataW::QueryEqReg, "QueryEqReg", R"(SELECT * FROM "DOZVIL\EQR.DB" WHERE EQGROUP = :EQGROUP ORDER BY RTYPE)",
     "=_TYPE:A:60 RDESC:A:220 WORKHOUR:N STOPHOUR:N DAYSPER:N *EQR.DB",
     "_TYPE>REGIM RDESC>REGIM_DESC/3 WORKHOUR>WORKH STOPHOUR>STOPH DAYSPER>PERDAYS", kChapter},
    {&TDataW::QueryFilesD, "QueryFilesD", R"(SELECT GENPLAN, KARTA FROM "DOZVIL\FILES.DB")",
     "GENPLAN:A:255 KARTA:A:255", "", kChapter},
    {&TDataW::QuerySzz, "QuerySzz", R"(SELECT BASICS, CLASS, SIZESZZ, FILEHEAD, FILESZZ FROM "DOZVIL\SZZ.DB")",
     "BASICS:M CLASS:N SIZESZZ:N FILEHEAD:A:120 FILESZZ:A:255",
     "BASICS>SZZ_DESCR/3 CLASS>SZZ_CLASS SIZESZZ>SZZ_SIZE FILEHEAD>SZZ_INFO/3", kChapter},
    {&TDataW::QueryEst, "QueryEst",
     R"(SELECT PERIOD, REGIME_TYPE, COMMENT, ESTFILE FROM "DOZVIL\EST.DB" WHERE PERIOD = -1)",
     "PERIOD:N REGIME_TYPE:A:20 COMMENT:M ESTFILE:A:255", "COMMENT>ESTRESUME", kChapter},
    {&TDataW::QueryIst, "QueryIst", R"(SELECT ISTOCHN, TYPE_IST, BASE_IST FROM "DOZVIL\IST.DB" ORDER BY ISTOCHN)",
     "ISTOCHN:N TYPE_IST:A:20 BASE_IST:A:20", "", kChapter},
    {&TDataW::QueryUmov, "QueryUmov",
     R"(SELECT * FROM "DOZVIL\UmDozV.DB" ORDER BY Code1, Code2, Code3, Code4)", "=TotalNum:A:40 TextMemo:M *UmDozV.DB",
     "TotalNum>CASENUM TextMemo>CASETEXT", kChapter},
    {&TDataW::QueryIntroDp, "QueryIntroDp", kObjAndTarget, kObjFields,
     "NAME_OBJ>OBJNAME _FULL_ADDR>OBJADDR EDRPOU DATE_R_END>TERMIN", kChapter},
    {&TDataW::QueryPrPlDp, "QueryPrPlDp", kSites, kSiteFields,
     "PROMPLI>PR_PL NAME_PR_PL>PR_PL_NAME _FULL_ADDR>PR_PL_ADDR CP POSCP TEL", kChapter},
    {&TDataW::QueryPro2, "QueryPro2", R"(SELECT * FROM "DOZVIL\PRO.DB")", "*PRO.DB", "", kChapter},
    {&TDataW::QueryInfoCom, "QueryInfoCom", R"(SELECT TextRes, Inc1, Inc2, Inc3, Inc4, Inc5 FROM "DOZVIL\COM.DB")",
     "TextRes:A:255 Inc1:N Inc2:N Inc3:N Inc4:N Inc5:N", "", kChapter},
    {&TDataW::QueryRef, "QueryRef", R"(SELECT * FROM "DOZVIL\REF.DB" ORDER BY ID)", "*REF.DB", "ID>REFID NAME>REFNAME",
     kChapter},
    {&TDataW::QueryResume, "QueryResume", R"(SELECT RESFILE, RESUM FROM "DOZVIL\RESUME.DB")",
     "RESFILE:A:255 RESUM:M", "RESUM>RESUME", kChapter},
    // The field order places the repeated markers: OBJNAME, EDRPOU, OBJADDR,
    // TEL and EMAIL fill in this order.
    {&TDataW::QueryIntroDZ, "QueryIntroDZ", kObjWithSites,
     "NAME_OBJ:A:255 =_FULL_ADDR:A:512 EDRPOU:A:20 NAME_OBJ2:A:255 EDRPOU2:A:20 DIRECTOR:A:120 TEL:A:20 "
     "EMAIL:A:120 =_FULL_ADDR3:A:512 =_FULL_ADDR4:A:512 TEL3:A:20 EMAIL3:A:120 =_FULL_ADDR2:A:512 RP:A:120 "
     "TEL2:A:20 EMAIL2:A:120 *OBJ.DB DT:A:120 ZIPF:N REGIONF:A:120 TOWNF:A:120 STREETF:A:120 HOUSEF:A:20 "
     "OFFICEF:A:20",
     "NAME_OBJ>OBJNAME _FULL_ADDR>OBJADDR EDRPOU NAME_OBJ2>OBJNAME EDRPOU2>EDRPOU DIRECTOR TEL EMAIL "
     "_FULL_ADDR3>OBJADDR _FULL_ADDR4>OBJADDR TEL3>TEL EMAIL3>EMAIL _FULL_ADDR2>OBJADDRF RP TEL2>TEL "
     "EMAIL2>EMAIL",
     kChapter},
    {&TDataW::QueryIntroDZA, "QueryIntroDZA", R"(SELECT O.NAME_OBJ, O.EDRPOU, O.DIRECTOR, O.P_INDEX, O.REGION,
  O.NAME_CITY, O.STREET, O.HOUSE, O.OFFICE, O.TEL,
  P.ZIP AS ZIPF, P.REGION AS REGIONF, P.TOWN AS TOWNF, P.STREET AS STREETF, P.HOUSE AS HOUSEF, P.OFFICE AS OFFICEF,
  P.TEL AS TELF
FROM "DOZVIL\OBJ.DB" O JOIN "DOZVIL\PRPL.DB" P ON NOT (P.PROMPL IS NULL)
ORDER BY P.PROMPL)",
     "NAME_OBJ:A:255 EDRPOU:A:20 DIRECTOR:A:120 =_FULL_ADDR:A:512 TEL:A:20 =_FULL_ADDR2:A:512 TELF:A:20 "
     "P_INDEX:N REGION:A:120 NAME_CITY:A:120 STREET:A:120 HOUSE:A:20 OFFICE:A:20 ZIPF:N REGIONF:A:120 "
     "TOWNF:A:120 STREETF:A:120 HOUSEF:A:20 OFFICEF:A:20",
     "NAME_OBJ>OBJNAME EDRPOU DIRECTOR _FULL_ADDR>OBJADDR TEL _FULL_ADDR2>OBJADDRF TELF", kChapter},
};

// ---------------------------------------------------------------------------
// Numbered tables.

// Table 6.1: the emissions per printed substance, and its parts by the
// substance's category.
#define T61_SELECT                                                                                     \
  "SELECT SA.SUBST_N AS SUBST, SA.NAME_SUBST, N.POROG, SA.GR_OBLIK,\n"                                 \
  "  SUM(S.VIBR_GOD) AS VIBR_FACT, SUM(S.V_PT_TG) AS VIBR_POTEN\n"                                     \
  "FROM \"DOZVIL\\VIBR.DB\" S\n"                                                                       \
  "  LEFT JOIN \"DOZVIL\\SUBA.DB\" SA ON SA.SUBST = S.SUBST\n"                                         \
  "  LEFT JOIN \"DOZVIL\\SUB.DB\" N ON N.SUBST = S.SUBST\n"                                            \
  "WHERE NOT (S.EXCL LIKE '%6.1%')"
#define T61_GROUP                                 \
  "\nGROUP BY SA.SUBST_N, SA.NAME_SUBST, N.POROG, SA.GR_OBLIK\n" \
  "ORDER BY SA.GR_OBLIK, SA.SUBST_N, SA.NAME_SUBST, N.POROG"

constexpr const char* k61Full = T61_SELECT T61_GROUP;
constexpr const char* k61Gr1 = T61_SELECT " AND N.KAT = 'C'" T61_GROUP;
constexpr const char* k61Gr2 = T61_SELECT " AND N.KAT = 'D'" T61_GROUP;
constexpr const char* k61Gr3 = T61_SELECT " AND NOT (N.KAT = 'C' OR N.KAT = 'D')" T61_GROUP;
constexpr const char* k61Gr4 =
    T61_SELECT " AND (N.PDK IS NULL OR N.PDK = 0) AND (N.OBUV IS NULL OR N.OBUV = 0)" T61_GROUP;
constexpr const char* k61Fields =
    "SUBST:N NAME_SUBST:A:120 POROG:N GR_OBLIK:N VIBR_FACT:N VIBR_POTEN:N =NUMBER:I =COR_CODE:A:20";

// The emission rows with their source of release and its production.
#define WITH_RELEASE                                                                                      \
  "  LEFT JOIN \"DOZVIL\\ISTV.DB\" IV ON IV.CODE_PUS = S.CODE_PUS AND IV.VENT = S.VENT AND IV.ISTOCHN = " \
  "S.ISTOCHN\n"                                                                                           \
  "  LEFT JOIN \"DOZVIL\\PRO.DB\" P ON P.CODE_PRO = IV.CODE_PRO\n"
#define WITH_2TP \
  "  LEFT JOIN \"2TP.DB\" G ON (G.GR_OBLIK_G = S.SUBST) OR (G.GR_OBLIK_G = 100000 * SA.GR_OBLIK)\n"

// Tables 9.1 and 9.2 without T9X.DB: the control proposals.
#define T9_FULL_SELECT                                                                                     \
  "SELECT C.ISTOCHN, SA.SUBST_N AS SUBST, SA.NAME_SUBST, SA.GR_OBLIK, C.TEND AS TERMIN,\n"                 \
  "  SUM(C.ZGDV) AS VIBR_MG, SUM(N.GDV) AS NORM_MG_M3"
#define T9_FULL_FROM                                                                              \
  "\nFROM \"DOZVIL\\CTRL.DB\" C\n"                                                                \
  "  LEFT JOIN \"NSOSTAV.DB\" NS ON NS.ISTOCHN = C.ISTOCHN AND NS.SUBST = C.SUBST\n"              \
  "  LEFT JOIN \"NSOST_VID.DB\" NV ON NV.VENT = NS.VENT AND NV.SUBST = C.SUBST\n"                 \
  "  LEFT JOIN \"DOZVIL\\ISTV.DB\" IV ON IV.CODE_PUS = NV.CODE_PUS AND IV.VENT = NV.VENT\n"         \
  "  LEFT JOIN \"DOZVIL\\SUB.DB\" N ON N.SUBST = C.SUBST\n"                                         \
  "  LEFT JOIN \"DOZVIL\\SUBA.DB\" SA ON SA.SUBST = N.SUBST"
#define T9_FULL_GROUP                                                   \
  "\nGROUP BY C.ISTOCHN, SA.SUBST_N, SA.NAME_SUBST, SA.GR_OBLIK, C.TEND\n" \
  "ORDER BY C.ISTOCHN, SA.GR_OBLIK, SA.SUBST_N, SA.NAME_SUBST, C.TEND"
// The window of the limit: the hourly mass flow (ZGS x 3600) at most
// RASHOD2 (RASHOD1 0), at least RASHOD1 (RASHOD2 0), or between both.
#define T9_WINDOW                                                                                   \
  "NOT (N.GDV IS NULL) AND (\n"                                                                     \
  "  (N.RASHOD1 = 0 AND N.RASHOD2 > 0 AND C.ZGS * 3600 <= N.RASHOD2) OR\n"                          \
  "  (N.RASHOD1 > 0 AND N.RASHOD2 = 0 AND C.ZGS * 3600 >= N.RASHOD1) OR\n"                          \
  "  (N.RASHOD1 > 0 AND N.RASHOD2 > 0 AND C.ZGS * 3600 >= N.RASHOD1 AND C.ZGS * 3600 <= N.RASHOD2))"

// Table 9.1 and 9.2 from the control proposals, per substance.
#define T9_SUB_HEAD "SELECT C.ISTOCHN, SA.SUBST_N AS SUBST, SA.NAME_SUBST, SA.GR_OBLIK,\n"
#define T9_SUB_COLUMNS                                                                       \
  "  C.ZGDV AS VIBR_MG, C.ZGS AS VIBR_GS, C.GDV AS N_MG_M3, C.RASHOD1, C.RASHOD2, V.VIBR_05 AS " \
  "VIBR_GS_F"
#define T9_SUB_SECOND                                                                                      \
  ",\n  C.TEND AS T, C.ZGDV2 AS VIBR_MG2, C.ZGS2 AS VIBR_GS2, C.TEND2 AS T2, C.GDV2 AS N_MG_M32, C.RASHOD12, " \
  "C.RASHOD22"
#define T9_SUB_FROM                                                                      \
  "\nFROM \"DOZVIL\\CTRL.DB\" C\n"                                                       \
  "  LEFT JOIN \"DOZVIL\\VIBRS.DB\" V ON V.ISTOCHN = C.ISTOCHN AND V.SUBST = C.SUBST\n"  \
  "  LEFT JOIN \"DOZVIL\\SUBA.DB\" SA ON SA.SUBST = C.SUBST\n"
#define T9_SUB_ORDER "\nORDER BY C.ISTOCHN, SA.GR_OBLIK, SA.SUBST_N"
// The same per group-level substance.
#define T9_GR_HEAD "SELECT C.ISTOCHN, SA.SUBST_GR AS SUBST, SA.NAME_SUBST_GR AS NAME_SUBST, SA.GR_OBLIK_GR AS GR_OBLIK,\n"
#define T9_GR_COLUMNS                                                                                     \
  "  MAX(C.ZGDV) AS VIBR_MG, SUM(C.ZGS) AS VIBR_GS, MIN(C.GDV) AS N_MG_M3, MAX(C.RASHOD1) AS RASHOD1,\n" \
  "  MIN(C.RASHOD2) AS RASHOD2, SUM(V.VIBR_05) AS VIBR_GS_F"
#define T9_GR_SECOND                                                                                      \
  ",\n  MAX(C.TEND) AS T, MAX(C.ZGDV2) AS VIBR_MG2, SUM(C.ZGS2) AS VIBR_GS2, MAX(C.TEND2) AS T2,\n"      \
  "  MIN(C.GDV2) AS N_MG_M32, MAX(C.RASHOD12) AS RASHOD12, MIN(C.RASHOD22) AS RASHOD22"
#define T9_GR_GROUP                                                          \
  "\nGROUP BY C.ISTOCHN, SA.SUBST_GR, SA.NAME_SUBST_GR, SA.GR_OBLIK_GR\n"    \
  "ORDER BY C.ISTOCHN, SA.GR_OBLIK_GR, SA.SUBST_GR, SA.NAME_SUBST_GR"
// The rows whose concentration limit applies (9.2) and those where it does not.
#define T9_SUB_WHERE "WHERE NOT (C.ZGS IS NULL) OR NOT (C.GDV IS NULL)"
#define T9_APPLIES                                                                    \
  "WHERE NOT (C.ZGS IS NULL) AND C.GDV <> 0 AND V.V_05_KG * 1000 >= C.RASHOD1\n"      \
  "  AND (V.V_05_KG * 1000 < C.RASHOD2 OR C.RASHOD2 <= 0)"
#define T9_NOT_APPLIES                                                                \
  "WHERE NOT (C.ZGS IS NULL) AND (C.GDV IS NULL OR C.GDV = 0 OR V.V_05_KG * 1000 < C.RASHOD1\n" \
  "  OR (V.V_05_KG * 1000 > C.RASHOD2 AND C.RASHOD2 > 0))"

constexpr const char* k91SubFields =
    "ISTOCHN:N SUBST:N NAME_SUBST:A:120 GR_OBLIK:N VIBR_MG:N VIBR_GS:N N_MG_M3:N RASHOD1:N RASHOD2:N VIBR_GS_F:N "
    "V_05_KG:N T:D VIBR_MG2:N VIBR_GS2:N T2:D N_MG_M32:N RASHOD12:N RASHOD22:N =NAME_VIBR:A:255 =TERMIN:A:255 "
    "=FACT_G_S:A:255 =FACT_MG_M3:A:255 =NORM_MG_M3:A:255";
constexpr const char* k91InfFields =
    "ISTOCHN:N SUBST:N NAME_SUBST:A:120 GR_OBLIK:N VIBR_MG:N VIBR_GS:N N_MG_M3:N RASHOD1:N RASHOD2:N VIBR_GS_F:N "
    "TERMIN:D V_05_KG:N =COMMENT:A:512";
constexpr const char* k92SubFields =
    "ISTOCHN:N SUBST:N NAME_SUBST:A:120 GR_OBLIK:N VIBR_MG:N VIBR_GS:N N_MG_M3:N RASHOD1:N RASHOD2:N VIBR_GS_F:N "
    "T:D VIBR_MG2:N VIBR_GS2:N T2:D N_MG_M32:N RASHOD12:N RASHOD22:N =NAME_VIBR:A:255 =TERMIN:A:255 "
    "=FACT_MG:A:255 =NORM_MG_M3:A:255 =FACT_G_S:A:255";
constexpr const char* k92InfFields =
    "ISTOCHN:N SUBST:N NAME_SUBST:A:120 GR_OBLIK:N VIBR_MG:N VIBR_GS:N N_MG_M3:N RASHOD1:N RASHOD2:N VIBR_GS_F:N "
    "TERMIN:D =NAME_VIBR:A:255 =FACT_G_S:N =LABEL:A:20";

// Table 12.1 without T12.DB.
#define T12_SELECT(SUBST, NAME, GROUP)                                                                           \
  "SELECT C.ISTOCHN, SA." SUBST " AS SUBST, SA." NAME " AS NAME_SUBST, SA." GROUP " AS GR_OBLIK,\n"              \
  "  C.SAMPL AS C_POINT, C.PER, C.PERIOD AS PERIODX, C.TBEGIN, C.TEND, C.TEND2, C.METOD AS METHOD, C.TBEGIN2,\n" \
  "  MAX(C.ZGDV) AS V_MG_M30, MAX(C.ZGDV2) AS V_MG_M31, SUM(C.ZGS) AS V_GS0, SUM(C.ZGS2) AS V_GS1\n"             \
  "FROM \"DOZVIL\\CTRL.DB\" C\n"                                                                                 \
  "  LEFT JOIN \"DOZVIL\\SUBA.DB\" SA ON SA.SUBST = C.SUBST\n"                                                   \
  "WHERE NOT (C.PERIOD IS NULL) AND NOT (C.TBEGIN IS NULL)\n"                                                    \
  "GROUP BY C.ISTOCHN, SA." SUBST ", SA." NAME ", SA." GROUP ", C.SAMPL, C.PER, C.PERIOD, C.TBEGIN, C.TEND,\n"   \
  "  C.TEND2, C.METOD, C.TBEGIN2\n"                                                                              \
  "ORDER BY C.ISTOCHN, SA." GROUP ", SA." SUBST ", C.TBEGIN, SA." NAME ", C.SAMPL, C.PER, C.PERIOD, C.TEND,\n"   \
  "  C.TEND2, C.METOD, C.TBEGIN2"
constexpr const char* k12Fields =
    "ISTOCHN:N SUBST:N NAME_SUBST:A:120 GR_OBLIK:N C_POINT:A:120 PER:A:20 PERIODX:A:20 TBEGIN:D TEND:D TEND2:D "
    "METHOD:A:120 TBEGIN2:D V_MG_M30:N V_MG_M31:N V_GS0:N V_GS1:N =PERIOD:A:512 =V_MG_M3:A:255 =V_G_S:A:255";

// Tables 13.1 and 13.2.
#define T13_ROWS(TABLE) "WHERE NOT (S.V_PT_TG IS NULL) AND NOT (S.EXCL LIKE '%" TABLE "%')\n"

const SetDecl kTableSets[] = {
    {&TDataW::QueryTitle, "QueryTitle", R"(SELECT O.NAME_OBJ, D.RP AS FIO_ISP, O.STATUS_R, O.DIRECTOR, O.NAME_CITY,
  D.DIR AS FIO_DEV, D.POSDIR AS POS_DEV, O.DATA, O.DATA AS DATA2
FROM "DOZVIL\OBJ.DB" O CROSS JOIN "DOZVIL\DEV.DB" D
ORDER BY O.NAME_OBJ)",
     "NAME_OBJ:A:255 FIO_ISP:A:120 STATUS_R:A:120 DIRECTOR:A:120 NAME_CITY:A:120 FIO_DEV:A:120 POS_DEV:A:120 "
     "DATA:D DATA2:D =BASE_Y:I"},
    {&TDataW::Query_2_1, "Query_2_1", R"(SELECT NAME_PROD, QUON_PROD, SI_PROD FROM "DOZVIL\PDC.DB")",
     "NAME_PROD:A:60 QUON_PROD:N SI_PROD:A:20 =NUMBER:I =TOTAL_PROD:A:255"},
    {&TDataW::Query_4_1, "Query_4_1",
     R"(SELECT MATNAME AS NAME_SM, QUON_SM, STORAGE, DESTIN, SI_SM, DOC FROM "DOZVIL\MATER.DB")",
     "NAME_SM:A:120 QUON_SM:N STORAGE:A:120 DESTIN:A:120 SI_SM:A:20 DOC:A:250 =NUMBER:I"},
    {&TDataW::QueryFuel, "QueryFuel", R"(SELECT * FROM "DOZVIL\VikPal.DB")", "*VikPal.DB", "", kTag42},
    {&TDataW::QueryGeo, "QueryGeo",
     R"(SELECT GRADLA, MINLA, SECLA, GRADLO, MINLO, SECLO FROM "DOZVIL\GEO.DB")",
     "GRADLA:N MINLA:N SECLA:N GRADLO:N MINLO:N SECLO:N"},
    {&TDataW::Query_5_3, "Query_5_3", R"(SELECT NS.SUBST, NS.NAME_SUBST, NS.GR_OBLIK, NS.OBUV, NS.PDK AS GDK,
  NS.QUAL, NS.BG, NS.AVYEAR, NS.MAXC
FROM "DOZVIL\SUB.DB" NS
WHERE NOT (NS.QUAL IS NULL AND NS.BG IS NULL AND NS.AVYEAR IS NULL AND NS.MAXC IS NULL
    AND NS.PDK IS NULL AND NS.OBUV IS NULL)
  AND NOT (NS.EXCL LIKE '%5.3%')
ORDER BY NS.SUBST)",
     "SUBST:N NAME_SUBST:A:120 GR_OBLIK:N OBUV:N GDK:N QUAL:N BG:N AVYEAR:N MAXC:N =NUMBER:I =COR_CODE:A:20"},
    {&TDataW::Query_6_1_FULL, "Query_6_1_FULL", k61Full, k61Fields},
    {&TDataW::Query_6_1_GR_1, "Query_6_1_GR_1", k61Gr1, k61Fields},
    {&TDataW::Query_6_1_GR_2, "Query_6_1_GR_2", k61Gr2, k61Fields},
    {&TDataW::Query_6_1_GR_3, "Query_6_1_GR_3", k61Gr3, k61Fields},
    {&TDataW::Query_6_1_GR_4, "Query_6_1_GR_4", k61Gr4, k61Fields},
    {&TDataW::Query_6_1_FULLg, "Query_6_1_FULLg",
     "SELECT G.SUBST, G.NAME_OBLIK AS NAME_SUBST, MIN(N.POROG) AS POROG, G.GR_OBLIK,\n"
     "  SUM(S.VIBR_GOD) AS VIBR_FACT, SUM(S.V_PT_TG) AS VIBR_POTEN\n"
     "FROM \"DOZVIL\\VIBR.DB\" S\n"
     "  LEFT JOIN \"DOZVIL\\SUBA.DB\" SA ON SA.SUBST = S.SUBST\n"
     "  LEFT JOIN \"DOZVIL\\SUB.DB\" N ON N.SUBST = S.SUBST\n" WITH_2TP
     "WHERE NOT (S.EXCL LIKE '%6.1%')\n"
     "GROUP BY G.GR_OBLIK_G, G.SUBST, G.NAME_OBLIK, G.GR_OBLIK\n"
     "ORDER BY G.GR_OBLIK, G.SUBST, G.GR_OBLIK_G, G.NAME_OBLIK",
     "SUBST:N NAME_SUBST:A:255 POROG:N GR_OBLIK:N VIBR_FACT:N VIBR_POTEN:N =NUMBER:I =COR_CODE:A:20"},
    {&TDataW::Query_6_2_pro, "Query_6_2_pro",
     "SELECT P.TCODE AS CODE_PRO, P.TNAME AS NAME_PRO_0, S.ISTOCHN, I.NAME_IST, I.TYPE_IST, I.L, I.X_1, I.Y_1,\n"
     "  I.X_2, I.Y_2, I.MODEL, I.T, I.NRASHOD, I.ND, I.NSPEED, I.ANGLE, I.SAMPL,\n"
     "  SA.SUBST_N AS SUBST, SA.NAME_SUBST, SA.GR_OBLIK, SUM(S.VIBR_05) AS VIBR_05, SUM(S.V_05_TG) AS V_05_TG,\n"
     "  SUM(S.V_05_KG) AS V_05_KG, SUM(S.FC) AS MAX_FC\n"
     "FROM \"DOZVIL\\VIBR.DB\" S\n"
     "  LEFT JOIN \"DOZVIL\\IST.DB\" I ON I.ISTOCHN = S.ISTOCHN\n" WITH_RELEASE
     "  LEFT JOIN \"DOZVIL\\SUBA.DB\" SA ON SA.SUBST = S.SUBST\n"
     "WHERE NOT (S.EXCL LIKE '%6.2%')\n"
     "GROUP BY P.TCODE, P.TNAME, S.ISTOCHN, I.NAME_IST, I.TYPE_IST, I.L, I.X_1, I.Y_1, I.X_2, I.Y_2, I.MODEL, I.T,\n"
     "  I.NRASHOD, I.ND, I.NSPEED, I.ANGLE, I.SAMPL, SA.SUBST_N, SA.NAME_SUBST, SA.GR_OBLIK\n"
     "ORDER BY S.ISTOCHN, P.TCODE, SA.GR_OBLIK, SA.SUBST_N, P.TNAME, SA.NAME_SUBST",
     "CODE_PRO:N NAME_PRO_0:A:255 ISTOCHN:N NAME_IST:A:255 TYPE_IST:A:20 L:N X_1:N Y_1:N X_2:N Y_2:N MODEL:N T:N "
     "NRASHOD:N ND:N NSPEED:N ANGLE:N SAMPL:A:255 SUBST:N NAME_SUBST:A:120 GR_OBLIK:N VIBR_05:N V_05_TG:N "
     "V_05_KG:N MAX_FC:N =V_TG:N =V_KG_GOD:N =V_GS:N =V_MG_M3:N =OUT_D:N =SCOR:N =COR_CODE:A:20 "
     "=NAME_PRO:A:1024"},
    {&TDataW::Query_6_2_pro_add, "Query_6_2_pro_add",
     R"(SELECT ISTOCHN, CODE_PUS, NAME_PUS, CODE_PRO FROM "DOZVIL\ISTV.DB")",
     "ISTOCHN:N CODE_PUS:A:6 NAME_PUS:A:255 CODE_PRO:A:6"},
    {&TDataW::Query_6_3, "Query_6_3",
     "SELECT S.ISTOCHN, I.ND AS D, I.X_2, I.Y_2, I.MODEL, I.TYPE_IST, I.NRASHOD AS RASH, I.NRASHOD, I.ANGLE,\n"
     "  IV.NAME_PUS, S.CODE_PUS, IV.RASHOD, IV.T, IV.ND, IV.NSPEED, IV.SAMPL,\n"
     "  SA.SUBST_N AS SUBST, SA.NAME_SUBST, SA.GR_OBLIK, MAX(TN.SUBST) AS TNSUB,\n"
     "  MAX(S.V_PUS_05) AS VIBR_05, MAX(S.V_PUS_KG) AS V_PUS_KG, MAX(S.MAX_FC) AS MAX_FC\n"
     "FROM \"DOZVIL\\VIBR.DB\" S\n"
     "  LEFT JOIN \"DOZVIL\\TN.DB\" TN ON TN.ISTOCHN = S.ISTOCHN AND TN.CODE_PUS = S.CODE_PUS\n"
     "  LEFT JOIN \"DOZVIL\\IST.DB\" I ON I.ISTOCHN = S.ISTOCHN\n"
     "  LEFT JOIN \"DOZVIL\\ISTV.DB\" IV ON IV.CODE_PUS = S.CODE_PUS AND IV.VENT = S.VENT AND IV.ISTOCHN = "
     "S.ISTOCHN\n"
     "  LEFT JOIN \"DOZVIL\\SUBA.DB\" SA ON SA.SUBST = S.SUBST\n"
     "WHERE NOT (S.EXCL LIKE '%6.3%')\n"
     "GROUP BY S.ISTOCHN, I.ND, I.X_2, I.Y_2, I.MODEL, I.TYPE_IST, I.NRASHOD, I.ANGLE, IV.NAME_PUS, S.CODE_PUS,\n"
     "  IV.RASHOD, IV.T, IV.ND, IV.NSPEED, IV.SAMPL, SA.SUBST_N, SA.NAME_SUBST, SA.GR_OBLIK\n"
     "ORDER BY S.ISTOCHN, S.CODE_PUS, SA.GR_OBLIK, SA.SUBST_N, SA.NAME_SUBST, IV.NAME_PUS",
     "ISTOCHN:N D:N X_2:N Y_2:N MODEL:N TYPE_IST:A:20 RASH:N NRASHOD:N ANGLE:N NAME_PUS:A:255 CODE_PUS:A:6 "
     "RASHOD:N T:N ND:N NSPEED:N SAMPL:A:255 SUBST:N NAME_SUBST:A:120 GR_OBLIK:N TNSUB:N VIBR_05:N V_PUS_KG:N "
     "MAX_FC:N =V_KG_GOD:N =V_GS:N =V_MG_M3:N =COR_CODE:A:20 =SCOR:N =OUT_D:N"},
    {&TDataW::Query_6_5, "Query_6_5", R"(SELECT IZ.Z_IST, SA.SUBST_N AS SUBST, SA.NAME_SUBST, SA.GR_OBLIK,
  IZ.V_ZALP, IZ.PERIOD, IZ."TIME", IZ.V_Z_GOD, ZV.V_Z_MG
FROM "IST_Z_V.DBF" IZ
  JOIN "DOZVIL\SUBA.DB" SA ON SA.SUBST = IZ.SUBST
  JOIN "DOZVIL\SUB.DB" N ON N.SUBST = IZ.SUBST
  LEFT JOIN "DOZVIL\ISTZV.DB" ZV ON ZV.Z_IST = IZ.Z_IST AND ZV.SUBST = IZ.SUBST
WHERE NOT (N.EXCL LIKE '%6.5%')
ORDER BY IZ.Z_IST, SA.GR_OBLIK, SA.SUBST_N)",
     "Z_IST:N SUBST:N NAME_SUBST:A:120 GR_OBLIK:N V_ZALP:N PERIOD:N TIME:N V_Z_GOD:N V_Z_MG:N =V_KG_GOD:N "
     "=COR_CODE:A:20"},
    // The table routine swaps "ORDER BY P.TCODE, I.ISTOCHN" and "ORDER BY
    // I.ISTOCHN" line by line: the clause keeps these words and aliases.
    {&TDataW::Query_6_6, "Query_6_6",
     "SELECT I.PROM_PL, I.ISTOCHN, I.NAME_IST AS NAME_I, I.TYPE_IST, P.TCODE AS CODE_PRO, P.TNAME AS NAME_PRO,\n"
     "  SA.SUBST_N AS SUBST, SA.NAME_SUBST, SA.GR_OBLIK, SUM(S.VIBR_05) AS V_F_GS, SUM(S.V_05_KG) AS V_05_KG\n"
     "FROM \"DOZVIL\\IST.DB\" I\n"
     "  JOIN \"DOZVIL\\VIBR.DB\" S ON S.ISTOCHN = I.ISTOCHN\n" WITH_RELEASE
     "  LEFT JOIN \"DOZVIL\\SUBA.DB\" SA ON SA.SUBST = S.SUBST\n"
     "WHERE NOT (I.TYPE_IST = 'О' OR I.TYPE_IST = 'O') AND NOT (S.EXCL LIKE '%6.6%')\n"
     "GROUP BY I.PROM_PL, I.ISTOCHN, I.NAME_IST, I.TYPE_IST, P.TCODE, P.TNAME, SA.SUBST_N, SA.NAME_SUBST,\n"
     "  SA.GR_OBLIK\n"
     "ORDER BY P.TCODE, I.ISTOCHN, SA.GR_OBLIK, SA.SUBST_N, P.TNAME, SA.NAME_SUBST, I.PROM_PL",
     "PROM_PL:N ISTOCHN:N NAME_I:A:255 TYPE_IST:A:20 CODE_PRO:N NAME_PRO:A:255 SUBST:N NAME_SUBST:A:120 "
     "GR_OBLIK:N V_F_GS:N V_05_KG:N =V_KG_GOD:N =COR_CODE:A:20 =NAME_IST:A:1024"},
    {&TDataW::QueryBest, "QueryBest", R"(SELECT B.CODE, B.NAME, B.COST, B.EFF, P.TCODE AS CODE_PRO
FROM "DOZVIL\BEST.DB" B JOIN "DOZVIL\PRO.DB" P ON P.CODE_PRO = B.CODE_PRO
ORDER BY P.TCODE, B.NAME)",
     "CODE:N NAME:A:120 COST:N EFF:N CODE_PRO:N"},
    {&TDataW::Query_Com, "Query_Com", R"(SELECT * FROM "DOZVIL\ZAHC")", "NS:M BEST:M ZAH:M"},
    {&TDataW::Query_8_1, "Query_8_1",
     "SELECT P.TCODE AS CODE_PRO, P.TNAME AS NAME_PRO, S.ISTOCHN, SA.SUBST_N AS SUBST, SA.NAME_SUBST,\n"
     "  SA.GR_OBLIK, MIN(C.GDV) AS NORM_MG_M3, MAX(C.RASHOD1) AS RASHOD1, MIN(C.RASHOD2) AS RASHOD2,\n"
     "  SUM(S.VIBR_05) AS VIBR_GS, SUM(S.V_05_KG) AS V_05_KG, SUM(S.FC) AS FACT_MG_M3\n"
     "FROM \"DOZVIL\\VIBR.DB\" S\n"
     "  JOIN \"DOZVIL\\CTRL.DB\" C ON C.ISTOCHN = S.ISTOCHN AND C.SUBST = S.SUBST\n"
     "  JOIN \"DOZVIL\\IST.DB\" I ON I.ISTOCHN = S.ISTOCHN\n" WITH_RELEASE
     "  LEFT JOIN \"DOZVIL\\SUB.DB\" N ON N.SUBST = S.SUBST\n"
     "  LEFT JOIN \"DOZVIL\\SUBA.DB\" SA ON SA.SUBST = S.SUBST\n"
     "WHERE NOT (C.ZGS IS NULL) AND (I.TYPE_IST = 'О' OR I.TYPE_IST = 'O')\n"
     "GROUP BY P.TCODE, P.TNAME, S.ISTOCHN, SA.SUBST_N, SA.NAME_SUBST, SA.GR_OBLIK\n"
     "ORDER BY P.TCODE, S.ISTOCHN, SA.GR_OBLIK, SA.SUBST_N, P.TNAME, SA.NAME_SUBST",
     "CODE_PRO:N NAME_PRO:A:255 ISTOCHN:N SUBST:N NAME_SUBST:A:120 GR_OBLIK:N NORM_MG_M3:N RASHOD1:N RASHOD2:N "
     // ISNORM: the column of t8_1 that only T81.DB fills, printed empty here.
     "VIBR_GS:N V_05_KG:N FACT_MG_M3:N =FACT_KG_GOD:N =NAME_VIBR:A:255 =NORM_KG_GOD:A:255 =ISNORM:A:255"},
    {&TDataW::Query_8_1f, "Query_8_1f", R"(SELECT ISTOCHN, SUBST AS GR_OBLIK, NAME_SUBST AS NAME_VIBR,
  KG_GOD AS FACT_KG_GOD, MG_M3 AS FACT_MG_M3, NORM_MG AS NORM_MG_M3, NORM_KG AS NORM_KG_GOD, ISNORM
FROM "DOZVIL\T81.DB")",
     "ISTOCHN:N GR_OBLIK:A:255 NAME_VIBR:A:255 FACT_KG_GOD:A:255 FACT_MG_M3:A:255 NORM_MG_M3:A:255 "
     "NORM_KG_GOD:A:255 ISNORM:A:255"},
    {&TDataW::Query_8_1_TN, "Query_8_1_TN", R"(select t.doc_num, t.doc_date, t.doc_name, t.sec, t.tnorm, t.tnorm2,
  t.condition_f, t.istochn, t.code_pus, t.subst, t.fuel, t.fuel_state, t.tend, t.tend2,
  iv.name_pus, n.gr_oblik, n.name_subst, v.max_fc
from "DOZVIL\TN.DB" t
  left join "DOZVIL\ISTV.DB" iv on iv.istochn = t.istochn and iv.code_pus = t.code_pus
  left join "DOZVIL\SUB.DB" n on n.subst = t.subst
  left join "DOZVIL\VIBR.DB" v on v.istochn = t.istochn and v.code_pus = t.code_pus and v.subst = t.subst
order by t.istochn, t.code_pus, n.gr_oblik, t.subst)",
     "doc_num:N doc_date:D doc_name:M sec:A:20 tnorm:N tnorm2:N condition_f:M istochn:N code_pus:A:20 subst:N "
     "fuel:A:255 fuel_state:A:255 tend:D tend2:D name_pus:A:255 gr_oblik:N name_subst:A:120 max_fc:N"},
    {&TDataW::Query_9_1Sf, "Query_9_1Sf", R"(SELECT T.ISTOCHN, MAX(T.X) AS X_1, MAX(T.Y) AS Y_1,
  MAX(T.RASHOD) AS NRASHOD, MAX(T.H) AS L, I.NAME_IST AS NAME_I
FROM "DOZVIL\T9X.DB" T LEFT JOIN "DOZVIL\IST.DB" I ON I.ISTOCHN = T.ISTOCHN
WHERE T.BASE_IST = 'О' OR T.BASE_IST = 'O'
GROUP BY T.ISTOCHN, I.NAME_IST
ORDER BY T.ISTOCHN, I.NAME_IST)",
     "ISTOCHN:N X_1:N Y_1:N NRASHOD:N L:N NAME_I:A:255 =NAME_IST:A:1024"},
    {&TDataW::Query_91_subf, "Query_91_subf", R"(SELECT ISTOCHN, NAME_SUBST AS NAME_VIBR, NORM_GR AS GR_OBLIK,
  MG_M3 AS F_MG, GS AS FACT_G_S, NORM_MG, NORM_ADD, TEND AS TERMIN
FROM "DOZVIL\T9X.DB"
WHERE BASE_IST = 'О' OR BASE_IST = 'O')",
     "ISTOCHN:N NAME_VIBR:A:255 GR_OBLIK:A:255 F_MG:N FACT_G_S:N NORM_MG:N NORM_ADD:A:255 TERMIN:D "
     "=NORM_MG_M3:A:512 =FACT_MG_M3:A:512"},
    {&TDataW::Query_91_inff, "Query_91_inff", R"(SELECT ISTOCHN, COMMENT FROM "DOZVIL\T9X.DB"
WHERE (BASE_IST = 'О' OR BASE_IST = 'O') AND NOT (COMMENT IS NULL) AND (NORM_MG IS NULL OR NORM_MG = 0))",
     "ISTOCHN:N COMMENT:A:255"},
    {&TDataW::Query_9_2Sf, "Query_9_2Sf", R"(SELECT DISTINCT S.ISTOCHN_BASE AS ISTOCHN
FROM "DOZVIL\TSAME.DB" S LEFT JOIN "DOZVIL\IST.DB" I ON I.ISTOCHN = S.ISTOCHN_BASE
WHERE NOT (I.BASE_IST = 'О' OR I.BASE_IST = 'O')
ORDER BY ISTOCHN)",
     "ISTOCHN:N"},
    {&TDataW::Query_9_2Sfm, "Query_9_2Sfm", R"(SELECT S.ISTOCHN, S.ISTOCHN_BASE, I.NAME_IST AS NAME_I
FROM "DOZVIL\TSAME.DB" S LEFT JOIN "DOZVIL\IST.DB" I ON I.ISTOCHN = S.ISTOCHN
WHERE NOT (I.BASE_IST = 'О' OR I.BASE_IST = 'O')
ORDER BY S.ISTOCHN)",
     "ISTOCHN:N ISTOCHN_BASE:N NAME_I:A:255 =NAME_IST:A:1024"},
    {&TDataW::Query_92_subf, "Query_92_subf", R"(SELECT ISTOCHN, NAME_SUBST AS NAME_VIBR, NORM_GR AS GR_OBLIK,
  MG_M3 AS F_MG, NORM_MG, NORM_ADD, TEND AS TERMIN
FROM "DOZVIL\T9X.DB"
WHERE NOT (BASE_IST = 'О' OR BASE_IST = 'O') AND NOT (NORM_MG IS NULL) AND NORM_MG <> 0)",
     "ISTOCHN:N NAME_VIBR:A:255 GR_OBLIK:A:255 F_MG:N NORM_MG:N NORM_ADD:A:255 TERMIN:D =NORM_MG_M3:A:512 "
     "=FACT_MG:A:512"},
    {&TDataW::Query_92_inff, "Query_92_inff", R"(SELECT ISTOCHN, NAME_SUBST AS NAME_VIBR, GS AS FACT_G_S,
  TEND AS TERMIN
FROM "DOZVIL\T9X.DB"
WHERE NOT (BASE_IST = 'О' OR BASE_IST = 'O') AND (NORM_MG IS NULL OR NORM_MG = 0))",
     "ISTOCHN:N NAME_VIBR:A:255 FACT_G_S:N TERMIN:D =LABEL:A:20"},
    {&TDataW::Query_9_2Sfn, "Query_9_2Sfn",
     R"(SELECT CODE_PUS, VENT, ISTOCHN, NAME_PUS FROM "DOZVIL\ISTV.DB" ORDER BY ISTOCHN, CODE_PUS)",
     "CODE_PUS:A:6 VENT:N ISTOCHN:N NAME_PUS:A:255"},
    // IST.DB keeps the gas volume in NRASHOD: the table's RASHOD column is
    // that value.
    {&TDataW::Query_9_1S, "Query_9_1S", R"(SELECT ISTOCHN, X_1, Y_1, NRASHOD AS RASHOD, L, NRASHOD, NAME_IST
FROM "DOZVIL\IST.DB"
WHERE (TYPE_IST = 'О' OR TYPE_IST = 'O') AND (BASE_IST = 'О' OR BASE_IST = 'O')
ORDER BY ISTOCHN)",
     "ISTOCHN:N X_1:N Y_1:N RASHOD:N L:N NRASHOD:N NAME_IST:A:255"},
    {&TDataW::Query_9_2S, "Query_9_2S", R"(SELECT ISTOCHN FROM "DOZVIL\IST.DB"
WHERE (TYPE_IST = 'О' OR TYPE_IST = 'O') AND NOT (BASE_IST = 'О' OR BASE_IST = 'O')
ORDER BY ISTOCHN)",
     "ISTOCHN:N"},
    {&TDataW::Query_9_1_full, "Query_9_1_full", T9_FULL_SELECT ", SUM(C.ZGS) AS VIBR_GS" T9_FULL_FROM T9_FULL_GROUP,
     "ISTOCHN:N SUBST:N NAME_SUBST:A:120 GR_OBLIK:N TERMIN:D VIBR_MG:N NORM_MG_M3:N VIBR_GS:N =FACT_MG_M3:N "
     "=FACT_G_S:N =NAME_VIBR:A:255"},
    {&TDataW::Query_9_2_full, "Query_9_2_full", T9_FULL_SELECT T9_FULL_FROM T9_FULL_GROUP,
     "ISTOCHN:N SUBST:N NAME_SUBST:A:120 GR_OBLIK:N TERMIN:D VIBR_MG:N NORM_MG_M3:N =FACT_MG:N =NAME_VIBR:A:255"},
    {&TDataW::Query_9_1_rang, "Query_9_1_rang",
     T9_FULL_SELECT ", SUM(C.ZGS) AS VIBR_GS" T9_FULL_FROM "\nWHERE " T9_WINDOW T9_FULL_GROUP,
     "ISTOCHN:N SUBST:N NAME_SUBST:A:120 GR_OBLIK:N TERMIN:D VIBR_MG:N NORM_MG_M3:N VIBR_GS:N =FACT_MG_M3:N "
     "=FACT_G_S:N =NAME_VIBR:A:255"},
    {&TDataW::Query_9_2_rang, "Query_9_2_rang", T9_FULL_SELECT T9_FULL_FROM "\nWHERE " T9_WINDOW T9_FULL_GROUP,
     "ISTOCHN:N SUBST:N NAME_SUBST:A:120 GR_OBLIK:N TERMIN:D VIBR_MG:N NORM_MG_M3:N =FACT_MG:N =NAME_VIBR:A:255"},
    {&TDataW::Query_9__rang, "Query_9__rang", "SELECT C.ISTOCHN, N.NAME_SUBST, SUM(C.ZGS) AS FACT_G_S\n"
     "FROM \"DOZVIL\\CTRL.DB\" C\n"
     "  LEFT JOIN \"DOZVIL\\IST.DB\" I ON I.ISTOCHN = C.ISTOCHN\n"
     "  LEFT JOIN \"DOZVIL\\SUB.DB\" N ON N.SUBST = C.SUBST\n"
     "WHERE (I.TYPE_IST = 'О' OR I.TYPE_IST = 'O') AND NOT (" T9_WINDOW ")\n"
     "GROUP BY C.ISTOCHN, N.NAME_SUBST\n"
     "ORDER BY C.ISTOCHN, N.NAME_SUBST",
     "ISTOCHN:N NAME_SUBST:A:120 FACT_G_S:N =LABEL_1:A:20 =LABEL_2:A:20 =LABEL_3:A:20 =LABEL_4:A:20"},
    {&TDataW::Query_91_sub, "Query_91_sub",
     T9_SUB_HEAD T9_SUB_COLUMNS ", V.V_05_KG" T9_SUB_SECOND T9_SUB_FROM T9_SUB_WHERE T9_SUB_ORDER, k91SubFields},
    {&TDataW::Query_91_inf, "Query_91_inf",
     T9_SUB_HEAD T9_SUB_COLUMNS ", C.TEND AS TERMIN, V.V_05_KG" T9_SUB_FROM T9_NOT_APPLIES T9_SUB_ORDER, k91InfFields},
    {&TDataW::Query_92_sub, "Query_92_sub",
     T9_SUB_HEAD T9_SUB_COLUMNS T9_SUB_SECOND T9_SUB_FROM T9_APPLIES T9_SUB_ORDER, k92SubFields},
    {&TDataW::Query_92_inf, "Query_92_inf",
     T9_SUB_HEAD T9_SUB_COLUMNS ", C.TEND AS TERMIN" T9_SUB_FROM T9_NOT_APPLIES T9_SUB_ORDER, k92InfFields},
    {&TDataW::Query_91_sub_gr, "Query_91_sub_gr",
     T9_GR_HEAD T9_GR_COLUMNS ", SUM(V.V_05_KG) AS V_05_KG" T9_GR_SECOND T9_SUB_FROM T9_SUB_WHERE T9_GR_GROUP,
     k91SubFields},
    {&TDataW::Query_91_inf_gr, "Query_91_inf_gr",
     T9_GR_HEAD T9_GR_COLUMNS ", MAX(C.TEND) AS TERMIN, SUM(V.V_05_KG) AS V_05_KG" T9_SUB_FROM T9_NOT_APPLIES
         T9_GR_GROUP,
     k91InfFields},
    {&TDataW::Query_92_sub_gr, "Query_92_sub_gr",
     T9_GR_HEAD T9_GR_COLUMNS T9_GR_SECOND T9_SUB_FROM T9_APPLIES T9_GR_GROUP, k92SubFields},
    {&TDataW::Query_92_inf_gr, "Query_92_inf_gr",
     T9_GR_HEAD T9_GR_COLUMNS ", MAX(C.TEND) AS TERMIN" T9_SUB_FROM T9_NOT_APPLIES T9_GR_GROUP, k92InfFields},
    // The information set of a table that has none: never a row.
    {&TDataW::Query_91_dum, "Query_91_dum",
     T9_SUB_HEAD T9_SUB_COLUMNS ", C.TEND AS TERMIN, V.V_05_KG" T9_SUB_FROM
     "WHERE C.GDV IS NULL AND NOT (C.GDV IS NULL)",
     k91InfFields},
    {&TDataW::Query_10_1, "Query_10_1", R"(SELECT P.TCODE AS CODE_PRO, M.NAMEB AS MEROPR, M.ISTOCHN, M.TERMIN,
  M.COST, M.EFF
FROM "DOZVIL\MER.DB" M JOIN "DOZVIL\PRO.DB" P ON P.CODE_PRO = M.CODE_PRO
ORDER BY M.ISTOCHN, P.TCODE)",
     "CODE_PRO:N MEROPR:M ISTOCHN:N TERMIN:A:30 COST:N EFF:N"},
    {&TDataW::QueryNS, "QueryNS", R"(SELECT Z.*, Z.NRMasaU AS SI_SM, SA.NAME_SUBST
FROM "DOZVIL\ZachNS.DB" Z LEFT JOIN "DOZVIL\SUBA.DB" SA ON SA.SUBST = Z.ZabRech)",
     "*ZachNS.DB SI_SM:A:20 NAME_SUBST:A:120 =NR:A:255"},
    {&TDataW::QueryAPK, "QueryAPK", R"(SELECT * FROM "DOZVIL\APK.DB")", nullptr, "", kTag42},
    {&TDataW::QueryKvart, "QueryKvart", R"(SELECT Number1, Year1, Number2, Year2 FROM "DOZVIL\Kvart.DB")",
     "Number1:A:20 Year1:I Number2:A:20 Year2:I", "", kTag42},
    {&TDataW::Query_12_1f, "Query_12_1f", R"(SELECT ISTOCHN, GR_OBLIK, SUBST, NAME_SUBST, PERIOD, METOD AS METHOD,
  SAMPL AS C_POINT, TBEGIN, TEND
FROM "DOZVIL\T12.DB"
ORDER BY ISTOCHN, GR_OBLIK, SUBST, TBEGIN)",
     "ISTOCHN:N GR_OBLIK:N SUBST:N NAME_SUBST:A:255 PERIOD:A:255 METHOD:A:255 C_POINT:A:255 TBEGIN:D TEND:D "
     "=V_MG_M3:N =V_G_S:N"},
    {&TDataW::Query_12_1ff, "Query_12_1ff", R"(SELECT ISTOCHN, SUBST, GR_OBLIK, TEND, MG_M3, GS
FROM "DOZVIL\T9X.DB"
ORDER BY ISTOCHN, GR_OBLIK, SUBST)",
     "ISTOCHN:N SUBST:N GR_OBLIK:N TEND:D MG_M3:N GS:N"},
    {&TDataW::Query_12_1, "Query_12_1", T12_SELECT("SUBST_N", "NAME_SUBST", "GR_OBLIK"), k12Fields},
    {&TDataW::Query_12_1_gr, "Query_12_1_gr", T12_SELECT("SUBST_GR", "NAME_SUBST_GR", "GR_OBLIK_GR"), k12Fields},
    {&TDataW::Query_13_2S, "Query_13_2S", R"(SELECT CODE_PRO, TNAME, TCODE FROM "DOZVIL\PRO.DB" ORDER BY TCODE)",
     "CODE_PRO:A:20 TNAME:A:255 TCODE:N"},
    {&TDataW::Query_13_2, "Query_13_2",
     "SELECT SA.SUBST_N AS SUBST, SA.NAME_SUBST, SA.GR_OBLIK, P.CODE_PRO, SUM(S.V_PT_TG) AS VIBR_TG_ACCUR\n"
     "FROM \"DOZVIL\\VIBR.DB\" S\n" WITH_RELEASE
     "  LEFT JOIN \"DOZVIL\\SUBA.DB\" SA ON SA.SUBST = S.SUBST\n" T13_ROWS("13.2")
     "GROUP BY SA.SUBST_N, SA.NAME_SUBST, SA.GR_OBLIK, P.CODE_PRO\n"
     "ORDER BY SA.GR_OBLIK, SA.SUBST_N, SA.NAME_SUBST, P.CODE_PRO",
     "SUBST:N NAME_SUBST:A:120 GR_OBLIK:N CODE_PRO:A:20 VIBR_TG_ACCUR:N =VIBR_TG:A:40"},
    {&TDataW::Query_13_2g, "Query_13_2g",
     "SELECT G.GR_OBLIK_G AS SUBST, G.NAME_OBLIK AS NAME_SUBST, G.GR_OBLIK, P.CODE_PRO,\n"
     "  SUM(S.V_PT_TG) AS VIBR_TG_ACCUR\n"
     "FROM \"DOZVIL\\VIBR.DB\" S\n" WITH_RELEASE
     "  LEFT JOIN \"DOZVIL\\SUBA.DB\" SA ON SA.SUBST = S.SUBST\n" WITH_2TP T13_ROWS("13.2")
     "GROUP BY G.GR_OBLIK_G, G.NAME_OBLIK, G.GR_OBLIK, P.CODE_PRO\n"
     "ORDER BY G.GR_OBLIK, G.GR_OBLIK_G, G.NAME_OBLIK, P.CODE_PRO",
     "SUBST:N NAME_SUBST:A:255 GR_OBLIK:N CODE_PRO:A:20 VIBR_TG_ACCUR:N =VIBR_TG:A:40"},
    {&TDataW::Query_13_2SUM, "Query_13_2SUM",
     "SELECT P.CODE_PRO, SUM(S.V_PT_TG) AS VIBR_TG_ACCUR\n"
     "FROM \"DOZVIL\\VIBR.DB\" S\n" WITH_RELEASE
     "  LEFT JOIN \"SUBSTAN.DBF\" SB ON SB.SUBST = S.SUBST\n"
     "WHERE NOT (S.EXCL LIKE '%13.2%')\n"
     "GROUP BY P.CODE_PRO\n"
     "ORDER BY P.CODE_PRO",
     "CODE_PRO:A:20 VIBR_TG_ACCUR:N =VIBR_TG:A:40"},
    {&TDataW::Query_13_1, "Query_13_1",
     "SELECT SA.SUBST_N AS SUBST, SA.NAME_SUBST, SA.GR_OBLIK, S.SUBST AS subst_s, SUM(S.V_PT_TG) AS VIBR_TG_ACCUR\n"
     "FROM \"DOZVIL\\VIBR.DB\" S\n"
     "  LEFT JOIN \"DOZVIL\\SUBA.DB\" SA ON SA.SUBST = S.SUBST\n" T13_ROWS("13.1")
     "GROUP BY SA.SUBST_N, SA.NAME_SUBST, SA.GR_OBLIK, S.SUBST\n"
     "ORDER BY SA.GR_OBLIK, SA.SUBST_N, S.SUBST, SA.NAME_SUBST",
     "SUBST:N NAME_SUBST:A:120 GR_OBLIK:N subst_s:N VIBR_TG_ACCUR:N =VIBR_TG:A:40"},
    {&TDataW::Query_13_1g, "Query_13_1g",
     "SELECT G.GR_OBLIK_G AS SUBST, G.NAME_OBLIK AS NAME_SUBST, G.GR_OBLIK, G.GR_OBLIK_G AS subst_s,\n"
     "  SUM(S.V_PT_TG) AS VIBR_TG_ACCUR\n"
     "FROM \"DOZVIL\\VIBR.DB\" S\n"
     "  LEFT JOIN \"DOZVIL\\SUBA.DB\" SA ON SA.SUBST = S.SUBST\n" WITH_2TP T13_ROWS("13.1")
     "GROUP BY G.GR_OBLIK_G, G.NAME_OBLIK, G.GR_OBLIK\n"
     "ORDER BY G.GR_OBLIK, G.GR_OBLIK_G, G.NAME_OBLIK",
     "SUBST:N NAME_SUBST:A:255 GR_OBLIK:N subst_s:N VIBR_TG_ACCUR:N =VIBR_TG:A:40"},
    {&TDataW::Query_13_1SUM, "Query_13_1SUM", R"(SELECT SUM(S.V_PT_TG) AS VIBR_TG_ACCUR FROM "DOZVIL\VIBR.DB" S
WHERE NOT (S.EXCL LIKE '%13.1%'))",
     "VIBR_TG_ACCUR:N =VIBR_TG:A:40"},
    {&TDataW::Query_13_1SUMg, "Query_13_1SUMg", R"(SELECT SUM(S.V_PT_TG) AS VIBR_TG_ACCUR FROM "DOZVIL\VIBR.DB" S
WHERE NOT (S.EXCL LIKE '%13.1%'))",
     "VIBR_TG_ACCUR:N =VIBR_TG:A:40"},
};

// The total rows of table 6.1, each over the list it closes.
struct TotalsDecl {
  TotalsQuery TDataW::*set;
  const char* name;
  const char* sql;
};
const TotalsDecl kTotalSets[] = {
    {&TDataW::Query_6_1_FULL_SUMMA, "Query_6_1_FULL_SUMMA", k61Full},
    {&TDataW::Query_6_1_GR_1_SUMMA, "Query_6_1_GR_1_SUMMA", k61Gr1},
    {&TDataW::Query_6_1_GR_2_SUMMA, "Query_6_1_GR_2_SUMMA", k61Gr2},
    {&TDataW::Query_6_1_GR_3_SUMMA, "Query_6_1_GR_3_SUMMA", k61Gr3},
    {&TDataW::Query_6_1_GR_4_SUMMA, "Query_6_1_GR_4_SUMMA", k61Gr4},
};

// ---------------------------------------------------------------------------
// Reading the declarations.

// The items of a list, separated by blanks.
std::vector<std::string> words(std::string_view list) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && list[i] == ' ') ++i;
    size_t j = i;
    while (j < list.size() && list[j] != ' ') ++j;
    if (j > i) out.emplace_back(list.substr(i, j - i));
    i = j;
  }
  return out;
}

[[noreturn]] void declarationFault(const std::string& set, const std::string& what) {
  throw std::logic_error("TDataW." + set + ": " + what);
}

FieldType typeOfLetter(const std::string& set, const std::string& item, const std::string& letter) {
  if (letter == "A") return FieldType::String;
  if (letter == "M") return FieldType::Memo;
  if (letter == "N") return FieldType::Float;
  if (letter == "I") return FieldType::Integer;
  if (letter == "D") return FieldType::Date;
  declarationFault(set, "unknown type in " + item);
}

// The field type a query gives a column of this table field.
FieldType typeOfLayoutField(const rt::tables::FieldType t) {
  using T = rt::tables::FieldType;
  switch (t) {
    case T::String: return FieldType::String;
    case T::Memo:
    case T::FmtMemo: return FieldType::Memo;
    case T::Float:
    case T::Currency:
    case T::Bcd: return FieldType::Float;
    case T::Integer:
    case T::AutoInc: return FieldType::Integer;
    case T::SmallInt: return FieldType::SmallInt;
    case T::Logical: return FieldType::Boolean;
    case T::Date: return FieldType::Date;
    case T::Time: return FieldType::Time;
    case T::Timestamp: return FieldType::DateTime;
    case T::Blob:
    case T::Graphic:
    case T::Ole:
    case T::Bytes: return FieldType::Blob;
  }
  return FieldType::String;
}

struct FieldItem {
  std::string name;
  FieldType type = FieldType::String;
  int size = 0;
  FieldKind kind = FieldKind::Data;
};

std::vector<FieldItem> readFields(const std::string& set, const char* list) {
  const std::vector<std::string> items = words(list);
  std::vector<FieldItem> named;
  for (const std::string& item : items) {
    if (item.empty() || item[0] == '*') continue;
    const bool calc = item[0] == '=';
    std::vector<std::string> parts = rt::text::split(calc ? item.substr(1) : item, ':');
    if (parts.size() < 2 || parts.size() > 3 || parts[0].empty()) declarationFault(set, "bad field item " + item);
    FieldItem f{parts[0], typeOfLetter(set, item, parts[1]), 0, calc ? FieldKind::Calculated : FieldKind::Data};
    if (f.type == FieldType::String) {
      if (parts.size() != 3) declarationFault(set, "a text field needs its size: " + item);
      f.size = std::stoi(parts[2]);
    }
    named.push_back(f);
  }
  std::vector<FieldItem> out;
  size_t next = 0;
  for (const std::string& item : items) {
    if (item.empty()) continue;
    if (item[0] != '*') {
      out.push_back(named[next++]);
      continue;
    }
    for (const common::LayoutField& lf : common::GetLayout(item.substr(1)).fields) {
      bool taken = false;
      for (const FieldItem& n : named) taken = taken || rt::text::equalsNoCase(n.name, lf.name);
      if (taken) continue;
      const FieldType t = typeOfLayoutField(lf.type);
      out.push_back(FieldItem{lf.name, t, t == FieldType::String ? lf.size : 0, FieldKind::Data});
    }
  }
  return out;
}

void setMarkers(Query& q, const char* markers) {
  for (const std::string& item : words(markers)) {
    std::string field = item, word;
    int tag = 1;
    if (size_t slash = field.find('/'); slash != std::string::npos) {
      if (field.substr(slash + 1) != "3") declarationFault(q.Name, "bad marker " + item);
      tag = 3;
      field.resize(slash);
    }
    if (size_t arrow = field.find('>'); arrow != std::string::npos) {
      word = field.substr(arrow + 1);
      field.resize(arrow);
    }
    Field* f = q.FindField(field);
    if (!f) declarationFault(q.Name, "no field " + field + " for the marker " + item);
    f->Tag = tag;
    if (!word.empty()) f->SetDisplayLabel(word);
  }
}

}  // namespace

void DeclareFields(Query& dataSet, const char* fields) {
  for (const FieldItem& f : readFields(dataSet.Name, fields)) dataSet.AddField(f.name, f.type, f.size, f.kind);
}

void TDataW::declare() {
  auto declareSet = [&](Query& q, const SetDecl& d) {
    q.Name = d.name;
    q.SQL.SetText(d.sql);
    if (d.fields) DeclareFields(q, d.fields);
    setMarkers(q, d.markers);
    if (d.flags & kTag42) q.Tag = 42;
    if (d.flags & kChapter)
      for (int i = 0; i < q.FieldCount(); ++i) {
        Field& f = q.Fields(i);
        if (f.DataType() != FieldType::String && f.DataType() != FieldType::Memo) continue;
        f.OnGetText = [this](Field& s, std::string& t, bool display) { GetText(s, t, display); };
        f.OnSetText = [this](Field& s, const std::string& t) { SetText(s, t); };
      }
    queries_.push_back(&q);
  };
  for (const SetDecl& d : kChapterSets) declareSet(this->*d.set, d);
  for (const SetDecl& d : kTableSets) declareSet(this->*d.set, d);
  for (const TotalsDecl& d : kTotalSets) {
    TotalsQuery& q = this->*d.set;
    q.Name = d.name;
    q.SQL.SetText(d.sql);
    q.Totals = {{"VIBR_FACT", "VIBR_FACT"}, {"VIBR_POTEN", "VIBR_POTEN"}, {"SUM_POROG", "POROG"}};
    for (const TotalsQuery::Total& t : q.Totals) q.AddField(t.field, FieldType::Float);
    queries_.push_back(&q);
  }
}

}  // namespace docgen
