// URLs: which are valid, and what they name.
#include <gtest/gtest.h>

#include "corekit/text/Url.h"
#include "tests/support/PrintString.h"

using corekit::String;
using corekit::Url;

namespace {

TEST(Url, ReadsSchemeHostAndPort) {
    const struct {
        const wchar_t* text;
        const wchar_t* protocol;
        const wchar_t* host;
        int port;
    } table[] = {
        {L"srv", L"", L"srv", -1},
        {L"srv:8080", L"", L"srv", 8080},
        {L"10.0.0.5", L"", L"10.0.0.5", -1},
        {L"http://srv", L"http", L"srv", -1},
        {L"http://srv/", L"http", L"srv", -1},
        {L"http://srv.example:8080", L"http", L"srv.example", 8080},
        {L"https://srv:443/Zorvane/", L"https", L"srv", 443},
        {L"http://srv?query", L"http", L"srv", -1},
        {L"http://srv:1?a=http://b", L"http", L"srv", 1},
        {L"http://srv#part", L"http", L"srv", -1},
        {L"http://srv/a:b@c", L"http", L"srv", -1},
        {L"srv:65535/path", L"", L"srv", 65535},
        {L"srv:00080", L"", L"srv", 80},
        {L"user@srv", L"", L"srv", -1},
        {L"ftp://user:word@srv:21", L"ftp", L"srv", 21},
        {L"http://a@b@srv", L"http", L"srv", -1},
        {L"HTTP://SRV", L"HTTP", L"SRV", -1},
        {L"svn+ssh-2.0://srv", L"svn+ssh-2.0", L"srv", -1},
        {L"://srv", L"", L"srv", -1},
        {L"under_score-host.example", L"", L"under_score-host.example", -1},
        {L"[::1]", L"", L"[::1]", -1},
        {L"[::1]:8443", L"", L"[::1]", 8443},
        {L"https://user@[::1]:8443/x?y", L"https", L"[::1]", 8443},
        {L"[2001:db8::aB:1]", L"", L"[2001:db8::aB:1]", -1},
        {L"[::ffff:10.0.0.5]/x", L"", L"[::ffff:10.0.0.5]", -1},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text);
        const Url url(row.text);
        EXPECT_TRUE(url.IsValid());
        EXPECT_EQ(url.GetProtocol(), row.protocol);
        EXPECT_EQ(url.GetHost(), row.host);
        EXPECT_EQ(url.GetPort(), row.port);
    }
}

TEST(Url, RefusesWhatNamesNoServer) {
    const wchar_t* const table[] = {
        L"",
        L" ",
        L"http://",
        L"http:///path",
        L"http://user@",
        L"http://:80",
        L":80",
        L"/path",
        L"http://http://x",
        L"srv/x?u=http://y",
        L"a b",
        L" srv",
        L"srv ",
        L"srv\n",
        L"a\\b",
        L"a%20b",
        L"a,b",
        L"a$(x)",
        L"s\u00E4v",
        L"a b://srv",
        L" http://srv",
        L"ht\ntp://srv",
        L"::1",
        L"[::1",
        L"[::1]x",
        L"[::1]]",
        L"[::1]80",
        L"[]",
        L"[",
        L"]",
        L"[srv]",
        L"[10.0.0.5]",
        L"[:::]",
        L"[1:2:3:4:5:6:7:8:9]",
        L"[fe80::1%eth0]",
        L"x[::1]",
    };
    for (const wchar_t* text : table) EXPECT_FALSE(Url(text).IsValid()) << String(text).Utf8();
    EXPECT_FALSE(Url(String(std::wstring(L"[::1\0]", 6))).IsValid());
    EXPECT_FALSE(Url(String(std::wstring(L"srv\0", 4))).IsValid());
}

TEST(Url, RefusesWhatIsNoPort) {
    for (const wchar_t* text : {L"srv:", L"srv:0", L"srv:65536", L"srv:80x", L"srv:x", L"srv:-1", L"srv:+80",
                                L"srv: 80", L"srv:8 0", L"srv:80:80", L"srv:99999999999999999999",
                                L"srv:\u0661", L"[::1]:", L"[::1]:0", L"http://srv:/", L"http://srv:80 /"}) {
        const Url url(text);
        EXPECT_FALSE(url.IsValid()) << String(text).Utf8();
        EXPECT_LT(url.GetPort(), 0) << String(text).Utf8();
    }
}

TEST(Url, TakesAnotherProtocol) {
    Url url(L"srv");
    url.SetProtocol(L"http");
    EXPECT_EQ(url.GetProtocol(), L"http");
    EXPECT_EQ(url.GetHost(), L"srv");
    EXPECT_TRUE(url.IsValid());
}

}  // namespace
