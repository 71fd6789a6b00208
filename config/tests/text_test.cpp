// The shared text helpers; UTF-8 repair against the Encoding standard's decoder.
#include <gtest/gtest.h>

#include "tavrin/config/text.hpp"

using namespace tavrin;

namespace {
constexpr const char* R = "\xEF\xBF\xBD";  // U+FFFD
std::string r(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += R;
    return out;
}
}  // namespace

TEST(Utf8Lossy, EachMaximalSubpartBecomesOneReplacement) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"plain ASCII", "plain ASCII"},
        {"\xE2\x82\xAC \xF0\x9F\x98\x80 \xC3\xA9", "\xE2\x82\xAC \xF0\x9F\x98\x80 \xC3\xA9"},  // valid, kept
        {"\xE2\x82\x41", r(1) + "A"},  // a cut sequence is one subpart
        {"\xE2\x82", r(1)},            // cut by the end of the text
        {"\xF0\x9F\x98", r(1)},
        {"\xF0\x9F\x98"
         "A",
         r(1) + "A"},
        {"\x80", r(1)},  // a lone continuation byte
        {"\x80\x80\x80", r(3)},
        {"\xC0\xAF", r(2)},  // overlong: C0 and C1 never lead
        {"\xC1\xBF", r(2)},
        {"\xE0\x80\xAF", r(3)},                    // overlong three-byte form
        {"\xF0\x80\x80\xAF", r(4)},                // overlong four-byte form
        {"\xED\xA0\x80", r(3)},                    // a surrogate
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},          // U+D7FF, just below them
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF
        {"\xF4\x90\x80\x80", r(4)},                // above U+10FFFF
        {"\xF5\x80", r(2)},                        // F5 to FF never lead
        {"\xFF", r(1)},
        {"a\xE2\x82\xE2\x82\xAC", "a\xEF\xBF\xBD\xE2\x82\xAC"},  // the next lead starts afresh
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(config::utf8_lossy(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(PercentDecode, DecodesOnlyWholeEscapes) {
    const struct {
        const char* in;
        std::string raw;
        std::string lossy;
    } cases[] = {
        {"a%20b", "a b", "a b"},
        {"%E2%82%AC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"%e2%82%ac", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"%ff", "\xFF", r(1)},
        {"%E2%82A",
         "\xE2\x82"
         "A",
         r(1) + "A"},
        {"%ED%A0%80", "\xED\xA0\x80", r(3)},
        {"100%", "100%", "100%"},
        {"%4", "%4", "%4"},
        {"%zz%41", "%zzA", "%zzA"},
        {"%%41", "%A", "%A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(config::percent_decode(c.in), c.raw) << c.in;
        EXPECT_EQ(config::percent_decode_lossy(c.in), c.lossy) << c.in;
    }
}

TEST(TextHelpers, LowerCaseAndHexDigits) {
    EXPECT_EQ(config::ascii_lower("Content-TYPE \xC3\x89"), "content-type \xC3\x89");
    const struct {
        char c;
        int value;
    } digits[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'g', -1}, {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}};
    for (const auto& d : digits) EXPECT_EQ(config::hex_value(d.c), d.value) << d.c;
}
