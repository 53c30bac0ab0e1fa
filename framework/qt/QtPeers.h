#pragma once
// The widget layer: each control's peer on a Qt widget, and the widget set that makes
// them. The peer puts the model's settings on its widget and turns the widget's
// input into calls of the control's entry points; every exception a handler raises
// is reported before it could reach Qt's event loop.

#include "forms/Controls.h"
#include "forms/Peers.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class TQtControlPeer : public QObject, public TControlPeer {
public:
    TQtControlPeer(TControl& control, QWidget* widget);
    // Deletes the widget (the peers of the controls inside are gone by then).
    ~TQtControlPeer() override;

    TControl& Control() const { return FControl; }
    QWidget* Widget() const { return FWidget.data(); }

    void Update() override;
    void UpdateBounds() override;
    void UpdateVisible() override;
    void UpdateEnabled() override;
    void UpdateHint() override;
    void UpdateCursor() override;
    void Invalidate() override;
    void Repaint() override;
    bool Focused() const override;
    void SetFocus() override;
    bool TakesFocus() const override;
    TTextExtent CaptionExtent(int widthLimit) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Dispatch(QEvent* event);

    TControl& FControl;
    QPointer<QWidget> FWidget;
};

// The widget of a control, or null while it has none (or none on Qt).
QWidget* WidgetOf(const TControl* control);

// The widget set on Qt widgets. Needs a QApplication for as long as it is in use.
TWidgetSet& QtWidgetSet();
// Installs it as the process's widget set (StartWidgets does this).
void UseQtWidgets();
