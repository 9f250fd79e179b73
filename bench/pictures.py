"""Draws docs/performance.md's pictures, and writes its table of targets,
from what bench/run.sh measured (bench/results/).

    /usr/bin/python3 bench/pictures.py RESULTS PICTURES DOCUMENT   (bench/run.sh pictures)

Start reading at main(). Each picture is a function of the data files it is
drawn from (PICTURES); the table is TARGETS, one function per row, each
giving the row's figure and whether it meets its target; beside it the
frames' table. Each table goes between the two marks of DOCUMENT that
table_begin() and table_end() give, so that the figures in the document are
always the ones the pictures show.

The pictures are SVG, drawn with matplotlib (Debian's python3-matplotlib),
the same bytes from the same data on any machine that has that package:
matplotlib's defaults rather than any matplotlibrc, its own DejaVu Sans
only, text as paths, a fixed hash salt for the SVG's ids and no date. Each
names the data files it was drawn from in its metadata (dc:source).
"""

import json
import math
import statistics
import sys
from pathlib import Path

import matplotlib

matplotlib.use("svg")
matplotlib.rcdefaults()
from matplotlib import font_manager  # noqa: E402 (after the back end is chosen)
import matplotlib.pyplot as plt  # noqa: E402

FONT_FOLDER = Path(matplotlib.get_data_path(), "fonts", "ttf")
font_manager.fontManager.ttflist = [
    font for font in font_manager.fontManager.ttflist if Path(font.fname).parent == FONT_FOLDER
]
matplotlib.rcParams.update({
    "font.family": "DejaVu Sans",
    "font.size": 11,
    "svg.fonttype": "path",
    "svg.hashsalt": "glsketch",
    "figure.dpi": 100,
})
METADATA = {"Date": None, "Creator": "bench/pictures.py"}

# glsketch's colour, and its floor's (or the legacy page's).
OURS, FLOOR, CONTROL = "#1f5fa8", "#b0b0b0", "#e0a040"
BROWSERS = [("chromium", "Chromium"), ("firefox", "Firefox"), ("webkit", "WebKit")]

# A table NAME goes between these two marks of the document.
def table_begin(name):
    return f"<!-- {name}: written by bench/pictures.py from bench/results/ -->"


def table_end(name):
    return f"<!-- end of {name} -->"



def load(results, name):
    path = results / name
    return json.loads(path.read_text()) if path.exists() else None


def median(values):
    return statistics.median(values)


def percentile(values, p):
    """Nearest rank, as bench/web_input.mjs takes it."""
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, math.ceil(p / 100 * len(ordered)) - 1))]


def spread(values, digits):
    return f"{median(values):.{digits}f} ({min(values):.{digits}f}–{max(values):.{digits}f})"


def shown(ratio, bound):
    """ratio to two places, or three where two would round it onto its bound."""
    return f"{ratio:.2f}" if (ratio > bound) == (round(ratio, 2) > bound) else f"{ratio:.3f}"


def when(*measured):
    """The commits and days of the figures of a row, each once."""
    seen = []
    for m in measured:
        text = f"`{m['commit']}`, {m['date']}"
        if text not in seen:
            seen.append(text)
    return "; ".join(seen)


# --- The desktop: bench/results/x11.json, x11-lines.json, frame-osmesa.json

X11_FIGURES = {
    "startup_ms": "start-up to visible window",
    "rss_kib": "resident memory after start-up",
    "click_ms": "click to pixels, median of 9 clicks",
    "first_click_ms": "first click to pixels",
}


def x11_values(x11, figure):
    """Each program's values of figure, and glsketch / floor within each round."""
    by = {}
    for run in x11["runs"]:
        by.setdefault(run["program"], {})[run["round"]] = run[figure]
    rounds = sorted(by["glsketch"])
    ratios = [by["glsketch"][r] / by["bare"][r] for r in rounds]
    return [by["glsketch"][r] for r in rounds], [by["bare"][r] for r in rounds], ratios


