#pragma once

namespace tovra {

// What the search bar does after an item was chosen: close, complete the query with the item, or nothing.
enum class SearchBarChosenResult { close, complete, doNothing };

} // namespace tovra
