#!/bin/sh
# After a failed ctest run: what failed, in a few lines at the end of the
# output, where a CI log that keeps only its tail still shows it (ctest
# prints a failing test's output when it ends, long before its summary).
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
echo "---- what failed (from $log) ----"
grep -a -E -A4 ': Failure$|ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:|Tracer caught|Test timeout|\*\*\*Exception' "$log" |
    grep -a -v '^\[ *\(RUN\|OK\) *\]' | head -60
grep -a -E '^\[  FAILED  \] [A-Za-z]|^SUMMARY: ' "$log" | sort -u | head -30
