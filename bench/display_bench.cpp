// Times onDisplay, the whole frame, for the shape tables that matter: none,
// 20 lines, the worst case of 20 circles at 60 segments (1,220 vertices) and
// a mix of every kind. The same file is linked with the recording stand-in
// and with OSMesa (see backend.h).
//
// The worst case is also timed against a frame that sends the same calls and
// vertices from a precomputed array: what immediate mode costs at the least.
#include <GL/gl.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/frame.h"
#include "backend.h"
#include "model/drawing_state.h"

namespace {

constexpr int CANVAS_WIDTH = 640;
constexpr int CANVAS_HEIGHT = 480;
constexpr int GRID_COLUMNS = 5;  // 20 shapes in 5 x 4 cells of 128 x 120 pixels
constexpr int CELL_WIDTH = 128;
constexpr int CELL_HEIGHT = 120;
constexpr double TWO_PI = 6.28318530717958;

struct Colour {
    float red;
    float green;
    float blue;
};
constexpr Colour COLOURS[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};

struct Scene {
    const char* name;
    std::vector<ShapeKind> kinds;  // cycled over the slots; empty for no shapes
    std::int32_t segments;         // circle smoothness
};

const Scene EMPTY{"empty", {}, CIRCLE_SEGMENTS_START};
const Scene LINES{"20_lines", {SHAPE_LINE}, CIRCLE_SEGMENTS_START};
const Scene CIRCLES{"20_circles_60_segments", {SHAPE_CIRCLE}, CIRCLE_SEGMENTS_MAX};
const Scene MIXED{"mixed_4_of_each_kind",
                  {SHAPE_LINE, SHAPE_TRIANGLE, SHAPE_SQUARE, SHAPE_PENTAGON, SHAPE_CIRCLE},
                  CIRCLE_SEGMENTS_START};

// Puts the scene in the shape table, one shape per cell, as if placed by clicks.
void load(const Scene& scene) {
    initializeDrawingState();
    circleSegments = scene.segments;
    if (scene.kinds.empty()) return;
    for (std::int32_t i = 0; i < MAX_SHAPES; ++i) {
        const Colour& colour = COLOURS[i % 4];
        shapes[i] = ShapeRecord{scene.kinds[i % scene.kinds.size()],
                                colour.red,
                                colour.green,
                                colour.blue,
                                (i % GRID_COLUMNS) * CELL_WIDTH + CELL_WIDTH / 2,
                                (i / GRID_COLUMNS) * CELL_HEIGHT + CELL_HEIGHT / 2,
                                0.3f * static_cast<float>(i)};
    }
    shapeCount = MAX_SHAPES;
}

std::int64_t verticesPerFrame() {
    std::int64_t total = 0;
    for (std::int32_t i = 0; i < shapeCount; ++i) {
        switch (shapes[i].kind) {
        case SHAPE_LINE: total += 2; break;
        case SHAPE_TRIANGLE: total += 3 + 1; break;
        case SHAPE_SQUARE: total += 4 + 1; break;
        case SHAPE_PENTAGON: total += 5 + 1; break;
        default: total += circleSegments + 1; break;
        }
    }
    return total;
}

void displayFrame() {
    onDisplay();
    finishFrame();
}

// The comparison frame: the worst case's calls with every vertex already known.
struct Vertex {
    float x;
    float y;
};
std::vector<Vertex> precomputed;  // CIRCLE_SEGMENTS_MAX + 1 vertices per slot

void precompute() {
    load(CIRCLES);
    precomputed.clear();
    for (std::int32_t i = 0; i < MAX_SHAPES; ++i) {
        // The same arithmetic as the program's, so the same pixels are drawn.
        const float step = static_cast<float>(TWO_PI / CIRCLE_SEGMENTS_MAX);
        float a = step;
        for (std::int32_t j = 0; j <= CIRCLE_SEGMENTS_MAX; ++j) {
            const double angle = a;
            precomputed.push_back(
                Vertex{static_cast<float>(std::cos(angle) * SHAPE_RADIUS + shapes[i].x),
                       static_cast<float>(std::sin(angle) * SHAPE_RADIUS + shapes[i].y)});
            a += step;
        }
    }
}

void precomputedFrame() {
    glClear(GL_COLOR_BUFFER_BIT);
    const Vertex* vertex = precomputed.data();
    for (std::int32_t i = 0; i < MAX_SHAPES; ++i) {
        glColor3f(shapes[i].red, shapes[i].green, shapes[i].blue);
        glLineWidth(1.0f);
        glBegin(GL_LINE_STRIP);
        for (std::int32_t j = 0; j <= CIRCLE_SEGMENTS_MAX; ++j, ++vertex)
            glVertex2f(vertex->x, vertex->y);
        glEnd();
    }
    glFlush();
    finishFrame();
}

void setVertexRate(benchmark::State& state, std::int64_t vertices) {
    state.SetLabel(std::to_string(vertices) + " vertices per frame");
    state.counters["vertices/s"] = benchmark::Counter(
        static_cast<double>(vertices), benchmark::Counter::kIsIterationInvariantRate);
}

void displayBenchmark(benchmark::State& state, const Scene* scene) {
    load(*scene);
    for (auto _ : state)
        displayFrame();
    setVertexRate(state, verticesPerFrame());
}

void precomputedBenchmark(benchmark::State& state) {
    precompute();
    for (auto _ : state)
        precomputedFrame();
    setVertexRate(state, static_cast<std::int64_t>(precomputed.size()));
}

// Both worst-case frames in turn within one loop, so that both see the same
// machine load, each going first every other time; the ratio is the figure
// the program is held to.
void worstCaseRatioBenchmark(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    precompute();
    Clock::duration program{};
    Clock::duration floor{};
    bool programFirst = true;
    for (auto _ : state) {
        const auto start = Clock::now();
        programFirst ? displayFrame() : precomputedFrame();
        const auto middle = Clock::now();
        programFirst ? precomputedFrame() : displayFrame();
        const auto end = Clock::now();
        program += programFirst ? middle - start : end - middle;
        floor += programFirst ? end - middle : middle - start;
        programFirst = !programFirst;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["onDisplay_us"] =
        std::chrono::duration<double, std::micro>(program).count() / iterations;
    state.counters["precomputed_us"] =
        std::chrono::duration<double, std::micro>(floor).count() / iterations;
    state.counters["ratio"] =
        static_cast<double>(program.count()) / static_cast<double>(floor.count());
}

// Spread across repetitions, beside the median and standard deviation.
double smallest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}
double largest(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

void configure(benchmark::internal::Benchmark* benchmark) {
    benchmark
        ->UseRealTime()  // llvmpipe rasterises on threads of its own
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", smallest)
        ->ComputeStatistics("max", largest);
}

void registerBenchmarks() {
    for (const Scene* scene : {&EMPTY, &LINES, &CIRCLES, &MIXED}) {
        benchmark::RegisterBenchmark((std::string("onDisplay/") + scene->name).c_str(),
                                     displayBenchmark, scene)
            ->Apply(configure);
    }
    benchmark::RegisterBenchmark("precomputed/20_circles_60_segments", precomputedBenchmark)
        ->Apply(configure);
    benchmark::RegisterBenchmark("worst_case_vs_precomputed", worstCaseRatioBenchmark)
        ->Apply(configure);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    startBackend();
    onReshape(CANVAS_WIDTH, CANVAS_HEIGHT);  // the projection the toolkit's first reshape sets
    benchmark::AddCustomContext("gl", backendDescription());
    registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
