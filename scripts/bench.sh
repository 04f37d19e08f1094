#!/usr/bin/env bash
# Builds the benchmarks, measures every speed and memory figure of quillmap
# and prints one table: figure | measured | target | met? | load.
#
# usage: scripts/bench.sh [--quick] [--install] [--no-build] [--build-dir DIR]
#   --quick      shorter windows and fewer repetitions (about a minute less)
#   --install    install what is missing first: the build packages
#                (scripts/install-deps.sh) and xvfb xauth for the figures
#                that need a display; without it nothing is installed
#   --no-build   measure the programs already built in the build folder
#   --build-dir  build folder (default: build-bench, or $QUILLMAP_BENCH_DIR);
#                RelWithDebInfo as the package ships, tests off
#
# Figures that need a display run under xvfb-run; without it their rows say
# "skipped: needs xvfb-run". The raw results (Google Benchmark JSON, program
# output) stay in BUILD_DIR/bench-results. Exit status: 0 when every figure
# was measured or skipped, 1 when a measurement failed, 2 on bad usage. A
# target that is not met shows as "no" and does not change the exit status:
# figures vary with the machine and its load, which the last column gives
# (the 1-minute load average when the figure was taken).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLMAP_BENCH_DIR:-$root/build-bench}"
quick=0
install=0
do_build=1
while [ $# -gt 0 ]; do
    case "$1" in
        --quick) quick=1 ;;
        --install) install=1 ;;
        --no-build) do_build=0 ;;
        --build-dir)
            [ $# -ge 2 ] || { echo "bench.sh: --build-dir needs a folder" >&2; exit 2; }
            build="$2"
            shift
            ;;
        --build-dir=*) build="${1#--build-dir=}" ;;
        -h | --help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "bench.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
    esac
    shift
done

if [ "$quick" = 1 ]; then
    reps=1 exchange_time=0.3 step_time=0.02 wakeup_seconds=3 tray_seconds=3 preview_seconds=3
else
    reps=3 exchange_time=0.5 step_time=0.05 wakeup_seconds=60 tray_seconds=10 preview_seconds=8
fi

if [ "$install" = 1 ]; then
    "$root/scripts/install-deps.sh" || exit 1
    if ! command -v xvfb-run >/dev/null || ! command -v xauth >/dev/null; then
        sudo=""
        if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
        $sudo apt-get update -qq &&
            DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends xvfb xauth ||
            exit 1
    fi
fi

if [ "$do_build" = 1 ]; then
    echo "Building the benchmarks in $build ..." >&2
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUILLMAP_BUILD_TESTS=OFF -DQUILLMAP_BUILD_BENCH=ON -DQUILLMAP_BUILD_GUI=ON \
        -DQUILLMAP_BUILD_FUZZ=OFF -DQUILLMAP_SANITIZE= >/dev/null || exit 1
    cmake --build "$build" -j "$(nproc)" --target bench_link bench_config bench_lighting bench_backup \
        bench_ui bench_autoswitch quillmap quillmap-cli quillmap_rundata quillmap_repaint_floor >/dev/null || {
        echo "bench.sh: the build failed; run: cmake --build $build" >&2
        exit 1
    }
fi
build="$(cd "$build" && pwd)"
bin="$build/bench"
out="$build/bench-results"
rm -rf "$out"
mkdir -p "$out"
rows="$out/rows.tsv"
: >"$rows"
failed=0

load1() { cut -d' ' -f1 /proc/loadavg; }
# row FIGURE MEASURED TARGET MET LOAD
row() { printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" >>"$rows"; }
fail_row() {  # fail_row FIGURE TARGET LOG
    row "$1" "failed: see ${3#"$build"/}" "$2" "no" "$(load1)"
    failed=1
}
# met VALUE OP LIMIT: yes when VALUE OP LIMIT holds (OP: lt le ge).
met() {
    awk -v v="$1" -v op="$2" -v t="$3" 'BEGIN {
        ok = (op == "lt") ? v < t : (op == "le") ? v <= t : v >= t
        print ok ? "yes" : "no" }'
}
fmt() { awk -v v="$2" -v f="$1" 'BEGIN { printf f, v }'; }

