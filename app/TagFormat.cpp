#include "TagFormat.h"

#include "Utils.h"
#include "rtl/AsciiText.h"
#include "rtl/FileNames.h"
#include "rtl/Utf8.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// Offsets and widths of the fields inside the 124-byte block (the tag's bytes 3..126).
// Byte 127 of the tag lies outside the block: the comment keeps all 30 bytes, a zero
// byte in it has no meaning of its own.
struct TFieldPlace {
    std::size_t Offset;
    std::size_t Length;
};
constexpr TFieldPlace TitlePlace{0, 30};
constexpr TFieldPlace ArtistPlace{30, 30};
constexpr TFieldPlace AlbumPlace{60, 30};
constexpr TFieldPlace YearPlace{90, 4};
constexpr TFieldPlace CommentPlace{94, 30};

std::string_view Field(std::string_view block, TFieldPlace place) noexcept
{
    const std::size_t offset = std::min(place.Offset, block.size());
    return block.substr(offset, place.Length);
}

constexpr std::int32_t NotGiven = -1;
constexpr std::int32_t MaxNumber = std::numeric_limits<std::int32_t>::max();
constexpr int LastArg = TagArgCount - 1;

// One parsed directive. The index is not kept: it only moves the argument counter.
struct TDirective {
    bool LeftJustify = false;
    std::int32_t Width = 0;
    std::int32_t Precision = NotGiven;
    char Type = 0;
};

// Reads directives out of the format, resolving "*" against the arguments as it goes,
// since a "*" moves the same counter that the type later reads.
class TDirectiveReader {
public:
    TDirectiveReader(std::string_view format, const TTagArgs& args) noexcept : FFormat(format), FArgs(args) {}

    std::size_t Pos() const noexcept { return FPos; }
    void SetPos(std::size_t pos) noexcept { FPos = pos; }
    std::int64_t Counter() const noexcept { return FCounter; }
    void Advance() noexcept { ++FCounter; }
    // The last directive's index was a "*" that took the running number: the
    // counter then depends on the number, not on the format alone.
    bool IndexFromNumber() const noexcept { return FIndexFromNumber; }
    // Some "*" so far took the running number.
    bool NumberTaken() const noexcept { return FNumberTaken; }

    // Parses the directive whose "%" was just passed. False when the format ends
    // before the type.
    bool Read(TDirective& directive) noexcept
    {
        directive = TDirective{};
        if (AtEnd())
            return false;
        if (Peek() == '-') {
            directive.LeftJustify = true;
            ++FPos;
        }
        FIndexFromNumber = false;
        const bool numberStar = !AtEnd() && Peek() == '*' && FCounter == ArgNumber;
        std::int32_t number = ReadNumber();
        if (AtEnd())
            return false;
        if (Peek() == ':') {
            ++FPos;
            FCounter = number;
            FIndexFromNumber = numberStar;
            // A "-" written before the index is forgotten; only one after the ":" counts.
            directive.LeftJustify = false;
            if (!AtEnd() && Peek() == '-') {
                directive.LeftJustify = true;
                ++FPos;
            }
            number = ReadNumber();
            if (AtEnd())
                return false;
        }
        directive.Width = std::max(number, std::int32_t{0});
        if (Peek() == '.') {
            ++FPos;
            const std::int32_t precision = ReadNumber();
            if (AtEnd())
                return false;
            directive.Precision = precision < 0 ? NotGiven : precision;
        }
        directive.Type = FFormat[FPos++];
        return true;
    }

private:
    bool AtEnd() const noexcept { return FPos >= FFormat.size(); }
    char Peek() const noexcept { return FFormat[FPos]; }

    // Digits (saturating, never overflowing) or "*"; 0 when there are none.
    std::int32_t ReadNumber() noexcept
    {
        if (!AtEnd() && Peek() == '*') {
            ++FPos;
            return TakeStar();
        }
        std::int32_t value = 0;
        while (!AtEnd() && IsAsciiDigit(Peek())) {
            const int digit = Peek() - '0';
            value = value > (MaxNumber - digit) / 10 ? MaxNumber : value * 10 + digit;
            ++FPos;
        }
        return value;
    }

    std::int32_t TakeStar() noexcept
    {
        if (FCounter < 0 || FCounter > LastArg)
            return 0;
        const bool isNumber = FCounter == ArgNumber;
        FNumberTaken = FNumberTaken || isNumber;
        ++FCounter;
        return isNumber ? FArgs.Number : 0;
    }

    std::string_view FFormat;
    const TTagArgs& FArgs;
    std::size_t FPos = 0;
    std::int64_t FCounter = 0;
    bool FIndexFromNumber = false;
    bool FNumberTaken = false;
};

// Enough for a sign and fifteen digits of precision (an unsigned 32-bit number has ten).
constexpr std::size_t IntegerBufferSize = 24;
constexpr std::int32_t MaxIntegerPrecision = 15;

