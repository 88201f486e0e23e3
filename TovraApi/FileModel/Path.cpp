/*
 * Turns text into absolute, normalised paths and takes such paths apart again. Text is checked by
 * hasPathForm() and, unless found normal already, rewritten by normalise(); the other methods rely
 * on that form: a leading slash, no empty, "." or ".." component, and no trailing slash except in
 * the root. ".." is resolved on the text alone, so symbolic links play no part in it. Extensions
 * are read from the last two dots of the name, with a table deciding when two parts count as one
 * extension.
 */
#include "TovraApi/FileModel/Path.h"

#include "Platform/Text/Ascii.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/Character.h"
#include "TovraApi/FileModel/HomeFolder.h"
#include "TovraApi/FileModel/PathText.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <unordered_map>

namespace tovra {

namespace {

// "~" only as the whole text or as the first component: a file named "~" elsewhere is an ordinary name.
bool beginsWithTilde(std::string_view text) {
    return text == "~" || text.starts_with("~/");
}

// Relative text such as "a/b" fails here, and so does "~name/a". Path::get() answers that with
// EINVAL, parse() with an empty result.
bool hasPathForm(std::string_view text) {
    return (text.starts_with('/') || beginsWithTilde(text)) && text.find('\0') == std::string_view::npos;
}

// Appends the components of text to out, an absolute normalised text, resolving "." and "..".
void appendNormalised(std::string& out, std::string_view text) {
    // With out "/usr/lib" and text "../bin//x/." the result is "/usr/bin/x": ".." cuts out at its
    // last slash, and empty and "." components add nothing.
    std::size_t i = 0;
    const std::size_t size = text.size();
    while (i < size) {
        while (i < size && text[i] == '/')
            ++i;
        if (i == size)
            break;
        const auto* slash = static_cast<const char*>(std::memchr(text.data() + i, '/', size - i));
        const std::size_t end = slash ? static_cast<std::size_t>(slash - text.data()) : size;
        const std::string_view component = text.substr(i, end - i);
        i = end;
        if (component == ".")
            continue;
        if (component == "..") {
            // Never above the root.
            if (out.size() > 1) {
                // "/usr" shrinks to "/" and not to an empty text, because out must keep its
                // leading slash.
                const auto last = out.rfind('/');
                out.resize(last == 0 ? 1 : last);
            }
            continue;
        }
        // The root already ends in the slash that a first name needs; another one would give
        // "//a".
        if (out.size() > 1)
            out.push_back('/');
        out.append(component);
    }
}

// "/", or "/" and names joined by single slashes, none of them "." or "..": what normalise() gives.
bool isNormalised(std::string_view text) {
    if (text.empty() || text.front() != '/')
        return false;
    if (text.size() == 1)
        return true;
    std::size_t start = 1;
    for (;;) {
        const auto* slash =
            static_cast<const char*>(std::memchr(text.data() + start, '/', text.size() - start));
        const std::size_t end = slash ? static_cast<std::size_t>(slash - text.data()) : text.size();
        const std::string_view name = text.substr(start, end - start);
        // An empty name comes from a doubled or a trailing slash. For "/a/" the second round
        // starts at the end of the text, finds an empty name and reports the text as not normal.
        if (name.empty() || name == "." || name == "..")
            return false;
        if (!slash)
            return true;
        start = end + 1;
    }
}

// text meets hasPathForm().
std::string normalise(std::string_view text) {
    std::string out;
    // hasPathForm() guarantees that text is not empty and that a leading "~" is followed by a
    // slash or by nothing. With the home folder "/home/u", "~/a" becomes "/home/u/a" and "~/../b"
    // becomes "/home/b".
    if (text.front() == '~') {
        const auto& home = Path::userHome().rawValue();
        out.reserve(home.size() + text.size());
        out = home;
        text.remove_prefix(1);
    } else {
        out.reserve(text.size());
        out.push_back('/');
    }
    appendNormalised(out, text);
    return out;
}

// The root is a component of its own: "/a/b" gives "/", "a" and "b", while "/" gives only "/".
std::vector<std::string> splitComponents(std::string_view text) {
    std::vector<std::string> components{"/"};
    std::size_t i = 1;
    while (i < text.size()) {
        auto end = text.find('/', i);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > i)
            components.emplace_back(text.substr(i, end - i));
        i = end + 1;
    }
    return components;
}

// Lower-case text of an extension for the table lookups. The table's extensions are ASCII tokens: only
// ASCII letters fold, in every locale (the Kelvin sign is no k).
std::string lowercasedExtension(std::string_view text) {
    return platform::text::asciiLowered(text);
}

using CompoundExtensions = std::unordered_map<std::string_view, std::vector<std::string_view>>;

// Maps a last extension to the compound extensions that may end in it. Entries must be lower case,
// as they are compared with lower-cased text, and may hold only one dot, because pathExtension()
// looks no further back than the second dot from the end.
const CompoundExtensions& compoundExtensions() {
    static const CompoundExtensions table = {
        {"gz", {"tar.gz", "sla.gz", "rle.gz", "pack.gz"}},
        {"bz2", {"tar.bz2"}},
        {"gz2", {"tar.gz2"}},
        {"xz", {"tar.xz"}},
        {"lzma", {"tar.lzma"}},
        {"lz", {"tar.lz"}},
        {"z", {"tar.z"}},
        {"zst", {"tar.zst"}},
        {"txt", {"md5.txt"}},
        {"template", {"fadein.template"}},
        {"jou", {"db.jou"}},
        {"lh", {"arc.lh"}},
        {"hrd", {"patran.hrd"}},
        {"anon", {"metriclog.anon"}},
        {"infovid", {"mp4.infovid"}},
        {"crypt", {"db.crypt"}},
        {"crypt8", {"db.crypt8"}},
        {"crypt12", {"db.crypt12"}},
        {"crypt14", {"json.crypt14"}},
        {"exe", {"paf.exe", "vshost.exe"}},
        {"backup", {"sims3.backup"}},
        {"bad", {"sims3.bad"}},
        {"nds", {"trim.nds"}},
        {"3ds", {"trim.3ds"}},
        {"wgf", {"wrpl.wgf"}},
        {"autosave", {"gdg.autosave"}},
        {"xxx", {"raw.xxx"}},
        {"cia", {"trim.cia"}},
        {"mem", {"html.mem"}},
        {"png", {"9.png", "p8.png"}},
        {"emz", {"tex.emz"}},
        {"identifier", {"zone.identifier"}},
        {"0", {"so.0"}},
        {"kfl", {"xml.kfl"}},
        {"cdp", {"autosave.cdp"}},
        {"enc", {"zip.enc"}},
        {"md5", {"tar.md5"}},
        {"uzip", {"ufs.uzip"}},
        {"pack", {"jar.pack"}},
        {"suo", {"v12.suo", "v11.suo"}},
        {"rpm", {"src.rpm"}},
        {"sb3", {"cc3.sb3"}},
        {"ts", {"d.ts"}},
        {"branch", {"sb.branch"}},
        {"metadata", {"backup.metadata"}},
        {"tlg", {"qba.tlg"}},
        {"dm", {"sis.dm", "sisx.dm"}},
        {"sig", {"dll.sig"}},
    };
    return table;
}

// Byte offsets of the last two dots of name that are characters of their own, last first.
std::vector<std::size_t> dotsFromEnd(std::string_view name) {
    // "a.tar.gz" gives 5 and 1.
    std::vector<std::size_t> dots;
    for (std::size_t i = name.size(); i-- > 0 && dots.size() < 2;) {
        if (name[i] == '.' && Internal::isWholeCharacterAt(name, i))
            dots.push_back(i);
    }
    return dots;
}

} // namespace

