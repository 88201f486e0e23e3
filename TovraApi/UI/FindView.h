#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

namespace tovra {

// The first widget of type T, in depth-first pre-order from root (root itself, then each child widget with
// its own subtree before the next sibling), whose object name is the identifier; null when there is none.
template <class T> T* findView(QWidget* root, const QString& identifier) {
    if (!root)
        return nullptr;
    if (auto* view = qobject_cast<T*>(root); view && root->objectName() == identifier)
        return view;
    for (QObject* child : root->children()) {
        if (auto* found = findView<T>(qobject_cast<QWidget*>(child), identifier))
            return found;
    }
    return nullptr;
}

// The first widget of type T in the same order.
template <class T> T* findView(QWidget* root) {
    if (!root)
        return nullptr;
    if (auto* view = qobject_cast<T*>(root))
        return view;
    for (QObject* child : root->children()) {
        if (auto* found = findView<T>(qobject_cast<QWidget*>(child)))
            return found;
    }
    return nullptr;
}

} // namespace tovra
