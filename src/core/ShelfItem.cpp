/*
 * Converts the shelf to JSON and back. json writes each item as its id text, name and Base64
 * bookmark, and fromJson reverses that, failing the whole document on any malformed element
 * instead of skipping it.
 */
#include "core/ShelfItem.h"

#include <nlohmann/json.hpp>

#include "core/Base64.h"
#include "core/JsonValue.h"

namespace orlavo::Shelf {

namespace {

const std::string* textMember(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* member = jsonMember(object, key);
    // A member that is present but not a string gives null, just as a missing one does.
    return member && member->is_string() ? member->get_ptr<const std::string*>() : nullptr;
}

} // namespace

std::optional<std::string> json(const std::vector<ShelfItem>& items) {
    nlohmann::json array = nlohmann::json::array();
    for (const ShelfItem& item : items) {
        array.push_back(
            {{"id", item.id.text()}, {"name", item.name}, {"bookmark", Base64::encode(item.bookmark)}});
    }
    try {
        // dump throws on a name that is not valid UTF-8, which becomes nothing here.
        return array.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<ShelfItem>> fromJson(std::string_view bytes) {
    const auto root = parseJsonDocument(bytes);
    if (!root || !root->is_array()) {
        return std::nullopt;
    }
    std::vector<ShelfItem> items;
    // The array's size is the item count, because every element must yield one item or the load
    // fails.
    items.reserve(root->size());
    for (const nlohmann::json& element : *root) {
        const std::string* id = textMember(element, "id");
        const std::string* name = textMember(element, "name");
        const std::string* bookmark = textMember(element, "bookmark");
        if (!id || !name || !bookmark) {
            // A single bad element discards the whole shelf, not just that item.
            return std::nullopt;
        }
        auto uuid = Uuid::fromText(*id);
        auto data = Base64::decode(*bookmark);
        // The id must parse as a UUID and the bookmark as Base64.
        if (!uuid || !data) {
            return std::nullopt;
        }
        items.push_back({*uuid, *name, std::move(*data)});
    }
    return items;
}

} // namespace orlavo::Shelf
