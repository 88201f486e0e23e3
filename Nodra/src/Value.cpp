/*
 * Implements the value tree: typed readers, copying, equality, lookup and editing, the factories
 * for new values, and the quoting used when text is written. Positions are byte offsets into a
 * shared Source, which turns them into lines and columns through tables built on first use.
 * Objects keep their pairs in order, with a hash index once there are enough of them. Edits don't
 * touch the source text; they leave marks on the object (a replaced flag, a removed range, a pair
 * without a key position) which the renderer later merges with that text.
 */
#include "Nodra/src/Internal.h"
#include "Platform/Text/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace nodra {

using detail::Access;

// ---------------------------------------------------------------------------------------------------------
// Errors

NodraParsingError::NodraParsingError(std::string message, TextRange range)
    : message_(std::move(message)), range_(range) {
    what_ = "line " + std::to_string(range_.start.line) + ", column " + std::to_string(range_.start.column) +
            ": " + message_;
}

NodraNonStrictParsingError::NodraNonStrictParsingError(std::vector<NodraParsingError> errors,
                                                       std::shared_ptr<NodraDocument> document)
    : errors_(std::move(errors)), document_(std::move(document)) {
    what_ = std::to_string(errors_.size()) + (errors_.size() == 1 ? " error" : " errors");
    if (!errors_.empty()) {
        what_ += "; the first at ";
        what_ += errors_.front().what();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Source

namespace {
// One running count is stored per this many bytes, so finding the code points before an offset
// scans at most 255 bytes instead of the whole text.
constexpr std::size_t blockSize = 256;

std::size_t countCodePoints(const char* p, const char* end) {
    std::size_t count = 0;
    for (; p < end; ++p) {
        // Bytes of the form 10xxxxxx continue a UTF-8 sequence and are passed over, so a two-byte
        // é counts once.
        count += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    }
    return count;
}
} // namespace

detail::Source::Source(std::string_view text) : text(text) {
    // The first line break decides for the whole text, even if later ones differ. New lines
    // written into the text use this ending.
    const std::size_t lineFeed = text.find('\n');
    if (lineFeed != std::string_view::npos && lineFeed > 0 && text[lineFeed - 1] == '\r') {
        lineEnding = "\r\n";
    }
}

// Builds both tables on the first call. call_once makes this work from const methods and from
// several threads at once: later callers wait and then see finished tables. The first entry is 0
// even for an empty text, so the searches below can step back one from upper_bound without leaving
// the vector.
const std::vector<std::uint32_t>& detail::Source::lineStarts() const {
    std::call_once(linesOnce_, [this] {
        const char* data = text.data();
        const std::size_t size = text.size();
        lineStarts_.push_back(0);
        // The pointer moves past the line feed it found, so a text ending in one gets a last,
        // empty line that starts at the text's size.
        for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', size - (p - data))));) {
            ++p;
            lineStarts_.push_back(static_cast<std::uint32_t>(p - data));
        }
        blockCodePoints_.reserve(size / blockSize + 1);
        std::size_t before = 0;
        // The bound is inclusive so that an offset equal to the size has an entry: a text of 512
        // bytes gets blocks 0, 1 and 2, the last of them empty, and codePointsBefore(512) reads
        // block 2.
        for (std::size_t block = 0; block * blockSize <= size; ++block) {
            blockCodePoints_.push_back(static_cast<std::uint32_t>(before));
            const std::size_t begin = block * blockSize;
            before += countCodePoints(data + begin, data + std::min(size, begin + blockSize));
        }
    });
    return lineStarts_;
}

std::size_t detail::Source::codePointsBefore(std::size_t offset) const {
    lineStarts(); // builds the block counts too
    const std::size_t block = offset / blockSize;
    return blockCodePoints_[block] + countCodePoints(text.data() + block * blockSize, text.data() + offset);
}

TextPosition detail::Source::position(std::size_t offset) const {
    offset = std::min(offset, text.size());
    const auto& starts = lineStarts();
    const auto it = std::upper_bound(starts.begin(), starts.end(), static_cast<std::uint32_t>(offset));
    const std::size_t lineIndex = static_cast<std::size_t>(it - starts.begin()) - 1;
    const std::size_t column = codePointsBefore(offset) - codePointsBefore(starts[lineIndex]) + 1;
    return {offset, lineIndex + 1, column};
}

std::size_t detail::Source::lineStart(std::size_t offset) const {
    offset = std::min(offset, text.size());
    const auto& starts = lineStarts();
    return *(std::upper_bound(starts.begin(), starts.end(), static_cast<std::uint32_t>(offset)) - 1);
}

std::string_view detail::Source::lineIndent(std::size_t offset) const {
    const std::size_t start = lineStart(offset);
    std::size_t end = start;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) {
        ++end;
    }
    return std::string_view(text).substr(start, end - start);
}

