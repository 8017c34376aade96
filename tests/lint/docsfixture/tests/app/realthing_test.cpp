// Named in the architecture page by its file name alone.
