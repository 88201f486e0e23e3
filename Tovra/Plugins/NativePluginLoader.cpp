#include "Tovra/Plugins/NativePluginLoader.h"

#include "Platform/Log/Log.h"
#include "TovraApi/Plugins/NativePluginModule.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <exception>
#include <fcntl.h>
#include <link.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace tovra {

namespace {

constexpr std::string_view kModuleSuffix = ".plugin";

void ignoreModule(const std::string& path, const std::string& reason) {
    platform::logError("Ignoring plugin " + path + ": " + reason);
}

// The longest tag read; a longer section holds no tag of ours.
constexpr std::size_t kMaxTagSize = 4096;

// A module's file, open for reading while the object lives; anything but a regular file (a FIFO, a
// device, a link to one) is never opened, so that nothing holds start-up.
class ModuleFile {
public:
    explicit ModuleFile(const std::string& path) {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            return;
        // Non-blocking, in case the file was replaced by something else since.
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (m_fd >= 0 && ::fstat(m_fd, &status) == 0 && S_ISREG(status.st_mode)) {
            m_size = static_cast<std::uint64_t>(status.st_size);
        } else if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~ModuleFile() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    // Reads exactly size bytes at offset; false past the end of the file (or of anything but a regular one).
    bool read(std::uint64_t offset, void* into, std::uint64_t size) const {
        if (m_fd < 0 || offset > m_size || size > m_size - offset)
            return false;
        auto* bytes = static_cast<char*>(into);
        while (size > 0) {
            const ssize_t count = ::pread(m_fd, bytes, size, static_cast<off_t>(offset));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return false;
            bytes += count;
            offset += static_cast<std::uint64_t>(count);
            size -= static_cast<std::uint64_t>(count);
        }
        return true;
    }

    std::uint64_t size() const { return m_size; }

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

// What the module file says of itself before it is loaded.
struct ModuleTag {
    // An ELF shared object of this process's class whose section headers read.
    bool isModule = false;
    // The text of its tag section, up to its first NUL; none without the section.
    std::optional<std::string> tag;
};

// Reads the module's tag from its section headers, without loading the module.
ModuleTag readModuleTag(const std::string& path) {
    const ModuleFile file(path);
    ElfW(Ehdr) header{};
    if (!file.read(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != (__ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32) ||
        header.e_type != ET_DYN || header.e_shentsize != sizeof(ElfW(Shdr)))
        return {};
    // No section headers at all (stripped of them): no tag either.
    if (header.e_shoff == 0)
        return {true, std::nullopt};
    // More than 0xff00 sections or a name table past them: the real numbers are in section 0.
    std::uint64_t count = header.e_shnum;
    std::uint64_t names = header.e_shstrndx;
    if (count == 0 || names == SHN_XINDEX) {
        ElfW(Shdr) first{};
        if (!file.read(header.e_shoff, &first, sizeof first))
            return {};
        if (count == 0)
            count = first.sh_size;
        if (names == SHN_XINDEX)
            names = first.sh_link;
    }
    if (count == 0 || names >= count || count > file.size() / sizeof(ElfW(Shdr)))
        return {};
    std::vector<ElfW(Shdr)> sections(count);
    if (!file.read(header.e_shoff, sections.data(), count * sizeof(ElfW(Shdr))))
        return {};
    const ElfW(Shdr)& nameTable = sections[names];
    if (nameTable.sh_type == SHT_NOBITS || nameTable.sh_size > file.size())
        return {};
    std::string nameText(nameTable.sh_size, '\0');
    if (!file.read(nameTable.sh_offset, nameText.data(), nameText.size()))
        return {};
    ModuleTag found;
    found.isModule = true;
    for (const ElfW(Shdr) & section : sections) {
        if (section.sh_name >= nameText.size() ||
            std::strcmp(nameText.c_str() + section.sh_name, TOVRA_NATIVE_PLUGIN_TAG_SECTION) != 0)
            continue;
        if (section.sh_type == SHT_NOBITS || section.sh_size == 0 || section.sh_size > kMaxTagSize)
            return found;
        std::string text(section.sh_size, '\0');
        if (!file.read(section.sh_offset, text.data(), text.size()))
            return found;
        found.tag = text.substr(0, text.find('\0'));
        return found;
    }
    return found;
}

} // namespace

std::string NativePluginLoader::programPath() {
    char buffer[4096];
    const auto length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

std::string NativePluginLoader::pluginFolder() {
    if (const char* folder = std::getenv("TOVRA_PLUGINS"); folder && *folder)
        return folder;
    const auto program = programPath();
    return program.empty() ? std::string() : program.substr(0, program.rfind('/') + 1) + "PlugIns";
}

void NativePluginLoader::appendEntries(const NativePlugin& plugin, std::vector<std::any>& entries) {
    entries.emplace_back(plugin);
    entries.emplace_back(plugin.plugin);
    for (auto& component : plugin.plugin->components())
        entries.push_back(std::move(component));
}

std::vector<std::any> NativePluginLoader::loadPluginModules(const std::string& folder) {
    std::vector<std::any> entries;
    DIR* listing = folder.empty() ? nullptr : opendir(folder.c_str());
    if (!listing)
        return entries;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name.size() > kModuleSuffix.size() && name.ends_with(kModuleSuffix))
            names.emplace_back(name);
    }
    closedir(listing);
    for (const auto& name : names)
        if (const auto plugin = loadPluginModule(folder + "/" + name))
            appendEntries(*plugin, entries);
    return entries;
}

std::optional<NativePlugin> NativePluginLoader::loadPluginModule(const std::string& path) {
    // The tag is read from the file: a module built for another interface is never loaded, and none of its
    // code (static constructors included) runs.
    const ModuleTag tag = readModuleTag(path);
    if (!tag.isModule)
        return std::nullopt;
    if (tag.tag != TOVRA_NATIVE_PLUGIN_ABI_TAG) {
        ignoreModule(path, "built for another Tovra");
        return std::nullopt;
    }
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return std::nullopt;
    // The module is never unloaded: objects it made may outlive any point at which closing were safe.
    const auto factory =
        reinterpret_cast<NativePluginFactory>(dlsym(module, TOVRA_NATIVE_PLUGIN_FACTORY_SYMBOL));
    if (!factory) {
        ignoreModule(path, "plugin must be of 'NSObject' type, got nil");
        return std::nullopt;
    }
    std::shared_ptr<Extension> object;
    try {
        factory(&object);
    } catch (const std::exception& failure) {
        ignoreModule(path, failure.what());
        return std::nullopt;
    } catch (...) {
        ignoreModule(path, "unknown error");
        return std::nullopt;
    }
    if (!object) {
        ignoreModule(path, "plugin must be of 'NSObject' type, got nil");
        return std::nullopt;
    }
    auto plugin = std::dynamic_pointer_cast<Plugin>(object);
    if (!plugin) {
        const auto& made = *object;
        ignoreModule(path, "plugin must be of 'Plugin' type, got " + demangledTypeName(typeid(made)));
        return std::nullopt;
    }
    // Named by its module file, as a Lua plug-in is by its id.
    platform::logInfo("Loaded plugin " + plugin->name() + " (" + path.substr(path.rfind('/') + 1) + ")");
    return NativePlugin{std::move(plugin), path};
}

} // namespace tovra
