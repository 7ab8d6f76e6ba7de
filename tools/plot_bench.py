#!/usr/bin/env python3
"""Turns the benchmark results into ratios, a chart and a table.

Usage: plot_bench.py BENCH_JSON PEAK_MEMORY_JSON OUT_DIR

Reads the Google Benchmark JSON and the peak-memory line, prints every ratio
against raw libcurl with its target, and writes OUT_DIR/benchmarks.png,
benchmark_ratios.md and benchmark_results.json. Every benchmark times its
contenders in turns within one run; its counters are the time per job of
each ("<name>_ns") and the first contender's time over the second's
("ratio"). Each figure is the median over the repetitions.
"""
import ctypes
import json
import subprocess
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

KINDS = ["plain", "form", "binary"]
KIND_TITLES = {"plain": "plain text", "form": "mixed form data", "binary": "binary"}
SIZES = [64, 1 << 10, 64 << 10, 1 << 20, 4 << 20, 64 << 20]
# Most ours / libcurl may be, per direction; the looser figure is the floor
# that must hold at 4 MiB whatever else happens.
TARGET = {"decode": 1.15, "encode": 1.05}
FLOOR_AT_4MIB = {"decode": 1.3, "encode": 1.15}
# One 64-byte field: what a single short call may cost over libcurl's own.
TARGET_AT_64B = {"decode": 1.4, "encode": 1.1}
SCALING_TARGET = 1.2
# A decode of the typical exchange has no limit over libcurl: the leanest
# pipeline the design allows is above the old 1.2, so the goal is set over
# that floor instead (bench/floor_bench.cpp, docs/benchmark_floor.md).
EXCHANGE_TARGET = {"decode": None, "encode": 1.05}
SHORT_HEADERS_TARGET = 1.6
PLUS_FORM_SIZES = [64, 1 << 10, 1 << 20, 64 << 20]
PLUS_FORM_TARGET = 1.5
PEAK_TARGET = 1.05
LOGGING_TARGET = 1.03  # no logger: within the noise of no log statement at all


def size_name(size):
    for unit, bytes_ in (("MiB", 1 << 20), ("KiB", 1 << 10)):
        if size >= bytes_:
            return f"{size // bytes_} {unit}"
    return f"{size} B"


def load_medians(path):
    """Benchmark name -> {counter: median over the repetitions}."""
    with open(path) as f:
        data = json.load(f)
    medians = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") == "median" and "error_occurred" not in b:
            medians[b["run_name"]] = {k: v for k, v in b.items()
                                      if k.startswith("ratio") or k.endswith("_ns")
                                      or k == "items_per_second"}
    return medians


def load_spreads(path):
    """Benchmark name -> coefficient of variation of its ratio over the repetitions."""
    with open(path) as f:
        data = json.load(f)
    return {b["run_name"]: b["ratio"] for b in data["benchmarks"]
            if b.get("aggregate_name") == "cv" and "ratio" in b}


def thread_runs(medians, contender):
    """Thread count -> exchanges per second of all threads together."""
    prefix = f"threads/decode/{contender}/real_time/threads:"
    return {name[len(prefix):]: m["items_per_second"] for name, m in medians.items()
            if name.startswith(prefix) and "items_per_second" in m}


def machine():
    fields = {}
    for line in subprocess.run(["lscpu"], capture_output=True, text=True).stdout.splitlines():
        key, _, value = line.partition(":")
        fields[key.strip()] = value.strip()
    cores = int(fields.get("Core(s) per socket", 0)) * int(fields.get("Socket(s)", 1))
    try:
        curl = ctypes.CDLL("libcurl.so.4")
        curl.curl_version.restype = ctypes.c_char_p
        curl_version = curl.curl_version().decode().split()[0]
    except OSError:
        curl_version = "libcurl"
    return {"cpu": fields.get("Model name", "?"), "cores": cores,
            "threads": int(fields.get("CPU(s)", 0)), "libcurl": curl_version}


def counter(medians, name, key):
    return medians.get(name, {}).get(key)


def ns_ratio(medians, name, numerator, denominator):
    top, bottom = counter(medians, name, numerator), counter(medians, name, denominator)
    return None if top is None or not bottom else top / bottom


def codec_ratios(medians):
    return {(d, k, s): counter(medians, f"{d}/{k}/{s}", "ratio")
            for d in ("decode", "encode") for k in KINDS for s in SIZES}


def scaling(medians, direction, kind, contender="ours"):
    """Time per byte at 64 MiB over that at 1 MiB, timed in turns."""
    return ns_ratio(medians, f"scaling/{direction}/{kind}", f"{contender}_64MiB_ns",
                    f"{contender}_1MiB_64_times_ns")


def verdict(value, limit):
    if value is None or limit is None:
        return "n/a"
    return "ok" if value <= limit else "MISS"


def fmt(value):
    return "-" if value is None else f"{value:.2f}"


