/*
 * Walks a parsed configuration object by object and places diagnostics on its keys.
 * visitDocument() starts at the root; visitObject() extends the key path by one member at a time,
 * runs the checks on that member and then descends, so the notes on a key come ahead of those on
 * the keys inside it. The checks append to one list and only read the fields. Positions are worked
 * out from m_text, which therefore has to be the very text the document was parsed from.
 */
#include "Tovra/Editors/ConfigurationKeyProviderVisitor.h"

namespace tovra {

namespace {

using KeyDocSeverity = tamb::Diagnostic::Severity;
using KeyKinds = KeyDoc::TypeConstraints;

// The descriptions are HTML: the notes' line breaks are written as breaks.
const QString keyDocLineBreak = QStringLiteral("<br>");

// Text from the configuration or a plug-in as it reads: escaped, with its line breaks kept.
QString keyDocEscaped(const std::string& text) {
    // Escaping comes before the line breaks are put in; the other way round the inserted breaks
    // would be escaped too and show up as text.
    return QString::fromStdString(text).toHtmlEscaped().replace(QLatin1Char('\n'), keyDocLineBreak);
}

// The two keys for which document() leaves out the deprecation note when the value is an object.
// With a value of another kind they get it like the rest.
bool isKeyDocDateOrTimeFormat(const nodra::KeyPath& path) {
    return path == nodra::KeyPath{"behavior", "dateFormat"} ||
           path == nodra::KeyPath{"behavior", "timeFormat"};
}

} // namespace

KeyDoc::TypeConstraints ConfigurationKeyProviderVisitor::kindOf(const nodra::NodraValue& value) {
    switch (value.kind()) {
    case nodra::Kind::Int:
        return value.asColor() ? KeyKinds::color : KeyKinds::int_;
    case nodra::Kind::Double:
        return KeyKinds::double_;
    case nodra::Kind::String:
        return KeyKinds::string;
    case nodra::Kind::Bool:
        return KeyKinds::bool_;
    case nodra::Kind::Array:
        return KeyKinds::array;
    case nodra::Kind::Object:
        return KeyKinds::object;
    case nodra::Kind::Null:
        return KeyKinds::null;
    default:
        // An empty set, which document() tests for by itself and reports as a wrong type.
        return KeyKinds();
    }
}

std::vector<tamb::Diagnostic> ConfigurationKeyProviderVisitor::visitDocument(const nodra::NodraDocument& node,
                                                                             const nodra::KeyPath& path) {
    // The given path is the prefix of all key paths below. The lookups compare full paths from the
    // root, so a whole file is visited with an empty one.
    return node.root() ? node.root()->accept(*this, path) : std::vector<tamb::Diagnostic>{};
}

std::vector<tamb::Diagnostic> ConfigurationKeyProviderVisitor::visitObject(const nodra::NodraObject& node,
                                                                           const nodra::KeyPath& path) {
    std::vector<tamb::Diagnostic> found;
    node.forEach([&](const std::string& member, const nodra::ValuePtr& value) {
        if (!value)
            return;
        nodra::KeyPath keyPath = path;
        keyPath.push_back(member);
        // diagnostic() dereferences the key's range, so a key without one gets no notes. An object
        // under such a key is still visited.
        if (const auto key = node.keyNode(member); key && key->range()) {
            document(keyPath, *value, *key, found);
            checkCopiedDefault(keyPath, *value, *key, found);
            // Exactly two components make a binding. The "id" inside a binding's object has three,
            // and is checked from its parent by checkKeyBinding() instead.
            if (keyPath.size() == 2 && keyPath.front() == "keyBindings")
                checkKeyBinding(*value, *key, found);
        }
        // Only objects are entered, so keys of objects that sit inside an array get no notes.
        if (value->kind() == nodra::Kind::Object) {
            auto inner = value->accept(*this, keyPath);
            found.insert(found.end(), std::make_move_iterator(inner.begin()),
                         std::make_move_iterator(inner.end()));
        }
    });
    return found;
}

// Gathers description, type complaint, deprecation and examples into a single diagnostic for the
// key. One complaint is enough to raise it from configuration to warning. A key absent from the
// documentation is passed over in silence.
void ConfigurationKeyProviderVisitor::document(const nodra::KeyPath& path, const nodra::NodraValue& value,
                                               const nodra::NodraIdentifier& key,
                                               std::vector<tamb::Diagnostic>& into) const {
    if (!m_keys)
        return;
    const auto found = m_keys->find(path);
    if (found == m_keys->end())
        return;
    const KeyDoc& doc = found->second;
    QString text = keyDocEscaped(doc.description());
    bool warning = false;
    const auto kind = kindOf(value);
    if (kind.isEmpty() || !doc.typeConstraints().contains(kind)) {
        text += keyDocLineBreak + QStringLiteral("\u26A0\uFE0F Value is of a wrong type, should be ") +
                keyDocEscaped(doc.typeConstraints().description()) + QStringLiteral(".");
        warning = true;
    }
    if (const auto& deprecation = doc.deprecation();
        deprecation && !(isKeyDocDateOrTimeFormat(path) && value.kind() == nodra::Kind::Object)) {
        text += keyDocLineBreak + QStringLiteral("\u26A0\uFE0F This key is deprecated: ") +
                keyDocEscaped(deprecation->message);
        if (deprecation->newPath) {
            std::string joined;
            // Components are joined with a bar: the path {"behavior", "theme"} reads
            // behavior|theme.
            for (const auto& component : deprecation->newPath->path())
                joined += (joined.empty() ? "" : "|") + component;
            text += QStringLiteral(" Use the new key path: '") + keyDocEscaped(joined) + QStringLiteral("'.");
        }
        warning = true;
    }
    if (const auto& examples = doc.examples()) {
        QStringList quoted;
        for (const auto& example : *examples)
            quoted << QStringLiteral("'") + keyDocEscaped(example) + QStringLiteral("'");
        text += keyDocLineBreak + keyDocLineBreak + QStringLiteral("Examples: ") +
                quoted.join(QStringLiteral(", ")) + QStringLiteral(".");
    }
    // A documented key with an empty description, no complaint and no examples leaves the text
    // empty and gets no note.
    if (!text.isEmpty())
        into.push_back(
            diagnostic(key, text, warning ? KeyDocSeverity::warning : KeyDocSeverity::configuration));
}

// Looks up the same path in the shipped default and compares the whole values. An object equal to
// its default is noted on its own key, and because visitObject() then descends into it, its
// members can be noted as well.
void ConfigurationKeyProviderVisitor::checkCopiedDefault(const nodra::KeyPath& path,
                                                         const nodra::NodraValue& value,
                                                         const nodra::NodraIdentifier& key,
                                                         std::vector<tamb::Diagnostic>& into) const {
    // The theme is exempt and may repeat the default without a note. Without a default document
    // there is nothing to compare with.
    if (path == nodra::KeyPath{"behavior", "theme"} || !m_defaultNodra || !m_defaultNodra->root())
        return;
    const auto root = m_defaultNodra->root()->asObject();
    if (!root)
        return;
    const auto defaultValue = (*root)[path];
    if (defaultValue && value.equals(*defaultValue))
        into.push_back(diagnostic(key, QStringLiteral("Provided value copies the default one"),
                                  KeyDocSeverity::warning));
}

// A binding is either a string naming the action or an object whose "id" is such a string. Null
// passes without a note, and so does an object whose "id" is missing or not a string.
void ConfigurationKeyProviderVisitor::checkKeyBinding(const nodra::NodraValue& value,
                                                      const nodra::NodraIdentifier& key,
                                                      std::vector<tamb::Diagnostic>& into) const {
    if (const auto identifier = value.asString()) {
        checkAction(*identifier, key, into);
    } else if (const auto object = value.asObject()) {
        const auto id = object->value("id");
        const auto identifierText = id ? id->asString() : std::nullopt;
        if (!identifierText)
            return;
        // The note goes to the "id" key inside the object, closest to the identifier, or to the
        // binding's own key when the inner one has no range.
        const auto idKey = object->keyNode("id");
        checkAction(*identifierText, idKey && idKey->range() ? *idKey : key, into);
    } else if (!value.isNull()) {
        // The one error these checks raise; the others are warnings or plain notes.
        // NodraAnalysis::hasErrors() counts errors alone.
        into.push_back(diagnostic(key, QStringLiteral("Action identifier expected"), KeyDocSeverity::error));
    }
}

// Searches the current identifiers of all actions before the deprecated ones, so an identifier
// that one action has given up and another now uses resolves to the one using it, whatever their
// order in m_actions.
void ConfigurationKeyProviderVisitor::checkAction(const std::string& identifier,
                                                  const nodra::NodraIdentifier& node,
                                                  std::vector<tamb::Diagnostic>& into) const {
    const ActionIdentity* action = nullptr;
    for (const auto& candidate : m_actions)
        if (candidate.id == identifier) {
            action = &candidate;
            break;
        }
    if (!action)
        for (const auto& candidate : m_actions)
            if (candidate.deprecatedId == identifier) {
                action = &candidate;
                break;
            }
    if (!action) {
        into.push_back(diagnostic(node,
                                  QStringLiteral("Action with identifier \"") + keyDocEscaped(identifier) +
                                      QStringLiteral("\" not found."),
                                  KeyDocSeverity::warning));
        return;
    }
    QString text = QStringLiteral("Action \"") + keyDocEscaped(action->name) + QStringLiteral("\"");
    // For example "core.edit.favorites" matches no current identifier, is found as the deprecated
    // one of "Edit Favorites", and gives a warning that points to "core.favorites.edit".
    if (action->deprecatedId == identifier) {
        text += keyDocLineBreak + QStringLiteral("\u26A0\uFE0F Identifier \"") + keyDocEscaped(identifier) +
                QStringLiteral("\" is deprecated. Use the new identifier \"") + keyDocEscaped(action->id) +
                QStringLiteral("\".");
        into.push_back(diagnostic(node, text, KeyDocSeverity::warning));
        return;
    }
    into.push_back(diagnostic(node, text, KeyDocSeverity::configuration));
}

// Converts the range to UTF-16 units, which QString counts in: an é before the key is two bytes in
// m_text but one unit in the editor. The key must have a range, which the callers see to before
// they pass it on.
tamb::Diagnostic ConfigurationKeyProviderVisitor::diagnostic(const nodra::NodraIdentifier& key,
                                                             const QString& description,
                                                             KeyDocSeverity severity) const {
    const auto range = key.range()->utf16(m_text);
    tamb::Diagnostic::Message message;
    message.title = QString::fromStdString(key.text());
    message.description = description;
    message.severity = severity;
    return {{static_cast<qsizetype>(range.location), static_cast<qsizetype>(range.length)}, message};
}

} // namespace tovra
