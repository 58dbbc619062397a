// Entry point (placeholder until the terminal backend exists).
int main() { return 0; }
