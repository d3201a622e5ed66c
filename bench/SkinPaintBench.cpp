// Painting the built-in skinned windows on the headless back end: one whole
// buffered paint of the game window at 1920 x 1040 and one layered paint of
// the login window (1222 x 780), each measured against copying the same
// number of pixel bytes with memcpy, the floor of any paint that hands a
// whole picture to the desktop. The figure is each paint's time as a
// multiple of its copy's. Goal: at most 3, cache-cold. The same again on a
// screen at scale 2 (four times the pixels, copied four times the bytes).
//
// Each measure runs twice: as it comes (cache-hot: a repetition finds what
// the last one left in the cache) and cache-cold, where every iteration
// starts after a read through a buffer twice the size of the largest cache
// (not timed), so the paint and its copy both read and write memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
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
    // `caption`: the band's title drawn too, as a skin with logo="1" has it
    // (the built-in skin leaves it to the page).
    explicit CGamePainter(bool caption = false) : CSkinWnd2("GAMEWND"), m_caption(caption) {}
    void LoadSkin() override
    {
        CSkinWnd2::LoadSkin();
        if (m_caption) m_desc.logo = 1;
    }

private:
    bool m_caption;
};

// The largest CPU cache's size, from sysfs (sysconf's figure is wrong on
// some virtual machines); 32 MiB when none is told.
std::size_t LargestCache()
{
    std::size_t largest = 0;
    for (int index = 0; index < 8; ++index) {
        std::ifstream in("/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/size");
        std::size_t size = 0;
        std::string unit;
        if (!(in >> size)) continue;
        in >> unit;
        if (unit == "K") size <<= 10;
        else if (unit == "M") size <<= 20;
        largest = std::max(largest, size);
    }
    return largest ? largest : std::size_t(32) << 20;
}

// Reads through twice the largest cache, untimed: what the next iteration
// touches then comes from memory.
class CColdCache {
public:
    void Evict(benchmark::State& state)
    {
        state.PauseTiming();
        if (m_buffer.empty()) m_buffer.assign(std::max<std::size_t>(2 * LargestCache(), std::size_t(64) << 20) / 8, 1);
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < m_buffer.size(); i += 8) sum += m_buffer[i];
        benchmark::DoNotOptimize(sum);
        state.ResumeTiming();
    }

private:
    std::vector<std::uint64_t> m_buffer;
};

