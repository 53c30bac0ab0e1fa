#pragma once
// The framework's own bridge between controls and Qt widgets. Only framework/qt
// (and the painting of the custom controls) includes this.

#include "qt/Controls.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>

QString ToQString(const std::string& text);
std::string FromQString(const QString& text);

// A colour for a widget: plain colours as they are, system colours from the
// desktop's palette. clNone and clDefault give an invalid colour.
QColor ToQColor(TColor color);
// "MS Sans Serif" and other names the desktop lacks become its sans-serif font;
// the height is in pixels.
QFont ToQFont(const TFont& font);

// True when a QApplication runs, so that widgets may be made.
bool HaveWidgets();

// One control's tie to its widget: watches the widget's events (focus, the mouse,
// hints) and owns the connections to its signals, which end with it.
class TControlLink : public QObject {
public:
    explicit TControlLink(TControl* control) : FControl(control) {}
    ~TControlLink() override;

    TControl* Control() const { return FControl; }
    QWidget* Widget() const { return FWidget.data(); }
    void Attach(QWidget* widget);
    // Deletes the widget (and with it any child widgets).
    void DestroyWidget();

    // The paint and mouse hooks of the control, for the framework's own widgets.
    static void Paint(TControl* control, QPainter& painter) { control->Paint(painter); }
    static bool PaintsBackground(TControl* control) { return control->PaintsBackground(); }
    static void MouseDown(TControl* control, TMouseButton b, TShiftState s, int x, int y) { control->MouseDown(b, s, x, y); }
    static void MouseMove(TControl* control, TShiftState s, int x, int y) { control->MouseMove(s, x, y); }
    static void MouseUp(TControl* control, TMouseButton b, TShiftState s, int x, int y) { control->MouseUp(b, s, x, y); }
    static void TextFromWidget(TControl* control, const std::string& text) { control->TextFromWidget(text); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Dispatch(QEvent* event);

    TControl* FControl;
    QPointer<QWidget> FWidget;
};

// The widget of a control that draws itself.
class TPaintWidget : public QWidget {
public:
    TPaintWidget(TControl* control, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TControl* FControl;
};

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
// Palette roles of a widget for a control's font colour and background colour.
void ApplyColors(QWidget* widget, TColor textColor, TColor background, bool fillBackground);
