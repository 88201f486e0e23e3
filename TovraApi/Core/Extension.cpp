/*
 * Gives extensions a readable default description, taken from their run-time type.
 */
#include "TovraApi/Core/Extension.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace tovra {

std::string Extension::description() const {
    return demangledTypeName(typeid(*this));
}

std::string demangledTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle() allocates the text with malloc, so the owner must release it with free.
    const std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

} // namespace tovra
