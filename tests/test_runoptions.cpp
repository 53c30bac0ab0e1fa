/*
 * Pins down how option texts become values and how a settings file feeds them. The parsers share
 * one contract: on success they return true and fill the output, on failure they return false and
 * set an error text, and the tests of bad input expect the output to stay as it was.
 * ReadRunOptions is then run on real files in a temporary settings folder, where the same error
 * texts come back inside warnings and a default takes the place of the refused value.
 */
#include "RunOptions.h"
#include "support/FileText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

struct EncodingCase {
    const char* text;
    bool ok;
    TTagEncodingMode mode;
    const char* charset; // the charset kept, or the error
};

// The words auto and raw match in either case, while a charset name keeps the spelling it was
// given in, as iso-8859-1 shows. An unknown charset is quoted in the error without the auto: in
// front.
const EncodingCase EncodingCases[] = {
    {"auto", true, TTagEncodingMode::Auto, "WINDOWS-1251"},
    {" AUTO ", true, TTagEncodingMode::Auto, "WINDOWS-1251"},
    {"auto:KOI8-R", true, TTagEncodingMode::Auto, "KOI8-R"},
    {"Auto:iso-8859-1", true, TTagEncodingMode::Auto, "iso-8859-1"},
    {"raw", true, TTagEncodingMode::Raw, "WINDOWS-1251"},
    {"RAW", true, TTagEncodingMode::Raw, "WINDOWS-1251"},
    {"KOI8-R", true, TTagEncodingMode::Charset, "KOI8-R"},
    {"cp1251", true, TTagEncodingMode::Charset, "cp1251"},
    {"NO-SUCH-CHARSET", false, TTagEncodingMode::Auto, "unknown charset 'NO-SUCH-CHARSET'"},
    {"auto:", false, TTagEncodingMode::Auto, "unknown charset ''"},
    {"auto:bogus", false, TTagEncodingMode::Auto, "unknown charset 'bogus'"},
    {"", false, TTagEncodingMode::Auto, "unknown charset ''"},
    // iconv's own suffixes would change what an unmappable byte becomes.
    {"CP1251//TRANSLIT", false, TTagEncodingMode::Auto, "unknown charset 'CP1251//TRANSLIT'"},
};

TEST(RunOptions, TagEncodingValues)
{
    for (const EncodingCase& c : EncodingCases) {
        SCOPED_TRACE(c.text);
        TTagEncoding encoding;
        // A refused text must leave this value alone. After plain auto or raw the expected
        // WINDOWS-1251 also shows that an older charset does not come through LegacyCharset.
        encoding.Charset = "untouched";
        std::string error;
        // The branch below reads c.charset as a charset or as an error depending on c.ok, so a
        // wrong result ends the test here.
        ASSERT_EQ(ParseTagEncoding(c.text, encoding, error), c.ok);
        if (c.ok) {
            EXPECT_EQ(encoding.Mode, c.mode);
            EXPECT_EQ(encoding.LegacyCharset(), c.charset);
        } else {
            EXPECT_EQ(error, c.charset);
            EXPECT_EQ(encoding.Charset, "untouched");
        }
    }
}

TEST(RunOptions, TagSourceValues)
{
    // The order in the text is the order of preference, so v2,v1 and v1,v2 are different values.
    // Blanks around the comma and upper case make no difference.
    const std::pair<const char*, TTagSource> good[] = {
        {"v1", TTagSource::V1},
        {"V2", TTagSource::V2},
        {"v2,v1", TTagSource::V2ThenV1},
        {"v1, v2", TTagSource::V1ThenV2},
        {" v2 , V1 ", TTagSource::V2ThenV1},
    };
    for (const auto& [text, expected] : good) {
        TTagSource source = TTagSource::V1;
        std::string error;
        EXPECT_TRUE(ParseTagSource(text, source, error)) << text;
        EXPECT_EQ(source, expected) << text;
    }
    // A list needs one or two different known names: empty halves, a repeated name and a third
    // name are refused.
    for (const char* bad : {"", "v3", "v1,v1", "v2,", ",v1", "v1,v2,v1", "id3v2"}) {
        TTagSource source = TTagSource::V2;
        std::string error;
        EXPECT_FALSE(ParseTagSource(bad, source, error)) << bad;
        EXPECT_EQ(source, TTagSource::V2) << bad;
    }
    std::string error;
    TTagSource source{};
    ParseTagSource("v3", source, error);
    EXPECT_EQ(error, "unknown tag source 'v3' (v1, v2, v2,v1 or v1,v2)");
}

