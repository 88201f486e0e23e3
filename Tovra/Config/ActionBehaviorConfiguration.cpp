/*
 * Defines the settings of the built-in file actions as typed keys, each with a name, a default and
 * a KeyDoc. An accessor builds its key in a function-local static on the first call and returns a
 * reference to that same object from then on. Because everything is reached through functions,
 * soundDoc can use the folder note, and declaredKeys the accessors, whatever the order of static
 * initialization. A new key needs an accessor here and, to be declared, an entry in declaredKeys.
 */
#include "Tovra/Config/ActionBehaviorConfiguration.h"

namespace tovra {

namespace {

using T = KeyDoc::TypeConstraints;
using Sound = std::optional<std::string>;

const std::vector<std::string>& soundExamples() {
    static const std::vector<std::string> examples{"Glass", "Ping", "Submarine"};
    return examples;
}

// Builds the help text shared by the sound keys of several actions. The text ends its first line
// with a newline and the folder note starts with another, so for "Copy" the sentence about the
// "Copy" operation is followed by a blank line and then the folder list.
KeyDoc soundDoc(const std::string& action) {
    return KeyDoc("Notification sound name on \"" + action + "\" operation completion\n" +
                      ActionBehaviorConfiguration::soundFolderNote(),
                  T::nullable(T::string), soundExamples());
}

} // namespace

// Changing this text changes only the documentation; nothing here searches these folders. The
// leading newline is part of the layout that soundDoc relies on.
const std::string& ActionBehaviorConfiguration::soundFolderNote() {
    static const std::string note = "\nThe following folders are searched in order:\n"
                                    "- ~/.local/share/sounds\n"
                                    "- /usr/local/share/sounds\n"
                                    "- /usr/share/sounds";
    return note;
}

const std::shared_ptr<const ActionBehaviorConfiguration>& ActionBehaviorConfiguration::instance() {
    static const auto slice = std::make_shared<const ActionBehaviorConfiguration>();
    return slice;
}

const ConfigurationKey<bool>& ActionBehaviorConfiguration::tabNewUseDefaults() {
    // The dotted text is one member name, so the full path has three components, behavior, actions
    // and this name, rather than six.
    static const auto key = boolKey("core.tab.new.useDefaults", false,
                                    KeyDoc("Use default pane configuration instead of configuration of the "
                                           "current tab in the \"New Tab\" action",
                                           T::bool_));
    return key;
}

// The default is a present optional, which differs from an explicit null, the value for no sound.
// This key writes its own description instead of calling soundDoc, so it carries neither the
// folder list nor the example names.
const ConfigurationKey<Sound>& ActionBehaviorConfiguration::trashCompletionSound() {
    static const auto key = nullableStringKey(
        "core.trash.completionSound", Sound("system.trash"),
        KeyDoc("Notification sound name on \"Move to Trash\" operation completion", T::nullable(T::string)));
    return key;
}

const ConfigurationKey<bool>& ActionBehaviorConfiguration::trashConfirm() {
    static const auto key =
        boolKey("core.trash.confirm", true, KeyDoc("Confirm moving items to the Trash", T::bool_));
    return key;
}

const ConfigurationKey<Sound>& ActionBehaviorConfiguration::deleteCompletionSound() {
    static const auto key =
        nullableStringKey("core.delete.completionSound", Sound("system.trash"), soundDoc("Delete"));
    return key;
}

const ConfigurationKey<bool>& ActionBehaviorConfiguration::deleteConfirm() {
    static const auto key = boolKey("core.delete.confirm", true, KeyDoc("Confirm items deletion", T::bool_));
    return key;
}

// Sound() is an empty optional, so this action is silent unless a sound is configured, unlike the
// other completion sounds here, which default to a name.
const ConfigurationKey<Sound>& ActionBehaviorConfiguration::diskUsageCompletionSound() {
    static const auto key =
        nullableStringKey("core.disk.usage.completionSound", Sound(), soundDoc("Disk Usage"));
    return key;
}

// Copy, duplicate, extract and compress start from the same default name but are separate keys, so
// changing one leaves the other three as they were.
const ConfigurationKey<Sound>& ActionBehaviorConfiguration::copyCompletionSound() {
    static const auto key =
        nullableStringKey("core.copy.completionSound", Sound("system.copy"), soundDoc("Copy"));
    return key;
}

const ConfigurationKey<Sound>& ActionBehaviorConfiguration::duplicateCompletionSound() {
    static const auto key =
        nullableStringKey("core.duplicate.completionSound", Sound("system.copy"), soundDoc("Duplicate"));
    return key;
}

const ConfigurationKey<Sound>& ActionBehaviorConfiguration::extractCompletionSound() {
    static const auto key =
        nullableStringKey("core.extract.completionSound", Sound("system.copy"), soundDoc("Extract"));
    return key;
}

const ConfigurationKey<Sound>& ActionBehaviorConfiguration::compressCompletionSound() {
    static const auto key =
        nullableStringKey("core.compress.completionSound", Sound("system.copy"), soundDoc("Compress"));
    return key;
}

const ConfigurationKey<std::string>& ActionBehaviorConfiguration::lookupMode() {
    // The constraint itself only asks for a string; the two modes are passed in the position where
    // soundDoc passes its examples.
    static const auto key =
        stringKey("core.lookup.mode", std::string("prefix"),
                  KeyDoc("Default Look Up mode", T::string, std::vector<std::string>{"prefix", "substring"}));
    return key;
}

const ConfigurationKey<bool>& ActionBehaviorConfiguration::openPackagesAsFolders() {
    static const auto key = boolKey("core.open.openPackagesAsFolders", false,
                                    KeyDoc("Open non-application package bundles as folders", T::bool_));
    return key;
}

// Independent of openPackagesAsFolders, whose description excludes applications: turning on one
// leaves the other kind of bundle unaffected.
const ConfigurationKey<bool>& ActionBehaviorConfiguration::openApplicationsAsFolders() {
    static const auto key = boolKey("core.open.openApplicationsAsFolders", false,
                                    KeyDoc("Open application bundles as folders", T::bool_));
    return key;
}

const ConfigurationKey<bool>& ActionBehaviorConfiguration::preferencesUseTextEditor() {
    static const auto key = boolKey("core.preferences.use.text.editor", false,
                                    KeyDoc("Use default text editor for configuring Tovra", T::bool_));
    return key;
}

const ConfigurationKey<bool>& ActionBehaviorConfiguration::pasteSupportsQuickSelect() {
    static const auto key =
        boolKey("core.clipboard.paste.support.quick.select", true,
                KeyDoc("Paste the input text as a Quick Select query if it is already activated", T::bool_));
    return key;
}

const ConfigurationKey<std::int64_t>& ActionBehaviorConfiguration::openConfirmationLimit() {
    // The default is written as std::int64_t to match the key's value type, since a bare 25 would
    // be an int.
    static const auto key = intKey(
        "core.open.confirmationLimit", std::int64_t(25),
        KeyDoc("Show a confirmation dialog when opening many files at once. Setting \"0\" disables the "
               "confirmation.",
               T::int_));
    return key;
}

// Holds fifteen of the sixteen keys above; openConfirmationLimit is the one left out and is
// reached only through its accessor. The keys have different value types, so each is converted
// with erased() to fit in one vector.
std::vector<AnyConfigurationKey> ActionBehaviorConfiguration::declaredKeys() {
    return {tabNewUseDefaults().erased(),
            trashCompletionSound().erased(),
            trashConfirm().erased(),
            deleteCompletionSound().erased(),
            deleteConfirm().erased(),
            diskUsageCompletionSound().erased(),
            copyCompletionSound().erased(),
            duplicateCompletionSound().erased(),
            extractCompletionSound().erased(),
            compressCompletionSound().erased(),
            lookupMode().erased(),
            openPackagesAsFolders().erased(),
            openApplicationsAsFolders().erased(),
            preferencesUseTextEditor().erased(),
            pasteSupportsQuickSelect().erased()};
}

} // namespace tovra
