/*
 * Writes a value tree back as text, either rebuilt or as the source text with only the edits
 * changed. Control enters at render or renderClean, which give a Renderer the output string and
 * start at top. Values that came from a text go through parsedObject and parsedArray, which copy
 * the source up to a changed place, write the change and move a cursor on; other values go through
 * fresh. Both paths meet in inSlot, so in render a parsed value inside a new one keeps its own
 * text. The line ending and pair style in force are shared state, swapped for each parsed object.
 */
#include "Nodra/src/Internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace nodra {

using detail::Access;
using detail::none;

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

bool isKeyword(std::string_view text) {
    return text == "true" || text == "false" || text == "null";
}

bool isContainer(const NodraValue& v) {
    return v.kind() == Kind::Object || v.kind() == Kind::Array;
}

// Plain integers are written in decimal. Colours are written as '#' and lowercase hex, padded with
// zeros to six digits, or to eight with alpha: 0xFF in Rgb form gives the digits ff, four zeros go
// before them, and the result is #0000ff.
void appendInt(std::string& out, const NodraIntLiteral& literal) {
    char buffer[32];
    switch (literal.colorForm()) {
    case ColorForm::None: {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, literal.value());
        out.append(buffer, result.ptr);
        return;
    }
    case ColorForm::Rgb:
    case ColorForm::Argb: {
        const bool alpha = literal.colorForm() == ColorForm::Argb;
        const std::uint32_t value =
            static_cast<std::uint32_t>(literal.value()) & (alpha ? 0xFFFFFFFFu : 0xFFFFFFu);
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
        const std::size_t digits = static_cast<std::size_t>(result.ptr - buffer);
        out += '#';
        out.append((alpha ? 8 : 6) - std::min<std::size_t>(digits, alpha ? 8 : 6), '0');
        out.append(buffer, result.ptr);
        return;
    }
    }
}

// Keeps the text readable as a double. to_chars gives the shortest form that reads back as the
// same value, so 13.0 comes out as 13 and gets .0 added, while 1e+30 has an e and stays as it is.
// NaN and the infinities become null.
void appendDouble(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += text;
    if (text.find_first_of(".e") == std::string_view::npos) {
        out += ".0";
    }
}

// How the pairs of an object are written: quoted keys, commas between pairs.
struct PairStyle {
    bool quoteKeys = false;
    bool commas = false;
};

// Where the pairs added in code go in a parsed object, and what is written around them: the prefix, the
// pairs (each after `indent`) with the separator between them, and the suffix.
struct Insertion {
    std::size_t begin = 0; // the text from begin to end is replaced
    std::size_t end = 0;
    bool ownLine = false; // starts a line: a line break goes first when the text before lacks one
    std::string prefix;
    std::string separator;
    std::string suffix;
    std::string indent;          // before each pair
    // Differs from indent when the object stands on one line: its pairs then get no indent, but
    // the closing brace of a value over several lines still lines up with the line holding '{'.
    std::string slotIndent;      // of the lines of a value written over several lines
    std::string unit;            // one step of indentation
    std::string_view openIndent; // of the line holding '{'
};

class Renderer {
public:
    // The string is held by reference, so it must outlive the Renderer. With clean set, source
    // text is ignored at every level.
    Renderer(std::string& out, bool clean) : out_(out), clean_(clean) {}

    void top(const NodraValue& value);

private:
    // A value in the slot of a container, on a line indented by `indent`.
    void inSlot(const NodraValue& value, std::string_view indent, std::string_view unit);
    void fresh(const NodraValue& value, std::string_view indent, std::string_view unit, bool top);
    void scalar(const NodraValue& value);
    void parsedContainer(const NodraValue& value);
    void parsedObject(const NodraObject& object);
    void parsedArray(const NodraArray& array);
    // The pairs of an object added in code, written as the insertion says.
    void newMembers(const NodraObject& object, const Insertion& insertion);
    void key(std::string_view key);

    std::string& out_;
    bool clean_;
    // Inside a parsed object: the line ending and the pair style of its text, for what is written fresh.
    std::string_view newline_ = "\n";
    PairStyle style_;
};

