// The list run as the window makes it (fields, the gauge shown and repainted at
// every new percentage, the wait cursor, the window's own format) against the
// engine alone with a host that does nothing but format, over the same warm corpus
// of small tagged files in the same process. Offscreen unless QT_QPA_PLATFORM says
// otherwise; the ratio of the fastest repetitions is printed at the end.
#include "ListRun.h"
#include "TagFormat.h"
#include "TagRead.h"

#include "forms/Application.h"
#include "forms/ButtonControls.h"
#include "forms/MessageBox.h"
#include "forms/TextControls.h"
#include "support/BenchHost.h"
#include "support/BenchSupport.h"

#include "qt/QtPeers.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int CorpusFiles = 20000;

std::string Folder;

void MakeCorpus()
{
    const auto name = [](int i) {
        return "t" + std::to_string(i) + ".mp3";
    };
    WriteTaggedFiles(Folder, CorpusFiles, 300, name, [](int i) {
        return TBenchTag{"Title " + std::to_string(i), "Artist " + std::to_string(i % 97), "Album", "1997", "", '\xff'};
    });
    WriteBenchPlaylist(Folder + "/list.m3u", CorpusFiles, name);
}

void EngineAlone(benchmark::State& state)
{
    TBenchHost host(Folder + "/list.m3u", Folder + "/engine.txt");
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

void PrintRatio(const TFastestReporter& reporter)
{
    const auto engine = reporter.Fastest("EngineAlone");
    const auto window = reporter.Fastest("Window");
    if (engine && window && *engine > 0)
        std::printf("%d files: Window %.2f ms, EngineAlone %.2f ms, ratio %.2f\n", CorpusFiles, *window, *engine,
                    *window / *engine);
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const TTempDir folder;
    Folder = folder.Path();
    // The window's property store keeps its settings here, never in the real home.
    ::setenv("XDG_CONFIG_HOME", Folder.c_str(), 1);
    MakeCorpus();

    QApplication gui(argc, argv);
    UseQtWidgets();
    TFastestReporter reporter;
    const int status = RunBenchmarks(argc, argv, reporter);
    if (status == 0)
        PrintRatio(reporter);
    return status;
}
