// byte_log_tui LOG: a full-screen program for the terminal live tests. It takes the terminal raw
// (so ^C arrives as the byte 0x03, not as a signal), switches to the alternate screen, draws a few
// lines of text, and appends every byte it reads to LOG as two hex digits, until it has run for two
// minutes, its terminal goes away or it is stopped.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {

termios saved;
void restore(int) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    FILE* log = std::fopen(argv[1], "a");
    if (!log) return 1;
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return 1;
    termios raw = saved;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 5;  // reads return every half second, so the time limit holds
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    signal(SIGTERM, restore);
    signal(SIGHUP, restore);
    const char screen[] =
        "\x1b[?1049h\x1b[2J\x1b[H"
        "notes, a full-screen program\r\n\r\n"
        "can we move the weekly sync to thursday afternoon instead\r\n"
        "every key it gets is logged\r\n";
    if (write(STDOUT_FILENO, screen, sizeof screen - 1) < 0) return 1;
    std::fprintf(log, "ready\n");
    std::fflush(log);
    const std::time_t start = std::time(nullptr);
    while (std::time(nullptr) - start < 120) {
        unsigned char c;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n < 0) break;
        if (n == 1) {
            std::fprintf(log, "%02x\n", c);
            std::fflush(log);
        }
    }
    restore(0);
}
