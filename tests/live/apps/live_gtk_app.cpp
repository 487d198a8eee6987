// A GTK 3 window for the live tests: a single-line entry with a placeholder (focused at start), a
// mail reply above a quoted thread, a password field, a short conversation in labels, a link, and
// a window icon. With "--rich", a text view holding a bold word comes first and has the focus; it
// takes pasted HTML as a rich editor does (its bold kept), which a plain GtkTextView does not.
// With "--keys FILE", every key the entry or the mail view is handed is added to FILE as a line
// "entry Escape" or "view ctrl+z", as it comes.
// With "--register-again", SIGUSR1 starts the program afresh in the same process (the same pid),
// which registers with the accessibility bus under a new name, as a browser turning its
// accessibility off and on does; its entry then holds kEntryRegisteredAgain, which only the new
// name can show. Closes on SIGTERM like any GTK program.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TestAppTexts.h"

using namespace scrivlet::live;

namespace {

// The text and bold stretches (in characters) of pasted HTML: "<b>"/"<strong>" bold, a block's
// end a line break before what follows it, "<br>" a line break, the common entities decoded.
struct Pasted {
    std::string text;
    std::vector<std::pair<int, int>> bold;  // start, end
};

Pasted fromHtml(const std::string& html) {
    Pasted out;
    int depth = 0, boldFrom = 0;
    int breaks = 0;  // line breaks owed before the next text: one per block ended
    auto chars = [&] { return static_cast<int>(g_utf8_strlen(out.text.c_str(), -1)); };
    auto put = [&](const std::string& s) {
        if (!out.text.empty()) out.text.append(static_cast<std::size_t>(breaks), '\n');
        breaks = 0;
        out.text += s;
    };
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            const std::size_t end = html.find('>', i);
            if (end == std::string::npos) break;
            std::string tag = html.substr(i + 1, end - i - 1);
            i = end + 1;
            const bool closing = !tag.empty() && tag[0] == '/';
            if (closing) tag.erase(0, 1);
            tag = tag.substr(0, tag.find_first_of(" \t/"));
            for (char& c : tag) c = g_ascii_tolower(c);
            if (tag == "b" || tag == "strong") {
                if (!closing && depth++ == 0) {
                    put("");
                    boldFrom = chars();
                }
                if (closing && depth > 0 && --depth == 0) out.bold.push_back({boldFrom, chars()});
            } else if (tag == "br") {
                put("\n");
            } else if (closing && (tag == "p" || tag == "div" || tag == "li" || (tag.size() == 2 && tag[0] == 'h'))) {
                ++breaks;
            }
            continue;
        }
        if (html[i] == '&') {
            static const std::pair<const char*, const char*> entities[] = {
                {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}};
            bool done = false;
            for (auto [name, ch] : entities)
                if (html.compare(i, std::strlen(name), name) == 0) {
                    put(ch);
                    i += std::strlen(name);
                    done = true;
                    break;
                }
            if (done) continue;
        }
        const std::size_t next = html.find_first_of("<&", i + 1);
        put(html.substr(i, (next == std::string::npos ? html.size() : next) - i));
        i = next == std::string::npos ? html.size() : next;
    }
    return out;
}