def x11_target(figure, bound):
    def row(data):
        x11 = data["x11.json"]
        if x11 is None:
            return None
        ratios = x11_values(x11, figure)[2]
        return (f"{X11_FIGURES[figure]}, glsketch / bare_glut", f"≤ {bound:.2f}",
                f"{spread(ratios, 3)}, {len(ratios)} rounds", median(ratios) <= bound, when(x11["measured"]))
    return row


def frame_target(data):
    frame = data["frame-osmesa.json"]
    if frame is None:
        return None
    ratios = [b["ratio"] for b in frame["benchmarks"]
              if b["run_name"] == "worst_case_vs_precomputed/real_time" and b["run_type"] == "iteration"]
    return ("worst-case frame in real Mesa, against the same vertices precomputed", "≤ 1.5",
            f"{spread(ratios, 3)}, {len(ratios)} repetitions", median(ratios) <= 1.5, when(frame["context"]))


def draw_desktop(data, path):
    x11, lines = data["x11.json"], data["x11-lines.json"]
    figures = ["startup_ms", "click_ms", "first_click_ms"]
    # One row a figure, the programs from the top down, so that a phone's width reads them.
    fig, axes = plt.subplots(len(figures), 1, figsize=(6.4, 1.6 * len(figures) + 0.6), layout="constrained")
    for ax, figure in zip(axes, figures):
        ours, bare, _ = x11_values(x11, figure)
        boxes, labels, colours = [ours, bare], ["glsketch", "bare_glut"], [OURS, FLOOR]
        if lines is not None:
            boxes.append(x11_values(lines, figure)[1])
            labels.append("bare_glut --lines")
            colours.append(CONTROL)
        positions = list(range(len(boxes), 0, -1))
        box_plot(ax, boxes, colours, positions, vert=False)
        ax.set_yticks(positions, labels, fontsize=9)
        ax.set_title(X11_FIGURES[figure], fontsize=10, loc="left")
        ax.set_xlabel("ms")
        ax.set_xlim(left=0)
    rounds = f"{len(ours)} rounds" + (f", {len(lines['runs']) // 2} of --lines" if lines is not None else "")
    fig.suptitle(f"The desktop under Xvfb: one run a round, {rounds}", fontsize=11)
    save(fig, path)


# --- The page: bench/results/web.json

INPUTS = ["click", "Enter", "menu", "I", "tap", "long press"]
FRAME_BOUND_MS = 16.7


def web_parts(data, part):
    """(browser's title, its part) of each browser that has part."""
    web = data["web.json"] or {"browsers": {}}
    return [(title, web["browsers"][name][part]) for name, title in BROWSERS
            if part in web["browsers"].get(name, {})]


def paired_ratios(ours, floor):
    return [a / b for a, b in zip(ours, floor)]


def per_browser(data, part, figure, bound, digits=2, what=None):
    """A row: each browser's median (min–max) of figure's ratio per round, met where it is within bound."""
    parts = web_parts(data, part)
    if not parts:
        return None
    cells, over = [], []
    for title, values in parts:
        ratios = figure(values)
        cells.append(f"{title} {spread(ratios, digits)}")
        if median(ratios) > bound:
            over.append(title)
    rounds = {len(figure(values)) for _, values in parts}
    return (what, f"≤ {bound:.2f}", "; ".join(cells) + f", {'/'.join(map(str, sorted(rounds)))} rounds",
            not over, when(*(values["measured"] for _, values in parts)), over)


def weight_target(data):
    parts = web_parts(data, "weight")
    if not parts:
        return None
    _, weight = max(parts, key=lambda part: part[1]["measured"]["date"])
    ratio = weight["glsketch"] / weight["floor"]
    return ("weight: `glsketch.js` gzip -9, against the floor page's", "≤ 1.5",
            f"{ratio:.3f} ({weight['glsketch']:,} / {weight['floor']:,} bytes)", ratio <= 1.5, when(weight["measured"]))


