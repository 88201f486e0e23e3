#pragma once

#include "Nodra/Nodra.h"
#include "TambEditor/Model/Diagnostic.h"
#include "TovraApi/Configuration/KeyDoc.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

// An action as the key-binding checks see it, copied on the main thread.
struct ActionIdentity {
    std::string id;
    std::optional<std::string> deprecatedId;
    std::string name;
};

// The notes beside the keys of the user's conf.nodra: each documented key's description (a warning when
// the value has a wrong type or the key is deprecated), values that copy the shipped default, and what
// each key binding's action is. Reads only its fields and the documents, so it runs on any thread.
// Descriptions are HTML: the key documentation is used as it is, text taken from the file or from an
// action is escaped.
class ConfigurationKeyProviderVisitor final
    : public nodra::NodraVisitor<std::vector<tamb::Diagnostic>, nodra::KeyPath> {
public:
    using KeyDocs = std::map<std::vector<std::string>, KeyDoc>;

    // keys may be null: nothing is documented.
    ConfigurationKeyProviderVisitor(std::string text, nodra::DocumentPtr defaultNodra,
                                    std::shared_ptr<const KeyDocs> keys, std::vector<ActionIdentity> actions)
        : m_text(std::move(text)), m_defaultNodra(std::move(defaultNodra)), m_keys(std::move(keys)),
          m_actions(std::move(actions)) {}

    // The kind of a value for the documentation's constraints; empty for identifiers, errors and documents.
    static KeyDoc::TypeConstraints kindOf(const nodra::NodraValue& value);

    std::vector<tamb::Diagnostic> visitIdentifier(const nodra::NodraIdentifier&,
                                                  const nodra::KeyPath&) override {
        return {};
    }
    std::vector<tamb::Diagnostic> visitDocument(const nodra::NodraDocument& node,
                                                const nodra::KeyPath& path) override;
    std::vector<tamb::Diagnostic> visitObject(const nodra::NodraObject& node,
                                              const nodra::KeyPath& path) override;
    std::vector<tamb::Diagnostic> visitArray(const nodra::NodraArray&, const nodra::KeyPath&) override {
        return {};
    }
    std::vector<tamb::Diagnostic> visitNull(const nodra::NodraNullLiteral&, const nodra::KeyPath&) override {
        return {};
    }
    std::vector<tamb::Diagnostic> visitBool(const nodra::NodraBoolLiteral&, const nodra::KeyPath&) override {
        return {};
    }
    std::vector<tamb::Diagnostic> visitString(const nodra::NodraStringLiteral&,
                                              const nodra::KeyPath&) override {
        return {};
    }
    std::vector<tamb::Diagnostic> visitError(const nodra::NodraErrorValue&, const nodra::KeyPath&) override {
        return {};
    }
    std::vector<tamb::Diagnostic> visitInt(const nodra::NodraIntLiteral&, const nodra::KeyPath&) override {
        return {};
    }
    std::vector<tamb::Diagnostic> visitDouble(const nodra::NodraDoubleLiteral&,
                                              const nodra::KeyPath&) override {
        return {};
    }

private:
    void document(const nodra::KeyPath& path, const nodra::NodraValue& value,
                  const nodra::NodraIdentifier& key, std::vector<tamb::Diagnostic>& into) const;
    void checkCopiedDefault(const nodra::KeyPath& path, const nodra::NodraValue& value,
                            const nodra::NodraIdentifier& key, std::vector<tamb::Diagnostic>& into) const;
    void checkKeyBinding(const nodra::NodraValue& value, const nodra::NodraIdentifier& key,
                         std::vector<tamb::Diagnostic>& into) const;
    void checkAction(const std::string& identifier, const nodra::NodraIdentifier& node,
                     std::vector<tamb::Diagnostic>& into) const;
    tamb::Diagnostic diagnostic(const nodra::NodraIdentifier& key, const QString& description,
                                tamb::Diagnostic::Severity severity) const;

    std::string m_text;
    nodra::DocumentPtr m_defaultNodra;
    std::shared_ptr<const KeyDocs> m_keys;
    std::vector<ActionIdentity> m_actions;
};

} // namespace tovra
