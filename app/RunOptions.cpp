/*
 * Turns the text of three settings (tag encoding, tag source and job count) into typed values.
 * Each parser trims its input, matches keywords without regard to case, and writes its target only
 * once the whole value is accepted. ReadRunOptions starts from the defaults and runs the parsers
 * over the file's values, so a refused value leaves the default in place and adds a warning.
 * Charset names are checked by asking iconv to open a conversion.
 */
#include "RunOptions.h"

#include "Messages.h"
#include "core/TypInfo.h"
#include "ini/IniFiles.h"
#include "rtl/AsciiText.h"

#include <exception>

#include <iconv.h>

namespace {

constexpr std::string_view AutoKeyword = "auto";
constexpr std::string_view RawKeyword = "raw";
constexpr std::string_view Utf8Charset = "UTF-8";

// An empty name, as in "auto:", is refused here with the same message as an unknown one.
bool ReadCharset(std::string_view text, std::string& charset, std::string& error)
{
    const std::string name(Trim(text));
    if (name.empty() || !IsKnownCharset(name)) {
        error = Substitute(Tr("unknown charset '%s'"), name);
        return false;
    }
    charset = name;
    return true;
}

} // namespace

bool IsKnownCharset(const std::string& charset)
{
    // A name with "//" would pass options (//TRANSLIT, //IGNORE) rather than name a
    // charset; the decoder wants every unmappable byte to be reported to it.
    if (charset.empty() || charset.find('/') != std::string::npos)
        return false;
    // iconv_open takes the target charset first and the source second. Swapping them would test
    // writing the charset, not reading it.
    const iconv_t descriptor = ::iconv_open(std::string(Utf8Charset).c_str(), charset.c_str());
    if (descriptor == reinterpret_cast<iconv_t>(-1))
        return false;
    ::iconv_close(descriptor);
    return true;
}

bool ParseTagEncoding(std::string_view text, TTagEncoding& encoding, std::string& error)
{
    // Spaces and tabs around a value (here and in the parts of "v2, v1") are no part of it.
    text = Trim(text);
    // Filled in apart from encoding, so a bad charset cannot leave the caller with a new mode and
    // an old charset. Its default charset stays for plain auto and for raw.
    TTagEncoding parsed;
    if (SameText(text, AutoKeyword)) {
        parsed.Mode = TTagEncodingMode::Auto;
    } else if (SameText(text, RawKeyword)) {
        parsed.Mode = TTagEncodingMode::Raw;
    } else if (text.size() > AutoKeyword.size() && SameText(text.substr(0, AutoKeyword.size()), AutoKeyword) &&
               text[AutoKeyword.size()] == ':') {
        // The colon decides: "auto:KOI8-R" gives Auto with KOI8-R, while "automatic" has no colon
        // after "auto" and is tried below as a charset name.
        parsed.Mode = TTagEncodingMode::Auto;
        if (!ReadCharset(text.substr(AutoKeyword.size() + 1), parsed.Charset, error))
            return false;
    } else {
        parsed.Mode = TTagEncodingMode::Charset;
        if (!ReadCharset(text, parsed.Charset, error))
            return false;
    }
    encoding = parsed;
    return true;
}

bool ParseTagSource(std::string_view text, TTagSource& source, std::string& error)
{
    const std::string_view stripped = Trim(text);
    const std::size_t comma = stripped.find(',');
    const std::string_view first = Trim(stripped.substr(0, comma));
    const std::string_view second =
        comma == std::string_view::npos ? std::string_view{} : Trim(stripped.substr(comma + 1));
    // Tells "v1," from "v1": second is empty for both, but the trailing comma makes the former an
    // error.
    const bool single = comma == std::string_view::npos;
    if (single && SameText(first, "v1"))
        source = TTagSource::V1;
    else if (single && SameText(first, "v2"))
        source = TTagSource::V2;
    else if (!single && SameText(first, "v2") && SameText(second, "v1"))
        source = TTagSource::V2ThenV1;
    else if (!single && SameText(first, "v1") && SameText(second, "v2"))
        source = TTagSource::V1ThenV2;
    else {
        error = Substitute(Tr("unknown tag source '%s' (v1, v2, v2,v1 or v1,v2)"), stripped);
        return false;
    }
    return true;
}

bool ParseJobs(std::string_view text, int& jobs, std::string& error)
{
    const std::string_view stripped = Trim(text);
    if (SameText(stripped, AutoKeyword)) {
        jobs = 0;
        return true;
    }
    int value = 0;
    bool digits = !stripped.empty();
    for (const char c : stripped) {
        // The bound is tested before another digit is added, so value never passes 256 * 10 + 9 =
        // 2569 and cannot overflow, however long the text. "2560" gets through the loop and is
        // refused by the range test after it.
        if (c < '0' || c > '9' || value > MaxJobs) {
            digits = false;
            break;
        }
        value = value * 10 + (c - '0');
    }
    if (!digits || value < 1 || value > MaxJobs) {
        error = Substitute(Tr("not a number of jobs '%s' (auto, or 1 to %s)"), {stripped, std::to_string(MaxJobs)});
        return false;
    }
    jobs = value;
    return true;
}

TRunOptions ReadRunOptions(const std::string& iniFileName, std::vector<std::string>& warnings)
{
    TRunOptions options;
    try {
        const TIniFile file(iniFileName);
        // fallback is only wording for the message and assigns nothing, so it has to name the same
        // value as the default in TRunOptions.
        const auto warn = [&](std::string_view key, const std::string& reason, std::string_view fallback) {
            // Translators: the settings file, its section, the key, why its value
            // cannot be used, and the value taken instead.
            warnings.push_back(Substitute(Tr("%s, section [%s], key %s: %s; %s is used"),
                                          {file.FileName(), OptionsSection, key, reason, fallback}));
        };
        std::string error;
        const std::string encoding = file.ReadString(OptionsSection, TagEncodingKey, "");
        if (!Trim(encoding).empty() && !ParseTagEncoding(encoding, options.TagEncoding, error))
            warn(TagEncodingKey, error, AutoKeyword);
        const std::string tags = file.ReadString(OptionsSection, TagsKey, "");
        if (!Trim(tags).empty() && !ParseTagSource(tags, options.Tags, error))
            warn(TagsKey, error, "v1");
        const std::string jobs = file.ReadString(OptionsSection, JobsKey, "");
        if (!Trim(jobs).empty() && !ParseJobs(jobs, options.Jobs, error))
            warn(JobsKey, error, AutoKeyword);
    } catch (const std::exception& e) {
        // Options only refine the run; a settings file that cannot be looked at must
        // not stop it.
        warnings.push_back(e.what());
    }
    return options;
}
