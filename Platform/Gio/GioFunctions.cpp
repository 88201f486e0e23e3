// GIO and GObject are loaded with the first call of one of their functions, not with the program: loading
// and linking them is a good part of the program's start, and most starts need them only later, off the
// main thread (mounts, Open With, content types). Each function the program calls is defined here, hidden,
// and forwards to the library's own; a new call site that needs another one fails to link until it is added.
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gio/gunixmounts.h>

namespace {

// libgio, with libgobject as its dependency. Without it the program cannot go on, as when the loader
// misses a library at the start.
[[noreturn]] void cannotLoad(const char* what) {
    // Goes straight to stderr with stdio, so the message needs nothing from the library that
    // failed to load.
    std::fprintf(stderr, "tovra: GIO (libgio-2.0.so.0) cannot be loaded: %s\n", what);
    std::abort();
}

// Opens libgio at the first call and returns the same handle from then on. Nothing here closes it,
// so the function addresses taken from it stay valid until the process ends.
void* library() {
    // A function-local static is initialised once even when several threads arrive together: the
    // others wait for the one dlopen and then share its handle.
    static void* const handle = [] {
        // RTLD_NOW resolves the library's own undefined functions here, so a broken installation
        // fails at this point and not in the middle of a later call. RTLD_LOCAL keeps its symbols
        // out of the global scope, so they are looked up through this handle.
        void* loaded = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!loaded)
            cannotLoad(::dlerror());
        return loaded;
    }();
    return handle;
}

// Searching a handle with dlsym covers the library's dependencies too, which is how g_object_ref
// and the other libgobject functions are found through libgio. A missing name ends the program, so
// callers can use the result without a null check. The cast verifies nothing: Function has to be
// the exact pointer type of the named function.
template <class Function> Function symbol(const char* name) {
    void* address = ::dlsym(library(), name);
    if (!address)
        cannotLoad(name);
    return reinterpret_cast<Function>(address);
}

} // namespace