# json FILE NAME KEY: the value of KEY in the benchmark entry called NAME of a
# Google Benchmark JSON file (one key per line, as the library writes it);
# the median of repetitions when there is one. Prints nothing if absent.
json() {
    local name
    for name in "$2_median" "$2"; do
        awk -v n="$name" -v k="\"$3\": " '
            /^ *"name": "/ { cur = $0; sub(/^ *"name": "/, "", cur); sub(/",?$/, "", cur) }
            cur == n && index($0, k) {
                v = substr($0, index($0, k) + length(k)); sub(/,$/, "", v); gsub(/"/, "", v)
                print v; found = 1; exit }
            END { exit !found }' "$1" && return 0
    done
    return 1
}
# error_of FILE: the first error a benchmark reported, if any.
error_of() { awk -F'"' '/"error_message":/ { print $4; exit }' "$1"; }

# bench PROGRAM LABEL ARGS...: runs a benchmark program into LABEL.json.
bench() {
    local program="$1" label="$2"
    shift 2
    "$bin/$program" --benchmark_out="$out/$label.json" --benchmark_out_format=json "$@" \
        >"$out/$label.log" 2>&1
}

# --- Exchanges per second -------------------------------------------------
figure="Exchanges per second (emulated keyboard, no report delay)"
target_text="≥ 50 000 /s"
load="$(load1)"
if bench bench_link exchange --benchmark_filter='^BM_Exchange/' \
    --benchmark_min_time="$exchange_time" --benchmark_repetitions="$reps" \
    --benchmark_report_aggregates_only=true &&
    [ -z "$(error_of "$out/exchange.json")" ] &&
    v="$(json "$out/exchange.json" BM_Exchange/real_time exchanges_per_s)"; then
    row "$figure" "$(fmt '%.0f /s' "$v" | sed ':a;s/\B[0-9]\{3\}\b/ &/;ta')" "$target_text" \
        "$(met "$v" ge 50000)" "$load"
else
    fail_row "$figure" "$target_text" "$out/exchange.log"
fi

# --- Full apply at 1 ms per report ----------------------------------------
load="$(load1)"
if bench bench_config apply --benchmark_filter='^BM_FullApply' \
    --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true &&
    [ -z "$(error_of "$out/apply.json")" ]; then
    for model in 0 1; do
        letter=$([ "$model" = 0 ] && echo A || echo B)
        name="BM_FullApply/model_B:$model/iterations:5/manual_time"
        frames="$(json "$out/apply.json" "$name" frames)"
        over="$(json "$out/apply.json" "$name" over_floor_pct)"
        wall="$(json "$out/apply.json" "$name" wall_ms)"
        exch="$(json "$out/apply.json" "$name" exchange_ms)"
        own="$(json "$out/apply.json" "$name" over_exchanges_pct)"
        if [ -n "$frames" ] && [ -n "$over" ] && [ -n "$wall" ] && [ -n "$exch" ] && [ -n "$own" ]; then
            row "Full apply, model $letter ($(fmt '%.0f' "$frames") frames): time over frames × 2 ms, 1 ms per report" \
                "$(fmt '%+.1f %%' "$over") ($(fmt '%.0f' "$wall") ms)" "≤ 5 %" "$(met "$over" le 5)" "$load"
            row "Full apply, model $letter: time over as many bare exchanges timed after it ($(fmt '%.2f' "$exch") ms each)" \
                "$(fmt '%+.1f %%' "$own")" "≤ 5 %" "$(met "$own" le 5)" "$load"
        else
            fail_row "Full apply, model $letter" "≤ 5 %" "$out/apply.json"
        fi
    done
else
    fail_row "Full apply" "≤ 5 %" "$out/apply.log"
fi

# --- Backup export and import at 1 ms per report ---------------------------
load="$(load1)"
if bench bench_backup backup --benchmark_repetitions="$reps" \
    --benchmark_report_aggregates_only=true &&
    [ -z "$(error_of "$out/backup.json")" ]; then
    for what in Export Import; do
        for model in 0 1; do
            letter=$([ "$model" = 0 ] && echo A || echo B)
            name="BM_$what/model_B:$model/iterations:3/manual_time"
            frames="$(json "$out/backup.json" "$name" frames)"
            wall="$(json "$out/backup.json" "$name" wall_ms)"
            floor="$(json "$out/backup.json" "$name" floor_ms)"
            label="Backup $(echo "$what" | tr 'A-Z' 'a-z'), model $letter, 1 ms per report"
            if [ -n "$frames" ] && [ -n "$wall" ] && [ -n "$floor" ]; then
                row "$label ($(fmt '%.0f' "$frames") frames, floor $(fmt '%.0f' "$floor") ms)" \
                    "$(fmt '%.0f ms' "$wall")" "reported" "–" "$load"
            else
                fail_row "$label" "reported" "$out/backup.json"
            fi
        done
    done
else
    fail_row "Backup export and import" "reported" "$out/backup.log"
fi

# --- Profile file load and save against a plain copy with fsync -----------
load="$(load1)"
if bench bench_config profile --benchmark_filter='^BM_(ValidateAndLoad|Save)' \
    --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true &&
    [ -z "$(error_of "$out/profile.json")" ]; then
    for what in ValidateAndLoad Save; do
        name="BM_$what/iterations:20/real_time"
        ratio="$(json "$out/profile.json" "$name" ratio)"
        op="$(json "$out/profile.json" "$name" op_ms)"
        copy="$(json "$out/profile.json" "$name" copy_ms)"
        if [ "$what" = Save ]; then
            label="Profile save (atomic: temporary file, fsync, rename) ÷ plain copy with fsync"
        else
            label="Profile validate + load ÷ plain copy with fsync (100 macros, 3.3 MB)"
        fi
        # A ratio to report: there is no target to meet.
        if [ -n "$ratio" ] && [ -n "$op" ] && [ -n "$copy" ]; then
            row "$label" "$(fmt '%.2f ×' "$ratio") ($(fmt '%.1f' "$op") vs $(fmt '%.1f' "$copy") ms)" \
                "reported as a ratio" "–" "$load"
        else
            fail_row "$label" "reported as a ratio" "$out/profile.json"
        fi
    done
else
    fail_row "Profile load and save" "reported as a ratio" "$out/profile.log"
fi

# --- Preview step per mode --------------------------------------------------
load="$(load1)"
if bench bench_lighting preview --benchmark_min_time="$step_time" &&
    [ -z "$(error_of "$out/preview.json")" ]; then
    for mode in 1 2 3 4 5 6 7 10 11 12 13 14 15 16 17 18 20; do
        a="$(json "$out/preview.json" "PreviewStep/mode:$mode/multi:0" cpu_time)"
        b="$(json "$out/preview.json" "PreviewStep/mode:$mode/multi:1" cpu_time)"
        unit="$(json "$out/preview.json" "PreviewStep/mode:$mode/multi:0" time_unit)"
        figure="Preview step, mode $mode (CPU time, the slower of multicolour off/on)"
        if [ -n "$a" ] && [ -n "$b" ] && [ "$unit" = ns ]; then
            us="$(awk -v a="$a" -v b="$b" 'BEGIN { print (a > b ? a : b) / 1000 }')"
            row "$figure" "$(fmt '%.2f µs' "$us")" "< 20 µs" "$(met "$us" lt 20)" "$load"
        else
            fail_row "$figure" "< 20 µs" "$out/preview.json"
        fi
    done
else
    fail_row "Preview step" "< 20 µs" "$out/preview.log"
fi

# --- Start to initialisation complete --------------------------------------
figure="Start to initialisation complete (window built and initialised, offscreen)"
load="$(load1)"
if bench bench_ui start --benchmark_filter='^BM_StartToInitComplete' \
    --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true &&
    [ -z "$(error_of "$out/start.json")" ] &&
    wall="$(json "$out/start.json" BM_StartToInitComplete/iterations:5 real_time)" &&
    cpu="$(json "$out/start.json" BM_StartToInitComplete/iterations:5 cpu_time)" &&
    [ "$(json "$out/start.json" BM_StartToInitComplete/iterations:5 time_unit)" = ms ]; then
    row "$figure" "$(fmt '%.0f ms' "$wall") (CPU $(fmt '%.0f' "$cpu") ms)" "≤ 300 ms" \
        "$(met "$wall" le 300)" "$load"
else
    fail_row "$figure" "≤ 300 ms" "$out/start.log"
fi

figure="Open request from the tray to the window painted (pictures read again, offscreen)"
load="$(load1)"
if bench bench_ui open --benchmark_filter='^BM_OpenFromTrayToPainted' \
    --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true &&
    [ -z "$(error_of "$out/open.json")" ] &&
    wall="$(json "$out/open.json" BM_OpenFromTrayToPainted/iterations:10 real_time)" &&
    [ "$(json "$out/open.json" BM_OpenFromTrayToPainted/iterations:10 time_unit)" = ms ]; then
    row "$figure" "$(fmt '%.0f ms' "$wall")" "≤ 150 ms" "$(met "$wall" le 150)" "$load"
else
    fail_row "$figure" "≤ 150 ms" "$out/open.log"
fi

figure="Full text refresh (every caption and tooltip from the language file)"
load="$(load1)"
if bench bench_ui text --benchmark_filter='^BM_FullTextRefresh' \
    --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true &&
    [ -z "$(error_of "$out/text.json")" ] &&
    wall="$(json "$out/text.json" BM_FullTextRefresh real_time)" &&
    [ "$(json "$out/text.json" BM_FullTextRefresh time_unit)" = ms ]; then
    row "$figure" "$(fmt '%.2f ms' "$wall")" "< 5 ms" "$(met "$wall" lt 5)" "$load"
else
    fail_row "$figure" "< 5 ms" "$out/text.log"
fi

# --- Hidden in the tray, keyboard present ----------------------------------
# tray_value LABEL: the number after "LABEL: " in the window benchmark's output.
tray_value() { awk -v l="$1: " 'index($0, l) == 1 { print $(split(l, _, " ") + 1); exit }' "$out/tray.log"; }
load="$(load1)"
if "$bin/bench_ui" --tray-seconds="$tray_seconds" >"$out/tray.log" 2>&1 &&
    [ "$(tray_value "window visible")" = no ] && [ "$(tray_value "keyboard present")" = yes ]; then
    rss="$(tray_value "resident memory hidden in the tray")"
    cpu="$(tray_value "CPU hidden in the tray, keyboard present")"
    anon="$(tray_value "anonymous part of it")"
    row "Resident memory hidden in the tray (window benchmark, offscreen)" \
        "$(fmt '%.1f MB' "$rss") (anonymous $(fmt '%.1f' "$anon") MB)" \
        "< 60 MB" "$(met "$rss" lt 60)" "$load"
    row "CPU hidden in the tray, keyboard present (window benchmark, offscreen, ${tray_seconds} s)" \
        "$(fmt '%.2f %%' "$cpu")" "< 0.2 % of one core" "$(met "$cpu" lt 0.2)" "$load"
else
    fail_row "Hidden in the tray (window benchmark)" "< 60 MB, < 0.2 %" "$out/tray.log"
fi

# --- The device layer left alone -------------------------------------------
# bench_link BM_DeviceIdle*: every thread's wake-ups (voluntary context
# switches) and CPU time over the window, with the emulated keyboard plugged in,
# with the emulated bus empty, and on this machine's hidraw bus.
load="$(load1)"
if QUILLMAP_IDLE_SECONDS="$wakeup_seconds" bench bench_link idle \
    --benchmark_filter='^BM_DeviceIdle' &&
    [ -z "$(error_of "$out/idle.json")" ]; then
    for scenario in EmulatedKeyboardPresent EmulatedKeyboardAbsent HidrawBus; do
        name="BM_DeviceIdle$scenario/iterations:1/manual_time"
        rate="$(json "$out/idle.json" "$name" max_wakeups_per_s)"
        cpu="$(json "$out/idle.json" "$name" threads_percent_of_one_core)"
        present="$(json "$out/idle.json" "$name" present)"
        threads="$(json "$out/idle.json" "$name" label)"
        case "$scenario" in
            EmulatedKeyboardPresent) what="emulated keyboard present" ;;
            EmulatedKeyboardAbsent) what="emulated keyboard absent" ;;
            *) what="this machine's hidraw bus, keyboard $([ "$(met "${present:-0}" ge 1)" = yes ] && echo present || echo absent)" ;;
        esac
        if [ -n "$rate" ] && [ -n "$cpu" ]; then
            row "Device-layer wake-ups per second, busiest thread, $what (${wakeup_seconds} s)" \
                "$(fmt '%.2f /s' "$rate") ($threads)" "0 /s (no periodic wake-up)" \
                "$(met "$rate" le 0)" "$load"
            row "CPU of the device-layer threads, $what (${wakeup_seconds} s)" \
                "$(fmt '%.3f %%' "$cpu")" "< 0.1 % of one core" "$(met "$cpu" lt 0.1)" "$load"
        else
            fail_row "Device layer left alone, $what" "0 /s, < 0.1 %" "$out/idle.json"
        fi
    done
