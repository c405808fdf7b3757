#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/Time.h"

namespace orlavo {

// The coding tool that runs an agent session.
class AgentTool {
  public:
    enum Value : int { claude, codex };

    constexpr AgentTool(Value value) : value_(value) {}
    static std::optional<AgentTool> fromRawValue(std::string_view raw);
    static std::optional<AgentTool> fromJson(const nlohmann::json& json);

    std::string_view rawValue() const;
    std::string_view title() const;
    nlohmann::json toJson() const { return std::string(rawValue()); }

    // Compares and switches as its case.
    constexpr operator Value() const { return value_; }

  private:
    Value value_;
};

// What a session is doing; the cases are in the panel's list order.
class AgentState {
  public:
    enum Value : int { question, needsYou, working, finished };

    constexpr AgentState(Value value) : value_(value) {}
    static std::optional<AgentState> fromRawValue(std::string_view raw);
    static std::optional<AgentState> fromJson(const nlohmann::json& json);

    std::string_view rawValue() const;
    std::string_view title() const;
    nlohmann::json toJson() const { return std::string(rawValue()); }
    constexpr bool needsAttention() const { return value_ == question || value_ == needsYou; }

    // Compares, orders and switches as its case.
    constexpr operator Value() const { return value_; }

  private:
    Value value_;
};

// One live agent session.
struct AgentSession {
    std::string id;
    AgentTool tool = AgentTool::claude;
    std::string name;
    std::string project;
    AgentState state = AgentState::finished;
    TimePoint updatedAt;
    std::optional<std::string> summary;

    friend bool operator==(const AgentSession&, const AgentSession&) = default;
};

} // namespace orlavo

template <> struct std::hash<orlavo::AgentTool> {
    std::size_t operator()(orlavo::AgentTool tool) const noexcept { return std::hash<int>()(tool); }
};

template <> struct std::hash<orlavo::AgentState> {
    std::size_t operator()(orlavo::AgentState state) const noexcept { return std::hash<int>()(state); }
};