// Takes the whole indentation of the first indented line that holds something as the step, or four
// spaces when there is none. Lines of blanks alone are passed over, since their width says nothing
// about the layout. Computed once, like the line table.
const std::string& detail::Source::indentUnit() const {
    std::call_once(unitOnce_, [this] {
        std::size_t lineStart = 0;
        while (lineStart < text.size()) {
            std::size_t end = lineStart;
            while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) {
                ++end;
            }
            if (end > lineStart && end < text.size() && text[end] != '\n' && text[end] != '\r') {
                unit_ = text.substr(lineStart, end - lineStart);
                // Any tab reduces the step to a single tab, so a first indented line that is
                // already two tabs deep doesn't double it.
                if (unit_.find('\t') != std::string::npos) {
                    unit_ = "\t";
                }
                return;
            }
            const std::size_t next = text.find('\n', lineStart);
            if (next == std::string::npos) {
                break;
            }
            lineStart = next + 1;
        }
        unit_ = "    ";
    });
    return unit_;
}

// ---------------------------------------------------------------------------------------------------------
// NodraValue readers

ObjectPtr NodraValue::asObject() const {
    if (kind_ != Kind::Object) {
        return nullptr;
    }
    // The result shares ownership with the tree and is mutable, so edits through it change the
    // tree itself. shared_from_this needs the value to be owned by a shared_ptr already, which the
    // factories see to.
    return std::static_pointer_cast<NodraObject>(std::const_pointer_cast<NodraValue>(shared_from_this()));
}

ArrayPtr NodraValue::asArray() const {
    if (kind_ != Kind::Array) {
        return nullptr;
    }
    return std::static_pointer_cast<NodraArray>(std::const_pointer_cast<NodraValue>(shared_from_this()));
}

std::optional<std::string> NodraValue::asString() const {
    if (kind_ != Kind::String) {
        return std::nullopt;
    }
    return static_cast<const NodraStringLiteral*>(this)->value();
}

std::optional<bool> NodraValue::asBool() const {
    if (kind_ != Kind::Bool) {
        return std::nullopt;
    }
    return static_cast<const NodraBoolLiteral*>(this)->value();
}

std::optional<std::int64_t> NodraValue::asInt() const {
    if (kind_ == Kind::Int) {
        return static_cast<const NodraIntLiteral*>(this)->value();
    }
    if (kind_ == Kind::Double) {
        // A number literal is an integer as well when its value is one: 13.0 and 1e3 read as 13 and 1000.
        const double d = static_cast<const NodraDoubleLiteral*>(this)->value();
        // The upper bound is exclusive because 2^63 itself doesn't fit in an int64, while the
        // lower bound, -2^63, does. NaN fails the comparisons, and 13.5 fails the trunc test, so
        // both give an empty result instead of a rounded one.
        if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && std::trunc(d) == d) {
            return static_cast<std::int64_t>(d);
        }
    }
    return std::nullopt;
}

std::shared_ptr<const NodraNumberLiteral> NodraValue::asNumberLiteral() const {
    if (kind_ != Kind::Int && kind_ != Kind::Double) {
        return nullptr;
    }
    return std::static_pointer_cast<const NodraNumberLiteral>(shared_from_this());
}

std::optional<Color> NodraValue::asColor() const {
    if (kind_ != Kind::Int) {
        return std::nullopt;
    }
    return static_cast<const NodraIntLiteral*>(this)->color();
}

std::optional<std::string> NodraValue::asIdentifier() const {
    if (kind_ != Kind::Identifier) {
        return std::nullopt;
    }
    return static_cast<const NodraIdentifier*>(this)->text();
}

std::optional<std::pair<std::size_t, std::size_t>> NodraValue::sourceSpan() const {
    if (begin_ == detail::none) {
        return std::nullopt;
    }
    return std::pair<std::size_t, std::size_t>{begin_, end_};
}

// A deep copy: containers clone their contents, and only values are handed on, not the source or
// the marks left by edits. Cloning a document gives a copy of its root, so the result is not
// itself a document.
ValuePtr NodraValue::clone() const {
    switch (kind_) {
    case Kind::Identifier:
        return std::make_shared<NodraIdentifier>(NodraIdentifier::Token{},
                                                 static_cast<const NodraIdentifier*>(this)->text());
    case Kind::Document:
        return static_cast<const NodraDocument*>(this)->root()->clone();
    case Kind::Object: {
        const auto& object = static_cast<const NodraObject&>(*this);
        auto copy = std::make_shared<NodraObject>(NodraObject::Token{}, object.isConfigRoot());
        for (const auto& [key, value] : object) {
            copy->set(key, value->clone());
        }
        return copy;
    }
    case Kind::Array: {
        std::vector<ValuePtr> elements;
        for (const auto& element : static_cast<const NodraArray&>(*this)) {
            elements.push_back(element->clone());
        }
        return std::make_shared<NodraArray>(NodraArray::Token{}, std::move(elements));
    }
    case Kind::Null:
        return toNodra(nullptr);
    case Kind::Bool:
        return toNodra(static_cast<const NodraBoolLiteral*>(this)->value());
    case Kind::String:
        return toNodra(static_cast<const NodraStringLiteral*>(this)->value());
    case Kind::Error:
        return std::make_shared<NodraErrorValue>(NodraErrorValue::Token{});
    case Kind::Int: {
        const auto* literal = static_cast<const NodraIntLiteral*>(this);
        // The form goes along with the number, or a copied colour would be written in decimal.
        return std::make_shared<NodraIntLiteral>(NodraIntLiteral::Token{}, literal->value(),
                                                 literal->colorForm());
    }
    case Kind::Double:
        break;
    }
    return toNodraDouble(static_cast<const NodraDoubleLiteral*>(this)->value());
}

