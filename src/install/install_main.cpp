// Installer entry; replaced by the installer module.
int main() { return 1; }
