#pragma once

// Nodra: the configuration language of Tovra (docs/nodra.md), its parser, values and lossless editing.
//
// Values are reference types held by std::shared_ptr: setting a value on an object reached through
// asObject() changes the document it belongs to.
// A parsed document keeps its text; rendering it after edits re-renders only the values that were set, added
// or removed and keeps every other byte (comments, blank lines, order, spacing).
//
// Threads: const operations on values may run concurrently on several threads; mutation (set, setAt, remove)
// must not run concurrently with any other operation on the same tree.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace nodra {

namespace detail {
struct Access;
struct Source;
} // namespace detail

// ---------------------------------------------------------------------------------------------------------
// Options, positions, colours

enum class Options : unsigned {
    none = 0,
    config = 1u << 0,    // the text is a configuration file: its root is an object written without braces
    nonStrict = 1u << 1, // go on after errors; all errors are thrown together with the document built
};
constexpr Options operator|(Options a, Options b) {
    return static_cast<Options>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr Options operator&(Options a, Options b) {
    return static_cast<Options>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr bool hasOption(Options set, Options option) {
    return (set & option) == option;
}

// A place in a text: byte offset (UTF-8), line (1-based) and column (1-based, counted in code points; a tab
// counts as one).
struct TextPosition {
    std::size_t offset = 0;
    std::size_t line = 1;
    std::size_t column = 1;
    friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// A range of UTF-16 code units, as the editors count (NSRange-like).
struct Utf16Range {
    std::size_t location = 0;
    std::size_t length = 0;
    friend bool operator==(const Utf16Range&, const Utf16Range&) = default;
};

struct TextRange {
    TextPosition start;
    TextPosition end; // exclusive
    std::size_t length() const { return end.offset - start.offset; }
    // The same range counted in UTF-16 units of `text`, which must be the text that was parsed.
    Utf16Range utf16(std::string_view text) const;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// An ARGB colour (alpha in bits 24-31, then red, green, blue). No platform colour type here.
struct Color {
    std::uint32_t argb = 0xFF000000u;

    static constexpr Color fromArgb(std::uint32_t argb) { return Color{argb}; }
    // Opaque colour of a 0xRRGGBB value.
    static constexpr Color fromRgb(std::uint32_t rgb) { return Color{0xFF000000u | (rgb & 0xFFFFFFu)}; }
    constexpr std::uint8_t alpha() const { return static_cast<std::uint8_t>(argb >> 24); }
    constexpr std::uint8_t red() const { return static_cast<std::uint8_t>(argb >> 16); }
    constexpr std::uint8_t green() const { return static_cast<std::uint8_t>(argb >> 8); }
    constexpr std::uint8_t blue() const { return static_cast<std::uint8_t>(argb); }
    friend bool operator==(const Color&, const Color&) = default;
};

// The written form of an integer literal: plain number, "#RRGGBB" or "#AARRGGBB".
enum class ColorForm : std::uint8_t { None, Rgb, Argb };

// Node kinds, numbered as the operations of NodraVisitor.
enum class Kind : std::uint8_t {
    Identifier = 1, // (1) kind without a plain value: a bare identifier (also the type of key nodes)
    Document = 2,   // (2) node wrapping one value: a parsed document and its root
    Object = 3,
    Array = 4,
    Null = 5,
    Bool = 6,
    String = 7,
    Error = 8, // (8) second kind without a plain value: where non-strict parsing could not read a value
    Int = 9,
    Double = 10,
};

// ---------------------------------------------------------------------------------------------------------
// Errors

class NodraParsingError : public std::exception {
public:
    NodraParsingError(std::string message, TextRange range);
    // The message alone, e.g. "Expected ':' or a value after key 'theme', found '}'".
    const std::string& message() const { return message_; }
    const TextRange& range() const { return range_; }
    // "line L, column C: " followed by the message.
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::string message_;
    TextRange range_;
    std::string what_;
};

class NodraDocument;

// Thrown under Options::nonStrict when the text has errors: all of them, in text order, and the document
// built despite them (members whose value could not be read hold a NodraErrorValue).
class NodraNonStrictParsingError : public std::exception {
public:
    NodraNonStrictParsingError(std::vector<NodraParsingError> errors,
                               std::shared_ptr<NodraDocument> document);
    const std::vector<NodraParsingError>& errors() const { return errors_; }
    const std::shared_ptr<NodraDocument>& document() const { return document_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::vector<NodraParsingError> errors_;
    std::shared_ptr<NodraDocument> document_;
    std::string what_;
};

// ---------------------------------------------------------------------------------------------------------
// Values

class NodraValue;
class NodraDocument;
class NodraObject;
class NodraArray;
class NodraNumberLiteral;
class NodraIntLiteral;
class NodraDoubleLiteral;
class NodraStringLiteral;
class NodraBoolLiteral;
class NodraNullLiteral;
class NodraIdentifier;
class NodraErrorValue;

using ValuePtr = std::shared_ptr<NodraValue>;
using ObjectPtr = std::shared_ptr<NodraObject>;
using ArrayPtr = std::shared_ptr<NodraArray>;
using DocumentPtr = std::shared_ptr<NodraDocument>;
using KeyPath = std::vector<std::string>;

// A visitor with a result type and a context type; the ten operations in a fixed order (docs/nodra.md).
template <class Result, class Context> class NodraVisitor {
public:
    virtual ~NodraVisitor() = default;
    virtual Result visitIdentifier(const NodraIdentifier& node, const Context& context) = 0; // (1)
    virtual Result visitDocument(const NodraDocument& node, const Context& context) = 0;     // (2)
    virtual Result visitObject(const NodraObject& node, const Context& context) = 0;         // (3)
    virtual Result visitArray(const NodraArray& node, const Context& context) = 0;           // (4)
    virtual Result visitNull(const NodraNullLiteral& node, const Context& context) = 0;      // (5)
    virtual Result visitBool(const NodraBoolLiteral& node, const Context& context) = 0;      // (6)
    virtual Result visitString(const NodraStringLiteral& node, const Context& context) = 0;  // (7)
    virtual Result visitError(const NodraErrorValue& node, const Context& context) = 0;      // (8)
    virtual Result visitInt(const NodraIntLiteral& node, const Context& context) = 0;        // (9)
    virtual Result visitDouble(const NodraDoubleLiteral& node, const Context& context) = 0;  // (10)
};

class NodraValue : public std::enable_shared_from_this<NodraValue> {
public:
    virtual ~NodraValue() = default;
    NodraValue(const NodraValue&) = delete;
    NodraValue& operator=(const NodraValue&) = delete;

    Kind kind() const { return kind_; }

    // Readers: the value seen as that kind; empty (nullptr, std::nullopt, false) for every other kind.
    ObjectPtr asObject() const;
    ArrayPtr asArray() const;
    std::optional<std::string> asString() const; // string literals only (not identifiers)
    std::optional<bool> asBool() const;          // boolean literals
    // Integer literals (colours included), and double literals whose value is a whole number in the int64
    // range (13.0 gives 13); a fractional double (12.5) gives nothing.
    std::optional<std::int64_t> asInt() const;
    std::shared_ptr<const NodraNumberLiteral> asNumberLiteral() const; // integer or double literals
    std::optional<Color> asColor() const;                              // integer literals in colour form only
    std::optional<std::string> asIdentifier() const;                   // bare identifiers
    bool isNull() const { return kind_ == Kind::Null; }
    bool isError() const { return kind_ == Kind::Error; }

    // Calls the visitor's operation of this node's kind.
    template <class Result, class Context>
    Result accept(NodraVisitor<Result, Context>& visitor, const std::type_identity_t<Context>& context) const;

    // Value equality (docs/nodra.md, "Equality"): same kind and same value; 1 != 1.0; colours compare by
    // ARGB value; objects compare their key/value pairs regardless of order; error values equal nothing.
    bool equals(const NodraValue& other) const;
    friend bool operator==(const NodraValue& a, const NodraValue& b) { return a.equals(b); }

    // The value as Nodra text. A parsed value keeps its original text with the edits made since; a value
    // built in code is rendered cleanly. A configuration root renders without braces.
    std::string render() const;
    // Clean rendering from the values alone (comments and original spacing dropped).
    std::string renderClean() const;

    // A deep copy as if built in code: no text attached, so it renders cleanly wherever it is set.
    // A document copies its root.
    ValuePtr clone() const;

    // Byte offsets of the value in the text it was parsed from; empty for values built in code.
    std::optional<std::pair<std::size_t, std::size_t>> sourceSpan() const;

protected:
    explicit NodraValue(Kind kind) : kind_(kind) {}

private:
    friend struct detail::Access;
    Kind kind_;
    std::uint32_t begin_ = UINT32_MAX;
    std::uint32_t end_ = UINT32_MAX;
};

// Equality of two possibly empty pointers: both empty, or both present and equal.
bool equal(const ValuePtr& a, const ValuePtr& b);

// A parsed text and its root value.
class NodraDocument final : public NodraValue {
public:
    struct Token {};
    NodraDocument(Token, ValuePtr root, std::shared_ptr<const detail::Source> source, bool config);

    const ValuePtr& root() const { return root_; }
    bool isConfig() const { return config_; }
    // The text that was parsed.
    const std::string& text() const;
    // Line and column of byte offsets of the parsed text (clamped to the text).
    TextRange range(std::size_t beginOffset, std::size_t endOffset) const;

private:
    friend struct detail::Access;
    ValuePtr root_;
    std::shared_ptr<const detail::Source> source_;
    bool config_;
};

class NodraObject;

// Iterates the pairs of an object in order: next() until it gives std::nullopt.
class NodraObjectSequence {
public:
    explicit NodraObjectSequence(std::shared_ptr<const NodraObject> object) : object_(std::move(object)) {}
    std::optional<std::pair<std::string, ValuePtr>> next();

private:
    std::shared_ptr<const NodraObject> object_;
    std::size_t index_ = 0;
};

class NodraArraySequence {
public:
    explicit NodraArraySequence(std::shared_ptr<const NodraArray> array) : array_(std::move(array)) {}
    // The next element, nullptr after the last.
    ValuePtr next();

private:
    std::shared_ptr<const NodraArray> array_;
    std::size_t index_ = 0;
};

class NodraObject final : public NodraValue {
public:
    struct Token {};
    explicit NodraObject(Token, bool configRoot = false);

    // One pair with where it was written (internal; offsets are UINT32_MAX for pairs made in code).
    struct Member {
        std::string key;
        ValuePtr value;
        std::uint32_t keyBegin = UINT32_MAX; // the key as written
        std::uint32_t keyEnd = UINT32_MAX;
        std::uint32_t slotBegin = UINT32_MAX; // the value parsed for this pair
        std::uint32_t slotEnd = UINT32_MAX;
        std::uint32_t comma = UINT32_MAX; // the comma after the value
        bool replaced = true;             // the value is no longer the one parsed in the slot
    };

    std::size_t count() const { return members_.size(); }
    bool isEmpty() const { return members_.empty(); }
    bool isNotEmpty() const { return !members_.empty(); }
    // True for the root of a configuration (parsed with Options::config, or emptyConfig()).
    bool isConfigRoot() const { return configRoot_; }

    bool contains(std::string_view key) const { return find(key) != npos; }
    // The value of one key (dots are part of the key); nullptr when missing.
    ValuePtr value(std::string_view key) const;
    ValuePtr operator[](std::string_view key) const { return value(key); }
    // Lookup by key path, one object level per key; nullptr when a key is missing or a step is no object.
    ValuePtr operator[](std::initializer_list<std::string_view> path) const;
    ValuePtr operator[](const KeyPath& path) const;

    // Sets the value of a key: an existing pair keeps its place, a new pair goes at the end.
    // Throws std::invalid_argument for a null value or a value that contains this object.
    // A document is stored as its root.
    void set(std::string_view key, ValuePtr value);
    // Sets the value at a key path, creating (or replacing non-object values by) empty objects on the way.
    void setAt(const KeyPath& path, ValuePtr value);
    // Removes the pair of a key (its line, when it had one of its own); false when there was none.
    bool remove(std::string_view key);

    // The key node of a pair as written in the parsed text; nullptr for a missing key or a pair added in
    // code.
    std::shared_ptr<NodraIdentifier> keyNode(std::string_view key) const;

    std::vector<std::string> keys() const;
    void forEach(const std::function<void(const std::string& key, const ValuePtr& value)>& body) const;
    NodraObjectSequence sequence() const;

    // Range-for over (key, value) pairs.
    class Iterator {
    public:
        using value_type = std::pair<const std::string&, const ValuePtr&>;
        Iterator(const NodraObject* object, std::size_t index) : object_(object), index_(index) {}
        value_type operator*() const;
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        const NodraObject* object_;
        std::size_t index_;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, members_.size()); }

private:
    friend struct detail::Access;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t find(std::string_view key) const;
    ValuePtr lookup(const std::string_view* path, std::size_t count) const;
    void rebuildIndex();
    void indexInsert(std::size_t memberIndex);

    std::vector<Member> members_;
    std::vector<std::uint32_t> index_; // open-addressing table of member index + 1 (large objects only)
    std::vector<std::pair<std::uint32_t, std::uint32_t>> removed_; // removed source ranges
    std::shared_ptr<const detail::Source> source_;
    std::uint32_t open_ = UINT32_MAX;     // '{' offset, UINT32_MAX without braces
    std::uint32_t close_ = UINT32_MAX;    // '}' offset, UINT32_MAX when missing
    std::uint32_t firstKey_ = UINT32_MAX; // offset of the first key in the text
    bool configRoot_ = false;
};

class NodraArray final : public NodraValue {
public:
    struct Token {};
    NodraArray(Token, std::vector<ValuePtr> elements);

    std::size_t count() const { return elements_.size(); }
    bool isEmpty() const { return elements_.empty(); }
    // Element at a 0-based index; nullptr past the end.
    ValuePtr operator[](std::size_t index) const {
        return index < elements_.size() ? elements_[index] : nullptr;
    }
    const std::vector<ValuePtr>& elements() const { return elements_; }
    void forEach(const std::function<void(const ValuePtr& element)>& body) const;
    NodraArraySequence sequence() const;
    auto begin() const { return elements_.begin(); }
    auto end() const { return elements_.end(); }

private:
    friend struct detail::Access;
    std::vector<ValuePtr> elements_;
    std::shared_ptr<const detail::Source> source_;
};

// Integer and double literals. Conversions never have undefined behaviour: a double becomes an integer by
// truncation toward zero, clamped to the int64 range (NaN gives 0).
class NodraNumberLiteral : public NodraValue {
public:
    std::int64_t int64Value() const;
    double doubleValue() const;
    float floatValue() const { return static_cast<float>(doubleValue()); }

protected:
    using NodraValue::NodraValue;
};

class NodraIntLiteral final : public NodraNumberLiteral {
public:
    struct Token {};
    NodraIntLiteral(Token, std::int64_t value, ColorForm form = ColorForm::None)
        : NodraNumberLiteral(Kind::Int), value_(value), form_(form) {}
    std::int64_t value() const { return value_; }
    ColorForm colorForm() const { return form_; }
    // The colour flag: written as "#RRGGBB" or "#AARRGGBB".
    bool isColor() const { return form_ != ColorForm::None; }
    // "#RRGGBB" is opaque; "#AARRGGBB" carries its alpha. Empty for a plain integer.
    std::optional<Color> color() const;

private:
    std::int64_t value_;
    ColorForm form_;
};

class NodraDoubleLiteral final : public NodraNumberLiteral {
public:
    struct Token {};
    NodraDoubleLiteral(Token, double value) : NodraNumberLiteral(Kind::Double), value_(value) {}
    double value() const { return value_; }

private:
    double value_;
};

class NodraStringLiteral final : public NodraValue {
public:
    struct Token {};
    NodraStringLiteral(Token, std::string value) : NodraValue(Kind::String), value_(std::move(value)) {}
    const std::string& value() const { return value_; }

private:
    std::string value_;
};

class NodraBoolLiteral final : public NodraValue {
public:
    struct Token {};
    NodraBoolLiteral(Token, bool value) : NodraValue(Kind::Bool), value_(value) {}
    bool value() const { return value_; }

private:
    bool value_;
};

class NodraNullLiteral final : public NodraValue {
public:
    struct Token {};
    explicit NodraNullLiteral(Token) : NodraValue(Kind::Null) {}
};

// A bare identifier written as a value (`mode: fuzzy`), or the key node of an object pair.
class NodraIdentifier final : public NodraValue {
public:
    struct Token {};
    NodraIdentifier(Token, std::string text, std::shared_ptr<const detail::Source> source = nullptr,
                    std::uint32_t begin = UINT32_MAX, std::uint32_t end = UINT32_MAX);
    // The text: the identifier, or the key as read (a quoted key without its quotes, escapes decoded).
    const std::string& text() const { return text_; }
    // Where it is written (a quoted key with its quotes); empty for nodes built in code.
    std::optional<TextRange> range() const;

private:
    std::string text_;
    std::shared_ptr<const detail::Source> source_;
};

// What non-strict parsing puts where it could not read a value. Renders as the text it covers.
class NodraErrorValue final : public NodraValue {
public:
    struct Token {};
    explicit NodraErrorValue(Token) : NodraValue(Kind::Error) {}
};

// ---------------------------------------------------------------------------------------------------------
// Parsing and construction

// Parses a text (UTF-8). Throws NodraParsingError on the first error; under Options::nonStrict throws
// NodraNonStrictParsingError with every error and the document when there were errors.
DocumentPtr parse(std::string_view text, Options options = Options::none);

// A new empty object that serves as a configuration root (renders without braces).
ObjectPtr emptyConfig();
// A new empty object.
ObjectPtr emptyObject();
// An array of the values in order. Throws std::invalid_argument for a null element.
ArrayPtr array(std::vector<ValuePtr> elements);
// An object of the pairs in order; a repeated key sets the value of the earlier pair.
ObjectPtr object(std::vector<std::pair<std::string, ValuePtr>> elements);

// toNodra: host values to literals.
std::shared_ptr<NodraStringLiteral> toNodra(std::string_view text);
std::shared_ptr<NodraStringLiteral> toNodra(const std::string& text);
std::shared_ptr<NodraStringLiteral> toNodra(const char* text);
std::shared_ptr<NodraBoolLiteral> toNodra(bool value);
std::shared_ptr<NodraNullLiteral> toNodra(std::nullptr_t);
void toNodra(char) = delete; // say toNodra(std::string(1, c)) or toNodra(int(c))
// A colour: "#RRGGBB" form when opaque, else "#AARRGGBB".
std::shared_ptr<NodraIntLiteral> toNodra(Color color);
std::shared_ptr<NodraIntLiteral> toNodraInt(std::int64_t value);
std::shared_ptr<NodraDoubleLiteral> toNodraDouble(double value);
// Any integer type; an unsigned value above INT64_MAX throws std::out_of_range.
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool> &&
         !std::is_same_v<T, char>) std::shared_ptr<NodraIntLiteral> toNodra(T value) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
        if (value > static_cast<T>(INT64_MAX)) {
            throw std::out_of_range("nodra::toNodra: integer above INT64_MAX");
        }
    }
    return toNodraInt(static_cast<std::int64_t>(value));
}
// float and double (and long double, narrowed).
template <class T>
requires std::is_floating_point_v<T> std::shared_ptr<NodraDoubleLiteral> toNodra(T value) {
    return toNodraDouble(static_cast<double>(value));
}

// ---------------------------------------------------------------------------------------------------------
// Inline definitions

template <class Result, class Context>
Result NodraValue::accept(NodraVisitor<Result, Context>& visitor,
                          const std::type_identity_t<Context>& context) const {
    switch (kind_) {
    case Kind::Identifier:
        return visitor.visitIdentifier(static_cast<const NodraIdentifier&>(*this), context);
    case Kind::Document:
        return visitor.visitDocument(static_cast<const NodraDocument&>(*this), context);
    case Kind::Object:
        return visitor.visitObject(static_cast<const NodraObject&>(*this), context);
    case Kind::Array:
        return visitor.visitArray(static_cast<const NodraArray&>(*this), context);
    case Kind::Null:
        return visitor.visitNull(static_cast<const NodraNullLiteral&>(*this), context);
    case Kind::Bool:
        return visitor.visitBool(static_cast<const NodraBoolLiteral&>(*this), context);
    case Kind::String:
        return visitor.visitString(static_cast<const NodraStringLiteral&>(*this), context);
    case Kind::Error:
        return visitor.visitError(static_cast<const NodraErrorValue&>(*this), context);
    case Kind::Int:
        return visitor.visitInt(static_cast<const NodraIntLiteral&>(*this), context);
    case Kind::Double:
        break;
    }
    return visitor.visitDouble(static_cast<const NodraDoubleLiteral&>(*this), context);
}

} // namespace nodra
