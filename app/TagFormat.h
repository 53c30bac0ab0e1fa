#pragma once
// The line formatter: one ID3 version 1 tag block, a running number and a path in,
// one line of text out. Pure logic on bytes; no widgets, no locale, no iostreams.
//
// The format language
// -------------------
// The format is copied byte for byte (every value 0..255 is an ordinary character)
// except where "%" begins a directive:
//
//     %[index:][-][width][.precision]type
//
//   "%%" writes "%"; a "%" at the very end writes nothing.
//   index      decimal digits then ":" ("%:" is index 0). Sets the argument counter.
//   -          left-justifies. Counts only right after "%" or right after the index's
//              ":"; a "-" before an index has no effect.
//   width      least number of bytes (of characters, see below); padding is spaces,
//              never zeros ("%04d" pads with spaces), and a longer value is never cut.
//   precision  "." then digits ("." alone is 0). On d, u, x: least number of digits,
//              honoured from 0 to 15, ignored from 16 up. On s: most bytes (most
//              characters) taken.
//   type       d, u, x (integer argument only), s (text arguments only); upper and
//              lower case alike. Anything else fails.
//
// Index, width and precision may each be "*": it takes the argument at the counter
// and advances it (the running number for index 0, 0 for a text); once the counter is
// above 8 a "*" means 0 and takes nothing. A negative width or precision taken by "*"
// counts as not given. The type takes the argument at the counter and advances it; a
// counter outside 0..8 there fails. A format that ends inside a directive ends the
// line just before that directive's "%", and is no failure.
//
// Failures
// --------
// Every failure -- a type that does not fit its argument, a counter out of range, a
// width above MaxLineLength, a line that would grow past MaxLineLength, running out of
// memory -- makes the whole line FailedLine. Nothing is thrown.
//
// Bytes or characters
// -------------------
// Raw tag text is counted in bytes, as it always was. Decoded tag text is UTF-8, and
// then widths and precisions count characters: a precision never splits one, and a
// byte that begins no valid UTF-8 character (in a path, say) counts as one and
// passes through unchanged. MaxLineLength stays a bound in bytes.
//
// Digits are gathered into a 32-bit number that saturates at its maximum, so
// "%2000000000d" fails at once without allocating, and "%.99999d" gives the digits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The line every failure gives.
inline constexpr std::string_view FailedLine = "***";

// The longest line the formatter builds, in bytes (1 MiB). Far beyond any real track
// line, small enough that a hostile width cannot exhaust memory.
inline constexpr std::size_t MaxLineLength = std::size_t{1} << 20;

// The block is the 124 bytes that follow "TAG" in the 128-byte tag. Fields lie at
// fixed offsets; a shorter block keeps only the bytes it has, a longer one is read
// up to byte 124 only.
inline constexpr std::size_t TagBlockLength = 124;

// The five fields, as views into the block passed to SplitTagBlock (which must
// outlive them). Raw: padding and NUL bytes included.
struct TTagFields {
    std::string_view Title;
    std::string_view Artist;
    std::string_view Album;
    std::string_view Year;
    std::string_view Comment;
};

TTagFields SplitTagBlock(std::string_view block) noexcept;

// The nine arguments of a line. Index 0 is the integer; 1..8 are texts, Texts[0] is
// unused. Argument 6 is always empty for tag lines.
enum TTagArgIndex : int {
    ArgNumber = 0,
    ArgArtist = 1,
    ArgTitle = 2,
    ArgAlbum = 3,
    ArgYear = 4,
    ArgComment = 5,
    ArgEmpty = 6,
    ArgFileName = 7,
    ArgFolder = 8,
};
inline constexpr int TagArgCount = 9;

struct TTagArgs {
    std::int32_t Number = 0;
    std::array<std::string_view, TagArgCount> Texts{};
    // Widths and precisions count UTF-8 characters rather than bytes.
    bool CountCharacters = false;
};

// One file's tag as the list shows it (TagText.h makes it): the five fields, untrimmed,
// with no NUL byte unless Raw.
struct TTagText {
    std::string Title;
    std::string Artist;
    std::string Album;
    std::string Year;
    std::string Comment;
    // The stored bytes unchanged (the raw tag encoding), counted in bytes; otherwise
    // UTF-8, counted in characters.
    bool Raw = true;
};

// The format applied to the arguments, or FailedLine.
std::string FormatLine(std::string_view format, const TTagArgs& args) noexcept;
// The same into line, replacing its text; its storage is kept for the next line.
void FormatLine(std::string_view format, const TTagArgs& args, std::string& line) noexcept;

// A set of the nine arguments, bit i for argument i.
using TTagArgSet = std::uint16_t;
inline constexpr TTagArgSet AllTagArgs = (1u << TagArgCount) - 1;
constexpr TTagArgSet TagArgBit(int index)
{
    return static_cast<TTagArgSet>(1u << index);
}
inline constexpr TTagArgSet PathArgs = TagArgBit(ArgFileName) | TagArgBit(ArgFolder);

// The arguments whose values a line of the format can show, whatever the values: an
// argument outside the set may hold anything and the line stays the same. The
// directives are followed as the formatter follows them, so an index, a "*" and the
// directives that end the line are all counted; a "*" index taken from the running
// number (any argument then) gives the whole set.
TTagArgSet FormatArgs(std::string_view format) noexcept;

// True when a line of the format can show the file name or the folder (arguments 7
// and 8), so that a run builds a listed file's full path only for a format that
// shows it.
bool FormatUsesPath(std::string_view format) noexcept;

// The whole line for one tag: cuts the block, keeps trimmed or raw fields as trim
// says, splits the path at its last "/" or "\" into folder (with the separator) and
// file name, and formats. FailedLine when formatting fails.
std::string FormatTagLine(std::string_view format, std::string_view block, std::int32_t number, std::string_view path,
                          bool trim) noexcept;

// The same for a tag already read into fields, counted as the tag text says.
std::string FormatTagLine(std::string_view format, const TTagText& tag, std::int32_t number, std::string_view path,
                          bool trim) noexcept;

// A format and trim choice held for a whole run of lines. The arguments the format
// shows are found once; each line then trims only the fields it shows, splits the
// path only when it shows the file name or the folder, and is built into a buffer
// the caller keeps. The lines are FormatTagLine's, byte for byte, for any tag whose
// fields among Args are those FormatTagLine would be given; the other fields, and
// the path when UsesPath is false, are never read.
class TTagLineFormat {
public:
    TTagLineFormat(std::string_view format, bool trim);

    TTagArgSet Args() const noexcept { return FArgs; }
    bool UsesPath() const noexcept { return (FArgs & PathArgs) != 0; }

    // The line for the tag into line, replacing its text.
    void Build(const TTagText& tag, std::int32_t number, std::string_view path, std::string& line) const noexcept;

    // The format read once, as the formatter reads it for each line: a step is a
    // literal (with "%%" as "%") and then, but for the last step, a directive whose
    // argument the format alone decides.
    struct TStep {
        std::uint32_t LiteralOffset = 0;
        std::uint32_t LiteralLength = 0;
        bool HasDirective = false;
        bool LeftJustify = false;
        char Type = 0;
        std::int64_t Counter = 0;
        std::int32_t Width = 0;
        std::int32_t Precision = 0;
    };

private:
    std::string FFormat;
    bool FTrim;
    TTagArgSet FArgs;
    // Empty, and the format read again for every line, when a "*" takes the running
    // number: the arguments that follow it then move with each line's number.
    std::vector<TStep> FSteps;
    std::string FLiterals;
};
