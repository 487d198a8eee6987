// byte_box LOG: a full-screen program for the terminal live tests. It takes its terminal raw (so
// ^C arrives as the byte 0x03, not as a signal), switches to the alternate screen, and appends every
// byte the terminal sends it to LOG as it comes, unchanged; nothing else is ever written there, so
// an empty LOG once the box shows means no byte arrived. It draws a few lines of earlier output and
// an input box at the bottom of the screen holding what was typed: BackSpace takes the last
// character, a bracketed paste is typed in, Return empties the box. It ends, giving the terminal
// back as it was, when its terminal goes away or on SIGTERM or SIGHUP.
// byte_box LOG LINE: the same, but drawn as an editor shows a file: a title, then LINE with what
// was typed after it, the cursor at its end, and no box.
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

std::string typed;
std::string editorLine;  // drawn instead of the box when given
termios saved{};

void out(const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, s.data() + done, s.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Leaves the alternate screen and the bracketed paste, and gives the terminal back its modes.
void restore() {
    static const char kLeave[] = "\x1b[?2004l\x1b[?1049l";
    (void)!::write(STDOUT_FILENO, kLeave, sizeof kLeave - 1);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

std::size_t columnsOf(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

void draw() {
    if (!editorLine.empty()) {
        out("\x1b[H\x1b[2J  byte box: notes.md\r\n\r\n" + editorLine + typed);
        return;
    }
    winsize size{};
    ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size);
    const int rows = size.ws_row > 6 ? size.ws_row : 24;
    const int cols = size.ws_col > 20 ? size.ws_col : 80;
    std::string screen = "\x1b[H\x1b[2J";
    for (int i = 1; i <= 6; ++i)
        screen += "byte box: earlier output of the program, line " + std::to_string(i) + " of six\r\n";
    const int top = rows - 2;
    screen += "\x1b[" + std::to_string(top) + ";1H╭" + repeat("─", cols - 2) + "╮";
    const std::size_t room = static_cast<std::size_t>(cols - 6);
    const std::size_t used = columnsOf(typed);
    screen += "\x1b[" + std::to_string(top + 1) + ";1H│ > " + typed +
              std::string(used < room ? room - used : 0, ' ') + " │";
    screen += "\x1b[" + std::to_string(top + 2) + ";1H╰" + repeat("─", cols - 2) + "╯";
    screen += "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(5 + used) + "H";
    out(screen);
}

void eraseLast() {
    while (!typed.empty()) {
        const unsigned char c = static_cast<unsigned char>(typed.back());
        typed.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (argc > 2) editorLine = argv[2];
    std::FILE* log = std::fopen(argv[1], "ab");
    if (!log) return 1;
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return 1;
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | BRKINT | INPCK | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    // A resize interrupts the read (no SA_RESTART) and the box is drawn again at the new size.
    struct sigaction resized {};
    resized.sa_handler = [](int) {};
    ::sigaction(SIGWINCH, &resized, nullptr);
    struct sigaction end {};
    end.sa_handler = [](int) {
        restore();
        ::_exit(0);
    };
    ::sigaction(SIGTERM, &end, nullptr);
    ::sigaction(SIGHUP, &end, nullptr);
    out("\x1b[?1049h\x1b[?2004h");
    draw();
    std::string escape;  // an escape sequence being read
    for (;;) {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            draw();  // a resize
            continue;
        }
        if (n <= 0) break;  // the terminal went away
        std::fwrite(buffer, 1, static_cast<std::size_t>(n), log);
        std::fflush(log);
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (!escape.empty()) {
                escape += c;
                // The bracketed paste's markers and every other sequence end at a final byte.
                if (escape.size() > 2 && c >= 0x40 && c <= 0x7E) escape.clear();
                else if (escape.size() == 2 && c != '[' && c != 'O') escape.clear();
                continue;
            }
            if (c == 0x1B) escape = "\x1b";
            else if (c == 0x7F || c == 0x08) eraseLast();
            else if (c == '\r') typed.clear();
            else if (c == '\n') typed += ' ';
            else if (static_cast<unsigned char>(c) >= 0x20) typed += c;
        }
        draw();
    }
    restore();
    return 0;
}
