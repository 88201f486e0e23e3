// Letter hotkeys under real keyboard layouts: real key events from an X server (run-under-xvfb starts one),
// layouts set with setxkbmap and keys typed with xdotool, as a user on a Russian keyboard types them.
#include "Platform/Text/Locale.h"
#include "Platform/tests/WaitLimit.h"
#include "TovraApi/UI/Hotkey.h"
#include "TovraApi/UI/KeyPress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tovra {

// Failures show hotkeys as they are displayed.
void PrintTo(const Hotkey& hotkey, std::ostream* out) {
    *out << hotkey.description();
}

namespace {

// Keeps the hotkeys of the presses of one hardware key.
class KeyWindow final : public QWidget {
public:
    struct Pressed {
        std::optional<Hotkey> hotkey;
        QString text;
    };

    quint32 keyCode = 0;
    std::vector<Pressed> pressed;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->nativeScanCode() == keyCode)
            pressed.push_back({Hotkey::fromKeyPress(KeyPress::from(*event)), event->text()});
    }
};

bool waitFor(const std::function<bool()>& done, int milliseconds = platform::test::waitLimitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForFinished(platform::test::waitLimitMs)) << program.toStdString();
    ASSERT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
}

class KeyboardLayoutTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "TovraApiKeyboardTests";
        static char* argv[] = {name, nullptr};
        if (qgetenv("DISPLAY").isEmpty() || QGuiApplication::platformName() == "offscreen")
            return;
        application = new QApplication(argc, argv);
        platform::text::useProgramLocale();
    }

    void SetUp() override {
        if (!application)
            GTEST_SKIP() << "needs an X server: run it with run-under-xvfb";
        window = std::make_unique<KeyWindow>();
        window->resize(200, 100);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(waitFor([&] { return window->isActiveWindow(); })) << "the window never got the focus";
    }

    // Sets the layouts (with several, Caps Lock switches between them) and waits until the window's key
    // events follow the new keymap: the key keyCode, typed as keysym, types text. The probe must tell the
    // new keymap from the one before.
    void setLayouts(const QString& layouts, quint32 keyCode, const QString& keysym, const QString& text,
                    bool nextGroup = false) {
        run("setxkbmap", {"-layout", layouts, "-option", "", "-option", "grp:caps_toggle"});
        if (nextGroup)
            run("xdotool", {"key", "ISO_Next_Group"});
        QString typed;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < platform::test::waitLimitMs) {
            const auto pressed = type(keyCode, keysym, {""});
            typed = pressed.empty() ? QString() : pressed.back().text;
            if (typed == text)
                return;
        }
        ADD_FAILURE() << "the keymap " << layouts.toStdString()
                      << " never reached the window: " << keysym.toStdString() << " typed "
                      << typed.toStdString();
    }

    // Types the keysym with each set of modifiers; the hotkeys and texts of the presses of the key code.
    std::vector<KeyWindow::Pressed> type(quint32 keyCode, const QString& keysym,
                                         const QStringList& modifiers) {
        window->keyCode = keyCode;
        window->pressed.clear();
        QStringList keys;
        for (const auto& modifier : modifiers)
            keys << (modifier.isEmpty() ? keysym : modifier + "+" + keysym);
        run("xdotool", QStringList{"key", "--clearmodifiers"} + keys);
        EXPECT_TRUE(waitFor([&] { return window->pressed.size() >= std::size_t(modifiers.size()); }))
            << "only " << window->pressed.size() << " of " << modifiers.size() << " key presses arrived";
        return window->pressed;
    }

    static QApplication* application;
    std::unique_ptr<KeyWindow> window;
};

QApplication* KeyboardLayoutTest::application = nullptr;

// The A key (xkb key code 38) types ф on the Russian layout; ru alone has no Latin layout to ask.
TEST_F(KeyboardLayoutTest, CyrillicLettersMatchTheirLatinBindings) {
    const QStringList modifiers = {"ctrl", "alt", "super", ""};
    const char* bindings[] = {"ctrl+a", "alt+a", "cmd+a", "a"};
    for (const char* layouts : {"us,ru", "ru"}) {
        SCOPED_TRACE(layouts);
        // With two layouts, on to the Russian one.
        setLayouts(layouts, 38, "Cyrillic_ef", QStringLiteral("ф"), QString(layouts).contains(','));
        const auto pressed = type(38, "Cyrillic_ef", modifiers);
        ASSERT_EQ(pressed.size(), std::size(bindings));
        for (std::size_t index = 0; index < pressed.size(); ++index)
            EXPECT_EQ(pressed[index].hotkey, Hotkey::parse(bindings[index])) << bindings[index];
        EXPECT_EQ(pressed.back().text, QStringLiteral("ф")); // the layout really was Russian
    }
}

// German puts Y where the US layout has Z (key code 52, я on the Russian layout): the letter comes from the
// server's keymap, read again after each change, not from a fixed table.
TEST_F(KeyboardLayoutTest, TheKeymapsFirstLatinLayoutNamesTheKey) {
    setLayouts("ru", 52, "Cyrillic_ya", QStringLiteral("я"));
    EXPECT_EQ(type(52, "Cyrillic_ya", {"alt"}).at(0).hotkey, Hotkey::parse("alt+z"));
    // The German layout first: the key types y there, я on the Russian keymap before.
    setLayouts("de,ru", 52, "y", "y");
    run("xdotool", {"key", "ISO_Next_Group"});
    const auto pressed = type(52, "Cyrillic_ya", {"alt", ""});
    ASSERT_EQ(pressed.size(), 2u);
    EXPECT_EQ(pressed[0].hotkey, Hotkey::parse("alt+y"));
    EXPECT_EQ(pressed[1].hotkey, Hotkey::parse("y"));
    EXPECT_EQ(pressed[1].text, QStringLiteral("я"));
}

} // namespace
} // namespace tovra
