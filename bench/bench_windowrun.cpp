// The list run as the window makes it (fields, the gauge shown and repainted at
// every new percentage, the wait cursor, the window's own format) against the
// engine alone with a host that does nothing but format, over the same warm corpus
// of small tagged files in the same process. Offscreen unless QT_QPA_PLATFORM says
// otherwise; the ratio of the fastest repetitions is printed at the end.
#include "ListRun.h"
#include "TagFormat.h"
#include "TagRead.h"

#include "qt/Application.h"
#include "qt/ButtonControls.h"
#include "qt/MessageBox.h"
#include "qt/TextControls.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int CorpusFiles = 20000;
constexpr std::string_view DefaultFormat = "%4d. %1:s - %2:s";

std::string Folder;

std::string Tag(int index)
{
    std::string tag = "TAG";
    const auto field = [&tag](std::string value, std::size_t width) {
        value.resize(width, ' ');
        tag += value;
    };
    field("Title " + std::to_string(index), 30);
    field("Artist " + std::to_string(index % 97), 30);
    field("Album", 30);
    field("1997", 4);
    field("", 30);
    tag += '\xff';
    return tag;
}

void MakeCorpus()
{
    std::ofstream playlist(Folder + "/list.m3u", std::ios::binary);
    for (int i = 0; i < CorpusFiles; ++i) {
        const std::string name = "t" + std::to_string(i) + ".mp3";
        std::ofstream(Folder + "/" + name, std::ios::binary) << std::string(300, '\x55') << Tag(i);
        playlist << name << "\r\n";
    }
}

class TEngineOnlyHost : public TListRunHost {
public:
    std::string InputFileText() override { return Folder + "/list.m3u"; }
    std::string OutputFileText() override { return Folder + "/engine.txt"; }
    void SetOutputFileText(const std::string&) override {}
    bool ThenViewChecked() override { return false; }
    int MessageBox(const std::string&, const std::string&, int) override { return IDYES; }
    std::string BuildTagLine(std::string_view block, std::int32_t number, const std::string& fullPath) override
    {
        return FormatTagLine(DefaultFormat, block, number, fullPath, true);
    }
    bool ShellOpen(const std::string&) override { return true; }
};

void EngineAlone(benchmark::State& state)
{
    TEngineOnlyHost host;
    for (auto _ : state) {
        const TListRunResult result = RunList(host);
        if (result.TaggedCount != CorpusFiles)
            state.SkipWithError("lines missing");
    }
}
BENCHMARK(EngineAlone)->Unit(benchmark::kMillisecond)->Repetitions(5);

void Window(benchmark::State& state)
{
    TApplication application;
    application.Seams().MessageBox = [](const TMessageBoxRequest& request) {
        return (request.Flags & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
    };
    TMainForm* form = application.CreateForm<TMainForm>();
    form->InputFile()->SetText(Folder + "/list.m3u");
    form->OutputFile()->SetText(Folder + "/window.txt");
    form->ThenView()->SetChecked(false);
    form->Show();
    QApplication::processEvents();
    auto* button = dynamic_cast<TButton*>(form->FindComponent("GetListButton"));
    for (auto _ : state)
        button->Click();
    if (form->StatusLabel()->Caption() != "Готово!")
        state.SkipWithError("the run did not finish");
}
BENCHMARK(Window)->Unit(benchmark::kMillisecond)->Repetitions(5);

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const double time = run.GetAdjustedRealTime();
            auto [it, added] = FTimes.try_emplace(run.run_name.function_name, time);
            if (!added && time < it->second)
                it->second = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio() const
    {
        const auto engine = FTimes.find("EngineAlone");
        const auto window = FTimes.find("Window");
        if (engine != FTimes.end() && window != FTimes.end() && engine->second > 0)
            std::printf("%d files: Window %.2f ms, EngineAlone %.2f ms, ratio %.2f\n", CorpusFiles, window->second,
                        engine->second, window->second / engine->second);
    }

private:
    std::map<std::string, double> FTimes;
};

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string folder = (std::filesystem::temp_directory_path() / "pendrel-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
        return 1;
    Folder = folder;
    // The window's property store keeps its settings here, never in the real home.
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    MakeCorpus();

    int status = 0;
    {
        QApplication gui(argc, argv);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
            status = 1;
        } else {
            TRatioReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            benchmark::Shutdown();
            reporter.PrintRatio();
        }
    }
    std::filesystem::remove_all(folder);
    return status;
}
