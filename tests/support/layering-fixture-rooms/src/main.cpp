// A fixture of the layering test: the program includes every room below it.
#include "backends/x11/Install.h"
#include "modes/Shot.h"

int main() { return 0; }
