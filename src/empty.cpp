// Placeholder so a subsystem folder without sources still forms a library.
