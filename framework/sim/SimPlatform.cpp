// Headless back end (see framework/Platform.h).
