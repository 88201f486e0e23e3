#pragma once

#include "Nodra/Nodra.h"

#include <QColor>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tovra {

// A palette of distinguishable text colours made of the theme's four highlighting base colours and the
// blends between them, handed out by index (folders, symbolic links, executables, packages …).
class ThemeHighlighting {
public:
    struct Index {
        std::int64_t rawIndex = 0;

        explicit Index(std::int64_t rawIndex) : rawIndex(rawIndex) {}
        static Index index(std::int64_t rawIndex) { return Index(rawIndex); }

        // Process-wide and changeable: a change affects every later lookup with it. Main thread only.
        static Index folder;
        static Index symlink;
        static Index executable;
        static Index package;
    };

    // The base colours, then every blend (0.2, 0.4, 0.6, 0.8 of the way, both directions of each pair
    // of different colours) that is not within 0.1 of a colour already in the palette. Nothing when a
    // base colour has no RGB form.
    static std::optional<ThemeHighlighting> fromBaseColors(const std::vector<QColor>& baseColors);
    // The palette of the four "files.text.highlighting" keys of a theme file's value.
    static std::optional<ThemeHighlighting> fromNodra(const nodra::NodraValue& themeValue);

    std::size_t count() const { return m_colors.size(); }
    // The colour at rawIndex modulo the palette's size (negative indexes count from the end); an invalid
    // colour for an empty palette.
    QColor operator[](Index index) const;

private:
    explicit ThemeHighlighting(std::vector<QColor> colors) : m_colors(std::move(colors)) {}

    std::vector<QColor> m_colors;
};

inline ThemeHighlighting::Index ThemeHighlighting::Index::folder{0};
inline ThemeHighlighting::Index ThemeHighlighting::Index::symlink{1};
inline ThemeHighlighting::Index ThemeHighlighting::Index::executable{2};
inline ThemeHighlighting::Index ThemeHighlighting::Index::package{3};

} // namespace tovra