void pasteRich(GtkTextView* view, gpointer) {
    GtkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(view), GDK_SELECTION_CLIPBOARD);
    GtkSelectionData* data = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern_static_string("text/html"));
    if (!data) return;  // the toolkit's own paste of the plain text
    const gint length = gtk_selection_data_get_length(data);
    const auto* bytes = reinterpret_cast<const char*>(gtk_selection_data_get_data(data));
    const Pasted pasted = fromHtml(length > 0 && bytes ? std::string(bytes, static_cast<std::size_t>(length)) : "");
    gtk_selection_data_free(data);
    g_signal_stop_emission_by_name(view, "paste-clipboard");
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    gtk_text_buffer_begin_user_action(buffer);
    gtk_text_buffer_delete_selection(buffer, TRUE, TRUE);
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_mark(buffer, &at, gtk_text_buffer_get_insert(buffer));
    const int start = gtk_text_iter_get_offset(&at);
    gtk_text_buffer_insert(buffer, &at, pasted.text.c_str(), -1);
    for (auto [from, to] : pasted.bold) {
        GtkTextIter a, b;
        gtk_text_buffer_get_iter_at_offset(buffer, &a, start + from);
        gtk_text_buffer_get_iter_at_offset(buffer, &b, start + to);
        gtk_text_buffer_apply_tag_by_name(buffer, "bold", &a, &b);
    }
    gtk_text_buffer_end_user_action(buffer);
}

GtkWidget* richView() {
    GtkWidget* view = gtk_text_view_new();
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    gtk_text_buffer_create_tag(buffer, "bold", "weight", PANGO_WEIGHT_BOLD, nullptr);
    gtk_text_buffer_set_text(buffer, kRichText, -1);
    GtkTextIter a, b;
    gtk_text_buffer_get_iter_at_offset(buffer, &a, kRichBoldStart);
    gtk_text_buffer_get_iter_at_offset(buffer, &b, kRichBoldStart + kRichBoldLength);
    gtk_text_buffer_apply_tag_by_name(buffer, "bold", &a, &b);
    g_signal_connect(view, "paste-clipboard", G_CALLBACK(pasteRich), nullptr);
    return view;
}

// The key record "--keys" names, open for appending; none without it.
FILE* keyRecord = nullptr;

gboolean recordKey(GtkWidget*, GdkEventKey* event, gpointer field) {
    if (event->is_modifier) return FALSE;  // a double tap of the trigger is no key of the field's
    const char* name = gdk_keyval_name(gdk_keyval_to_lower(event->keyval));
    std::fprintf(keyRecord, "%s %s%s\n", static_cast<const char*>(field), (event->state & GDK_CONTROL_MASK) ? "ctrl+" : "",
                 name ? name : "?");
    std::fflush(keyRecord);
    return FALSE;  // the field goes on to take it as it would
}

// The program's own image again, in this process: every connection it had closes with the old one.
// (GTK's accessibility bridge cannot be stopped and started again inside one run: the objects keep
// the paths the first bridge gave them, which the second does not know.)
char** ownArguments = nullptr;
gboolean registerAgain(gpointer) {
    std::vector<char*> again;
    for (char** a = ownArguments; *a; ++a)
        again.push_back(std::strcmp(*a, "--register-again") == 0 ? const_cast<char*>("--registered-again") : *a);
    again.push_back(nullptr);
    execv("/proc/self/exe", again.data());
    return G_SOURCE_CONTINUE;  // the image could not be started: the program goes on as it was
}

}  // namespace

int main(int argc, char** argv) {
    ownArguments = argv;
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

    GtkWidget* rich = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rich") == 0) rich = richView();
        if (std::strcmp(argv[i], "--keys") == 0 && i + 1 < argc) keyRecord = std::fopen(argv[++i], "a");
    }
    if (rich) gtk_box_pack_start(GTK_BOX(box), rich, TRUE, TRUE, 0);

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
    if (keyRecord) {
        g_signal_connect(entry, "key-press-event", G_CALLBACK(recordKey), const_cast<char*>("entry"));
        g_signal_connect(view, "key-press-event", G_CALLBACK(recordKey), const_cast<char*>("view"));
    }

    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--register-again") == 0) g_unix_signal_add(SIGUSR1, registerAgain, nullptr);
        if (std::strcmp(argv[i], "--registered-again") == 0) gtk_entry_set_text(GTK_ENTRY(entry), kEntryRegisteredAgain);
    }

    gtk_widget_show_all(window);
    gtk_widget_grab_focus(rich ? rich : entry);
    gtk_main();
    return 0;
}
