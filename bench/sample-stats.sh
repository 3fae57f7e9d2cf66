# shellcheck shell=bash
# Sourced by the latency benchmarks: one table row of a file of times (ms),
# one a line: name, median, p99 and count.
#   sample_row NAME FILE
sample_row() {
  sort -g "$2" | awk -v t="$1" '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          i = int(NR * 0.99); if (i < 1) i = 1; if (i > NR) i = NR
          printf "%-10s %8.3f %8.3f %8d\n", t, m, v[i], NR }'
}
