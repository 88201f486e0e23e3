/*
 * Collects producers and shared methods in two maps keyed by name, which build copies into a
 * table. Filing a name updates both maps, so a shared method does not outlast the producer it came
 * with.
 */
#include "Ostrel/members/LuaMembersBuilder.h"

#include "Platform/Text/Text.h"

namespace ostrel::Internal {

// Works on whole characters, so one uppercase code point lowercases its entire character; readURL
// becomes read_u_r_l, and Name becomes _name.
std::string snakeCaseAlias(std::string_view name) {
    std::string alias;
    alias.reserve(name.size() + 4);
    for (const std::string_view character : platform::text::characters(name)) {
        bool upper = false;
        for (const auto& span : platform::text::codePoints(character)) {
            if (span.codePoint && platform::text::isUppercaseOrTitlecase(*span.codePoint)) {
                upper = true;
                break;
            }
        }
        if (upper) {
            alias += '_';
            alias += platform::text::lowercased(character);
        } else {
            alias += character;
        }
    }
    return alias;
}

void LuaMembersBuilderBase::add(const std::string& name, MemberProducer producer) {
    addMethod(name, std::move(producer), nullptr);
}

void LuaMembersBuilderBase::addMethod(const std::string& name, MemberProducer producer,
                                      std::shared_ptr<const SharedMethod> method) {
    auto file = [&](std::string key) {
        // Without the erase, a plain member replacing a shared method would leave the old method
        // to be found.
        if (method)
            m_methods.insert_or_assign(key, method);
        else
            m_methods.erase(key);
        m_members.insert_or_assign(std::move(key), producer);
    };
    if (!name.starts_with("__")) {
        std::string alias = snakeCaseAlias(name);
        if (alias != name)
            file(std::move(alias));
    }
    file(name);
}

void LuaMembersBuilderBase::addAll(const LuaMembers& members) {
    for (const auto& [name, producer] : members.members()) {
        m_members.insert_or_assign(name, producer);
        m_methods.erase(name);
    }
    // Runs after the loop above, whose erasures would otherwise remove the methods just copied.
    for (const auto& [name, method] : members.methods())
        m_methods.insert_or_assign(name, method);
}

} // namespace ostrel::Internal
