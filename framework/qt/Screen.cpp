/*
 * Keeps one process-wide cursor choice and shows it as Qt's override cursor, from built-in shapes
 * or images registered by id. SetCursor records the choice and holds at most one override of its
 * own on Qt's stack. The wait functions nest through a counter and change the cursor only through
 * SetCursor.
 */
#include "qt/Screen.h"

#include "qt/QtCursors.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPixmap>
#include <QString>

namespace {

// The cast gives null both without an application object and with a plain QCoreApplication, which
// has no cursors.
bool HaveGui()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

TScreen TheScreen;

} // namespace

TScreen* const Screen = &TheScreen;

QCursor ToQCursor(TCursor cursor)
{
    switch (cursor) {
    case crArrow:
    case crDefault:
        return QCursor(Qt::ArrowCursor);
    case crCross:
        return QCursor(Qt::CrossCursor);
    case crIBeam:
        return QCursor(Qt::IBeamCursor);
    case crHourGlass:
        return QCursor(Qt::WaitCursor);
    case crNo:
        return QCursor(Qt::ForbiddenCursor);
    case crHandPoint:
        return QCursor(Qt::PointingHandCursor);
    default:
        break;
    }
    // An unknown id or an unloadable picture ends as the arrow; an unloadable mask only drops the
    // mask.
    if (const TScreen::TCursorImage* image = Screen->FindCursor(cursor)) {
        const QPixmap picture(QString::fromStdString(image->ImagePath));
        if (!picture.isNull()) {
            if (!image->MaskPath.empty()) {
                const QBitmap shape = QBitmap::fromPixmap(picture);
                const QBitmap mask = QBitmap::fromPixmap(QPixmap(QString::fromStdString(image->MaskPath)));
                if (!mask.isNull())
                    return QCursor(shape, mask, image->HotX, image->HotY);
            }
            return QCursor(picture, image->HotX, image->HotY);
        }
    }
    return QCursor(Qt::ArrowCursor);
}

void TScreen::SetCursor(TCursor cursor)
{
    if (cursor == FCursor)
        return;
    FCursor = cursor;
    // The old override is popped before a new one is pushed; otherwise crDefault would uncover a
    // stale cursor.
    if (FOverridePushed && HaveGui())
        QGuiApplication::restoreOverrideCursor();
    FOverridePushed = false;
    if (cursor != crDefault && HaveGui()) {
        QGuiApplication::setOverrideCursor(ToQCursor(cursor));
        FOverridePushed = true;
    }
}

void TScreen::AddCursor(TCursor id, std::string imagePath, std::string maskPath, int hotX, int hotY)
{
    FCursors[id] = TCursorImage{std::move(imagePath), std::move(maskPath), hotX, hotY};
}

bool TScreen::HasCursor(TCursor id) const
{
    return FindCursor(id) != nullptr;
}

const TScreen::TCursorImage* TScreen::FindCursor(TCursor id) const
{
    const auto found = FCursors.find(id);
    return found == FCursors.end() ? nullptr : &found->second;
}

void TScreen::StartWait()
{
    // Only the outermost call saves the cursor: a nested one would save the hourglass, and the
    // last StopWait would bring that back.
    if (FWaitCount++ == 0) {
        FCursorBeforeWait = FCursor;
        SetCursor(crHourGlass);
    }
}

void TScreen::StopWait()
{
    if (FWaitCount == 0)
        return;
    if (--FWaitCount == 0)
        SetCursor(FCursorBeforeWait);
}

void StartWait()
{
    Screen->StartWait();
}

void StopWait()
{
    Screen->StopWait();
}
