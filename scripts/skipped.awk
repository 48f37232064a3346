# Prints why each skipped test skipped, from ctest's LastTest.log: its
# GoogleTest skip message, else its "SKIP" line, else its last line of output.
# Usage: awk -v names="NAME..." -f skipped.awk LastTest.log (names apart by spaces)
BEGIN { n = split(names, list, " "); for (i = 1; i <= n; ++i) want[list[i]] = 1 }
/^[0-9]+\/[0-9]+ Test: / { name = $3; out = 0; reason = ""; last = ""; inskip = 0; next }
/^Output:$/ { out = 1; next }
/^<end of output>$/ { out = 0; if (name in want) print "skipped: " name ": " (reason != "" ? reason : last); next }
out && /: Skipped$/ { inskip = 1; next }
out && inskip && /^\[  SKIPPED \]/ { inskip = 0; next }
out && inskip { reason = reason (reason == "" ? "" : " ") $0; next }
out && reason == "" && /^SKIP/ { reason = $0; next }
out && NF { last = $0 }
