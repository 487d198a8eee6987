// The clipboard keeper: started by the ending program with what it owned on the clipboard on its
// input, it owns the clipboard with that until another program takes it (at most a day) and does
// nothing else. Only the keeper code, the wire reader and the X libraries are linked in, so the
// process holding a copied line for hours is a small one.
#include <unistd.h>

#include "backends/x11/X11Clipboard.h"

int main(int argc, char**) {
    if (argc != 1) return 2;
    return scrivlet::x11::X11Clipboard::keep(STDIN_FILENO, scrivlet::x11::X11Clipboard::kKeeperLifetime);
}