// ---------------------------------------------------------------------------------------------------------
// Equality

bool NodraValue::equals(const NodraValue& other) const {
    if (this == &other) {
        // An error value equals nothing, not even itself.
        return kind_ != Kind::Error;
    }
    // Kinds aren't converted: the integer 13 and the double 13.0 differ here, although asInt reads
    // 13 from both.
    if (kind_ != other.kind_) {
        return false;
    }
    switch (kind_) {
    case Kind::Identifier:
        return static_cast<const NodraIdentifier&>(*this).text() ==
               static_cast<const NodraIdentifier&>(other).text();
    case Kind::Document: {
        const auto& a = static_cast<const NodraDocument&>(*this).root();
        const auto& b = static_cast<const NodraDocument&>(other).root();
        return equal(a, b);
    }
    case Kind::Object: {
        const auto& a = static_cast<const NodraObject&>(*this);
        const auto& b = static_cast<const NodraObject&>(other);
        // Pairs are matched by key, so their order doesn't matter. Comparing the counts first
        // rules out an object that merely holds more pairs than this one.
        if (a.count() != b.count()) {
            return false;
        }
        for (const auto& [key, value] : a) {
            const ValuePtr theirs = b.value(key);
            if (!theirs || !value->equals(*theirs)) {
                return false;
            }
        }
        return true;
    }
    case Kind::Array: {
        const auto& a = static_cast<const NodraArray&>(*this).elements();
        const auto& b = static_cast<const NodraArray&>(other).elements();
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!a[i]->equals(*b[i])) {
                return false;
            }
        }
        return true;
    }
    case Kind::Null:
        return true;
    case Kind::Bool:
        return static_cast<const NodraBoolLiteral&>(*this).value() ==
               static_cast<const NodraBoolLiteral&>(other).value();
    case Kind::String:
        return static_cast<const NodraStringLiteral&>(*this).value() ==
               static_cast<const NodraStringLiteral&>(other).value();
    case Kind::Error:
        return false;
    case Kind::Int: {
        const auto& a = static_cast<const NodraIntLiteral&>(*this);
        const auto& b = static_cast<const NodraIntLiteral&>(other);
        // A colour and a plain integer differ even with the same number behind them: #0000ff is
        // not 255. Two colours are compared by the colour they stand for and not by their form.
        if (a.isColor() != b.isColor()) {
            return false;
        }
        if (a.isColor()) {
            return a.color() == b.color();
        }
        return a.value() == b.value();
    }
    case Kind::Double:
        return static_cast<const NodraDoubleLiteral&>(*this).value() ==
               static_cast<const NodraDoubleLiteral&>(other).value();
    }
    return false;
}

bool equal(const ValuePtr& a, const ValuePtr& b) {
    if (!a || !b) {
        return !a && !b;
    }
    return a->equals(*b);
}

// ---------------------------------------------------------------------------------------------------------
// Literals

std::optional<Color> NodraIntLiteral::color() const {
    switch (form_) {
    case ColorForm::None:
        return std::nullopt;
    case ColorForm::Rgb:
        return Color::fromRgb(static_cast<std::uint32_t>(value_));
    case ColorForm::Argb:
        break;
    }
    return Color::fromArgb(static_cast<std::uint32_t>(value_));
}

// Unlike asInt, this gives a number in every case: fractions are cut off (-2.7 gives -2), values
// out of range stop at the nearest limit (1e19 gives INT64_MAX) and NaN gives 0. The limits are
// tested before the cast because converting an out-of-range double is undefined in C++.
std::int64_t NodraNumberLiteral::int64Value() const {
    if (kind() == Kind::Int) {
        return static_cast<const NodraIntLiteral*>(this)->value();
    }
    const double d = static_cast<const NodraDoubleLiteral*>(this)->value();
    if (std::isnan(d)) {
        return 0;
    }
    if (d >= 9223372036854775808.0) {
        return INT64_MAX;
    }
    if (d < -9223372036854775808.0) {
        return INT64_MIN;
    }
    return static_cast<std::int64_t>(d);
}

double NodraNumberLiteral::doubleValue() const {
    if (kind() == Kind::Int) {
        // Integers beyond 2^53 may round to a neighbouring double: 9007199254740993 becomes
        // 9007199254740992.
        return static_cast<double>(static_cast<const NodraIntLiteral*>(this)->value());
    }
    return static_cast<const NodraDoubleLiteral*>(this)->value();
}

