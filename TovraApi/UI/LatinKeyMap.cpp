#include "TovraApi/UI/LatinKeyMap.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <memory>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace tovra {

namespace {

// The letter keys of the US layout by xkb key code: the rows Q…P, A…L and Z…M.
constexpr struct {
    std::uint32_t first;
    const char* letters;
} kUsRows[] = {{24, "qwertyuiop"}, {38, "asdfghjkl"}, {52, "zxcvbnm"}};

int letterKey(xkb_keysym_t keysym) {
    if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z)
        return Qt::Key_A + int(keysym - XKB_KEY_a);
    if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z)
        return Qt::Key_A + int(keysym - XKB_KEY_A);
    return 0;
}

// The letter that the layout puts on the key without modifiers, or 0.
int letterInLayout(xkb_keymap* keymap, xkb_keycode_t key, xkb_layout_index_t layout) {
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, key);
    if (layouts == 0)
        return 0;
    // A key with fewer layouts than the keymap (digits often have one) wraps, as xkb does.
    const xkb_keysym_t* keysyms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, key, layout % layouts, 0, &keysyms);
    for (int index = 0; index < count; ++index) {
        if (const int letter = letterKey(keysyms[index]))
            return letter;
    }
    return 0;
}

bool isLatinLayout(xkb_keymap* keymap, xkb_layout_index_t layout) {
    for (const auto& row : kUsRows) {
        for (std::uint32_t offset = 0; row.letters[offset] != '\0'; ++offset) {
            if (letterInLayout(keymap, row.first + offset, layout) != 0)
                return true;
        }
    }
    return false;
}

struct ContextDeleter {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};

// The X server's keymap of the core keyboard, read again after the server announced a new keyboard or a
// changed map (setxkbmap, a layout switcher).
class X11Keymap final : public QAbstractNativeEventFilter {
public:
    // Null without an X server or when it has no keyboard extension; looked for once there is an
    // application.
    static X11Keymap* instance() {
        static bool looked = false;
        static X11Keymap* keymap = nullptr;
        if (!looked && QCoreApplication::instance()) {
            looked = true;
            keymap = make();
        }
        return keymap;
    }

    xkb_keymap* keymap() {
        if (!m_keymap) {
            const std::int32_t device = xkb_x11_get_core_keyboard_device_id(m_connection);
            if (device >= 0) {
                m_keymap.reset(xkb_x11_keymap_new_from_device(m_context.get(), m_connection, device,
                                                              XKB_KEYMAP_COMPILE_NO_FLAGS));
            }
        }
        return m_keymap.get();
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // Keyboard extension events carry their kind in the second byte: 0 a new keyboard, 1 a new map.
        if ((event->response_type & 0x7f) == m_firstEvent) {
            const std::uint8_t kind = reinterpret_cast<const std::uint8_t*>(event)[1];
            if (kind == 0 || kind == 1)
                m_keymap.reset();
        }
        return false;
    }

private:
    X11Keymap(xcb_connection_t* connection, std::uint8_t firstEvent, xkb_context* context)
        : m_connection(connection), m_firstEvent(firstEvent), m_context(context) {}

    static X11Keymap* make() {
        auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        const auto* x11 =
            application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection)
            return nullptr;
        std::uint16_t major = 0;
        std::uint16_t minor = 0;
        std::uint8_t firstEvent = 0;
        std::uint8_t firstError = 0;
        if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                         XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                         &major, &minor, &firstEvent, &firstError))
            return nullptr;
        xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (!context)
            return nullptr;
        // Lives as long as the process: the application keeps the filter until it ends.
        auto* keymap = new X11Keymap(connection, firstEvent, context);
        application->installNativeEventFilter(keymap);
        return keymap;
    }

    xcb_connection_t* m_connection;
    std::uint8_t m_firstEvent;
    std::unique_ptr<xkb_context, ContextDeleter> m_context;
    std::unique_ptr<xkb_keymap, KeymapDeleter> m_keymap;
};

} // namespace

int LatinKeyMap::latinKey(std::uint32_t keyCode) {
    if (X11Keymap* x11 = X11Keymap::instance()) {
        if (xkb_keymap* keymap = x11->keymap()) {
            if (const auto letter = latinKeyInKeymap(keymap, keyCode))
                return *letter;
        }
    }
    return usLatinKey(keyCode);
}

std::optional<int> LatinKeyMap::latinKeyInKeymap(xkb_keymap* keymap, std::uint32_t keyCode) {
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts(keymap);
    for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
        if (isLatinLayout(keymap, layout))
            return letterInLayout(keymap, keyCode, layout);
    }
    return std::nullopt;
}

int LatinKeyMap::usLatinKey(std::uint32_t keyCode) {
    for (const auto& row : kUsRows) {
        const std::uint32_t length = std::uint32_t(std::char_traits<char>::length(row.letters));
        if (keyCode >= row.first && keyCode < row.first + length)
            return Qt::Key_A + (row.letters[keyCode - row.first] - 'a');
    }
    return 0;
}

} // namespace tovra
