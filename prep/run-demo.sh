#!/usr/bin/env bash
# Starts the data-preparation program of this build folder on the demo
# program folder (KALDOR.INI there names the demo reference and database
# folders), so the repository itself is never written.
set -euo pipefail
build="@PROJECT_BINARY_DIR@"
program_folder="$build/demo-run"
if [ ! -f "$program_folder/KALDOR.INI" ]; then
  program_folder="$build/dist"
fi
if [ ! -f "$program_folder/KALDOR.INI" ]; then
  echo "run-demo: no demo program folder in $build" >&2
  exit 1
fi
export TARSA_PROGRAM_FOLDER="$program_folder/"
# The language-driver settings of the demo live beside it, not in the user's
# configuration.
export TARSA_SETTINGS_FILE="${TARSA_SETTINGS_FILE:-$program_folder/settings.ini}"
if [ ! -f "$TARSA_SETTINGS_FILE" ]; then
  printf '[PARADOX]\nLANGDRIVER=db866ru0\n\n[DBASE]\nLANGDRIVER=DBWINUS0\n' >"$TARSA_SETTINGS_FILE"
fi
# The program folder's own copy of the program, beside the generators it
# starts.
program="$program_folder/tarsa6xpl"
if [ ! -x "$program" ]; then
  program="$build/prep/tarsa6xpl"
fi
exec "$program" "$@"