NodraIdentifier::NodraIdentifier(Token, std::string text, std::shared_ptr<const detail::Source> source,
                                 std::uint32_t begin, std::uint32_t end)
    : NodraValue(Kind::Identifier), text_(std::move(text)), source_(std::move(source)) {
    Access::setSpan(*this, begin, end);
}

std::optional<TextRange> NodraIdentifier::range() const {
    // Only an identifier with both a source and a position has a range. It holds the source
    // itself, so the range can be worked out without the document.
    if (!source_ || Access::begin(*this) == detail::none) {
        return std::nullopt;
    }
    return source_->range(Access::begin(*this), Access::end(*this));
}

// ---------------------------------------------------------------------------------------------------------
// Document

NodraDocument::NodraDocument(Token, ValuePtr root, std::shared_ptr<const detail::Source> source, bool config)
    : NodraValue(Kind::Document), root_(std::move(root)), source_(std::move(source)), config_(config) {
    // The document's span is the whole text, including what lies around the root. The source is
    // dereferenced here, so it must not be null.
    Access::setSpan(*this, 0, static_cast<std::uint32_t>(source_->text.size()));
}

const std::string& NodraDocument::text() const {
    return source_->text;
}

TextRange NodraDocument::range(std::size_t beginOffset, std::size_t endOffset) const {
    return source_->range(beginOffset, std::max(beginOffset, endOffset));
}

// ---------------------------------------------------------------------------------------------------------
// Object

NodraObject::NodraObject(Token, bool configRoot) : NodraValue(Kind::Object), configRoot_(configRoot) {}

namespace {

// Below this many pairs find scans them in order and no index is kept.
constexpr std::size_t indexThreshold = 12;

std::size_t hashKey(std::string_view key) {
    return std::hash<std::string_view>{}(key);
}

// Compares addresses, not contents: the question is whether this very node lies in the tree.
// Documents need no branch, since set and array unwrap them before storing.
bool containsNode(const NodraValue& tree, const NodraValue* target) {
    if (&tree == target) {
        return true;
    }
    if (tree.kind() == Kind::Object) {
        for (const auto& [key, value] : static_cast<const NodraObject&>(tree)) {
            if (containsNode(*value, target)) {
                return true;
            }
        }
    } else if (tree.kind() == Kind::Array) {
        for (const auto& element : static_cast<const NodraArray&>(tree)) {
            if (containsNode(*element, target)) {
                return true;
            }
        }
    }
    return false;
}

// Keeps documents out of the inside of a tree, however many are nested in one another. A null goes
// straight through, which leaves it to the callers to reject.
ValuePtr unwrapDocument(ValuePtr value) {
    while (value && value->kind() == Kind::Document) {
        value = static_cast<const NodraDocument&>(*value).root();
    }
    return value;
}

} // namespace

// Gives the first pair with the key, or npos. The index is an open-addressed table whose size is a
// power of two, so the mask stands in for a modulo. An entry holds the member's position plus one,
// with 0 for a free slot; a search steps on from the hashed slot until it meets the key or a free
// slot. It ends because indexInsert and rebuildIndex keep at least half of the table free.
std::size_t NodraObject::find(std::string_view key) const {
    if (index_.empty()) {
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (members_[i].key == key) {
                return i;
            }
        }
        return npos;
    }
    const std::size_t mask = index_.size() - 1;
    for (std::size_t slot = hashKey(key) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = index_[slot];
        if (entry == 0) {
            return npos;
        }
        if (members_[entry - 1].key == key) {
            return entry - 1;
        }
    }
}

// Call this after the member has been added, as the tests use the new size. With 12 pairs the
// table has 64 slots; adding the 32nd makes (32 + 1) * 2 = 66 exceed that, and the rebuild moves
// to 128.
void NodraObject::indexInsert(std::size_t memberIndex) {
    if (index_.empty()) {
        if (members_.size() < indexThreshold) {
            return;
        }
        rebuildIndex();
        return;
    }
    if ((members_.size() + 1) * 2 > index_.size()) {
        rebuildIndex();
        return;
    }
    const std::size_t mask = index_.size() - 1;
    std::size_t slot = hashKey(members_[memberIndex].key) & mask;
    while (index_[slot] != 0) {
        if (members_[index_[slot] - 1].key == members_[memberIndex].key) {
            return; // the earlier pair stays the one found
        }
        slot = (slot + 1) & mask;
    }
    index_[slot] = static_cast<std::uint32_t>(memberIndex + 1);
}

