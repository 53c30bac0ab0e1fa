/*
 * Breaks text by widths measured in a font and returns a new string. WrapAtSpaces fills each line
 * with as many words as fit and handles each existing line by itself, while BreakLongWords walks
 * the characters and keeps a running width of the current word.
 */
#include "qt/TextWrap.h"

#include <QStringList>

namespace {

// The text as drawn, without the marks of underlined letters.
QString WithoutAccelMarks(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    // A mark is skipped and the character after it copied unseen, so "&File" gives "File" and
    // "A&&B" gives "A&B". A single mark at the very end stays.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

} // namespace

QString WrapAtSpaces(const QString& text, const QFontMetrics& metrics, int width, bool accelChar)
{
    const auto fits = [&](const QString& line) {
        // The marks are removed for measuring only; the returned lines still carry them for the
        // drawing.
        return metrics.horizontalAdvance(accelChar ? WithoutAccelMarks(line) : line) <= width;
    };
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        // Empty parts are kept, so double spaces survive within a line and first() is valid even
        // for an empty paragraph.
        const QStringList words = paragraph.split(QLatin1Char(' '));
        QString line = words.first();
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString longer = line + QLatin1Char(' ') + words.at(i);
            // Leading spaces stay on the first line, as typed.
            if (fits(longer) || line.trimmed().isEmpty()) {
                line = longer;
            } else {
                lines << line;
                line = words.at(i);
            }
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString BreakLongWords(const QString& text, const QFontMetrics& metrics, int width)
{
    QString result;
    result.reserve(text.size());
    int wordWidth = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A character of two UTF-16 units is never split.
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, units);
        i += units;
        if (character == QLatin1String(" ") || character == QLatin1String("\n")) {
            wordWidth = 0;
            result += character;
            continue;
        }
        const int advance = metrics.horizontalAdvance(character);
        // With a width of 10 and characters 4 wide, the break comes before the third, as 8 + 4 is
        // over 10. The test for a width above 0 lets a single character that is too wide stand
        // alone without an empty line before it.
        if (wordWidth > 0 && wordWidth + advance > width) {
            result += QLatin1Char('\n');
            wordWidth = 0;
        }
        wordWidth += advance;
        result += character;
    }
    return result;
}
