#!/usr/bin/env bash
# The metainfo validates with the AppStream of this release. The project has no homepage yet, which
# AppStream 1.0 and later warn about: that one warning is named in the output and let pass, every other
# warning or error fails.
# Usage: check_metainfo.sh METAINFO
set -uo pipefail
out=$(appstreamcli validate --no-net "$1" 2>&1)
status=$?
echo "$out"
[ "$status" -eq 0 ] && exit 0
others=$(grep -E '^[EW]: ' <<<"$out" | grep -v ': url-homepage-missing$')
if [ -n "$others" ] || ! grep -q '^W: .*: url-homepage-missing$' <<<"$out"; then
    exit 1
fi
echo "metainfo: valid but for the homepage the project does not have yet"
