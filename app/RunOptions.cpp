#include "RunOptions.h"

#include "core/TypInfo.h"
#include "ini/IniFiles.h"

#include <exception>

#include <iconv.h>

namespace {

constexpr std::string_view AutoKeyword = "auto";
constexpr std::string_view RawKeyword = "raw";
constexpr std::string_view Utf8Charset = "UTF-8";

bool Same(std::string_view a, std::string_view b)
{
    return SameText(std::string(a), std::string(b));
}

// Blanks around a value or around the parts of "v2, v1" are no part of it.
std::string_view StripBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool ReadCharset(std::string_view text, std::string& charset, std::string& error)
{
    const std::string name(StripBlanks(text));
    if (name.empty() || !IsKnownCharset(name)) {
        error = "unknown charset '" + name + "'";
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
    const iconv_t descriptor = ::iconv_open(std::string(Utf8Charset).c_str(), charset.c_str());
    if (descriptor == reinterpret_cast<iconv_t>(-1))
        return false;
    ::iconv_close(descriptor);
    return true;
}

bool ParseTagEncoding(std::string_view text, TTagEncoding& encoding, std::string& error)
{
    text = StripBlanks(text);
    TTagEncoding parsed;
    if (Same(text, AutoKeyword)) {
        parsed.Mode = TTagEncodingMode::Auto;
    } else if (Same(text, RawKeyword)) {
        parsed.Mode = TTagEncodingMode::Raw;
    } else if (text.size() > AutoKeyword.size() && Same(text.substr(0, AutoKeyword.size()), AutoKeyword) &&
               text[AutoKeyword.size()] == ':') {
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
    const std::string_view stripped = StripBlanks(text);
    const std::size_t comma = stripped.find(',');
    const std::string_view first = StripBlanks(stripped.substr(0, comma));
    const std::string_view second =
        comma == std::string_view::npos ? std::string_view{} : StripBlanks(stripped.substr(comma + 1));
    const bool single = comma == std::string_view::npos;
    if (single && Same(first, "v1"))
        source = TTagSource::V1;
    else if (single && Same(first, "v2"))
        source = TTagSource::V2;
    else if (!single && Same(first, "v2") && Same(second, "v1"))
        source = TTagSource::V2ThenV1;
    else if (!single && Same(first, "v1") && Same(second, "v2"))
        source = TTagSource::V1ThenV2;
    else {
        error = "unknown tag source '" + std::string(stripped) + "' (v1, v2, v2,v1 or v1,v2)";
        return false;
    }
    return true;
}

bool ParseJobs(std::string_view text, int& jobs, std::string& error)
{
    const std::string_view stripped = StripBlanks(text);
    if (Same(stripped, AutoKeyword)) {
        jobs = 0;
        return true;
    }
    int value = 0;
    bool digits = !stripped.empty();
    for (const char c : stripped) {
        if (c < '0' || c > '9' || value > MaxJobs) {
            digits = false;
            break;
        }
        value = value * 10 + (c - '0');
    }
    if (!digits || value < 1 || value > MaxJobs) {
        error = "not a number of jobs '" + std::string(stripped) + "' (auto, or 1 to " + std::to_string(MaxJobs) + ")";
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
        const auto warn = [&](std::string_view key, const std::string& reason, std::string_view fallback) {
            warnings.push_back(file.FileName() + ", section [" + std::string(OptionsSection) + "], key " +
                               std::string(key) + ": " + reason + "; " + std::string(fallback) + " is used");
        };
        std::string error;
        const std::string encoding = file.ReadString(OptionsSection, TagEncodingKey, "");
        if (!StripBlanks(encoding).empty() && !ParseTagEncoding(encoding, options.TagEncoding, error))
            warn(TagEncodingKey, error, AutoKeyword);
        const std::string tags = file.ReadString(OptionsSection, TagsKey, "");
        if (!StripBlanks(tags).empty() && !ParseTagSource(tags, options.Tags, error))
            warn(TagsKey, error, "v1");
        const std::string jobs = file.ReadString(OptionsSection, JobsKey, "");
        if (!StripBlanks(jobs).empty() && !ParseJobs(jobs, options.Jobs, error))
            warn(JobsKey, error, AutoKeyword);
    } catch (const std::exception& e) {
        // Options only refine the run; a settings file that cannot be looked at must
        // not stop it.
        warnings.push_back(e.what());
    }
    return options;
}
