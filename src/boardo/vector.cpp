// Geometry helpers: written by the geometry work.
