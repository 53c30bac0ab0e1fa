// The About box: loaded from its description, shown modally, closed by "OK" or
// Enter; and the shadowed label on it.
#include "About.h"
#include "aurllabl.h"

#include "forms/Application.h"
#include "forms/ButtonControls.h"
#include "forms/Containers.h"
#include "forms/ShadowLabel.h"
#include "forms/Shapes.h"
#include "qt/QtPaint.h"
#include "qt/QtPeers.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Every test gets an application and a box of its own. Box is a borrowed pointer: CreateForm makes
// the form under the application, and the tests never delete it.
class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FApplication = std::make_unique<TApplication>();
        Box = FApplication->CreateForm<TAboutBox>();
    }
    void TearDown() override { FApplication.reset(); }

    // A missing name and a component of another class both come out of the cast as null. The
    // failure is recorded but null is still returned, so a caller that must stop there asserts on
    // the result, as the table loop does.
    template <class T>
    T* Get(const char* name)
    {
        T* control = dynamic_cast<T*>(Box->FindComponent(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    std::unique_ptr<TApplication> FApplication;
    TAboutBox* Box = nullptr;
};

// Parent is the name of the containing control, and the bounds count from that parent's corner.
// Panel1, for example, runs from 8 to 8 + 273 = 281 in a client width of 289, which leaves 8 on
// either side.
struct TAboutRow {
    const char* Name;
    const char* Class;
    const char* Parent;
    int Left, Top, Width, Height;
};

const TAboutRow AboutTable[] = {
    {"Panel1", "TPanel", "AboutBox", 8, 8, 273, 161},        {"ProgramIcon", "TImage", "Panel1", 19, 9, 36, 40},
    {"Bevel1", "TBevel", "Panel1", 69, 5, 198, 54},          {"ProductName", "TLabel", "Panel1", 78, 6, 183, 48},
    {"Bevel2", "TBevel", "Panel1", 74, 78, 125, 34},         {"Version", "TLabel", "Panel1", 103, 87, 73, 16},
    {"MyMail", "TAutoURLLabel", "Panel1", 79, 120, 114, 13}, {"RxLabel1", "TShadowLabel", "Panel1", 27, 142, 219, 14},
    {"OKButton", "TButton", "AboutBox", 111, 180, 75, 25},
};

TEST_F(AboutBoxTest, LoadedAsDescribed)
{
    // The global pointer must name the very form that CreateForm returned.
    EXPECT_EQ(AboutBox, Box);
    EXPECT_FALSE(Box->Visible()) << "made hidden";
    EXPECT_EQ(Box->Caption(), "О программе...");
    EXPECT_EQ(Box->BorderStyle(), bsDialog);
    EXPECT_EQ(Box->ClientWidth(), 289);
    EXPECT_EQ(Box->ClientHeight(), 212);
    EXPECT_EQ(Box->Position(), poScreenCenter);
    EXPECT_EQ(Box->Font()->Height(), -11);

    for (const TAboutRow& row : AboutTable) {
        SCOPED_TRACE(row.Name);
        // Fetched as the common base, since the row gives the exact class as a name; ClassName
        // then tells a TLabel from a TAutoURLLabel, which a cast to the base would not.
        auto* control = Get<TControl>(row.Name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->ClassName(), row.Class);
        ASSERT_NE(control->Parent(), nullptr);
        EXPECT_EQ(control->Parent()->Name(), row.Parent);
        EXPECT_EQ(control->Left(), row.Left);
        EXPECT_EQ(control->Top(), row.Top);
        EXPECT_EQ(control->Width(), row.Width);
        EXPECT_EQ(control->Height(), row.Height);
    }

    auto* panel = Get<TPanel>("Panel1");
    EXPECT_EQ(panel->BevelInner(), bvRaised);
    EXPECT_EQ(panel->BevelOuter(), bvLowered);
    EXPECT_TRUE(panel->ParentColor());
    auto* icon = Get<TImage>("ProgramIcon");
    EXPECT_TRUE(icon->Stretch());
    // Qt has to decode the stored bytes: a non-null image shows that they are a picture in a
    // format it reads, not merely that some data was loaded.
    EXPECT_FALSE(QImage::fromData(reinterpret_cast<const uchar*>(icon->Picture()->Data().data()),
                                  static_cast<int>(icon->Picture()->Data().size()))
                     .isNull());
    EXPECT_EQ(Get<TBevel>("Bevel1")->Shape(), bsFrame);
    EXPECT_EQ(Get<TBevel>("Bevel2")->Shape(), bsFrame);

    auto* product = Get<TLabel>("ProductName");
    EXPECT_EQ(product->Caption(), "Pendrel for WinAmp v.1.90 and higher");
    EXPECT_TRUE(product->WordWrap());
    EXPECT_TRUE(product->Font()->Style().Contains(fsBold));
    EXPECT_EQ(product->Font()->Height(), -15);
    EXPECT_EQ(Get<TLabel>("Version")->Caption(), "Version 1.11");
    EXPECT_EQ(Get<TLabel>("Version")->Font()->Height(), -13);

    auto* mail = Get<TAutoURLLabel>("MyMail");
    EXPECT_EQ(mail->Caption(), "e-mail: pendrel@example.org");
    EXPECT_EQ(mail->URL(), "mailto:pendrel@example.org");
    EXPECT_EQ(mail->Alignment(), taCenter);
    EXPECT_EQ(mail->Font()->Color(), clBlue);
    EXPECT_TRUE(mail->Font()->Style().Contains(fsUnderline));

    auto* copyright = Get<TShadowLabel>("RxLabel1");
    EXPECT_EQ(copyright->ShadowPos(), spRightBottom);
    EXPECT_TRUE(copyright->Transparent());
    EXPECT_EQ(copyright->Font()->Color(), clBlack);
    EXPECT_EQ(copyright->Font()->Height(), -11);

    auto* ok = Get<TButton>("OKButton");
    EXPECT_EQ(ok->Caption(), "OK");
    EXPECT_TRUE(ok->Default());
    EXPECT_EQ(ok->ModalResult(), mrOk);
}

TEST_F(AboutBoxTest, OKButtonEndsTheModalShowWithOK)
{
    // The seam stands in for the modal loop. ShowModal calls it with the form already visible, the
    // click settles the result, and ShowModal returns that result once the lambda is done, so no
    // real loop has to be ended.
    FApplication->Seams().ShowModal = [](TCustomForm& form) {
        EXPECT_TRUE(form.Visible());
        dynamic_cast<TButton*>(form.FindComponent("OKButton"))->Click();
    };
    EXPECT_EQ(Box->ShowModal(), mrOk);
    EXPECT_FALSE(Box->Visible());
    // Shown as often as asked.
    EXPECT_EQ(Box->ShowModal(), mrOk);
}

TEST_F(AboutBoxTest, EnterPressesOK)
{
    FApplication->Seams().ShowModal = [](TCustomForm& form) {
        // Lets the pending show and focus events arrive before the focus widget is asked for.
        QApplication::processEvents();
        QWidget* target = QApplication::focusWidget();
        // Without an active window Qt reports no focus widget; the key then goes to the form's own
        // widget.
        if (target == nullptr)
            target = WidgetOf(&form);
        // This leaves just the lambda, which is why the lambda must return void; the test body
        // still goes on to its own check.
        ASSERT_NE(target, nullptr);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers at once, so Enter has been handled by the time the lambda returns and
        // ShowModal looks at the result.
        QApplication::sendEvent(target, &press);
    };
    EXPECT_EQ(Box->ShowModal(), mrOk);
}

TEST_F(AboutBoxTest, OKButtonClickClosesAShownBox)
{
    // OK's handler closes the box even when it was not shown modally.
    Box->Show();
    // Called directly and with no sender, so the handler has to close the box without relying on
    // who pressed it.
    Box->OKButtonClick(nullptr);
    EXPECT_FALSE(Box->Visible());
}

TEST_F(AboutBoxTest, NothingIsClipped)
{
    // Shown first, so that the widgets exist and have their final geometry when they are measured.
    Box->Show();
    QApplication::processEvents();
    for (int i = 0; i < Box->ComponentCount(); ++i) {
        auto* control = dynamic_cast<TControl*>(Box->Components(i));
        // Components that are no controls, or have no widget of their own, have no rectangle to
        // compare.
        if (control == nullptr || WidgetOf(control) == nullptr)
            continue;
        SCOPED_TRACE(control->Name());
        QWidget* widget = WidgetOf(control);
        // A widget's geometry is given in its parent's coordinates, so it is held against the
        // parent's rect, which starts at 0, 0.
        EXPECT_TRUE(widget->parentWidget()->rect().contains(widget->geometry()));
        if (auto* label = dynamic_cast<TCustomLabel*>(control)) {
            // A wrapping label is measured at its own width, with the height left open. Other
            // labels get a rectangle so large that the text's length alone decides. Either way the
            // result is the room the text wants, whatever the label's real size.
            const QRect needed = widget->fontMetrics().boundingRect(
                QRect(0, 0, label->WordWrap() ? widget->width() : 32767, 32767), LabelDrawTextFlags(*label),
                LabelShownText(*label, widget->fontMetrics(), widget->width()));
            EXPECT_GE(widget->width(), needed.width());
            EXPECT_GE(widget->height(), needed.height());
        }
    }
    // The product name breaks at spaces only: the version stays whole.
    auto* product = Get<TLabel>("ProductName");
    // The line breaks are in the text itself as line feeds, which is what lets the checks below
    // search for them. A break inside "v.1.90" would leave "v." at the end of a line.
    const QString lines = LabelShownText(*product, WidgetOf(product)->fontMetrics(), product->Width());
    EXPECT_TRUE(lines.contains(QLatin1Char('\n'))) << "the name is two lines";
    EXPECT_FALSE(lines.contains(QStringLiteral("v.\n"))) << lines.toStdString();
    // Drawn as broken, not broken again by the toolkit.
    EXPECT_EQ(LabelDrawTextFlags(*product) & Qt::TextWordWrap, 0);
    // A picture is saved just when the variable names a folder; the folder must already exist, or
    // the save and with it the test fails.
    if (const char* folder = std::getenv("PENDREL_SCREENSHOT_DIR")) {
        EXPECT_TRUE(WidgetOf(Box)->grab().save(QString::fromStdString(std::string(folder) + "/about.png")));
    }
}

// Where the text and the shadow go, for each position, inside the label's bounds.
TEST(ShadowLabel, ShadowFallsTowardsItsPosition)
{
    struct TCase {
        TShadowPosition Position;
        int TextX, TextY, ShadowX, ShadowY;
    };
    // With a size of 2, whichever of text and shadow lies nearer the left or top edge stays at 0
    // and the other moves by 2, so no offset is negative. For spLeftBottom the text moves right
    // (2, 0) and the shadow down (0, 2).
    const TCase cases[] = {
        {spRightBottom, 0, 0, 2, 2},
        {spLeftTop, 2, 2, 0, 0},
        {spLeftBottom, 2, 0, 0, 2},
        {spRightTop, 0, 2, 2, 0},
    };
    TShadowLabel label(nullptr);
    label.SetShadowSize(2);
    for (const TCase& c : cases) {
        label.SetShadowPos(c.Position);
        const TShadowLabel::TOffsets at = label.Offsets();
        EXPECT_EQ(at.TextX, c.TextX) << c.Position;
        EXPECT_EQ(at.TextY, c.TextY) << c.Position;
        EXPECT_EQ(at.ShadowX, c.ShadowX) << c.Position;
        EXPECT_EQ(at.ShadowY, c.ShadowY) << c.Position;
    }
    // A negative size is taken as 0, which would otherwise turn the shadow's direction round.
    label.SetShadowSize(-3);
    EXPECT_EQ(label.ShadowSize(), 0);
}

// Painted: the shadow shows right of and below the text.
TEST(ShadowLabel, PaintsTheShadowBelowAndRight)
{
    TApplication application;
    // The form is made with the application as owner and the label with the form, so nothing here
    // deletes them.
    auto* form = new TForm(&application);
    form->SetBounds(0, 0, 120, 40);
    form->SetColor(clWhite);
    auto* label = new TShadowLabel(form);
    label->SetParent(form);
    label->SetBounds(10, 10, 100, 20);
    // Keeps the label from shrinking to its caption, so there is room for the shadow beside and
    // below the letters.
    label->SetAutoSize(false);
    // The white form shows through, and white matches neither of the two colour tests below.
    label->SetTransparent(true);
    label->SetShadowPos(spRightBottom);
    label->SetShadowColor(clRed);
    label->Font()->SetColor(clBlack);
    label->Font()->SetHeight(-16);
    label->Font()->SetStyle(TFontStyles{fsBold});
    label->SetCaption("HH");
    form->Show();
    QApplication::processEvents();
    const QImage picture = WidgetOf(label)->grab().toImage();

    // Gives the smallest rectangle around the matching pixels by uniting one-pixel rectangles. It
    // stays empty when nothing matches, hence the two asserts before the edges are compared.
    // QRect's right and bottom are the last matching column and row, not one past them.
    const auto box = [&picture](auto matches) {
        QRect found;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (matches(picture.pixelColor(x, y)))
                    found |= QRect(x, y, 1, 1);
        return found;
    };
    // The limits leave out blended edge pixels: a mid grey of 128 is too light for ink and has too
    // little red for the shadow.
    const QRect ink = box([](const QColor& c) {
        return c.red() < 60 && c.green() < 60 && c.blue() < 60;
    });
    const QRect shade = box([](const QColor& c) {
        return c.red() > 180 && c.green() < 90 && c.blue() < 90;
    });
    ASSERT_FALSE(ink.isEmpty());
    ASSERT_FALSE(shade.isEmpty());
    // Edges blur by a pixel; the shadow still reaches past the text right and below
    // only, and not by more than its size and that blur.
    EXPECT_GT(shade.right(), ink.right());
    // The shadow size is not set in this test, so this limit holds for the label's default size.
    EXPECT_LE(shade.right(), ink.right() + 2);
    EXPECT_GT(shade.bottom(), ink.bottom());
    EXPECT_LE(shade.bottom(), ink.bottom() + 2);
    // Equal edges are allowed here; what must not happen is shadow to the left of the text or
    // above it.
    EXPECT_GE(shade.left(), ink.left());
    EXPECT_GE(shade.top(), ink.top());
}

} // namespace
