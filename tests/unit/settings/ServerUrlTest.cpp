// The management server's URL: its scheme, its default port and the settings composed from it.
#include <gtest/gtest.h>

#include "settings/ServerUrl.h"
#include "tests/support/PrintString.h"

namespace Zorvane::AgentInstaller {
namespace {

using corekit::String;

TEST(ServerUrl, KnowsTheSchemes) {
    const struct {
        const wchar_t* text;
        const wchar_t* protocol;
        int scheme;
    } table[] = {
        {L"srv", L"http", ServerUrl::Http},
        {L"srv:8080", L"http", ServerUrl::Http},
        {L"://srv", L"http", ServerUrl::Http},
        {L"http://srv", L"http", ServerUrl::Http},
        {L"https://srv", L"https", ServerUrl::Https},
        {L"ftp://srv", L"ftp", ServerUrl::Ftp},
        {L"gopher://srv", L"gopher", ServerUrl::Other},
        {L"HTTP://srv", L"HTTP", ServerUrl::Other},
        {L"Https://srv", L"Https", ServerUrl::Other},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text);
        const ServerUrl url((String(row.text)));
        EXPECT_EQ(url.Scheme(), row.scheme);
        EXPECT_EQ(url.GetProtocol(), row.protocol);
    }
    EXPECT_EQ(ServerUrl::Http, 0);
    EXPECT_EQ(ServerUrl::Https, 1);
    EXPECT_EQ(ServerUrl::Ftp, 2);
    EXPECT_EQ(ServerUrl::Other, 3);
}

TEST(ServerUrl, NamesThePort_OnlyWhereItIsNotTheSchemesOwn) {
    const struct {
        const wchar_t* text;
        bool isDefaultPort;
        const wchar_t* serverName;
    } table[] = {
        {L"srv", true, L"srv"},
        {L"srv:80", true, L"srv"},
        {L"srv:443", false, L"srv:443"},
        {L"http://srv:80", true, L"srv"},
        {L"http://srv:0080", true, L"srv"},
        {L"http://srv:8080", false, L"srv:8080"},
        {L"http://srv:08080", false, L"srv:8080"},
        {L"https://srv:443", true, L"srv"},
        {L"https://srv:80", false, L"srv:80"},
        {L"https://srv:8080", false, L"srv:8080"},
        {L"ftp://srv:21", true, L"srv"},
        {L"ftp://srv:80", false, L"srv:80"},
        {L"gopher://srv:80", false, L"srv:80"},
        {L"gopher://srv", true, L"srv"},
        {L"https://[::1]:8443/x", false, L"[::1]:8443"},
        {L"https://[::1]:443", true, L"[::1]"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text);
        const ServerUrl url((String(row.text)));
        EXPECT_EQ(url.IsDefaultPort(), row.isDefaultPort);
        EXPECT_EQ(url.ServerName(), row.serverName);
    }
}

TEST(ServerUrl, IsValid_WhenItNamesAServer) {
    EXPECT_TRUE(ServerUrl(L"srv").IsValid());
    EXPECT_TRUE(ServerUrl(L"gopher://srv").IsValid());
    EXPECT_FALSE(ServerUrl(L"").IsValid());
    EXPECT_FALSE(ServerUrl(L"http://").IsValid());
    EXPECT_FALSE(ServerUrl(L"srv:0").IsValid());
    EXPECT_FALSE(ServerUrl(L"srv:http").IsValid());
}

TEST(ServerUrl, IsAFullUrl_OnlyWithASchemeOfTheWebAndAServer) {
    EXPECT_TRUE(ServerUrl::FromFullUrl(L"https://srv"));
    for (const wchar_t* text : {L"srv", L"https://", L"http://srv:0", L"ftp://srv"})
        EXPECT_FALSE(ServerUrl::FromFullUrl(text)) << text;
}

TEST(ServerUrl, ComposesTheThreeSettingsTogether) {
    const struct {
        const wchar_t* text;
        const wchar_t* protocol;
        const wchar_t* name;
        const wchar_t* format;
    } table[] = {
        {L"srv", L"http", L"srv", L"http://%server%/Zorvane/"},
        {L"https://srv:443", L"https", L"srv", L"https://%server%/Zorvane/"},
        {L"https://srv:8080", L"https", L"srv:8080", L"https://%server%/Zorvane/"},
        {L"ftp://user:word@srv/path", L"ftp", L"srv", L"ftp://%server%/Zorvane/"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text);
        Settings settings;
        settings.Value(L"KSUrlFormat") = L"before";
        ServerUrl(row.text).Compose(settings, {}, row.text);
        EXPECT_EQ(settings.Get(L"KSProtocol"), row.protocol);
        EXPECT_EQ(settings.Get(L"KSName"), row.name);
        EXPECT_EQ(settings.Get(L"KSUrlFormat"), row.format);
    }
}

TEST(ServerNamesDiffer, IgnoresCasePortAndADomainThatOneLacks) {
    const struct {
        const wchar_t* left;
        const wchar_t* right;
        bool differ;
    } table[] = {
        {L"ks.example:80", L"KS", false},
        {L"ks", L"ks:8080", false},
        {L"ks.example:1", L"KS.EXAMPLE:2", false},
        {L"", L"", false},
        {L"a.x", L"a.y", true},
        {L"a", L"b", true},
        {L"a", L"b.example", true},
        {L"ks", L"", true},
        {L"10.0.0.5", L"10.0.0.6", true},
        {L"10.0.0.5", L"10.0.0.5:80", false},
        {L"10.0.0.5", L"10", false},
        {L"ks.", L"ks", false},
        {L"[::1]:8080", L"[::1]", false},
        {L"[fe80::A]:1", L"[FE80::a]:2", false},
        {L"[::1]", L"[::2]", true},
        {L"[::ffff:10.0.0.5]", L"[::ffff:10.0.0.6]", true},
        {L"[::1]", L"ks", true},
        {L"[::1", L"[::1", false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(ServerNamesDiffer(row.left, row.right), row.differ)
            << String(row.left).Utf8() << " and " << String(row.right).Utf8();
        EXPECT_EQ(ServerNamesDiffer(row.right, row.left), row.differ);
    }
}

}  // namespace
}  // namespace Zorvane::AgentInstaller