// The C linkage matches the GLib headers' declarations, so ordinary calls in the program bind to
// these definitions. Hidden visibility keeps them out of the dynamic symbol table, so other
// libraries still reach the real functions.
#define TOVRA_GIO extern "C" __attribute__((visibility("hidden")))
// Each wrapper gets its own static pointer, so a function is looked up when it is first called and
// costs an indirect call afterwards. The type comes from the header's declaration: g_file_trash,
// for instance, becomes symbol<gboolean (*)(GFile*, GCancellable*, GError**)>("g_file_trash"), and
// arguments that do not fit it fail to compile. The macro expands to two statements and has to be
// the whole body of a function.
#define TOVRA_GIO_FORWARD(name, ...)                                                                         \
    static const auto function = symbol<decltype(&::name)>(#name);                                           \
    return function(__VA_ARGS__)

// The caller owns the list and a reference to each entry, which is the shape adoptObjectList()
// takes over.
TOVRA_GIO GList* g_app_info_get_all() {
    TOVRA_GIO_FORWARD(g_app_info_get_all);
}
TOVRA_GIO GList* g_app_info_get_all_for_type(const char* content_type) {
    TOVRA_GIO_FORWARD(g_app_info_get_all_for_type, content_type);
}
// Gives a reference for GObjectPtr::adopt(), or null when no application is found for the type.
TOVRA_GIO GAppInfo* g_app_info_get_default_for_type(const char* content_type, gboolean must_support_uris) {
    TOVRA_GIO_FORWARD(g_app_info_get_default_for_type, content_type, must_support_uris);
}
TOVRA_GIO GAppInfo* g_app_info_get_default_for_uri_scheme(const char* uri_scheme) {
    TOVRA_GIO_FORWARD(g_app_info_get_default_for_uri_scheme, uri_scheme);
}
// The string belongs to appinfo; copy it before that reference is dropped.
TOVRA_GIO const char* g_app_info_get_display_name(GAppInfo* appinfo) {
    TOVRA_GIO_FORWARD(g_app_info_get_display_name, appinfo);
}
// Borrowed from appinfo and possibly null: keep it with GObjectPtr::retain(), since adopt() would
// drop a reference the caller never had.
TOVRA_GIO GIcon* g_app_info_get_icon(GAppInfo* appinfo) {
    TOVRA_GIO_FORWARD(g_app_info_get_icon, appinfo);
}
TOVRA_GIO const char* g_app_info_get_name(GAppInfo* appinfo) {
    TOVRA_GIO_FORWARD(g_app_info_get_name, appinfo);
}
// Type macros such as G_APP_INFO() and G_IS_APP_INFO() use this function, so a call site can need
// it without naming it.
TOVRA_GIO GType g_app_info_get_type() {
    TOVRA_GIO_FORWARD(g_app_info_get_type);
}
TOVRA_GIO gboolean g_app_info_launch_default_for_uri(const char* uri, GAppLaunchContext* context,
                                                     GError** error) {
    TOVRA_GIO_FORWARD(g_app_info_launch_default_for_uri, uri, context, error);
}
// Returns before the launch is done; the callback needs a running GLib main context to be
// delivered.
TOVRA_GIO void g_app_info_launch_default_for_uri_async(const char* uri, GAppLaunchContext* context,
                                                       GCancellable* cancellable,
                                                       GAsyncReadyCallback callback, gpointer user_data) {
    TOVRA_GIO_FORWARD(g_app_info_launch_default_for_uri_async, uri, context, cancellable, callback,
                      user_data);
}
// The list holds plain URI strings, not objects, and stays the caller's to free.
TOVRA_GIO gboolean g_app_info_launch_uris(GAppInfo* appinfo, GList* uris, GAppLaunchContext* context,
                                          GError** error) {
    TOVRA_GIO_FORWARD(g_app_info_launch_uris, appinfo, uris, context, error);
}
TOVRA_GIO void g_app_info_launch_uris_async(GAppInfo* appinfo, GList* uris, GAppLaunchContext* context,
                                            GCancellable* cancellable, GAsyncReadyCallback callback,
                                            gpointer user_data) {
    TOVRA_GIO_FORWARD(g_app_info_launch_uris_async, appinfo, uris, context, cancellable, callback, user_data);
}
// Can block while connecting. The connection is shared within the process, and the caller receives
// a reference of its own.
TOVRA_GIO GDBusConnection* g_bus_get_sync(GBusType bus_type, GCancellable* cancellable, GError** error) {
    TOVRA_GIO_FORWARD(g_bus_get_sync, bus_type, cancellable, error);
}
// The result is newly allocated, so it belongs in a GCharPtr.
TOVRA_GIO gchar* g_content_type_get_generic_icon_name(const gchar* type) {
    TOVRA_GIO_FORWARD(g_content_type_get_generic_icon_name, type);
}
TOVRA_GIO gchar* g_content_type_get_mime_type(const gchar* type) {
    TOVRA_GIO_FORWARD(g_content_type_get_mime_type, type);
}
// Either the name or the data may be left out, the data with a size of 0. The result is newly
// allocated.
TOVRA_GIO gchar* g_content_type_guess(const gchar* filename, const guchar* data, gsize data_size,
                                      gboolean* result_uncertain) {
    TOVRA_GIO_FORWARD(g_content_type_guess, filename, data, data_size, result_uncertain);
}
// Blocks the calling thread until the reply, an error or the timeout. A floating parameters
// variant is consumed by the call. The reply is a GVariant and not a GObject, so it is released
// with g_variant_unref and cannot go into a GObjectPtr.
TOVRA_GIO GVariant* g_dbus_connection_call_sync(GDBusConnection* connection, const gchar* bus_name,
                                                const gchar* object_path, const gchar* interface_name,
                                                const gchar* method_name, GVariant* parameters,
                                                const GVariantType* reply_type, GDBusCallFlags flags,
                                                gint timeout_msec, GCancellable* cancellable,
                                                GError** error) {
    TOVRA_GIO_FORWARD(g_dbus_connection_call_sync, connection, bus_name, object_path, interface_name,
                      method_name, parameters, reply_type, flags, timeout_msec, cancellable, error);
}
TOVRA_GIO gboolean g_desktop_app_info_get_boolean(GDesktopAppInfo* info, const char* key) {
    TOVRA_GIO_FORWARD(g_desktop_app_info_get_boolean, info, key);
}
// Borrowed from info, unlike the string g_desktop_app_info_get_string() allocates for its caller.
TOVRA_GIO const char* g_desktop_app_info_get_filename(GDesktopAppInfo* info) {
    TOVRA_GIO_FORWARD(g_desktop_app_info_get_filename, info);
}
TOVRA_GIO char* g_desktop_app_info_get_string(GDesktopAppInfo* info, const char* key) {
    TOVRA_GIO_FORWARD(g_desktop_app_info_get_string, info, key);
}
TOVRA_GIO GType g_desktop_app_info_get_type() {
    TOVRA_GIO_FORWARD(g_desktop_app_info_get_type);
}
// Null when no usable desktop file has this id, so the result needs a check before use.
TOVRA_GIO GDesktopAppInfo* g_desktop_app_info_new(const char* desktop_id) {
    TOVRA_GIO_FORWARD(g_desktop_app_info_new, desktop_id);
}
TOVRA_GIO GDesktopAppInfo* g_desktop_app_info_new_from_filename(const char* filename) {
    TOVRA_GIO_FORWARD(g_desktop_app_info_new_from_filename, filename);
}
// Null with an error set is also the ordinary answer for a file that lies on no known mount.
TOVRA_GIO GMount* g_file_find_enclosing_mount(GFile* file, GCancellable* cancellable, GError** error) {
    TOVRA_GIO_FORWARD(g_file_find_enclosing_mount, file, cancellable, error);
}
// Null for a location without a local path, as a remote one may be; otherwise a string to free.
TOVRA_GIO char* g_file_get_path(GFile* file) {
    TOVRA_GIO_FORWARD(g_file_get_path, file);
}
TOVRA_GIO char* g_file_get_uri(GFile* file) {
    TOVRA_GIO_FORWARD(g_file_get_uri, file);
}
// Borrowed from info, and present only if the query that made info asked for the content type.
TOVRA_GIO const char* g_file_info_get_content_type(GFileInfo* info) {
    TOVRA_GIO_FORWARD(g_file_info_get_content_type, info);
}
// Does no I/O and does not fail: a path that does not exist still gives a GFile, and the error
// comes from the later operation.
TOVRA_GIO GFile* g_file_new_for_path(const char* path) {
    TOVRA_GIO_FORWARD(g_file_new_for_path, path);
}
// Does blocking I/O, and fills in only the attributes asked for.
TOVRA_GIO GFileInfo* g_file_query_info(GFile* file, const char* attributes, GFileQueryInfoFlags flags,
                                       GCancellable* cancellable, GError** error) {
    TOVRA_GIO_FORWARD(g_file_query_info, file, attributes, flags, cancellable, error);
}
TOVRA_GIO gboolean g_file_trash(GFile* file, GCancellable* cancellable, GError** error) {
    TOVRA_GIO_FORWARD(g_file_trash, file, cancellable, error);
}
TOVRA_GIO gchar* g_icon_to_string(GIcon* icon) {
    TOVRA_GIO_FORWARD(g_icon_to_string, icon);
}
// G_IO_ERROR is a macro that calls this function, so GErrorPtr::matches(G_IO_ERROR, code) comes
// through here.
TOVRA_GIO GQuark g_io_error_quark() {
    TOVRA_GIO_FORWARD(g_io_error_quark);
}
TOVRA_GIO gboolean g_mount_can_eject(GMount* mount) {
    TOVRA_GIO_FORWARD(g_mount_can_eject, mount);
}
TOVRA_GIO gboolean g_mount_can_unmount(GMount* mount) {
    TOVRA_GIO_FORWARD(g_mount_can_unmount, mount);
}
// Only starts the eject. Its success or failure is known once the callback passes its result to
// g_mount_eject_with_operation_finish().
TOVRA_GIO void g_mount_eject_with_operation(GMount* mount, GMountUnmountFlags flags,
                                            GMountOperation* mount_operation, GCancellable* cancellable,
                                            GAsyncReadyCallback callback, gpointer user_data) {
    TOVRA_GIO_FORWARD(g_mount_eject_with_operation, mount, flags, mount_operation, cancellable, callback,
                      user_data);
}
TOVRA_GIO gboolean g_mount_eject_with_operation_finish(GMount* mount, GAsyncResult* result, GError** error) {
    TOVRA_GIO_FORWARD(g_mount_eject_with_operation_finish, mount, result, error);
}
TOVRA_GIO char* g_mount_get_name(GMount* mount) {
    TOVRA_GIO_FORWARD(g_mount_get_name, mount);
}
// The caller owns the returned reference, so it is adopted, not retained.
TOVRA_GIO GFile* g_mount_get_root(GMount* mount) {
    TOVRA_GIO_FORWARD(g_mount_get_root, mount);
}
TOVRA_GIO GType g_mount_get_type() {
    TOVRA_GIO_FORWARD(g_mount_get_type);
}
TOVRA_GIO void g_mount_unmount_with_operation(GMount* mount, GMountUnmountFlags flags,
                                              GMountOperation* mount_operation, GCancellable* cancellable,
                                              GAsyncReadyCallback callback, gpointer user_data) {
    TOVRA_GIO_FORWARD(g_mount_unmount_with_operation, mount, flags, mount_operation, cancellable, callback,
                      user_data);
}
// Belongs in the callback of g_mount_unmount_with_operation(), with the same mount and the result
// given there.
TOVRA_GIO gboolean g_mount_unmount_with_operation_finish(GMount* mount, GAsyncResult* result,
                                                         GError** error) {
    TOVRA_GIO_FORWARD(g_mount_unmount_with_operation_finish, mount, result, error);
}
// The parentheses around the name stop GLib's function-like macro g_object_ref(obj) from expanding
// in this definition.
TOVRA_GIO gpointer(g_object_ref)(gpointer object) {
    TOVRA_GIO_FORWARD(g_object_ref, object);
}
TOVRA_GIO void g_object_unref(gpointer object) {
    TOVRA_GIO_FORWARD(g_object_unref, object);
}
// g_signal_connect() is a macro over this function, with no destroy notification and no flags.
TOVRA_GIO gulong g_signal_connect_data(gpointer instance, const gchar* detailed_signal, GCallback c_handler,
                                       gpointer data, GClosureNotify destroy_data,
                                       GConnectFlags connect_flags) {
    TOVRA_GIO_FORWARD(g_signal_connect_data, instance, detailed_signal, c_handler, data, destroy_data,
                      connect_flags);
}
// Checked cast macros such as G_APP_INFO() call this.
TOVRA_GIO GTypeInstance* g_type_check_instance_cast(GTypeInstance* instance, GType iface_type) {
    TOVRA_GIO_FORWARD(g_type_check_instance_cast, instance, iface_type);
}
TOVRA_GIO gboolean g_type_check_instance_is_a(GTypeInstance* instance, GType iface_type) {
    TOVRA_GIO_FORWARD(g_type_check_instance_is_a, instance, iface_type);
}
// The entry is the caller's and is released with g_unix_mount_free(), not g_object_unref().
TOVRA_GIO GUnixMountEntry* g_unix_mount_for(const char* file_path, guint64* time_read) {
    TOVRA_GIO_FORWARD(g_unix_mount_for, file_path, time_read);
}
TOVRA_GIO void g_unix_mount_free(GUnixMountEntry* mount_entry) {
    TOVRA_GIO_FORWARD(g_unix_mount_free, mount_entry);
}
// This string, like the file system type and the mount path below, lives only as long as the
// entry.
TOVRA_GIO const char* g_unix_mount_get_device_path(GUnixMountEntry* mount_entry) {
    TOVRA_GIO_FORWARD(g_unix_mount_get_device_path, mount_entry);
}
TOVRA_GIO const char* g_unix_mount_get_fs_type(GUnixMountEntry* mount_entry) {
    TOVRA_GIO_FORWARD(g_unix_mount_get_fs_type, mount_entry);
}
TOVRA_GIO const char* g_unix_mount_get_mount_path(GUnixMountEntry* mount_entry) {
    TOVRA_GIO_FORWARD(g_unix_mount_get_mount_path, mount_entry);
}
TOVRA_GIO gboolean g_unix_mount_guess_can_eject(GUnixMountEntry* mount_entry) {
    TOVRA_GIO_FORWARD(g_unix_mount_guess_can_eject, mount_entry);
}
// Newly allocated, unlike the entry's borrowed strings.
TOVRA_GIO char* g_unix_mount_guess_name(GUnixMountEntry* mount_entry) {
    TOVRA_GIO_FORWARD(g_unix_mount_guess_name, mount_entry);
}
TOVRA_GIO gboolean g_unix_mount_guess_should_display(GUnixMountEntry* mount_entry) {
    TOVRA_GIO_FORWARD(g_unix_mount_guess_should_display, mount_entry);
}
// The entries are not GObjects, so adoptObjectList() does not fit: each needs g_unix_mount_free()
// and the list g_list_free().
TOVRA_GIO GList* g_unix_mounts_get(guint64* time_read) {
    TOVRA_GIO_FORWARD(g_unix_mounts_get, time_read);
}
TOVRA_GIO GVolumeMonitor* g_volume_monitor_get() {
    TOVRA_GIO_FORWARD(g_volume_monitor_get);
}
// The list and its references are the caller's, ready for adoptObjectList<GMount>().
TOVRA_GIO GList* g_volume_monitor_get_mounts(GVolumeMonitor* volume_monitor) {
    TOVRA_GIO_FORWARD(g_volume_monitor_get_mounts, volume_monitor);
}