else
    fail_row "Device layer left alone" "0 /s, < 0.1 %" "$out/idle.log"
fi

# --- Automatic profile switching ------------------------------------------
# bench_autoswitch: a focus change reported by a compositor to the emulated
# keyboard (1 ms per report) reporting the new active profile. The switch is
# the keyboard's own read-modify-write of its information block and the report
# is one more read: over the settle time, at most those three exchanges.
load="$(load1)"
if bench bench_autoswitch autoswitch && [ -z "$(error_of "$out/autoswitch.json")" ]; then
    name="BM_FocusChangeToActiveProfile/iterations:20/manual_time"
    latency="$(json "$out/autoswitch.json" "$name" latency_ms)"
    over="$(json "$out/autoswitch.json" "$name" over_settle_ms)"
    exch="$(json "$out/autoswitch.json" "$name" exchange_ms)"
    if [ -n "$latency" ]; then
        row "Focus change to the keyboard's new active profile (settle 250 ms, 1 ms per report)" \
            "$(fmt '%.1f ms' "$latency") (settle + $(fmt '%.1f' "$over") ms; one exchange $(fmt '%.1f' "$exch") ms)" \
            "≤ 250 ms + 3 exchanges" "$(met "$over" le "$(fmt '%.1f' "$(awk -v e="$exch" 'BEGIN { print 3 * e }')")")" "$load"
    else
        fail_row "Focus change to active profile" "≤ 250 ms + 3 exchanges" "$out/autoswitch.json"
    fi