// A document with a text keeps what surrounds its root, such as comments before and after it,
// because everything outside the root's span is copied unchanged.
void Renderer::top(const NodraValue& value) {
    switch (value.kind()) {
    case Kind::Document: {
        const auto& document = static_cast<const NodraDocument&>(value);
        const auto& root = *document.root();
        const auto& source = Access::source(document);
        if (clean_ || !source) {
            top(root);
            return;
        }
        const std::string& text = source->text;
        const std::uint32_t begin = Access::begin(root);
        const std::uint32_t end = Access::end(root);
        // A root without a place in the text leaves nothing to copy around it; only the text's
        // indentation step is carried over.
        if (begin == none) {
            fresh(root, "", source->indentUnit(), true);
            return;
        }
        out_.append(text, 0, begin);
        if (isContainer(root)) {
            parsedContainer(root);
        } else {
            out_.append(text, begin, end - begin);
        }
        out_.append(text, end, std::string::npos);
        return;
    }
    case Kind::Object: {
        const auto& object = static_cast<const NodraObject&>(value);
        if (!clean_ && Access::source(object)) {
            parsedObject(object);
        } else {
            fresh(value, "", "    ", true);
        }
        return;
    }
    case Kind::Array: {
        const auto& array = static_cast<const NodraArray&>(value);
        if (!clean_ && Access::source(array)) {
            parsedArray(array);
        } else {
            fresh(value, "", "    ", true);
        }
        return;
    }
    default:
        scalar(value);
    }
}

void Renderer::inSlot(const NodraValue& value, std::string_view indent, std::string_view unit) {
    if (!clean_) {
        if (value.kind() == Kind::Object) {
            const auto& object = static_cast<const NodraObject&>(value);
            // A parsed root without braces can't stand in a slot as it is, so fresh writes it with
            // braces. Its members still come back through here and keep their text where they can.
            if (Access::source(object) && Access::open(object) != none) {
                parsedObject(object);
                return;
            }
        } else if (value.kind() == Kind::Array) {
            if (Access::source(static_cast<const NodraArray&>(value))) {
                parsedArray(static_cast<const NodraArray&>(value));
                return;
            }
        } else if (value.kind() == Kind::Document) {
            inSlot(*static_cast<const NodraDocument&>(value).root(), indent, unit);
            return;
        }
    }
    fresh(value, indent, unit, false);
}

void Renderer::scalar(const NodraValue& value) {
    switch (value.kind()) {
    case Kind::String:
        detail::appendQuoted(out_, static_cast<const NodraStringLiteral&>(value).value());
        return;
    case Kind::Int:
        appendInt(out_, static_cast<const NodraIntLiteral&>(value));
        return;
    case Kind::Double:
        appendDouble(out_, static_cast<const NodraDoubleLiteral&>(value).value());
        return;
    case Kind::Bool:
        out_ += static_cast<const NodraBoolLiteral&>(value).value() ? "true" : "false";
        return;
    case Kind::Identifier: {
        const std::string& text = static_cast<const NodraIdentifier&>(value).text();
        // An identifier spelled like a keyword would read back as that keyword, so true, false and
        // null are quoted, as is any text that can't stand bare.
        if (detail::isBareKey(text) && !isKeyword(text)) {
            out_ += text;
        } else {
            detail::appendQuoted(out_, text);
        }
        return;
    }
    default: // null, and error values, which have no text of their own here
        out_ += "null";
    }
}

