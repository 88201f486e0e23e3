#pragma once

#include "TovraApi/Core/Extension.h"

#include <memory>
#include <version>

// A native plug-in module (<Name>.plugin in the program's PlugIns folder) defines two extern "C" symbols
// with TOVRA_NATIVE_PLUGIN(Class): the tag of the interface it was built against, and the factory of its
// plug-in object. The tag lies in a section of its own (TOVRA_NATIVE_PLUGIN_TAG_SECTION), which the loader
// reads from the module's file before it loads it: a module built for another interface is never loaded, so
// nothing of it runs (not even its static constructors). The module links none of the API's libraries: the
// program provides them.

#define TOVRA_NATIVE_PLUGIN_TEXT_(x) #x
#define TOVRA_NATIVE_PLUGIN_TEXT(x) TOVRA_NATIVE_PLUGIN_TEXT_(x)

#if defined(_LIBCPP_VERSION)
#define TOVRA_NATIVE_PLUGIN_CXX_LIBRARY "libc++ " TOVRA_NATIVE_PLUGIN_TEXT(_LIBCPP_VERSION)
#elif defined(_GLIBCXX_RELEASE)
#define TOVRA_NATIVE_PLUGIN_CXX_LIBRARY "libstdc++ " TOVRA_NATIVE_PLUGIN_TEXT(_GLIBCXX_RELEASE)
#else
#define TOVRA_NATIVE_PLUGIN_CXX_LIBRARY "unknown"
#endif

// API version, compiler and C++ library.
#define TOVRA_NATIVE_PLUGIN_ABI_TAG "tovra-api 2.2; " __VERSION__ "; " TOVRA_NATIVE_PLUGIN_CXX_LIBRARY

#define TOVRA_NATIVE_PLUGIN_TAG_SECTION ".tovra_abi_tag"
#define TOVRA_NATIVE_PLUGIN_FACTORY_SYMBOL "tovraNativePluginCreate"

namespace tovra {

// The factory's signature: it stores the new object in result (or throws).
using NativePluginFactory = void (*)(std::shared_ptr<Extension>* result);

} // namespace tovra

// The tag, NUL-terminated, alone in its section.
#define TOVRA_NATIVE_PLUGIN_TAG(text)                                                                        \
    extern "C" __attribute__((visibility("default"), used, section(TOVRA_NATIVE_PLUGIN_TAG_SECTION)))        \
    const char tovraNativePluginAbiTag[] = text;

// Class: default-constructible, derived from tovra::Plugin.
#define TOVRA_NATIVE_PLUGIN(Class)                                                                           \
    TOVRA_NATIVE_PLUGIN_TAG(TOVRA_NATIVE_PLUGIN_ABI_TAG)                                                     \
    extern "C" __attribute__((visibility("default"))) void tovraNativePluginCreate(                          \
        std::shared_ptr<::tovra::Extension>* result) {                                                       \
        *result = std::make_shared<Class>();                                                                 \
    }
