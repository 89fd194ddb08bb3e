// sanitizer-canary KIND: makes the canary fault KIND (canaries.cpp) and returns what it returns.
extern "C" int velkorSanitizerCanary(const char* kind);

int main(int argc, char** argv) { return argc == 2 ? velkorSanitizerCanary(argv[1]) : 2; }