// The indent is that of the line the value starts on, so the closing bracket returns to it while
// the contents get one unit more: with an indent of two spaces and a unit of four, pairs stand
// behind six spaces and '}' behind two.
void Renderer::fresh(const NodraValue& value, std::string_view indent, std::string_view unit, bool top) {
    switch (value.kind()) {
    case Kind::Document:
        fresh(*static_cast<const NodraDocument&>(value).root(), indent, unit, top);
        return;
    case Kind::Object: {
        const auto& object = static_cast<const NodraObject&>(value);
        // Only an outermost config root goes without braces, one pair after another at the left
        // margin, and with no pairs it writes nothing. Anywhere else it is written like any other
        // object.
        if (top && object.isConfigRoot()) {
            for (const auto& [name, member] : object) {
                key(name);
                out_ += ": ";
                inSlot(*member, "", unit);
                out_ += newline_;
            }
            return;
        }
        if (object.isEmpty()) {
            out_ += "{}";
            return;
        }
        const std::string inner = std::string(indent) + std::string(unit);
        out_ += '{';
        bool first = true;
        for (const auto& [name, member] : object) {
            // The line break below already parts the pairs. A comma joins it only when the
            // enclosing parsed object uses commas; the default style does not.
            if (!first && style_.commas) {
                out_ += ',';
            }
            first = false;
            out_ += newline_;
            out_ += inner;
            key(name);
            out_ += ": ";
            inSlot(*member, inner, unit);
        }
        out_ += newline_;
        out_ += indent;
        out_ += '}';
        return;
    }
    case Kind::Array: {
        const auto& elements = static_cast<const NodraArray&>(value).elements();
        if (elements.empty()) {
            out_ += "[]";
            return;
        }
        const bool flat = std::none_of(elements.begin(), elements.end(),
                                       [](const ValuePtr& element) { return isContainer(*element); });
        if (flat) {
            out_ += '[';
            for (std::size_t i = 0; i < elements.size(); ++i) {
                if (i > 0) {
                    out_ += ", ";
                }
                scalar(*elements[i]);
            }
            out_ += ']';
            return;
        }
        const std::string inner = std::string(indent) + std::string(unit);
        out_ += '[';
        out_ += newline_;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            out_ += inner;
            inSlot(*elements[i], inner, unit);
            if (i + 1 < elements.size()) {
                out_ += ',';
            }
            out_ += newline_;
        }
        out_ += indent;
        out_ += ']';
        return;
    }
    default:
        scalar(value);
    }
}

void Renderer::parsedContainer(const NodraValue& value) {
    if (value.kind() == Kind::Object) {
        parsedObject(static_cast<const NodraObject&>(value));
    } else {
        parsedArray(static_cast<const NodraArray&>(value));
    }
}

// Only containers are visited, since an edit may lie inside them. In [1, {a: 2}, 3] the text up to
// offset 4 is copied, the object writes itself and moves the cursor to 10, and the rest, ", 3]",
// is copied after the loop.
void Renderer::parsedArray(const NodraArray& array) {
    const std::string& text = Access::source(array)->text;
    std::size_t cursor = Access::begin(array);
    for (const auto& element : array.elements()) {
        if (!isContainer(*element)) {
            continue; // copied with the text around it
        }
        const std::size_t begin = Access::begin(*element);
        if (begin > cursor) {
            out_.append(text, cursor, begin - cursor);
        }
        parsedContainer(*element);
        cursor = std::max<std::size_t>(cursor, Access::end(*element));
    }
    const std::size_t end = Access::end(array);
    if (end > cursor) {
        out_.append(text, cursor, end - cursor);
    }
}

void Renderer::key(std::string_view key) {
    if (style_.quoteKeys) {
        detail::appendQuoted(out_, key);
    } else {
        detail::appendKey(out_, key);
    }
}

// Relies on parsedObject having set newline_ and style_ for this object. Prefix and suffix go once
// around the whole run and the separator between pairs: with ", " for both prefix and separator, {
// a: 1 } grows to { a: 1, b: 2, c: 3 }.
void Renderer::newMembers(const NodraObject& object, const Insertion& insertion) {
    // A braceless text may end without a line break, and the first new pair would then run into
    // its last line.
    if (insertion.ownLine && !out_.empty() && out_.back() != '\n') {
        out_ += newline_;
    }
    out_ += insertion.prefix;
    bool first = true;
    for (const auto& member : Access::members(object)) {
        if (member.keyBegin != none) {
            continue; // parsed: written with the text around it
        }
        if (!first) {
            out_ += insertion.separator;
        }
        first = false;
        out_ += insertion.indent;
        key(member.key);
        out_ += ": ";
        inSlot(*member.value, insertion.slotIndent, insertion.unit);
    }
    out_ += insertion.suffix;
}

bool firstOnLine(const detail::Source& source, std::size_t offset) {
    const std::string& text = source.text;
    for (std::size_t i = source.lineStart(offset); i < offset; ++i) {
        if (!isBlank(text[i])) {
            return false;
        }
    }
    return true;
}

