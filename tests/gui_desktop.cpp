// The window as a desktop user meets it: the toolkit's own buttons and dialog in
// Russian like the rest, long texts set by the program showing their start, label
// lines breaking only at spaces, and the link cursor at the screen's pixel ratio.
#include "TagRead.h"
#include "aclconst.h"
#include "aurllabl.h"
#include "support/Mp3Fixture.h"
#include "support/TempDir.h"

#include "forms/Application.h"
#include "forms/ButtonControls.h"
#include "forms/OpenDialog.h"
#include "forms/TextControls.h"
#include "qt/QtCursors.h"
#include "qt/QtPeers.h"
#include "qt/ScreenDialogs.h"
#include "qt/TextWrap.h"
#include "qt/Translation.h"

#include <QApplication>
#include <QBitmap>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

class DesktopWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        FApplication = std::make_unique<TApplication>();
        FApplication->Seams().MessageBox = [this](const TMessageBoxRequest& request) {
            Box = request;
            return IDNO;
        };
        FApplication->Seams().OpenDialog = [this](const TOpenDialogRequest& request, std::string&) {
            Dialog = request;
            return false;
        };
        Form = FApplication->CreateForm<TMainForm>();
        Form->Show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        FApplication.reset();
        RemoveToolkitTranslation();
    }

    TScopedConfigHome FConfig;
    TTempDir Dir;
    std::unique_ptr<TApplication> FApplication;
    TMainForm* Form = nullptr;
    std::optional<TMessageBoxRequest> Box;
    std::optional<TOpenDialogRequest> Dialog;
};

// The overwrite question of a real run, as it would be shown: Russian buttons
// under any locale once the translation is in, English ones without it.
TEST_F(DesktopWindow, OverwriteQuestionButtonsAreRussian)
{
    WriteMp3(Dir / "a.mp3", {"Title", "Artist", "", "", ""});
    WritePlaylist(Dir / "list.m3u", {"a.mp3"});
    WriteMp3(Dir / "out.txt", {"old", "", "", "", ""});
    Form->InputFile()->SetText(Dir / "list.m3u");
    Form->OutputFile()->SetText(Dir / "out.txt");
    dynamic_cast<TButton*>(Form->FindComponent("GetListButton"))->Click();
    ASSERT_TRUE(Box.has_value());
    ASSERT_EQ(Box->Flags, MB_ICONQUESTION + MB_YESNO);

    RemoveToolkitTranslation();
    std::unique_ptr<QMessageBox> english = MakeScreenMessageBox(*Box);
    EXPECT_EQ(Utf8(english->button(QMessageBox::Yes)->text()), "&Yes");
    EXPECT_EQ(Utf8(english->button(QMessageBox::No)->text()), "&No");

    ASSERT_TRUE(InstallToolkitTranslation()) << "qtbase_ru.qm missing: install qt6-translations-l10n";
    std::unique_ptr<QMessageBox> russian = MakeScreenMessageBox(*Box);
    EXPECT_EQ(Utf8(russian->button(QMessageBox::Yes)->text()), "&Да");
    EXPECT_EQ(Utf8(russian->button(QMessageBox::No)->text()), "&Нет");
    EXPECT_EQ(Utf8(russian->windowTitle()), Box->Caption);
}

TEST_F(DesktopWindow, OpenDialogLabelsAreRussian)
{
    ASSERT_TRUE(InstallToolkitTranslation());
    dynamic_cast<TButton*>(Form->FindComponent("InButton"))->Click();
    ASSERT_TRUE(Dialog.has_value());
    std::unique_ptr<QFileDialog> dialog = MakeScreenOpenDialog(*Dialog);
    EXPECT_EQ(Utf8(dialog->windowTitle()), "Выбор плэй-листа");
    const auto label = [&dialog](const char* name) {
        const auto* found = dialog->findChild<QLabel*>(QString::fromLatin1(name));
        return found == nullptr ? std::string("(none)") : Utf8(found->text());
    };
    EXPECT_EQ(label("lookInLabel"), "Перейти к:");
    EXPECT_EQ(label("fileNameLabel"), "&Имя файла:");
    EXPECT_EQ(label("fileTypeLabel"), "Типы файлов:");
    const auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(Utf8(buttons->button(QDialogButtonBox::Open)->text()), "&Открыть");
    EXPECT_EQ(Utf8(buttons->button(QDialogButtonBox::Cancel)->text()), "Отмена");
}

TEST(ToolkitTranslation, MissingFileLeavesTheToolkitEnglish)
{
    TTempDir empty;
    EXPECT_FALSE(InstallToolkitTranslation(empty.Path()));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(Utf8(box.button(QMessageBox::Cancel)->text()), "Cancel");
}

