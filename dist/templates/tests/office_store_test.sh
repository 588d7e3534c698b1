#!/usr/bin/env bash
# scripts/office-store in one office run: a spreadsheet stored as a template
# and a text document stored as a word-processor template, each with its own
# filter, while a file LibreOffice cannot read and an unknown filter fail the
# run and are named; the files that could be written are.
#   office_store_test.sh REPOSITORY
set -uo pipefail
repo="$1"
base="$(mktemp -d)"
trap 'rm -rf "$base"' EXIT
# A folder whose name a quote, a double quote or a comma could break.
work="$base/тека \"d\", 'q'"
mkdir -p "$work"
cat >"$work/sheet.fods" <<'X'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body><office:spreadsheet><table:table table:name="Аркуш"><table:table-row><table:table-cell office:value-type="string"><text:p>Таблиця 1</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet></office:body></office:document>
X
cat >"$work/text.fodt" <<'X'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text><text:p>*МАРКЕР*</text:p></office:text></office:body></office:document>
X
printf 'not a document\0\1' >"$work/broken.fods"
out="$work/out dir"
{
  printf '%s\t%s\t%s\n' "$work/sheet.fods" "MS Excel 97 Vorlage/Template" "$out/TEMPLATE/sheet.xlt"
  printf '%s\t%s\t%s\n' "$work/text.fodt" "MS Word 97 Vorlage" "$out/TEMPLATE/text.dot"
  printf '%s\t%s\t%s\n' "$work/broken.fods" "MS Excel 97 Vorlage/Template" "$out/TEMPLATE/broken.xlt"
  printf '%s\t%s\t%s\n' "$work/sheet.fods" "No Such Filter" "$out/TEMPLATE/nofilter.xlt"
} >"$work/list"
"$repo/scripts/office-store" "$work/profile" "$work/list" 2>"$work/errors"
status=$?
fail=0
check() { if ! eval "$1"; then echo "FAILED: $2"; fail=1; fi; }
check '[ "$status" -eq 1 ]' "the run fails (status $status)"
check 'grep -q "broken.xlt" "$work/errors"' "the unreadable file is named"
check 'grep -q "nofilter.xlt" "$work/errors"' "the unknown filter is named"
check '[ ! -e "$out/TEMPLATE/broken.xlt" ] && [ ! -e "$out/TEMPLATE/nofilter.xlt" ]' "nothing is left of the failed files"
check '/usr/bin/python3 -c "import xlrd, sys; b = xlrd.open_workbook(sys.argv[1]); sys.exit(b.sheet_by_index(0).cell_value(0, 0) != \"Таблиця 1\")" "$out/TEMPLATE/sheet.xlt"' "the template reads back"
check 'head -c 8 "$out/TEMPLATE/text.dot" | od -An -tx1 | grep -q "d0 cf 11 e0 a1 b1 1a e1"' "the word-processor template is written"
cat "$work/errors"
exit "$fail"
