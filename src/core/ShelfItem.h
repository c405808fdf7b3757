#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Uuid.h"

namespace orlavo {

// One file kept on the shelf.
struct ShelfItem {
    Uuid id;
    // The file's name when it was added.
    std::string name;
    // The stored form of a file bookmark; opaque here.
    std::string bookmark;

    friend bool operator==(const ShelfItem&, const ShelfItem&) = default;
};

namespace Shelf {

// A compact JSON array of {"id", "name", "bookmark" (Base64)} objects in shelf order; nothing when a
// name is not valid UTF-8.
std::optional<std::string> json(const std::vector<ShelfItem>& items);

// Nothing unless every element is an object with all three members in their forms.
std::optional<std::vector<ShelfItem>> fromJson(std::string_view bytes);

} // namespace Shelf

} // namespace orlavo
