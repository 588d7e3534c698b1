// dbtool sql FOLDER STATEMENT: runs one statement of the programs' SQL with
// FOLDER as the folder that table references resolve against; prints the
// result as CSV like dump (a header line of the column names, then the
// rows), or the number of rows a change affected.
#pragma once

// argv[0] is "sql"; returns the exit code (0 done, 1 failed, 2 usage).
int runSqlCommand(int argc, char** argv);
