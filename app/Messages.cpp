#include "Messages.h"

#include "forms/Application.h"
#include "rtl/AsciiText.h"

#include <atomic>
#include <clocale>
#include <cstring>

#include <langinfo.h>
#include <libintl.h>
#include <locale.h>
#include <regex.h>
#include <sys/stat.h>

namespace {

constexpr const char* Domain = "pendrel";

// Written before the program starts any thread, read by the readers too (the tag
// reader module's failure is made on the first that needs it).
std::atomic<bool> Translating{false};

// The framework's own words for a program that cannot find its file, in the
// catalogue: the command line's messages show it in the user's language.
static_assert(std::string_view(TrLater("the program's own file is unknown (/proc/self/exe)")) ==
              UnknownProgramFileReason);

std::string ProgramFolder()
{
    const std::string& path = RunningExeName();
    return path.empty() ? std::string() : path.substr(0, path.rfind('/') + 1);
}

// An answer matched by an extended regular expression in the current locale; a
// pattern that does not compile matches nothing.
bool Matches(const char* pattern, const std::string& answer)
{
    regex_t expression;
    if (::regcomp(&expression, pattern, REG_EXTENDED | REG_NOSUB) != 0)
        return false;
    const bool matched = ::regexec(&expression, answer.c_str(), 0, nullptr, 0) == 0;
    ::regfree(&expression);
    return matched;
}

bool IsFolder(const std::string& name)
{
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Finds the translations, once, when the first text is translated: a run that says
// nothing (--version, a list written without a word) does not look for its own file.
bool BindDomain()
{
    // pendrel and the window program both print the command line's texts, from folders
    // at different depths: the window program's is known by its name.
    std::string folder = ProgramFolder();
    if (folder.ends_with("/" PENDREL_WINDOW_DIR "/"))
        folder += PENDREL_LOCALEDIR_FROM_WINDOW_DIR;
    else if (!folder.empty())
        folder += PENDREL_LOCALEDIR_FROM_BINDIR;
    if (folder.empty() || !IsFolder(folder))
        folder = PENDREL_LOCALEDIR;
    ::bindtextdomain(Domain, folder.c_str());
    return true;
}

// Whether texts follow the user's locale; if so, the locale is taken on the first
// call. Loading its tables costs a tenth of a millisecond, which a run that writes
// its list without a word need not spend: nothing the engine reads or writes
// depends on it (numbers keep the C locale, tag text is decoded by the charsets
// named), so the list is the same either way.
// The locale is made once and taken by each thread that has something to say, never
// set for the whole process: the first text may come while readers run, and
// setlocale would change the locale under them.
thread_local bool ThreadFollows = false;

bool FollowingLocale()
{
    if (!Translating.load(std::memory_order_relaxed))
        return false;
    if (!ThreadFollows) {
        static const locale_t user = ::newlocale(LC_CTYPE_MASK | LC_MESSAGES_MASK, "", locale_t{});
        if (user != locale_t{})
            ::uselocale(user);
        ThreadFollows = true;
    }
    return true;
}

} // namespace

void StartMessages()
{
    Translating.store(true, std::memory_order_relaxed);
}

void FollowLocaleNow()
{
    (void)FollowingLocale();
}

std::string SystemReason(int error)
{
    FollowLocaleNow();
    return std::strerror(error);
}

void StopMessages()
{
    Translating.store(false, std::memory_order_relaxed);
    if (ThreadFollows) {
        ::uselocale(LC_GLOBAL_LOCALE);
        ThreadFollows = false;
    }
}

const char* Tr(const char* text)
{
    if (!FollowingLocale())
        return text;
    static const bool bound = BindDomain();
    (void)bound;
    return ::dgettext(Domain, text);
}

bool IsYesAnswer(std::string_view answer)
{
    const std::string trimmed(Trim(answer, " \t\r"));
    if (trimmed.empty())
        return false;
    (void)FollowingLocale();
    // Translators: the answers taken as yes, as an extended regular expression:
    // the English keys and the ones the translated "(y/n)" offers.
    return Matches(::nl_langinfo(YESEXPR), trimmed) || Matches(Tr("^[yY]"), trimmed);
}

std::string Substitute(std::string_view text, std::string_view value)
{
    return Substitute(text, {value});
}

std::string Substitute(std::string_view text, std::initializer_list<std::string_view> values)
{
    std::string result;
    result.reserve(text.size());
    for (const std::string_view value : values) {
        const std::size_t at = text.find("%s");
        if (at == std::string_view::npos)
            break;
        result.append(text.substr(0, at));
        result.append(value);
        text.remove_prefix(at + 2);
    }
    result.append(text);
    return result;
}
