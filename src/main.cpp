#include <cstdio>
int main() {
    std::puts("Lumeno: the interactive application is not built yet.");
    return 0;
}
