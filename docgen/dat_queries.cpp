// The companion fallback queries of TData: each one's statement as designed
// and its persistent fields (the notation of docgen/fieldlist.h).
//
// Aliases: S the rows of NSOSTAV.DB (a source's emission in its vent system,
// VENT_PART its share by the emission in g/s), SV those of NSOST_VID.DB (a
// source of release in its vent system, VENT_PART its share by the
// concentration), ND intNDI.db, N the reference base PDK.DBF, O OBLIK.DBF.
// Conventions of the statements:
// - an organised source has TYPE_IST "О" (Cyrillic) or "O" (Latin), a main
//   production TYPE_PRO "О" or "O";
// - a source of release is its row of IST_VID.DBF with the ISTOCHN and the
//   CODE_PUS of the NSOST_VID row: by ISTOCHN alone a source with several
//   sources of release would count each vent row once per source of
//   release;
// - conditions are two-valued (a comparison with an empty value is false,
//   its NOT true): a test that must drop a blank value says so;
// - where a table orders by fewer columns than the rows are grouped by,
//   the other grouping columns follow, so the order is always the same.
#include "docgen/dat_queries.h"

#include <initializer_list>
#include <string>

#include "common/sqltext.h"
#include "docgen/fieldlist.h"

namespace docgen {

using rt::data::DataSet;
using rt::data::Field;
using rt::data::Query;

namespace {

// --- table 6.1

// The substances of the object with their emissions, 2-TP group and its
// threshold.
#define T61_SELECT                                                                                  \
  "SELECT SB.SUBST, SB.NAME_SUBST, SUM(S.V_05_TG) AS VIBR_FACT, SUM(S.VIBR_GOD) AS VIBR_POTEN,\n"   \
  "  O.POROG, N.GR_OBLIK\n"                                                                         \
  "FROM \"SUBSTAN.DBF\" SB\n"                                                                       \
  "  LEFT JOIN \"SOSTAV.DBF\" S ON S.SUBST = SB.SUBST\n"                                            \
  "  LEFT JOIN PDK_BASE_FILE N ON N.PDK_CODE = SB.SUBST\n"                                          \
  "  LEFT JOIN OBLIK_BASE_FILE O ON O.GR_OBLIK = N.GR_OBLIK\n"
#define T61_GROUP                                          \
  "GROUP BY SB.SUBST, SB.NAME_SUBST, O.POROG, N.GR_OBLIK\n" \
  "ORDER BY N.GR_OBLIK, SB.SUBST, SB.NAME_SUBST, O.POROG"
// One total row over the emissions.
#define T61_TOTAL                                                                                           \
  "SELECT SUM(S.V_05_TG) AS VIBR_FACT, SUM(S.VIBR_GOD) AS VIBR_POTEN, SUM(O.POROG) AS SUM_POROG\n"           \
  "FROM \"SOSTAV.DBF\" S\n"                                                                                 \
  "  LEFT JOIN PDK_BASE_FILE N ON N.PDK_CODE = S.SUBST\n"                                                   \
  "  LEFT JOIN OBLIK_BASE_FILE O ON O.GR_OBLIK = N.GR_OBLIK\n"
// The 2-TP group within one of the three ranges of the parameters P0..P5,
// bounds included.
#define T61_RANGES(P)                                                                                          \
  "((N.GR_OBLIK >= :" P "0 AND N.GR_OBLIK <= :" P "1) OR (N.GR_OBLIK >= :" P "2 AND N.GR_OBLIK <= :" P "3)\n" \
  "  OR (N.GR_OBLIK >= :" P "4 AND N.GR_OBLIK <= :" P "5))"
#define T61_USUAL "WHERE " T61_RANGES("USUAL") "\n"
#define T61_HAZARD "WHERE " T61_RANGES("HAZARD") "\n"
// Outside both range sets: a substance without a group is in none.
#define T61_OTHER "WHERE NOT (N.GR_OBLIK IS NULL) AND NOT (" T61_RANGES("USUAL") "\n  OR " T61_RANGES("HAZARD") ")\n"
#define T61_NO_LIMIT "WHERE SB.PDK = 0\n"

constexpr const char* k61Fields =
    "SUBST:N NAME_SUBST:A:65 VIBR_FACT:N VIBR_POTEN:N POROG:N GR_OBLIK:N =NUMBER:I =COR_CODE:A:20";
constexpr const char* k61TotalFields = "VIBR_FACT:N VIBR_POTEN:N SUM_POROG:N";

// --- the vent-share tables

// The source of release of an SV row and its production.
#define WITH_RELEASE                                                                          \
  "  LEFT JOIN \"IST_VID.DBF\" IV ON IV.ISTOCHN = SV.ISTOCHN AND IV.CODE_PUS = SV.CODE_PUS\n" \
  "  LEFT JOIN \"PRO.DBF\" P ON P.CODE_PRO = IV.CODE_PRO\n"
// The substance of the rows and its reference values.
#define WITH_SUBSTANCE(X)                                         \
  "  LEFT JOIN \"SUBSTAN.DBF\" SB ON SB.SUBST = " X ".SUBST\n"    \
  "  LEFT JOIN \"intNDI.db\" ND ON ND.SUBST = " X ".SUBST\n"
// Every source of release of the vent systems, with the emissions of their
// sources (table 6.2, 13.2).
#define VENT_RIGHT                                                                     \
  "FROM \"NSOSTAV.DB\" S\n"                                                            \
  "  LEFT JOIN \"ISTOCHN.DBF\" I ON I.ISTOCHN = S.ISTOCHN\n"                           \
  "  RIGHT JOIN \"NSOST_VID.DB\" SV ON SV.VENT = S.VENT AND SV.SUBST = S.SUBST\n" WITH_RELEASE \
  WITH_SUBSTANCE("SV")
// Every emission of a source, with the sources of release of its vent
// system (tables 6.3, 8.1, 9.1, 9.2).
#define VENT_LEFT                                                                     \
  "FROM \"NSOSTAV.DB\" S\n"                                                           \
  "  LEFT JOIN \"ISTOCHN.DBF\" I ON I.ISTOCHN = S.ISTOCHN\n"                          \
  "  LEFT JOIN \"NSOST_VID.DB\" SV ON SV.VENT = S.VENT AND SV.SUBST = S.SUBST\n" WITH_RELEASE \
  WITH_SUBSTANCE("S")
// The emission of a source shared among the sources of release of its
// vent system, and the concentration of a source of release shared among
// the sources.
#define SHARED_GS "SUM(S.VIBR_05 * SV.VENT_PART)"
#define SHARED_MG "SUM(SV.MAX_FC * S.VENT_PART)"
#define SHARED_LIMITS "SUM(ND.POROG * SV.VENT_PART) AS POROG, SUM(ND.MGM_M3 * SV.VENT_PART) AS NORM_MG_M3"
#define ORGANISED(X) "(" X ".TYPE_IST = 'О' OR " X ".TYPE_IST = 'O')"
#define MAIN_PRODUCTION "(P.TYPE_PRO = 'О' OR P.TYPE_PRO = 'O')"
// Tables 8.1 and 9.x: per source and substance.
#define PER_SOURCE_SUBSTANCE                               \
  "GROUP BY S.ISTOCHN, S.SUBST, SB.NAME_SUBST, ND.GR_OBLIK\n"
#define T9_SELECT "SELECT S.ISTOCHN, S.SUBST, SB.NAME_SUBST, ND.GR_OBLIK, " SHARED_MG " AS VIBR_MG"
#define T9_ORDER "ORDER BY S.ISTOCHN, S.SUBST, SB.NAME_SUBST, ND.GR_OBLIK"

// Table 13.2: the annual emission of a substance per production.
#define T13_2_FROM                                                                     \
  "FROM \"NSOSTAV.DB\" S\n"                                                            \
  "  RIGHT JOIN \"NSOST_VID.DB\" SV ON SV.VENT = S.VENT AND SV.SUBST = S.SUBST\n" WITH_RELEASE \
  WITH_SUBSTANCE("SV")

struct Declaration {
  Query CompanionQueries::*set;
  const char* name;
  const char* sql;
  const char* fields;
};

const Declaration kQueries[] = {
    {&CompanionQueries::QueryTitle, "QueryTitle",
     R"(SELECT O.NAME_OBJ, O.FIO_ISP, O.STATUS_R, O.DIRECTOR, C.NAME_CITY, C.BASE_Y
FROM "OBJECT.DBF" O CROSS JOIN "CITY.DBF" C
WHERE NOT (O.NAME_OBJ IS NULL) AND O.NAME_OBJ <> ''
ORDER BY O.NAME_OBJ, C.NAME_CITY, C.BASE_Y)",
     "NAME_OBJ:A:100 FIO_ISP:A:60 STATUS_R:A:60 DIRECTOR:A:60 NAME_CITY:A:40 BASE_Y:N =FIO_DEV:A:120 "
     "=POS_DEV:A:120 =DATA:D =DATA2:D"},
    {&CompanionQueries::Query_2_1, "Query_2_1",
     R"(SELECT NAME_PROD, SUM(QUON_PROD) AS TOTAL_PROD FROM "PRO.DBF" GROUP BY NAME_PROD ORDER BY NAME_PROD)",
     "NAME_PROD:A:60 TOTAL_PROD:N =NUMBER:I"},
    {&CompanionQueries::Query_4_1, "Query_4_1", R"(SELECT M.NAME_SM, P.NAME_PRO AS DESTIN, M.QUON_SM, M.SI_SM
FROM "MATERIAL.DBF" M LEFT JOIN "PRO.DBF" P ON P.CODE_PRO = M.CODE_PRO
ORDER BY M.NAME_SM, P.NAME_PRO, M.QUON_SM, M.SI_SM)",
     "NAME_SM:A:60 DESTIN:A:60 QUON_SM:N SI_SM:A:10 =NUMBER:I =STORAGE:A:120 =DOC:A:250"},
    {&CompanionQueries::Query_5_2, "Query_5_2", R"(SELECT NAME_CITY, KOEF, RELIEF, T_MAX, T_MIN, ROZA_S, ROZA_SV,
  ROZA_V, ROZA_UV, ROZA_U, ROZA_UZ, ROZA_Z, ROZA_SZ, V
FROM "CITY.DBF")",
     "NAME_CITY:A:40 KOEF:N RELIEF:N T_MAX:N T_MIN:N ROZA_S:N ROZA_SV:N ROZA_V:N ROZA_UV:N ROZA_U:N ROZA_UZ:N "
     "ROZA_Z:N ROZA_SZ:N V:N"},
    // The substances that are emitted, each once.
    {&CompanionQueries::Query_5_3, "Query_5_3",
     R"(SELECT DISTINCT S.SUBST, SB.NAME_SUBST, N.GR_OBLIK, N.OBUV, N.PDK_MAX, N.PDK_DAY
FROM "SOSTAV.DBF" S
  JOIN "SUBSTAN.DBF" SB ON SB.SUBST = S.SUBST
  LEFT JOIN PDK_BASE_FILE N ON N.PDK_CODE = S.SUBST
ORDER BY S.SUBST, SB.NAME_SUBST, N.GR_OBLIK, N.OBUV, N.PDK_MAX, N.PDK_DAY)",
     "SUBST:N NAME_SUBST:A:65 GR_OBLIK:N OBUV:N PDK_MAX:N PDK_DAY:N =NUMBER:I =COR_CODE:A:20 =GDK:N =QUAL:N "
     "=BG:N =AVYEAR:N =MAXC:N"},
    {&CompanionQueries::Query_6_1_FULL, "Query_6_1_FULL", T61_SELECT T61_GROUP, k61Fields},
    {&CompanionQueries::Query_6_1_GR_1, "Query_6_1_GR_1", T61_SELECT T61_USUAL T61_GROUP, k61Fields},
    {&CompanionQueries::Query_6_1_GR_2, "Query_6_1_GR_2", T61_SELECT T61_HAZARD T61_GROUP, k61Fields},
    {&CompanionQueries::Query_6_1_GR_3, "Query_6_1_GR_3", T61_SELECT T61_OTHER T61_GROUP, k61Fields},
    {&CompanionQueries::Query_6_1_GR_4, "Query_6_1_GR_4", T61_SELECT T61_NO_LIMIT T61_GROUP, k61Fields},
    {&CompanionQueries::Query_6_1_FULL_SUMMA, "Query_6_1_FULL_SUMMA", T61_TOTAL, k61TotalFields},
    {&CompanionQueries::Query_6_1_GR_1_SUMMA, "Query_6_1_GR_1_SUMMA", T61_TOTAL T61_USUAL, k61TotalFields},
    {&CompanionQueries::Query_6_1_GR_2_SUMMA, "Query_6_1_GR_2_SUMMA", T61_TOTAL T61_HAZARD, k61TotalFields},
    {&CompanionQueries::Query_6_1_GR_3_SUMMA, "Query_6_1_GR_3_SUMMA", T61_TOTAL T61_OTHER, k61TotalFields},
    {&CompanionQueries::Query_6_1_GR_4_SUMMA, "Query_6_1_GR_4_SUMMA",
     T61_TOTAL "  LEFT JOIN \"SUBSTAN.DBF\" SB ON SB.SUBST = S.SUBST\n" T61_NO_LIMIT, k61TotalFields},
    // Per production, source and substance.
    {&CompanionQueries::Query_6_2, "Query_6_2",
     "SELECT P.CODE_PRO, P.NAME_PRO, S.ISTOCHN, I.NAME_IST, I.L, I.D, I.X_1, I.Y_1, I.X_2, I.Y_2, I.MODEL,\n"
     "  I.RASHOD, I.T, SV.SUBST, SB.NAME_SUBST, ND.GR_OBLIK, ND.MGM_M3,\n"
     "  " SHARED_GS " AS VIBR_05, SUM(S.V_05_TG * SV.VENT_PART) AS V_05_TG, SUM(ND.POROG * SV.VENT_PART) AS POROG,\n"
     "  " SHARED_MG " AS MAX_FC, SUM(ND.MGM_M3 * SV.VENT_PART) AS NORM_MG_M3\n" VENT_RIGHT
     "GROUP BY P.CODE_PRO, P.NAME_PRO, S.ISTOCHN, I.NAME_IST, I.L, I.D, I.X_1, I.Y_1, I.X_2, I.Y_2, I.MODEL,\n"
     "  I.RASHOD, I.T, SV.SUBST, SB.NAME_SUBST, ND.GR_OBLIK, ND.MGM_M3\n"
     "ORDER BY P.CODE_PRO, S.ISTOCHN, ND.GR_OBLIK, SV.SUBST, P.NAME_PRO, I.NAME_IST, I.L, I.D, I.X_1, I.Y_1,\n"
     "  I.X_2, I.Y_2, I.MODEL, I.RASHOD, I.T, SB.NAME_SUBST, ND.MGM_M3",
     "CODE_PRO:A:6 NAME_PRO:A:60 ISTOCHN:N NAME_IST:A:20 L:N D:N X_1:N Y_1:N X_2:N Y_2:N MODEL:N RASHOD:N T:N "
     "SUBST:N NAME_SUBST:A:65 GR_OBLIK:N MGM_M3:N VIBR_05:N V_05_TG:N POROG:N MAX_FC:N NORM_MG_M3:N =OUT_D:N "
     "=SCOR:N =V_KG_GOD:N =COR_CODE:A:30 =V_TG:N =V_GS:N =V_MG_M3:N =SAMPL:A:255 =ND:N =NSPEED:N =NRASHOD:N"},
    // Per source, source of release and substance.
    {&CompanionQueries::Query_6_3, "Query_6_3",
     "SELECT S.ISTOCHN, I.D, I.X_2, I.Y_2, I.MODEL, I.RASHOD AS RASH, IV.NAME_PUS, IV.CODE_PUS, IV.RASHOD, IV.T,\n"
     "  S.SUBST, SB.NAME_SUBST, ND.GR_OBLIK,\n"
     "  " SHARED_GS " AS VIBR_05, " SHARED_MG " AS MAX_FC, " SHARED_LIMITS "\n" VENT_LEFT
     "GROUP BY S.ISTOCHN, I.D, I.X_2, I.Y_2, I.MODEL, I.RASHOD, IV.NAME_PUS, IV.CODE_PUS, IV.RASHOD, IV.T,\n"
     "  S.SUBST, SB.NAME_SUBST, ND.GR_OBLIK\n"
     "ORDER BY S.ISTOCHN, IV.CODE_PUS, S.SUBST, I.D, I.X_2, I.Y_2, I.MODEL, I.RASHOD, IV.NAME_PUS, IV.RASHOD,\n"
     "  IV.T, SB.NAME_SUBST, ND.GR_OBLIK",
     "ISTOCHN:N D:N X_2:N Y_2:N MODEL:N RASH:N NAME_PUS:A:30 CODE_PUS:A:6 RASHOD:N T:N SUBST:N NAME_SUBST:A:65 "
     "GR_OBLIK:N VIBR_05:N MAX_FC:N POROG:N NORM_MG_M3:N =COR_CODE:A:20 =OUT_D:N =SCOR:N =V_GS:N =V_KG_GOD:N "
     "=V_MG_M3:N"},
    // The gas-cleaning units with their efficiency per substance.
    {&CompanionQueries::Query_6_4, "Query_6_4",
     R"(SELECT G.ISTOCHN, G.VENT, G.N_GOU, G.CLASS_GOU, G.NAME_GOU, G.RASH_IN, G.RASH_OUT, E.SUBST, SB.NAME_SUBST,
  E.C_GOU_IN, E.EFFECT, E.C_GOU_OUT, N.GR_OBLIK
FROM "IST_V_GO.DBF" G
  LEFT JOIN "EFF_GOU.DBF" E ON E.ISTOCHN = G.ISTOCHN AND E.VENT = G.VENT AND E.N_GOU = G.N_GOU
    AND E.CLASS_GOU = G.CLASS_GOU AND E.CODE_GOU = G.CODE_GOU
  JOIN "SUBSTAN.DBF" SB ON SB.SUBST = E.SUBST
  LEFT JOIN PDK_BASE_FILE N ON N.PDK_CODE = E.SUBST
ORDER BY G.ISTOCHN, E.SUBST, G.VENT, G.N_GOU, G.CLASS_GOU)",
     "ISTOCHN:N VENT:N N_GOU:N CLASS_GOU:A:6 NAME_GOU:A:26 RASH_IN:N RASH_OUT:N SUBST:N NAME_SUBST:A:65 "
     "C_GOU_IN:N EFFECT:N C_GOU_OUT:N GR_OBLIK:N =COR_CODE:A:20"},
    // The salvo emissions.
    {&CompanionQueries::Query_6_5, "Query_6_5",
     R"(SELECT I.PROM_PL, I.Z_IST, I.NAME_Z_I, V.SUBST, SB.NAME_SUBST, V.V_ZALP, V.PERIOD, V."TIME", V.V_Z_GOD,
  N.GR_OBLIK
FROM "IST_Z_I.DBF" I
  LEFT JOIN "IST_Z_V.DBF" V ON V.PROM_PL = I.PROM_PL AND V.Z_IST = I.Z_IST
  JOIN "SUBSTAN.DBF" SB ON SB.SUBST = V.SUBST
  LEFT JOIN PDK_BASE_FILE N ON N.PDK_CODE = V.SUBST
ORDER BY I.PROM_PL, I.Z_IST, V.SUBST)",
     "PROM_PL:N Z_IST:N NAME_Z_I:A:40 SUBST:N NAME_SUBST:A:65 V_ZALP:N PERIOD:N TIME:N V_Z_GOD:N GR_OBLIK:N "
     "=COR_CODE:A:20 =V_KG_GOD:N =V_Z_MG:N"},
    // The unorganised sources with their emissions.
    {&CompanionQueries::Query_6_6, "Query_6_6", R"(SELECT I.CITY, I.PROM_PL, I.ISTOCHN, I.NAME_IST, I.TYPE_IST, S.SUBST,
  SB.NAME_SUBST, S.VIBR_05 AS V_F_GS, N.GR_OBLIK
FROM "ISTOCHN.DBF" I
  LEFT JOIN "SOSTAV.DBF" S ON S.CITY = I.CITY AND S.PROM_PL = I.PROM_PL AND S.ISTOCHN = I.ISTOCHN
  JOIN "SUBSTAN.DBF" SB ON SB.SUBST = S.SUBST
  LEFT JOIN PDK_BASE_FILE N ON N.PDK_CODE = S.SUBST
WHERE NOT (I.TYPE_IST = 'О' OR I.TYPE_IST = 'O')
ORDER BY I.CITY, I.PROM_PL, I.ISTOCHN, S.SUBST)",
     "CITY:N PROM_PL:N ISTOCHN:N NAME_IST:A:20 TYPE_IST:A:1 SUBST:N NAME_SUBST:A:65 V_F_GS:N GR_OBLIK:N "
     "=V_KG_GOD:N =COR_CODE:A:20"},
    {&CompanionQueries::Query_8_1, "Query_8_1",
     "SELECT S.ISTOCHN, S.SUBST, SB.NAME_SUBST, ND.GR_OBLIK, " SHARED_GS " AS VIBR_GOD, " SHARED_MG " AS VIBR_MG,\n"
     "  " SHARED_LIMITS "\n" VENT_LEFT "WHERE " ORGANISED("I") "\n" PER_SOURCE_SUBSTANCE
     "ORDER BY S.ISTOCHN, ND.GR_OBLIK, S.SUBST, SB.NAME_SUBST",
     "ISTOCHN:N SUBST:N NAME_SUBST:A:65 GR_OBLIK:N VIBR_GOD:N VIBR_MG:N POROG:N NORM_MG_M3:N =FACT_MG_M3:N "
     "=FACT_KG_GOD:N =NAME_VIBR:A:255 =NORM_KG_GOD:A:255 =ISNORM:A:255"},
    {&CompanionQueries::Query_9_1S, "Query_9_1S",
     R"(SELECT I.ISTOCHN, I.X_1, I.Y_1, I.RASHOD, I.L, I.NAME_IST, I.RASHOD AS NRASHOD
FROM "ISTOCHN.DBF" I
WHERE )" ORGANISED("I") R"(
ORDER BY I.ISTOCHN)",
     "ISTOCHN:N X_1:N Y_1:N RASHOD:N L:N NAME_IST:A:20 NRASHOD:N"},
    {&CompanionQueries::Query_9_1, "Query_9_1",
     T9_SELECT ", " SHARED_GS " AS VIBR_GS, " SHARED_LIMITS "\n" VENT_LEFT "WHERE " MAIN_PRODUCTION "\n"
     PER_SOURCE_SUBSTANCE T9_ORDER,
     "ISTOCHN:N SUBST:N NAME_SUBST:A:65 GR_OBLIK:N VIBR_MG:N VIBR_GS:N POROG:N NORM_MG_M3:N =FACT_MG_M3:N "
     "=FACT_G_S:N =NAME_VIBR:A:255 =TERMIN:D"},
    {&CompanionQueries::Query_9_2S, "Query_9_2S", R"(SELECT I.ISTOCHN FROM "ISTOCHN.DBF" I
WHERE )" ORGANISED("I") R"(
ORDER BY I.ISTOCHN)",
     "ISTOCHN:N"},
    {&CompanionQueries::Query_9_2, "Query_9_2",
     T9_SELECT ", SUM(ND.MGM_M3 * SV.VENT_PART) AS NORM_MG_M3\n" VENT_LEFT "WHERE NOT " MAIN_PRODUCTION "\n"
     PER_SOURCE_SUBSTANCE T9_ORDER,
     "ISTOCHN:N SUBST:N NAME_SUBST:A:65 GR_OBLIK:N VIBR_MG:N NORM_MG_M3:N =FACT_MG:N =NAME_VIBR:A:255 =TERMIN:D"},
    // The measures of the substances of each production.
    {&CompanionQueries::Query_10_1, "Query_10_1", R"(SELECT M.ISTOCHN, M.MEROPR, M.TERMIN, SP.CODE_PRO
FROM "MERO.DBF" M JOIN "SOST_PRO.DBF" SP ON SP.SUBST = M.SUBST
ORDER BY SP.CODE_PRO, M.MEROPR, M.ISTOCHN, M.TERMIN)",
     "ISTOCHN:N MEROPR:A:70 TERMIN:A:30 CODE_PRO:A:6 =COST:N =EFF:N"},
    // The control points of one year and their values.
    {&CompanionQueries::Query_12_1, "Query_12_1",
     R"(SELECT V.SUBST, K.ISTOCHN, K.C_POINT, K.NAME_PRO, SB.NAME_SUBST, V.V_MG_M3, V.V_G_S, V.PERIOD, V.METHOD, V.ORG
FROM KTI_BASE_FILE K
  LEFT JOIN KTV_BASE_FILE V ON V.ISTOCHN = K.ISTOCHN AND V.C_POINT = K.C_POINT
  JOIN "SUBSTAN.DBF" SB ON SB.SUBST = V.SUBST
ORDER BY K.ISTOCHN, K.C_POINT, V.SUBST)",
     "SUBST:N ISTOCHN:N C_POINT:N NAME_PRO:A:60 NAME_SUBST:A:65 V_MG_M3:N V_G_S:N PERIOD:A:30 METHOD:A:60 "
     "ORG:A:60 =GR_OBLIK:N"},
    {&CompanionQueries::Query_13_1, "Query_13_1", R"(SELECT S.SUBST, SB.NAME_SUBST, SUM(S.VIBR_GOD) AS VIBR_TG, N.GR_OBLIK
FROM "SOSTAV.DBF" S
  LEFT JOIN "SUBSTAN.DBF" SB ON SB.SUBST = S.SUBST
  LEFT JOIN PDK_BASE_FILE N ON N.PDK_CODE = S.SUBST
GROUP BY S.SUBST, SB.NAME_SUBST, N.GR_OBLIK
ORDER BY N.GR_OBLIK, S.SUBST, SB.NAME_SUBST)",
     "SUBST:N NAME_SUBST:A:65 VIBR_TG:N GR_OBLIK:N"},
    {&CompanionQueries::Query_13_1SUM, "Query_13_1SUM", R"(SELECT SUM(S.VIBR_GOD) AS VIBR_TG FROM "SOSTAV.DBF" S)",
     "VIBR_TG:N"},
    {&CompanionQueries::Query_13_2S, "Query_13_2S",
     R"(SELECT CODE_PRO, NAME_PRO AS TNAME, CODE_PRO AS TCODE FROM "PRO.DBF" ORDER BY CODE_PRO)",
     "CODE_PRO:A:6 TNAME:A:60 TCODE:A:6"},
    {&CompanionQueries::Query_13_2, "Query_13_2",
     "SELECT SV.SUBST, SB.NAME_SUBST, P.CODE_PRO, SUM(S.VIBR_GOD * SV.VENT_PART) AS VIBR_TG, ND.GR_OBLIK\n" T13_2_FROM
     "GROUP BY SV.SUBST, SB.NAME_SUBST, ND.GR_OBLIK, P.CODE_PRO\n"
     "ORDER BY ND.GR_OBLIK, SV.SUBST, SB.NAME_SUBST, P.CODE_PRO",
     "SUBST:N NAME_SUBST:A:65 CODE_PRO:A:6 VIBR_TG:N GR_OBLIK:N"},
    {&CompanionQueries::Query_13_2SUM, "Query_13_2SUM",
     "SELECT SUM(S.VIBR_GOD * SV.VENT_PART) AS VIBR_TG, P.CODE_PRO\n" T13_2_FROM
     "GROUP BY P.CODE_PRO\n"
     "ORDER BY P.CODE_PRO",
     "VIBR_TG:N CODE_PRO:A:6"},
};