// The indentation of the pairs and its step: from the first key when it begins its line, else the object's
// line and the text's step.
void indentationOf(const NodraObject& object, Insertion& insertion) {
    const detail::Source& source = *Access::source(object);
    const std::uint32_t open = Access::open(object);
    // The place of the first parsed key stays known after that pair is removed, so the layout can
    // still be read from it.
    const std::uint32_t firstKey = Access::firstKey(object);
    insertion.unit = source.indentUnit();
    insertion.openIndent = open != none ? source.lineIndent(open) : std::string_view();
    const bool keyOnOwnLine = firstKey != none && firstOnLine(source, firstKey);
    const std::string_view keyIndent = keyOnOwnLine ? source.lineIndent(firstKey) : std::string_view();
    if (open == none) {
        insertion.indent = keyIndent;
    } else if (keyIndent.size() > insertion.openIndent.size() &&
               keyIndent.starts_with(insertion.openIndent)) {
        insertion.indent = keyIndent;
        // The step is what the key has beyond the line of '{': two spaces there and six before the
        // key make a step of four. The prefix test above matters where tabs and spaces mix, since
        // cutting by length alone would then give a wrong step.
        insertion.unit = keyIndent.substr(insertion.openIndent.size());
    } else {
        insertion.indent = std::string(insertion.openIndent) + insertion.unit;
    }
    insertion.slotIndent = insertion.indent;
}

bool isRemoved(const NodraObject& object, std::size_t offset) {
    const auto& removed = Access::removed(object);
    return std::any_of(removed.begin(), removed.end(),
                       [&](const auto& r) { return r.first <= offset && offset < r.second; });
}

// True when nothing but blanks and removed text follows the value of `member` on its line (up to a '}').
bool lineEndsAfter(const NodraObject& object, const NodraObject::Member& member) {
    const std::string& text = Access::source(object)->text;
    std::size_t p = member.slotEnd;
    // A removed range can take in a line feed; the last test stops there all the same, so the scan
    // stays on the value's line.
    while (p < text.size() && (isBlank(text[p]) || isRemoved(object, p)) && text[p] != '\n') {
        ++p;
    }
    return p >= text.size() || text[p] == '\n' || p == Access::close(object);
}

// Where the new pairs go (docs/nodra.md, "Editing and rendering") and what separates them, following the
// pairs already there: commas where they have them, after the last pair too or not.
void placeInsertion(const NodraObject& object, const NodraObject::Member* lastPresent, PairStyle style,
                    std::string_view newline, Insertion& insertion) {
    const detail::Source& source = *Access::source(object);
    const std::string& text = source.text;
    const std::uint32_t open = Access::open(object);
    const std::uint32_t close = Access::close(object);
    // A comma that goes away with a removed pair doesn't count, or new pairs would be attached to
    // text that is about to vanish.
    const bool trailing = lastPresent && lastPresent->comma != none && !isRemoved(object, lastPresent->comma);
    const bool braces = open != none && close != none;

    if (braces && lastPresent && text.find('\n', open) > close) { // all on one line: { a: 1 }
        insertion.indent.clear();
        insertion.slotIndent = insertion.openIndent;
        insertion.separator = ", ";
        if (trailing) {
            // { a: 1, } becomes { a: 1, b: 2, }: the new pair goes behind the existing comma and
            // brings its own.
            insertion.begin = insertion.end = lastPresent->comma + 1;
            insertion.prefix = " ";
            insertion.suffix = ",";
        } else {
            insertion.begin = insertion.end = lastPresent->slotEnd;
            insertion.prefix = ", ";
        }
        return;
    }
    const std::string comma = style.commas ? "," : "";
    if (style.commas && !trailing && lastPresent && lineEndsAfter(object, *lastPresent)) {
        // Commas between pairs but not after the last: the new pairs follow the last value.
        insertion.begin = insertion.end = lastPresent->slotEnd;
        // The prefix gives the old last value the comma it lacked. No suffix is needed, because
        // the line break that followed that value now follows the last new pair.
        insertion.prefix = comma + std::string(newline);
        insertion.separator = insertion.prefix;
        return;
    }
    insertion.separator = comma + std::string(newline);
    insertion.suffix = (trailing ? "," : "") + std::string(newline);
    if (!braces) { // at the end of a braceless root or an unclosed object
        insertion.begin = insertion.end = Access::end(object);
        insertion.ownLine = true;
    } else if (firstOnLine(source, close)) {
        insertion.begin = insertion.end = source.lineStart(close);
    } else { // an empty {} or a '}' after a pair: open up a line
        insertion.end = close;
        insertion.begin = close;
        // The blanks before '}' are replaced, so none are left at a line's end, and the loop stops
        // at '{'. With a four-space step, {} becomes '{', then a line with the indented pair, then
        // '}' on a line of its own.
        while (insertion.begin > open + 1 && isBlank(text[insertion.begin - 1])) {
            --insertion.begin;
        }
        insertion.prefix = newline;
        insertion.suffix += insertion.openIndent;
    }
}

