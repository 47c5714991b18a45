// Compiles only the shared precompiled headers (cmake/ZalPch.cmake).
int main() { return 0; }
