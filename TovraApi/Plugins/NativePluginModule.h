#pragma once

#include "TovraApi/Core/Extension.h"

#include <memory>
#include <version>

// A native plug-in module (<Name>.plugin in the program's PlugIns folder) defines two extern "C" symbols
// with TOVRA_NATIVE_PLUGIN(Class): the tag of the interface it was built against, which the loader
// compares before it runs anything else of the module, and the factory of its plug-in object. The module
// links none of the API's libraries: the program provides them.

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

#define TOVRA_NATIVE_PLUGIN_TAG_SYMBOL "tovraNativePluginAbiTag"
#define TOVRA_NATIVE_PLUGIN_FACTORY_SYMBOL "tovraNativePluginCreate"

namespace tovra {

// The factory's signature: it stores the new object in result (or throws).
using NativePluginFactory = void (*)(std::shared_ptr<Extension>* result);
using NativePluginTagFunction = const char* (*)();

} // namespace tovra

// Class: default-constructible, derived from tovra::Plugin.
#define TOVRA_NATIVE_PLUGIN(Class)                                                                           \
    extern "C" __attribute__((visibility("default"))) const char* tovraNativePluginAbiTag() {                \
        return TOVRA_NATIVE_PLUGIN_ABI_TAG;                                                                  \
    }                                                                                                        \
    extern "C" __attribute__((visibility("default"))) void tovraNativePluginCreate(                          \
        std::shared_ptr<::tovra::Extension>* result) {                                                       \
        *result = std::make_shared<Class>();                                                                 \
    }