// Clearing first means that an object which has shrunk below the threshold goes back to the plain
// scan. Members are entered in order and a later duplicate is skipped, so the index gives the same
// first pair as the scan would.
void NodraObject::rebuildIndex() {
    index_.clear();
    if (members_.size() < indexThreshold) {
        return;
    }
    std::size_t size = 32;
    while (size < members_.size() * 4) {
        size *= 2;
    }
    index_.assign(size, 0);
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        std::size_t slot = hashKey(members_[i].key) & mask;
        bool duplicate = false;
        while (index_[slot] != 0) {
            if (members_[index_[slot] - 1].key == members_[i].key) {
                duplicate = true;
                break;
            }
            slot = (slot + 1) & mask;
        }
        if (!duplicate) {
            index_[slot] = static_cast<std::uint32_t>(i + 1);
        }
    }
}

ValuePtr NodraObject::value(std::string_view key) const {
    const std::size_t i = find(key);
    return i == npos ? nullptr : members_[i].value;
}

// Follows the keys down through nested objects; the last key may lead to any kind of value. An
// empty path, a missing key, or a step that isn't an object before the end gives null.
ValuePtr NodraObject::lookup(const std::string_view* path, std::size_t count) const {
    if (count == 0) {
        return nullptr;
    }
    const NodraObject* object = this;
    for (std::size_t i = 0;; ++i) {
        ValuePtr v = object->value(path[i]);
        if (!v || i + 1 == count) {
            return v;
        }
        if (v->kind() != Kind::Object) {
            return nullptr;
        }
        // The local pointer is gone after this turn, but the object lives on because its parent
        // still holds it.
        object = static_cast<const NodraObject*>(v.get());
    }
}

ValuePtr NodraObject::operator[](std::initializer_list<std::string_view> path) const {
    return lookup(path.begin(), path.size());
}

ValuePtr NodraObject::operator[](const KeyPath& path) const {
    std::vector<std::string_view> views(path.begin(), path.end());
    return lookup(views.data(), views.size());
}

// Unwrapping comes first, so that a document holding null or holding this object is caught by the
// checks after it. The second check keeps the tree free of cycles: an object reachable from itself
// would make clone, equals and rendering recurse without end.
void NodraObject::set(std::string_view key, ValuePtr value) {
    value = unwrapDocument(std::move(value));
    if (!value) {
        throw std::invalid_argument("nodra::NodraObject::set: null value");
    }
    if ((value->kind() == Kind::Object || value->kind() == Kind::Array) && containsNode(*value, this)) {
        throw std::invalid_argument("nodra::NodraObject::set: the value contains the object");
    }
    const std::size_t i = find(key);
    if (i != npos) {
        Member& member = members_[i];
        // Setting the very node that is already there isn't an edit, so its source text stays in
        // use. Otherwise the pair keeps its place and its key's text, and the flag has only the
        // value written anew.
        if (member.value != value) {
            member.value = std::move(value);
            member.replaced = true;
        }
        return;
    }
    // A new pair has no key position, which is how the renderer tells it from a parsed one.
    // Setting a key again after removing it also ends here, so the pair moves to the end.
    Member member;
    member.key = std::string(key);
    member.value = std::move(value);
    members_.push_back(std::move(member));
    indexInsert(members_.size() - 1);
}

// Creates the steps that are missing and replaces those that aren't objects: setting the path a, b
// to 1 on { a: 5 } gives { a: { b: 1 } }. Each new step is attached before the walk goes into it.
void NodraObject::setAt(const KeyPath& path, ValuePtr value) {
    if (path.empty()) {
        throw std::invalid_argument("nodra::NodraObject::setAt: empty key path");
    }
    NodraObject* object = this;
    ObjectPtr holder;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        ValuePtr next = object->value(path[i]);
        if (!next || next->kind() != Kind::Object) {
            next = emptyObject();
            object->set(path[i], next);
        }
        holder = std::static_pointer_cast<NodraObject>(next);
        object = holder.get();
    }
    object->set(path.back(), std::move(value));
}

namespace {

using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

bool inRanges(const Ranges& ranges, std::size_t offset) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const auto& r) { return r.first <= offset && offset < r.second; });
}

// True when no comment holds `offset`, lexing from `from`, a place outside comments (the end of an earlier
// value or the object's start): only blanks, comments, commas and removed text lie between.
bool outsideComments(const std::string& s, std::size_t from, std::size_t offset, const Ranges& removed) {
    std::size_t i = from;
    while (i < offset) {
        // Removed text is stepped over byte by byte without being lexed, so a comment mark inside
        // it can't hide a comma that is still there.
        if (inRanges(removed, i)) {
            ++i;
        } else if (s.compare(i, 2, "//") == 0) {
            i = std::min(s.find('\n', i), s.size());
            if (offset < i) {
                return false;
            }
        } else if (s.compare(i, 2, "/*") == 0) {
            const std::size_t close = s.find("*/", i + 2);
            i = close == std::string::npos ? s.size() : close + 2;
            if (offset < i) {
                return false;
            }
        } else {
            ++i;
        }
    }
    return true;
}

