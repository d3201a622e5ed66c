// Painting the built-in skinned windows on the headless back end: one whole
// buffered paint of the game window at 1920 x 1040 and one layered paint of
// the login window (1222 x 780), each measured against copying the same
// number of pixel bytes with memcpy, the floor of any paint that hands a
// whole picture to the desktop. The figure is each paint's time as a
// multiple of its copy's. Goal: at most 3. The same again on a screen at
// scale 2 (four times the pixels, copied four times the bytes).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "config/ClientConfig.h"
#include "framework/core/Text.h"
#include "framework/draw/AlphaShape.h"
#include "framework/system/Resources.h"
#include "skin/CImageEx.h"
#include "framework/sim/Sim.h"
#include "tests/support/TempHome.h"
#include "windows/CSkinWnd.h"
#include "windows/CSkinWnd2.h"

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;

class CLoginPainter : public CSkinWnd {
public:
    CLoginPainter() : CSkinWnd("MAINWND") {}
    void OnSkinButton(const SkinButtonDesc&) override {}
    void OnCloseRequest() override {}
};

class CGamePainter : public CSkinWnd2 {
public:
    CGamePainter() : CSkinWnd2("GAMEWND") {}
};

void CopyBytes(benchmark::State& state, std::size_t bytes)
{
    std::vector<unsigned char> from(bytes, 0x5A), to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

void BM_CopyGameBytes(benchmark::State& state) { CopyBytes(state, std::size_t(1920) * 1040 * 4); }
void BM_CopyLoginBytes(benchmark::State& state) { CopyBytes(state, std::size_t(1222) * 780 * 4); }
// At scale 2 a picture has four times the pixels.
void BM_CopyGameBytes2x(benchmark::State& state) { CopyBytes(state, std::size_t(1920) * 1040 * 4 * 4); }
void BM_CopyLoginBytes2x(benchmark::State& state) { CopyBytes(state, std::size_t(1222) * 780 * 4 * 4); }

void PaintBufferedGame(benchmark::State& state, int scale)
{
    sim::Reset();
    sim::SetWorkArea({0, 0, 1920, 1040});
    sim::SetScreenScale(scale);
    {
        CGamePainter game;
        game.CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle);
        game.ShowSkinWindow(TRUE);
        game.ShowWindow(SW_SHOWMAXIMIZED);
        sim::RunPending();
        if (game.m_width != 1920 || game.m_height != 1040) state.SkipWithError("not maximised");
        if (sim::GetWindowState(game.m_hWnd).presentedWidth != 1920 * scale) state.SkipWithError("wrong scale");
        for (auto _ : state) game.PaintBuffered();
        state.SetBytesProcessed(std::int64_t(state.iterations()) * 1920 * 1040 * 4 * scale * scale);
    }
    sim::Reset();
}

void PaintLayeredLogin(benchmark::State& state, int scale)
{
    sim::Reset();
    sim::SetScreenScale(scale);
    {
        CLoginPainter login;
        login.CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle);
        login.ShowSkinWindow(TRUE);
        sim::RunPending();
        if (login.m_width != 1222 || login.m_height != 780) state.SkipWithError("wrong size");
        if (sim::GetWindowState(login.m_hWnd).presentedWidth != 1222 * scale) state.SkipWithError("wrong scale");
        for (auto _ : state) login.PaintLayered();
        state.SetBytesProcessed(std::int64_t(state.iterations()) * 1222 * 780 * 4 * scale * scale);
    }
    sim::Reset();
}

void BM_PaintBufferedGame(benchmark::State& state) { PaintBufferedGame(state, 1); }
void BM_PaintLayeredLogin(benchmark::State& state) { PaintLayeredLogin(state, 1); }
void BM_PaintBufferedGame2x(benchmark::State& state) { PaintBufferedGame(state, 2); }
void BM_PaintLayeredLogin2x(benchmark::State& state) { PaintLayeredLogin(state, 2); }
// The outline a layered window is cut to without a compositor: one pass over
// the login art's alpha (1222 x 780), done at each presentation there.
void BM_ShapeRunsLogin(benchmark::State& state)
{
    CImageEx art;
    if (!art.LoadFromResource(orv::FindResource("PNG", 348))) state.SkipWithError("no login art");
    for (auto _ : state) {
        std::vector<RECT> runs = orv::OpaqueRuns(art.GetBits(), art.GetWidth(), art.GetHeight(), art.GetPitch());
        benchmark::DoNotOptimize(runs.data());
    }
}

BENCHMARK(BM_CopyGameBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintBufferedGame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyLoginBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintLayeredLogin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyGameBytes2x)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintBufferedGame2x)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyLoginBytes2x)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintLayeredLogin2x)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShapeRunsLogin)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration for the ratios printed at the end.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The median of repetitions when there are any, else the one run.
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") m_medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration) m_times[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const char* label, const char* paint, const char* copy) const
    {
        const double p = Time(paint), c = Time(copy);
        if (p <= 0 || c <= 0) return;
        std::printf("%s: %.2f x the copy of its pixels (goal: at most 3)\n", label, p / c);
    }

private:
    double Time(const std::string& name) const
    {
        if (auto it = m_medians.find(name); it != m_medians.end()) return it->second;
        if (auto it = m_times.find(name); it != m_times.end()) return it->second;
        return 0;
    }

    std::map<std::string, double> m_times;
    std::map<std::string, double> m_medians;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The configuration store prepares the machine when it loads (moves the
    // program, writes desktop entries): keep that inside a throw-away home,
    // away from this very executable.
    orv::test::TempHome home;
    ::setenv("XDG_CONFIG_HOME", home.Path("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", home.Path("data").c_str(), 1);
    ClientConfig::SetEnvironmentInputs({orv::Utf8ToWide(home.Path("no-such-program")), {}});
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("PaintBuffered, game window 1920 x 1040", "BM_PaintBufferedGame", "BM_CopyGameBytes");
    reporter.PrintRatio("PaintLayered, login window 1222 x 780", "BM_PaintLayeredLogin", "BM_CopyLoginBytes");
    reporter.PrintRatio("PaintBuffered at scale 2, game window 1920 x 1040", "BM_PaintBufferedGame2x",
                        "BM_CopyGameBytes2x");
    reporter.PrintRatio("PaintLayered at scale 2, login window 1222 x 780", "BM_PaintLayeredLogin2x",
                        "BM_CopyLoginBytes2x");
    ClientConfig::DestroyInstance();
    benchmark::Shutdown();
    return 0;
}