def first_frame_target(data):
    return per_browser(data, "first", lambda v: paired_ratios(v["glsketch"], v["floor"]), 1.10,
                       what="navigation to first frame, against the floor page")


def own(samples, kind):
    return [s["own"] for s in samples.get(kind, [])]


def input_kinds(values):
    return [kind for kind in INPUTS if kind in values["glsketch"]]


def input_median_target(data):
    parts = web_parts(data, "input")
    if not parts:
        return None
    cells, over = [], []
    for title, values in parts:
        differences = {kind: median(own(values["glsketch"], kind)) - median(own(values["floor"], kind))
                       for kind in input_kinds(values)}
        kind = max(differences, key=differences.get)
        cells.append(f"{title} at most {differences[kind]:.1f} ms ({kind})")
        if differences[kind] > FRAME_BOUND_MS:
            over.append(title)
    return ("input to pixels, median, against the floor's, every input", f"within {FRAME_BOUND_MS} ms",
            "; ".join(cells), not over, when(*(v["measured"] for _, v in parts)), over)


def input_p98_target(data):
    parts = web_parts(data, "input")
    if not parts:
        return None
    cells, over = [], []
    for title, values in parts:
        p98 = {kind: (percentile(own(values["glsketch"], kind), 98), percentile(own(values["floor"], kind), 98))
               for kind in input_kinds(values)}
        ratios = {kind: page / floor for kind, (page, floor) in p98.items()}
        # Or within one step of the browser's clock, which a ratio of small
        # figures cannot see past.
        step = values.get("clock_step", 0)
        missed = [f"{kind} {shown(ratios[kind], 1.10)}" for kind, (page, floor) in p98.items()
                  if ratios[kind] > 1.10 and page - floor > step]
        samples = len(own(values["glsketch"], "click"))
        cells.append(f"{title} {len(ratios) - len(missed)} of {len(ratios)} inputs"
                     + (f" (over: {', '.join(missed)})" if missed else "") + f", {samples} samples")
        if missed:
            over.append(title)
    return ("input to pixels, 98th percentile, against the floor's", "≤ 1.10, or within a clock step", "; ".join(cells),
            not over, when(*(v["measured"] for _, v in parts)), over)


def memory_target(data):
    parts = web_parts(data, "memory")
    if not parts:
        return None
    cells, over = [], []
    for title, values in parts:
        readings = values["readings"]
        later = readings[1:]  # from 1,000 inputs on, past the warm-up
        grows = any(r["wasm"] != later[0]["wasm"] or r["elements"] != later[0]["elements"] for r in later)
        cell = f"{title} {readings[-1]['wasm'] / 2 ** 20:.2f} MiB, {readings[-1]['elements']} elements"
        if readings[-1].get("heap") is not None:
            cell += f", heap {(readings[-1]['heap'] - readings[-2]['heap']) / 2 ** 20:+.2f} MiB from 10,000 to 20,000"
        cells.append(cell)
        if grows:
            over.append(title)
    return ("memory after 10,000 and 20,000 random inputs, against after 1,000",
            "WebAssembly memory and elements the same", "; ".join(cells), not over,
            when(*(v["measured"] for _, v in parts)), over)


def frame_cost_target(figure, what):
    return lambda data: per_browser(
        data, "frame", lambda v: paired_ratios([c[figure] for c in v["glsketch"]], [c[figure] for c in v["legacy"]]),
        1.0, what=what)


def lighthouse_target(data):
    parts = web_parts(data, "lighthouse")
    if not parts:
        return None
    cells, over = [], []
    for title, values in parts:
        for profile in ("phone", "desktop"):
            score = round(values[profile]["score"] * 100)
            cells.append(f"{title}, {profile}: {score}")
            if score < 98:
                over.append(f"{title}, {profile}")
    return ("Lighthouse 12 performance, served as `scripts/web.sh` serves it", "≥ 98", "; ".join(cells),
            not over, when(*(v["measured"] for _, v in parts)), over)


