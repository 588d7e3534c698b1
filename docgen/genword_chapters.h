// The runs and chapters of the Word route. The runs call the chapters in
// the documents' fixed order; a chapter works at the selection of the run's
// document and leaves it after what it wrote. The chapters of productions,
// plans and tables, proposals and information have their entry points here
// and do nothing until they are written (genword_production.cpp,
// genword_plan.cpp, genword_emissions.cpp, genword_proposals.cpp).
#pragma once

#include <string>

namespace docgen {

class TDataW;

// Binds the Word route's runs to the entries of the data module
// (TDataW::MakeBasesDoc and MakePermitDocs).
void InstallWordRoute(TDataW& dataW);

// --- runs (genword_runs.cpp) ---
void WordBuildBases();
void WordBuildPermit();
void WordBuildApplication();
void WordWritePermitHeader();
void WordWriteApplicationHeader();

// --- the introduction (genword_intro.cpp) ---
void WordWriteIntro();

// --- productions and their copy (genword_production.cpp) ---
void WordWriteProductions();
void CopyProductionDescription(const std::string& endHeading);

// --- general plan, zone, dispersion, materials, fuel, district (genword_plan.cpp) ---
void WordWriteGenplan();
void WordWriteSanitaryZone();
void WordWriteEstimate();
void WordWriteMaterialsTable();
void WordWriteFuelTable();
void WordWriteDistrict();

// --- emission, measures, compliance and reduction tables (genword_emissions.cpp) ---
void WordWriteEmissionTables();
void WordWriteMeasuresTable();
void WordWriteComplianceTable();
void WordWriteReductionTables();

// --- proposals, conditions, costs, control, information (genword_proposals.cpp) ---
void WordWriteProposalTables();
void WordWriteConditions();
void WordWriteProposals();
void WordWriteProposalIntro();
void WordWriteCostTable();
void WordWriteControlTable();
void WordWriteInformation();

}  // namespace docgen
