#include <gtest/gtest.h>

#include <set>

#include "core/MeetingLinkDetector.h"

using namespace orlavo;

namespace {

std::optional<MeetingLink> detectIn(std::string_view text) {
    return MeetingLinkDetector::detect({text});
}

} // namespace

TEST(MeetingLinkDetector, EveryProviderMatchesItsHostAndItsSubdomains) {
    std::set<std::string_view> hosts;
    for (const MeetingProvider& provider : MeetingLinkDetector::providers) {
        EXPECT_TRUE(hosts.insert(provider.host).second) << provider.host;
        for (const std::string prefix : {"", "acme.", "us02web."}) {
            const std::string url = "https://" + prefix + std::string(provider.host) + "/join/42";
            EXPECT_EQ(detectIn("Join: " + url), (MeetingLink{url, std::string(provider.name)})) << url;
        }
    }
}

TEST(MeetingLinkDetector, HostsThatOnlyLookLikeAProviderDoNotMatch) {
    for (const char* text : {
             "https://notzoom.us/j/1",            // same letters, no dot before them
             "https://zoom.us.example.com/j/1",   // the provider's name as a subdomain of another
             "https://zoom.us@example.com/j/1",   // user info before the real host
             "https://example.com#@zoom.us/j/1",  // the rest is a fragment
             "https://example.com?@zoom.us",      // the rest is a query
             "https://example.com\\@zoom.us/j/1", // a backslash ends the link
             "https://zoom%2eus/j/1",             // an escaped host is not compared
             "https://zoom.us./j/1",              // a trailing dot is another name
             "https://[::1]/zoom.us",             // an address, not a host name
             "https://example.com/zoom.us/j/1",   // the provider in the path only
         }) {
        EXPECT_EQ(detectIn(text), std::nullopt) << text;
    }
    EXPECT_EQ(detectIn("https://someone@acme.zoom.us/j/1"),
              (MeetingLink{"https://someone@acme.zoom.us/j/1", "Zoom"}));
    EXPECT_EQ(detectIn("HTTPS://ACME.ZOOM.US:443/j/1"),
              (MeetingLink{"HTTPS://ACME.ZOOM.US:443/j/1", "Zoom"}));
}

// Invitations come from anyone: only web links may reach the Join button.
TEST(MeetingLinkDetector, OnlyWebLinksAreAccepted) {
    for (const char* text : {
             "file://zoom.us/etc/passwd",
             "smb://zoom.us/share",
             "ftp://zoom.us/j/1",
             "zoommtg://zoom.us/join?confno=1",
             "javascript:alert(1)//zoom.us",
             "javascript:fetch('https:zoom.us')",
             "mailto:host@zoom.us",
             "host@zoom.us",
             "Link:file://meet.google.com/abc",
             "xhttps://zoom.us/j/1",
         }) {
        EXPECT_EQ(detectIn(text), std::nullopt) << text;
    }
}

TEST(MeetingLinkDetector, ALinkWithoutSchemeBecomesHttps) {
    const std::pair<const char*, const char*> cases[] = {
        {"Meet at meet.google.com/abc-defg-hij today", "https://meet.google.com/abc-defg-hij"},
        {"acme.zoom.us/j/123?pwd=x", "https://acme.zoom.us/j/123?pwd=x"},
        {"zoom.us:8443/j/1", "https://zoom.us:8443/j/1"},
        {"(whereby.com/room)", "https://whereby.com/room"},
        {"meet.jit.si", "https://meet.jit.si"},
    };
    for (const auto& [text, url] : cases) {
        const auto link = detectIn(text);
        ASSERT_TRUE(link) << text;
        EXPECT_EQ(link->url, url);
    }
}

TEST(MeetingLinkDetector, LinksEndWhereTheTextMovesOn) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"Join: https://zoom.us/j/1.", {"https://zoom.us/j/1"}},
        {"(https://zoom.us/j/1), or", {"https://zoom.us/j/1"}},
        {"see https://en.wikipedia.org/wiki/Meet_(software)!",
         {"https://en.wikipedia.org/wiki/Meet_(software)"}},
        {"<https://teams.microsoft.com/l/meetup-join/19%3ameeting@thread.v2/0?context=%7b%7d>",
         {"https://teams.microsoft.com/l/meetup-join/19%3ameeting@thread.v2/0?context=%7b%7d"}},
        {"<a href=\"https://meet.google.com/abc\">join</a>", {"https://meet.google.com/abc"}},
        {"https://zoom.us/j/1\xC2\xA0(passcode 42)", {"https://zoom.us/j/1"}},
        {"https://zoom.us/j/1\xE2\x80\x83next", {"https://zoom.us/j/1"}},
        {"first\thttps://a.example/x\nsecond http://b.example/y",
         {"https://a.example/x", "http://b.example/y"}},
        {"**https://zoom.us/j/1**", {"https://zoom.us/j/1"}},
        {"https://", {}},
        {"e.g. file.x or v1.2 or 10.0.0.1", {}},
        {"", {}},
    };
    for (const auto& [text, urls] : cases) {
        EXPECT_EQ(MeetingLinkDetector::links(text), urls) << text;
    }
}

TEST(MeetingLinkDetector, TheFirstMeetingLinkWinsTextByText) {
    // A web link that is no meeting is passed over for the Teams link after it.
    EXPECT_EQ(
        MeetingLinkDetector::detect({"Agenda: https://docs.example.com/agenda then "
                                     "https://teams.microsoft.com/l/meetup-join/abc or https://zoom.us/j/9"}),
        (MeetingLink{"https://teams.microsoft.com/l/meetup-join/abc", "Microsoft Teams"}));
    // The event's own link field comes before its notes.
    EXPECT_EQ(MeetingLinkDetector::detect(
                  {"https://meet.google.com/aaa-bbbb-ccc", "Room 4", "Dial in: https://zoom.us/j/5"}),
              (MeetingLink{"https://meet.google.com/aaa-bbbb-ccc", "Google Meet"}));
    // Absent and empty texts are skipped.
    EXPECT_EQ(MeetingLinkDetector::detect({std::nullopt, "", "https://app.slack.com/huddle/T1/C2"}),
              (MeetingLink{"https://app.slack.com/huddle/T1/C2", "Slack Huddle"}));
    EXPECT_EQ(MeetingLinkDetector::detect({std::nullopt, "Room 4", "Call https://example.com/x"}),
              std::nullopt);
    EXPECT_EQ(MeetingLinkDetector::detect({}), std::nullopt);
}
