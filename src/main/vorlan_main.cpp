// Program entry; replaced by the start-up module.
int main() { return 1; }
