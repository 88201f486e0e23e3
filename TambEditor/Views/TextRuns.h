#pragma once

#include "TambEditor/Model/TextRange.h"

#include <algorithm>
#include <iterator>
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
        const auto first = firstEndingAfter(range.location);
        auto last = first;
        std::vector<Run> kept; // the parts of the overlapping runs outside range
        for (; last != list.end() && last->range.location < range.end(); ++last) {
            const TextRange r = last->range;
            if (r.location < range.location)
                kept.push_back({{r.location, range.location - r.location}, last->value});
            if (r.end() > range.end())
                kept.push_back({{range.end(), r.end() - range.end()}, last->value});
        }
        const auto at = list.erase(first, last);
        list.insert(at, kept.begin(), kept.end());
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

    // Replaces whatever lies in range by runs, which are sorted and lie inside it.
    // The runs overlapping range are overwritten in place, so the runs after it move at most once.
    void replace(TextRange range, std::vector<Run> runs) {
        if (range.length <= 0) {
            const auto at = std::lower_bound(
                list.begin(), list.end(), range.location,
                [](const Run& run, qsizetype location) { return run.range.location < location; });
            list.insert(at, std::make_move_iterator(runs.begin()), std::make_move_iterator(runs.end()));
            return;
        }
        const auto first = firstEndingAfter(range.location);
        auto last = first;
        while (last != list.end() && last->range.location < range.end())
            ++last;
        std::vector<Run> middle; // the overlapping runs' parts before range, runs, then the parts after it
        middle.reserve(runs.size() + 2);
        if (first != last && first->range.location < range.location)
            middle.push_back({{first->range.location, range.location - first->range.location}, first->value});
        std::move(runs.begin(), runs.end(), std::back_inserter(middle));
        if (first != last && std::prev(last)->range.end() > range.end()) {
            const Run& end = *std::prev(last);
            middle.push_back({{range.end(), end.range.end() - range.end()}, end.value});
        }
        const auto index = first - list.begin();
        const size_t count = size_t(last - first);
        const size_t common = std::min(count, middle.size());
        std::move(middle.begin(), middle.begin() + qsizetype(common), list.begin() + index);
        if (middle.size() > count)
            list.insert(list.begin() + index + qsizetype(count),
                        std::make_move_iterator(middle.begin() + qsizetype(count)),
                        std::make_move_iterator(middle.end()));
        else
            list.erase(list.begin() + index + qsizetype(common), list.begin() + index + qsizetype(count));
    }

    // Follows an edit that replaced `removed` units at location with `added` units.
    void edit(qsizetype location, qsizetype removed, qsizetype added) {
        erase({location, removed});
        const qsizetype delta = added - removed;
        auto it = firstEndingAfter(location);
        if (it != list.end() && it->range.location < location) { // spans the edit point: split around it
            const Run right{{location + added, it->range.end() - location}, it->value};
            it->range.length = location - it->range.location;
            it = list.insert(it + 1, right) + 1;
        }
        for (; it != list.end(); ++it)
            it->range.location += delta;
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
