#include "Tovra/ListView/AccountNames.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace tovra {

namespace {

// Calls lookup with a buffer that starts at the system's suggested size and doubles on ERANGE. The _r
// forms write into the caller's buffer, never into storage shared by all threads.
template <class Record, class Lookup>
std::optional<std::string> lookUpName(int sizeHint, Lookup lookup, char* Record::*nameField) {
    const long suggested = ::sysconf(sizeHint);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    constexpr std::size_t limit = 1 << 20;
    for (;;) {
        Record record{};
        Record* found = nullptr;
        const int error = lookup(&record, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < limit) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error == EINTR)
            continue;
        if (error != 0 || !found || !(found->*nameField))
            return std::nullopt;
        return std::string(found->*nameField);
    }
}

} // namespace

std::optional<std::string> systemUserName(std::uint32_t uid) {
    return lookUpName<passwd>(
        _SC_GETPW_R_SIZE_MAX,
        [uid](passwd* record, char* buffer, std::size_t size, passwd** found) {
            return ::getpwuid_r(uid, record, buffer, size, found);
        },
        &passwd::pw_name);
}

std::optional<std::string> systemGroupName(std::uint32_t gid) {
    return lookUpName<group>(
        _SC_GETGR_R_SIZE_MAX,
        [gid](group* record, char* buffer, std::size_t size, group** found) {
            return ::getgrgid_r(gid, record, buffer, size, found);
        },
        &group::gr_name);
}

AccountNames AccountNames::system() {
    return {systemUserName, systemGroupName};
}

} // namespace tovra
