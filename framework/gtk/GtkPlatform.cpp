// GTK back end (see framework/Platform.h).
