"""The playthrough's parts: the route, the run of the program and its
probe, the measures of pictures and sound, and the table of checks (see
PlaythroughTest.py beside this package)."""