Path Path::get(std::string_view text) {
    // File URL text is not recognised by this overload; parse() and resolve() read it.
    if (!hasPathForm(text))
        throw POSIXErrors::of<EINVAL>();
    // Most texts (a walk's paths, stored paths) are normal already: taken as they are.
    if (isNormalised(text))
        return Path(std::string(text));
    return Path(normalise(text));
}

Path Path::get(const FileUrl& url) {
    return get(url.path());
}

std::optional<Path> Path::parse(std::string_view text) {
    // Text with the file prefix is settled in this branch: when it does not parse as a URL the
    // result is empty, with no second try as a plain path.
    if (FileUrl::hasFilePrefix(text)) {
        const auto url = FileUrl::parse(text);
        if (!url || !hasPathForm(url->path()))
            return std::nullopt;
        return Path(normalise(url->path()));
    }
    if (!hasPathForm(text))
        return std::nullopt;
    return Path(normalise(text));
}

const Path& Path::root() {
    static const Path path("/");
    return path;
}

const Path& Path::userHome() {
    // Worked out on first use and then kept, so a later change of the home folder goes unnoticed
    // by this process. It uses appendNormalised() directly because normalise() calls userHome()
    // for a leading "~".
    static const Path path = [] {
        std::string out = "/";
        appendNormalised(out, Internal::currentHomeFolder());
        return Path(std::move(out));
    }();
    return path;
}