TEST(RunOptions, JobsValues)
{
    struct Case {
        const char* text;
        int jobs;
    };
    for (const Case c : {Case{"auto", 0}, Case{" AUTO ", 0}, Case{"1", 1}, Case{"8", 8}, Case{"256", 256}}) {
        // No accepted text gives -1, so the 0 expected for auto must have been written by the
        // parser.
        int jobs = -1;
        std::string error;
        EXPECT_TRUE(ParseJobs(c.text, jobs, error)) << c.text;
        EXPECT_EQ(jobs, c.jobs) << c.text;
    }
    // 0 and 257 lie just outside the range, and 99999999999 is too large for a 32-bit int and must
    // not wrap into it. Signs and trailing letters are refused too.
    for (const char* bad : {"", "0", "257", "99999999999", "-1", "+2", "2x", "two"}) {
        int jobs = 5;
        std::string error;
        EXPECT_FALSE(ParseJobs(bad, jobs, error)) << bad;
        EXPECT_EQ(jobs, 5) << bad;
    }
    int jobs = 0;
    std::string error;
    ParseJobs("0", jobs, error);
    EXPECT_EQ(error, "not a number of jobs '0' (auto, or 1 to 256)");
}

TEST(RunOptions, SettingsFileSectionIsReadAndBadValuesWarnOnce)
{
    TScopedConfigHome home;
    // One list collects the warnings of all four reads, so each check for an empty list also
    // covers the reads before it.
    std::vector<std::string> warnings;

    TRunOptions none = ReadRunOptions("absent.INI", warnings);
    EXPECT_EQ(none.TagEncoding.Mode, TTagEncodingMode::Auto);
    EXPECT_EQ(none.Tags, TTagSource::V1);
    EXPECT_TRUE(warnings.empty());

    // The raw under [TMainForm] must not be picked up. The section and the key are in lower case
    // here and are still found.
    Put(home / "good.INI", "[TMainForm]\nTagEncoding=raw\n[options]\ntagencoding=auto:KOI8-R\nTags=v2,v1\nJobs=3\n");
    const TRunOptions good = ReadRunOptions("good.INI", warnings);
    EXPECT_EQ(good.TagEncoding.Mode, TTagEncodingMode::Auto);
    EXPECT_EQ(good.TagEncoding.LegacyCharset(), "KOI8-R");
    EXPECT_EQ(good.Tags, TTagSource::V2ThenV1);
    EXPECT_EQ(good.Jobs, 3);
    EXPECT_TRUE(warnings.empty());

    // A key without a value counts as not set: no warning, although ParseTagEncoding refuses an
    // empty text.
    Put(home / "empty.INI", "[Options]\nTagEncoding=\nTags=\n");
    const TRunOptions empty = ReadRunOptions("empty.INI", warnings);
    EXPECT_EQ(empty.TagEncoding.Mode, TTagEncodingMode::Auto);
    EXPECT_TRUE(warnings.empty());

    Put(home / "bad.INI", "[Options]\nTagEncoding=KLINGON\nTags=v9\nJobs=many\n");
    const TRunOptions bad = ReadRunOptions("bad.INI", warnings);
    EXPECT_EQ(bad.TagEncoding.Mode, TTagEncodingMode::Auto);
    EXPECT_EQ(bad.TagEncoding.LegacyCharset(), DefaultLegacyCharset);
    EXPECT_EQ(bad.Tags, TTagSource::V1);
    EXPECT_EQ(bad.Jobs, 0);
    // The warnings are indexed below, so their number must be right first. They come in the order
    // TagEncoding, Tags, Jobs.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0],
              home / "bad.INI" + ", section [Options], key TagEncoding: unknown charset 'KLINGON'; auto is used");
    EXPECT_EQ(warnings[1],
              home / "bad.INI" +
                  ", section [Options], key Tags: unknown tag source 'v9' (v1, v2, v2,v1 or v1,v2); v1 is used");
    EXPECT_EQ(warnings[2],
              home / "bad.INI" +
                  ", section [Options], key Jobs: not a number of jobs 'many' (auto, or 1 to 256); auto is used");
}

} // namespace