TARGETS = [
    x11_target("startup_ms", 1.10),
    x11_target("rss_kib", 1.02),
    x11_target("click_ms", 1.10),
    frame_target,
    weight_target,
    first_frame_target,
    input_median_target,
    input_p98_target,
    memory_target,
    frame_cost_target("drawn", "redraw of 20 circles of 60 sides, drawn, against the legacy page"),
    frame_cost_target("burst", "burst of 20 resizes, against the legacy page"),
    lighthouse_target,
]


def table(data):
    lines = ["| figure | target | measured | | commit, day |", "| --- | --- | --- | --- | --- |"]
    for target in TARGETS:
        row = target(data)
        if row is None:
            continue
        what, bound, measured, met, measured_when = row[:5]
        over = row[5] if len(row) > 5 else []
        verdict = "met" if met else "**missed**" + (f": {', '.join(over)}" if over else "")
        lines.append(f"| {what} | {bound} | {measured} | {verdict} | {measured_when} |")
    return "\n".join(lines)


FRAMES = [("onDisplay/empty", "empty"), ("onDisplay/20_lines", "20 lines"),
          ("onDisplay/20_circles_60_segments", "20 circles of 60 segments, the worst case"),
          ("onDisplay/mixed_4_of_each_kind", "mixed: 4 of each kind"),
          ("precomputed/20_circles_60_segments", "the worst case's vertices, precomputed")]


def frame_table(data):
    """Time per frame, median (min–max) of the repetitions, against each GL."""
    columns = [("frame-recorder.json", "recording stand-in"), ("frame-osmesa.json", "real Mesa (OSMesa)")]
    lines = ["| frame | " + " | ".join(title for _, title in columns) + " |", "| --- |" + " --- |" * len(columns)]
    for name, title in FRAMES:
        cells = []
        for file, _ in columns:
            times = [b["real_time"] for b in data[file]["benchmarks"]
                     if b["run_name"] == f"{name}/real_time" and b["run_type"] == "iteration"]
            cells.append(f"{spread(times, 3 if median(times) < 1 else 1)} µs")
        lines.append(f"| {title} | " + " | ".join(cells) + " |")
    lines.append("")
    lines.append("Measured at " + when(*(data[file]["context"] for file, _ in columns)) +
                 f", {len(times)} repetitions each.")
    return "\n".join(lines)


TABLES = {"targets": (["x11.json"], table), "frames": (["frame-recorder.json", "frame-osmesa.json"], frame_table)}


def write_tables(document, data):
    text = document.read_text()
    for name, (sources, write) in TABLES.items():
        if any(data[source] is None for source in sources) or table_begin(name) not in text:
            continue
        begin, end = text.index(table_begin(name)) + len(table_begin(name)), text.index(table_end(name))
        text = text[:begin] + "\n" + write(data) + "\n" + text[end:]
    document.write_text(text)


# --- The pictures of the page


def box_plot(ax, boxes, colours, positions, width=0.7, whis=(2, 98), vert=True):
    """Boxes from the quartiles, whiskers to the 2nd and 98th percentiles, the samples beyond as points."""
    drawn = ax.boxplot(boxes, positions=positions, widths=width, whis=whis, patch_artist=True, vert=vert,
                       medianprops={"color": "black"}, flierprops={"marker": ".", "markersize": 3})
    for patch, colour in zip(drawn["boxes"], colours):
        patch.set_facecolor(colour)
    for flier, colour in zip(drawn["fliers"], colours):
        flier.set_markerfacecolor(colour)
        flier.set_markeredgecolor(colour)


def legend(ax, entries):
    handles = [plt.Rectangle((0, 0), 1, 1, facecolor=colour, edgecolor="black") for _, colour in entries]
    ax.legend(handles, [label for label, _ in entries], loc="best", ncols=len(entries), fontsize=8)