def checks(medians, peak):
    """Every figure with its limit, as (name, value, limit) rows."""
    rows = []
    table = codec_ratios(medians)
    for direction in ("decode", "encode"):
        for kind in KINDS:
            for size in SIZES:
                limit = TARGET_AT_64B[direction] if size == 64 else TARGET[direction]
                rows.append((f"{direction} {kind} {size_name(size)}: ours / libcurl",
                             table[(direction, kind, size)], limit))
            rows.append((f"{direction} {kind} 4 MiB: ours / libcurl (floor)",
                         table[(direction, kind, 4 << 20)], FLOOR_AT_4MIB[direction]))
            rows.append((f"{direction} {kind}: time per byte 64 MiB / 1 MiB (ours)",
                         scaling(medians, direction, kind), SCALING_TARGET))
            rows.append((f"{direction} {kind}: time per byte 64 MiB / 1 MiB (libcurl)",
                         scaling(medians, direction, kind, "libcurl"), None))
    for direction in ("decode", "encode"):
        rows.append((f"typical exchange {direction}: ours / libcurl",
                     counter(medians, f"exchange/{direction}", "ratio"),
                     EXCHANGE_TARGET[direction]))
    rows.append(("48 short header pairs decode: ours / libcurl",
                 counter(medians, "exchange/short_headers/decode", "ratio"),
                 SHORT_HEADERS_TARGET))
    rows.append(("48 short header pairs encode: ours / libcurl",
                 counter(medians, "exchange/short_headers/encode", "ratio"), None))
    for size in PLUS_FORM_SIZES:
        rows.append((f"decode '+' form text {size_name(size)}: ours / libcurl",
                     counter(medians, f"decode/plus_form/{size}", "ratio"), PLUS_FORM_TARGET))
    for kind in KINDS:
        rows.append((f"encode {kind} 64 MiB: ours / libcurl joining its pieces into one block",
                     counter(medians, f"encode/{kind}/{64 << 20}", "ratio_one_block"), None))
    rows.append(("typical exchange decode released on another thread / on the same",
                 counter(medians, "exchange/release_elsewhere", "ratio"), None))
    for contender in ("ours", "libcurl"):
        runs = thread_runs(medians, contender)
        for threads, speed in sorted(runs.items(), key=lambda r: int(r[0])):
            if threads != "1" and "1" in runs:
                rows.append((f"typical exchange decode on {threads} threads: throughput / one "
                             f"thread's ({contender})", speed / runs["1"], None))
    rows.append(("convertFrom 64 B, no logger / without the log statement",
                 counter(medians, "logging/encode64", "ratio"), LOGGING_TARGET))
    rows.append(("convertFrom 64 B, discarding logger / without the log statement",
                 ns_ratio(medians, "logging/encode64", "discarding_logger_ns",
                          "no_log_statement_ns"), None))
    rows.append(("peak memory of a 64 MiB binary encode / (input + output)", peak["ratio"],
                 PEAK_TARGET))
    return rows


def print_checks(rows):
    width = max(len(name) for name, _, _ in rows)
    for name, value, limit in rows:
        mark = "" if limit is None else f"  (<= {limit:.2f}: {verdict(value, limit)})"
        print(f"{name:<{width}}  {fmt(value)}{mark}")


def print_spreads(spreads):
    print("\nspread of the ratio over the repetitions (coefficient of variation):")
    for name in sorted(spreads):
        print(f"  {name}: {spreads[name] * 100:.1f}%")