Field& F(DataSet& ds, const char* name) { return ds.FieldByName(name); }

// target = source x factor; an empty source leaves the target empty.
void setNumber(DataSet& ds, const char* target, const char* source, double factor = 1) {
  const Field& s = F(ds, source);
  if (s.IsNull()) return;
  F(ds, target).SetAsFloat(factor == 1 ? s.AsFloat() : s.AsFloat() * factor);
}

void setRecordNumber(DataSet& ds) { F(ds, "NUMBER").SetAsInteger(ds.RecNo()); }

// The text of GR_OBLIK, LF, the text of SUBST.
void setCode(DataSet& ds) { F(ds, "COR_CODE").SetAsString(F(ds, "GR_OBLIK").AsString() + "\n" + F(ds, "SUBST").AsString()); }

void setVelocity(DataSet& ds, const char* flow) {
  const GasExit exit = GasVelocity(static_cast<int>(F(ds, "MODEL").AsInteger()), F(ds, flow).AsFloat(),
                                   F(ds, "D").AsFloat(), F(ds, "X_2").AsFloat(), F(ds, "Y_2").AsFloat());
  F(ds, "SCOR").SetAsFloat(exit.Velocity);
  F(ds, "OUT_D").SetAsFloat(exit.OutDiameter);
}

}  // namespace