std::string Path::name() const {
    // The cut after the last slash would leave the root with an empty name.
    if (isRoot())
        return m_rawValue;
    return m_rawValue.substr(m_rawValue.rfind('/') + 1);
}

Path Path::parent() const {
    // The last slash is at 0 both for "/a" and for "/", so the root is its own parent. Code that
    // climbs with parent() has to stop at isRoot(), as LocalFileSystem::makeFolders() does.
    const auto last = m_rawValue.rfind('/');
    if (last == 0 || last == std::string::npos)
        return root();
    return Path(m_rawValue.substr(0, last));
}

std::vector<std::string> Path::components() const {
    return splitComponents(m_rawValue);
}

std::vector<std::string> Path::nonRootComponents() const {
    // splitComponents() puts "/" first in its result, so there is an element to erase. For the
    // root nothing is left, which is why MutableFileNode tests isRoot() before it uses the first
    // or last name.
    auto components = splitComponents(m_rawValue);
    components.erase(components.begin());
    return components;
}

bool Path::hasPrefix(const Path& other) const {
    // The root needs its own case: it ends in its slash, so the byte after it belongs to a name
    // and the slash test below would fail.
    if (other.isRoot() || m_rawValue == other.m_rawValue)
        return true;
    // The slash test makes the prefix end at a whole component: "/ab" starts with "/a" but does
    // not lie in it.
    return m_rawValue.size() > other.m_rawValue.size() && m_rawValue.starts_with(other.m_rawValue) &&
           m_rawValue[other.m_rawValue.size()] == '/';
}

Path Path::resolve(std::string_view text) const {
    // A zero byte would cut the path at the system call and name another file.
    if (text.find('\0') != std::string_view::npos)
        throw POSIXErrors::of<EINVAL>();
    if (text.starts_with('/'))
        return Path(normalise(text));
    // File URL text that does not parse is no error here: it falls through and is taken as a
    // relative name.
    if (FileUrl::hasFilePrefix(text)) {
        if (auto path = parse(text))
            return std::move(*path);
    }
    // Relative text is applied to this path: "../c" on "/a/b" gives "/a/c", and empty text gives
    // this path again. "~" is an ordinary name at this point, so "~/a" on "/b" gives "/b/~/a".
    std::string out = m_rawValue;
    out.reserve(out.size() + text.size() + 1);
    appendNormalised(out, text);
    return Path(std::move(out));
}

Path Path::resolveTypedText(std::string_view text) const {
    // The tilde has to be expanded first, since resolve() gives it no meaning.
    return resolve(PathText::expandingTildeInPath(text));
}

bool isValidFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

Path Path::appendingComponent(std::string_view name) const {
    // Unlike resolve(), this takes name as exactly one component and refuses "a/b" and "..". The
    // result therefore lies directly in this path and needs no normalising.
    if (!isValidFileName(name))
        throw POSIXErrors::of<EINVAL>();
    std::string out;
    out.reserve(m_rawValue.size() + name.size() + 1);
    out = m_rawValue;
    if (!isRoot())
        out.push_back('/');
    out.append(name);
    return Path(std::move(out));
}

std::string Path::relativeString(const Path& parent) const {
    // For equal paths the loops below would add nothing and leave an empty text.
    if (*this == parent)
        return ".";
    const auto mine = components();
    const auto theirs = parent.components();
    std::size_t common = 0;
    while (common < mine.size() && common < theirs.size() && mine[common] == theirs[common])
        ++common;
    std::string result;
    auto append = [&result](std::string_view part) {
        if (!result.empty())
            result.push_back('/');
        result.append(part);
    };
    // parent need not be an ancestor: each of its components beyond the common part costs one
    // "..". "/a/d" relative to "/a/b/c" shares "/" and "a", so the result is "../../d". Both lists
    // start with "/", so the root itself is never appended.
    for (std::size_t i = common; i < theirs.size(); ++i)
        append("..");
    for (std::size_t i = common; i < mine.size(); ++i)
        append(mine[i]);
    return result;
}

