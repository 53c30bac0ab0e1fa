/*
 * Turns a cursor id into a Qt cursor. Fixed ids map to Qt's own shapes; other ids are looked up in
 * the screen's cursor table, and their picture is loaded from its path and enlarged by the device
 * pixel ratio. An id without an entry, or a picture that fails to load, ends at the arrow.
 */
#include "qt/QtCursors.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPixmap>
#include <QString>

namespace {

bool HaveGui()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Each pixel of a one-bit picture becomes a block of the ratio's size: smoothing
// would grey the edges that a one-bit cursor cannot show.
QBitmap ScaledBitmap(const QPixmap& picture, qreal ratio)
{
    // A 32 x 32 picture at a ratio of 1.5 becomes 48 x 48. An unchanged or empty size skips the
    // scaling.
    const QSize size(qRound(picture.width() * ratio), qRound(picture.height() * ratio));
    if (size == picture.size() || size.isEmpty())
        return QBitmap::fromPixmap(picture);
    return QBitmap::fromImage(picture.toImage().scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

} // namespace

QCursor ToQCursor(TCursor cursor)
{
    // qGuiApp may be used only once a QGuiApplication exists; before that the pictures keep their
    // own size.
    return ToQCursor(cursor, HaveGui() ? qGuiApp->devicePixelRatio() : 1.0);
}

QCursor ToQCursor(TCursor cursor, qreal devicePixelRatio)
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
    if (const TScreen::TCursorImage* image = Screen->FindCursor(cursor)) {
        const QPixmap picture(QString::fromStdString(image->ImagePath));
        if (!picture.isNull()) {
            const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
            // The hot spot must grow with the picture, or clicks would land beside the drawn tip:
            // 5 at a ratio of 2 becomes 10.
            const int hotX = qRound(image->HotX * ratio);
            const int hotY = qRound(image->HotY * ratio);
            if (!image->MaskPath.empty()) {
                const QPixmap maskPicture(QString::fromStdString(image->MaskPath));
                if (!maskPicture.isNull())
                    return QCursor(ScaledBitmap(picture, ratio), ScaledBitmap(maskPicture, ratio), hotX, hotY);
            }
            // Reached without a mask path or when the mask does not load; the picture's own
            // transparency then shapes the cursor.
            QPixmap scaled = picture.scaled(qRound(picture.width() * ratio), qRound(picture.height() * ratio),
                                            Qt::IgnoreAspectRatio, Qt::FastTransformation);
            return QCursor(scaled, hotX, hotY);
        }
    }
    return QCursor(Qt::ArrowCursor);
}
