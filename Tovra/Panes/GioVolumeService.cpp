/*
 * Finds the volume behind a path and unmounts or ejects it through GIO. volumeAt() asks GIO for
 * the enclosing mount first and falls back to the system's mount table; unmount() needs the mount
 * object that the first way stores in the volume's handle. An asynchronous request keeps its
 * completion on the heap until GIO calls back, and finished() then frees it.
 */
#include "Tovra/Panes/GioVolumeService.h"

#include "Platform/Gio/GCharPtr.h"
#include "Platform/Gio/GErrorPtr.h"
#include "Platform/Gio/GObjectPtr.h"
#include "TovraApi/FileModel/Path.h"

#include <gio/gio.h>
#include <gio/gunixmounts.h>

namespace tovra {

namespace {

using platform::GObjectPtr;

struct MountEntryFree {
    void operator()(GUnixMountEntry* entry) const { g_unix_mount_free(entry); }
};

// What an unmount request carries to its callback.
struct Request {
    GioVolumeService::Completion done;
};

// Takes the request back from GIO, which calls back once, so it is freed on both outcomes. The
// finish call has to match the one that started the operation.
void finished(GObject* source, GAsyncResult* result, gpointer data, bool eject) {
    std::unique_ptr<Request> request(static_cast<Request*>(data));
    platform::GErrorPtr error;
    const bool ok = eject ? g_mount_eject_with_operation_finish(G_MOUNT(source), result, error.out())
                          : g_mount_unmount_with_operation_finish(G_MOUNT(source), result, error.out());
    if (ok)
        request->done(std::nullopt);
    else
        request->done(error ? error.message() : std::string("Unknown error"));
}

} // namespace

std::optional<VolumeService::Volume> GioVolumeService::volumeAt(const Path& path) {
    const auto bytes = path.fileSystemRepresentation();
    const auto file = GObjectPtr<GFile>::adopt(g_file_new_for_path(bytes.data()));
    platform::GErrorPtr error;
    if (auto mount =
            GObjectPtr<GMount>::adopt(g_file_find_enclosing_mount(file.get(), nullptr, error.out()))) {
        Volume volume;
        if (const platform::GCharPtr name(g_mount_get_name(mount.get())); name)
            volume.name = name.str();
        volume.isEjectable = g_mount_can_eject(mount.get());
        // The handle takes a reference of its own, because mount gives up its reference on return;
        // the last copy of the volume releases it.
        volume.handle = std::shared_ptr<void>(g_object_ref(mount.get()), g_object_unref);
        return volume;
    }
    // A system mount GIO does not list: named from the mount table, never ejectable.
    const std::unique_ptr<GUnixMountEntry, MountEntryFree> entry(g_unix_mount_for(bytes.data(), nullptr));
    if (!entry)
        return std::nullopt;
    Volume volume;
    if (const platform::GCharPtr name(g_unix_mount_guess_name(entry.get())); name)
        volume.name = name.str();
    return volume;
}

void GioVolumeService::unmount(const Volume& volume, bool eject, Completion done) {
    auto* mount = static_cast<GMount*>(volume.handle.get());
    if (!mount || !G_IS_MOUNT(mount)) {
        // Here the completion runs before unmount() returns; otherwise it comes later, from the
        // main loop.
        done(std::string("The volume is not mounted"));
        return;
    }
    auto* request = new Request{std::move(done)};
    const auto flags = G_MOUNT_UNMOUNT_NONE;
    if (eject) {
        // GIO takes plain function pointers, so the lambdas capture nothing and each fixes the
        // eject flag itself.
        g_mount_eject_with_operation(
            mount, flags, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                finished(source, result, data, true);
            },
            request);
    } else {
        g_mount_unmount_with_operation(
            mount, flags, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                finished(source, result, data, false);
            },
            request);
    }
}

} // namespace tovra
