#!/usr/bin/env bash
# Rewrites sha256.txt from the PDFs that the given vestrim program makes of
# mail/. Run it with a build of the commit whose output is the reference:
#
#   tests/e2e/output_hashes/regenerate.sh build/vestrim
#
# mail/ is a fixed generated set: python3 gen_corpus.py --seed 9 --eml 24
# --mbox 12 --mbox-name fixture.mbox (PNG pictures only).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$program" --rescue-run "$here/mail" "$out/pdf" >/dev/null
(cd "$out/pdf" && LC_ALL=C sha256sum -- *.pdf | LC_ALL=C sort -k2) >"$here/sha256.txt"
echo "$(wc -l <"$here/sha256.txt") hashes written to $here/sha256.txt"