std::string Path::renderTail(std::int64_t maxCount) const {
    // A limit below 1 means no limit.
    if (maxCount < 1 || isRoot())
        return m_rawValue;
    const auto parts = components();
    std::string tail;
    std::int64_t total = 0;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        // The last name has nothing after it and the root is a slash itself, so neither gets a
        // separator.
        const bool separated = *part != "/" && !tail.empty();
        total += static_cast<std::int64_t>(Internal::characterCount(*part)) + (separated ? 1 : 0);
        // Whole components are kept, and the last name is kept even when it alone exceeds the
        // limit. For "/usr/local/bin" and 9, "bin" counts 3 and "local/" brings the total to 9;
        // "usr/" would make it 13, so "local/bin" is returned.
        if (!tail.empty() && total > maxCount)
            return tail;
        tail = *part + (separated ? "/" : "") + tail;
    }
    return tail;
}

std::string Path::pathExtension() const {
    if (isRoot())
        return {};
    const std::string fullName = name();
    const std::string_view name = fullName;
    const auto dots = dotsFromEnd(name);
    if (dots.empty())
        return {};
    // The views point into fullName, which must outlive them. They keep the case of the name, as
    // only the lookups use lower-cased copies: "a.TAR.GZ" gives "TAR.GZ".
    const std::string_view simple = name.substr(dots[0] + 1);
    std::string_view result = simple;
    std::size_t stoppedAt = dots[0];
    const auto& table = compoundExtensions();
    const auto compounds = table.find(lowercasedExtension(simple));
    if (compounds != table.end()) {
        if (dots.size() < 2)
            return std::string(simple); // the walk reached the slash: no hidden-name rule
        // Moves to the second dot even when the compound turns out not to be in the table, which
        // matters for the test of a leading dot below. "a.b.gz" still gives "gz".
        stoppedAt = dots[1];
        const std::string_view compound = name.substr(dots[1] + 1);
        const auto lower = lowercasedExtension(compound);
        if (std::find(compounds->second.begin(), compounds->second.end(), lower) != compounds->second.end())
            result = compound;
    }
    // A name whose examined dot is its first byte counts as hidden and has no extension:
    // ".profile" gives none, and neither does ".tar.gz". ".gz" has already returned "gz" above,
    // because its extension is in the table and it has no second dot.
    if (stoppedAt == 0)
        return {};
    return std::string(result);
}

std::string Path::simplePathExtension() const {
    if (isRoot())
        return {};
    const std::string name = this->name();
    const auto dots = dotsFromEnd(name);
    // No table here: "a.tar.gz" gives "gz". A leading dot always rules the extension out, so ".gz"
    // gives none, unlike in pathExtension().
    if (dots.empty() || dots[0] == 0 || dots[0] + 1 == name.size())
        return {};
    return name.substr(dots[0] + 1);
}

std::string Path::nameWithoutPathExtension() const {
    const std::string name = this->name();
    const std::string extension = pathExtension();
    // A final dot stays: "a." has an empty extension and comes back whole.
    if (extension.empty())
        return name;
    // The extension is the name's tail after a dot, so dropping its bytes and the dot drops exactly its
    // characters and the dot.
    return name.substr(0, name.size() - std::min(name.size(), extension.size() + 1));
}

FileUrl Path::url() const {
    return FileUrl::fromPath(m_rawValue);
}

std::vector<char> Path::fileSystemRepresentation() const {
    // The vector owns the bytes, so it has to live as long as a pointer from its data() is in use.
    std::vector<char> bytes(m_rawValue.begin(), m_rawValue.end());
    bytes.push_back('\0');
    return bytes;
}

} // namespace tovra

tovra::Path nlohmann::adl_serializer<tovra::Path>::from_json(const nlohmann::json& json) {
    // at() throws when the key is missing and get_ref() when the value is not a string. Both throw
    // exceptions of the JSON library, as the check below does, so one handler can catch all three.
    const auto& text = json.at("rawValue").get_ref<const std::string&>();
    // Stored paths are absolute; "~" or URL text there is not a stored path.
    auto path = text.starts_with('/') ? tovra::Path::parse(text) : std::nullopt;
    if (!path)
        throw nlohmann::json::other_error::create(501, "rawValue is not an absolute path: \"" + text + "\"",
                                                  &json);
    // parse() has normalised the text, so a stored "/a/../b" is read as "/b".
    return std::move(*path);
}

void nlohmann::adl_serializer<tovra::Path>::to_json(nlohmann::json& json, const tovra::Path& path) {
    // The inner braces make this an object with one key; a single pair of braces would make an
    // array of two texts, which from_json() could not read.
    json = nlohmann::json{{"rawValue", path.rawValue()}};
}
