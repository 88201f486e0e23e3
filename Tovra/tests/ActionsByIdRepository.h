/*
 * Serves actions to tests out of a public map that the test fills itself; the lookup by id reads
 * that map, while listing and hotkey queries come back empty whatever it holds.
 */
#pragma once

#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionRepository.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tovra::test {

// An action repository that finds actions by id only: no list, no hotkeys.
class ActionsByIdRepository final : public ActionRepository {
public:
    std::map<std::string, std::shared_ptr<Action>> byId;

    std::vector<std::shared_ptr<Action>> actions() const override { return {}; }
    // An unknown id gives null and leaves the map as it was, which operator[] would not.
    std::shared_ptr<Action> action(const std::string& id) const override {
        const auto found = byId.find(id);
        return found == byId.end() ? nullptr : found->second;
    }
    std::shared_ptr<Action> action(const Hotkey&) const override { return nullptr; }
    std::vector<Hotkey> getHotkeys(const Action&) const override { return {}; }
    std::vector<Hotkey> getHotkeys(BaseAction) const override { return {}; }
};

} // namespace tovra::test
