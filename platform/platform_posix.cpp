// POSIX side of the platform layer
