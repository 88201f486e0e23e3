#pragma once

#include "TambEditor/Model/TextRange.h"

#include <algorithm>
#include <vector>

namespace tamb {

// Non-overlapping runs of a value over a text, sorted by location, kept in step with the text's edits: a
// run loses the units an edit removes and never covers inserted ones; the runs after an edit shift.
template <typename Value> class TextRuns {
public:
    struct Run {
        TextRange range;
        Value value;
    };

    const std::vector<Run>& runs() const { return list; }
    bool empty() const { return list.empty(); }
    void clear() { list.clear(); }

    // Removes the runs' parts inside range.
    void erase(TextRange range) {
        if (range.length <= 0)
            return;
        std::vector<Run> kept;
        auto it = firstEndingAfter(range.location);
        kept.assign(list.begin(), it);
        for (; it != list.end(); ++it) {
            const TextRange r = it->range;
            if (r.location >= range.end()) {
                kept.insert(kept.end(), it, list.end());
                break;
            }
            if (r.location < range.location)
                kept.push_back({{r.location, range.location - r.location}, it->value});
            if (r.end() > range.end())
                kept.push_back({{range.end(), r.end() - range.end()}, it->value});
        }
        list = std::move(kept);
    }

    // Sets value over range, over whatever was there.
    void set(TextRange range, Value value) {
        if (range.length <= 0)
            return;
        erase(range);
        const auto at = std::lower_bound(
            list.begin(), list.end(), range.location,
            [](const Run& run, qsizetype location) { return run.range.location < location; });
        list.insert(at, Run{range, std::move(value)});
    }

    // Follows an edit that replaced `removed` units at location with `added` units.
    void edit(qsizetype location, qsizetype removed, qsizetype added) {
        erase({location, removed});
        const qsizetype delta = added - removed;
        std::vector<Run> result;
        result.reserve(list.size() + 1);
        for (const Run& run : list) {
            const TextRange r = run.range;
            if (r.end() <= location) {
                result.push_back(run);
            } else if (r.location >= location) {
                result.push_back({{r.location + delta, r.length}, run.value});
            } else { // spans the edit point: split around the inserted units
                result.push_back({{r.location, location - r.location}, run.value});
                result.push_back({{location + added, r.end() - location}, run.value});
            }
        }
        list = std::move(result);
    }

    // The runs overlapping range, in order.
    template <typename Visit> void forEachIn(TextRange range, Visit&& visit) const {
        for (auto it = firstEndingAfter(range.location); it != list.end() && it->range.location < range.end();
             ++it)
            visit(*it);
    }

private:
    typename std::vector<Run>::const_iterator firstEndingAfter(qsizetype location) const {
        return std::upper_bound(list.begin(), list.end(), location,
                                [](qsizetype loc, const Run& run) { return loc < run.range.end(); });
    }
    typename std::vector<Run>::iterator firstEndingAfter(qsizetype location) {
        return std::upper_bound(list.begin(), list.end(), location,
                                [](qsizetype loc, const Run& run) { return loc < run.range.end(); });
    }

    std::vector<Run> list;
};

} // namespace tamb
