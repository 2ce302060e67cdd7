// Path mapping: written by the platform work.