// One copy of a picture's bytes from one buffer to another; with `passes`
// 2, the copy goes on from the second buffer to a third, as a paint copies
// its layer into its back buffer and the desktop takes the back buffer.
void CopyBytes(benchmark::State& state, std::size_t bytes, bool cold, int passes = 1)
{
    std::vector<unsigned char> from(bytes, 0x5A), to(bytes, 0), on(passes > 1 ? bytes : 0, 0);
    CColdCache cache;
    for (auto _ : state) {
        if (cold) cache.Evict(state);
        std::memcpy(to.data(), from.data(), bytes);
        if (passes > 1) std::memcpy(on.data(), to.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::DoNotOptimize(on.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

constexpr std::size_t kGameBytes = std::size_t(1920) * 1040 * 4;
constexpr std::size_t kLoginBytes = std::size_t(1222) * 780 * 4;

void BM_CopyGameBytes(benchmark::State& state) { CopyBytes(state, kGameBytes, false); }
void BM_CopyLoginBytes(benchmark::State& state) { CopyBytes(state, kLoginBytes, false); }
// At scale 2 a picture has four times the pixels.
void BM_CopyGameBytes2x(benchmark::State& state) { CopyBytes(state, kGameBytes * 4, false); }
void BM_CopyLoginBytes2x(benchmark::State& state) { CopyBytes(state, kLoginBytes * 4, false); }
void BM_CopyGameBytesCold(benchmark::State& state) { CopyBytes(state, kGameBytes, true); }
void BM_CopyLoginBytesCold(benchmark::State& state) { CopyBytes(state, kLoginBytes, true); }
void BM_CopyGameBytes2xCold(benchmark::State& state) { CopyBytes(state, kGameBytes * 4, true); }
void BM_CopyLoginBytes2xCold(benchmark::State& state) { CopyBytes(state, kLoginBytes * 4, true); }
// The game window's two copies, for what of its paint is not copying.
void BM_CopyGameTwiceCold(benchmark::State& state) { CopyBytes(state, kGameBytes, true, 2); }
void BM_CopyGameTwice2xCold(benchmark::State& state) { CopyBytes(state, kGameBytes * 4, true, 2); }

void PaintBufferedGame(benchmark::State& state, int scale, bool cold, bool caption = false)
{
    sim::Reset();
    sim::SetWorkArea({0, 0, 1920, 1040});
    sim::SetScreenScale(scale);
    {
        CGamePainter game(caption);
        game.CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle);
        game.ShowSkinWindow(TRUE);
        game.ShowWindow(SW_SHOWMAXIMIZED);
        sim::RunPending();
        if (game.m_width != 1920 || game.m_height != 1040) state.SkipWithError("not maximised");
        if (sim::GetWindowState(game.m_hWnd).presentedWidth != 1920 * scale) state.SkipWithError("wrong scale");
        CColdCache cache;
        for (auto _ : state) {
            if (cold) cache.Evict(state);
            game.PaintBuffered();
        }
        state.SetBytesProcessed(std::int64_t(state.iterations()) * 1920 * 1040 * 4 * scale * scale);
    }
    sim::Reset();
}

void PaintLayeredLogin(benchmark::State& state, int scale, bool cold)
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
        CColdCache cache;
        for (auto _ : state) {
            if (cold) cache.Evict(state);
            login.PaintLayered();
        }
        state.SetBytesProcessed(std::int64_t(state.iterations()) * 1222 * 780 * 4 * scale * scale);
    }
    sim::Reset();
}

void BM_PaintBufferedGame(benchmark::State& state) { PaintBufferedGame(state, 1, false); }
void BM_PaintLayeredLogin(benchmark::State& state) { PaintLayeredLogin(state, 1, false); }
void BM_PaintBufferedGame2x(benchmark::State& state) { PaintBufferedGame(state, 2, false); }
void BM_PaintLayeredLogin2x(benchmark::State& state) { PaintLayeredLogin(state, 2, false); }
void BM_PaintBufferedGameCold(benchmark::State& state) { PaintBufferedGame(state, 1, true); }
void BM_PaintBufferedGameCaption(benchmark::State& state) { PaintBufferedGame(state, 1, false, true); }
void BM_PaintBufferedGameCaptionCold(benchmark::State& state) { PaintBufferedGame(state, 1, true, true); }
void BM_PaintLayeredLoginCold(benchmark::State& state) { PaintLayeredLogin(state, 1, true); }
void BM_PaintBufferedGame2xCold(benchmark::State& state) { PaintBufferedGame(state, 2, true); }
void BM_PaintLayeredLogin2xCold(benchmark::State& state) { PaintLayeredLogin(state, 2, true); }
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
BENCHMARK(BM_CopyGameBytesCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyGameTwiceCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintBufferedGameCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintBufferedGameCaption)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintBufferedGameCaptionCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyLoginBytesCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintLayeredLoginCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyGameBytes2xCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyGameTwice2xCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintBufferedGame2xCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyLoginBytes2xCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintLayeredLogin2xCold)->Unit(benchmark::kMicrosecond);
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
        std::printf("%s: %.2f x the copy of its pixels%s\n", label, p / c,
                    std::strstr(paint, "Cold") ? " (goal: at most 3)" : " (cache-hot)");
    }
    // The same paint against its own two copies: what is left above 1 is not copying.
    void PrintOverCopies(const char* label, const char* paint, const char* copies) const
    {
        const double p = Time(paint), c = Time(copies);
        if (p <= 0 || c <= 0) return;
        std::printf("%s, against its two copies: %.2f x the copy of its pixels twice\n", label, p / c);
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
    // Each paint with the copy it is measured against.
    struct Ratio {
        const char* label;
        const char* paint;
        const char* copy;
    };
    static const Ratio ratios[] = {
        {"PaintBuffered, game window 1920 x 1040", "BM_PaintBufferedGame", "BM_CopyGameBytes"},
        {"PaintLayered, login window 1222 x 780", "BM_PaintLayeredLogin", "BM_CopyLoginBytes"},
        {"PaintBuffered at scale 2, game window 1920 x 1040", "BM_PaintBufferedGame2x", "BM_CopyGameBytes2x"},
        {"PaintLayered at scale 2, login window 1222 x 780", "BM_PaintLayeredLogin2x", "BM_CopyLoginBytes2x"},
        {"PaintBuffered cold, game window 1920 x 1040", "BM_PaintBufferedGameCold", "BM_CopyGameBytesCold"},
        {"PaintBuffered with its caption title, game window 1920 x 1040", "BM_PaintBufferedGameCaption",
         "BM_CopyGameBytes"},
        {"PaintBuffered cold with its caption title, game window 1920 x 1040", "BM_PaintBufferedGameCaptionCold",
         "BM_CopyGameBytesCold"},
        {"PaintLayered cold, login window 1222 x 780", "BM_PaintLayeredLoginCold", "BM_CopyLoginBytesCold"},
        {"PaintBuffered cold at scale 2, game window 1920 x 1040", "BM_PaintBufferedGame2xCold",
         "BM_CopyGameBytes2xCold"},
        {"PaintLayered cold at scale 2, login window 1222 x 780", "BM_PaintLayeredLogin2xCold",
         "BM_CopyLoginBytes2xCold"},
    };
    for (const Ratio& ratio : ratios) reporter.PrintRatio(ratio.label, ratio.paint, ratio.copy);
    reporter.PrintOverCopies("PaintBuffered cold, game window 1920 x 1040", "BM_PaintBufferedGameCold",
                             "BM_CopyGameTwiceCold");
    reporter.PrintOverCopies("PaintBuffered cold at scale 2, game window 1920 x 1040", "BM_PaintBufferedGame2xCold",
                             "BM_CopyGameTwice2xCold");
    ClientConfig::DestroyInstance();
    benchmark::Shutdown();
    return 0;
}