// Writes the integer right-aligned into the end of buffer; returns the view of it.
std::string_view RenderInteger(char (&buffer)[IntegerBufferSize], std::int32_t value, char type,
                               std::int32_t precision) noexcept
{
    const bool negative = type == 'd' && value < 0;
    // Negating in unsigned arithmetic keeps the most negative value defined.
    std::uint32_t magnitude = static_cast<std::uint32_t>(value);
    if (negative)
        magnitude = 0u - magnitude;
    char* end = buffer + IntegerBufferSize;
    char* p = end;
    // Each base divides by a constant: a division by a base held in a variable costs
    // more than the rest of a line.
    const auto digits = [&p, &magnitude](auto base) {
        do {
            *--p = "0123456789ABCDEF"[magnitude % base];
            magnitude /= base;
        } while (magnitude != 0);
    };
    if (type == 'x')
        digits(std::integral_constant<unsigned, 16>{});
    else
        digits(std::integral_constant<unsigned, 10>{});
    if (precision != NotGiven && precision <= MaxIntegerPrecision) {
        while (end - p < precision)
            *--p = '0';
    }
    if (negative)
        *--p = '-';
    return std::string_view(p, static_cast<std::size_t>(end - p));
}

// Where a line is built: the line itself, up to MaxLineLength.
class TLineOut {
public:
    explicit TLineOut(std::string& line) noexcept : FLine(line) {}
    std::size_t Room() const noexcept { return MaxLineLength - FLine.size(); }
    // What a piece without room makes of the line: its failure.
    bool NoRoom() noexcept { return false; }
    void Append(std::string_view text) { FLine.append(text); }
    void Pad(std::size_t count) { FLine.append(count, ' '); }

private:
    std::string& FLine;
};

// A small buffer that most lines fit, where each piece is one copy; a line that does
// not fit is built again in the line itself.
class TShortLineOut {
public:
    static constexpr std::size_t Capacity = 256;

    std::size_t Room() const noexcept { return Capacity - FSize; }
    bool NoRoom() noexcept
    {
        FOverflow = true;
        return false;
    }
    void Append(std::string_view text) noexcept
    {
        // An empty view may have no data at all, which memcpy must not be given.
        if (text.empty())
            return;
        std::memcpy(FBuffer + FSize, text.data(), text.size());
        FSize += text.size();
    }
    void Pad(std::size_t count) noexcept
    {
        std::memset(FBuffer + FSize, ' ', count);
        FSize += count;
    }
    bool Overflow() const noexcept { return FOverflow; }
    std::string_view Text() const noexcept { return std::string_view(FBuffer, FSize); }

private:
    char FBuffer[Capacity];
    std::size_t FSize = 0;
    bool FOverflow = false;
};

// Appends the argument at counter (within 0..LastArg) as the directive shows it.
// False on a failure of the line.
template <class TOut>
bool RenderArg(TOut& out, const TDirective& directive, std::int64_t counter, const TTagArgs& args)
{
    const char type = LowerAscii(directive.Type);
    char buffer[IntegerBufferSize];
    std::string_view body;
    if (counter == ArgNumber) {
        if (type != 'd' && type != 'u' && type != 'x')
            return false;
        body = RenderInteger(buffer, args.Number, type, directive.Precision);
    } else {
        if (type != 's')
            return false;
        body = args.Texts[static_cast<std::size_t>(counter)];
        if (directive.Precision != NotGiven) {
            const auto precision = static_cast<std::size_t>(directive.Precision);
            body = body.substr(0, args.CountCharacters ? Utf8PrefixLength(body, precision) : precision);
        }
    }

    const std::size_t width = static_cast<std::size_t>(directive.Width);
    // Counting characters costs a pass over the text; without a width nothing needs it,
    // and a number's digits are one byte each.
    const bool countCharacters = args.CountCharacters && counter != ArgNumber;
    const std::size_t length = width == 0 ? 0 : countCharacters ? Utf8CharCount(body) : body.size();
    const std::size_t padding = width > length ? width - length : 0;
    if (body.size() + padding > out.Room())
        return out.NoRoom();
    if (directive.LeftJustify) {
        out.Append(body);
        out.Pad(padding);
    } else {
        out.Pad(padding);
        out.Append(body);
    }
    return true;
}

// Appends the directive's argument. False on a failure of the line.
bool Render(std::string& out, const TDirective& directive, TDirectiveReader& reader, const TTagArgs& args)
{
    const std::int64_t counter = reader.Counter();
    if (counter < 0 || counter > LastArg)
        return false;
    reader.Advance();
    TLineOut line(out);
    return RenderArg(line, directive, counter, args);
}

