#pragma once
// Opaque names of the cairo and Pango objects the drawing classes hold, so
// that their headers do not pull the libraries' headers into the client code.
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoFontDescription PangoFontDescription;