CompanionQueries::CompanionQueries() {
  for (const Declaration& d : kQueries) {
    Query& q = this->*d.set;
    q.Name = d.name;
    q.SQL.SetText(d.sql);
    DeclareFields(q, d.fields);
    q.BeforeOpen = [this](DataSet& ds) { PrepareCompanionSet(static_cast<Query&>(ds)); };
    queries_.push_back(&q);
    designed_.push_back({&q, d.sql});
  }
  using Handler = void (CompanionQueries::*)(DataSet&);
  auto bind = [this](std::initializer_list<Query*> sets, Handler handler) {
    for (Query* q : sets) q->OnCalcFields = [this, handler](DataSet& ds) { (this->*handler)(ds); };
  };
  bind({&QueryTitle, &Query_5_2}, &CompanionQueries::QueryTitleCalcFields);
  bind({&Query_2_1}, &CompanionQueries::Query_2_1CalcFields);
  bind({&Query_4_1}, &CompanionQueries::Query_4_1CalcFields);
  bind({&Query_6_1_FULL, &Query_6_1_GR_1, &Query_6_1_GR_2, &Query_6_1_GR_3, &Query_6_1_GR_4},
       &CompanionQueries::Query_6_1_FULLCalcFields);
  bind({&Query_5_3}, &CompanionQueries::Query_5_3CalcFields);
  bind({&Query_6_2}, &CompanionQueries::Query_6_2CalcFields);
  bind({&Query_6_3}, &CompanionQueries::Query_6_3CalcFields);
  bind({&Query_6_4}, &CompanionQueries::Query_6_4CalcFields);
  bind({&Query_6_5}, &CompanionQueries::Query_6_5CalcFields);
  bind({&Query_6_6}, &CompanionQueries::Query_6_6CalcFields);
  bind({&Query_8_1}, &CompanionQueries::Query_8_1CalcFields);
  bind({&Query_9_1}, &CompanionQueries::Query_9_1CalcFields);
  bind({&Query_9_2}, &CompanionQueries::Query_9_2CalcFields);
  bind({&Query_13_2}, &CompanionQueries::Query_13_2CalcFields);
}

