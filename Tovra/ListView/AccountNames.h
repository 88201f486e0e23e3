#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tovra {

// User and group names by id. The system lookups are reentrant: rows are loaded on several threads at once.
struct AccountNames {
    std::function<std::optional<std::string>(std::uint32_t uid)> userName;
    std::function<std::optional<std::string>(std::uint32_t gid)> groupName;

    // The user and group databases (getpwuid_r, getgrgid_r); none for an id without entry.
    static AccountNames system();
};

std::optional<std::string> systemUserName(std::uint32_t uid);
std::optional<std::string> systemGroupName(std::uint32_t gid);

} // namespace tovra
