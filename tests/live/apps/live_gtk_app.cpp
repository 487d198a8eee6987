// A GTK 3 window for the live tests: a single-line entry with a placeholder (focused at start), a
// mail reply above a quoted thread, a password field, a short conversation in labels, a link, and
// a window icon. Closes on SIGTERM like any GTK program.
#include <gtk/gtk.h>

#include "TestAppTexts.h"

using namespace scrivlet::live;

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Live GTK");
    gtk_window_set_default_size(GTK_WINDOW(window), 640, 520);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GdkPixbuf* icon = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 48, 48);
    gdk_pixbuf_fill(icon, 0x2a7ae2ff);
    gtk_window_set_icon(GTK_WINDOW(window), icon);
    g_object_unref(icon);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(box), 12);
    gtk_container_add(GTK_CONTAINER(window), box);

    for (const char* line : kConversation) {
        GtkWidget* label = gtk_label_new(line);
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
    }
    GtkWidget* link = gtk_label_new(nullptr);
    gchar* markup = g_markup_printf_escaped("See <a href=\"%s\">%s</a>.", kLinkAddress, kLinkText);
    gtk_label_set_markup(GTK_LABEL(link), markup);
    g_free(markup);
    gtk_label_set_xalign(GTK_LABEL(link), 0);
    // A label with a link takes the keyboard focus by default, and sometimes keeps it from the
    // entry when the window first becomes active: the entry is the field the tests expect focused.
    gtk_widget_set_can_focus(link, FALSE);
    gtk_box_pack_start(GTK_BOX(box), link, FALSE, FALSE, 0);

    GtkWidget* view = gtk_text_view_new();
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), kMailText, -1);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(scroll), view);
    gtk_box_pack_start(GTK_BOX(box), scroll, TRUE, TRUE, 0);

    GtkWidget* password = gtk_entry_new();
    gtk_entry_set_visibility(GTK_ENTRY(password), FALSE);
    gtk_entry_set_text(GTK_ENTRY(password), kPassword);
    gtk_box_pack_start(GTK_BOX(box), password, FALSE, FALSE, 0);

    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_placeholder_text(GTK_ENTRY(entry), kEntryPlaceholder);
    gtk_entry_set_text(GTK_ENTRY(entry), kEntryText);
    gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 0);

    gtk_widget_show_all(window);
    gtk_widget_grab_focus(entry);
    gtk_main();
    return 0;
}
