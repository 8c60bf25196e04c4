# What a whole run prints on standard output: "jee", then a tick line at each
# of the six scene changes and one past the 31500 ms limit, never going back.
# Prints "ok", or what is wrong.
NR == 1 { if ($0 != "jee") { print "first line is \"" $0 "\", not \"jee\""; bad = 1 }; next }
!/^[0-9]+$/ { print "line " NR " is not a tick count: \"" $0 "\""; bad = 1; next }
{ if ($0 + 0 < last) { print "tick " $0 " comes after " last; bad = 1 }; last = $0 + 0; ticks++ }
END {
    if (NR == 0) { print "no output"; bad = 1 }
    if (ticks != 7) { print ticks + 0 " tick lines, not 7"; bad = 1 }
    if (last <= 31500) { print "the last tick " last " is not past 31500"; bad = 1 }
    if (!bad) print "ok"
}
