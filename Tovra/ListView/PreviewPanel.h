#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>

namespace tovra {

class ListView;

// A file's version as its status gives it, to the nanosecond: any write, replacement (another inode) or
// change of its status (the change time) gives another, also within one second at the same size.
struct PreviewFileVersion {
    std::uint64_t device = 0;
    std::uint64_t node = 0;
    std::uint32_t mode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    bool operator==(const PreviewFileVersion&) const = default;
};

// The versions of an item and, where it is a link, of what it leads to; none where there is nothing.
struct PreviewFileVersions {
    std::optional<PreviewFileVersion> item;
    std::optional<PreviewFileVersion> target;

    bool operator==(const PreviewFileVersions&) const = default;
};

// One row offered for preview: the path of a local file, none for rows of other file systems.
struct PreviewItemForPath {
    std::optional<std::string> path;

    bool operator==(const PreviewItemForPath&) const = default;
};

// The one small preview window of the application. The list view that controls it supplies the rows; the
// window shows the current row's name and its picture, or the start of its text when it is text (no zero
// byte, a text type; UTF-8 where valid, each other byte as its Latin-1 character), or else its kind and
// size (as the lists write sizes), and why it could not be read where it could not. Folders, links, FIFOs,
// sockets and devices are named, never opened. Only the head of a file that is no picture is read. Files
// are read on a worker thread; a result that arrives after the row changed is dropped. Each time the list
// reads its rows again the file's version on the disk is compared with the one shown, and a changed file is
// read again, the old content staying until the new one comes. Keys typed into the window go to the
// controlling list, so the cursor can move while the window is in front. Main thread only.
class PreviewPanel : public QWidget {
public:
    // The most bytes of a text file shown.
    static constexpr std::int64_t textLimit = 64 * 1024;

    static bool exists();
    // Moves the hidden panel beside window (right of it where the screen has room, else left of it).
    void placeBeside(const QWidget* window);
    // Made on first use.
    static PreviewPanel& shared();

    ListView* controller() const { return m_controller; }
    // The list takes control (and the panel shows its rows) or, with null, gives it up.
    void setController(ListView* list);
    // -1: nothing shown.
    std::int64_t currentIndex() const { return m_currentIndex; }
    // Shows the row at index; for the row's file shown already, reads it again only when its version on
    // the disk is not the one shown.
    void setCurrentIndex(std::int64_t index);
    // Reads the controller's rows again.
    void reload();
    std::int64_t numberOfItems() const;

    // What is shown, for checks: the file name, the picture or the text.
    const QString& shownName() const { return m_name; }
    const QImage& shownImage() const { return m_image; }
    const QString& shownText() const { return m_text; }
    // For a file that is neither picture nor text: its kind and size, and why it could not be read, one a
    // line, each where known.
    const QString& shownDetails() const { return m_details; }
    // Increases with every finished read.
    std::uint64_t loadedGeneration() const { return m_loaded; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    PreviewPanel();
    // keepShown: the same file again, whose content stays until its new one is read; onlyIfChanged: read
    // only when its version differs from the one shown.
    void load(bool keepShown = false, bool onlyIfChanged = false);
    std::optional<PreviewItemForPath> item(std::int64_t index) const;

    QPointer<ListView> m_controller;
    std::int64_t m_currentIndex = -1;
    // The row's file that is shown.
    std::optional<PreviewItemForPath> m_item;
    // The version of the content shown; none while the row's file was not read yet.
    std::optional<PreviewFileVersions> m_shownVersions;
    std::uint64_t m_generation = 0;
    std::uint64_t m_loaded = 0;
    QString m_name;
    QImage m_image;
    QString m_text;
    QString m_details;
};

} // namespace tovra