else
    fail_row "Focus change to active profile" "≤ 250 ms + 3 exchanges" "$out/autoswitch.log"
fi
# The tray program's wake-ups with the feature off and on (X11, nothing changing).
load="$(load1)"
if ! command -v xvfb-run >/dev/null || ! command -v openbox >/dev/null || ! command -v trayer >/dev/null; then
    row "Wake-ups per second hidden in the tray, automatic switching on vs off" "skipped: needs xvfb-run, openbox, trayer" "on ≤ off" "–" "$load"
elif "$root/bench/autoswitch/idle_wakeups.sh" "$build" "$wakeup_seconds" >"$out/autoswitch-idle.log" 2>&1; then
    off="$(awk '$1 == "off" { print $2 }' "$out/autoswitch-idle.log")"
    on="$(awk '$1 == "on" { print $2 }' "$out/autoswitch-idle.log")"
    row "Wake-ups per second hidden in the tray, automatic switching on vs off (X11, ${wakeup_seconds} s each)" \
        "on $(fmt '%.2f' "$on") /s, off $(fmt '%.2f' "$off") /s" "on ≤ off" \
        "$(met "$on" le "$off")" "$load"
else
    fail_row "Wake-ups with automatic switching on vs off" "on ≤ off" "$out/autoswitch-idle.log"
