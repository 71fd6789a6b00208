// Absolute URLs as browsers read them: what the deep-link handling, the URL
// scope and the updater compare and pass on.
#include "tavrin/config/url.hpp"

#include <gtest/gtest.h>

namespace tavrin::config {
namespace {

// One row of the table below. The input is a C string, so a row cannot carry a NUL byte.
struct Case {
    const char* input;
    const char* serialized;  // nullptr: not an absolute URL
};

// Tabs and new lines vanish anywhere in the input and outer spaces are trimmed before parsing, so
// a scheme split by a tab still reads as tavrin. An escaped dot counts as a dot in paths: in
// /a/%2e%2E/b/%2e the second segment removes a and the last leaves only a closing slash, giving
// /b/. Other escapes, such as %41, stay as written in a path.
TEST(Url, ParsesAndSerializesAsBrowsersDo) {
    const Case cases[] = {
        // The desktop sign-in's return and its variants: scheme lower-cased, host
        // kept as written.
        {"tavrin://auth/callback?code=abc123&state=x", "tavrin://auth/callback?code=abc123&state=x"},
        {"TAVRIN://Auth/Callback?code=A", "tavrin://Auth/Callback?code=A"},
        {"  tavrin://auth/callback?code=a\n  ", "tavrin://auth/callback?code=a"},
        {"tav\trin://au\nth/callback?co\rde=1", "tavrin://auth/callback?code=1"},
        {"tavrin://auth/callback?code=a b\"<>", "tavrin://auth/callback?code=a%20b%22%3C%3E"},
        {"tavrin://auth/callback?code=it's", "tavrin://auth/callback?code=it's"},
        {"tavrin://auth/call back#frag ment", "tavrin://auth/call%20back#frag%20ment"},
        {"tavrin://auth/caf\xC3\xA9?q=\xC3\xA9", "tavrin://auth/caf%C3%A9?q=%C3%A9"},
        {"tavrin://auth/x?q=\xFF", "tavrin://auth/x?q=%EF%BF%BD"},
        {"tavrin://auth/a/./b/../c", "tavrin://auth/a/c"},
        {"tavrin://auth/a/%2e%2E/b/%2e", "tavrin://auth/b/"},
        {"tavrin://auth/%41%2f", "tavrin://auth/%41%2f"},
        {"tavrin://auth", "tavrin://auth"},
        {"tavrin://", "tavrin://"},
        {"tavrin:///callback", "tavrin:///callback"},
        {"tavrin://user:pw@host:99/p", "tavrin://user:pw@host:99/p"},
        {"tavrin:/callback?code=1", "tavrin:/callback?code=1"},
        {"tavrin:/.//callback", "tavrin:/.//callback"},
        {"tavrin:callback?code=1", "tavrin:callback?code=1"},
        {"tavrin://a\\b/c", nullptr},
        // Special schemes: host lower-cased, slashes and backslashes, default
        // ports, addresses.
        {"HTTPS://Example.COM:8443/a/b?q=1#f", "https://example.com:8443/a/b?q=1#f"},
        {"https://example.com:443/", "https://example.com/"},
        {"http://example.com", "http://example.com/"},
        {"http:example.com/x", "http://example.com/x"},
        {"http:\\\\example.com\\a\\..\\b", "http://example.com/b"},
        {"https://ex%41mple.com/", "https://example.com/"},
        {"https://example.com/?q='x'", "https://example.com/?q=%27x%27"},
        {"http://0x7f.1/", "http://127.0.0.1/"},
        {"http://2130706433/", "http://127.0.0.1/"},
        {"http://0177.0.0.1/", "http://127.0.0.1/"},
        {"http://[0:0:0:0:0:0:0:1]:8080/", "http://[::1]:8080/"},
        {"http://[2001:DB8::0:1]/", "http://[2001:db8::1]/"},
        {"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/"},
        {"http://u:p@example.com/", "http://u:p@example.com/"},
        {"file:///home/a/../b.txt", "file:///home/b.txt"},
        {"file://localhost/etc", "file:///etc"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"javascript:alert(1)", "javascript:alert(1)"},
        // Not absolute URLs, or hosts no browser accepts.
        {"", nullptr},
        {"/relative", nullptr},
        {"callback?code=1", nullptr},
        {"1http://x", nullptr},
        {"ta vrin://auth", nullptr},
        {"http://x:99999/", nullptr},
        {"http://x:8a/", nullptr},
        {"http://a b/", nullptr},
        {"http://", nullptr},
        {"http://user@/", nullptr},
        {"http://exa%mple.com/", nullptr},
        {"http://1.2.3.256/", nullptr},
        {"http://1.2.3.4.5/", nullptr},
        {"http://[1:2/", nullptr},
        {"http://[::1::2]/", nullptr},
        {"http://caf\xC3\xA9.example/", nullptr},
        {"tavrin://a b/", nullptr},
        {"tavrin://a<b/", nullptr},
        {"tavrin://a|b/", nullptr},
    };
    for (const auto& [input, serialized] : cases) {
        const auto url = parse_url(input);
        if (!serialized) {
            // The streamed text is evaluated only when the expectation fails, which is when url
            // has a value to serialize.
            EXPECT_FALSE(url.has_value()) << input << " read as " << url->serialize();
            // Rejected inputs end here, since the checks below dereference url.
            continue;
        }
        // ASSERT leaves the whole test, so rows after a failing one do not run; EXPECT would go on
        // to dereference an empty result.
        ASSERT_TRUE(url.has_value()) << input;
        EXPECT_EQ(url->serialize(), serialized) << input;
        // The serialized form reads back as itself.
        EXPECT_EQ(parse_url(url->serialize())->serialize(), serialized) << input;
    }
}

TEST(Url, ComponentsOfTheSignInReturn) {
    // One URL with every component set, in mixed case: the scheme is lower-cased while the host of
    // this non-special scheme keeps its capital.
    const auto url = parse_url("Tavrin://Auth:7/callback?code=x#y");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme, "tavrin");
    EXPECT_EQ(url->host, "Auth");
    EXPECT_EQ(url->port, 7);
    // The path keeps its leading slash, but the query and the fragment come without their ? and #.
    EXPECT_EQ(url->path, "/callback");
    EXPECT_EQ(url->query, "code=x");
    EXPECT_EQ(url->fragment, "y");
    // The throwing variant reports an input without a scheme as std::invalid_argument, where
    // parse_url returns no value.
    EXPECT_THROW(parse_url_or_throw("nope"), std::invalid_argument);
}

}  // namespace
}  // namespace tavrin::config
