#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovra {

class FileInfo;
class ListModelItem;

// The read side of a list's quick select (typing in a file list to jump to or filter matching names), with
// the matching rule every part of the system uses.
class QuickSelectState {
public:
    // Where a name matches, in UTF-16 units of the name as drawn (platform::text::toUtf16 of its bytes),
    // so that a row can highlight exactly the matched part.
    struct MatchRange {
        std::size_t location;
        std::size_t length;
        bool operator==(const MatchRange&) const = default;
    };
    // Finds the query in a name: the matched range, or nothing when the name does not match. Matchers are
    // called from several threads at once (filtering in the background, drawing on the main thread).
    using Matcher = std::function<std::optional<MatchRange>(std::string_view name)>;

    virtual ~QuickSelectState() = default;

    // The text typed so far; empty when quick select is off.
    virtual std::string query() const = 0;
    // Empty when there is nothing to match.
    virtual Matcher matcher() const = 0;

    bool isActive() const { return !query().empty(); }
    bool hasMatcher() const { return static_cast<bool>(matcher()); }
    // True without a matcher; otherwise whether the matcher finds the query in the file's name.
    bool matches(const FileInfo& info) const;
    // A file row as matches(info); the row leading to the parent folder only when there is no matcher.
    bool matches(const ListModelItem& item) const;
};

// A quick-select state whose owner changes the query; setting it derives a new matcher.
class MutableQuickSelectState : public QuickSelectState {
public:
    virtual void setQuery(std::string query) = 0;
    // Changes the query in place, then sets it.
    void modifyQuery(const std::function<void(std::string& query)>& change);
};

} // namespace tovra