CompanionQueries::~CompanionQueries() = default;

Query* CompanionQueries::FindCompanionSet(const std::string& name) const {
  for (Query* q : queries_)
    if (q->Name == name) return q;
  return nullptr;
}

void CompanionQueries::PrepareCompanionSet(Query& query) {
  const std::string db = Companion.DBPath(), nsi = Companion.NSIPath();
  query.SetDatabaseName(db);
  for (const Designed& d : designed_) {
    if (d.query != &query) continue;
    std::string sql = d.text;
    common::ReplaceInSQL(sql, "PDK_BASE_FILE", common::TableReference(nsi + "\\PDK.DBF"));
    common::ReplaceInSQL(sql, "OBLIK_BASE_FILE", common::TableReference(nsi + "\\OBLIK.DBF"));
    common::ReplaceInSQL(sql, "KTI_BASE_FILE", common::TableReference(db + "\\KTI_" + ControlPointYear + ".DBF"));
    common::ReplaceInSQL(sql, "KTV_BASE_FILE", common::TableReference(db + "\\KTV_" + ControlPointYear + ".DBF"));
    if (query.SQL.Text() != sql) query.SQL.SetText(sql);
  }
  for (int i = 0; i < 6; ++i) {
    const std::string n = std::to_string(i);
    if (rt::data::Param* p = query.FindParam("USUAL" + n)) p->SetAsInteger(Companion.Usual(i));
    if (rt::data::Param* p = query.FindParam("HAZARD" + n)) p->SetAsInteger(Companion.Hazard(i));
  }
}

