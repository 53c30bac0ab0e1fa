// From start to the main window on the screen, against a bare Qt window of the same
// size and against the same window written by hand in Qt, shown the same way, in
// the same process. Both start with the GUI
// application already made (it costs both the same); the program's part is the
// application object, the main window read from its description with its property
// store restoring from an empty settings folder, the About box made hidden, and the
// main window shown until its first paint is done. Tearing down, where the store
// saves, is outside the timing. Runs offscreen unless QT_QPA_PLATFORM says
// otherwise; the ratio of the fastest repetitions is printed at the end.
#include "About.h"
#include "TagRead.h"

#include "forms/Application.h"
#include "qt/QtPeers.h"
#include "support/BenchSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Shown, exposed and painted: what the user sees as "the window is there".
void WaitUntilShown(QWidget& window)
{
    window.show();
    for (int i = 0; i < 100 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i)
        QApplication::processEvents();
    window.repaint();
}

void BareQtWindow(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Pendrel"));
        window->setFixedSize(378, 427);
        WaitUntilShown(*window);
        state.PauseTiming();
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BareQtWindow)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);

// The same window written by hand in Qt: the same kinds and number of widgets at
// the same places, no description, no store. What the framework costs over plain Qt.
std::unique_ptr<QWidget> HandBuiltWindow()
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Pendrel"));
    window->setFixedSize(378, 427);
    QFont font = window->font();
    font.setPixelSize(10);
    window->setFont(font);
    const auto place = [](QWidget* widget, int left, int top, int width, int height) {
        widget->setGeometry(left, top, width, height);
        return widget;
    };
    auto* group1 = place(new QGroupBox(QStringLiteral(" Ввод-вывод "), window.get()), 12, 7, 355, 124);
    place(new QLabel(QStringLiteral("Имя файла плэй-листа"), group1), 18, 22, 116, 13);
    place(new QLineEdit(group1), 18, 37, 293, 21);
    place(new QPushButton(QIcon(QStringLiteral(":/glyphs/openfolder.png")), QString(), group1), 313, 37, 22, 21);
    place(new QLabel(QStringLiteral("Имя выходного текстового файла"), group1), 18, 67, 174, 13);
    place(new QLineEdit(group1), 18, 82, 293, 21);
    place(new QPushButton(QIcon(QStringLiteral(":/glyphs/openfolder.png")), QString(), group1), 313, 82, 22, 21);
    auto* group2 = place(new QGroupBox(QStringLiteral(" Параметры "), window.get()), 12, 137, 355, 224);
    place(new QLabel(QStringLiteral("Формат строки"), group2), 16, 21, 80, 13);
    place(new QLineEdit(QStringLiteral("%4d. %1:s - %2:s"), group2), 16, 37, 323, 21);
    place(new QPlainTextEdit(QStringLiteral("%1:s - ID3 Artist\n%2:s - ID3 Title\n%3:s - ID3 Album\n%4:s - ID3 "
                                            "Year\n%5:s - ID3 Comment"),
                             group2),
          40, 66, 101, 69);
    place(new QPlainTextEdit(QStringLiteral("%7:s - File Name\n%8:s - File Path\n\n%xd - Нумеровать  \n   x - "
                                            "число знакомест"),
                             group2),
          199, 66, 119, 69);
    place(new QCheckBox(QStringLiteral("Удалять лишние пробелы"), group2), 15, 142, 157, 17);
    place(new QCheckBox(QStringLiteral("Просмотр по завершению"), group2), 185, 142, 154, 17);
    place(new QFrame(group2), 10, 164, 334, 51);
    place(new QLabel(QStringLiteral("Образец"), group2), 14, 170, 44, 13);
    place(new QLineEdit(QStringLiteral("  34. KELDO - Fields of gold"), group2), 13, 186, 328, 21);
    place(new QPushButton(QStringLiteral("Получить &список"), window.get()), 40, 372, 130, 27);
    place(new QPushButton(QStringLiteral("&Закрыть"), window.get()), 201, 372, 88, 27);
    place(new QPushButton(QStringLiteral("&?"), window.get()), 314, 372, 29, 27);
    auto* status = place(new QFrame(window.get()), 0, 411, 378, 16);
    place(new QLabel(QStringLiteral("Text"), status), 1, 1, 376, 14);
    place(new QProgressBar(status), 1, 1, 376, 14)->hide();
    return window;
}

void HandBuiltQtWindow(benchmark::State& state)
{
    for (auto _ : state) {
        std::unique_ptr<QWidget> window = HandBuiltWindow();
        WaitUntilShown(*window);
        state.PauseTiming();
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(HandBuiltQtWindow)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);

void MainWindow(benchmark::State& state)
{
    for (auto _ : state) {
        auto application = std::make_unique<TApplication>();
        TMainForm* form = application->CreateForm<TMainForm>();
        application->CreateForm<TAboutBox>();
        form->Show();
        WaitUntilShown(*WidgetOf(form));
        state.PauseTiming();
        application.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(MainWindow)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);

void PrintRatio(const TFastestReporter& reporter)
{
    const auto ours = reporter.Fastest("MainWindow");
    if (!ours)
        return;
    for (const char* base : {"BareQtWindow", "HandBuiltQtWindow"}) {
        const auto time = reporter.Fastest(base);
        if (time && *time > 0)
            std::printf("MainWindow %.3f ms, %s %.3f ms, ratio %.2f\n", *ours, base, *time, *ours / *time);
    }
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The store reads and writes its settings here, never in the real home.
    const TTempDir folder;
    ::setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);

    QApplication gui(argc, argv);
    UseQtWidgets();
    TFastestReporter reporter;
    const int status = RunBenchmarks(argc, argv, reporter);
    if (status == 0)
        PrintRatio(reporter);
    return status;
}