template <class TOut>
bool AppendLiteral(TOut& out, std::string_view text)
{
    if (text.size() > out.Room())
        return out.NoRoom();
    out.Append(text);
    return true;
}

bool AppendLiteral(std::string& out, std::string_view text)
{
    TLineOut line(out);
    return AppendLiteral(line, text);
}

// Room for a typical line at once, so that a line costs a single allocation.
constexpr std::size_t LineReserveSlack = 64;

// False when the line fails.
bool BuildLine(std::string_view format, const TTagArgs& args, std::string& out)
{
    out.clear();
    out.reserve(std::min(format.size() + LineReserveSlack, MaxLineLength));
    TDirectiveReader reader(format, args);
    TDirective directive;
    std::size_t pos = 0;
    while (pos < format.size()) {
        const std::size_t percent = format.find('%', pos);
        if (!AppendLiteral(out, format.substr(pos, percent - pos)))
            return false;
        if (percent == std::string_view::npos)
            break;
        pos = percent + 1;
        if (pos == format.size())
            break; // a lone "%" at the end writes nothing
        if (format[pos] == '%') {
            if (!AppendLiteral(out, "%"))
                return false;
            ++pos;
            continue;
        }
        reader.SetPos(pos);
        if (!reader.Read(directive))
            break; // the format ends inside a directive: the line ends before its "%"
        if (!Render(out, directive, reader, args))
            return false;
        pos = reader.Pos();
    }
    return true;
}

} // namespace

TTagFields SplitTagBlock(std::string_view block) noexcept
{
    return TTagFields{
        Field(block, TitlePlace), Field(block, ArtistPlace),  Field(block, AlbumPlace),
        Field(block, YearPlace),  Field(block, CommentPlace),
    };
}

void FormatLine(std::string_view format, const TTagArgs& args, std::string& line) noexcept
{
    try {
        if (BuildLine(format, args, line))
            return;
    } catch (...) {
        // Out of memory, or anything else: the caller only ever gets a line or "***".
    }
    // Three bytes fit in the string itself: this assignment allocates nothing.
    line.assign(FailedLine);
}

std::string FormatLine(std::string_view format, const TTagArgs& args) noexcept
{
    std::string line;
    FormatLine(format, args, line);
    return line;
}

TTagArgSet FormatArgs(std::string_view format) noexcept
{
    // The walk is BuildLine's with nothing written. Only a "*" index taken from the
    // running number lets a value move the counter: a "*" width or precision moves it
    // by one whatever it takes, and a text's "*" is always 0.
    const TTagArgs args;
    TDirectiveReader reader(format, args);
    TDirective directive;
    TTagArgSet used = 0;
    for (std::size_t pos = format.find('%'); pos != std::string_view::npos && pos + 1 < format.size();) {
        if (format[pos + 1] == '%') {
            pos = format.find('%', pos + 2);
            continue;
        }
        reader.SetPos(pos + 1);
        if (!reader.Read(directive))
            break;
        if (reader.IndexFromNumber())
            return AllTagArgs;
        if (reader.NumberTaken())
            used |= TagArgBit(ArgNumber);
        const std::int64_t counter = reader.Counter();
        if (counter < 0 || counter > LastArg)
            break; // every line fails here, whatever the values
        used |= TagArgBit(static_cast<int>(counter));
        reader.Advance();
        pos = format.find('%', reader.Pos());
    }
    return used;
}

bool FormatUsesPath(std::string_view format) noexcept
{
    return (FormatArgs(format) & PathArgs) != 0;
}

namespace {

// The file name (%7:s) and the folder with its last delimiter (%8:s) of a full path.
void PutPath(std::string_view path, TTagArgs& args) noexcept
{
    const std::size_t separator = LastPathDelimiter(path);
    if (separator == std::string_view::npos) {
        args.Texts[ArgFileName] = path;
    } else {
        args.Texts[ArgFileName] = path.substr(separator + 1);
        args.Texts[ArgFolder] = path.substr(0, separator + 1);
    }
}

std::string FormatFields(std::string_view format, const TTagFields& fields, std::int32_t number, std::string_view path,
                         bool trim, bool countCharacters) noexcept
{
    auto choose = [trim](std::string_view raw) {
        return CondValue(trim, TrimControls(raw), raw);
    };

    TTagArgs args;
    args.Number = number;
    args.CountCharacters = countCharacters;
    args.Texts[ArgArtist] = choose(fields.Artist);
    args.Texts[ArgTitle] = choose(fields.Title);
    args.Texts[ArgAlbum] = choose(fields.Album);
    args.Texts[ArgYear] = choose(fields.Year);
    args.Texts[ArgComment] = choose(fields.Comment);

    PutPath(path, args);
    return FormatLine(format, args);
}

} // namespace

std::string FormatTagLine(std::string_view format, std::string_view block, std::int32_t number, std::string_view path,
                          bool trim) noexcept
{
    return FormatFields(format, SplitTagBlock(block), number, path, trim, false);
}

