#pragma once

#include "Ostrel/values/LuaUserValue.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/Util/Disposable.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tovra {

// The entries of one folder, pulled one at a time. Whoever obtained it disposes it (toArray() does so
// itself); implementations that hold an OS resource also release it when destroyed, and releasing twice
// does nothing. One consumer at a time, on any thread.
//
// Scripts advance it with "next" and "toArray", which run off the main thread (FileIteratorLua.cpp).
class FileIterator : public Disposable, public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("FileIterator")

    // The next file, or nothing once the listing is exhausted. Throws TovraError when the listing
    // cannot go on.
    virtual std::optional<File> next() = 0;

    // Once next() gave nothing: why the listing ended before the folder's end although the entries given
    // are worth showing (a damaged archive, read up to the damage); none for a whole listing.
    virtual std::optional<TovraError> incompleteness() const { return std::nullopt; }

    // The remaining files, at most limit of them when limit > 0 (next() is then called at most limit
    // times). Disposes the iterator exactly once, also when next() fails, which gives no partial result.
    std::vector<File> toArray(std::int64_t limit);

    // The table every iterator shares.
    ostrel::LuaMembers luaMembers() const final;
};

} // namespace tovra
