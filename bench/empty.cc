// The start of an empty C++ program: what every run of the door pays before
// its first step (process start, dynamic loader, C++ runtime, exit).
int main() { return 0; }
