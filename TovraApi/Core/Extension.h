#pragma once

#include <string>
#include <typeindex>
#include <typeinfo>

namespace tovra {

// Names an extension point: the type of the extension-point interface itself.
using ExtensionType = std::type_index;

template <class ExtensionPoint> ExtensionType extensionTypeOf() {
    return ExtensionType(typeid(ExtensionPoint));
}

// The root of every extension point. The application groups the extensions plug-ins contribute by
// their extensionType() and hands each point its list. Each extension-point interface answers its own
// type, so an extension does not override it.
class Extension {
public:
    virtual ~Extension() = default;
    virtual ExtensionType extensionType() const = 0;

    // How the extension names itself; extensions of one point that are neither core nor internal
    // components are listed in the order of these texts. By default the qualified name of the
    // extension's class ("tovra::FreeSpaceListModelHandler").
    virtual std::string description() const;
};

// The readable form of a type's name ("tovra::Extension"); the raw name when it cannot be demangled.
std::string demangledTypeName(const std::type_info& type);

} // namespace tovra