std::string FormatTagLine(std::string_view format, const TTagText& tag, std::int32_t number, std::string_view path,
                          bool trim) noexcept
{
    const TTagFields fields{tag.Title, tag.Artist, tag.Album, tag.Year, tag.Comment};
    return FormatFields(format, fields, number, path, trim, !tag.Raw);
}

namespace {

// The steps of a format, read as BuildLine reads it; false when a "*" takes the
// running number, so that no reading holds for every line.
bool ReadSteps(std::string_view format, std::vector<TTagLineFormat::TStep>& steps, std::string& literals)
{
    const TTagArgs args;
    TDirectiveReader reader(format, args);
    TDirective directive;
    TTagLineFormat::TStep step;
    const auto endLiteral = [&] {
        step.LiteralLength = static_cast<std::uint32_t>(literals.size() - step.LiteralOffset);
    };
    std::size_t pos = 0;
    while (pos < format.size()) {
        const std::size_t percent = format.find('%', pos);
        literals.append(format.substr(pos, percent - pos));
        if (percent == std::string_view::npos)
            break;
        pos = percent + 1;
        if (pos == format.size())
            break;
        if (format[pos] == '%') {
            literals += '%';
            ++pos;
            continue;
        }
        reader.SetPos(pos);
        if (!reader.Read(directive))
            break;
        if (reader.NumberTaken())
            return false;
        endLiteral();
        step.HasDirective = true;
        step.LeftJustify = directive.LeftJustify;
        step.Type = directive.Type;
        step.Counter = reader.Counter();
        step.Width = directive.Width;
        step.Precision = directive.Precision;
        steps.push_back(step);
        if (step.Counter < 0 || step.Counter > LastArg)
            return true; // every line fails here
        reader.Advance();
        step = TTagLineFormat::TStep{};
        step.LiteralOffset = static_cast<std::uint32_t>(literals.size());
        pos = reader.Pos();
    }
    endLiteral();
    steps.push_back(step);
    return true;
}

// BuildLine over the steps of its format, into out.
template <class TOut>
bool RunSteps(const std::vector<TTagLineFormat::TStep>& steps, std::string_view literals, const TTagArgs& args,
              TOut& out)
{
    for (const TTagLineFormat::TStep& step : steps) {
        if (!AppendLiteral(out, literals.substr(step.LiteralOffset, step.LiteralLength)))
            return false;
        if (!step.HasDirective)
            break;
        if (step.Counter < 0 || step.Counter > LastArg)
            return false;
        const TDirective directive{step.LeftJustify, step.Width, step.Precision, step.Type};
        if (!RenderArg(out, directive, step.Counter, args))
            return false;
    }
    return true;
}

// BuildLine over the steps of its format.
bool BuildLine(const std::vector<TTagLineFormat::TStep>& steps, std::string_view literals, std::size_t formatSize,
               const TTagArgs& args, std::string& out)
{
    TShortLineOut shortLine;
    if (RunSteps(steps, literals, args, shortLine)) {
        out.assign(shortLine.Text());
        return true;
    }
    if (!shortLine.Overflow())
        return false;
    out.clear();
    out.reserve(std::min(formatSize + LineReserveSlack, MaxLineLength));
    TLineOut line(out);
    return RunSteps(steps, literals, args, line);
}

} // namespace

TTagLineFormat::TTagLineFormat(std::string_view format, bool trim)
    : FFormat(format), FTrim(trim), FArgs(FormatArgs(format))
{
    // A format too long for a step's offsets is read for each line.
    if (format.size() > std::numeric_limits<std::uint32_t>::max() || !ReadSteps(format, FSteps, FLiterals)) {
        FSteps.clear();
        FLiterals.clear();
    }
}

void TTagLineFormat::Build(const TTagText& tag, std::int32_t number, std::string_view path,
                           std::string& line) const noexcept
{
    TTagArgs args;
    args.Number = number;
    args.CountCharacters = !tag.Raw;
    const auto put = [&](int index, std::string_view field) {
        if ((FArgs & TagArgBit(index)) != 0)
            args.Texts[static_cast<std::size_t>(index)] = FTrim ? TrimControls(field) : field;
    };
    put(ArgArtist, tag.Artist);
    put(ArgTitle, tag.Title);
    put(ArgAlbum, tag.Album);
    put(ArgYear, tag.Year);
    put(ArgComment, tag.Comment);
    if (UsesPath())
        PutPath(path, args);
    if (FSteps.empty()) {
        FormatLine(FFormat, args, line);
        return;
    }
    try {
        if (BuildLine(FSteps, FLiterals, FFormat.size(), args, line))
            return;
    } catch (...) {
        // Out of memory: the line fails, as FormatLine's does.
    }
    line.assign(FailedLine);
}
