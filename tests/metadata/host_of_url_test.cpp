// The host rule: what part of a page's URL is matched against the site patterns.
#include <string>

#include <gtest/gtest.h>

#include "addon/metadata/host_of_url.h"

namespace {

struct UrlCase {
    const char* url;
    const char* host;
};

const UrlCase kUrls[] = {
    {"http://example.com/path?q=1", "example.com"},
    {"https://Shop.Example.COM", "Shop.Example.COM"},          // taken as written
    {"http://example.com:8080/x", "example.com"},
    {"http://user:pass@example.com:81/", "example.com"},
    {"http://a@b@example.com/", "example.com"},                 // the last "@" ends user info
    {"http://example.com?x@y.com", "example.com"},
    {"http://example.com#frag", "example.com"},
    {"http://evil.test/#example.com", "evil.test"},
    {"http://evil.test/@example.com", "evil.test"},
    {"http://evil.test#@example.com", "evil.test"},
    {"http://evil.test?@example.com", "evil.test"},
    {"http://[::1]:8080/", "[::1]"},
    {"http://u@[fe80::1%25eth0]/", "[fe80::1%25eth0]"},
    {"http://[::1/", ""},                                       // unclosed bracket
    {"http://ex%41mple.com/", "ex%41mple.com"},                 // no unescaping
    {"http://evil.test\\@bank.example/", "evil.test"},          // a backslash ends it as "/" does
    {"https://evil.test\\bank.example", "evil.test"},
    {"HTTPS://evil.test\\@bank.example", "evil.test"},          // schemes in any case
    {"mailto:a\\b@example.com", "example.com"},                 // elsewhere a backslash is text
    {"http://[a@b]/", ""},                                      // "@" inside the brackets
    {"http://[::1]x/", ""},                                     // text after the literal
    {"http://[[::1]/", ""},
    {"http://a]b.test/", ""},
    {"about:blank", "blank"},
    {"mailto:someone@example.com", "example.com"},
    {"file:///C:/page.html", ""},
    {"http://", ""},
    {"example.com", ""},                                        // no scheme
    {"://example.com", ""},
    {"1http://example.com", ""},
    {"", ""},
};

TEST(HostOfUrl, NarrowUrls) {
    for (const UrlCase& c : kUrls)
        EXPECT_EQ(c.host, HostOfUrl(std::string(c.url))) << c.url;
}

TEST(HostOfUrl, WideUrlsGiveTheSameHosts) {
    for (const UrlCase& c : kUrls) {
        std::string url = c.url, host = c.host;
        EXPECT_EQ(std::wstring(host.begin(), host.end()),
                  HostOfUrl(std::wstring(url.begin(), url.end()))) << c.url;
    }
    EXPECT_EQ(L"b\u00e9.test", HostOfUrl(L"http://b\u00e9.test/"));
}

}  // namespace
