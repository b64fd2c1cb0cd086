#!/usr/bin/env bash
# The target scripts/run.sh builds holds the programs and the software deck and
# nothing of the tests or the benchmarks. Usage: programs-only.sh TOP BUILD
set -u
top=$1
build=$2
direct=$(ninja -C "$build" -t query tb_programs) || { echo "FAIL: ninja does not know tb_programs"; exit 1; }
for program in bin/PanelConductor bin/VirtualDeck; do
  grep -qx " *$program" <<<"$direct" || { echo "FAIL: tb_programs lacks $program"; exit 1; }
done
# Everything it builds, recursively, relative to the source or build folder.
inputs=$(ninja -C "$build" -t inputs tb_programs | sed -e "s|^$build/||" -e "s|^$top/||")
if grep -E '(^|/)(tests|bench)/' <<<"$inputs"; then
  echo "FAIL: tb_programs builds the test or benchmark files above"
  exit 1
fi
echo PASS