// Turns the edits recorded on the object into events, sorts them by position and merges them with
// the source: text between events is copied, text under them gives way to what the event writes.
// Without edits, here or deeper, the result is the object's own text byte for byte.
void Renderer::parsedObject(const NodraObject& object) {
    const detail::Source& source = *Access::source(object);
    const std::string& text = source.text;
    const auto& members = Access::members(object);

    // The places where the output departs from the text, in text order.
    enum Type : std::uint8_t { Replace, Child, Remove, Insert };
    struct Event {
        std::size_t begin;
        std::size_t end;
        Type type;
        std::size_t member;
    };
    std::vector<Event> events;
    bool anyNew = false;
    const NodraObject::Member* lastPresent = nullptr;
    PairStyle style{true, false};
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto& m = members[i];
        if (m.keyBegin == none) {
            anyNew = true;
            continue;
        }
        lastPresent = &m;
        style.quoteKeys = style.quoteKeys && text[m.keyBegin] == '"';
        style.commas = style.commas || (m.comma != none && !isRemoved(object, m.comma));
        if (m.replaced) {
            // The replaced flag is tested before the kind: a new container in an old slot has to
            // go through inSlot, since the slot's text still holds the old value.
            events.push_back({m.slotBegin, m.slotEnd, Replace, i});
        } else if (isContainer(*m.value)) {
            // A parsed container gets an event even when this object has no edits, because a
            // change inside it is recorded only there.
            events.push_back({m.slotBegin, m.slotEnd, Child, i});
        }
    }
    if (events.empty() && !anyNew && Access::removed(object).empty()) {
        out_.append(text, Access::begin(object), Access::end(object) - Access::begin(object));
        return;
    }
    // Keys quoted like all those present, commas like any pair present; a JSON text stays JSON.
    style.quoteKeys = lastPresent ? style.quoteKeys : source.json;
    style.commas = style.commas || source.json;
    for (const auto& [begin, end] : Access::removed(object)) {
        events.push_back({begin, end, Remove, 0});
    }
    Insertion insertion;
    // Needed even without new pairs, since replaced values take their indentation step from it.
    indentationOf(object, insertion);
    if (anyNew) {
        placeInsertion(object, lastPresent, style, source.lineEnding, insertion);
        events.push_back({insertion.begin, insertion.end, Insert, 0});
    }
    // On a tie the order of the enum decides: a removal that begins where new pairs go is handled
    // first and the pairs are written after it.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.type < b.type;
    });

    // Nested parsed objects swap in the values of their own text, so these are put back at the end
    // for the rest of the outer object.
    const std::string_view outerNewline = std::exchange(newline_, source.lineEnding);
    const PairStyle outerStyle = std::exchange(style_, style);
    std::size_t cursor = Access::begin(object);
    for (const Event& event : events) {
        if (event.begin > cursor) {
            out_.append(text, cursor, event.begin - cursor);
        }
        switch (event.type) {
        case Replace: {
            const auto& m = members[event.member];
            if (m.slotBegin == m.keyEnd) {
                out_ += ' '; // "key[1]" without a colon: keep the new value apart from the key
            }
            // The key's line sets the indentation, so the closing brace of a new value over
            // several lines lines up with it.
            inSlot(*m.value, source.lineIndent(m.keyBegin), insertion.unit);
            break;
        }
        case Child:
            parsedContainer(*members[event.member].value);
            break;
        case Remove:
            break;
        case Insert:
            newMembers(object, insertion);
            break;
        }
        // An event may reach past the start of the next one. Taking the greater end keeps dropped
        // text from being copied back in.
        cursor = std::max(cursor, event.end);
    }
    const std::size_t end = Access::end(object);
    if (end > cursor) {
        out_.append(text, cursor, end - cursor);
    }
    newline_ = outerNewline;
    style_ = outerStyle;
}

} // namespace

std::string NodraValue::render() const {
    std::string out;
    Renderer(out, false).top(*this);
    return out;
}

// The whole tree goes through fresh, so comments and the source's layout are lost; the step is
// four spaces and lines end in a bare line feed.
std::string NodraValue::renderClean() const {
    std::string out;
    Renderer(out, true).top(*this);
    return out;
}

} // namespace nodra