def markdown(medians, peak, host):
    table = codec_ratios(medians)
    lines = ["| input size | decode plain | decode form | decode binary "
             "| encode plain | encode form | encode binary |",
             "|---|---|---|---|---|---|---|"]
    for size in SIZES:
        cells = [fmt(table[(d, k, size)]) for d in ("decode", "encode") for k in KINDS]
        lines.append(f"| {size_name(size)} | " + " | ".join(cells) + " |")
    scale = [fmt(scaling(medians, d, k)) for d in ("decode", "encode") for k in KINDS]
    lines.append("| time/byte 64 MiB over 1 MiB | " + " | ".join(scale) + " |")
    engine = [fmt(scaling(medians, d, k, "libcurl")) for d in ("decode", "encode") for k in KINDS]
    lines.append("| the same for raw libcurl | " + " | ".join(engine) + " |")
    exchange = [counter(medians, f"exchange/{d}", "ratio") for d in ("decode", "encode")]
    short = [counter(medians, f"exchange/short_headers/{d}", "ratio") for d in ("decode", "encode")]
    plus = [fmt(counter(medians, f"decode/plus_form/{s}", "ratio")) for s in PLUS_FORM_SIZES]
    ours_threads, curl_threads = thread_runs(medians, "ours"), thread_runs(medians, "libcurl")
    scaling_cells = []
    for threads in sorted(ours_threads, key=int):
        if "1" in ours_threads and threads in curl_threads and "1" in curl_threads:
            scaling_cells.append(f"{threads}: {ours_threads[threads] / ours_threads['1']:.1f}x "
                                 f"({curl_threads[threads] / curl_threads['1']:.1f}x)")
    discarding = ns_ratio(medians, "logging/encode64", "discarding_logger_ns",
                          "no_log_statement_ns")
    lines += [
        "",
        f"Time of ours over raw libcurl on the same bytes, timed in turns in one run (medians "
        f"of the repetitions; lower is better; targets: decode {TARGET['decode']}, encode "
        f"{TARGET['encode']}, scaling {SCALING_TARGET}).",
        "",
        f"- Typical exchange (20 request headers, 5 cookies, 15 response headers, 2 KiB form "
        f"body, query string) through `convertTo` + `release`: **{fmt(exchange[0])}x** raw "
        f"libcurl on the same fields (its goal is over the lean floor); through "
        f"`convertFrom`: {fmt(exchange[1])}x (target {EXCHANGE_TARGET['encode']}).",
        f"- 48 short header pairs: {fmt(short[0])}x decoding (target {SHORT_HEADERS_TARGET}), "
        f"{fmt(short[1])}x encoding.",
        f"- Form text whose blanks are '+' (raw libcurl makes them blanks first), decode at "
        f"{', '.join(size_name(s) for s in PLUS_FORM_SIZES)}: {', '.join(plus)} "
        f"(target {PLUS_FORM_TARGET}).",
        f"- 64 MiB encode against raw libcurl joining its pieces into one block, as a host "
        f"keeps its output: "
        + ", ".join(f"{k} {fmt(counter(medians, f'encode/{k}/{64 << 20}', 'ratio_one_block'))}"
                    for k in KINDS) + ".",
        f"- Typical exchange decode on N threads at once, throughput over one thread's "
        f"(raw libcurl's in brackets): {'; '.join(scaling_cells) or '-'}.",
        f"- The typical exchange released on another thread than the one that converted it: "
        f"{fmt(counter(medians, 'exchange/release_elsewhere', 'ratio'))}x the time of "
        f"releasing it on the same thread.",
        f"- Peak memory of a 64 MiB binary encode: **{peak['ratio']:.3f}x** (input + output) "
        f"(target {PEAK_TARGET}).",
        f"- `convertFrom` of 64 bytes with no logger: "
        f"{fmt(counter(medians, 'logging/encode64', 'ratio'))}x the same conversion "
        f"without the log statement; with a logger that discards the line: "
        f"{fmt(discarding)}x.",
        "",
        f"Measured on {host['cpu']}, {host['cores']} cores, with {host['libcurl']}.",
    ]
    return "\n".join(lines) + "\n"


def ratio_line(medians, direction, kind):
    sizes, ratios = [], []
    for size in SIZES:
        ratio = counter(medians, f"{direction}/{kind}/{size}", "ratio")
        if ratio:
            sizes.append(size)
            ratios.append(ratio)
    return sizes, ratios


def chart(medians, host, path):
    """The ratios the text discusses: ours over raw libcurl per input size,
    one panel per direction, with 1.0 (libcurl's own time) and the target."""
    figure, axes = plt.subplots(1, 2, figsize=(12, 4.5), sharey=True)
    for ax, direction in zip(axes, ("decode", "encode")):
        for kind in KINDS:
            sizes, ratios = ratio_line(medians, direction, kind)
            if sizes:
                ax.plot(sizes, ratios, marker="o", label=KIND_TITLES[kind])
        ax.axhline(1.0, color="black", linewidth=1, label="raw libcurl")
        ax.axhline(TARGET[direction], color="grey", linestyle="--", linewidth=1,
                   label=f"target above 64 B ({TARGET[direction]})")
        ax.set_xscale("log", base=2)
        ax.set_xticks(SIZES, [size_name(s) for s in SIZES], fontsize=8)
        ax.set_title(f"{direction}: convert{'To' if direction == 'decode' else 'From'} "
                     f"+ release over raw libcurl")
        ax.set_xlabel("plain size")
        ax.grid(True, which="both", alpha=0.3)
        ax.legend(fontsize=8)
    axes[0].set_ylabel("time over raw libcurl's (lower is better)")
    figure.suptitle(f"{host['cpu']}, {host['cores']} cores, {host['libcurl']}", fontsize=9)
    figure.tight_layout()
    figure.savefig(path, dpi=100)


def main():
    bench_json, peak_json, out_dir = sys.argv[1:4]
    medians = load_medians(bench_json)
    with open(peak_json) as f:
        peak = json.load(f)
    host = machine()
    rows = checks(medians, peak)
    print_checks(rows)
    print_spreads(load_spreads(bench_json))
    with open(f"{out_dir}/benchmark_ratios.md", "w") as f:
        f.write(markdown(medians, peak, host))
    with open(f"{out_dir}/benchmark_results.json", "w") as f:
        json.dump({"machine": host, "medians": medians, "peak_memory": peak,
                   "checks": [{"figure": n, "value": v, "limit": l} for n, v, l in rows]},
                  f, indent=1, sort_keys=True)
    chart(medians, host, f"{out_dir}/benchmarks.png")
    misses = [name for name, value, limit in rows if verdict(value, limit) == "MISS"]
    print(f"\n{len(misses)} figure(s) above target")


if __name__ == "__main__":
    main()