fi

# --- The real program under Xvfb: preview animating, hidden in the tray -----
# preview_value LABEL: the number after LABEL in $preview_log, which
# measure-preview-cpu.sh wrote; preview_load LABEL: the load it gave beside it.
preview_value() { awk -v l="$1 " 'index($0, l) == 1 { $0 = substr($0, length(l) + 1); print $1; exit }' "$preview_log"; }
preview_load() { awk -v l="$1 " 'index($0, l) == 1 { sub(/.*\(load /, ""); sub(/\).*/, ""); print; exit }' "$preview_log"; }
# preview_rows WHERE: a row per animated mode and the two rows of Qt's own
# floor from $preview_log, WHERE naming the display ("" for X11).
preview_rows() {
    local mode label v
    for mode in $preview_modes; do
        label="mode $mode, window shown"
        v="$(preview_value "$label")"
        row "CPU while the preview animates$1, $label (quillmap --demo, ${preview_seconds} s)" \
            "$(fmt '%.2f %%' "$v")" "$preview_target" "$(met "$v" le 1.5)" "$(preview_load "$label")"
    done
    for label in "Qt alone, keys repainted, nothing drawn" "Qt alone, keys filled in solid colours"; do
        v="$(preview_value "$label")"
        if [ -n "$v" ]; then
            row "For comparison$1: $label (quillmap_repaint_floor, ${preview_seconds} s)" \
                "$(fmt '%.2f %%' "$v")" "–" "–" "$(preview_load "$label")"
        fi
    done
}

