// The one source of a precompiled-header holder: the header is built from it, and the libraries,
// tests and benches of the same kind reuse that header.