// The comma that separates the pair beginning at `offset` from the pair before it: only blanks, line breaks
// and removed text lie between, and no comment holds it (a line comment may end in a comma). `from` is where
// lexing may start (see outsideComments). Gives detail::none when there is none.
std::size_t commaBefore(const std::string& s, std::size_t offset, std::uint32_t open, const Ranges& removed,
                        std::size_t from) {
    std::size_t q = offset;
    while (q > 0) {
        const char c = s[q - 1];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || inRanges(removed, q - 1)) {
            --q;
        } else {
            break;
        }
    }
    // The comma has to lie after the object's own '{', or it would belong to an outer list. In "a:
    // 1 // x,\nb: 2" the scan back from b meets the comma inside the comment, and outsideComments
    // turns it down.
    if (q > 0 && s[q - 1] == ',' && (open == detail::none || q - 1 > open) &&
        outsideComments(s, from, q - 1, removed)) {
        return q - 1;
    }
    return detail::none;
}

// The source range that removing a parsed pair deletes: its own line(s) when it stands alone on them,
// else the pair with the comma after it (or, for the last pair, the comma before it). The last pair of a
// list with commas between pairs takes the comma before it along, so that none is left dangling.
std::pair<std::uint32_t, std::uint32_t> removalRange(const detail::Source& source,
                                                     const NodraObject::Member& m, std::uint32_t open,
                                                     const Ranges& removed, bool last, std::size_t from) {
    // Works in three steps: test whether only blanks stand before the key on its line, find where
    // the pair ends with its comma and a comment behind it, then choose between whole lines and a
    // piece of a line.
    const std::string& s = source.text;
    const std::size_t n = s.size();
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };

    const std::size_t lineStart = source.lineStart(m.keyBegin);
    bool aloneBefore = true;
    for (std::size_t i = lineStart; i < m.keyBegin; ++i) {
        if (!isBlank(s[i])) {
            aloneBefore = false;
            break;
        }
    }
    std::size_t p = m.slotEnd;
    if (m.comma != detail::none) {
        p = m.comma + 1;
    }
    while (p < n && isBlank(s[p])) {
        ++p;
    }
    // Kept from before the comment scan for pairs that share a line: removing a from { a: 1, b: 2
    // } deletes up to b and leaves { b: 2 }.
    const std::size_t afterComma = p;
    // A comment after the pair on the same line belongs to it.
    if (p + 1 < n && s[p] == '/' && s[p + 1] == '/') {
        while (p < n && s[p] != '\n') {
            ++p;
        }
    } else if (p + 1 < n && s[p] == '/' && s[p + 1] == '*') {
        const std::size_t close = s.find("*/", p + 2);
        // A block comment goes with the pair only if it closes on the same line. One that runs on,
        // or has no end, stays in the text and keeps the pair from counting as alone.
        if (close != std::string::npos && s.find('\n', p) > close) {
            p = close + 2;
            while (p < n && isBlank(s[p])) {
                ++p;
            }
        }
    }
    const bool aloneAfter = p >= n || s[p] == '\n';
    // Whole lines are taken only when they hold nothing but the pair, and not from a line that
    // starts at or before the '{', as the brace would go with them.
    if (aloneBefore && aloneAfter && !(open != detail::none && lineStart <= open)) {
        // With "a": 1, on one line and the last pair "b": 2 on the next, deleting just the second
        // line would leave a comma after 1. The range then starts at that comma, and "a": 1
        // becomes the last pair.
        const std::size_t comma =
            last && m.comma == detail::none ? commaBefore(s, lineStart, open, removed, from) : detail::none;
        if (comma != detail::none) {
            // From the comma to the end of the pair's line, its line ending kept.
            std::size_t end = p;
            // The scan above passed over '\r' as a blank. Stepping back leaves it in the text, so
            // a CRLF ending stays whole.
            while (end > m.slotEnd && isBlank(s[end - 1])) {
                --end;
            }
            return {static_cast<std::uint32_t>(comma), static_cast<std::uint32_t>(end)};
        }
        return {static_cast<std::uint32_t>(lineStart), static_cast<std::uint32_t>(p < n ? p + 1 : n)};
    }
    if (m.comma != detail::none) {
        return {m.keyBegin, static_cast<std::uint32_t>(afterComma)};
    }
    // Last pair of a line: take the comma before it.
    const std::size_t comma = commaBefore(s, m.keyBegin, open, removed, from);
    // Removing b from { a: 1, b: 2 } takes ", b: 2" and leaves { a: 1 }.
    if (comma != detail::none) {
        return {static_cast<std::uint32_t>(comma), m.slotEnd};
    }
    return {m.keyBegin, m.slotEnd};
}

} // namespace

