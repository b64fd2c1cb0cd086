#!/bin/sh
# Stands in for the outside upgrade program: records its arguments, its pid
# and whether an earlier progress object was still there, then writes 0, 50
# and 100 into the first byte of "$XDG_RUNTIME_DIR/Send_Data_Percent", each
# once $TB_TEST_TMP/upg-release-<percent> exists. The byte is written in place,
# as into a mapped object.
out="$TB_TEST_TMP"
obj="$XDG_RUNTIME_DIR/Send_Data_Percent"
if [ -e "$obj" ]; then echo stale > "$out/upg-stale"; fi
echo $$ > "$out/upg.pid"
printf '%s\n' "$@" > "$out/upg-args.tmp" && mv "$out/upg-args.tmp" "$out/upg-args"
for p in 0 50 100; do
  while [ ! -e "$out/upg-release-$p" ]; do sleep 0.05; done
  printf "$(printf '\\%03o' "$p")" | dd of="$obj" conv=notrunc bs=1 count=1 2>/dev/null
  echo "$p" >> "$out/upg-written"
done
