// Controls on live widgets: what their settings do to the widget, the gauge's direct
// repaint, the bitmap button's two-image glyph and the hooks a custom label uses.
#include "core/ClassBuilder.h"
#include "forms/Application.h"
#include "forms/ButtonControls.h"
#include "forms/Forms.h"
#include "forms/Screen.h"
#include "forms/Shapes.h"
#include "forms/TextControls.h"
#include "qt/QtPeers.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The tests place controls on a form, have their Qt widgets created by HandleNeeded or Show, and
// then check both directions: settings must reach the widget, and events sent to the widget must
// reach the control. WidgetOf leads from a control to its widget, which can be used only once it
// exists. The fixture owns the application and the form, and its Add places a control on that
// form. Settle works off pending events where a test needs a quiet start.
void Settle()
{
    // Handling an event may post new ones, so a single pass might leave some waiting.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

class PaintCounter : public QObject {
public:
    int Count = 0;

protected:
    // Returning false lets each event go on to the widget, so counting does not stop it from
    // painting.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};

class Controls : public testing::Test {
protected:
    void SetUp() override
    {
        // The form has no owner, so the unique_ptr alone deletes it.
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 240, 120);
    }

    // The form becomes both owner and parent of the control. Tests use the returned pointer but
    // never delete it.
    template <class T>
    T* Add(int left, int top, int width, int height)
    {
        auto* control = new T(form.get());
        control->SetParent(form.get());
        control->SetBounds(left, top, width, height);
        return control;
    }

    // Declared before the form, so it is created first and destroyed last; Qt widgets need a
    // living application object.
    TApplication application;
    std::unique_ptr<TForm> form;
};

TEST_F(Controls, GaugeRepaintsAtOnceWithoutTheEventQueue)
{
    auto* gauge = Add<TGauge>(10, 10, 200, 20);
    // Without border and text, the pixels sampled below can only show the bar or the background.
    gauge->SetBorderStyle(bsNone);
    gauge->SetForeColor(clNavy);
    gauge->SetShowText(false);
    gauge->SetVisible(false);
    form->Show();
    // Paint events caused by showing the form are dealt with here, before the counter is attached,
    // so they cannot blur the count.
    Settle();

    PaintCounter counter;
    WidgetOf(gauge)->installEventFilter(&counter);
    gauge->Show(); // shown in the middle of a run, it paints before the next step
    // No event was processed since the call, so the paint must have happened inside Show itself.
    EXPECT_EQ(counter.Count, 1);
    gauge->SetProgress(50);
    EXPECT_EQ(counter.Count, 2);
    // Setting the same value again must not paint a second time.
    gauge->SetProgress(50);
    EXPECT_EQ(counter.Count, 2);
    // Taken off before the grab below, which renders the widget once more.
    WidgetOf(gauge)->removeEventFilter(&counter);

    const QImage image = WidgetOf(gauge)->grab().toImage();
    // The gauge is 200 wide and stands at 50 percent, so the bar ends near x = 100: x = 50 lies
    // inside it and x = 150 beyond it.
    EXPECT_EQ(image.pixelColor(50, 10), QColor(0, 0, 0x80));
    EXPECT_EQ(image.pixelColor(150, 10), QColor(Qt::white));

    // Each pair is a progress and the percentage expected from it. Values outside the range 0 to
    // 100 end at the nearest limit: -5 gives 0 and 140 gives 100.
    const std::pair<int, int> cases[] = {{-5, 0}, {0, 0}, {33, 33}, {100, 100}, {140, 100}};
    for (const auto& [progress, percent] : cases) {
        gauge->SetProgress(progress);
        EXPECT_EQ(gauge->PercentDone(), percent) << progress;
    }
    gauge->SetMinValue(50);
    gauge->SetMaxValue(150);
    gauge->SetProgress(75);
    // The percentage is measured from the minimum: (75 - 50) / (150 - 50) is 25 percent.
    EXPECT_EQ(gauge->PercentDone(), 25);
}

// Makes one picture of 32 by 16 that holds two 16 by 16 images side by side, red on the left and
// blue on the right, and returns it as PNG data.
std::string TwoColourGlyph()
{
    QImage image(32, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    for (int y = 0; y < 16; ++y) {
        for (int x = 16; x < 32; ++x)
            image.setPixelColor(x, y, Qt::blue);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The length is passed explicitly because PNG data contains zero bytes, at which a plain C
    // string would end.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

TEST_F(Controls, BitmapButtonShowsTheFirstImageAndTheSecondWhenDisabled)
{
    auto* button = Add<TBitBtn>(10, 10, 22, 21);
    button->SetNumGlyphs(2);
    // The widget is created before the glyph is loaded, so the new picture has to reach a button
    // that already exists.
    form->HandleNeeded();
    button->Glyph()->SetData(TwoColourGlyph());

    const QIcon icon = static_cast<QPushButton*>(WidgetOf(button))->icon();
    ASSERT_FALSE(icon.isNull());
    // The middle of each 16 by 16 image is sampled, away from the seam between the two colours.
    EXPECT_EQ(icon.pixmap(QSize(16, 16), QIcon::Normal).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage().pixelColor(8, 8), QColor(Qt::blue));
}

TEST_F(Controls, SettingsReachTheLiveWidget)
{
    auto* edit = Add<TEdit>(10, 10, 100, 21);
    auto* button = Add<TButton>(120, 10, 80, 25);
    auto* legend = Add<TRichEdit>(10, 40, 100, 60);
    // The widgets exist before the first setting below, so each change must be passed on to a live
    // widget and cannot merely be picked up at creation.
    form->HandleNeeded();
    // These casts are unchecked and hold only while each control is backed by exactly this Qt
    // class.
    auto* line = static_cast<QLineEdit*>(WidgetOf(edit));
    auto* push = static_cast<QPushButton*>(WidgetOf(button));
    auto* text = static_cast<QPlainTextEdit*>(WidgetOf(legend));

    edit->SetReadOnly(true);
    edit->SetColor(clRed);
    button->SetCaption("&Закрыть");
    button->SetEnabled(false);
    legend->Lines()->Add("%1:s - ID3 Artist");
    // The legend must show tags as plain characters and not treat them as formatting.
    legend->Lines()->Add("<b>not bold</b>");
    edit->SetLeft(30);
    edit->SetVisible(false);

    EXPECT_TRUE(line->isReadOnly());
    EXPECT_EQ(line->palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_EQ(push->text(), QString("&Закрыть"));
    EXPECT_FALSE(push->isEnabled());
    EXPECT_EQ(text->toPlainText(), QString("%1:s - ID3 Artist\n<b>not bold</b>"));
    // Only the left edge moved, from 10 to 30; top, width and height are as Add set them.
    EXPECT_EQ(line->geometry(), QRect(30, 10, 100, 21));
    // The form is never shown, so isVisible would be false in any case. isHidden looks at the
    // state of the widget itself.
    EXPECT_TRUE(line->isHidden());

    // What the user types into the rich edit comes back as its lines.
    text->setPlainText("one\ntwo\nthree");
    EXPECT_EQ(legend->Lines()->Count(), 3);
    EXPECT_EQ(legend->Lines()->Get(2), "three");
}

TEST_F(Controls, AutoSizeLabelTakesTheSizeOfItsTextOnceShown)
{
    // The starting size of 5 by 5 is far too small for the caption, so any automatic sizing is
    // easy to see.
    auto* label = Add<TLabel>(10, 10, 5, 5);
    label->SetCaption("A rather long caption for a label");
    EXPECT_EQ(label->Width(), 5); // no display yet: the description's size stands
    form->HandleNeeded();
    const int shownWidth = label->Width();
    EXPECT_GT(shownWidth, 100);
    EXPECT_GT(label->Height(), 5);
    // A shorter caption must shrink the label again at once, now that its widget exists.
    label->SetCaption("Short");
    EXPECT_LT(label->Width(), shownWidth);
}

// What a link label builds on: the caption-change hook, the mouse hooks and a
// cursor of the program's own.
class THookLabel : public TCustomLabel {
public:
    explicit THookLabel(TComponent* owner) : TCustomLabel(owner) {}
    // Keeps the hook calls in the order they came, so one comparison checks both their content and
    // their sequence.
    std::vector<std::string> Seen;

protected:
    // Each hook calls the base class first and then makes its entry, so the normal behaviour of
    // the label is kept.
    void TextChanged() override
    {
        TCustomLabel::TextChanged();
        Seen.push_back("text " + Caption());
    }
    void MouseMove(TShiftState shift, int x, int y) override
    {
        TCustomLabel::MouseMove(shift, x, y);
        Seen.push_back("move " + std::to_string(x) + "," + std::to_string(y));
        // The cursor changes from inside the mouse hook. The number must already be known to
        // Screen, which the test sees to before it sends the move.
        SetCursor(-1101);
    }
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override
    {
        TCustomLabel::MouseDown(button, shift, x, y);
        // Any button other than the right one is recorded as left.
        Seen.push_back(std::string("down ") + (button == mbRight ? "right" : "left"));
    }
};

// An ordinary class outside the component tree, which shows that an event can be bound to a method
// of any such object.
class TClickProbe {
public:
    int Clicks = 0;
    void Clicked(TObject*) { ++Clicks; }
};

TEST_F(Controls, CustomLabelHooksSeeCaptionChangesAndTheMouse)
{
    Screen->AddCursor(-1101, ":/AUTOURLLABELCURSOR", ":/AUTOURLLABELCURSOR.mask", 0, 0);
    auto* label = Add<THookLabel>(10, 10, 120, 16);
    TClickProbe probe;
    label->SetOnClick(TNotifyEvent::Make<&TClickProbe::Clicked>(&probe));
    label->SetCaption("e-mail");
    form->HandleNeeded();
    QWidget* widget = WidgetOf(label);

    QMouseEvent move(QEvent::MouseMove, QPointF(4, 5), QPointF(4, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers directly and returns when the event is handled, so no event loop is
    // needed between the steps.
    QApplication::sendEvent(widget, &move);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 5), QPointF(4, 5), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The press was with the right button and the release is with the left. Together they must
    // give exactly one click, and the release adds no entry because the label overrides no hook
    // for it.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 5), QPointF(4, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);

    EXPECT_EQ(label->Seen, (std::vector<std::string>{"text e-mail", "move 4,5", "down right"}));
    EXPECT_EQ(probe.Clicks, 1);
    EXPECT_EQ(label->Cursor(), -1101);
    // A bitmap shape means that the widget took the program's own picture and not one of the stock
    // cursors.
    EXPECT_EQ(widget->cursor().shape(), Qt::BitmapCursor);
}

} // namespace

namespace {

class TThrowingLabel : public TCustomLabel {
public:
    explicit TThrowingLabel(TComponent* owner) : TCustomLabel(owner) {}

protected:
    // Throws at every press, without calling the base class, to stand for a handler that fails.
    void MouseDown(TMouseButton, TShiftState, int, int) override { throw Exception("Link failed"); }
};

TEST_F(Controls, AnExceptionFromAMouseHookIsReportedNotPassedToQt)
{
    std::vector<std::string> reports;
    application.Seams().MessageBox = [&reports](const TMessageBoxRequest& request) {
        reports.push_back(request.Text);
        return IDOK;
    };
    auto* label = Add<TThrowingLabel>(10, 10, 100, 16);
    form->HandleNeeded();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Qt does not support exceptions that leave an event handler, so this call has to return
    // normally and the error has to come out as a message.
    QApplication::sendEvent(WidgetOf(label), &press);
    // The report adds the closing full stop that the exception text lacks.
    EXPECT_EQ(reports, std::vector<std::string>{"Link failed."});
}

} // namespace
