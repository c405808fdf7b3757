#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orlavo {

// One running copy per user and display. A launch claims the place: the first gets it and serves
// later launches; a later one hands its arguments to it and ends.
class SingleInstance {
  public:
    // A later launch's arguments, on the main thread; false refuses them.
    using OnRequest = std::function<bool(const std::vector<std::string>&)>;

    struct Claim {
        enum class Outcome {
            // This copy is the running one: it serves later launches.
            serving,
            // The running copy took the arguments.
            handedOver,
            // A copy runs but did not take them; `reason` says why.
            failed,
            // Nothing tells whether a copy runs; `reason` says why. This copy runs on its own.
            alone,
        };
        Outcome outcome = Outcome::alone;
        std::string reason;
    };

    // How long a later launch waits for the running copy's answer.
    static constexpr std::chrono::milliseconds kAnswerTimeout{5000};
    // A request larger than these is refused unread. A launch hands over each shelf file as an
    // argument of its own.
    static constexpr std::size_t kMaxArguments = 4096;
    static constexpr std::size_t kMaxRequestBytes = std::size_t{1} << 20;

    virtual ~SingleInstance() = default;

    // Becomes the running copy, or hands `arguments` to the one that runs and waits for its answer.
    virtual Claim claim(const std::vector<std::string>& arguments) = 0;
    // Where the serving copy takes later launches; those that come before it is set wait for it.
    virtual void setOnRequest(OnRequest onRequest) = 0;

    // The display as a name element: "d", then letters and digits kept and every other byte as "_"
    // and two hexadecimal digits, so two displays never share a name (":0" gives "d_3a0").
    static std::string displayElement(std::string_view display);
    // The well-known name on the session bus; one bus serves every display of its user.
    static std::string busName(std::string_view display);
    // Whether a request of these arguments is within the limits above.
    static bool withinLimits(const std::vector<std::string>& arguments);
    // Why a launch ends with status 1 when the running copy's answer did not come.
    static std::string unanswered(std::chrono::milliseconds timeout);
};

} // namespace orlavo
