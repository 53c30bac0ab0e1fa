// The link label: its looks, the link that follows the caption until set apart,
// the hand cursor, and the shell request on a mouse press.
#include "aclconst.h"
#include "aurllabl.h"

#include "forms/Application.h"
#include "forms/Forms.h"
#include "forms/Screen.h"
#include "qt/QtPeers.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Checks a label that acts as a link, from its caption and link text down to the shell request.
// The message box and shell handlers record what reaches them, and ShellWorks and ShellThrows
// choose whether the shell succeeds, returns false or throws. Tests that need the mouse call
// ShowForm first and then Mouse, which sends an event straight to the label's widget, so no real
// pointer is involved.
class URLLabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FApplication = std::make_unique<TApplication>();
        FApplication->Seams().MessageBox = [this](const TMessageBoxRequest& request) {
            Boxes.push_back(request);
            return IDOK;
        };
        FApplication->Seams().Shell = [this](const TShellRequest& request) {
            // Recorded before the throw, so a failed attempt is counted as well.
            Requests.push_back(request);
            if (ShellThrows)
                throw std::runtime_error("no handler");
            return ShellWorks;
        };
        // Nothing here deletes these two: the form is given the application as its owner, and the
        // label is given the form.
        Form = new TForm(FApplication.get());
        Form->SetBounds(0, 0, 200, 60);
        Label = new TAutoURLLabel(Form);
        Label->SetParent(Form);
        Label->SetBounds(10, 10, 120, 20);
    }

    void TearDown() override { FApplication.reset(); }

    void ShowForm()
    {
        Form->Show();
        QApplication::processEvents();
    }

    void Mouse(QEvent::Type type, Qt::MouseButton button)
    {
        QWidget* widget = WidgetOf(Label);
        // A fatal assertion in a helper returns from the helper alone; the calling test goes on.
        ASSERT_NE(widget, nullptr);
        const QPointF at(5, 5);
        // Qt takes the button that changed and then the buttons held down: a press names its
        // button in both, a move holds none.
        QMouseEvent event(type, at, widget->mapToGlobal(at), button, type == QEvent::MouseMove ? Qt::NoButton : button,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    std::unique_ptr<TApplication> FApplication;
    TForm* Form = nullptr;
    TAutoURLLabel* Label = nullptr;
    std::vector<TMessageBoxRequest> Boxes;
    std::vector<TShellRequest> Requests;
    bool ShellWorks = true;
    bool ShellThrows = false;
};

TEST_F(URLLabelTest, NewLabelLooksLikeALink)
{
    TAutoURLLabel fresh(nullptr);
    EXPECT_EQ(fresh.Font()->Color(), clBlue);
    EXPECT_EQ(fresh.Font()->Style(), TFontStyles{fsUnderline});
    EXPECT_EQ(fresh.Width(), 100);
    EXPECT_EQ(fresh.URL(), "");
    // A description names classes and properties as text, so both lookups must work before a form
    // can be read with this label in it.
    EXPECT_EQ(GetClass("TAutoURLLabel"), &TAutoURLLabel::StaticClass());
    ASSERT_NE(fresh.ClassType().FindProperty("URL"), nullptr);
}

TEST_F(URLLabelTest, LinkFollowsTheCaptionUntilSetApart)
{
    // The link moves with the caption while it is empty or equal to the old caption: "first"
    // equals the old caption, so it becomes "second".
    Label->SetCaption("first");
    EXPECT_EQ(Label->URL(), "first");
    Label->SetCaption("second");
    EXPECT_EQ(Label->URL(), "second");

    // A link set to the caption's own text still follows it.
    Label->SetURL("second");
    Label->SetCaption("third");
    EXPECT_EQ(Label->URL(), "third");

    Label->SetURL("mailto:someone@example.org");
    Label->SetCaption("fourth");
    EXPECT_EQ(Label->URL(), "mailto:someone@example.org");

    // An emptied link takes up the caption again at its next change.
    Label->SetURL("");
    Label->SetCaption("fifth");
    EXPECT_EQ(Label->URL(), "fifth");
}

TEST_F(URLLabelTest, LinkReadFromADescriptionStaysWhenTheCaptionChanges)
{
    TForm owner(nullptr);
    // Caption stands before URL, so the link first takes the caption's text and is then replaced
    // by its own value.
    owner.ReadDescription("object F: TForm\n"
                          "  object L: TAutoURLLabel\n"
                          "    Caption = 'e-mail: a@example.org'\n"
                          "    URL = 'mailto:a@example.org'\n"
                          "  end\n"
                          "end\n");
    auto* label = dynamic_cast<TAutoURLLabel*>(owner.FindComponent("L"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->URL(), "mailto:a@example.org");
    label->SetCaption("write to a@example.org");
    EXPECT_EQ(label->URL(), "mailto:a@example.org");
}

TEST_F(URLLabelTest, HandCursorOverACaption)
{
    const TScreen::TCursorImage* image = Screen->FindCursor(crAutoURLLabel);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->HotX, 0);
    EXPECT_EQ(image->HotY, 0);
    const QPixmap shape(QString::fromStdString(image->ImagePath));
    const QPixmap mask(QString::fromStdString(image->MaskPath));
    // A pixmap that failed to load has size 0 by 0, so this also proves that the image was found.
    EXPECT_EQ(shape.size(), QSize(32, 32));
    EXPECT_EQ(mask.size(), QSize(32, 32));
    // Monochrome: every pixel black or white.
    const QImage pixels = shape.toImage();
    // qGray gives 0 for black and 255 for white, both 0 modulo 255; a pixel of another brightness
    // adds one.
    int grey = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            grey += qGray(pixels.pixel(x, y)) % 255 != 0;
    EXPECT_EQ(grey, 0);

    ShowForm();
    Mouse(QEvent::MouseMove, Qt::NoButton);
    EXPECT_EQ(Label->Cursor(), crDefault) << "an empty caption changes nothing";
    Label->SetCaption("link");
    // The cursor is chosen on a mouse move, so the new caption needs another move before the hand
    // appears.
    Mouse(QEvent::MouseMove, Qt::NoButton);
    EXPECT_EQ(Label->Cursor(), crAutoURLLabel);
    // Qt reports this shape for a cursor made from an image, which shows that the choice reached
    // the widget.
    EXPECT_EQ(WidgetOf(Label)->cursor().shape(), Qt::BitmapCursor);
}

TEST_F(URLLabelTest, PressOpensTheLinkWithAnyButton)
{
    ShowForm();
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_TRUE(Requests.empty()) << "an empty caption opens nothing";

    Label->SetCaption("e-mail: a@example.org");
    Label->SetURL("mailto:a@example.org");
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        // Emptied for each button, so the size of 1 below means one request per press.
        Requests.clear();
        Mouse(QEvent::MouseButtonPress, button);
        ASSERT_EQ(Requests.size(), 1u);
        EXPECT_EQ(Requests[0].Verb, "open");
        EXPECT_EQ(Requests[0].Target, "mailto:a@example.org");
        EXPECT_EQ(Requests[0].ShowCommand, SW_RESTORE);
    }
}

TEST_F(URLLabelTest, AShellThatFailsShowsNothing)
{
    ShowForm();
    Label->SetCaption("link");
    // The two presses cover both ways to fail: the first gets false, the second an exception,
    // which must not end up in a message box.
    ShellWorks = false;
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton);
    ShellThrows = true;
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(Requests.size(), 2u);
    EXPECT_TRUE(Boxes.empty());
}

} // namespace
