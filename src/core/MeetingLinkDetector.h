#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlavo {

struct MeetingProvider {
    // Lower case; a link matches this host or any subdomain of it.
    std::string_view host;
    std::string_view name;
};

struct MeetingLink {
    // Always an http or https link: invitations come from anyone, and only web links are safe to open.
    std::string url;
    std::string provider;

    friend bool operator==(const MeetingLink&, const MeetingLink&) = default;
};

namespace MeetingLinkDetector {

inline constexpr std::array<MeetingProvider, 13> providers{{
    {"zoom.us", "Zoom"},
    {"zoomgov.com", "Zoom"},
    {"meet.google.com", "Google Meet"},
    {"teams.microsoft.com", "Microsoft Teams"},
    {"teams.live.com", "Microsoft Teams"},
    {"webex.com", "Webex"},
    {"facetime.apple.com", "FaceTime"},
    {"whereby.com", "Whereby"},
    {"around.co", "Around"},
    {"meet.jit.si", "Jitsi"},
    {"gotomeeting.com", "GoToMeeting"},
    {"bluejeans.com", "BlueJeans"},
    {"app.slack.com", "Slack Huddle"},
}};

// The http and https links in free text, in order of appearance; a link written without a scheme
// ("zoom.us/j/1") gets https. Links of any other scheme and mail addresses are left out.
std::vector<std::string> links(std::string_view text);

// The first link, text by text, whose host is a provider's, with that provider's name. Absent and
// empty texts are passed over.
std::optional<MeetingLink> detect(const std::vector<std::optional<std::string_view>>& texts);

} // namespace MeetingLinkDetector

} // namespace orlavo
