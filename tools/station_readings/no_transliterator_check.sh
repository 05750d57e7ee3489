#!/bin/sh
# Fails when one of the given programs names ICU's transliterator (the C++ class or the C API):
# the stations' readings are built in, and nothing else a program does transliterates.
status=0
for program in "$@"; do
  if ! symbols=$(nm -D --undefined-only "$program"); then
    echo "cannot read the symbols of $program"
    status=1
  elif found=$(printf '%s\n' "$symbols" | grep -E 'Transliterator|utrans_'); then
    echo "$program links ICU's transliterator:"
    printf '%s\n' "$found"
    status=1
  fi
done
exit $status
