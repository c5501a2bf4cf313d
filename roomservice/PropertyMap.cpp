#include "roomservice/PropertyMap.h"

#include <algorithm>

namespace qa::roomd {

const Value* PropertyMap::find(const std::string& key) const {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    return it == entries_.end() ? nullptr : &it->second;
}

void PropertyMap::set(const std::string& key, Value value) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    if (it == entries_.end()) {
        entries_.emplace_back(key, std::move(value));
    } else {
        it->second = std::move(value);
    }
}

void PropertyMap::merge(const PropertyMap& changes) {
    for (const auto& [key, value] : changes) {
        set(key, value);
    }
}

std::size_t PropertyMap::sizeAfterMerge(const PropertyMap& changes) const {
    std::size_t added = 0;
    for (const auto& entry : changes) {
        if (find(entry.first) == nullptr) {
            ++added;
        }
    }
    return entries_.size() + added;
}

Json PropertyMap::toJson() const {
    Json out = Json::object();
    for (const auto& [key, value] : entries_) {
        std::visit([&, &k = key](const auto& v) { out[k] = v; }, value);
    }
    return out;
}

}  // namespace qa::roomd
