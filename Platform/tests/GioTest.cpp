/*
 * Checks the owning wrappers for GObject references, GError and GLib strings against the real
 * library. Object lifetimes are observed from outside: a weak reference on each test object raises
 * a counter when the object goes away, and the tests compare that counter after copies, moves,
 * resets and releases.
 */
#include "Platform/Gio/GCharPtr.h"
#include "Platform/Gio/GErrorPtr.h"
#include "Platform/Gio/GObjectPtr.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Counts finalised objects through a weak reference.
void countFinalised(gpointer counter, GObject*) {
    ++*static_cast<int*>(counter);
}

GObject* newObject(int& finalised) {
    auto* object = static_cast<GObject*>(g_object_new(G_TYPE_OBJECT, nullptr));
    // A weak reference does not keep the object alive. The counter is written when the object
    // goes, so it must outlive it.
    g_object_weak_ref(object, countFinalised, &finalised);
    return object;
}

} // namespace

TEST(GioWrapperTest, ObjectReferencesAreDroppedExactlyOnce) {
    int finalised = 0;
    {
        auto first = GObjectPtr<GObject>::adopt(newObject(finalised));
        GObjectPtr<GObject> copy = first;
        GObjectPtr<GObject> moved = std::move(first);
        EXPECT_FALSE(first);
        EXPECT_EQ(copy.get(), moved.get());
        copy.reset();
        EXPECT_EQ(finalised, 0) << "the moved-to pointer still holds a reference";
        // Adds a reference of its own, so emptying "moved" next leaves the object alive until the
        // scope ends.
        auto borrowed = GObjectPtr<GObject>::retain(moved.get());
        moved = GObjectPtr<GObject>();
        EXPECT_EQ(finalised, 0);
    }
    EXPECT_EQ(finalised, 1);

    GList* list = nullptr;
    list = g_list_append(list, newObject(finalised));
    list = g_list_append(list, newObject(finalised));
    // Takes over the references held by the list, so clearing the vector brings the count from 1
    // to 3.
    auto objects = adoptObjectList<GObject>(list);
    ASSERT_EQ(objects.size(), 2u);
    objects.clear();
    EXPECT_EQ(finalised, 3);

    GObject* released = nullptr;
    {
        auto owner = GObjectPtr<GObject>::adopt(newObject(finalised));
        // The reference passes to the raw pointer, so the end of the scope frees nothing and the
        // unref below must.
        released = owner.release();
    }
    EXPECT_EQ(finalised, 3);
    g_object_unref(released);
    EXPECT_EQ(finalised, 4);
}

TEST(GioWrapperTest, ErrorsAndStringsAreOwned) {
    GErrorPtr error;
    EXPECT_FALSE(error);
    EXPECT_EQ(error.message(), "");
    auto file = GObjectPtr<GFile>::adopt(g_file_new_for_path("/nonexistent/tovra/file"));
    gchar* contents = nullptr;
    EXPECT_FALSE(g_file_load_contents(file.get(), nullptr, &contents, nullptr, nullptr, error.out()));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error.matches(G_IO_ERROR, G_IO_ERROR_NOT_FOUND));
    EXPECT_FALSE(error.message().empty());

    GErrorPtr moved = std::move(error);
    EXPECT_FALSE(error);
    EXPECT_TRUE(moved.matches(G_IO_ERROR, G_IO_ERROR_NOT_FOUND));
    // A second out() frees the first error before the next call fills it.
    EXPECT_FALSE(g_file_load_contents(file.get(), nullptr, &contents, nullptr, nullptr, moved.out()));
    EXPECT_TRUE(moved);

    const GCharPtr path(g_file_get_path(file.get()));
    EXPECT_EQ(path.str(), "/nonexistent/tovra/file");
    // A wrapper holding no string reads as empty.
    EXPECT_EQ(GCharPtr().str(), "");
}