// ------------------------------------------------------------ handlers

void CompanionQueries::QueryTitleCalcFields(DataSet&) {}

void CompanionQueries::Query_2_1CalcFields(DataSet& DataSet) { setRecordNumber(DataSet); }

void CompanionQueries::Query_4_1CalcFields(DataSet& DataSet) { setRecordNumber(DataSet); }

void CompanionQueries::Query_6_1_FULLCalcFields(DataSet& DataSet) {
  setRecordNumber(DataSet);
  setCode(DataSet);
}

void CompanionQueries::Query_5_3CalcFields(DataSet& DataSet) {
  setRecordNumber(DataSet);
  setCode(DataSet);
  // The larger of the two limits, the maximum single one on a tie.
  const Field &max = F(DataSet, "PDK_MAX"), &day = F(DataSet, "PDK_DAY");
  if (max.IsNull() && day.IsNull()) return;
  F(DataSet, "GDK").SetAsFloat(max.AsFloat() >= day.AsFloat() ? max.AsFloat() : day.AsFloat());
}

void CompanionQueries::Query_6_2CalcFields(DataSet& DataSet) {
  setNumber(DataSet, "V_TG", "V_05_TG");
  setNumber(DataSet, "V_KG_GOD", "VIBR_05", 3.6);
  setNumber(DataSet, "V_GS", "VIBR_05");
  setNumber(DataSet, "V_MG_M3", "MAX_FC");
  setVelocity(DataSet, "RASHOD");
  // The columns of the table's mouth diameter, velocity and gas flow.
  setNumber(DataSet, "ND", "OUT_D");
  setNumber(DataSet, "NSPEED", "SCOR");
  setNumber(DataSet, "NRASHOD", "RASHOD");
  // The group and the substance on two lines; empty when both are.
  const std::string group = F(DataSet, "GR_OBLIK").AsString(), subst = F(DataSet, "SUBST").AsString();
  if (!group.empty() || !subst.empty()) F(DataSet, "COR_CODE").SetAsString(group + " / \n" + subst);
}

