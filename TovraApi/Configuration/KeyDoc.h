#pragma once

#include "TovraApi/Configuration/ConfigurationPath.h"
#include "TovraApi/Util/OptionSet.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovra {

// What people read about a configuration key, a section or an action parameter: a description, the
// kinds of value accepted, examples, a documentation page and a deprecation note.
class KeyDoc {
public:
    // The kinds of value a key accepts. Each kind has a fixed word ("int", "boolean" …) by which texts
    // and Lua plug-ins name it.
    class TypeConstraints : public OptionSet<TypeConstraints, std::uint64_t> {
    public:
        using OptionSet::OptionSet;

        static const TypeConstraints int_;
        static const TypeConstraints color;
        static const TypeConstraints double_;
        static const TypeConstraints string;
        static const TypeConstraints bool_;
        static const TypeConstraints array;
        static const TypeConstraints object;
        static const TypeConstraints null;
        static const TypeConstraints number;      // int and double
        static const TypeConstraints any;         // every kind but null
        static const TypeConstraints nullableAny; // every kind

        static TypeConstraints nullable(TypeConstraints types) { return types | null; }

        // The kinds and their words, in the order of their bits.
        static const std::vector<std::pair<TypeConstraints, std::string>>& names();

        // The kind whose word is exactly raw (case counts); the empty set for anything else, lists too.
        static TypeConstraints parse(std::string_view raw);

        // The words of the kinds in the set: "int", "int or double", "int, color or double" …
        std::string description() const;
    };

    struct Deprecation {
        std::string message;
        // The key that replaces the deprecated one, if any.
        std::optional<ConfigurationPath> newPath;

        Deprecation(std::string message, std::optional<ConfigurationPath> newPath = std::nullopt)
            : message(std::move(message)), newPath(std::move(newPath)) {}
        bool operator==(const Deprecation&) const = default;
    };

    KeyDoc(std::string description, TypeConstraints types,
           std::optional<std::vector<std::string>> examples = std::nullopt,
           std::optional<std::string> url = std::nullopt,
           std::optional<Deprecation> deprecation = std::nullopt)
        : m_description(std::move(description)), m_typeConstraints(types), m_examples(std::move(examples)),
          m_documentationPageUrl(std::move(url)), m_deprecation(std::move(deprecation)) {}

    const std::string& description() const { return m_description; }
    TypeConstraints typeConstraints() const { return m_typeConstraints; }
    const std::optional<std::vector<std::string>>& examples() const { return m_examples; }
    const std::optional<std::string>& documentationPageUrl() const { return m_documentationPageUrl; }
    const std::optional<Deprecation>& deprecation() const { return m_deprecation; }

    bool operator==(const KeyDoc&) const = default;

private:
    std::string m_description;
    TypeConstraints m_typeConstraints;
    std::optional<std::vector<std::string>> m_examples;
    std::optional<std::string> m_documentationPageUrl;
    std::optional<Deprecation> m_deprecation;
};

inline const KeyDoc::TypeConstraints KeyDoc::TypeConstraints::int_(1);
inline const KeyDoc::TypeConstraints KeyDoc::TypeConstraints::color(2);
inline const KeyDoc::TypeConstraints KeyDoc::TypeConstraints::double_(4);
inline const KeyDoc::TypeConstraints KeyDoc::TypeConstraints::string(8);
inline const KeyDoc::TypeConstraints KeyDoc::TypeConstraints::bool_(16);
inline const KeyDoc::TypeConstraints KeyDoc::TypeConstraints::array(32);
inline const KeyDoc::TypeConstraints KeyDoc::TypeConstraints::object(64);
inline const KeyDoc::TypeConstraints KeyDoc::TypeConstraints::null(128);
inline const KeyDoc::TypeConstraints KeyDoc::TypeConstraints::number(5);
inline const KeyDoc::TypeConstraints KeyDoc::TypeConstraints::any(127);
inline const KeyDoc::TypeConstraints KeyDoc::TypeConstraints::nullableAny(255);

} // namespace tovra