// A parsed pair leaves behind the range of text to drop; a pair added in code has no text and is
// simply erased. The range has to be worked out before the erase, because it depends on the member
// and on its neighbours.
bool NodraObject::remove(std::string_view key) {
    const std::size_t i = find(key);
    if (i == npos) {
        return false;
    }
    const Member& member = members_[i];
    if (member.keyBegin != detail::none && source_) {
        const bool last = std::none_of(members_.begin() + static_cast<std::ptrdiff_t>(i) + 1, members_.end(),
                                       [](const Member& m) { return m.keyBegin != detail::none; });
        // Lexing for the comma before the pair starts after the value of the parsed pair before it.
        std::size_t from = open_ == detail::none ? 0 : open_ + 1;
        for (const Member& m : members_) {
            if (m.keyBegin != detail::none && m.slotEnd <= member.keyBegin) {
                from = std::max<std::size_t>(from, m.slotEnd);
            }
        }
        const auto range = removalRange(*source_, member, open_, removed_, last, from);
        // Inserted in sorted order, so the ranges stay ordered by their start whatever the order
        // of the removals.
        removed_.insert(std::upper_bound(removed_.begin(), removed_.end(), range), range);
    }
    members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(i));
    // Erasing moves the later members down by one, which makes the positions stored in the index
    // stale. A later pair with the same key, if there is one, is now the one found.
    rebuildIndex();
    return true;
}

// Makes a new node for the key, with its own hold on the source, so that its range can be asked
// for. A pair added in code has no place in the text and gives null, just as a missing key does.
std::shared_ptr<NodraIdentifier> NodraObject::keyNode(std::string_view key) const {
    const std::size_t i = find(key);
    if (i == npos || members_[i].keyBegin == detail::none || !source_) {
        return nullptr;
    }
    const Member& m = members_[i];
    return std::make_shared<NodraIdentifier>(NodraIdentifier::Token{}, m.key, source_, m.keyBegin, m.keyEnd);
}

std::vector<std::string> NodraObject::keys() const {
    std::vector<std::string> result;
    result.reserve(members_.size());
    for (const Member& m : members_) {
        result.push_back(m.key);
    }
    return result;
}

void NodraObject::forEach(const std::function<void(const std::string&, const ValuePtr&)>& body) const {
    // The pairs present at the start; the body may change the object (pairs it adds are not visited).
    const std::size_t count = members_.size();
    // The second test matters when the body removes pairs: the list may have become shorter than
    // the count taken at the start.
    for (std::size_t i = 0; i < count && i < members_.size(); ++i) {
        // Copies, because the body may erase this pair or make the vector reallocate while it is
        // still using them.
        const std::string key = members_[i].key;
        const ValuePtr value = members_[i].value;
        body(key, value);
    }
}

NodraObjectSequence NodraObject::sequence() const {
    return NodraObjectSequence(std::static_pointer_cast<const NodraObject>(shared_from_this()));
}

NodraObject::Iterator::value_type NodraObject::Iterator::operator*() const {
    const Member& m = object_->members_[index_];
    return {m.key, m.value};
}

std::optional<std::pair<std::string, ValuePtr>> NodraObjectSequence::next() {
    // The list is read again on each call, so pairs appended between calls are visited, unlike in
    // forEach.
    const auto& members = Access::members(*object_);
    if (index_ >= members.size()) {
        return std::nullopt;
    }
    const auto& m = members[index_++];
    return std::pair<std::string, ValuePtr>{m.key, m.value};
}

void detail::Access::finishParsed(NodraObject& o, std::uint32_t close, std::uint32_t begin,
                                  std::uint32_t end) {
    o.close_ = close;
    setSpan(o, begin, end);
}

// Adds a pair found in the text and returns the position of an earlier pair with the same key, or
// -1. Both pairs stay in the list, so the text can be written back in full, while find goes on
// giving the first.
std::ptrdiff_t detail::Access::addParsedMember(NodraObject& o, NodraObject::Member&& member) {
    if (o.firstKey_ == none) {
        o.firstKey_ = member.keyBegin;
    }
    // Looked up before the new pair is added; afterwards a key seen for the first time would find
    // itself.
    const std::size_t existing = o.find(member.key);
    o.members_.push_back(std::move(member));
    o.indexInsert(o.members_.size() - 1);
    return existing == NodraObject::npos ? -1 : static_cast<std::ptrdiff_t>(existing);
}

// ---------------------------------------------------------------------------------------------------------
// Array

NodraArray::NodraArray(Token, std::vector<ValuePtr> elements)
    : NodraValue(Kind::Array), elements_(std::move(elements)) {}

void NodraArray::forEach(const std::function<void(const ValuePtr&)>& body) const {
    const std::size_t count = elements_.size();
    for (std::size_t i = 0; i < count && i < elements_.size(); ++i) {
        const ValuePtr element = elements_[i];
        body(element);
    }
}

NodraArraySequence NodraArray::sequence() const {
    return NodraArraySequence(std::static_pointer_cast<const NodraArray>(shared_from_this()));
}