# Every mode whose preview changes from tick to tick, each at the 50 ms step.
preview_modes="1 2 3 4 5 10 11 12 13 14 15 16 18"
preview_target="≤ 1.5 % of one core"
preview_log="$out/preview-cpu.log"
load="$(load1)"
if ! command -v xvfb-run >/dev/null; then
    for mode in $preview_modes; do
        row "CPU while the preview animates, mode $mode, window shown (quillmap --demo)" "skipped: needs xvfb-run" "$preview_target" "–" "$load"
    done
    row "CPU hidden in the tray, preview panel on (quillmap --demo)" "skipped: needs xvfb-run" "< 0.2 % of one core" "–" "$load"
    row "Resident memory hidden in the tray (quillmap --demo)" "skipped: needs xvfb-run" "< 60 MB" "–" "$load"
    row "Private (anonymous) memory hidden in the tray (quillmap --demo)" "skipped: needs xvfb-run" "≤ 15 MB" "–" "$load"
elif QM_PREVIEW_MODES="$preview_modes" "$root/scripts/measure-preview-cpu.sh" "$build" "$preview_seconds" \
    >"$preview_log" 2>&1; then
    preview_rows ""
    label="mode 14, hidden in the tray"
    v="$(preview_value "$label")"
    row "CPU hidden in the tray, preview panel on (quillmap --demo, ${preview_seconds} s)" \
        "$(fmt '%.2f %%' "$v")" "< 0.2 % of one core" "$(met "$v" lt 0.2)" "$(preview_load "$label")"
    v="$(preview_value "resident memory, hidden in the tray")"
    anon="$(awk '/^resident memory, hidden in the tray / { sub(/.*\(anonymous /, ""); print $1; exit }' "$out/preview-cpu.log")"
    row "Resident memory hidden in the tray (quillmap --demo)" \
        "$(fmt '%.1f MB' "$v") (anonymous $(fmt '%.1f' "$anon") MB)" "< 60 MB" "$(met "$v" lt 60)" "$load"
    row "Private (anonymous) memory hidden in the tray (quillmap --demo)" \
        "$(fmt '%.1f MB' "$anon")" "≤ 15 MB" "$(met "$anon" le 15)" "$load"
else
    fail_row "CPU while the preview animates (quillmap --demo)" "$preview_target" "$preview_log"
fi

# --- The same preview on Wayland (headless weston), window shown ------------
# Qt keeps pictures there in another pixel format than on X11, so the keys
# take their own path through the painting code: measured here as well.
load="$(load1)"
preview_log="$out/preview-cpu-wayland.log"
QM_MEASURE_PLATFORM=wayland QM_PREVIEW_MODES="$preview_modes" \
    "$root/scripts/measure-preview-cpu.sh" "$build" "$preview_seconds" >"$preview_log" 2>&1 && status=0 || status=$?
if [ "$status" = 3 ]; then
    row "CPU while the preview animates on Wayland (quillmap --demo)" "skipped: needs weston" "$preview_target" "–" "$load"
elif [ "$status" = 0 ]; then
    preview_rows " on Wayland"
else
    fail_row "CPU while the preview animates on Wayland (quillmap --demo)" "$preview_target" "$preview_log"
fi

# --- The table ----------------------------------------------------------------
cpu_model="$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
echo
echo "quillmap $(git -C "$root" describe --always --dirty 2>/dev/null || echo '(no git)'), $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) × ${cpu_model:-unknown CPU}$([ "$quick" = 1 ] && echo ', --quick')"
echo
# Columns padded to their width in characters (bytes minus UTF-8 continuation bytes).
LC_ALL=C awk -F'\t' '
    function width(s) { gsub(/[\200-\277]/, "", s); return length(s) }
    function pad(s, w) { return s sprintf("%" (w - width(s)) "s", "") }
    { for (i = 1; i <= 5; ++i) { cell[NR, i] = $i; if (width($i) > w[i]) w[i] = width($i) } }
    END {
        split("figure|measured|target|met?|load (1 min)", head, "|")
        for (i = 1; i <= 5; ++i) if (width(head[i]) > w[i]) w[i] = width(head[i])
        line = "|"; rule = "|"
        for (i = 1; i <= 5; ++i) {
            line = line " " pad(head[i], w[i]) " |"
            dashes = sprintf("%" w[i] "s", ""); gsub(/ /, "-", dashes); rule = rule " " dashes " |"
        }
        print line; print rule
        for (r = 1; r <= NR; ++r) {
            line = "|"
            for (i = 1; i <= 5; ++i) line = line " " pad(cell[r, i], w[i]) " |"
            print line
        }
    }' "$rows"
echo
echo "Raw results: $out"
exit "$failed"