def draw_input(data, path):
    parts = web_parts(data, "input")
    fig, axes = plt.subplots(len(parts), 1, figsize=(6.4, 2.4 * len(parts) + 0.8), layout="constrained", squeeze=False)
    for ax, (title, values) in zip(axes[:, 0], parts):
        kinds = input_kinds(values)
        for i, kind in enumerate(kinds):
            box_plot(ax, [own(values["glsketch"], kind), own(values["floor"], kind)], [OURS, FLOOR],
                     [3 * i + 0.6, 3 * i + 1.4])
        ax.set_xticks([3 * i + 1 for i in range(len(kinds))],
                      [f"{kind}\n({len(own(values['glsketch'], kind))})" for kind in kinds], fontsize=9)
        ax.set_ylabel("ms")
        ax.set_ylim(bottom=0)
        ax.set_title(f"{title}, {values['measured']['date']}", fontsize=10, loc="left")
    fig.suptitle("Input to pixels: from the input to the end of the frame that shows it", fontsize=11)
    legend(axes[0, 0], [("glsketch's page", OURS), ("input floor", FLOOR)])
    save(fig, path)


def draw_first_frame(data, path):
    parts = web_parts(data, "first")
    fig, ax = plt.subplots(figsize=(6.4, 3.2), layout="constrained")
    # A few rounds: the box to the least and the most, and every round as a point beside it.
    for i, (_, values) in enumerate(parts):
        for samples, colour, x in ((values["glsketch"], OURS, 3 * i + 0.6), (values["floor"], FLOOR, 3 * i + 1.4)):
            box_plot(ax, [samples], [colour], [x], width=0.5, whis=(0, 100))
            ax.plot([x + 0.36] * len(samples), samples, linestyle="none", marker="_", markersize=8, color="black")
    ax.set_xticks([3 * i + 1 for i in range(len(parts))],
                  [f"{title}\n({len(values['glsketch'])} rounds)" for title, values in parts], fontsize=9)
    ax.set_ylabel("ms")
    ax.set_ylim(bottom=0)
    ax.set_title("Navigation to the first frame, a first visit each time", fontsize=11)
    legend(ax, [("glsketch's page", OURS), ("floor page", FLOOR)])
    save(fig, path)


def save(fig, path):
    fig.savefig(path, format="svg", metadata={**METADATA, "Source": SOURCES[path.name]})
    plt.close(fig)


# Each picture: its file in PICTURES, the data files it is drawn from, and how.
PICTURES = {
    "desktop.svg": (["x11.json", "x11-lines.json"], draw_desktop),
    "web-input.svg": (["web.json"], draw_input),
    "web-first-frame.svg": (["web.json"], draw_first_frame),
}
SOURCES = {}  # each picture's data files, as drawn
DATA = ["x11.json", "x11-lines.json", "frame-osmesa.json", "frame-recorder.json", "web.json"]


def main(arguments):
    if len(arguments) != 3:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    results, pictures, document = (Path(a) for a in arguments)
    for font in ("DejaVu Sans",):
        found = Path(font_manager.findfont(font, fallback_to_default=False))
        if found.parent != FONT_FOLDER:
            raise SystemExit(f"pictures.py: {font} came from {found}, not matplotlib's own {FONT_FOLDER}")
    data = {name: load(results, name) for name in DATA}
    pictures.mkdir(parents=True, exist_ok=True)
    for name, (sources, draw) in PICTURES.items():
        if data[sources[0]] is None:
            print(f"pictures.py: no {results / sources[0]}: {name} not drawn", file=sys.stderr)
            continue
        # The picture names its data files, which tests/docs/check_docs.py finds.
        SOURCES[name] = " ".join(str(results / source) for source in sources if data[source] is not None)
        draw(data, pictures / name)
    write_tables(document, data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
