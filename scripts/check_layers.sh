#!/usr/bin/env bash
# Fails when a source file includes a header against the direction of the
# layers (ui/cli -> verification -> platform; inside platform, datasource ->
# spreadsheet -> evaluator -> formula -> text), when Qt is included outside
# the desktop code, or when a source file does not open with its role line
# (a comment saying what it holds).
#
# Inside the workbook reader the rooms point down too: the public face
# (platform/spreadsheet/*: the Workbook interface, the opener, the cell,
# table and error types) -> the formats (xls, xlsx, ods) -> the containers
# (cfb, zip, xml) -> the shared kit. A format never includes another
# format, a container never includes a format; every room may use the
# face's types.
#   scripts/check_layers.sh [SOURCE_DIR]   (CTest runs it as "layering")
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"

# Folders each folder may include from (besides itself).
allowed() {
  case $1 in
    platform/text) echo "" ;;
    platform/regional | platform/shell | platform/filesystem | platform/system) echo "platform/text" ;;
    platform/formula) echo "platform/text" ;;
    platform/evaluator) echo "platform/formula platform/text" ;;
    platform/spreadsheet) echo "platform/spreadsheet/* platform/evaluator platform/formula platform/text" ;;
    platform/spreadsheet/xls | platform/spreadsheet/xlsx | platform/spreadsheet/ods)
      echo "platform/spreadsheet platform/spreadsheet/cfb platform/spreadsheet/zip platform/spreadsheet/xml platform/spreadsheet/kit platform/formula platform/text" ;;
    platform/spreadsheet/cfb | platform/spreadsheet/zip | platform/spreadsheet/xml)
      echo "platform/spreadsheet platform/spreadsheet/cfb platform/spreadsheet/zip platform/spreadsheet/kit platform/text" ;;
    platform/spreadsheet/kit) echo "platform/spreadsheet platform/text" ;;
    platform/datasource) echo "platform/spreadsheet platform/regional platform/text" ;;
    editions) echo "" ;;
    verification) echo "platform/* editions" ;;
    cli | ui) echo "verification platform/* editions" ;;
    *) echo "*" ;;  # tests, bench: anything
  esac
}

# The layer of a path: a room of the workbook reader, platform/<folder>,
# else its top folder.
layer() {
  case $1 in
    platform/spreadsheet/*/*) local rest=${1#platform/spreadsheet/}; echo "platform/spreadsheet/${rest%%/*}" ;;
    platform/*/*) local rest=${1#platform/}; echo "platform/${rest%%/*}" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "." ;;
  esac
}

set -f  # the rules are patterns, not file names
faults=0
while IFS= read -r -d '' file; do
  file=${file#./}
  from=$(layer "$file")
  rules=$(allowed "$from")
  while IFS= read -r line; do
    header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$line")
    [[ $header == */* ]] || continue  # a header beside the file
    to=$(layer "$header")
    [[ $to == "$from" ]] && continue
    ok=0
    for rule in $rules; do
      # shellcheck disable=SC2053  # a rule is a pattern
      if [[ $to == $rule ]]; then ok=1; break; fi
    done
    if ((!ok)); then
      echo "$file: includes $header ($from may not depend on $to)"
      faults=$((faults + 1))
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
  if ! head -n 1 "$file" | grep -qE '^[[:space:]]*(//|/\*)'; then
    echo "$file: does not open with a comment line saying what it holds"
    faults=$((faults + 1))
  fi
  if [[ $from != ui && $from != tests ]] && grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file"; then
    echo "$file: includes Qt outside ui/"
    faults=$((faults + 1))
  fi
done < <(find editions platform verification cli ui bench tests \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null)

if ((faults)); then
  echo "layering: $faults fault(s): includes against the direction of the layers or missing role lines"
  exit 1
fi
echo "layering: every include points down and every file opens with its role line"