void CompanionQueries::Query_6_3CalcFields(DataSet& DataSet) {
  setNumber(DataSet, "V_KG_GOD", "VIBR_05", 3.6);
  setNumber(DataSet, "V_GS", "VIBR_05");
  setNumber(DataSet, "V_MG_M3", "MAX_FC");
  setCode(DataSet);
  setVelocity(DataSet, "RASH");
}

void CompanionQueries::Query_6_4CalcFields(DataSet& DataSet) { setCode(DataSet); }

void CompanionQueries::Query_6_5CalcFields(DataSet& DataSet) {
  setNumber(DataSet, "V_KG_GOD", "V_ZALP", 3.6);
  setCode(DataSet);
}

void CompanionQueries::Query_6_6CalcFields(DataSet& DataSet) {
  setNumber(DataSet, "V_KG_GOD", "V_F_GS", 3.6);
  setCode(DataSet);
}

void CompanionQueries::Query_8_1CalcFields(DataSet& DataSet) {
  setNumber(DataSet, "FACT_MG_M3", "VIBR_MG");
  setNumber(DataSet, "FACT_KG_GOD", "VIBR_GOD", 3.6);
  F(DataSet, "NAME_VIBR").SetAsString(F(DataSet, "NAME_SUBST").AsString());
}

void CompanionQueries::Query_9_1CalcFields(DataSet& DataSet) {
  setNumber(DataSet, "FACT_MG_M3", "VIBR_MG");
  setNumber(DataSet, "FACT_G_S", "VIBR_GS");
  F(DataSet, "NAME_VIBR").SetAsString(F(DataSet, "NAME_SUBST").AsString());
}

void CompanionQueries::Query_9_2CalcFields(DataSet& DataSet) {
  setNumber(DataSet, "FACT_MG", "VIBR_MG");
  F(DataSet, "NAME_VIBR").SetAsString(F(DataSet, "NAME_SUBST").AsString());
}

void CompanionQueries::Query_13_2CalcFields(DataSet&) {}

}  // namespace docgen