ValuePtr NodraArraySequence::next() {
    const auto& elements = array_->elements();
    // Null can mark the end because array refuses null elements.
    return index_ < elements.size() ? elements[index_++] : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Construction

ObjectPtr emptyConfig() {
    // The flag marks the object as a config root, which is written without braces when it is the
    // outermost value.
    return std::make_shared<NodraObject>(NodraObject::Token{}, true);
}

ObjectPtr emptyObject() {
    return std::make_shared<NodraObject>(NodraObject::Token{}, false);
}

// Takes the list by value, so elements can be unwrapped in place without touching the caller's. A
// null throws, since the code that walks arrays dereferences elements without a test.
ArrayPtr array(std::vector<ValuePtr> elements) {
    for (auto& element : elements) {
        element = unwrapDocument(std::move(element));
        if (!element) {
            throw std::invalid_argument("nodra::array: null element");
        }
    }
    return std::make_shared<NodraArray>(NodraArray::Token{}, std::move(elements));
}

ObjectPtr object(std::vector<std::pair<std::string, ValuePtr>> elements) {
    auto result = emptyObject();
    for (auto& [key, value] : elements) {
        // Going through set applies the same checks as later edits. With a repeated key the last
        // value wins but keeps the first one's place: a: 1, b: 2, a: 3 gives a: 3, b: 2.
        result->set(key, std::move(value));
    }
    return result;
}

std::shared_ptr<NodraStringLiteral> toNodra(std::string_view text) {
    return std::make_shared<NodraStringLiteral>(NodraStringLiteral::Token{}, std::string(text));
}
std::shared_ptr<NodraStringLiteral> toNodra(const std::string& text) {
    return std::make_shared<NodraStringLiteral>(NodraStringLiteral::Token{}, text);
}
// Without this overload a string literal would become a bool, since C++ prefers the built-in
// pointer-to-bool conversion over building a string or a string_view.
std::shared_ptr<NodraStringLiteral> toNodra(const char* text) {
    return toNodra(std::string_view(text));
}
std::shared_ptr<NodraBoolLiteral> toNodra(bool value) {
    return std::make_shared<NodraBoolLiteral>(NodraBoolLiteral::Token{}, value);
}
std::shared_ptr<NodraNullLiteral> toNodra(std::nullptr_t) {
    return std::make_shared<NodraNullLiteral>(NodraNullLiteral::Token{});
}
std::shared_ptr<NodraIntLiteral> toNodra(Color color) {
    // An opaque colour drops its alpha and takes the short form: 0xFF3366CC is stored as 0x3366CC
    // and written #3366cc, while 0x803366CC keeps all eight digits.
    if (color.alpha() == 0xFF) {
        return std::make_shared<NodraIntLiteral>(NodraIntLiteral::Token{}, color.argb & 0xFFFFFFu,
                                                 ColorForm::Rgb);
    }
    return std::make_shared<NodraIntLiteral>(NodraIntLiteral::Token{}, color.argb, ColorForm::Argb);
}
std::shared_ptr<NodraIntLiteral> toNodraInt(std::int64_t value) {
    return std::make_shared<NodraIntLiteral>(NodraIntLiteral::Token{}, value);
}
std::shared_ptr<NodraDoubleLiteral> toNodraDouble(double value) {
    return std::make_shared<NodraDoubleLiteral>(NodraDoubleLiteral::Token{}, value);
}

// ---------------------------------------------------------------------------------------------------------
// Keys

std::size_t detail::visibleSequenceLength(std::string_view s, std::size_t i) {
    const std::size_t length = platform::text::utf8SequenceLength(s, i);
    // Zero stands both for a malformed sequence and for a separator or format character. The
    // length is tested first, so only a well-formed sequence is decoded.
    if (length == 0 || platform::text::isSeparatorOrFormat(platform::text::utf8Decode(s, i, length))) {
        return 0;
    }
    return length;
}

// True when the key can be written without quotes: it isn't empty, each character is allowed at
// its place, and dots neither follow one another nor end the key, so "a..b" and "a." both need
// quotes.
bool detail::isBareKey(std::string_view key) {
    if (key.empty()) {
        return false;
    }
    unsigned char previous = 0;
    for (std::size_t i = 0; i < key.size();) {
        const std::size_t length = identifierCharLength(key, i, i == 0);
        if (length == 0 || (key[i] == '.' && previous == '.')) {
            return false;
        }
        // The first byte of the character is enough for the dot test, since '.' is a single byte
        // and no multi-byte sequence begins with it.
        previous = static_cast<unsigned char>(key[i]);
        i += length;
    }
    return previous != '.';
}

void detail::appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = platform::text::utf8SequenceLength(text, i);
            // A byte that starts no valid sequence is replaced by an escaped U+FFFD, and the scan
            // moves on by that one byte, so valid text right after it is kept.
            if (length == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(text, i, length);
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\u00";
                out += platform::text::upperHexDigit(c >> 4);
                out += platform::text::upperHexDigit(c);
            } else {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
    out += '"';
}

void detail::appendKey(std::string& out, std::string_view key) {
    // Keywords aren't singled out here, unlike in the renderer's handling of identifier values.
    if (isBareKey(key)) {
        out += key;
    } else {
        appendQuoted(out, key);
    }
}

} // namespace nodra
