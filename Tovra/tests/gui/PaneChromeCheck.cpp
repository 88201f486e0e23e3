// A pane stand-in themed as the application themes it: two panes side by side in a split view, each with
// a list and the quick-select field, over a collapsed terminal area; first "Default", then "Dark".
#include "GuiCheck.h"
#include "Tovra/Config/ThemeFile.h"
#include "Tovra/Panes/QuickSelectTextField.h"
#include "Tovra/Panes/SplitViews.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Theme/Theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPoint>
#include <QScreen>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace tovra::gui {
namespace {

// The shipped theme files; the configuration is otherwise empty.
class ThemeSwitchingConfiguration final : public Configuration {
public:
    // Loads all the theme files once; no theme is chosen until select() succeeds.
    ThemeSwitchingConfiguration() : m_files(ThemeFile::load(Path::get(TOVRA_RESOURCE_FOLDER "/Themes"))) {}

    // Looks the name up among the loaded files and builds its theme. An unknown name returns false
    // and leaves the theme in use as it was.
    bool select(const std::string& name) {
        for (const auto& file : m_files) {
            if (file.name() == name) {
                // The previous Theme is destroyed by this assignment, so a reference obtained from
                // theme() must not be kept across a call of select().
                m_theme = std::make_unique<Theme>(Theme::fromNodra(*file.theme()));
                return true;
            }
        }
        return false;
    }
    // Stays 0 across select(), so a theme change cannot be noticed through the counter; the test
    // calls reloadConfiguration() on the widgets instead.
    std::int64_t counter() const override { return 0; }
    // The callback is never called, so a reader finds no value of any kind.
    void readValues(ConfigurationKind, const ConfigurationPath&,
                    const std::function<bool(const nodra::NodraValue&)>&) const override {}
    void write(ConfigurationKind, const ConfigurationPath&, nodra::ValuePtr) override {}
    void remove(ConfigurationKind, const ConfigurationPath&) override {}
    // Needs a successful select() first, as m_theme is null until then.
    const Theme& theme() const override { return *m_theme; }

private:
    std::vector<ThemeFile> m_files;
    std::unique_ptr<Theme> m_theme;
};

// Returns a pane without a parent; the splitter it is added to becomes its owner. The field is
// also appended to fields, which owns nothing and follows the order of the calls: index 0 holds
// "doc", index 1 the empty query.
QWidget* makePane(const std::shared_ptr<const Configuration>& configuration, const QString& query,
                  std::vector<QuickSelectTextField*>& fields) {
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* list = new QListWidget;
    list->addItems({"..", "Documents", "Downloads", "Music", "notes.txt", "photo.jpg"});
    layout->addWidget(list);
    auto* status = new QHBoxLayout;
    status->setContentsMargins(4, 2, 4, 2);
    status->addWidget(new QLabel("6 items"));
    auto* field = new QuickSelectTextField(configuration);
    field->setText(query);
    field->setFixedWidth(120);
    status->addWidget(field);
    layout->addLayout(status);
    fields.push_back(field);
    return pane;
}

TEST(PaneChromeCheck, DividersAndQuickSelectFieldFollowTheTheme) {
    auto configuration = std::make_shared<ThemeSwitchingConfiguration>();
    ASSERT_TRUE(configuration->select("Default"));

    QWidget window;
    window.setWindowTitle("Pane stand-in");
    window.setGeometry(60, 60, 640, 400);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    std::vector<QuickSelectTextField*> fields;
    auto* terminalSplit = new TerminalSplitView(configuration);
    auto* panes = new CustomSplitView(Qt::Horizontal, configuration);
    panes->addWidget(makePane(configuration, "doc", fields));
    panes->addWidget(makePane(configuration, "", fields));
    terminalSplit->addWidget(panes);
    terminalSplit->addWidget(new QWidget);
    layout->addWidget(terminalSplit);
    ASSERT_TRUE(showAndActivate(window));
    terminalSplit->setSizes({400, 0});
    answered();

    // Reads the colour at the middle of the divider from a saved screenshot, so it tests what was
    // painted and not what the widget was told.
    const auto dividerColourOnScreen = [&](const QString& screenshot) {
        const QImage screen(screenshot);
        // QSplitter numbers a handle by the widget after it and keeps handle 0 hidden; handle 1 is
        // the one between the two panes.
        QSplitterHandle* divider = panes->handle(1);
        const QPoint point = divider->mapToGlobal(QPoint(divider->width() / 2, divider->height() / 2));
        // Widget positions are in logical pixels, the image in physical ones: at a ratio of 2 the
        // point (380, 250) is read at (760, 500).
        const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
        return screen.pixelColor(QPoint(int(point.x() * ratio), int(point.y() * ratio)));
    };

    EXPECT_TRUE(terminalSplit->isTerminalCollapsed());
    QSplitterHandle* terminalDivider = terminalSplit->handle(1);
    ASSERT_TRUE(moveTo(*terminalDivider, QPoint(terminalDivider->width() / 2, 0)));
    // Over a collapsed terminal the divider has to show the plain arrow and not a resize cursor.
    EXPECT_TRUE(waitFor([&] { return terminalDivider->cursor().shape() == Qt::ArrowCursor; }));

    const QString light = saveScreenshot("pane-default.png");
    EXPECT_EQ(dividerColourOnScreen(light), configuration->theme().base().separator);
    EXPECT_EQ(fields[0]->palette().color(QPalette::Base), configuration->theme().statusBar().background);

    ASSERT_TRUE(configuration->select("Dark"));
    // The widgets took their colours from the first theme; each splitter and field has to be told
    // to read them again before the second screenshot is taken.
    panes->reloadConfiguration();
    terminalSplit->reloadConfiguration();
    for (auto* field : fields)
        field->reloadConfiguration();
    const QString dark = saveScreenshot("pane-dark.png");
    EXPECT_EQ(dividerColourOnScreen(dark), configuration->theme().base().separator);
    // The comparison above holds for whatever theme is selected; this one makes sure that the
    // separator of "Dark" is not #D0D0D0.
    EXPECT_NE(configuration->theme().base().separator, QColor("#D0D0D0"));
    // The other field this time, the one with an empty query, so both fields are covered between
    // the two themes.
    EXPECT_EQ(fields[1]->palette().color(QPalette::Base), configuration->theme().statusBar().background);
}

} // namespace
} // namespace tovra::gui