// A name with no space in it (a long URL, a line of a damaged playlist) would
// stretch the box past the screen and hide its end: it breaks where it must, and
// only there, so the text read back without its line ends is the one given.
TEST_F(DesktopWindow, AWordWiderThanTheScreenBreaksAndKeepsTheBoxOnIt)
{
    const std::string name = "http://example.org/stream?token=" + std::string(1500, 'x') + "&end";
    const std::string text = "Ошибка открытия файла \"" + name + "\"";
    std::unique_ptr<QMessageBox> box = MakeScreenMessageBox({text, "Ошибка", MB_ICONERROR});
    box->show();
    QApplication::processEvents();
    ASSERT_NE(box->screen(), nullptr);
    EXPECT_LE(box->frameGeometry().width(), box->screen()->availableGeometry().width());
    QString shown = box->text();
    EXPECT_GT(shown.count(QLatin1Char('\n')), 0);
    EXPECT_EQ(Utf8(shown.remove(QLatin1Char('\n'))), text);

    const std::string question = "Файл \"/music/Rock list.txt\" существует. Перезаписать?";
    EXPECT_EQ(Utf8(MakeScreenMessageBox({question, "Подтверждение", MB_ICONQUESTION + MB_YESNO})->text()), question);
}

// A format longer than its field, set by the program (as the store puts it back),
// shows its start in the field and in the preview; typing keeps its own cursor.
TEST_F(DesktopWindow, LongTextSetByCodeShowsItsStart)
{
    const std::string format = "%4d. %1:s - %2:s (%3:s, %4:s) %5:s ... %7:s in %8:s -- and so on to the far end";
    Form->FmtTitle()->SetText(format);
    QApplication::processEvents();
    for (TEdit* edit : {Form->FmtTitle(), Form->Exemple()}) {
        SCOPED_TRACE(edit->Name());
        auto* widget = qobject_cast<QLineEdit*>(WidgetOf(edit));
        ASSERT_NE(widget, nullptr);
        ASSERT_GT(widget->fontMetrics().horizontalAdvance(widget->text()), widget->width()) << "not long enough";
        EXPECT_EQ(widget->cursorPosition(), 0);
        // The first character is drawn at the left edge of the text area.
        EXPECT_LT(widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(),
                  widget->fontMetrics().averageCharWidth() * 2);
    }

    auto* typed = qobject_cast<QLineEdit*>(WidgetOf(Form->FmtTitle()));
    typed->setFocus();
    typed->end(false);
    typed->insert(QStringLiteral("!"));
    EXPECT_EQ(typed->cursorPosition(), typed->text().size());
    EXPECT_EQ(Form->FmtTitle()->Text(), format + "!");
}

TEST(WrapAtSpaces, BreaksOnlyAtSpaces)
{
    QFont font;
    font.setPixelSize(15);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const QString name = QStringLiteral("Pendrel for WinAmp v.1.90 and higher");
    // At every width the lines are the words, whole, and each line fits unless it
    // is a single word.
    for (int width = 10; width <= metrics.horizontalAdvance(name) + 10; width += 7) {
        SCOPED_TRACE(width);
        const QString wrapped = WrapAtSpaces(name, metrics, width, true);
        EXPECT_EQ(QString(wrapped).replace(QLatin1Char('\n'), QLatin1Char(' ')), name);
        for (const QString& line : wrapped.split(QLatin1Char('\n'))) {
            if (line.contains(QLatin1Char(' '))) {
                EXPECT_LE(metrics.horizontalAdvance(line), width) << Utf8(line);
            }
        }
        EXPECT_FALSE(wrapped.contains(QStringLiteral("v.\n")));
    }
    EXPECT_EQ(WrapAtSpaces(name, metrics, 32767, true), name);
    // An underline mark takes no width: "&&" is one "&".
    const QString marked = QStringLiteral("a&&b c");
    const int both = metrics.horizontalAdvance(QStringLiteral("a&b c"));
    EXPECT_EQ(WrapAtSpaces(marked, metrics, both, true), marked);
    EXPECT_EQ(WrapAtSpaces(QStringLiteral("one\ntwo three"), metrics, 32767, false), QStringLiteral("one\ntwo three"));
}

// The hand grows with the ratio, pixel for pixel, its hot spot staying at the
// top left corner.
TEST(LinkCursor, FollowsTheDevicePixelRatio)
{
    TAutoURLLabel label(nullptr);
    for (const qreal ratio : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(ratio);
        const QCursor cursor = ToQCursor(crAutoURLLabel, ratio);
        ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
        const QBitmap shape = cursor.bitmap();
        const QBitmap mask = cursor.mask();
        const int side = static_cast<int>(32 * ratio);
        EXPECT_EQ(shape.size(), QSize(side, side));
        EXPECT_EQ(mask.size(), QSize(side, side));
        EXPECT_EQ(cursor.hotSpot(), QPoint(0, 0));
        const QCursor base = ToQCursor(crAutoURLLabel, 1.0);
        const QImage small = base.mask().toImage();
        const QImage large = mask.toImage();
        for (int y = 0; y < side; y += 5)
            for (int x = 0; x < side; x += 3)
                ASSERT_EQ(large.pixelIndex(x, y),
                          small.pixelIndex(static_cast<int>(x / ratio), static_cast<int>(y / ratio)))
                    << x << "," << y;
    }
}

} // namespace
